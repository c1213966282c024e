// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDateTime>
#include <QString>

namespace Tactiko {

/// The global weights of the export options, each the text of its box as
/// typed (not validated, not scaled). The first seven are written into the AI
/// text when global weights are included; Ship, Vtol, Tank and Kbot are only
/// stored.
struct GlobalWeights
{
    QString Arm;
    QString Core;
    QString Energy;
    QString Metal;
    QString Constr;
    QString Fort;
    QString Plant;
    QString Ship;
    QString Vtol;
    QString Tank;
    QString Kbot;

    bool operator==(const GlobalWeights &) const = default;
};

/// Reads the global weights from the "AdvancedWeights" section of the unit
/// database file; a missing file or key gives "". A file that exists but
/// cannot be read sets `error` when given.
GlobalWeights readGlobalWeights(const QString &unitInfoPath, QString *error = nullptr);

/// Writes all eleven keys into the "AdvancedWeights" section, in the order
/// "Arm", "Core", "Energy", "metal", "Constr", "Fort", "Plant", "Ship",
/// "Vtol", "Tank", "Kbot", as one replacement of the file. Returns false with
/// an error text naming the file when it cannot be written (it is then
/// unchanged).
bool writeGlobalWeights(const QString &unitInfoPath, const GlobalWeights &weights, QString *error = nullptr);

/// The section of the unit database file that holds the global weights, and
/// its keys with their values in the order in which they are written.
QString globalWeightsSection();
QList<std::pair<QString, QString>> globalWeightsKeyValues(const GlobalWeights &weights);

/// Everything an export takes besides the unit table, the race list and the
/// category list, as plain values. The window and the command line fill it
/// from the export options, the settings store and the AI properties.
struct ExportOptions
{
    // The plans to write ("Easy", "Medium", "Hard").
    bool easy = false;
    bool medium = false;
    bool hard = false;
    // "Include Additional Weights": write the global weights section.
    bool includeAdditionalWeights = false;
    GlobalWeights weights;

    // The difficulty percentages as the settings store holds them
    // ("DifficultyOptions"). A plan's percentage must read as a number that
    // rounds to a 16-bit whole number, else that plan fails.
    QString easyPercent = QStringLiteral("50");
    QString mediumPercent = QStringLiteral("75");
    QString hardPercent = QStringLiteral("100");

    // The header's free texts: the AI properties Username, Usercontact and
    // AIDes.
    QString author;
    QString contact;
    QString description;

    // "OverrideUnselectable": units without a picture are unlocked. While it
    // is off such a unit counts as not included (countsAsIncluded).
    bool unlockUnitsWithoutPicture = false;

    // The header's date and time; an invalid value means the time of export.
    QDateTime created;
    // The format of the header's date; "" means the user's short date format.
    QString dateFormat;
};

} // namespace Tactiko
