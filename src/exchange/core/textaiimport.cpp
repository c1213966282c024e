// SPDX-License-Identifier: GPL-3.0-or-later
#include "textaiimport.h"

#include "common/folderlock.h"
#include "common/numbertext.h"
#include "common/savefile.h"
#include "common/textfile.h"
#include "unitdb/core/inifile.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace Tactiko {

QString delimitedField(int fieldNumber, const QString &line, QChar delimiter)
{
    const QString start = fieldNumber == 1 ? line : QString();
    if (!line.contains(delimiter))
        return start;
    int count = 0;
    qsizetype fieldStart = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] != delimiter)
            continue;
        ++count;
        if (count == fieldNumber)
            return line.mid(fieldStart, i - fieldStart);
        fieldStart = i + 1;
    }
    return fieldNumber == count + 1 ? line.mid(fieldStart) : QString();
}

QString normalizeWords(const QString &line)
{
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    QString words = line;
    words.replace(blanks, QStringLiteral(" "));
    if (words.startsWith(QLatin1Char(' ')))
        words.remove(0, 1);
    if (words.endsWith(QLatin1Char(' ')))
        words.chop(1);
    return words;
}

namespace {

// The export options' boxes that the global weight lines carry.
QString advancedWeightKey(const QString &tag)
{
    static const QHash<QString, QString> keys = {
        {QStringLiteral("arm"), QStringLiteral("Arm")},       {QStringLiteral("core"), QStringLiteral("Core")},
        {QStringLiteral("energy"), QStringLiteral("Energy")}, {QStringLiteral("metal"), QStringLiteral("metal")},
        {QStringLiteral("constr"), QStringLiteral("Constr")}, {QStringLiteral("fort"), QStringLiteral("Fort")},
        {QStringLiteral("plant"), QStringLiteral("Plant")},
    };
    return keys.value(tag.toLower());
}

// The new unit database file, built in memory: sections and keys in the order
// of their first line, matched without regard to case through indexes, with
// the lines that the INI accessor would write for the same values. A file
// that names one unit on many lines stays linear.
class NewDatabase
{
public:
    void setValue(const QString &sectionName, const QString &key, const QString &value)
    {
        const QString name = sectionName.trimmed();
        const QString keyName = key.trimmed();
        const QString folded = name.toCaseFolded();
        auto found = m_index.constFind(folded);
        if (found == m_index.cend()) {
            found = m_index.insert(folded, m_sections.size());
            m_sections.append({QLatin1Char('[') + name + QLatin1Char(']'), {}, {}});
        }
        Section &section = m_sections[found.value()];
        const QString foldedKey = keyName.toCaseFolded();
        const auto line = section.index.constFind(foldedKey);
        if (line == section.index.cend()) {
            section.index.insert(foldedKey, section.keys.size());
            section.keys.append({keyName, value});
        } else {
            section.keys[line.value()].second = value;
        }
    }

    QByteArray toBytes() const
    {
        QByteArray bytes;
        for (const Section &section : m_sections) {
            bytes += section.header.toLatin1();
            bytes += "\r\n";
            for (const auto &[key, value] : section.keys) {
                bytes += key.toLatin1();
                bytes += '=';
                bytes += value.toLatin1();
                bytes += "\r\n";
            }
        }
        return bytes;
    }

private:
    struct Section
    {
        QString header;
        QList<std::pair<QString, QString>> keys;
        QHash<QString, qsizetype> index; // case-folded key -> position in keys
    };
    QList<Section> m_sections;
    QHash<QString, qsizetype> m_index; // case-folded name -> position in m_sections
};

} // namespace

bool importTextAi(const DataFolder &data, const QString &aiFile, TextAiImportReport *report, QString *error)
{
    TextAiImportReport local;
    TextAiImportReport &r = report ? *report : local;
    r = TextAiImportReport();
    auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("Cannot import \"%1\": %2").arg(QDir::toNativeSeparators(aiFile), reason);
        return false;
    };

    QByteArray bytes;
    QString readError;
    if (!readFileBytes(aiFile, &bytes, &readError)) {
        if (error)
            *error = readError;
        return false;
    }
    if (bytes.contains('\0'))
        return fail(QStringLiteral("it is not a text file (it holds NUL bytes)."));
    const QStringList lines = splitLines(bytes);
    NewDatabase db; // the new unit database file, written whole at the end
    int commandLines = 0;
    for (int n = 0; n < lines.size(); ++n) {
        const QString words = normalizeWords(lines.at(n));
        if (words.left(4).toLower() == QLatin1String("plan"))
            break;
        if (words.isEmpty() || words.startsWith(QLatin1Char('/')) || words.startsWith(QLatin1Char('\\')))
            continue;
        const QString keyword = delimitedField(1, words, QLatin1Char(' '));
        const QString name = delimitedField(2, words, QLatin1Char(' '));
        const QString value = delimitedField(3, words, QLatin1Char(' '));
        // A name or keyword that would change the file's structure cannot be
        // stored; the game could not use such a line either.
        if (name.contains(QLatin1Char(']')) || keyword.contains(QLatin1Char('=')) || keyword.startsWith(QLatin1Char('['))) {
            ++r.skipped;
            continue;
        }
        ++r.dataLines;

        QString stored = value;
        const bool isWeight = keyword.toLower() == QLatin1String("weight");
        if (isWeight) {
            double number = 0;
            const NumberRead read = readWeightNumber(value, &number);
            if (read != NumberRead::Ok) {
                r.stoppedAt = n + 1;
                return fail(QStringLiteral("the import stopped at line %1: the weight \"%2\" is %3.")
                                .arg(n + 1)
                                .arg(value, read == NumberRead::OutOfRange ? QStringLiteral("out of range")
                                                                           : QStringLiteral("not a number")));
            }
            stored = shortestDecimal(number * 10);
        }
        // What makes the file an AI text: a command of the game with a unit
        // name and a value. Templates may hold only limits, every one 0.
        if ((isWeight || keyword.toLower() == QLatin1String("limit")) && !name.isEmpty() && !value.isEmpty())
            ++commandLines;
        const QString section = name + QLatin1Char(';');
        db.setValue(section, keyword, stored);
        db.setValue(section, QStringLiteral("BuildMe"), value == QLatin1String("0") ? QStringLiteral("0")
                                                                                       : QStringLiteral("1"));
        db.setValue(section, QStringLiteral("IncludeMe"), QStringLiteral("1"));
        if (isWeight) {
            const QString box = advancedWeightKey(name);
            if (!box.isEmpty())
                db.setValue(QStringLiteral("AdvancedWeights"), box, value);
        }
    }
    // Any other file (an empty one, a log, the unit database file itself)
    // would replace the unit database with nothing.
    if (commandLines == 0)
        return fail(QStringLiteral("it holds no weight or limit line with a unit name and a value before its first "
                                   "plan line, so it is no AI text file."));

    QString writeError;
    const FolderLock lock(data.root());
    if (!lock.ok(error))
        return false;
    if (!saveFileAtomically(data.unitInfoPath(), db.toBytes(), &writeError)) {
        if (error)
            *error = writeError;
        return false;
    }
    Ini::clearCache();
    return true;
}

} // namespace Tactiko
