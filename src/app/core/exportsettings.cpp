// SPDX-License-Identifier: GPL-3.0-or-later
#include "exportsettings.h"

#include "common/settings.h"

namespace Tactiko {

void applyExportSettings(ExportOptions &options)
{
    // The percentages are copied exactly as the store holds them, without parsing or range checks.
    options.easyPercent = Settings::get(Settings::Key::DifficultyEasy);
    options.mediumPercent = Settings::get(Settings::Key::DifficultyMedium);
    options.hardPercent = Settings::get(Settings::Key::DifficultyHard);
    // A value that does not read as a non-zero integer, including text that is no number, leaves
    // units without a picture locked.
    options.unlockUnitsWithoutPicture = Settings::get(Settings::Key::OverrideUnselectable).toInt() != 0;
}

ComparePercents compareSettings()
{
    // Going through applyExportSettings keeps comparisons on exactly the keys and rules that
    // exports use.
    ExportOptions options;
    applyExportSettings(options);
    ComparePercents percents;
    percents.easy = options.easyPercent;
    percents.medium = options.mediumPercent;
    percents.hard = options.hardPercent;
    percents.unlockUnitsWithoutPicture = options.unlockUnitsWithoutPicture;
    return percents;
}

} // namespace Tactiko
