// SPDX-License-Identifier: GPL-3.0-or-later
// The check of an AI text: the values the game gives every unit at each
// difficulty and the findings, read line by line with the game's own reading
// of words and numbers (gamereading.cpp).
#include "gamecheck.h"

#include "gamecheck_p.h"

#include "unitdb/core/inifile.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <limits>

namespace Tactiko {

using namespace GameReading;

namespace {

// Up to nine significant digits, with no trailing zeros: 0.25 gives "0.25", and 100 gives "100".
QString numberText(double value)
{
    return QString::number(value, 'g', 9);
}

// Drops one trailing semicolon between trims: " ARMPW; " gives "ARMPW", and "a;;" gives "a;".
QString withoutSemicolon(QString text)
{
    text = text.trimmed();
    if (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    return text.trimmed();
}

// Looks at UTF-16 code units, so any non-ASCII character, including a surrogate half, counts.
bool hasHighBytes(const QString &line)
{
    for (QChar c : line) {
        if (c.unicode() >= 0x80)
            return true;
    }
    return false;
}

// One unit's state at one difficulty. A lock of 0 lets later lines change the value. A lock of a
// line number, or of kUnitFileLine, makes later lines skip it.
struct UnitState
{
    EffectiveValues values;
    int weightLockedBy = 0; // the explicit line that locked it, 0 when not locked
    int limitLockedBy = 0;
};

enum class Keyword { Weight, Limit };

// Reads one text with one run call. It keeps a reference to the unit list, so that list must
// outlive the Reader.
class Reader
{
public:
    explicit Reader(const QList<GameUnit> &units)
        : m_units(units)
    {
        for (int u = 0; u < m_units.size(); ++u) {
            // Keyed by the name cut to kGameUnitNameLength characters and lower-cased, so units
            // that share the cut name share one list. Lookups lower-case the word but do not cut
            // it.
            m_byName[m_units.at(u).name.left(kGameUnitNameLength).toLower()].append(u);
            for (const QString &category : m_units.at(u).categories)
                m_byCategory[category.toLower()].append(u);
        }
        for (int u = 0; u < m_units.size(); ++u) {
            const QString &name = m_units.at(u).name;
            // 7-bit names go into the sorted list so that wildcardCandidates can find them by
            // prefix. Names with other characters are always tried.
            if (std::all_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() < 0x80; }))
                m_sortedNames.append({name.toLower(), u});
            else
                m_otherNames.append(u);
        }
        std::sort(m_sortedNames.begin(), m_sortedNames.end());
        // Each difficulty gets a default UnitState per unit, indexed like m_units.
        for (auto &perDifficulty : m_state)
            perDifficulty.resize(m_units.size());
        m_named.fill(false, m_units.size());
        m_touched.fill(false, m_units.size());
        // Every difficulty starts active, so lines before the first plan line apply to all of
        // them.
        m_active.fill(true);
    }

    GameCheck run(const QString &text)
    {
        const QStringList lines = text.split(QLatin1Char('\n'));
        // A text without any LF is one line. This only picks the wording of the CR finding.
        const bool noLf = !text.contains(QLatin1Char('\n'));
        for (int i = 0; i < lines.size(); ++i)
            readLine(i + 1, lines.at(i), noLf);
        // The unit files' weights come after every line of the text, at the difficulties the last
        // plan line left active. Only then are the units collected.
        applyUnitFileWeights();
        finishUnits();
        return m_check;
    }

private:
    void add(int line, GameSeverity severity, GameFindingKind kind, const QString &text)
    {
        m_check.findings.append({line, severity, kind, text});
    }

    void readLine(int lineNumber, const QString &line, bool noLf)
    {
        QString body = line;
        // Only the final CR of a CRLF end is dropped. Any CR left inside the body is a CR-only
        // line end.
        if (body.endsWith(QLatin1Char('\r')))
            body.chop(1);
        if (body.contains(QLatin1Char('\r'))) {
            add(lineNumber, GameSeverity::Misdirect, GameFindingKind::CrOnlyLineEnds,
                noLf ? QStringLiteral("The file's lines end in CR only: the game reads the whole file as one line.")
                     : QStringLiteral("A line end of CR without LF: the game reads the lines around it as one "
                                      "line."));
        }
        if (hasHighBytes(line)) {
            add(lineNumber, GameSeverity::Warning, GameFindingKind::HighBytes,
                QStringLiteral("Characters outside 7-bit ASCII: how the game reads them is not defined."));
        }
        const QStringList words = splitGameWords(line);
        // Each word counts its length plus one byte. For the words "weight", "ARMPW" and "0.5"
        // that is 7 + 6 + 4 = 17.
        int bytes = 0;
        for (const QString &word : words)
            bytes += int(word.size()) + 1;
        if (bytes > kGameLineBytes) {
            add(lineNumber, GameSeverity::Crash, GameFindingKind::LongLine,
                QStringLiteral("The words of this line take %1 bytes of the game's %2-byte line buffer: the game "
                               "crashes.")
                    .arg(bytes)
                    .arg(kGameLineBytes));
        }
        const QStringList used = usedWords(words);
        // A line that leaves no used word gets no command and no further findings.
        if (used.isEmpty())
            return;
        const QString first = used.first();
        // The keyword matches in any case. readUnknown still gets the first word as written, for
        // its message.
        const QString keyword = first.toLower();
        if (keyword == QLatin1String("plan"))
            readPlan(lineNumber, used);
        else if (keyword == QLatin1String("weight"))
            readCommand(lineNumber, used, Keyword::Weight);
        else if (keyword == QLatin1String("limit"))
            readCommand(lineNumber, used, Keyword::Limit);
        else
            readUnknown(lineNumber, first);
    }

    void readUnknown(int lineNumber, const QString &first)
    {
        // An overlong first word is reported as a crash and is not looked up as a unit.
        if (first.size() > kGameFirstWordBytes) {
            add(lineNumber, GameSeverity::Crash, GameFindingKind::LongFirstWord,
                QStringLiteral("The first word has %1 characters: past %2 it overflows the game's path buffer and "
                               "the game crashes.")
                    .arg(first.size())
                    .arg(kGameFirstWordBytes));
            return;
        }
        // "//" lines are this program's comments; the game tries them as a
        // unit and as a console command and finds neither.
        if (first.startsWith(QLatin1String("//")))
            return;
        // A word that names units is reported as a spawn, and the UnknownWord finding is then
        // skipped.
        const Matches spawned = unitsMatching(first);
        if (spawned.count > 0) {
            QString listed = spawned.first.join(QLatin1String(", "));
            // With 11 matches, 8 names are listed, followed by " and 3 more".
            if (spawned.count > spawned.first.size())
                listed += QStringLiteral(" and %1 more").arg(spawned.count - spawned.first.size());
            add(lineNumber, GameSeverity::Misdirect, GameFindingKind::SpawnsUnit,
                QStringLiteral("\"%1\" is not a command but names %2 (%3): the game spawns %4 for player 0.")
                    .arg(first,
                        spawned.count == 1 ? QStringLiteral("1 unit") : QStringLiteral("%1 units").arg(spawned.count),
                        listed, spawned.count == 1 ? QStringLiteral("it") : QStringLiteral("them")));
            return;
        }
        add(lineNumber, GameSeverity::Misdirect, GameFindingKind::UnknownWord,
            QStringLiteral("\"%1\" is not a command (plan, weight, limit): the game looks it up as a unit name, "
                           "which it would spawn for player 0, then as a console command, which it would run.")
                .arg(first));
    }

    // The units a first word names: how many, and the first few in table
    // order. A finding lists no more, so that a pattern matching every unit
    // costs no more text than one matching a few.
    struct Matches
    {
        // count counts every match, while first keeps only the first kListedUnits names.
        int count = 0;
        QStringList first;

        void add(const QString &name)
        {
            if (first.size() < kListedUnits)
                first.append(name);
            ++count;
        }
    };
    static constexpr int kListedUnits = 8;

    Matches unitsMatching(const QString &word)
    {
        Matches matches;
        // The cache is keyed by the exact word. "ARM*" and "arm*" are cached apart, although they
        // match alike.
        if (word.contains(QLatin1Char('*')) || word.contains(QLatin1Char('?'))) {
            // Each pattern is compiled and matched once per file.
            const auto known = m_wildcardMatches.constFind(word);
            if (known != m_wildcardMatches.cend())
                return known.value();
            if (std::all_of(word.cbegin(), word.cend(),
                    [](QChar c) { return c == QLatin1Char('*') || c == QLatin1Char('?'); })) {
                matches = wildcardsOnly(int(word.count(QLatin1Char('?'))), word.contains(QLatin1Char('*')));
            } else {
                // wildcardToRegularExpression anchors the pattern to the whole name. Case is
                // ignored, as in the game's lookup.
                const QRegularExpression pattern(
                    QRegularExpression::wildcardToRegularExpression(word), QRegularExpression::CaseInsensitiveOption);
                for (const int u : wildcardCandidates(word)) {
                    if (pattern.match(m_units.at(u).name).hasMatch())
                        matches.add(m_units.at(u).name);
                }
            }
            m_wildcardMatches.insert(word, matches);
        } else {
            // A plain word must equal a cut, lower-cased name. A word longer than
            // kGameUnitNameLength therefore finds nothing.
            for (int u : m_byName.value(word.toLower()))
                matches.add(m_units.at(u).name);
        }
        return matches;
    }

    // A pattern of nothing but "*" and "?" asks only for a length: exactly
    // `questionMarks` characters, or at least that many with a "*". The
    // answer depends on nothing else, so each of the few such lengths (a first
    // word is at most kGameFirstWordBytes long) takes one pass over the
    // units. The wildcards, as the other patterns' expressions have them,
    // match no path separator.
    Matches wildcardsOnly(int questionMarks, bool star)
    {
        const int key = questionMarks * 2 + (star ? 1 : 0);
        const auto known = m_lengthMatches.constFind(key);
        if (known != m_lengthMatches.cend())
            return known.value();
        // The lengths are worked out once, on the first such pattern. With no units the list stays
        // empty and the loop below does nothing.
        if (m_lengths.isEmpty() && !m_units.isEmpty()) {
            m_lengths.reserve(m_units.size());
            for (const GameUnit &unit : m_units) {
                int length = 0;
                for (const QChar c : unit.name) {
                    // "/" always counts as a separator, and "\" only where the platform separator
                    // is "\". Length -1 can never equal or exceed a count of question marks, so
                    // such names never match.
                    if (c == QLatin1Char('/') || (QDir::separator() == QLatin1Char('\\') && c == QLatin1Char('\\'))) {
                        length = -1;
                        break;
                    }
                    // A surrogate pair counts as one character, because its low half is skipped.
                    if (!c.isLowSurrogate())
                        ++length;
                }
                m_lengths.append(length);
            }
        }
        Matches matches;
        for (int u = 0; u < m_units.size(); ++u) {
            const int length = m_lengths.at(u);
            if (length == questionMarks || (star && length > questionMarks))
                matches.add(m_units.at(u).name);
        }
        m_lengthMatches.insert(key, matches);
        return matches;
    }

    static bool isPlainAscii(QChar c)
    {
        return c.unicode() < 0x80 && (c.isLetterOrNumber() || c == QLatin1Char('_'));
    }

    // The units that a wildcard pattern can match, in table order: the
    // pattern's literal start (ASCII letters, digits and "_", which match
    // without regard to case and nothing else) is looked up among the sorted
    // lower-cased names; names with other characters, whose case rules are
    // wider, are always tried. Without a literal start, every name whose text
    // holds the pattern's longest such literal run is tried.
    QList<int> wildcardCandidates(const QString &word) const
    {
        // start is the length of the literal prefix: for "armp*", 4.
        qsizetype start = 0;
        while (start < word.size() && isPlainAscii(word.at(start)))
            ++start;
        QList<int> candidates;
        if (start > 0) {
            const QString prefix = word.left(start).toLower();
            // lower_bound finds the first sorted name not below the prefix. Every name that starts
            // with the prefix follows it contiguously. Prefix "arm" among "armcom", "armpw" and
            // "corak" yields the first two.
            auto it = std::lower_bound(m_sortedNames.cbegin(), m_sortedNames.cend(), prefix,
                                       [](const auto &entry, const QString &key) { return entry.first < key; });
            for (; it != m_sortedNames.cend() && it->first.startsWith(prefix); ++it)
                candidates.append(it->second);
            candidates += m_otherNames;
            // Sorting the indices puts the candidates back in table order, so the matches are
            // listed in that order.
            std::sort(candidates.begin(), candidates.end());
            return candidates;
        }
        // Literal runs end at a character class or an escape, whose insides
        // are no literals.
        QString longest;
        qsizetype runStart = -1;
        // The loop runs one step past the end, with a null QChar, to close a run that reaches the
        // end of the word.
        for (qsizetype i = 0; i <= word.size(); ++i) {
            const QChar c = i < word.size() ? word.at(i) : QChar();
            if (i < word.size() && isPlainAscii(c)) {
                if (runStart < 0)
                    runStart = i;
                continue;
            }
            // Only a strictly longer run replaces the kept one, so on a tie the earlier run stays.
            if (runStart >= 0 && i - runStart > longest.size())
                longest = word.mid(runStart, i - runStart).toLower();
            runStart = -1;
            // Nothing after "[" or "\" is searched. For "*pw[0-9]x" the run used is "pw".
            if (c == QLatin1Char('[') || c == QLatin1Char('\\'))
                break;
        }
        for (const auto &[name, u] : m_sortedNames) {
            // With no literal run, for example "*_?" with no letters, every 7-bit name is tried.
            if (longest.isEmpty() || name.contains(longest))
                candidates.append(u);
        }
        candidates += m_otherNames;
        std::sort(candidates.begin(), candidates.end());
        return candidates;
    }

    void readPlan(int lineNumber, const QStringList &used)
    {
        // A plan line first clears every difficulty. Only the words it names switch them back on.
        m_active.fill(false);
        bool caseFinding = false;
        for (qsizetype i = 1; i < used.size(); ++i) {
            const QString &word = used.at(i);
            const QString lower = word.toLower();
            bool known = false;
            // "any" counts only as the first word after plan, and only in lower case does it
            // switch on every difficulty.
            if (i == 1 && lower == QLatin1String("any")) {
                known = true;
                if (word == lower)
                    m_active.fill(true);
            }
            for (int d = 0; d < kGameDifficultyCount; ++d) {
                if (lower == QLatin1String(kDifficultyNames[d])) {
                    known = true;
                    // A difficulty word that is not all lower case is recognised but switches
                    // nothing on.
                    if (word == lower)
                        m_active[d] = true;
                }
            }
            // At most one letter-case finding is added per plan line, however many words are
            // affected.
            if (known && word != lower && !caseFinding) {
                caseFinding = true;
                add(lineNumber, GameSeverity::Warning, GameFindingKind::PlanLetterCase,
                    QStringLiteral("\"%1\" is not in lower case: whether the game takes it for a difficulty is not "
                                   "known; it is taken for none here.")
                        .arg(word));
            }
        }
        // The no-difficulty warning is left out when the case finding already explains why none is
        // active.
        if (!caseFinding && activeCount() == 0) {
            add(lineNumber, GameSeverity::Warning, GameFindingKind::PlanNoDifficulty,
                QStringLiteral("This plan line names no difficulty (easy, medium, hard, or any first): the lines "
                               "up to the next plan apply to none."));
        }
    }

    int activeCount() const { return int(std::count(m_active.begin(), m_active.end(), true)); }

    void readCommand(int lineNumber, const QStringList &used, Keyword keyword)
    {
        // The keyword is lower-cased for the messages, whatever its case in the line.
        const QString word = used.first().toLower();
        if (used.size() < 2) {
            add(lineNumber, GameSeverity::Warning, GameFindingKind::MissingName,
                QStringLiteral("A %1 line without a name: the game ignores it.").arg(word));
            return;
        }
        const QString name = used.at(1);
        const QString lower = name.toLower();
        QList<int> targets;
        bool explicitUnit = false;
        // A unit name wins over "all" and over a category of the same text. Only names no longer
        // than the cut length can match.
        if (lower.size() <= kGameUnitNameLength && m_byName.contains(lower)) {
            targets = m_byName.value(lower);
            explicitUnit = true;
        } else if (lower == QLatin1String("all")) {
            for (int u = 0; u < m_units.size(); ++u)
                targets.append(u);
        } else {
            targets = m_byCategory.value(lower);
        }
        // "all" never gets this warning, even with an empty unit list.
        if (targets.isEmpty() && lower != QLatin1String("all")) {
            add(lineNumber, GameSeverity::Warning, GameFindingKind::UnknownName,
                QStringLiteral("\"%1\" is no unit and no category of the units: the game ignores this line.")
                    .arg(name));
        }

        // The value, as the game reads it.
        double weightValue = 0.0;
        int limitValue = 0;
        // A missing value leaves 0, and 0 is applied below like a read value.
        if (used.size() < 3) {
            add(lineNumber, GameSeverity::Warning, GameFindingKind::MissingValue,
                QStringLiteral("A %1 line without a value: the game reads 0.").arg(word));
        } else {
            const QString &valueWord = used.at(2);
            qsizetype consumed = 0;
            QString reads;
            if (keyword == Keyword::Weight) {
                weightValue = gameAtof(valueWord, &consumed);
                reads = numberText(weightValue);
            } else {
                limitValue = gameAtoi(valueWord, &consumed);
                reads = QString::number(limitValue);
            }
            // The finding appears only when the game's reading stops before the end of the word.
            // It shows the value actually used.
            if (consumed != valueWord.size()) {
                add(lineNumber, GameSeverity::Warning, GameFindingKind::NumberText,
                    QStringLiteral("The game reads the value \"%1\" as %2.").arg(valueWord, reads));
            }
        }

        if (explicitUnit) {
            // A unit counts as named even when no difficulty is active, or when all its values are
            // locked.
            for (int u : std::as_const(targets))
                m_named[u] = true;
        }
        // The findings about name and value are already added. The values change only when there
        // are targets and an active difficulty.
        if (targets.isEmpty() || activeCount() == 0)
            return;

        bool touched = false;
        bool changed = false;
        int lockedBy = 0;
        for (int d = 0; d < kGameDifficultyCount; ++d) {
            if (!m_active[d])
                continue;
            for (int u : std::as_const(targets)) {
                UnitState &state = m_state[d][u];
                // The reference selects the weight lock or the limit lock, so one body handles
                // both keywords.
                int &lock = keyword == Keyword::Weight ? state.weightLockedBy : state.limitLockedBy;
                if (lock != 0) {
                    // The first locking line is kept for the dead-line message.
                    if (lockedBy == 0)
                        lockedBy = lock;
                    continue;
                }
                touched = true;
                m_touched[u] = true;
                if (keyword == Keyword::Weight) {
                    const int old = state.values.weight;
                    // Weights compound, because each applying line runs multiplyWeight on the
                    // current weight. A limit line replaces the limit instead.
                    state.values.weight = multiplyWeight(old, weightValue);
                    state.values.weightLine = lineNumber;
                    changed = changed || state.values.weight != old;
                } else {
                    changed = changed || state.values.limit != limitValue;
                    state.values.limit = limitValue;
                    state.values.limitLine = lineNumber;
                }
                // Only a line that names the unit itself locks it. Category and "all" lines leave
                // later lines free to change the unit.
                if (explicitUnit)
                    lock = lineNumber;
            }
        }

        const QString what = keyword == Keyword::Weight ? QStringLiteral("weight") : QStringLiteral("limit");
        // Reaching here with nothing touched means every target at every active difficulty was
        // locked.
        if (!touched) {
            if (explicitUnit) {
                add(lineNumber, GameSeverity::Warning, GameFindingKind::DeadLine,
                    QStringLiteral("Dead line: the %1 of %2 is already set by line %3.")
                        .arg(what, m_units.at(targets.first()).name)
                        .arg(lockedBy));
            } else {
                add(lineNumber, GameSeverity::Warning, GameFindingKind::DeadLine,
                    QStringLiteral("Dead line: every unit of %1 already has its %2 set by an earlier line.")
                        .arg(name, what));
            }
        } else if (keyword == Keyword::Weight && weightValue > 1.0 && !changed) {
            add(lineNumber, GameSeverity::Warning, GameFindingKind::WeightAboveOne,
                QStringLiteral("The weight %1 changes nothing: the game multiplies 100 by it and keeps at most "
                               "100, so it acts as 1.")
                    .arg(used.at(2)));
        }
    }

    // A unit file's ai_weight= runs as one more line after the file.
    void applyUnitFileWeights()
    {
        // ai_weight is applied in table order, at the active difficulties, to weights no explicit
        // line locked. It then locks them with kUnitFileLine.
        for (int u = 0; u < m_units.size(); ++u) {
            const QString aiWeight = m_units.at(u).aiWeight.trimmed();
            if (aiWeight.isEmpty())
                continue;
            qsizetype consumed = 0;
            // consumed is not checked, so a value in a unit file never gives a NumberText finding.
            const double value = gameAtof(aiWeight, &consumed);
            for (int d = 0; d < kGameDifficultyCount; ++d) {
                UnitState &state = m_state[d][u];
                if (!m_active[d] || state.weightLockedBy != 0)
                    continue;
                state.values.weight = multiplyWeight(state.values.weight, value);
                state.values.weightLine = kUnitFileLine;
                state.weightLockedBy = kUnitFileLine;
            }
        }
    }

    void finishUnits()
    {
        for (int u = 0; u < m_units.size(); ++u) {
            UnitEffect effect;
            effect.name = m_units.at(u).name;
            effect.tableIndex = m_units.at(u).tableIndex;
            effect.named = m_named.at(u);
            for (int d = 0; d < kGameDifficultyCount; ++d)
                effect.values[d] = m_state[d][u].values;
            m_check.units.append(effect);
            if (effect.named)
                continue;
            // m_touched is set only by readCommand. A unit that is touched but not named was
            // therefore reached only by category or "all" lines.
            if (!m_touched.at(u)) {
                add(0, GameSeverity::Note, GameFindingKind::UnnamedUnit,
                    QStringLiteral("No line names %1: the game gives it weight 100 and no limit.").arg(effect.name));
            } else {
                add(0, GameSeverity::Note, GameFindingKind::UnnamedUnit,
                    QStringLiteral("No line names %1 itself: only category lines set its values.")
                        .arg(effect.name));
            }
        }
        // All units of the table are counted, whether or not the text names them.
        if (m_units.size() > kGameMaxUnitTypes) {
            add(0, GameSeverity::Warning, GameFindingKind::TooManyUnits,
                QStringLiteral("%1 unit types: the game loads at most %2 at once.")
                    .arg(m_units.size())
                    .arg(kGameMaxUnitTypes));
        }
    }

    const QList<GameUnit> &m_units;
    QHash<QString, QList<int>> m_byName;     // cut, lower-cased UnitName
    QHash<QString, QList<int>> m_byCategory; // lower-cased category word
    QList<std::pair<QString, int>> m_sortedNames; // lower-cased 7-bit names, sorted
    QList<int> m_otherNames;                       // names with other characters
    // Pattern -> the units it matches.
    QHash<QString, Matches> m_wildcardMatches;
    // Patterns of "*" and "?" only: twice the count of "?", plus 1 with a
    // "*" -> the units of such names.
    QHash<int, Matches> m_lengthMatches;
    // Per unit: the length of its name, -1 when it holds a path separator.
    QList<int> m_lengths;
    // Indexed [difficulty][unit].
    std::array<QList<UnitState>, kGameDifficultyCount> m_state;
    std::array<bool, kGameDifficultyCount> m_active {};
    QList<bool> m_named;
    QList<bool> m_touched;
    GameCheck m_check;
};

} // namespace

// Note, and any value the switch does not list, gives "note".
QString gameSeverityName(GameSeverity severity)
{
    switch (severity) {
    case GameSeverity::Crash:
        return QStringLiteral("crash");
    case GameSeverity::Misdirect:
        return QStringLiteral("misdirect");
    case GameSeverity::Warning:
        return QStringLiteral("warning");
    case GameSeverity::Note:
        break;
    }
    return QStringLiteral("note");
}

// A kind the switch does not list gives an empty name.
QString gameFindingKindName(GameFindingKind kind)
{
    switch (kind) {
    case GameFindingKind::LongLine: return QStringLiteral("long-line");
    case GameFindingKind::LongFirstWord: return QStringLiteral("long-first-word");
    case GameFindingKind::CrOnlyLineEnds: return QStringLiteral("cr-only-line-ends");
    case GameFindingKind::SpawnsUnit: return QStringLiteral("spawns-unit");
    case GameFindingKind::UnknownWord: return QStringLiteral("unknown-word");
    case GameFindingKind::DeadLine: return QStringLiteral("dead-line");
    case GameFindingKind::WeightAboveOne: return QStringLiteral("weight-above-one");
    case GameFindingKind::UnknownName: return QStringLiteral("unknown-name");
    case GameFindingKind::MissingName: return QStringLiteral("missing-name");
    case GameFindingKind::MissingValue: return QStringLiteral("missing-value");
    case GameFindingKind::NumberText: return QStringLiteral("number-text");
    case GameFindingKind::PlanNoDifficulty: return QStringLiteral("plan-no-difficulty");
    case GameFindingKind::PlanLetterCase: return QStringLiteral("plan-letter-case");
    case GameFindingKind::HighBytes: return QStringLiteral("high-bytes");
    case GameFindingKind::UnnamedUnit: return QStringLiteral("unnamed-unit");
    case GameFindingKind::TooManyUnits: return QStringLiteral("too-many-units");
    }
    return QString();
}

// Records whose name is empty after trimming and dropping one ";" are skipped. A record without
// FbiPath gets no categories and no ai_weight.
QList<GameUnit> gameUnits(const UnitTable &table)
{
    QList<GameUnit> units;
    const QString section = QStringLiteral("UNITINFO");
    for (const UnitRecord &record : table) {
        const QString name = withoutSemicolon(record.UnitName);
        if (name.isEmpty())
            continue;
        GameUnit unit;
        unit.name = name;
        unit.tableIndex = int(record.Index);
        if (!record.FbiPath.isEmpty()) {
            // The Category value of the UNITINFO section is split into words with the game's own
            // word rule.
            unit.categories = splitGameWords(withoutSemicolon(Ini::read(record.FbiPath, section,
                                                                        QStringLiteral("Category"))));
            unit.aiWeight = withoutSemicolon(Ini::read(record.FbiPath, section, QStringLiteral("ai_weight")));
        }
        units.append(unit);
    }
    return units;
}

int GameCheck::count(GameSeverity severity) const
{
    return int(std::count_if(findings.begin(), findings.end(),
                             [severity](const GameFinding &f) { return f.severity == severity; }));
}

// Only crashes and misdirections count as errors. Warnings and notes do not.
bool GameCheck::hasErrors() const
{
    return count(GameSeverity::Crash) > 0 || count(GameSeverity::Misdirect) > 0;
}

// Non-zero counts in the order crash, misdirection, warning, note. One crash and three warnings
// give "1 crash, 3 warnings".
QString GameCheck::summary() const
{
    struct Part
    {
        GameSeverity severity;
        const char *one;
        const char *many;
    };
    static const Part parts[] = {
        {GameSeverity::Crash, "crash", "crashes"},
        {GameSeverity::Misdirect, "misdirection", "misdirections"},
        {GameSeverity::Warning, "warning", "warnings"},
        {GameSeverity::Note, "note", "notes"},
    };
    QStringList texts;
    for (const Part &part : parts) {
        const int n = count(part.severity);
        if (n > 0)
            texts.append(QString::number(n) + QLatin1Char(' ') + QString::fromLatin1(n == 1 ? part.one : part.many));
    }
    return texts.isEmpty() ? QStringLiteral("No findings") : texts.join(QLatin1String(", "));
}

// Returns the first case-insensitive match, or nullptr. The pointer points into units and holds
// only while that list is unchanged.
const UnitEffect *GameCheck::unit(const QString &name) const
{
    for (const UnitEffect &effect : units) {
        if (effect.name.compare(name, Qt::CaseInsensitive) == 0)
            return &effect;
    }
    return nullptr;
}

GameCheck checkAiText(const QString &text, const QList<GameUnit> &units)
{
    // A temporary Reader reads the text once. The returned check does not refer to it.
    GameCheck check = Reader(units).run(text);
    // Line findings in line order, findings about the units last.
    std::stable_sort(check.findings.begin(), check.findings.end(), [](const GameFinding &a, const GameFinding &b) {
        const int la = a.line == 0 ? std::numeric_limits<int>::max() : a.line;
        const int lb = b.line == 0 ? std::numeric_limits<int>::max() : b.line;
        return la < lb;
    });
    return check;
}

QString gameCheckSummary(const QString &aiText, const UnitTable &table)
{
    // Reads the unit files named by the table on every call, then checks the text.
    return checkAiText(aiText, gameUnits(table)).summary();
}

} // namespace Tactiko
