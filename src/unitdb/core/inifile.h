// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <QHash>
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

/// Process-wide access to INI files on disk, through a cache of parsed files.
///
/// Every read checks the file on disk (existence, size, modification time,
/// identity) and parses it afresh when it changed, so a file replaced by
/// another program or a copy is seen at once. Every write reaches the disk at
/// once through an atomic replace, unless a batch is open (see IniBatch).
///
/// Only regular files of at most MaxIniFileBytes are read, and only 8-bit
/// text: a file of another encoding (a byte-order mark, UTF-16) is refused,
/// reads as "" with an error and is never written, so it stays byte for byte.
/// The cache holds at most 64 MiB of parsed files beyond the two used last
/// (the one in use and the one before it, which stay however large).
namespace Ini {

    /// Reads a value; "" for a missing file, section or key. A file that exists
    /// but cannot be read also gives "" and sets `error` when given.
    QString read(const QString &filePath, const QString &section, const QString &key, QString *error = nullptr);

    /// Writes a value. Section names must not hold "]" or line breaks, keys not
    /// "=" or line breaks; line breaks inside a value become blanks, so a value
    /// can never add lines of its own. Returns false with a text naming the file
    /// and the reason when the file cannot be written (the file on disk is then
    /// unchanged), or when the section or key name is not allowed.
    bool write(const QString &filePath, const QString &section, const QString &key, const QString &value,
        QString *error = nullptr);

    /// Writes several keys of one section, in the order given, as one replacement
    /// of the file: all of them reach the disk together or the file stays as it
    /// was. Returns false with the first error text.
    bool writeKeys(const QString &filePath, const QString &section, const QList<std::pair<QString, QString>> &keyValues,
        QString *error = nullptr);

    /// Forgets every cached file (tests, and after bulk file operations).
    void clearCache();

} // namespace Ini

/// A batch scope for bulk work: while one is open (on any thread of the
/// process; scopes nest), writes change the cached files only and each touched
/// file is written once, atomically, when the outermost scope commits or ends.
/// Reads inside the batch see the pending writes. A file checked against the
/// disk once in the batch is not checked again until the batch ends. Before a
/// touched file is written it is checked once more: when another program has
/// replaced it since it was read, the batch's changes to it are dropped and
/// commit() fails with a text saying so. Writers of a data folder hold its
/// FolderLock around a batch, so that this does not happen among them.
class IniBatch
{
public:
    IniBatch();
    ~IniBatch();
    IniBatch(const IniBatch &) = delete;
    IniBatch &operator=(const IniBatch &) = delete;

    /// Ends the scope now and writes the touched files (outermost scope only).
    /// Returns false with the first error text when a file could not be
    /// written; the other files are still written.
    bool commit(QString *error = nullptr);

private:
    bool m_open = true;
};

/// The file/section/key/value accessor: set FilePath, Section and Key, then
/// read or write Value. Each property keeps its value until set again.
class IniAccessor
{
public:
    QString FilePath;
    QString Section;
    QString Key;

    QString value() const { return Ini::read(FilePath, Section, Key, nullptr); }
    bool setValue(const QString &value, QString *error = nullptr) const
    {
        return Ini::write(FilePath, Section, Key, value, error);
    }
};

} // namespace Tactiko
