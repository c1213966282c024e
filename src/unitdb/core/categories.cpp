// SPDX-License-Identifier: GPL-3.0-or-later
#include "categories.h"

#include "inifile.h"
#include "races.h"

namespace Tactiko {

// Dropping the last character undoes the ";" that writeUnitCategory appends: TedClass "Tanks;"
// gives "Tanks".
QString categoryOf(const UnitRecord &record)
{
    return record.TedClass.isEmpty() ? QString() : record.TedClass.chopped(1);
}

bool isOfRace(const UnitRecord &record, const QString &race)
{
    // Comparing against the race with ";" appended matches whole names only: race "Arm" matches
    // Side "ARM;" but not "Arm2;".
    return record.Side.compare(race + QLatin1Char(';'), Qt::CaseInsensitive) == 0;
}

void collectCategories(const UnitTable &table, const QString &race, QStringList &list)
{
    for (const UnitRecord &record : table) {
        if (!isOfRace(record, race))
            continue;
        const QString category = categoryOf(record);
        if (category.isEmpty())
            continue;
        // Duplicates are checked against everything already in the list, including entries added
        // for earlier races.
        if (!list.contains(category, Qt::CaseInsensitive))
            list.append(category);
    }
}

bool isShownIn(const UnitRecord &record, const QString &race, const QString &category)
{
    // A record without an FbiPath is never shown, not even for an empty category.
    if (record.FbiPath.isEmpty() || !isOfRace(record, race))
        return false;
    if (category.isEmpty() || record.TedClass.isEmpty())
        return true;
    // The appended ";" stops a prefix from matching: category "Tank" does not match TedClass
    // "Tanks;".
    return record.TedClass.compare(category + QLatin1Char(';'), Qt::CaseInsensitive) == 0;
}

bool writeUnitCategory(const QString &fbiPath, const QString &category, QString *error)
{
    // The ";" appended here is the character that categoryOf removes again.
    return Ini::write(fbiPath, QStringLiteral("UnitInfo"), QStringLiteral("tedclass"), category + QLatin1Char(';'),
                      error);
}

} // namespace Tactiko
