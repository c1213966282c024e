// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/datafolder.h"
#include "editor/core/unitchanges.h"
#include "unitdb/core/unitrecord.h"

#include <QPointer>
#include <QString>

namespace Tactiko {

/// The settings that shape the tiles, read from the settings store by the
/// window layer.
struct TileSettings
{
    int overrideLock = 0; // 1 unlocks units without a picture
    int weightMax = 100; // weight slider maximum, in tenths
    int limitMax = 50; // limit slider maximum
    // The weight slider covers 0 to 1 in hundredths (as the game reads a
    // weight): position p stores the weight p / 10. Else a position is the
    // stored weight itself, in tenths, up to weightMax.
    bool weightHundredths = false;

    /// Units without a picture may be edited and count as included when
    /// their IncludeMe says so.
    bool unlocked() const { return overrideLock != 0; }
    /// The weight slider's maximum position.
    int weightSliderMaximum() const { return weightHundredths ? 100 : weightMax; }
    /// The slider position nearest to a stored weight ("9.5" is 10 in tenths,
    /// 95 in hundredths); 0 for a text that is no number or below 0.
    int weightPosition(const QString &storedWeight) const;
    /// The stored weight of a slider position: "57" in tenths, "5.7" in
    /// hundredths.
    QString storedWeight(int position) const;
};

/// A weight or limit as the user typed it, read against the tiles' range.
struct ValueEntry
{
    bool ok = false;
    QString stored; // the text to store, when ok
    QString problem; // why it is refused, naming the range, when not ok
};

/// Reads a typed weight (a point or a comma), to the nearest step of the
/// weight slider: whole tenths, or hundredths with weightHundredths. Refused
/// when it is no number or outside 0 to the slider's maximum.
ValueEntry readWeightEntry(const QString &typed, const TileSettings &settings);
/// Reads a typed limit, to the nearest whole number; refused when it is no
/// number or outside 0 to limitMax.
ValueEntry readLimitEntry(const QString &typed, const TileSettings &settings);
/// The ranges as the entry dialogs name them: "0 to 10, in steps of 0.1",
/// "0 to 50".
QString weightRangeText(const TileSettings &settings, QChar decimalPoint = QLatin1Char('.'));
QString limitRangeText(const TileSettings &settings);

/// A stored weight as it is shown: tenths times 0.1 in the shortest form
/// ("9.5" gives "0.95"); a text that is no number as it is.
QString weightShown(const QString &storedWeight, QChar decimalPoint = QLatin1Char('.'));
/// True for a stored weight above 1 (above 10 tenths): the game reads it as 1.
bool weightAboveOne(const QString &storedWeight);
/// What the tiles and the table say of such a weight.
QString weightAboveOneNote(); // "(game reads 1)"
QString weightAboveOneToolTip(); // a sentence saying why

/// The four values of a unit that the tiles and the unit table edit, each a
/// key of the unit's section of the unit database file.
enum class UnitField { Weight, Limit, BuildMe, IncludeMe };

/// The key of a field in the unit database file ("Weight", "Limit",
/// "BuildMe", "IncludeMe").
QString keyOf(UnitField field);
/// The record's value of a field, as text.
QString fieldText(const UnitRecord &record, UnitField field);

/// Write-through of one unit's tile values: every change goes at once to the
/// unit's record and to its section of the unit database file. Each setter
/// returns false with an error text naming the file when the file could not
/// be written; the record is updated all the same.
class UnitValues
{
public:
    UnitValues(UnitTable &table, const DataFolder &data)
        : m_table(table)
        , m_data(data)
    {
    }

    /// Where every change is announced (none: not announced). Each setter
    /// announces after the record and the file are written.
    void setChanges(UnitChanges *changes) { m_changes = changes; }
    UnitChanges *changes() const { return m_changes; }

    /// The unit database file, looked up at each use: the file may be deleted
    /// and made anew, in another letter case, while the view lives.
    QString unitInfoPath() const { return m_data.unitInfoPath(); }

    /// Writes a field's value as text, exactly (undo gives back what was
    /// stored, whatever its form). The record's number fields take its number.
    bool setField(int unit, const QString &section, UnitField field, const QString &text, QString *error = nullptr);

    /// The tile's summary text: the unit name without its ";", an empty line,
    /// "Weight: " with the weight (tenths times 0.1, shortest form) and
    /// "Limit: " with the limit, joined by CR LF. The values are the stored
    /// ones, exactly, whatever position the sliders show. A weight above 1
    /// takes the empty line's place, and the note that the game reads it as 1
    /// follows it.
    static QString summaryText(const QString &unitName, const QString &storedWeight, const QString &storedLimit,
        QChar decimalPoint = QLatin1Char('.'));
    static QString summaryText(const QString &unitName, int weightPosition, int limitPosition,
                               QChar decimalPoint = QLatin1Char('.'));

private:
    UnitRecord *record(int unit);
    bool write(const QString &section, const QString &key, const QString &value, QString *error);
    bool announce(int unit, bool ok);
    UnitTable &m_table;
    DataFolder m_data;
    bool m_lockFailed = false; // the last write found the data folder locked
    QPointer<UnitChanges> m_changes;
};

} // namespace Tactiko
