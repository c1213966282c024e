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
    int Override = 0;   // 1 unlocks units without a picture
    int WeightMax = 100; // weight slider maximum, in tenths
    int LimitMax = 50;  // limit slider maximum
};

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
    /// "Limit: " with the limit, joined by CR LF.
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
