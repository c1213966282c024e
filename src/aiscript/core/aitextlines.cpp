// SPDX-License-Identifier: GPL-3.0-or-later
// The edit's reading of the text: the text as lines with their own line ends,
// the lines as the game reads them, and which line decides the unit's value at
// each difficulty.
#include "aitextedit_p.h"

#include "common/numbertext.h"

namespace Tactiko::AiTextEditing {

QString unitKey(const QString &name)
{
    // Two units whose names share their first kGameUnitNameLength characters get the same key.
    return name.left(kGameUnitNameLength).toLower();
}

QString difficultyList(const DifficultySet &set)
{
    QStringList names;
    for (int d = 0; d < kGameDifficultyCount; ++d) {
        if (set[d])
            names.append(gameDifficultyName(d));
    }
    // An empty set gives an empty string and one difficulty gives just its name. Three
    // difficulties come out as "A, B and C".
    if (names.size() <= 1)
        return names.value(0);
    const QString last = names.takeLast();
    return names.join(QLatin1String(", ")) + QLatin1String(" and ") + last;
}

namespace {

    bool isIndentBlank(QChar c)
    {
        // Only space and tab count as indentation, so indentOf keeps nothing else.
        return c == QLatin1Char(' ') || c == QLatin1Char('\t');
    }

    bool isGameBlank(QChar c)
    {
        // The game also splits words at \v, \f and \r, so a stray \r inside a line separates
        // words.
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\v') || c == QLatin1Char('\f')
            || c == QLatin1Char('\r');
    }

} // namespace

// Where the words the game acts on stand in the line: as gameLineWords
// splits them, cut at a "#".
QList<Span> wordSpans(const QString &line)
{
    QList<Span> spans;
    qsizetype i = 0;
    const qsizetype n = line.size();
    // The scan stops after kGameMaxWords words, like the game does.
    while (i < n && spans.size() < kGameMaxWords) {
        while (i < n && isGameBlank(line.at(i)))
            ++i;
        if (i == n)
            break;
        const qsizetype start = i;
        while (i < n && !isGameBlank(line.at(i)))
            ++i;
        // The '#' is searched only within the current word. "weight tank#x 0.5" gives the spans
        // "weight" and "tank", and a word that starts with '#' adds nothing and ends the scan.
        const qsizetype hash = line.mid(start, i - start).indexOf(QLatin1Char('#'));
        if (hash < 0) {
            spans.append({ start, i - start });
            continue;
        }
        if (hash > 0)
            spans.append({ start, hash });
        break;
    }
    return spans;
}

QString indentOf(const QString &line)
{
    qsizetype i = 0;
    while (i < line.size() && isIndentBlank(line.at(i)))
        ++i;
    return line.left(i);
}

// "0.71" from 71 and 2 decimals.
QString decimalText(qint64 digits, int decimals)
{
    // For digits 5 and 2 decimals, "5" is padded to "005" and becomes "0.05". For 71 it becomes
    // "071" and then "0.71", so there is always a digit before the point.
    QString text = QString::number(digits);
    if (decimals == 0)
        return text;
    if (text.size() <= decimals)
        text = QString(decimals + 1 - text.size(), QLatin1Char('0')) + text;
    text.insert(text.size() - decimals, QLatin1Char('.'));
    return text;
}

int weightWith(int before, const QString &text)
{
    // Gives the game weight that a line with value text leaves from weight before.
    return gameWeightAfter(before, gameWeightNumber(text));
}

LetterCase caseOf(const QString &word)
{
    // A word with no letters, or an empty one, equals its lower-case form and is taken as Lower.
    // Mixed forms such as "wEight" also fall back to Lower.
    if (word == word.toLower())
        return LetterCase::Lower;
    if (word == word.toUpper())
        return LetterCase::Upper;
    if (word.left(1) == word.left(1).toUpper() && word.mid(1) == word.mid(1).toLower())
        return LetterCase::Capital;
    return LetterCase::Lower;
}

QString inCase(const QString &lower, LetterCase style)
{
    switch (style) {
    case LetterCase::Upper:
        return lower.toUpper();
    case LetterCase::Capital:
        // Only the first letter is raised, so lower must already be lower case.
        return lower.left(1).toUpper() + lower.mid(1);
    case LetterCase::Lower:
        break;
    }
    return lower;
}

TextLines TextLines::split(const QString &text)
{
    TextLines t;
    // Empty text gives no lines, with trailing true and eol "\r\n".
    if (text.isEmpty())
        return t;
    QStringList parts = text.split(QLatin1Char('\n'));
    // For "a\r\nb\n" the parts are "a\r", "b" and "". The empty last part is dropped, so "a" gets
    // "\r\n" and "b" gets "\n".
    t.trailing = text.endsWith(QLatin1Char('\n'));
    if (t.trailing)
        parts.removeLast();
    int crlf = 0;
    int lf = 0;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        Line line;
        line.origin = int(i);
        line.text = parts.at(i);
        // Only a line that a '\n' follows loses its '\r'. A last line without an end keeps any
        // '\r' in its text and has an empty eol.
        if (i + 1 < parts.size() || t.trailing) {
            if (line.text.endsWith(QLatin1Char('\r'))) {
                line.text.chop(1);
                line.eol = QStringLiteral("\r\n");
                ++crlf;
            } else {
                line.eol = QStringLiteral("\n");
                ++lf;
            }
        }
        t.lines.append(line);
    }
    // A tie between LF and CRLF counts goes to "\r\n", and so does a text with no line ends at
    // all.
    t.eol = lf > crlf ? QStringLiteral("\n") : QStringLiteral("\r\n");
    return t;
}

QString TextLines::render() const
{
    QString out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const Line &line = lines.at(i);
        out += line.text;
        // An empty eol (a new line, or the old last line) is written with the file's eol. The last
        // line gets no end when the text had none.
        if (i + 1 < lines.size() || trailing)
            out += line.eol.isEmpty() ? eol : line.eol;
    }
    return out;
}

// The lines as the game splits them, one game line each.
QString TextLines::gameText() const
{
    QStringList texts;
    texts.reserve(lines.size());
    for (const Line &line : lines)
        texts.append(line.text);
    // The lines are joined with '\n' and their ends left out, so the game's line i is TextLines
    // line i and reading indices carry over to editing.
    return texts.join(QLatin1Char('\n'));
}

Reading readLines(const TextLines &text)
{
    Reading r;
    // Empty text keeps activeAtEnd at all three difficulties.
    if (text.lines.isEmpty())
        return r;
    for (const TextLines::Line &line : text.lines)
        r.texts.append(line.text);
    r.lines = readGameLines(text.gameText());
    // A unit file's ai_weight= runs after the text, so the difficulties active on the last line
    // are the ones it applies to.
    r.activeAtEnd = r.lines.last().active;
    return r;
}

QList<Block> blocksOf(const Reading &r)
{
    QList<Block> blocks;
    for (int i = 0; i < r.lines.size(); ++i) {
        if (r.lines.at(i).kind != Kind::Plan)
            continue;
        // Each plan line closes the block before it. The last block runs to the end of the text,
        // and lines before the first plan belong to no block; plans at 2 and 5 of 8 lines give
        // {2,5} and {5,8}.
        if (!blocks.isEmpty())
            blocks.last().end = i;
        blocks.append({ i, int(r.lines.size()), r.lines.at(i).active });
    }
    return blocks;
}

int firstPlanLine(const Reading &r)
{
    for (int i = 0; i < r.lines.size(); ++i) {
        if (r.lines.at(i).kind == Kind::Plan)
            return i;
    }
    // With no plan line, the global part is the whole text.
    return int(r.lines.size());
}

// `before` is the check of `original`, the text to edit.
Editor::Editor(const QList<GameUnit> &units, int unit, const AiSetRequest &request, int target, const GameCheck &before,
    const TextLines &original)
    : m_units(units)
    , m_before(before)
    , m_unit(units.at(unit))
    , m_key(unitKey(units.at(unit).name))
    , m_what(request.what)
    , m_chosen(request.difficulties)
    , m_target(target)
    , m_original(original)
{
    // Unit keys and categories of every unit are collected here for touch() and isUnitLine().
    // m_categories holds only this unit's categories.
    for (const GameUnit &u : units) {
        m_unitKeys.insert(unitKey(u.name));
        for (const QString &category : u.categories)
            m_allCategories.insert(category.toLower());
    }
    for (const QString &category : m_unit.categories)
        m_categories.insert(category.toLower());
    const QString aiWeight = m_unit.aiWeight.trimmed();
    m_hasAiWeight = !aiWeight.isEmpty();
    // The unit file's ai_weight= is read once, as the same weight number a line would give.
    if (m_hasAiWeight)
        m_aiWeight = gameWeightNumber(aiWeight);
    for (int d = 0; d < kGameDifficultyCount; ++d) {
        const EffectiveValues &was = before.units.at(unit).values[d];
        // Unchosen difficulties want the value they had, so the edit must leave them as the check
        // found them.
        m_want[d] = m_chosen[d] ? target : (m_what == AiValue::Weight ? was.weight : was.limit);
    }
    if (m_what == AiValue::Weight) {
        double typed = 0.0;
        // A typed weight above 1.0, or one that cannot be read, leaves m_typed empty.
        if (readWeightNumber(request.value, &typed) == NumberRead::Ok && typed <= 1.0)
            m_typed = shortestDecimal(typed);
    } else {
        m_typed = QString::number(target);
    }
    // touch() needs the keys and categories gathered above, and chooseStyle() reads
    // m_originalReading, so this order matters.
    m_originalReading = readLines(original);
    m_originalTrace = trace(m_originalReading);
    chooseStyle();
}

// Whether a unit file's ai_weight= can run for a unit: one that no line
// of its own locks at some difficulty.
bool Editor::aiWeightsRun() const
{
    // Returns true at the first unit with an ai_weight= that has a difficulty whose weight no line
    // naming that unit itself decides. That covers a marker line (0 or less), a category line, or
    // a name longer than the unit length.
    for (qsizetype u = 0; u < m_units.size(); ++u) {
        if (m_units.at(u).aiWeight.trimmed().isEmpty())
            continue;
        const QString key = unitKey(m_units.at(u).name);
        for (const EffectiveValues &v : m_before.units.at(u).values) {
            if (v.weightLine <= 0)
                return true;
            const QString name = m_originalReading.lines.value(v.weightLine - 1).name;
            if (name.size() > kGameUnitNameLength || name.toLower() != key)
                return true;
        }
    }
    return false;
}

Trace Editor::trace(const Reading &r) const
{
    Trace t;
    for (int d = 0; d < kGameDifficultyCount; ++d) {
        // Each difficulty starts from the game default: weight 100, limit -1.
        int value = m_what == AiValue::Weight ? 100 : -1;
        int lock = kNoLine;
        for (int i = 0; i < r.lines.size(); ++i) {
            const GameLine &g = r.lines.at(i);
            if (!g.active[d])
                continue;
            const Touch how = touch(g);
            if (how == Touch::None)
                continue;
            // Category and ALL lines scale the weight, or replace the limit, and the scan goes on.
            // The first line naming the unit applies its value and locks it, so later lines are
            // ignored.
            value = m_what == AiValue::Weight ? gameWeightAfter(value, g.weight) : g.limit;
            if (how == Touch::Unit) {
                lock = i;
                break;
            }
        }
        // The unit file's ai_weight= counts only when no line locked the weight and the difficulty
        // is still active at the end of the text.
        if (m_what == AiValue::Weight && lock == kNoLine && m_hasAiWeight && r.activeAtEnd[d])
            value = gameWeightAfter(value, m_aiWeight);
        t.decider[d] = lock;
        t.value[d] = value;
    }
    return t;
}

// The unit's weight just before line `at` at difficulty `d` (its limit
// does not matter there), or nothing when a line before already locks
// it. `zeroLine` gets the line that brought the weight to 0.
std::optional<int> Editor::before(const Reading &r, int d, int at, int *zeroLine) const
{
    // Only weights change value here; for a limit this stays 100.
    int value = 100;
    *zeroLine = kNoLine;
    for (int i = 0; i < at && i < r.lines.size(); ++i) {
        const GameLine &g = r.lines.at(i);
        if (!g.active[d])
            continue;
        const Touch how = touch(g);
        if (how == Touch::Unit)
            return std::nullopt;
        if (how == Touch::Category && m_what == AiValue::Weight) {
            value = gameWeightAfter(value, g.weight);
            // zeroLine keeps the first category line that brought the weight to 0, not any later
            // one.
            if (value == 0 && *zeroLine == kNoLine)
                *zeroLine = i;
        }
    }
    return value;
}

// The keyword and name styles of new lines: the file's most common
// keyword case, and the unit's name as the file already writes it, else
// in the case most of its unit names have.
void Editor::chooseStyle()
{
    int cases[3] = { 0, 0, 0 };
    int upperNames = 0;
    int lowerNames = 0;
    for (const GameLine &g : m_originalReading.lines) {
        if (g.kind != Kind::Plan && g.kind != Kind::Weight && g.kind != Kind::Limit)
            continue;
        // cases is indexed in LetterCase order: Lower, Upper, Capital.
        ++cases[int(caseOf(g.firstWord))];
        if (g.kind == Kind::Plan || g.name.isEmpty())
            continue;
        // The first line naming the unit gives its spelling as written.
        if (m_name.isEmpty() && namesUnit(g))
            m_name = g.name;
        // Only installed unit names vote on name case. Names with no letters count toward neither
        // side.
        if (!m_unitKeys.contains(g.name.toLower()))
            continue;
        if (g.name == g.name.toUpper() && g.name != g.name.toLower())
            ++upperNames;
        else if (g.name == g.name.toLower() && g.name != g.name.toUpper())
            ++lowerNames;
    }
    m_case = LetterCase::Lower;
    // Strict comparisons mean a tie keeps the earlier style: Lower over Upper, and Upper over
    // Capital.
    if (cases[int(LetterCase::Upper)] > cases[int(m_case)])
        m_case = LetterCase::Upper;
    if (cases[int(LetterCase::Capital)] > cases[int(m_case)])
        m_case = LetterCase::Capital;
    if (m_name.isEmpty()) {
        m_name = m_unit.name.left(kGameUnitNameLength);
        if (upperNames > lowerNames)
            m_name = m_name.toUpper();
        else if (lowerNames > upperNames)
            m_name = m_name.toLower();
        // If recasing changed the key, the name is used as the unit gives it, truncated.
        if (unitKey(m_name) != m_key)
            m_name = m_unit.name.left(kGameUnitNameLength);
    }
}

} // namespace Tactiko::AiTextEditing
