// SPDX-License-Identifier: GPL-3.0-or-later
#include "comparesource.h"

#include "profilestore.h"

#include <QFileInfo>

namespace Tactiko {

CompareSource compareSource(const DataFolder &data, const QString &name)
{
    CompareSource source;
    source.label = name;
    // Only the exact lower-case word "current" is special; any other spelling falls through to the
    // file-path branch.
    if (name == QLatin1String("current")) {
        source.path = data.unitInfoPath();
        source.workingFile = true;
    } else if (name.startsWith(QLatin1String("profile:"))) {
        // Drops the eight characters of "profile:". A bare "profile:" leaves an empty name, which
        // is refused below.
        const QString profile = name.mid(8);
        const ProfileStore store(data);
        source.path = store.pathOf(profile);
        if (profile.isEmpty() || !QFileInfo::exists(source.path)) {
            source.problem = QStringLiteral("There is no profile named \"%1\" in %2.").arg(profile, store.folder());
        }
    } else {
        // The suffix is compared in lower case, so "Units.DAT" counts. A problem is recorded, but
        // the path and label are still filled in.
        const QString suffix = QFileInfo(name).suffix().toLower();
        source.path = name;
        source.aiText = suffix == QLatin1String("txt");
        if (!source.aiText && suffix != QLatin1String("dat") && suffix != QLatin1String("pro")
            && suffix != QLatin1String("aip")) {
            source.problem = QStringLiteral("%1: not a unit database file (.dat, .pro or .aip).").arg(name);
        }
    }
    return source;
}

} // namespace Tactiko
