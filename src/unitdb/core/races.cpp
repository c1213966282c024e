// SPDX-License-Identifier: GPL-3.0-or-later
#include "races.h"

namespace Tactiko {

QString raceOf(const UnitRecord &record)
{
    // The empty check guards chopped(1), which needs at least one character; a Side of "ARM;"
    // gives "ARM".
    return record.Side.isEmpty() ? QString() : record.Side.chopped(1);
}

QStringList buildRaceList(const UnitTable &table)
{
    QStringList races;
    for (const UnitRecord &record : table) {
        const QString race = raceOf(record);
        // A Side of a single character also leaves an empty race, so it is skipped here.
        if (race.isEmpty())
            continue;
        if (!races.contains(race, Qt::CaseInsensitive))
            races.append(race);
    }
    return races;
}

} // namespace Tactiko
