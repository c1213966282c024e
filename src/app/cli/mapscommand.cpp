// SPDX-License-Identifier: GPL-3.0-or-later
// The "maps" command: which AI profile each map of a game folder plays with.
#include "command.h"
#include "maps/core/mapscan.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Tactiko::Cli {

// Checks the folder, scans it and prints each scan problem as a warning, then one row per map as
// JSON or as " | "-separated text. Warnings do not change the exit code: after a scan it is always
// Success.
int mapsCommand(Context &c)
{
    if (c.args.size() != 1)
        return c.usage(QStringLiteral("use 'maps GAMEDIR [--json]'."));
    const QString folder = c.args[0];
    // A path that is no folder is a failure (exit code 1), not a usage error.
    if (!QFileInfo(folder).isDir())
        return c.fail(QStringLiteral("the game folder \"%1\" is not a folder.").arg(folder));
    const MapScan scan = scanGameFolder(folder);
    for (const QString &problem : scan.problems)
        c.err << "tactiko: warning: " << problem << Qt::endl;

    if (c.json()) {
        QJsonArray array;
        for (const MapProfileRow &row : scan.rows) {
            array.append(QJsonObject {
                { QStringLiteral("map"), row.map },
                { QStringLiteral("archive"), row.archive },
                { QStringLiteral("schema"), row.schema },
                { QStringLiteral("profile"), row.profile },
                { QStringLiteral("found"), row.found ? QJsonValue(*row.found) : QJsonValue(QJsonValue::Null) },
            });
        }
        c.out << QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
    } else {
        // labels is indexed in step with scan.rows, one label per row.
        const QStringList labels = mapLabels(scan.rows);
        for (qsizetype i = 0; i < scan.rows.size(); ++i) {
            const MapProfileRow &row = scan.rows[i];
            // An empty profile is shown as "(none)".
            c.out << labels[i] << " | " << row.schema << " | "
                  << (row.profile.isEmpty() ? QStringLiteral("(none)") : row.profile) << " | " << foundText(row.found)
                  << '\n';
        }
    }
    c.out.flush();
    return Success;
}

} // namespace Tactiko::Cli
