// The "diff" command: the differences of two sets of unit values.
#include "command.h"
#include "exchange/core/profilediff.h"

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
    ProfileSide left;
    ProfileSide right;
    QString error;
    // A side that cannot be read is a usage error, as for diff(1).
    if (!readProfileSide(c.data, c.args[0], &left, &error) || !readProfileSide(c.data, c.args[1], &right, &error)) {
        c.err << "tactiko: " << error << Qt::endl;
        return UsageError;
    }
    const QList<ProfileDifference> diffs = diffProfileSides(left, right);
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
