// SPDX-License-Identifier: GPL-3.0-or-later
#include "exportsettings.h"

#include "common/settings.h"

namespace Tactiko {

void applyExportSettings(ExportOptions &options)
{
    options.EasyPercent = Settings::get(Settings::Key::DifficultyEasy);
    options.MediumPercent = Settings::get(Settings::Key::DifficultyMedium);
    options.HardPercent = Settings::get(Settings::Key::DifficultyHard);
    options.UnlockUnitsWithoutPicture = Settings::get(Settings::Key::OverrideUnselectable).toInt() != 0;
}

ComparePercents compareSettings()
{
    ExportOptions options;
    applyExportSettings(options);
    ComparePercents percents;
    percents.easy = options.EasyPercent;
    percents.medium = options.MediumPercent;
    percents.hard = options.HardPercent;
    percents.unlockUnitsWithoutPicture = options.UnlockUnitsWithoutPicture;
    return percents;
}

} // namespace Tactiko
