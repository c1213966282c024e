// SPDX-License-Identifier: GPL-3.0-or-later
#include "aiproperties.h"

#include "common/folderlock.h"
#include "unitdb/core/inifile.h"

namespace Tactiko {

namespace {

    const QString kSection = QStringLiteral("AIProperties");

    // Pairs an INI key with the AIProperties member it fills, so reading and writing share one
    // table.
    struct KeyOf
    {
        const char *key;
        QString AIProperties::*member;
    };

    // In the order in which they are written.
    const KeyOf kKeys[] = {
        { "AIName", &AIProperties::AIName },
        { "Description", &AIProperties::AIDes },
        { "Author", &AIProperties::Username },
        { "Contact", &AIProperties::Usercontact },
    };

} // namespace

AIProperties readAIProperties(const QString &unitInfoPath, QString *error)
{
    AIProperties properties;
    // Keys are read in table order. The first read error stops the loop, keeping the fields read
    // so far and leaving the rest default; it is reported only when `error` is non-null.
    for (const KeyOf &k : kKeys) {
        QString readError;
        const QString value = Ini::read(unitInfoPath, kSection, QString::fromLatin1(k.key), &readError);
        if (!readError.isEmpty()) {
            if (error)
                *error = readError;
            break;
        }
        properties.*k.member = value;
    }
    return properties;
}

QString aiPropertiesSection()
{
    return kSection;
}

QList<std::pair<QString, QString>> aiPropertiesKeyValues(const AIProperties &properties)
{
    QList<std::pair<QString, QString>> keyValues;
    // The pairs follow the table order, and the INI keys are not the member names: AIDes is stored
    // as Description, for example.
    for (const KeyOf &k : kKeys)
        keyValues.append({ QString::fromLatin1(k.key), properties.*k.member });
    return keyValues;
}

bool writeAIProperties(const QString &unitInfoPath, const AIProperties &properties, QString *error)
{
    const FolderLock lock = FolderLock::forFileIn(unitInfoPath);
    // The folder lock is held while the keys are written; if ok() fails, writeKeys is never
    // called.
    return lock.ok(error) && Ini::writeKeys(unitInfoPath, kSection, aiPropertiesKeyValues(properties), error);
}

} // namespace Tactiko
