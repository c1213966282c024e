#include "textaiimport.h"

#include "common/folderlock.h"
#include "common/numbertext.h"
#include "common/savefile.h"
#include "common/textfile.h"
#include "unitdb/core/inifile.h"

#include <QDir>
#include <QRegularExpression>

#include <cstdlib>

namespace Tactiko {

QString ParseField(int fieldNumber, const QString &line, QChar delimiter)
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

// A weight's number: plain decimal with a point and an optional exponent, as
// the game writes and reads them; an empty value is 0.
bool readNumber(const QString &text, double *value)
{
    if (text.isEmpty()) {
        *value = 0;
        return true;
    }
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([eE][+-]?\\d+)?$"));
    if (!number.match(text).hasMatch())
        return false;
    *value = std::strtod(text.toLatin1().constData(), nullptr);
    return true;
}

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

} // namespace

bool ImportTextAi(const DataFolder &data, const QString &aiFile, TextAiImportReport *report, QString *error)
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
    const QStringList lines = splitLines(bytes);
    IniDocument db; // the new unit database file, written whole at the end
    for (int n = 0; n < lines.size(); ++n) {
        const QString words = normalizeWords(lines.at(n));
        if (words.left(4).toLower() == QLatin1String("plan"))
            break;
        if (words.isEmpty() || words.startsWith(QLatin1Char('/')) || words.startsWith(QLatin1Char('\\')))
            continue;
        const QString keyword = ParseField(1, words, QLatin1Char(' '));
        const QString name = ParseField(2, words, QLatin1Char(' '));
        const QString value = ParseField(3, words, QLatin1Char(' '));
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
            if (!readNumber(value, &number)) {
                r.stoppedAt = n + 1;
                return fail(QStringLiteral("the import stopped at line %1: the weight \"%2\" is not a number.")
                                .arg(n + 1)
                                .arg(value));
            }
            stored = shortestDecimal(number * 10);
        }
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
