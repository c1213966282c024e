// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "aiscript/core/aiscriptwriter.h"
#include "unitdb/core/unitrecord.h"

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace Tactiko {

/// One unit's stored values as a unit database file holds them, in the form
/// the comparison shows: the weight as the AI file writes it (tenths times
/// 0.1, "5.5" for 55), the rest as stored; a missing or empty key takes the
/// default of a new unit (weight and limit "0", build and include "1").
struct StoredUnitValues
{
    QString unit; // the section name less its closing ";"
    QString weight;
    QString limit;
    QString buildMe;
    QString includeMe;
};

/// One side of a comparison as its name was resolved (see compareSource in
/// profiles/core/comparesource.h): the file it reads. The comparison itself
/// knows no names, folders or profiles.
struct CompareSource
{
    /// The side's name as given; the side read and its messages carry it.
    QString label;
    /// The file to read: a unit database file, or an AI text file.
    QString path;
    /// An AI text file: the side is compared as the values the game will use.
    bool aiText = false;
    /// The data folder's own unit database file, which may hold no unit yet;
    /// any other unit database file must read as one.
    bool workingFile = false;
    /// Why the name gives no file to read ("" when it does); reported as the
    /// side's error when the side is read, so that the sides fail in order.
    QString problem;
};

/// One side of a comparison: the units of one unit database, in file order.
struct ProfileSide
{
    QString label;
    QList<StoredUnitValues> units;
};

/// One difference. `field` is "Weight", "Limit", "BuildMe", "IncludeMe" or
/// "Present" ("yes"/"no"); a side without the value has no text.
struct ProfileDifference
{
    QString unit;
    QString field;
    std::optional<QString> left;
    std::optional<QString> right;
};

/// The unit sections of a unit database file's bytes (every section but
/// "Info", "AIProperties" and "AdvancedWeights"); with repeated sections the
/// first counts, as for the program's reads.
ProfileSide storedValuesOf(const QByteArray &unitDatabase);

/// Reads the unit database file of `source` as one side. Returns false with
/// the source's problem, or a text naming the file and the reason.
bool readProfileSide(const CompareSource &source, ProfileSide *side, QString *error = nullptr);

/// The differences of two sides: per unit (matched by name without regard to
/// case) the differing fields, or one "Present" line for a unit on one side
/// only; units in the order of the left side, then those only on the right.
QList<ProfileDifference> diffProfileSides(const ProfileSide &left, const ProfileSide &right);

/// One unit's values as the game will use them, per difficulty (easy,
/// medium, hard): weights 0..100, limits with -1 for unlimited.
struct EffectiveUnitValues
{
    QString unit;
    std::array<int, 3> weight {};
    std::array<int, 3> limit {};
};

struct EffectiveSide
{
    QString label;
    QList<EffectiveUnitValues> units;
};

/// The export's settings that a comparison uses: the difficulty percentages,
/// as the settings store holds them, and whether units without a picture are
/// unlocked ("OverrideUnselectable"). While they are not, such a unit of the
/// data folder counts as not included on either side (countsAsIncluded).
/// The comparison runs the export as the AI file window does.
using ComparePercents = ExportPercents;

/// Reads one side as the values the game will use for the units of `table`:
/// an AI text file is read through the game-check model; a unit database file
/// (see readProfileSide) is first turned into the AI text its export would
/// write (the unit values of that side in `table`'s units, all three plans
/// with `percents`, no global weights) and then read the same way. Returns
/// false with a text naming the side when it cannot be read or exported.
bool readEffectiveSide(const UnitTable &table, const CompareSource &source, const ComparePercents &percents,
    EffectiveSide *side, QString *error = nullptr);

/// The differences of two effective sides, fields "Weight easy" ... "Weight
/// hard", then "Limit easy" ... "Limit hard", and "Present" as for
/// diffProfileSides.
QList<ProfileDifference> diffEffectiveSides(const EffectiveSide &left, const EffectiveSide &right);

/// Marks every unit of `side` that `table` holds without a picture as not
/// included (IncludeMe "0"), whatever the side stores: such a unit counts as
/// not included while units without a picture are locked. With a UnitName
/// used twice, the first unit file (the one the game takes) decides.
void lockUnitsWithoutPicture(ProfileSide &side, const UnitTable &table);

/// Compares the sides `left` and `right`, read in this order: as effective
/// values when either is an AI text file, else as stored values, where a unit
/// of `table` without a picture shows IncludeMe "0" unless such units are
/// unlocked. Returns false with the text of the first side that cannot be
/// read.
bool compareSides(const UnitTable &table, const CompareSource &left, const CompareSource &right,
    const ComparePercents &percents, QList<ProfileDifference> *diffs, QString *error = nullptr);

} // namespace Tactiko
