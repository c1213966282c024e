// SPDX-License-Identifier: GPL-3.0-or-later
#include "difficultylimits.h"

#include <cmath>

namespace Tactiko {

NumberRead readDifficultyPercent(const QString &text, int *percent)
{
    const std::optional<double> value = readStoredNumber(text);
    if (!value)
        return NumberRead::NotANumber;
    const double rounded = std::nearbyint(*value);
    if (rounded < -32768 || rounded > 32767)
        return NumberRead::OutOfRange;
    *percent = int(rounded);
    return NumberRead::Ok;
}

double scaledLimit(double limit, int percent)
{
    // In this order, in double precision: the factor first. The default
    // rounding mode takes an exact half to the even neighbour.
    const double factor = percent * 0.01;
    return std::nearbyint(limit * factor);
}

} // namespace Tactiko
