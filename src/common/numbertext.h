// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QChar>
#include <QString>

#include <optional>

namespace Tactiko {

/// A number in its shortest decimal form of at most 15 significant digits:
/// whole numbers as plain digits, fractions without trailing zeros, never an
/// exponent (55 * 0.1 gives "5.5", 100 * 0.1 gives "10", 0.045 gives "0.045").
/// The decimal point is `decimalPoint`, never the C library's locale: files
/// take the default, windows may pass the user's.
QString shortestDecimal(double value, QChar decimalPoint = QLatin1Char('.'));

/// True when `text` is a number as the AI file carries weights and as the
/// text AI import reads them: an optional sign, digits with an optional
/// decimal point (or a point and digits), and an optional exponent ("1",
/// "0.5", ".5", "1.5e2", "-2E-1"). Nothing else: no blanks, no comma, no
/// "inf" or "nan", and not the empty text.
bool isPlainDecimalNumber(const QString &text);

enum class NumberRead { Ok, NotANumber, OutOfRange };

/// Reads a weight as the AI file carries it: isPlainDecimalNumber, whatever
/// the C library's locale; the empty text is 0. The game keeps a weight as a
/// float: a larger magnitude is OutOfRange, one too small for a double is 0.
NumberRead readWeightNumber(const QString &text, double *value);

/// Reads a number as the unit database file and the settings store keep
/// Weight, Limit and the difficulty percentages: "." is the decimal point
/// whatever the C library's locale, blanks around the number are passed over,
/// and an exponent is allowed. Nothing for a text that is no finite number
/// ("", "abc", "inf").
std::optional<double> readStoredNumber(const QString &text);

} // namespace Tactiko
