// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/numbertext.h"

#include <QString>

namespace Tactiko {

/// Reads a difficulty percentage as the settings store holds it
/// ("DifficultyOptions"): a stored number (readStoredNumber) rounded to a
/// whole number, an exact half to the even neighbour. NotANumber when the text
/// is no number, OutOfRange when the whole number does not fit in 16 bits
/// (-32768 to 32767); `percent` is set only on Ok.
NumberRead readDifficultyPercent(const QString &text, int *percent);

/// A plan's limit as the AI file writes it: `limit` times `percent` per cent,
/// to the nearest whole number, an exact half to the even neighbour.
double scaledLimit(double limit, int percent);

} // namespace Tactiko
