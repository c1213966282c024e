#include "exportoptions.h"

#include "unitdb/core/inifile.h"

namespace Tactiko {

namespace {

const QString kSection = QStringLiteral("AdvancedWeights");

// The keys in the order in which they are written, with their member.
struct KeyOf
{
    const char *key;
    QString GlobalWeights::*member;
};

const KeyOf kKeys[] = {
    {"Arm", &GlobalWeights::Arm},       {"Core", &GlobalWeights::Core},   {"Energy", &GlobalWeights::Energy},
    {"metal", &GlobalWeights::Metal},   {"Constr", &GlobalWeights::Constr}, {"Fort", &GlobalWeights::Fort},
    {"Plant", &GlobalWeights::Plant},   {"Ship", &GlobalWeights::Ship},   {"Vtol", &GlobalWeights::Vtol},
    {"Tank", &GlobalWeights::Tank},     {"Kbot", &GlobalWeights::Kbot},
};

} // namespace

GlobalWeights readGlobalWeights(const QString &unitInfoPath, QString *error)
{
    GlobalWeights weights;
    for (const KeyOf &k : kKeys) {
        QString readError;
        weights.*k.member = Ini::read(unitInfoPath, kSection, QString::fromLatin1(k.key), &readError);
        if (!readError.isEmpty()) {
            if (error)
                *error = readError;
            break;
        }
    }
    return weights;
}

bool writeGlobalWeights(const QString &unitInfoPath, const GlobalWeights &weights, QString *error)
{
    // One batch: the file is replaced once, with all eleven keys or none.
    IniBatch batch;
    QString firstError;
    for (const KeyOf &k : kKeys) {
        QString writeError;
        if (!Ini::write(unitInfoPath, kSection, QString::fromLatin1(k.key), weights.*k.member, &writeError)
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
