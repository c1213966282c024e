// SPDX-License-Identifier: GPL-3.0-or-later
#include "aitextedit.h"

#include "common/numbertext.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <optional>

namespace Tactiko {

namespace {

    // No line the edit writes reaches 100 bytes (line end not counted): far from
    // the game's 127-byte word buffer whatever the words.
    constexpr qsizetype kMaxLineBytes = 99;
    constexpr int kNoLine = -1;

    using Kind = GameLine::Kind;

    QString unitKey(const QString &name)
    {
        return name.left(kGameUnitNameLength).toLower();
    }

    QString difficultyList(const DifficultySet &set)
    {
        QStringList names;
        for (int d = 0; d < kGameDifficultyCount; ++d) {
            if (set[d])
                names.append(gameDifficultyName(d));
        }
        if (names.size() <= 1)
            return names.value(0);
        const QString last = names.takeLast();
        return names.join(QLatin1String(", ")) + QLatin1String(" and ") + last;
    }

    bool isIndentBlank(QChar c)
    {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t');
    }

    bool isGameBlank(QChar c)
    {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\v') || c == QLatin1Char('\f')
            || c == QLatin1Char('\r');
    }

    struct Span
    {
        qsizetype start = 0;
        qsizetype length = 0;
    };

    // Where the words the game acts on stand in the line: as gameLineWords
    // splits them, cut at a "#".
    QList<Span> wordSpans(const QString &line)
    {
        QList<Span> spans;
        qsizetype i = 0;
        const qsizetype n = line.size();
        while (i < n && spans.size() < kGameMaxWords) {
            while (i < n && isGameBlank(line.at(i)))
                ++i;
            if (i == n)
                break;
            const qsizetype start = i;
            while (i < n && !isGameBlank(line.at(i)))
                ++i;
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
        return gameWeightAfter(before, gameWeightNumber(text));
    }

    // The letter case of a keyword as the file writes most of them.
    enum class LetterCase { Lower, Upper, Capital };

    LetterCase caseOf(const QString &word)
    {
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
            return lower.left(1).toUpper() + lower.mid(1);
        case LetterCase::Lower:
            break;
        }
        return lower;
    }

    // The text as lines, each with its own line end, and what became of each.
    struct TextLines
    {
        struct Line
        {
            QString text; // without the line end
            QString eol; // "\r\n", "\n", or "" for a last line without one
            int origin = kNoLine; // the line's index in the given text; kNoLine for a new line
            bool changed = false;
        };
        QList<Line> lines;
        bool trailing = true; // the text ends in a line end (or is empty)
        QString eol = QStringLiteral("\r\n"); // for new lines: the file's most common line end
        int removed = 0;

        static TextLines split(const QString &text)
        {
            TextLines t;
            if (text.isEmpty())
                return t;
            QStringList parts = text.split(QLatin1Char('\n'));
            t.trailing = text.endsWith(QLatin1Char('\n'));
            if (t.trailing)
                parts.removeLast();
            int crlf = 0;
            int lf = 0;
            for (qsizetype i = 0; i < parts.size(); ++i) {
                Line line;
                line.origin = int(i);
                line.text = parts.at(i);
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
            t.eol = lf > crlf ? QStringLiteral("\n") : QStringLiteral("\r\n");
            return t;
        }

        QString render() const
        {
            QString out;
            for (qsizetype i = 0; i < lines.size(); ++i) {
                const Line &line = lines.at(i);
                out += line.text;
                if (i + 1 < lines.size() || trailing)
                    out += line.eol.isEmpty() ? eol : line.eol;
            }
            return out;
        }

        // The lines as the game splits them, one game line each.
        QString gameText() const
        {
            QStringList texts;
            texts.reserve(lines.size());
            for (const Line &line : lines)
                texts.append(line.text);
            return texts.join(QLatin1Char('\n'));
        }

        void insert(qsizetype at, const QString &text) { lines.insert(at, Line { text, eol, kNoLine, true }); }
    };

    // The given text's lines as the game reads them, and the difficulties active
    // at its end (where a unit file's ai_weight= runs).
    struct Reading
    {
        QList<GameLine> lines;
        QStringList texts;
        DifficultySet activeAtEnd { true, true, true };

        bool isBlank(int i) const { return texts.at(i).trimmed().isEmpty(); }
        bool isComment(int i) const
        {
            const QString text = texts.at(i).trimmed();
            return text.startsWith(QLatin1String("//")) || text.startsWith(QLatin1Char('#'));
        }
    };

    Reading readLines(const TextLines &text)
    {
        Reading r;
        if (text.lines.isEmpty())
            return r;
        for (const TextLines::Line &line : text.lines)
            r.texts.append(line.text);
        r.lines = readGameLines(text.gameText());
        r.activeAtEnd = r.lines.last().active;
        return r;
    }

    // A plan block: its plan line and the lines up to the next plan line.
    struct Block
    {
        int plan = 0; // the plan line
        int end = 0; // one past its last line
        DifficultySet active {};
    };

    QList<Block> blocksOf(const Reading &r)
    {
        QList<Block> blocks;
        for (int i = 0; i < r.lines.size(); ++i) {
            if (r.lines.at(i).kind != Kind::Plan)
                continue;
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
        return int(r.lines.size());
    }

    // The values of one unit's weight or limit per difficulty, and the line
    // that locks each (kNoLine when none does).
    struct Trace
    {
        std::array<int, kGameDifficultyCount> decider { kNoLine, kNoLine, kNoLine };
        std::array<int, kGameDifficultyCount> value {};

        DifficultySet lockedBy(int line) const
        {
            DifficultySet set {};
            for (int d = 0; d < kGameDifficultyCount; ++d)
                set[d] = decider[d] == line;
            return set;
        }
    };

    // Plans and writes one edit.
    class Editor
    {
    public:
        // `before` is the check of `original`, the text to edit.
        Editor(const QList<GameUnit> &units, int unit, const AiSetRequest &request, int target, const GameCheck &before,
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
            for (const GameUnit &u : units) {
                m_unitKeys.insert(unitKey(u.name));
                for (const QString &category : u.categories)
                    m_allCategories.insert(category.toLower());
            }
            for (const QString &category : m_unit.categories)
                m_categories.insert(category.toLower());
            const QString aiWeight = m_unit.aiWeight.trimmed();
            m_hasAiWeight = !aiWeight.isEmpty();
            if (m_hasAiWeight)
                m_aiWeight = gameWeightNumber(aiWeight);
            for (int d = 0; d < kGameDifficultyCount; ++d) {
                const EffectiveValues &was = before.units.at(unit).values[d];
                m_want[d] = m_chosen[d] ? target : (m_what == AiValue::Weight ? was.weight : was.limit);
            }
            if (m_what == AiValue::Weight) {
                double typed = 0.0;
                if (readWeightNumber(request.value, &typed) == NumberRead::Ok && typed <= 1.0)
                    m_typed = shortestDecimal(typed);
            } else {
                m_typed = QString::number(target);
            }
            m_originalReading = readLines(original);
            m_originalTrace = trace(m_originalReading);
            chooseStyle();
        }

        // The edited text, or nothing with the reasons recorded.
        std::optional<TextLines> run()
        {
            bool all = true;
            for (bool chosen : m_chosen)
                all = all && chosen;
            // Values in place on the lines that already decide them.
            if (auto edited = attempt([this](TextLines &t) { return settle(t, false); }))
                return edited;
            if (all) {
                // One line for all three, near the unit's other lines or at the top.
                for (int at : globalPositions(m_originalReading)) {
                    auto edited = attempt([this, at](TextLines &t) { return insertGlobal(t, at) && settle(t, true); });
                    if (edited)
                        return edited;
                }
            }
            // Blocks added at the end switch difficulties off for what follows the
            // file, the units' ai_weight=: where units have one, a last plan line
            // gives the difficulties back.
            const bool aiWeights = aiWeightsRun();
            for (const bool restore : { aiWeights, !aiWeights }) {
                m_restoreEnd = restore;
                if (auto edited = attempt([this](TextLines &t) { return settle(t, true); }))
                    return edited;
                if (!aiWeights)
                    break;
            }
            return std::nullopt;
        }

        // Whether a unit file's ai_weight= can run for a unit: one that no line
        // of its own locks at some difficulty.
        bool aiWeightsRun() const
        {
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

        QString reason() const
        {
            if (!m_zeroReason.isEmpty())
                return m_zeroReason;
            if (!m_lengthReason.isEmpty())
                return m_lengthReason;
            if (!m_checkReason.isEmpty())
                return m_checkReason;
            return QStringLiteral("no change of the lines naming %1 gives it %2 %3 at %4 and keeps every other value.")
                .arg(m_unit.name, what())
                .arg(m_target)
                .arg(difficultyList(m_chosen));
        }

    private:
        // Checks a result with the model; records why not.
        bool judge(const GameCheck &before, const QString &text, const TextLines &lines)
        {
            for (const TextLines::Line &line : lines.lines) {
                if (line.changed && line.text.size() > kMaxLineBytes) {
                    m_checkReason = QStringLiteral("a line would reach %1 bytes.").arg(line.text.size());
                    return false;
                }
            }
            const GameCheck after = checkAiText(text, m_units);
            for (qsizetype u = 0; u < m_units.size(); ++u) {
                const UnitEffect &was = before.units.at(u);
                const UnitEffect &now = after.units.at(u);
                const bool isUnit = unitKey(was.name) == m_key;
                for (int d = 0; d < kGameDifficultyCount; ++d) {
                    const bool asked = isUnit && m_chosen[d];
                    const int wantWeight = asked && m_what == AiValue::Weight ? m_target : was.values[d].weight;
                    const int wantLimit = asked && m_what == AiValue::Limit ? m_target : was.values[d].limit;
                    if (now.values[d].weight != wantWeight || now.values[d].limit != wantLimit) {
                        const bool weight = now.values[d].weight != wantWeight;
                        m_checkReason = QStringLiteral("the change would give %1 the %2 %3 at %4 instead of %5.")
                                            .arg(was.name, weight ? QStringLiteral("weight") : QStringLiteral("limit"))
                                            .arg(weight ? now.values[d].weight : now.values[d].limit)
                                            .arg(gameDifficultyName(d))
                                            .arg(weight ? wantWeight : wantLimit);
                        return false;
                    }
                }
            }
            QHash<QString, int> serious;
            for (const GameFinding &f : before.findings) {
                if (f.severity == GameSeverity::Crash || f.severity == GameSeverity::Misdirect)
                    ++serious[gameFindingKindName(f.kind) + f.text];
            }
            for (const GameFinding &f : after.findings) {
                if (f.severity != GameSeverity::Crash && f.severity != GameSeverity::Misdirect)
                    continue;
                if (--serious[gameFindingKindName(f.kind) + f.text] < 0) {
                    m_checkReason = QStringLiteral("the change would add a finding: %1").arg(f.text);
                    return false;
                }
            }
            return true;
        }

        template <typename Build> std::optional<TextLines> attempt(Build build)
        {
            TextLines text = m_original;
            if (!build(text))
                return std::nullopt;
            tidy(text);
            if (!judge(m_before, text.render(), text))
                return std::nullopt;
            return text;
        }

        QString what() const { return m_what == AiValue::Weight ? QStringLiteral("weight") : QStringLiteral("limit"); }
        Kind kind() const { return m_what == AiValue::Weight ? Kind::Weight : Kind::Limit; }

        enum class Touch { None, Unit, Category };

        // How a line acts on the unit's value (as the model looks names up:
        // unit names first, then ALL, then categories).
        Touch touch(const GameLine &g) const
        {
            if (g.kind != kind() || g.name.isEmpty())
                return Touch::None;
            const QString lower = g.name.toLower();
            if (lower.size() <= kGameUnitNameLength && m_unitKeys.contains(lower))
                return lower == m_key ? Touch::Unit : Touch::None;
            if (lower == QLatin1String("all") || m_categories.contains(lower))
                return Touch::Category;
            return Touch::None;
        }

        bool namesUnit(const GameLine &g) const
        {
            return (g.kind == Kind::Weight || g.kind == Kind::Limit) && !g.name.isEmpty()
                && g.name.size() <= kGameUnitNameLength && g.name.toLower() == m_key;
        }

        // A line of the value's command that names no unit nor category of the
        // units: a unit of a pack not installed, or a misspelling.
        bool isUnitLine(const GameLine &g) const
        {
            if (g.kind != kind() || g.name.isEmpty())
                return false;
            const QString lower = g.name.toLower();
            if (lower.size() <= kGameUnitNameLength && m_unitKeys.contains(lower))
                return true;
            return lower != QLatin1String("all") && !m_allCategories.contains(lower);
        }

        bool isCategoryLine(const GameLine &g) const { return g.kind == kind() && !g.name.isEmpty() && !isUnitLine(g); }

        Trace trace(const Reading &r) const
        {
            Trace t;
            for (int d = 0; d < kGameDifficultyCount; ++d) {
                int value = m_what == AiValue::Weight ? 100 : -1;
                int lock = kNoLine;
                for (int i = 0; i < r.lines.size(); ++i) {
                    const GameLine &g = r.lines.at(i);
                    if (!g.active[d])
                        continue;
                    const Touch how = touch(g);
                    if (how == Touch::None)
                        continue;
                    value = m_what == AiValue::Weight ? gameWeightAfter(value, g.weight) : g.limit;
                    if (how == Touch::Unit) {
                        lock = i;
                        break;
                    }
                }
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
        std::optional<int> before(const Reading &r, int d, int at, int *zeroLine) const
        {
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
                    if (value == 0 && *zeroLine == kNoLine)
                        *zeroLine = i;
                }
            }
            return value;
        }

        // The value text that a line at `at` must carry to give `want[d]` at each
        // difficulty of `set`; nothing (with the reason recorded) when none does.
        std::optional<QString> valueAt(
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

        void noteZero(const TextLines &text, int zeroLine, int d)
        {
            if (!m_zeroReason.isEmpty() || zeroLine == kNoLine)
                return;
            m_zeroReason = QStringLiteral(
                "line %1 (\"%2\") brings the weight of %3 to 0 at %4 before any line could set it there, "
                "so no weight written after it gives %5.")
                               .arg(lineNumber(text, zeroLine))
                               .arg(text.lines.at(zeroLine).text.trimmed(), m_unit.name, gameDifficultyName(d))
                               .arg(m_want[d]);
        }

        // The line's number in the given text, for messages.
        int lineNumber(const TextLines &text, int index) const
        {
            const int origin = text.lines.at(index).origin;
            return (origin == kNoLine ? index : origin) + 1;
        }

        // A short decimal that gives each wanted weight from the weight before.
        static std::optional<QString> weightText(const QList<std::pair<int, int>> &goals, const QString &preferred)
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
                    for (int step = 0;
                         step < 1000 && guess > 0 && weightWith(was, decimalText(guess - 1, decimals)) >= want; ++step)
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

        // The keyword and name styles of new lines: the file's most common
        // keyword case, and the unit's name as the file already writes it, else
        // in the case most of its unit names have.
        void chooseStyle()
        {
            int cases[3] = { 0, 0, 0 };
            int upperNames = 0;
            int lowerNames = 0;
            for (const GameLine &g : m_originalReading.lines) {
                if (g.kind != Kind::Plan && g.kind != Kind::Weight && g.kind != Kind::Limit)
                    continue;
                ++cases[int(caseOf(g.firstWord))];
                if (g.kind == Kind::Plan || g.name.isEmpty())
                    continue;
                if (m_name.isEmpty() && namesUnit(g))
                    m_name = g.name;
                if (!m_unitKeys.contains(g.name.toLower()))
                    continue;
                if (g.name == g.name.toUpper() && g.name != g.name.toLower())
                    ++upperNames;
                else if (g.name == g.name.toLower() && g.name != g.name.toUpper())
                    ++lowerNames;
            }
            m_case = LetterCase::Lower;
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
                if (unitKey(m_name) != m_key)
                    m_name = m_unit.name.left(kGameUnitNameLength);
            }
        }

        QString keyword(const char *lower) const { return inCase(QString::fromLatin1(lower), m_case); }

        QString newLine(const TextLines &text, int at, const QString &value) const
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

        bool setValue(TextLines &text, int index, const QString &value)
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
        static void commentOut(TextLines &text, int index)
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

        // Brings the unit's value at every difficulty to what is wanted, changing
        // only lines that name it: values in place, new lines before a line that
        // decides other difficulties too, taking such lines out of play, and new
        // lines where no line decides. With `reshape` false only values change.
        bool settle(TextLines &text, bool reshape)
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

        // Lets `line` keep deciding some of its difficulties by giving the others
        // lines of their own in their plan blocks before it.
        bool shadow(TextLines &text, const Reading &r, int line, const DifficultySet &set)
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
        bool insertMissing(TextLines &text, const Reading &r, const DifficultySet &missing)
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
                            if (auto value = valueAt(
                                    r, text, at, block.active, chosenAll(block.active) ? typedIfChosen : QString())) {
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
                    hasOwn = hasOwn
                        || (block.active[d] && std::count(block.active.begin(), block.active.end(), true) == 1);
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

        bool chosenAll(const DifficultySet &set) const
        {
            for (int d = 0; d < kGameDifficultyCount; ++d) {
                if (set[d] && !m_chosen[d])
                    return false;
            }
            return true;
        }

        void insertAll(TextLines &text, QList<std::pair<int, QString>> inserts)
        {
            // From the bottom up, so that the positions stay right.
            std::stable_sort(
                inserts.begin(), inserts.end(), [](const auto &a, const auto &b) { return a.first > b.first; });
            for (const auto &[at, value] : inserts)
                text.insert(at, newLine(text, at, value));
        }

        bool insertGlobal(TextLines &text, int at)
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
        QList<int> positions(const Reading &r, int first, int end, bool top) const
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

        QList<int> globalPositions(const Reading &r) const { return positions(r, 0, firstPlanLine(r), true); }

        QList<int> blockPositions(const Reading &r, const Block &block) const
        {
            QList<int> result = positions(r, block.plan + 1, block.end, false);
            if (!result.contains(block.plan + 1))
                result.append(block.plan + 1);
            return result;
        }

        // Lines of the unit that used to decide a value and now decide none are
        // taken out of play; new lines that decide none go.
        void tidy(TextLines &text) const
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

        const QList<GameUnit> &m_units;
        const GameCheck &m_before;
        const GameUnit &m_unit;
        QString m_key;
        QSet<QString> m_unitKeys;
        QSet<QString> m_categories; // the unit's, lower-cased
        QSet<QString> m_allCategories; // every unit's, lower-cased
        bool m_hasAiWeight = false;
        double m_aiWeight = 0.0;
        AiValue m_what;
        DifficultySet m_chosen;
        int m_target;
        std::array<int, kGameDifficultyCount> m_want {};
        QString m_typed; // the asked value as written, when it may stand as it is
        const TextLines &m_original;
        Reading m_originalReading;
        Trace m_originalTrace;
        LetterCase m_case = LetterCase::Lower;
        QString m_name; // the unit's name in new lines
        bool m_restoreEnd = false;
        QString m_zeroReason;
        QString m_lengthReason;
        QString m_checkReason;
    };

} // namespace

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
    weight = std::clamp(weight, 0, 100);
    // The game weight grows with the value: per number of decimals, the
    // values near weight / 100 are tried, fewest decimals first.
    qint64 scale = 1;
    for (int decimals = 0; decimals <= 8; ++decimals, scale *= 10) {
        const qint64 low = qint64(weight) * scale / 100;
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
    result.text = bytes;
    auto fail = [&result](const QString &reason) {
        result.error = reason;
        return result;
    };
    int unit = -1;
    for (int u = 0; u < units.size(); ++u) {
        if (units.at(u).name.compare(request.unit, Qt::CaseInsensitive) == 0) {
            unit = u;
            break;
        }
    }
    if (unit < 0 || request.unit.isEmpty())
        return fail(QStringLiteral("%1 is no installed unit.").arg(request.unit));
    QString error;
    if (!readAiSetValue(request.what, request.value, &result.target, &error))
        return fail(error);
    if (std::none_of(request.difficulties.begin(), request.difficulties.end(), [](bool d) { return d; }))
        return fail(QStringLiteral("no difficulty is chosen."));

    const QString text = QString::fromLatin1(bytes);
    if (text.contains(QLatin1Char('\r')) && !text.contains(QLatin1Char('\n')))
        return fail(QStringLiteral("its lines end in CR only, so the game reads the whole file as one line."));
    const GameCheck before = checkAiText(text, units);
    const UnitEffect &effect = before.units.at(unit);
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
    Editor editor(units, unit, request, result.target, before, original);
    const std::optional<TextLines> edited = editor.run();
    if (!edited)
        return fail(editor.reason());
    result.ok = true;
    result.changed = true;
    result.text = edited->render().toLatin1();
    result.removedLines = edited->removed;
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
    if (result.ok && result.changed)
        setText(result.text);
    return result;
}

QList<AiUnitRow> AiTextDocument::rows() const
{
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
    for (int i = 0; i < lines.size(); ++i) {
        const GameLine &g = lines.at(i);
        if ((g.kind != Kind::Weight && g.kind != Kind::Limit) || g.name.isEmpty())
            continue;
        const QString lower = g.name.toLower();
        named[lower].append(i);
        const bool unit = lower.size() <= kGameUnitNameLength && unitKeys.contains(lower);
        if (!unit && lower != QLatin1String("all") && !categories.contains(lower) && named.value(lower).size() == 1)
            notInstalled.append(g.name);
    }

    auto cell = [&lines](int value, int line, const QString &key) {
        AiValueCell c;
        c.value = value;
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
