// SPDX-License-Identifier: GPL-3.0-or-later
#include "exportoptions.h"

#include "common/folderlock.h"
#include "unitdb/core/inifile.h"

namespace Tactiko {

namespace {

// The one section name used by reading, by writing and by globalWeightsSection, so the three
// always agree.
const QString kSection = QStringLiteral("AdvancedWeights");

// The keys in the order in which they are written, with their member.
struct KeyOf
{
    const char *key;
    QString GlobalWeights::*member;
};

// Reading and writing both walk this array, so its order is the order of the keys written. Each
// key is used exactly as spelled here ("metal" in lower case, unlike its member), for reading and
// for writing alike.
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
        // The pointer to member stores the read text in the field that belongs to this key.
        weights.*k.member = Ini::read(unitInfoPath, kSection, QString::fromLatin1(k.key), &readError);
        if (!readError.isEmpty()) {
            if (error)
                *error = readError;
            // The first failing key ends the loop. The fields not yet read stay "", and the fields
            // read so far are still returned.
            break;
        }
    }
    return weights;
}

QString globalWeightsSection()
{
    return kSection;
}

QList<std::pair<QString, QString>> globalWeightsKeyValues(const GlobalWeights &weights)
{
    QList<std::pair<QString, QString>> keyValues;
    for (const KeyOf &k : kKeys)
        keyValues.append({QString::fromLatin1(k.key), weights.*k.member});
    return keyValues;
}

bool writeGlobalWeights(const QString &unitInfoPath, const GlobalWeights &weights, QString *error)
{
    const FolderLock lock = FolderLock::forFileIn(unitInfoPath);
    // The lock lives until the function returns, so it covers the write. When the lock fails, the
    // && skips writeKeys.
    return lock.ok(error) && Ini::writeKeys(unitInfoPath, kSection, globalWeightsKeyValues(weights), error);
}

} // namespace Tactiko
