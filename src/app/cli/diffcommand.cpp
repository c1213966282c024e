// The "diff" command: the differences of two sets of unit values.
#include "command.h"
#include "common/savefile.h"
#include "common/settings.h"
#include "exchange/core/profilediff.h"
#include "unitdb/core/unittable.h"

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
    // A side that cannot be read is a usage error, as for diff(1).
    if (isAiTextSide(c.args[0]) || isAiTextSide(c.args[1])) {
        // The values the game will use, for the units of the data folder as
        // "check-ai" builds them.
        UnitTable table;
        if (c.data.ensureExists(&error) && ensureFolder(c.data.unitsDir(), &error))
            BuildUnitCollection(c.data, table, {}, &error);
        DifficultyPercents percents;
        percents.easy = Settings::get(Settings::Key::DifficultyEasy);
        percents.medium = Settings::get(Settings::Key::DifficultyMedium);
        percents.hard = Settings::get(Settings::Key::DifficultyHard);
        EffectiveSide left;
        EffectiveSide right;
        if (!readEffectiveSide(c.data, table, c.args[0], percents, &left, &error)
            || !readEffectiveSide(c.data, table, c.args[1], percents, &right, &error)) {
            c.err << "tactiko: " << error << Qt::endl;
            return UsageError;
        }
        diffs = diffEffectiveSides(left, right);
    } else {
        ProfileSide left;
        ProfileSide right;
        if (!readProfileSide(c.data, c.args[0], &left, &error) || !readProfileSide(c.data, c.args[1], &right, &error)) {
            c.err << "tactiko: " << error << Qt::endl;
            return UsageError;
        }
        diffs = diffProfileSides(left, right);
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
