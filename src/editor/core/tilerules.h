// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/core/unitvalues.h"
#include "unitdb/core/unitrecord.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace Tactiko {

/// The rules the tiles and the All Units table apply to a unit's record:
/// whether it is locked, whether it counts as included, what its tile shows
/// and what showing it normalises. Functions of the record and the tile
/// settings only; nothing here writes a file or touches a widget.
class TileRules
{
public:
    TileRules() = default;
    explicit TileRules(const TileSettings &settings)
        : m_settings(settings)
    { }

    const TileSettings &settings() const { return m_settings; }
    void setSettings(const TileSettings &settings) { m_settings = settings; }

    /// A unit without a picture is locked unless the options unlock such
    /// units: its values cannot be edited, on the tiles or in the table, and
    /// the bulk commands pass it over.
    bool isLocked(const UnitRecord &record) const { return record.NoPicture && !m_settings.unlocked(); }
    /// Why a locked unit is locked, as its tooltip and the status text say.
    static QString lockedReason();
    /// Whether the unit counts as included (countsAsIncluded): a locked unit
    /// does not, whatever its IncludeMe says.
    bool isIncluded(const UnitRecord &record) const;

    /// What showing a unit on a tile normalises in its record (the record
    /// only: nothing is written for it): an empty Weight or Limit reads "0".
    static void normaliseValues(UnitRecord &record);
    /// The IncludeMe that showing an unlocked unit settles on: 1 when it is
    /// included, or when the option "OverrideUnselectable" is exactly 1 (which
    /// includes every unit shown; that one change is stored). None for a
    /// locked unit, for which nothing is stored.
    std::optional<int> includeWhenShown(const UnitRecord &record) const;

    /// The caption of the unit's tile: its Name, or none when the unit has no
    /// UnitName.
    static QString caption(const UnitRecord &record);

    /// The sliders' positions nearest to the stored values (0 for a text
    /// that is no number or below 0) and their maxima from the settings. A
    /// slider widens its range to show a value beyond its maximum rather than
    /// cut the stored value down (sliderMaximum).
    int weightPosition(const UnitRecord &record) const { return m_settings.weightPosition(record.Weight); }
    static int limitPosition(const UnitRecord &record) { return limitPosition(record.Limit); }
    static int limitPosition(const QString &storedLimit);
    int weightMaximum() const { return m_settings.weightSliderMaximum(); }
    int limitMaximum() const { return m_settings.limitMax; }
    static int sliderMaximum(int maximum, int position) { return position > maximum ? position : maximum; }
    /// About ten ticks however wide the range (an imported weight may be huge).
    static int tickInterval(int minimum, int maximum);

    /// The Don't Build sign over the picture of a unit as a tile is filled:
    /// included, not to build, and with a picture to draw it on.
    bool dontBuildSignWhenFilled(const UnitRecord &record) const;
    /// The sign once a value has changed: on every included unit not to build.
    bool dontBuildSign(const UnitRecord &record) const { return isIncluded(record) && record.BuildMe == 0; }

    /// The tile's summary text of the stored values, exactly
    /// (UnitValues::summaryText), and its tooltip ("" unless the weight is
    /// one the game reads as 1).
    static QString summaryText(const UnitRecord &record, QChar decimalPoint);
    static QString summaryToolTip(const UnitRecord &record);

private:
    TileSettings m_settings;
};

/// The UnitNames, folded to lower case, that more than one unit file
/// declares: the game takes only one of them.
QSet<QString> sharedUnitNames(const UnitTable &table);

/// Finds the file of a unit's converted picture: the picture path itself
/// when it names a file, else the file of the same folder whose name differs
/// from it only in letter case (the first in name order). Each folder is
/// listed once, when a picture of it is first missed, and the listing is kept
/// until clear().
class PictureLookup
{
public:
    /// The file to read, or "" when there is none.
    QString find(const QString &picturePath);
    void clear() { m_listings.clear(); }

private:
    // Folder -> lower-case name -> file name.
    QHash<QString, QHash<QString, QString>> m_listings;
};

} // namespace Tactiko
