// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace Tactiko {

/// One INI file held in memory as its lines, so that a write changes exactly
/// one line and keeps every other line (comments, blank lines, indentation,
/// letter case, braces of unit files) as it was.
///
/// Reading rules:
///  - "[name]" starts a section; the name is the text up to the first "]",
///    blanks around it ignored. Every key line up to the next header belongs
///    to that section, whatever other lines stand between.
///  - A key line holds "="; the key is the text before the first "=", without
///    surrounding blanks or tabs, the value the text after it. Other lines are
///    skipped.
///  - The program's own files (the unit database file, profiles, exchange
///    files) keep the value exactly as written, so that whatever is written
///    reads back the same. The game's unit files drop the blanks around the
///    value and, when it holds ";", whatever follows the first ";" if that is
///    only blanks or a comment ("//" or "/*" onwards): "Side = ARM; // x"
///    reads "ARM;".
///  - Sections and keys match without regard to case; with duplicates the
///    first one counts. Missing sections, keys and empty values read as "".
class IniDocument
{
public:
    enum class Dialect {
        OwnFile, // values as written
        UnitFile, // the game's unit files: blanks and trailing comments dropped
    };
    /// The dialect of a file on disk: UnitFile for names ending in ".fbi".
    static Dialect dialectOf(const QString &path);

    static IniDocument fromBytes(const QByteArray &bytes, Dialect dialect = Dialect::OwnFile);
    /// The file's text, 8-bit, every line ending in CR LF.
    QByteArray toBytes() const;

    QString value(QStringView section, QStringView key) const;
    bool hasKey(QStringView section, QStringView key) const;

    /// Replaces the value of the first matching key of the first matching
    /// section, or adds the key (after the section's last key line, indented
    /// like it) and, when needed, the section (at the end of the file).
    void setValue(const QString &section, const QString &key, const QString &value);

    /// The names of all sections, in file order, as written in the file.
    QStringList sectionNames() const;
    /// The keys of the first matching section, in file order, as written
    /// (with duplicates); none for a missing section.
    QStringList keyNames(QStringView section) const;

private:
    struct Line
    {
        QString text;
        // For key lines: the key's and the value's spans in `text`.
        qsizetype keyBegin = -1, keyLength = 0, valueBegin = 0, valueLength = 0;
        bool isKey() const { return keyBegin >= 0; }
        QStringView key() const { return QStringView(text).mid(keyBegin, keyLength); }
        QStringView value() const { return QStringView(text).mid(valueBegin, valueLength); }
    };
    struct Section
    {
        QString name;
        QString header;
        QList<Line> lines;
    };

    Line parseLine(const QString &text) const;
    const Line *findKey(QStringView section, QStringView key) const;
    int findSection(QStringView section) const;

    Dialect m_dialect = Dialect::OwnFile;
    QList<Line> m_preamble; // lines before the first section header
    QList<Section> m_sections;
    QHash<QString, int> m_sectionIndex; // case-folded name -> first section
};

} // namespace Tactiko
