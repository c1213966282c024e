// SPDX-License-Identifier: GPL-3.0-or-later
#include "tilerules.h"

#include "unitdb/core/unittable.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace Tactiko {

QString TileRules::lockedReason()
{
    return QStringLiteral("Locked: the unit has no picture, which marks a unit meant for campaign use only "
                          "that the AI does not build (Options, \"Unlock disabled units\" allows editing it)");
}

bool TileRules::isIncluded(const UnitRecord &record) const
{
    // The unlocked option is passed on, so the same record counts differently once the option
    // changes.
    return countsAsIncluded(record, m_settings.unlocked());
}

void TileRules::normaliseValues(UnitRecord &record)
{
    // Only empty text is replaced. A non-numeric value stays as stored.
    if (record.Weight.isEmpty())
        record.Weight = QStringLiteral("0");
    if (record.Limit.isEmpty())
        record.Limit = QStringLiteral("0");
}

std::optional<int> TileRules::includeWhenShown(const UnitRecord &record) const
{
    if (isLocked(record))
        return std::nullopt;
    // overrideLock must be exactly 1. Otherwise the stored IncludeMe is reduced to 1 when it
    // equals 1, and to 0 for any other value.
    return record.IncludeMe == 1 || m_settings.overrideLock == 1 ? 1 : 0;
}

QString TileRules::caption(const UnitRecord &record)
{
    // The test is on UnitName even though Name is what the tile shows.
    return record.UnitName.isEmpty() ? QString() : record.Name;
}

int TileRules::limitPosition(const QString &storedLimit)
{
    bool ok = false;
    const double v = storedLimit.trimmed().toDouble(&ok);
    // The check !(v > 0) also rejects NaN, along with zero, negatives and text that is not a
    // number.
    if (!ok || !(v > 0))
        return 0;
    // Capping at 1e9 before rounding keeps the result within int: "12.6" gives 13, and "5e12"
    // gives 1000000000.
    return int(std::lround(std::min(v, 1e9)));
}

int TileRules::tickInterval(int minimum, int maximum)
{
    // Integer division sets the interval. A range of 0 to 50 gives the floor of 10, while 0 to
    // 1000 gives 100.
    return std::max(10, (maximum - minimum) / 10);
}

bool TileRules::dontBuildSignWhenFilled(const UnitRecord &record) const
{
    // A unit without a picture never shows the sign as its tile fills, even when unlocked and set
    // not to build.
    return !record.NoPicture && dontBuildSign(record);
}

QString TileRules::summaryText(const UnitRecord &record, QChar decimalPoint)
{
    return UnitValues::summaryText(record.UnitName, record.Weight, record.Limit, decimalPoint);
}

QString TileRules::summaryToolTip(const UnitRecord &record)
{
    return weightAboveOne(record.Weight) ? weightAboveOneToolTip() : QString();
}

QSet<QString> sharedUnitNames(const UnitTable &table)
{
    QSet<QString> seen;
    QSet<QString> shared;
    for (const UnitRecord &r : table) {
        // Records without a UnitName or an FbiPath are not counted.
        if (r.UnitName.isEmpty() || r.FbiPath.isEmpty())
            continue;
        const QString folded = r.UnitName.toLower();
        // A name seen a second or later time goes into the shared set only once, however many
        // files declare it.
        if (seen.contains(folded))
            shared.insert(folded);
        else
            seen.insert(folded);
    }
    return shared;
}

QString PictureLookup::find(const QString &picturePath)
{
    if (picturePath.isEmpty())
        return QString();
    const QFileInfo info(picturePath);
    // A direct hit returns at once, without listing the folder.
    if (info.isFile())
        return picturePath;
    const QString folder = info.path();
    auto listing = m_listings.find(folder);
    // The folder is listed on its first miss only. Files added to it later stay unseen until
    // clear().
    if (listing == m_listings.end()) {
        QHash<QString, QString> names;
        const QStringList files = QDir(folder).entryList(QDir::Files);
        for (const QString &name : files) {
            const QString key = name.toLower();
            // Keys are lower case, so "Arm.PNG" finds "arm.png".
            if (!names.contains(key)) // the first in name order
                names.insert(key, name);
        }
        listing = m_listings.insert(folder, names);
    }
    const QString actual = listing->value(info.fileName().toLower());
    // The path is rebuilt from the folder and the file's actual name. It is "" when no name
    // matches regardless of case.
    return actual.isEmpty() ? QString() : folder + QLatin1Char('/') + actual;
}

} // namespace Tactiko
