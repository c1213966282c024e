// SPDX-License-Identifier: GPL-3.0-or-later
#include "demo.h"

#include "common/savefile.h"
#include "extract/core/extraction.h"

#include <QDir>

namespace Tactiko {

DataFolder prepareDemo(const QString &root, const QByteArray &archive, QString *error)
{
    // An empty archive is refused before anything under root is touched.
    if (archive.isEmpty()) {
        if (error)
            *error = QStringLiteral("The demo archive is missing from the program.");
        return DataFolder();
    }
    // Only folders of the demo's own are removed.
    for (const char *own : {"game", "data"}) {
        QDir old(root + QLatin1Char('/') + QLatin1String(own));
        if (old.exists() && !old.removeRecursively()) {
            if (error)
                *error = QStringLiteral("Cannot remove the earlier demo in \"%1\".").arg(QDir::toNativeSeparators(old.path()));
            return DataFolder();
        }
    }
    const QString game = root + QStringLiteral("/game");
    if (!saveFileAtomically(game + QStringLiteral("/totala1.hpi"), archive, error))
        return DataFolder();
    const DataFolder data(root + QStringLiteral("/data"));
    if (!data.ensureExists(error))
        return DataFolder();

    ExtractionChoice choice;
    choice.folder = game;
    choice.original = true;
    // Extraction reads the archive just written to the game folder and fills the new data folder.
    // A run that produced no unit data counts as failure, with its problems joined by "; " into
    // the error. Folders written so far stay on disk.
    const ExtractionReport report = runExtraction(data, choice);
    if (!report.unitDataGenerated) {
        if (error)
            *error = QStringLiteral("The demo units could not be extracted: %1").arg(report.problems.join(QLatin1String("; ")));
        return DataFolder();
    }
    return data;
}

} // namespace Tactiko
