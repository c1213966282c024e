// SPDX-License-Identifier: GPL-3.0-or-later
// The "ai-set" command: one unit's weight or limit in an AI text file, set
// the way the file's author would, every other line kept.
#include "command.h"

#include "aiscript/core/aitextedit.h"
#include "common/savefile.h"
#include "common/textfile.h"
#include "unitdb/core/unittable.h"

#include <QDir>

#include <algorithm>

namespace Tactiko::Cli {

// Usage mistakes return through c.usage, and data or file failures return through c.fail. VALUE is
// validated before the data folder is touched, and the unit is matched before FILE is read.
int aiSetCommand(Context &c)
{
    if (c.args.size() != 4)
        return c.usage(
            QStringLiteral("use 'ai-set FILE UNIT weight|limit VALUE [--easy] [--medium] [--hard] [--out OUT]'."));
    const QString file = c.args.at(0);
    AiSetRequest request;
    request.unit = c.args.at(1);
    // The word is compared in lower case. The same lowered word names the value in the messages
    // ("the weight of ...").
    const QString what = c.args.at(2).toLower();
    if (what == QLatin1String("weight"))
        request.what = AiValue::Weight;
    else if (what == QLatin1String("limit"))
        request.what = AiValue::Limit;
    else
        return c.usage(QStringLiteral("'ai-set' sets a weight or a limit, not '%1'.").arg(c.args.at(2)));
    request.value = c.args.at(3);
    // Each of --easy, --medium and --hard selects its own difficulty by index. If none is given,
    // all difficulties are set.
    const char *const flags[kGameDifficultyCount] = { "easy", "medium", "hard" };
    bool any = false;
    for (int d = 0; d < kGameDifficultyCount; ++d) {
        request.difficulties[d] = c.parser.isSet(QString::fromLatin1(flags[d]));
        any = any || request.difficulties[d];
    }
    if (!any)
        request.difficulties.fill(true);
    const QString out = c.parser.value(QStringLiteral("out"));
    // A bare --out is refused, so an empty value never falls back to overwriting FILE without the
    // user noticing.
    if (c.parser.isSet(QStringLiteral("out")) && out.isEmpty())
        return c.usage(QStringLiteral("--out needs a file name."));
    int target = 0;
    QString error;
    if (!readAiSetValue(request.what, request.value, &target, &error))
        return c.usage(error);

    // The units as the data folder holds them, as check-ai reads them.
    UnitTable table;
    // The table is built as check-ai builds it, except that any failure here ends the command,
    // since the unit must be known.
    if (!c.data.ensureExists(&error) || !ensureFolder(c.data.unitsDir(), &error)
        || !buildUnitTable(c.data, table, {}, &error))
        return c.fail(error);
    const QList<GameUnit> units = gameUnits(table);
    // The name is matched without regard to case, and the messages then use the table's spelling
    // through installed->name.
    const auto installed = std::find_if(units.begin(), units.end(),
        [&request](const GameUnit &u) { return u.name.compare(request.unit, Qt::CaseInsensitive) == 0; });
    // An empty UNIT is refused even if some unit in the table has an empty name.
    if (installed == units.end() || request.unit.isEmpty())
        return c.usage(QStringLiteral("'%1' is no installed unit (no UnitName of %2).")
                           .arg(request.unit, QDir::toNativeSeparators(c.data.unitsDir())));

    QByteArray bytes;
    if (!readFileBytes(file, &bytes, &error))
        return c.fail(error);
    const AiSetResult result = setAiValue(bytes, units, request);
    QStringList chosen;
    for (int d = 0; d < kGameDifficultyCount; ++d) {
        if (request.difficulties[d])
            chosen.append(gameDifficultyName(d));
    }
    // At least one difficulty is always set, so takeLast never runs on an empty list. With three
    // difficulties chosen, the names read "A, B and C"; with one, just "A".
    const QString last = chosen.takeLast();
    const QString difficulties
        = chosen.isEmpty() ? last : chosen.join(QLatin1String(", ")) + QLatin1String(" and ") + last;
    const QString asked = QStringLiteral("the %1 of %2 at %3").arg(what, installed->name, difficulties);
    if (!result.ok)
        return c.fail(QStringLiteral("%1: cannot set %2 to %3: %4").arg(file, asked, request.value, result.error));
    const QString written = out.isEmpty() ? file : out;
    // FILE is rewritten only when something changed, while --out is always written, even with
    // unchanged text, so OUT always exists afterwards.
    if ((result.changed || !out.isEmpty()) && !saveFileAtomically(written, result.text, &error))
        return c.fail(error);
    c.out << written << ": " << asked << " is " << result.target;
    if (!result.changed) {
        c.out << " already; nothing changed";
    } else {
        QStringList lines;
        for (int line : result.changedLines)
            lines.append(QString::number(line));
        c.out << " (" << (lines.size() == 1 ? "line " : "lines ") << lines.join(QLatin1String(", "));
        // removedLines counts the lines that were deleted because they were too long to be
        // commented out.
        if (result.removedLines > 0)
            c.out << "; " << result.removedLines << " too long to comment out deleted";
        c.out << ")";
    }
    c.out << Qt::endl;
    return Success;
}

} // namespace Tactiko::Cli
