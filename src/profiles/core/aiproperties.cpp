/*
 * Reads and writes the four AIProperties fields listed in kKeys as keys of the "AIProperties"
 * section of a unit database file, using one table of key names and member pointers for both
 * directions. Reading stops at the first failed key. Writing tries every key inside one IniBatch,
 * commits it and reports the first error met.
 */
#include "aiproperties.h"

#include "unitdb/core/inifile.h"

namespace Tactiko {

namespace {

const QString kSection = QStringLiteral("AIProperties");

struct KeyOf
{
    const char *key;
    QString AIProperties::*member;
};

// In the order in which they are written.
const KeyOf kKeys[] = {
    {"AIName", &AIProperties::AIName},
    {"Description", &AIProperties::AIDes},
    {"Author", &AIProperties::Username},
    {"Contact", &AIProperties::Usercontact},
};

} // namespace

AIProperties readAIProperties(const QString &unitInfoPath, QString *error)
{
    AIProperties properties;
    for (const KeyOf &k : kKeys) {
        QString readError;
        const QString value = Ini::read(unitInfoPath, kSection, QString::fromLatin1(k.key), &readError);
        if (!readError.isEmpty()) {
            if (error)
                *error = readError;
            // This field and the ones after the failing key keep their empty defaults.
            break;
        }
        properties.*k.member = value;
    }
    return properties;
}

bool writeAIProperties(const QString &unitInfoPath, const AIProperties &properties, QString *error)
{
    IniBatch batch;
    QString firstError;
    for (const KeyOf &k : kKeys) {
        QString writeError;
        // A failed key does not stop the loop, and only the first error, including the commit's,
        // is kept.
        if (!Ini::write(unitInfoPath, kSection, QString::fromLatin1(k.key), properties.*k.member, &writeError)
            && firstError.isEmpty())
            firstError = writeError;
    }
    QString commitError;
    if (!batch.commit(&commitError) && firstError.isEmpty())
        firstError = commitError;
    if (!firstError.isEmpty() && error)
        *error = firstError;
    return firstError.isEmpty();
}

} // namespace Tactiko
