// SPDX-License-Identifier: GPL-3.0-or-later
#include "datafolder.h"

#include "filenames.h"
#include "savefile.h"

#include <QDir>
#include <QStandardPaths>

namespace Tactiko {

// An empty root stays empty, so isValid() is false; any other root is made absolute and cleaned,
// so with the working folder "/work" the root "data/../x" becomes "/work/x".
DataFolder::DataFolder(const QString &root)
    : m_root(root.isEmpty() ? QString() : QDir::cleanPath(QDir(root).absolutePath()))
{
}

// An empty command-line folder or environment variable counts as not given; the per-user folder
// may not exist yet, and ensureExists creates it.
QString DataFolder::locate(const QString &commandLineDir)
{
    if (!commandLineDir.isEmpty())
        return commandLineDir;
    const QString fromEnv = qEnvironmentVariable("TACTIKO_DATA_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
}

bool DataFolder::ensureExists(QString *error) const
{
    return ensureFolder(m_root, error);
}

QString DataFolder::path(const QString &relative) const
{
    // Each part of `relative` is matched separately, so "unitpics/converted" finds
    // "UnitPics/Converted".
    return resolvePathNoCase(m_root, relative);
}

QString DataFolder::unitsDir() const { return path(QStringLiteral("units")); }
QString DataFolder::unitPicsDir() const { return path(QStringLiteral("unitpics")); }
QString DataFolder::convertedPicsDir() const { return path(QStringLiteral("unitpics/converted")); }
QString DataFolder::profilesDir() const { return path(QStringLiteral("profiles")); }
QString DataFolder::unitInfoPath() const { return path(QStringLiteral("UnitInfo.dat")); }
QString DataFolder::palettePath() const { return path(QStringLiteral("palette.dat")); }

} // namespace Tactiko
