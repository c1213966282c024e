// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The pieces of the AI text edit (setAiValue), shared by its files and by
// nothing else: aitextlines.cpp reads the text and finds which line decides
// the unit's value, aitextplacement.cpp changes the lines, aitextverify.cpp
// tries the edits in turn and checks each with the game-check model.

#include "aiscript/core/aitextedit.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <utility>

namespace Tactiko::AiTextEditing {

// No line the edit writes reaches 100 bytes (line end not counted): far from
// the game's 127-byte word buffer whatever the words.
inline constexpr qsizetype kMaxLineBytes = 99;
inline constexpr int kNoLine = -1;

using Kind = GameLine::Kind;

QString unitKey(const QString &name);
QString difficultyList(const DifficultySet &set);

struct Span
{
    qsizetype start = 0;
    qsizetype length = 0;
};

QList<Span> wordSpans(const QString &line);
QString indentOf(const QString &line);
QString decimalText(qint64 digits, int decimals);
int weightWith(int before, const QString &text);

// The letter case of a keyword as the file writes most of them.
enum class LetterCase { Lower, Upper, Capital };
LetterCase caseOf(const QString &word);
QString inCase(const QString &lower, LetterCase style);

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

    static TextLines split(const QString &text);
    QString render() const;
    // The lines as the game splits them, one game line each.
    QString gameText() const;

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

Reading readLines(const TextLines &text);

// A plan block: its plan line and the lines up to the next plan line.
struct Block
{
    int plan = 0; // the plan line
    int end = 0; // one past its last line
    DifficultySet active {};
};

QList<Block> blocksOf(const Reading &r);
int firstPlanLine(const Reading &r);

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
        const TextLines &original);

    std::optional<TextLines> run();
    bool aiWeightsRun() const;
    QString reason() const;

private:
    // The attempts and their check (aitextverify.cpp).
    bool judge(const GameCheck &before, const QString &text, const TextLines &lines);
    template <typename Build> std::optional<TextLines> attempt(Build build);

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

    // The reading of the text (aitextlines.cpp).
    Trace trace(const Reading &r) const;
    std::optional<int> before(const Reading &r, int d, int at, int *zeroLine) const;
    void chooseStyle();

    // The changes to the lines (aitextplacement.cpp).
    bool settle(TextLines &text, bool reshape);
    std::optional<QString> valueAt(
        const Reading &r, const TextLines &text, int at, const DifficultySet &set, const QString &preferred);
    void noteZero(const TextLines &text, int zeroLine, int d);
    static std::optional<QString> weightText(const QList<std::pair<int, int>> &goals, const QString &preferred);
    bool shadow(TextLines &text, const Reading &r, int line, const DifficultySet &set);
    bool insertMissing(TextLines &text, const Reading &r, const DifficultySet &missing);
    void insertAll(TextLines &text, QList<std::pair<int, QString>> inserts);
    bool insertGlobal(TextLines &text, int at);
    QList<int> positions(const Reading &r, int first, int end, bool top) const;
    QList<int> blockPositions(const Reading &r, const Block &block) const;
    QString newLine(const TextLines &text, int at, const QString &value) const;
    bool setValue(TextLines &text, int index, const QString &value);
    static void commentOut(TextLines &text, int index);
    void tidy(TextLines &text) const;

    // The line's number in the given text, for messages.
    int lineNumber(const TextLines &text, int index) const
    {
        const int origin = text.lines.at(index).origin;
        return (origin == kNoLine ? index : origin) + 1;
    }

    QString keyword(const char *lower) const { return inCase(QString::fromLatin1(lower), m_case); }

    bool chosenAll(const DifficultySet &set) const
    {
        for (int d = 0; d < kGameDifficultyCount; ++d) {
            if (set[d] && !m_chosen[d])
                return false;
        }
        return true;
    }

    QList<int> globalPositions(const Reading &r) const { return positions(r, 0, firstPlanLine(r), true); }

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

} // namespace Tactiko::AiTextEditing
