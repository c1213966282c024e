// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <functional>

namespace Tactiko {

/// Progress report of a long core operation: the current step and the number
/// of steps. The window layer updates a progress bar and lets pending events
/// run; the command line ignores it.
using ProgressFn = std::function<void(int value, int maximum)>;

} // namespace Tactiko
