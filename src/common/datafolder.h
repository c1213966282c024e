// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace Tactiko {

/// The program's data folder: everything it keeps (unit files, pictures,
/// profiles, the unit database file, the palette) lives under it. Names inside
/// are matched without regard to letter case, so a folder made on another
/// system ("Units", "UNITINFO.DAT") is found; missing ones get the names below.
class DataFolder
{
public:
    explicit DataFolder(const QString &root = QString());

    /// Where the data folder is: `commandLineDir` when given, else the
    /// environment variable TACTIKO_DATA_DIR when set and not empty, else the
    /// platform's per-user application data folder.
    static QString locate(const QString &commandLineDir);

    QString root() const { return m_root; }
    bool isValid() const { return !m_root.isEmpty(); }

    /// Creates the data folder itself when missing.
    bool ensureExists(QString *error = nullptr) const;

    QString unitsDir() const;          // "units"
    QString unitPicsDir() const;       // "unitpics"
    QString convertedPicsDir() const;  // "unitpics/converted"
    QString profilesDir() const;       // "profiles"
    QString unitInfoPath() const;      // "UnitInfo.dat"
    QString palettePath() const;       // "palette.dat"

    /// Any other file or folder of the data folder, by its relative name.
    QString path(const QString &relative) const;

private:
    QString m_root;
};

} // namespace Tactiko
