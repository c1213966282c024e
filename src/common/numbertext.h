#pragma once

#include <QChar>
#include <QString>

namespace Tactiko {

/// A number in its shortest decimal form of at most 15 significant digits:
/// whole numbers as plain digits, fractions without trailing zeros, never an
/// exponent (55 * 0.1 gives "5.5", 100 * 0.1 gives "10", 0.045 gives "0.045").
/// The decimal point is `decimalPoint`, never the C library's locale: files
/// take the default, windows may pass the user's.
QString shortestDecimal(double value, QChar decimalPoint = QLatin1Char('.'));

} // namespace Tactiko
