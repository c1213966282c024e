// SPDX-License-Identifier: GPL-3.0-or-later
// The entry points of the AI text edit; the edit itself is in the files that
// aitextedit_p.h lists.
#include "aitextedit.h"

#include "aitextedit_p.h"

#include "common/numbertext.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace Tactiko {

using namespace AiTextEditing;

bool readAiSetValue(AiValue what, const QString &value, int *target, QString *error)
{
    auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QString text = value.trimmed();
    if (what == AiValue::Weight) {
        double number = 0.0;
        if (text.isEmpty() || readWeightNumber(text, &number) != NumberRead::Ok || number < 0.0)
            return fail(QStringLiteral("a weight is a decimal number of 0 or more (as 0.5), not \"%1\".").arg(value));
        *target = gameWeightAfter(100, gameWeightNumber(text));
        return true;
    }
    bool ok = false;
    const int number = text.toInt(&ok);
    if (!ok || number < -1)
        return fail(QStringLiteral("a limit is a whole number of -1 or more, not \"%1\".").arg(value));
    *target = number;
    return true;
}

QString aiWeightValueFor(int weight)
{
    // Clamps to 0..100, then for 0 to 8 decimals tries a few digit strings around weight / 100 and
    // returns the first whose weightWith(100, …) gives back the weight. For 50 at 1 decimal, scale
    // is 10 and low is 5, so "0.4" to "0.7" are tried. If nothing matches up to 8 decimals, it
    // falls back to QString::number(weight / 100.0).
    weight = std::clamp(weight, 0, 100);
    // The game weight grows with the value: per number of decimals, the
    // values near weight / 100 are tried, fewest decimals first.
    qint64 scale = 1;
    // scale is 10^decimals and is held in qint64 because at 8 decimals weight * scale reaches
    // 10^10.
    for (int decimals = 0; decimals <= 8; ++decimals, scale *= 10) {
        const qint64 low = qint64(weight) * scale / 100;
        // The window starts one below low (never below 0) and runs to low + scale / 100 + 2. The
        // window is wider than one digit because the game's own rounding decides which string
        // reproduces the weight, and a neighbour may be the one that does.
        for (qint64 digits = std::max<qint64>(0, low - 1); digits <= low + scale / 100 + 2; ++digits) {
            const QString text = decimalText(digits, decimals);
            if (weightWith(100, text) == weight)
                return text;
        }
    }
    return QString::number(weight / 100.0);
}

AiSetResult setAiValue(const QByteArray &bytes, const QList<GameUnit> &units, const AiSetRequest &request)
{
    AiSetResult result;
    // Starting from the given bytes means every fail() hands the text back unchanged.
    result.text = bytes;
    auto fail = [&result](const QString &reason) {
        result.error = reason;
        return result;
    };
    int unit = -1;
    for (int u = 0; u < units.size(); ++u) {
        // The unit name is matched case-insensitively, and the first match in units order wins.
        if (units.at(u).name.compare(request.unit, Qt::CaseInsensitive) == 0) {
            unit = u;
            break;
        }
    }
    // An empty unit name is refused even if some unit's name is empty.
    if (unit < 0 || request.unit.isEmpty())
        return fail(QStringLiteral("%1 is no installed unit.").arg(request.unit));
    QString error;
    if (!readAiSetValue(request.what, request.value, &result.target, &error))
        return fail(error);
    if (std::none_of(request.difficulties.begin(), request.difficulties.end(), [](bool d) { return d; }))
        return fail(QStringLiteral("no difficulty is chosen."));

    // Latin-1 maps each byte to one character, so the later toLatin1() writes back the same 8-bit
    // bytes.
    const QString text = QString::fromLatin1(bytes);
    // The text is split only at '\n', so a file whose lines end in bare CR would reach the editor
    // as a single line.
    if (text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return fail(QStringLiteral("its lines end in CR only, so the game reads the whole file as one line."));
    const GameCheck before = checkAiText(text, units);
    const UnitEffect &effect = before.units.at(unit);
    // already stays true only if every chosen difficulty already has the target; unchosen
    // difficulties are not compared. In that case the result is ok with changed false and the
    // bytes unchanged.
    bool already = true;
    for (int d = 0; d < kGameDifficultyCount; ++d) {
        const int old = request.what == AiValue::Weight ? effect.values[d].weight : effect.values[d].limit;
        already = already && (!request.difficulties[d] || old == result.target);
    }
    if (already) {
        result.ok = true;
        return result;
    }

    const TextLines original = TextLines::split(text);
    // The editor is given the check of the unedited text and its lines. When run() gives no lines,
    // reason() explains why.
    Editor editor(units, unit, request, result.target, before, original);
    const std::optional<TextLines> edited = editor.run();
    if (!edited)
        return fail(editor.reason());
    result.ok = true;
    result.changed = true;
    result.text = edited->render().toLatin1();
    result.removedLines = edited->removed;
    // changedLines are 1-based indices into the new text, so they may differ from the numbering of
    // the old text.
    for (qsizetype i = 0; i < edited->lines.size(); ++i) {
        if (edited->lines.at(i).changed)
            result.changedLines.append(int(i) + 1);
    }
    return result;
}

AiTextDocument::AiTextDocument(const QByteArray &text, const QList<GameUnit> &units)
    : m_text(text)
    , m_units(units)
    , m_check(checkAiText(QString::fromLatin1(text), units))
{ }

void AiTextDocument::setText(const QByteArray &text)
{
    m_text = text;
    m_check = checkAiText(QString::fromLatin1(text), m_units);
}

AiSetResult AiTextDocument::apply(const AiSetRequest &request)
{
    AiSetResult result = setAiValue(m_text, m_units, request);
    // The text is replaced only when it really changed, so an already-set value keeps the current
    // check.
    if (result.ok && result.changed)
        setText(result.text);
    return result;
}

QList<AiUnitRow> AiTextDocument::rows() const
{
    // The text is read again here to map each named line to the names it gives.
    const QList<GameLine> lines = readGameLines(QString::fromLatin1(m_text));
    QSet<QString> unitKeys;
    QSet<QString> categories;
    for (const GameUnit &u : m_units) {
        unitKeys.insert(unitKey(u.name));
        for (const QString &category : u.categories)
            categories.insert(category.toLower());
    }
    // The lines naming each name, by its lower-cased spelling.
    QHash<QString, QList<int>> named;
    QStringList notInstalled;
    // Only weight and limit lines that carry a name are indexed. named is keyed by the full
    // lower-cased name, not the truncated unit key.
    for (int i = 0; i < lines.size(); ++i) {
        const GameLine &g = lines.at(i);
        if ((g.kind != Kind::Weight && g.kind != Kind::Limit) || g.name.isEmpty())
            continue;
        const QString lower = g.name.toLower();
        named[lower].append(i);
        // A name counts as a unit only if it fits within kGameUnitNameLength and equals a unit
        // key, so a longer name is never a unit even if its prefix is one.
        const bool unit = lower.size() <= kGameUnitNameLength && unitKeys.contains(lower);
        // The size() == 1 test adds each unknown name once, on its first line, which keeps the
        // first-appearance order. "all" and category names are never reported.
        if (!unit && lower != QLatin1String("all") && !categories.contains(lower) && named.value(lower).size() == 1)
            notInstalled.append(g.name);
    }

    auto cell = [&lines](int value, int line, const QString &key) {
        AiValueCell c;
        c.value = value;
        // kDefaultValueLine and kUnitFileLine are the check's marker values. Any other line is
        // 1-based, hence line - 1. An out-of-range line reads as an empty name and counts as
        // CategoryLine.
        if (line == kDefaultValueLine) {
            c.source = AiValueSource::Default;
        } else if (line == kUnitFileLine) {
            c.source = AiValueSource::UnitFile;
        } else {
            c.line = line;
            const QString name = lines.value(line - 1).name.toLower();
            c.source = name.size() <= kGameUnitNameLength && name == key ? AiValueSource::UnitLine
                                                                         : AiValueSource::CategoryLine;
        }
        return c;
    };
    QList<AiUnitRow> rows;
    for (const UnitEffect &effect : m_check.units) {
        AiUnitRow row;
        row.name = effect.name;
        row.tableIndex = effect.tableIndex;
        const QString key = unitKey(effect.name);
        for (int d = 0; d < kGameDifficultyCount; ++d) {
            row.weight[d] = cell(effect.values[d].weight, effect.values[d].weightLine, key);
            row.limit[d] = cell(effect.values[d].limit, effect.values[d].limitLine, key);
        }
        // These are the line indices indexed under the unit's key, turned into 1-based line
        // numbers.
        for (int i : named.value(key))
            row.lines.append(i + 1);
        rows.append(row);
    }
    for (const QString &name : std::as_const(notInstalled)) {
        AiUnitRow row;
        row.name = name;
        row.installed = false;
        const QList<int> own = named.value(name.toLower());
        for (int d = 0; d < kGameDifficultyCount; ++d) {
            row.weight[d].value = 100;
            row.limit[d].value = -1;
            bool weightSeen = false;
            bool limitSeen = false;
            // At each difficulty, the first active line of each kind sets the cell. A weight is
            // taken as if it applied to the default 100, because nothing else is known to act on
            // an unknown name.
            for (int i : own) {
                const GameLine &g = lines.at(i);
                if (!g.active[d])
                    continue;
                if (g.kind == Kind::Weight && !weightSeen) {
                    row.weight[d] = { gameWeightAfter(100, g.weight), AiValueSource::UnitLine, i + 1 };
                    weightSeen = true;
                } else if (g.kind == Kind::Limit && !limitSeen) {
                    row.limit[d] = { g.limit, AiValueSource::UnitLine, i + 1 };
                    limitSeen = true;
                }
            }
        }
        for (int i : own)
            row.lines.append(i + 1);
        rows.append(row);
    }
    return rows;
}

} // namespace Tactiko
