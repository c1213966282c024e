// SPDX-License-Identifier: GPL-3.0-or-later
// The "check-ai" command: what the game will make of an AI text file, against
// the units of the data folder.
#include "command.h"

#include "aiscript/core/gamecheck.h"
#include "common/savefile.h"
#include "common/textfile.h"
#include "unitdb/core/unittable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Tactiko::Cli {

namespace {

// kUnitFileLine means the value comes from the unit file and not from the AI text. Every other
// line number, kDefaultValueLine included, goes into JSON as the plain number.
QJsonValue lineValue(int line)
{
    if (line == kUnitFileLine)
        return QStringLiteral("unit file");
    return line;
}

// The text table shows kDefaultValueLine as "-", where JSON shows the raw number.
QString lineText(int line)
{
    if (line == kUnitFileLine)
        return QStringLiteral("unit file");
    if (line == kDefaultValueLine)
        return QStringLiteral("-");
    return QString::number(line);
}

// A finding's "line" is written as the raw number, while per-unit lines go through lineValue. Each
// unit object holds one sub-object per difficulty, keyed by the difficulty's name.
QJsonObject checkToJson(const QString &file, const GameCheck &check)
{
    QJsonArray findings;
    for (const GameFinding &f : check.findings) {
        findings.append(QJsonObject{{QStringLiteral("line"), f.line},
                                    {QStringLiteral("severity"), gameSeverityName(f.severity)},
                                    {QStringLiteral("kind"), gameFindingKindName(f.kind)},
                                    {QStringLiteral("text"), f.text}});
    }
    QJsonArray units;
    for (const UnitEffect &u : check.units) {
        QJsonObject unit{{QStringLiteral("name"), u.name}, {QStringLiteral("named"), u.named}};
        for (int d = 0; d < kGameDifficultyCount; ++d) {
            const EffectiveValues &v = u.values[d];
            unit.insert(gameDifficultyName(d), QJsonObject{{QStringLiteral("weight"), v.weight},
                                                            {QStringLiteral("limit"), v.limit},
                                                            {QStringLiteral("weightLine"), lineValue(v.weightLine)},
                                                            {QStringLiteral("limitLine"), lineValue(v.limitLine)}});
        }
        units.append(unit);
    }
    return QJsonObject{{QStringLiteral("file"), file},
                       {QStringLiteral("summary"), check.summary()},
                       {QStringLiteral("errors"), check.hasErrors()},
                       {QStringLiteral("findings"), findings},
                       {QStringLiteral("units"), units}};
}

} // namespace

int checkAiCommand(Context &c)
{
    if (c.args.size() != 1)
        return c.usage(QStringLiteral("use 'check-ai FILE [--json]'."));
    const QString file = c.args.first();
    QByteArray bytes;
    QString error;
    if (!readFileBytes(file, &bytes, &error))
        return c.fail(error);

    // The units as the data folder holds them, as "units" builds them.
    UnitTable table;
    // Unlike ai-set, a failure to prepare or build the table does not stop the check: it runs
    // against whatever the table holds, possibly nothing, and the error text is dropped.
    if (c.data.ensureExists(&error) && ensureFolder(c.data.unitsDir(), &error))
        buildUnitTable(c.data, table, {}, &error);
    // The bytes are read as Latin-1, so every byte maps to one character and no input fails to
    // decode.
    const GameCheck check = checkAiText(QString::fromLatin1(bytes), gameUnits(table));

    if (c.json()) {
        c.out << QString::fromUtf8(QJsonDocument(checkToJson(file, check)).toJson(QJsonDocument::Indented));
    } else {
        for (const GameFinding &f : check.findings) {
            c.out << file << ':';
            // A finding without a positive line prints as "FILE: severity: text", with no line
            // field.
            if (f.line > 0)
                c.out << f.line << ':';
            c.out << ' ' << gameSeverityName(f.severity) << ": " << f.text << Qt::endl;
        }
        c.out << check.summary() << Qt::endl;
        // The header has UnitName and then three columns per difficulty: weight, limit, and the
        // lines as "weightLine,limitLine".
        c.out << "UnitName";
        for (int d = 0; d < kGameDifficultyCount; ++d) {
            const QString name = gameDifficultyName(d);
            c.out << '\t' << name << " weight\t" << name << " limit\tlines";
        }
        c.out << Qt::endl;
        for (const UnitEffect &u : check.units) {
            c.out << u.name;
            for (const EffectiveValues &v : u.values) {
                c.out << '\t' << v.weight << '\t' << v.limit << '\t' << lineText(v.weightLine) << ','
                      << lineText(v.limitLine);
            }
            c.out << Qt::endl;
        }
    }
    c.out.flush();
    // Only errors set the exit status; findings of other severities still exit with Success.
    return check.hasErrors() ? Failure : Success;
}

} // namespace Tactiko::Cli
