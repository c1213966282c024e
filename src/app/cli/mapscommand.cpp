// The "maps" command: which AI profile each map of a game folder plays with.
#include "command.h"
#include "maps/core/mapscan.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

namespace Tactiko::Cli {

namespace {

    // The map as a text line names it: its name alone, or, for a map found in
    // several places, with the copy's place and the mark of the one played.
    QString mapText(const MapProfileRow &row, bool severalCopies)
    {
        if (!severalCopies)
            return row.map;
        const QString place = row.archive.isEmpty() ? QStringLiteral("loose") : row.archive;
        return QStringLiteral("%1 (%2%3)").arg(row.map, place, row.wins ? QStringLiteral(", wins") : QString());
    }

} // namespace

int mapsCommand(Context &c)
{
    if (c.args.size() != 1)
        return c.usage(QStringLiteral("use 'maps GAMEDIR [--json]'."));
    const QString folder = c.args[0];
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
        // Copies of one map (any letter case) lie next to each other.
        QHash<QString, QSet<QString>> places;
        for (const MapProfileRow &row : scan.rows)
            places[row.map.toCaseFolded()].insert(row.archive);
        for (const MapProfileRow &row : scan.rows) {
            const bool several = places.value(row.map.toCaseFolded()).size() > 1;
            c.out << mapText(row, several) << " | " << row.schema << " | "
                  << (row.profile.isEmpty() ? QStringLiteral("(none)") : row.profile) << " | "
                  << foundText(row.found) << '\n';
        }
    }
    c.out.flush();
    return Success;
}

} // namespace Tactiko::Cli
