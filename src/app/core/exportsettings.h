// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "aiscript/core/exportoptions.h"
#include "exchange/core/profilediff.h"

namespace Tactiko {

/// The settings every export, preview and comparison of the window and the
/// command line takes from the settings store: the difficulty percentages
/// ("DifficultyOptions" "Easy", "Medium", "Hard", as stored) and whether units
/// without a picture are unlocked ("OverrideUnselectable" other than 0). Set
/// into `options`; its other fields are left as they are.
void applyExportSettings(ExportOptions &options);

/// The same settings as a comparison takes them.
ComparePercents compareSettings();

} // namespace Tactiko
