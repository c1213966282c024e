// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "aiscript/core/gamecheck.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>

namespace Tactiko {

/// Editing an AI text file that a person wrote: one unit's weight or limit is
/// set at some difficulties, every line that does not name the unit stays
/// byte for byte, and the game-check model judges the result before it is
/// handed back.

/// The two values a line sets for a unit.
enum class AiValue { Weight, Limit };

/// Difficulties by index (GameDifficulty): true for those chosen.
using DifficultySet = std::array<bool, kGameDifficultyCount>;

/// One edit: set `unit`'s weight or limit to `value` at the difficulties marked.
struct AiSetRequest
{
    QString unit; // a UnitName of the units, any letter case
    AiValue what = AiValue::Weight;
    /// Weight: a decimal number of 0 or more ("0.5", ".25", "1e-1"); the
    /// game value asked for is the weight the line "weight UNIT value" gives a
    /// unit nothing else touched. Limit: a whole number of -1 or more.
    QString value;
    DifficultySet difficulties { true, true, true };
};

/// Reads a request's value as the game value it asks for (weight 0..100, or
/// the limit). Returns false with a reason when the text is no such value.
bool readAiSetValue(AiValue what, const QString &value, int *target, QString *error = nullptr);

/// The shortest decimal that asks for the game weight `weight` (0..100, the
/// value the line "weight UNIT value" gives a unit nothing else touched):
/// "0.5" for 50, "0.7" for 69, "1" for 100. Weights outside 0..100 are
/// taken as the nearest end.
QString aiWeightValueFor(int weight);

struct AiSetResult
{
    bool ok = false;
    QString error; // when not ok: why, naming the line in the way where there is one
    QByteArray text; // the new text; the given one when nothing changed or not ok
    bool changed = false; // false: the game already used the value, the text is the same
    int target = 0; // the game value asked for
    /// Lines (from 1) of the new text that are new or changed; a line taken
    /// out of play is commented out ("// " in front) and counts as changed.
    QList<int> changedLines;
    int removedLines = 0; // lines deleted: those too long to comment out
};

/// Sets a unit's weight or limit in `text` (8-bit, any line ends) for the
/// units `units`. On success the game-check model gives the unit exactly the
/// asked value at the chosen difficulties and every other value of every unit
/// as before, the edit adds no finding that crashes or misdirects the game,
/// and only lines naming the unit changed, appeared or disappeared (with
/// `plan` lines added at the end when a difficulty has no block of its own).
/// A line that sets the unit at exactly the chosen difficulties gets the new
/// value in place; a value written after category lines that scale the unit
/// makes up for them. Line ends, the trailing line end and untouched lines
/// are kept. Fails, with the text unchanged and a reason, when the unit is no
/// unit of `units`, the value is none, or no such edit gives the value.
AiSetResult setAiValue(const QByteArray &text, const QList<GameUnit> &units, const AiSetRequest &request);

/// Where a unit's value at one difficulty comes from.
enum class AiValueSource {
    Default, // no line touches the unit: the game's default
    UnitLine, // a line naming the unit itself
    CategoryLine, // a category (or ALL) line scaled or set it last
    UnitFile, // the unit file's ai_weight=
};

struct AiValueCell
{
    int value = 0;
    AiValueSource source = AiValueSource::Default;
    int line = 0; // from 1, the line of the source; 0 for Default and UnitFile

    bool operator==(const AiValueCell &) const = default;
};

/// One row of a file's units: an installed unit, or a name the file gives
/// that matches no unit and no category ("not installed").
struct AiUnitRow
{
    QString name;
    bool installed = true;
    int tableIndex = -1; // installed units: the unit table position
    /// Per difficulty, as the game reads the file. For a name not installed,
    /// the value its first line at that difficulty writes.
    std::array<AiValueCell, kGameDifficultyCount> weight;
    std::array<AiValueCell, kGameDifficultyCount> limit;
    QList<int> lines; // the lines (from 1) naming it
};

/// An AI text file being edited: its bytes, the game check of them against
/// the units, and the edit. Not tied to a file: the caller reads and saves.
class AiTextDocument
{
public:
    AiTextDocument() = default;
    AiTextDocument(const QByteArray &text, const QList<GameUnit> &units);

    const QByteArray &text() const { return m_text; }
    /// Replaces the text (undo, typing) and checks it again.
    void setText(const QByteArray &text);
    const QList<GameUnit> &units() const { return m_units; }
    const GameCheck &check() const { return m_check; }

    /// Every installed unit in unit order, then the names not installed in
    /// the order the file first gives them.
    QList<AiUnitRow> rows() const;

    /// Runs the edit on the text; on success the document holds its result.
    AiSetResult apply(const AiSetRequest &request);

private:
    QByteArray m_text;
    QList<GameUnit> m_units;
    GameCheck m_check;
};

} // namespace Tactiko
