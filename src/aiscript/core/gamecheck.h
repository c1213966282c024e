// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "unitdb/core/unitrecord.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>

namespace Tactiko {

/// A model of how Total Annihilation 3.1c reads an AI text file: the values
/// the game will use for every unit at each difficulty, and what in the file
/// would crash the game, misdirect it or do something else than it seems to.

/// The game's own numbers.
inline constexpr int kGameLineBytes = 127;      // line buffer: every word takes its length + 1
inline constexpr int kGameMaxWords = 20;        // words of a line that the reader uses
inline constexpr int kGameFirstWordBytes = 46;  // longer unknown first words overflow a path buffer
inline constexpr int kGameMaxUnitTypes = 512;   // unit types loaded at once
inline constexpr int kGameUnitNameLength = 31;  // UnitName is cut here

/// The game's difficulties, in this order everywhere (index 0 to 2).
enum class GameDifficulty { Easy, Medium, Hard };
inline constexpr int kGameDifficultyCount = 3;
/// "easy", "medium", "hard".
QString gameDifficultyName(int difficulty);

/// One unit as the game's reader sees it.
struct GameUnit
{
    QString name;           // UnitName without its ";"
    QStringList categories; // the words of the unit file's Category= list
    QString aiWeight;       // the unit file's ai_weight= value, "" when none
    int tableIndex = -1;    // the record's position in the unit table
};

/// The units of the table (records with a UnitName), with the Category= and
/// ai_weight= values read from their unit files (a missing file gives none).
QList<GameUnit> gameUnits(const UnitTable &table);

enum class GameSeverity {
    Crash,     // the game crashes on this file
    Misdirect, // the game does something else than the file seems to ask
    Warning,   // the file does not do what it seems to
    Note,      // worth knowing
};
/// "crash", "misdirect", "warning", "note".
QString gameSeverityName(GameSeverity severity);

enum class GameFindingKind {
    LongLine,        // the words of a line take more than the game's line buffer
    LongFirstWord,   // an unknown first word longer than the path buffer
    CrOnlyLineEnds,  // a CR without LF: the game joins the lines
    SpawnsUnit,      // a first word naming a unit: the game spawns it
    UnknownWord,     // any other first word: tried as a unit, then as a console command
    DeadLine,        // a command that changes nothing: its units are already set
    WeightAboveOne,  // a weight above 1 that gives the same as 1
    UnknownName,     // a name that is no unit and no category of the table
    MissingName,     // a weight or limit line without a name
    MissingValue,    // a weight or limit line without a value: the game reads 0
    NumberText,      // a value the game reads otherwise than written ("1,5" as 1)
    PlanNoDifficulty, // a plan line that names no difficulty: its block runs nowhere
    PlanLetterCase,  // a difficulty name not in lower case
    HighBytes,       // bytes of 0x80 and more, which the game's reader does not define
    UnnamedUnit,     // a unit of the table that no line names
    TooManyUnits,    // more unit types than the game loads
};

/// A short stable name of the kind, as "dead-line" (the command line's JSON).
QString gameFindingKindName(GameFindingKind kind);

struct GameFinding
{
    int line = 0; // from 1; 0 when the finding is about the units, not a line
    GameSeverity severity = GameSeverity::Warning;
    GameFindingKind kind = GameFindingKind::UnknownWord;
    QString text;

    bool operator==(const GameFinding &) const = default;
};

/// Where an effective value came from: a line of the file (from 1), the game's
/// default, or the unit file's ai_weight=.
inline constexpr int kDefaultValueLine = 0;
inline constexpr int kUnitFileLine = -1;

/// A unit's values at one difficulty.
struct EffectiveValues
{
    int weight = 100;                   // 0..100; 0: never picked
    int limit = -1;                     // -1: unlimited; 0 and other negatives: never
    int weightLine = kDefaultValueLine; // the line that last changed (or locked) the weight
    int limitLine = kDefaultValueLine;

    bool operator==(const EffectiveValues &) const = default;
};

struct UnitEffect
{
    QString name;
    int tableIndex = -1;
    bool named = false; // a line names the unit itself (not only a category)
    std::array<EffectiveValues, kGameDifficultyCount> values;
};

/// The result of a check: findings in line order (findings about units at
/// the end) and one entry per unit, in table order.
struct GameCheck
{
    QList<GameFinding> findings;
    QList<UnitEffect> units;

    int count(GameSeverity severity) const;
    /// True when a finding would crash or misdirect the game.
    bool hasErrors() const;
    /// One line: "No findings", or the counts, as "1 crash, 3 warnings".
    QString summary() const;
    /// The unit of that name (any case), or nullptr.
    const UnitEffect *unit(const QString &name) const;
};

/// Reads `text` as the game reads it (lines end at LF only) against `units`.
GameCheck checkAiText(const QString &text, const QList<GameUnit> &units);

/// One line of an AI text as the game reads it, for tools that change a file
/// line by line and must know what each line does.
struct GameLine
{
    enum class Kind {
        Empty,  // no word the game acts on (blank, or a "#" comment)
        Plan,   // a plan line
        Weight, // a weight line
        Limit,  // a limit line
        Other,  // any other first word ("//" comments included)
    };
    Kind kind = Kind::Empty;
    QString firstWord;     // as written; "" for Empty
    QString name;          // weight, limit: the name as written, "" when missing
    bool hasValue = false; // weight, limit: a value follows the name
    double weight = 0.0;   // weight: the value as the game reads it (0 when missing)
    int limit = 0;         // limit: the value as the game reads it (0 when missing)
    /// The difficulties the line acts at; for a plan line, those of the
    /// lines after it.
    std::array<bool, kGameDifficultyCount> active {};
};

/// The lines of `text`, split at LF only as the game splits them (a text
/// ending in LF has an empty last line), each as the game reads it.
QList<GameLine> readGameLines(const QString &text);

/// A weight value word as the game reads it: C's atof, narrowed to a float.
double gameWeightNumber(const QString &word);

/// The weight a unit of weight `old` gets from a weight line of `value`:
/// clamp(truncate(old x value), 0, 100), products of 2^31 and more 0.
int gameWeightAfter(int old, double value);

/// The words of `line` the game acts on, as it splits them: at blanks (space,
/// tab, VT, FF, CR), up to a "#", at most kGameMaxWords.
QStringList gameLineWords(const QString &line);

/// The one-line summary of `aiText` checked against the units of `table`
/// (their unit files are read for the categories).
QString gameCheckSummary(const QString &aiText, const UnitTable &table);

} // namespace Tactiko
