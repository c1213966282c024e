// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

namespace Tactiko {

/// One unit of the editor: what its unit file says, joined with the user's
/// values from the unit database file. Texts read from unit files keep their
/// terminating ";" (TedClass, Side, UnitName). A record of a file that is not
/// a unit file stays empty.
struct UnitRecord
{
    int Index = 0;          // the record's own position in the table
    QString Weight;         // AI weight in tenths, decimal text
    QString Limit;          // build limit, decimal text
    QString TedClass;       // the unit's category, with ";"
    QString Side;           // the unit's race, with ";"
    int BuildMe = 0;        // 1 = build, 0 = don't build
    int IncludeMe = 0;      // 1 = included, 0 = not included
    QString UnitName;       // the game name, with ";"; names its database section
    QString PicturePath;    // the converted picture
    QString FbiPath;        // the unit file
    QString Description;    // without its last character
    QString Name;           // display name, without its last character
    bool NoPicture = false; // PicturePath was not found when the table was built

    bool operator==(const UnitRecord &) const = default;
};

/// The unit table: record i belongs to file i of the units folder listing.
using UnitTable = QList<UnitRecord>;

} // namespace Tactiko
