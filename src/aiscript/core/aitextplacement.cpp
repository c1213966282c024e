// SPDX-License-Identifier: GPL-3.0-or-later
// The edit's changes to the lines: values in place, where a new line goes and
// what it carries, and lines taken out of play.
#include "aitextedit_p.h"

#include <algorithm>

namespace Tactiko::AiTextEditing {

// Brings the unit's value at every difficulty to what is wanted, changing
// only lines that name it: values in place, new lines before a line that
// decides other difficulties too, taking such lines out of play, and new
// lines where no line decides. With `reshape` false only values change.
bool Editor::settle(TextLines &text, bool reshape)
{
    const int rounds = 4 * int(text.lines.size()) + 16;
    for (int round = 0; round < rounds; ++round) {
        const Reading r = readLines(text);
        const Trace t = trace(r);
        bool acted = false;
        std::array<int, kGameDifficultyCount> deciders = t.decider;
        std::sort(deciders.begin(), deciders.end());
        for (int i = 0; i < kGameDifficultyCount && !acted; ++i) {
            const int line = deciders[i];
            if (line == kNoLine || (i > 0 && deciders[i - 1] == line))
                continue;
            const DifficultySet set = t.lockedBy(line);
            bool right = true;
            bool allChosen = true;
            for (int d = 0; d < kGameDifficultyCount; ++d) {
                right = right && (!set[d] || t.value[d] == m_want[d]);
                allChosen = allChosen && (!set[d] || m_chosen[d]);
            }
            if (right)
                continue;
            const QString preferred = allChosen ? m_typed : (gameLineWords(text.lines.at(line).text).value(2));
            if (const std::optional<QString> value = valueAt(r, text, line, set, preferred)) {
                if (!setValue(text, line, *value))
                    return false;
                acted = true;
                break;
            }
            if (!reshape)
                return false;
            if (shadow(text, r, line, set)) {
                acted = true;
                break;
            }
            commentOut(text, line);
            acted = true;
        }
        if (acted)
            continue;
        // A value the file set with a line of the unit's own, and the
        // value asked for, stay set so: not left to category lines.
        DifficultySet missing {};
        bool any = false;
        for (int d = 0; d < kGameDifficultyCount; ++d) {
            const bool own = m_chosen[d] || m_originalTrace.decider[d] != kNoLine;
            missing[d] = t.decider[d] == kNoLine && (t.value[d] != m_want[d] || own);
            any = any || missing[d];
        }
        if (!any)
            return true;
        if (!reshape || !insertMissing(text, r, missing))
            return false;
    }
    return false;
}

// The value text that a line at `at` must carry to give `want[d]` at each
// difficulty of `set`; nothing (with the reason recorded) when none does.
std::optional<QString> Editor::valueAt(
    const Reading &r, const TextLines &text, int at, const DifficultySet &set, const QString &preferred)
{
    QList<std::pair<int, int>> goals; // weight before the line, weight wanted
    int limit = 0;
    bool first = true;
    for (int d = 0; d < kGameDifficultyCount; ++d) {
        if (!set[d])
            continue;
        int zeroLine = kNoLine;
        const std::optional<int> was = before(r, d, at, &zeroLine);
        if (!was)
            return std::nullopt;
        if (m_what == AiValue::Limit) {
            if (!first && limit != m_want[d])
                return std::nullopt;
            limit = m_want[d];
            first = false;
            continue;
        }
        if (*was == 0 && m_want[d] > 0) {
            noteZero(text, zeroLine, d);
            return std::nullopt;
        }
        goals.append({ *was, m_want[d] });
    }
    if (m_what == AiValue::Limit)
        return QString::number(limit);
    return weightText(goals, preferred);
}

void Editor::noteZero(const TextLines &text, int zeroLine, int d)
{
    if (!m_zeroReason.isEmpty() || zeroLine == kNoLine)
        return;
    m_zeroReason
        = QStringLiteral("line %1 (\"%2\") brings the weight of %3 to 0 at %4 before any line could set it there, "
                         "so no weight written after it gives %5.")
              .arg(lineNumber(text, zeroLine))
              .arg(text.lines.at(zeroLine).text.trimmed(), m_unit.name, gameDifficultyName(d))
              .arg(m_want[d]);
}

// A short decimal that gives each wanted weight from the weight before.
std::optional<QString> Editor::weightText(const QList<std::pair<int, int>> &goals, const QString &preferred)
{
    auto gives = [&goals](const QString &text) {
        for (const auto &[was, want] : goals) {
            if (weightWith(was, text) != want)
                return false;
        }
        return true;
    };
    if (gives(QStringLiteral("0")))
        return QStringLiteral("0");
    if (!preferred.isEmpty() && gives(preferred))
        return preferred;
    // The weight grows with the value: look for the smallest value of
    // each length that reaches every wanted weight, shortest first.
    qint64 scale = 1;
    for (int decimals = 0; decimals <= 8; ++decimals, scale *= 10) {
        qint64 digits = 0;
        for (const auto &[was, want] : goals) {
            if (want == 0 || was == 0)
                continue;
            qint64 guess = qint64(double(want) * double(scale) / double(was));
            for (int step = 0; step < 1000 && guess > 0 && weightWith(was, decimalText(guess - 1, decimals)) >= want;
                 ++step)
                --guess;
            for (int step = 0; step < 1000 && weightWith(was, decimalText(guess, decimals)) < want; ++step)
                ++guess;
            digits = std::max(digits, guess);
        }
        const QString text = decimalText(digits, decimals);
        if (gives(text))
            return text;
    }
    return std::nullopt;
}

// Lets `line` keep deciding some of its difficulties by giving the others
// lines of their own in their plan blocks before it.
bool Editor::shadow(TextLines &text, const Reading &r, int line, const DifficultySet &set)
{
    QList<DifficultySet> splits; // the difficulties that get new lines
    for (int mask = 1; mask < (1 << kGameDifficultyCount); ++mask) {
        DifficultySet part {};
        bool proper = false;
        bool inside = true;
        for (int d = 0; d < kGameDifficultyCount; ++d) {
            part[d] = (mask >> d) & 1;
            inside = inside && (!part[d] || set[d]);
            proper = proper || (set[d] && !part[d]);
        }
        if (inside && proper)
            splits.append(part);
    }
    // The chosen difficulties first, fewer new lines first.
    auto rank = [this](const DifficultySet &part) {
        int chosen = 0;
        int count = 0;
        for (int d = 0; d < kGameDifficultyCount; ++d) {
            count += part[d];
            chosen += part[d] && !m_chosen[d];
        }
        return chosen * 10 + count;
    };
    std::stable_sort(splits.begin(), splits.end(),
        [&rank](const DifficultySet &a, const DifficultySet &b) { return rank(a) < rank(b); });
    const QList<Block> blocks = blocksOf(r);
    for (const DifficultySet &part : splits) {
        DifficultySet keep {};
        for (int d = 0; d < kGameDifficultyCount; ++d)
            keep[d] = set[d] && !part[d];
        const std::optional<QString> kept
            = valueAt(r, text, line, keep, gameLineWords(text.lines.at(line).text).value(2));
        if (!kept)
            continue;
        QList<std::pair<int, QString>> inserts; // position, value
        bool found = true;
        for (int d = 0; d < kGameDifficultyCount && found; ++d) {
            if (!part[d])
                continue;
            DifficultySet one {};
            one[d] = true;
            found = false;
            for (const Block &block : blocks) {
                if (block.active != one || block.end > line)
                    continue;
                for (int at : blockPositions(r, block)) {
                    if (auto value = valueAt(r, text, at, one, m_chosen[d] ? m_typed : QString())) {
                        inserts.append({ at, *value });
                        found = true;
                        break;
                    }
                }
                if (found)
                    break;
            }
        }
        if (!found)
            continue;
        if (!setValue(text, line, *kept))
            return false;
        insertAll(text, inserts);
        return true;
    }
    return false;
}

// New lines for the difficulties no line decides: one line at the top
// when all three want it, else one in each difficulty's own plan block
// (or a block of just the difficulties that want it), else a new block
// at the end.
bool Editor::insertMissing(TextLines &text, const Reading &r, const DifficultySet &missing)
{
    bool allSame = true;
    for (int d = 0; d < kGameDifficultyCount; ++d)
        allSame = allSame && missing[d] && m_want[d] == m_want[0];
    const QString typedIfChosen = m_typed;
    if (allSame) {
        for (int at : globalPositions(r)) {
            if (auto value = valueAt(r, text, at, missing, chosenAll(missing) ? typedIfChosen : QString())) {
                text.insert(at, newLine(text, at, *value));
                return true;
            }
        }
    }
    QList<std::pair<int, QString>> inserts;
    DifficultySet covered {};
    QList<int> append;
    const QList<Block> blocks = blocksOf(r);
    for (int d = 0; d < kGameDifficultyCount; ++d) {
        if (!missing[d] || covered[d])
            continue;
        bool found = false;
        // Its own block first, then a block of difficulties that all want
        // the same and have no line.
        for (int pass = 0; pass < 2 && !found; ++pass) {
            for (const Block &block : blocks) {
                if (!block.active[d])
                    continue;
                bool fits = true;
                int count = 0;
                for (int e = 0; e < kGameDifficultyCount; ++e) {
                    if (!block.active[e])
                        continue;
                    ++count;
                    fits = fits && missing[e] && !covered[e] && m_want[e] == m_want[d];
                }
                if (!fits || (pass == 0) != (count == 1))
                    continue;
                for (int at : blockPositions(r, block)) {
                    if (auto value
                        = valueAt(r, text, at, block.active, chosenAll(block.active) ? typedIfChosen : QString())) {
                        inserts.append({ at, *value });
                        found = true;
                        break;
                    }
                }
                if (found) {
                    for (int e = 0; e < kGameDifficultyCount; ++e)
                        covered[e] = covered[e] || block.active[e];
                    break;
                }
            }
        }
        if (found)
            continue;
        // A new block at the end, only for a difficulty without one.
        bool hasOwn = false;
        for (const Block &block : blocks)
            hasOwn = hasOwn || (block.active[d] && std::count(block.active.begin(), block.active.end(), true) == 1);
        if (hasOwn)
            return false;
        append.append(d);
    }
    QList<QString> appended;
    for (int d : std::as_const(append)) {
        DifficultySet one {};
        one[d] = true;
        const auto value = valueAt(r, text, int(r.lines.size()), one, m_chosen[d] ? m_typed : QString());
        if (!value)
            return false;
        appended.append(keyword("plan") + QLatin1Char(' ') + gameDifficultyName(d));
        appended.append(keyword(m_what == AiValue::Weight ? "weight" : "limit") + QLatin1Char(' ') + m_name
            + QLatin1Char(' ') + *value);
    }
    if (!appended.isEmpty() && m_restoreEnd) {
        const DifficultySet end = m_originalReading.activeAtEnd;
        QString plan = keyword("plan");
        for (int d = 0; d < kGameDifficultyCount; ++d) {
            if (end[d])
                plan += QLatin1Char(' ') + gameDifficultyName(d);
        }
        appended.append(plan);
    }
    insertAll(text, inserts);
    for (const QString &line : std::as_const(appended))
        text.insert(text.lines.size(), line);
    return true;
}

void Editor::insertAll(TextLines &text, QList<std::pair<int, QString>> inserts)
{
    // From the bottom up, so that the positions stay right.
    std::stable_sort(inserts.begin(), inserts.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
    for (const auto &[at, value] : inserts)
        text.insert(at, newLine(text, at, value));
}

bool Editor::insertGlobal(TextLines &text, int at)
{
    const Reading r = readLines(text);
    // Lines of the unit before it are taken out by settle().
    QList<std::pair<int, int>> goals;
    for (int d = 0; d < kGameDifficultyCount; ++d) {
        int value = 100;
        for (int i = 0; i < at; ++i) {
            const GameLine &g = r.lines.at(i);
            if (g.active[d] && touch(g) == Touch::Category && m_what == AiValue::Weight)
                value = gameWeightAfter(value, g.weight);
        }
        if (value == 0 && m_want[d] > 0)
            return false;
        goals.append({ value, m_want[d] });
    }
    std::optional<QString> value;
    if (m_what == AiValue::Limit)
        value = QString::number(m_target);
    else
        value = weightText(goals, m_typed);
    if (!value)
        return false;
    text.insert(at, newLine(text, at, *value));
    return true;
}

// Where a new line goes among the lines of `first` to `end`: beside the
// unit's other lines there; else after the last unit line that comes
// before the first category line (the file's "defaults"); else at the
// start.
QList<int> Editor::positions(const Reading &r, int first, int end, bool top) const
{
    QList<int> result;
    int firstOther = kNoLine; // the unit's first line of the other command
    int lastOwn = kNoLine; // the unit's last line
    int firstCategory = kNoLine;
    int lastUnitLine = kNoLine;
    int lastCommand = kNoLine;
    for (int i = first; i < end; ++i) {
        const GameLine &g = r.lines.at(i);
        if (g.kind == Kind::Weight || g.kind == Kind::Limit)
            lastCommand = i;
        if (namesUnit(g)) {
            lastOwn = i;
            if (g.kind != kind() && firstOther == kNoLine)
                firstOther = i;
        }
        if (isCategoryLine(g) && firstCategory == kNoLine)
            firstCategory = i;
        if (isUnitLine(g) && firstCategory == kNoLine)
            lastUnitLine = i;
    }
    if (m_what == AiValue::Weight && firstOther != kNoLine)
        result.append(firstOther);
    if (lastOwn != kNoLine)
        result.append(lastOwn + 1);
    if (lastUnitLine != kNoLine)
        result.append(lastUnitLine + 1);
    // A limit for every difficulty in a file whose top sets weights
    // only: after them, before the plans.
    if (top && m_what == AiValue::Limit && lastUnitLine == kNoLine && lastCommand != kNoLine)
        result.append(lastCommand + 1);
    // The start: after leading comments and blank lines, but before the
    // heading comment of the first lines when a blank line sets it off.
    int start = first;
    while (start < end && r.lines.at(start).kind != Kind::Weight && r.lines.at(start).kind != Kind::Limit)
        ++start;
    if (start < end) {
        int heading = start;
        while (heading > first && r.isComment(heading - 1))
            --heading;
        if (heading < start && heading > first && r.isBlank(heading - 1))
            start = heading;
    }
    result.append(start);
    result.append(first);
    QList<int> unique;
    for (int at : std::as_const(result)) {
        if (!unique.contains(at))
            unique.append(at);
    }
    return unique;
}

QList<int> Editor::blockPositions(const Reading &r, const Block &block) const
{
    QList<int> result = positions(r, block.plan + 1, block.end, false);
    if (!result.contains(block.plan + 1))
        result.append(block.plan + 1);
    return result;
}

QString Editor::newLine(const TextLines &text, int at, const QString &value) const
{
    // Indented as the command line it joins.
    const Reading r = readLines(text);
    QString indent;
    auto commandAt = [&r](int i) {
        return i >= 0 && i < r.lines.size()
            && (r.lines.at(i).kind == Kind::Weight || r.lines.at(i).kind == Kind::Limit);
    };
    if (commandAt(at - 1))
        indent = indentOf(text.lines.at(at - 1).text);
    else if (commandAt(at))
        indent = indentOf(text.lines.at(at).text);
    return indent + keyword(m_what == AiValue::Weight ? "weight" : "limit") + QLatin1Char(' ') + m_name
        + QLatin1Char(' ') + value;
}

bool Editor::setValue(TextLines &text, int index, const QString &value)
{
    TextLines::Line &line = text.lines[index];
    const QList<Span> spans = wordSpans(line.text);
    QString changed = line.text;
    if (spans.size() >= 3)
        changed.replace(spans.at(2).start, spans.at(2).length, value);
    else if (spans.size() == 2)
        changed.insert(spans.at(1).start + spans.at(1).length, QLatin1Char(' ') + value);
    else
        return false;
    if (changed.size() > kMaxLineBytes) {
        if (m_lengthReason.isEmpty())
            m_lengthReason = QStringLiteral("line %1 would reach %2 bytes with the new value.")
                                 .arg(lineNumber(text, index))
                                 .arg(changed.size());
        return false;
    }
    if (changed != line.text) {
        line.text = changed;
        line.changed = true;
    }
    return true;
}

// Takes a line out of play as its author would: "// " in front of it
// (after its indentation), or "//" where that keeps it under 100 bytes;
// a line too long for either is deleted.
void Editor::commentOut(TextLines &text, int index)
{
    TextLines::Line &line = text.lines[index];
    const QString indent = indentOf(line.text);
    const QString rest = line.text.mid(indent.size());
    QString commented = indent + QLatin1String("// ") + rest;
    if (commented.size() > kMaxLineBytes) {
        commented = indent + QLatin1String("//") + rest;
        const QStringList words = gameLineWords(commented);
        if (words.isEmpty() || words.first().size() > kGameFirstWordBytes)
            commented.clear();
    }
    if (!commented.isEmpty() && commented.size() <= kMaxLineBytes) {
        line.text = commented;
        line.changed = true;
        return;
    }
    // The line end of a deleted last line goes with it.
    if (index + 1 == text.lines.size() && index > 0 && line.eol.isEmpty())
        text.lines[index - 1].eol.clear();
    text.lines.removeAt(index);
    ++text.removed;
}

// Lines of the unit that used to decide a value and now decide none are
// taken out of play; new lines that decide none go.
void Editor::tidy(TextLines &text) const
{
    const Trace &was = m_originalTrace;
    for (bool again = true; again;) {
        again = false;
        const Reading r = readLines(text);
        const Trace now = trace(r);
        for (int i = int(text.lines.size()) - 1; i >= 0; --i) {
            if (touch(r.lines.at(i)) != Touch::Unit)
                continue;
            bool decides = false;
            for (int d = 0; d < kGameDifficultyCount; ++d)
                decides = decides || now.decider[d] == i;
            if (decides)
                continue;
            const int origin = text.lines.at(i).origin;
            if (origin == kNoLine) {
                text.lines.removeAt(i);
                again = true;
                break;
            }
            bool decided = false;
            for (int d = 0; d < kGameDifficultyCount; ++d)
                decided = decided || was.decider[d] == origin;
            if (decided && !text.lines.at(i).changed) {
                commentOut(text, i);
                again = true;
                break;
            }
        }
    }
}

} // namespace Tactiko::AiTextEditing
