// SPDX-License-Identifier: GPL-3.0-or-later
// The "diff" command: the differences of two sets of unit values.
#include "app/core/exportsettings.h"
#include "command.h"
#include "common/savefile.h"
#include "exchange/core/profilediff.h"
#include "profiles/core/comparesource.h"
#include "unitdb/core/unittable.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace Tactiko::Cli {

namespace {

    QJsonValue jsonText(const std::optional<QString> &text)
    {
        return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
    }

    QString plainText(const std::optional<QString> &text)
    {
        return text ? *text : QStringLiteral("(none)");
    }

} // namespace

int diffCommand(Context &c)
{
    if (c.args.size() != 2)
        return c.usage(QStringLiteral("use 'diff A B [--json]', each side 'current', 'profile:NAME' or a file."));
    QString error;
    QList<ProfileDifference> diffs;
    // The units of the data folder, as "check-ai" builds them, for an AI
    // text side.
    const ComparePercents percents = compareSettings();
    const CompareSource left = compareSource(c.data, c.args[0]);
    const CompareSource right = compareSource(c.data, c.args[1]);
    UnitTable table;
    if (left.aiText || right.aiText) {
        if (c.data.ensureExists(&error) && ensureFolder(c.data.unitsDir(), &error))
            buildUnitTable(c.data, table, {}, &error);
    } else if (!percents.unlockUnitsWithoutPicture && QFileInfo(c.data.unitsDir()).isDir()) {
        // Which units have no picture, as the window knows them: those count
        // as not included on both sides.
        buildUnitTable(c.data, table, {}, &error);
    }
    // A side that cannot be read is a usage error, as for diff(1).
    if (!compareSides(table, left, right, percents, &diffs, &error)) {
        c.err << "tactiko: " << error << Qt::endl;
        return UsageError;
    }
    if (c.json()) {
        QJsonArray array;
        for (const ProfileDifference &d : diffs) {
            array.append(QJsonObject { { QStringLiteral("unit"), d.unit }, { QStringLiteral("field"), d.field },
                { QStringLiteral("left"), jsonText(d.left) }, { QStringLiteral("right"), jsonText(d.right) } });
        }
        c.out << QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Indented));
    } else {
        for (const ProfileDifference &d : diffs)
            c.out << d.unit << ' ' << d.field << ' ' << plainText(d.left) << " -> " << plainText(d.right) << '\n';
    }
    c.out.flush();
    return diffs.isEmpty() ? Success : Failure;
}

} // namespace Tactiko::Cli
