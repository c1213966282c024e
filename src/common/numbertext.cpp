// SPDX-License-Identifier: GPL-3.0-or-later
#include "numbertext.h"

#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

namespace Tactiko {

namespace {

// std::to_chars, unlike printf, never follows the C library's locale: a file
// gets a point whatever LC_NUMERIC says.
QString formatted(double value, std::chars_format format, int precision)
{
    // The longest fixed text of a double (a denormal with 14 + 324 decimals)
    // fits.
    char buffer[512];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value, format, precision);
    if (result.ec != std::errc())
        return QStringLiteral("0");
    return QString::fromLatin1(buffer, result.ptr - buffer);
}

} // namespace

QString shortestDecimal(double value, QChar decimalPoint)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    // As printf's "%.15g".
    QString text = formatted(value, std::chars_format::general, 15);
    const qsizetype e = text.indexOf(QLatin1Char('e'));
    if (e >= 0) {
        // Rare magnitudes: fixed notation, rounded to 15 significant digits.
        const int exponent = text.mid(e + 1).toInt();
        if (exponent > 0) {
            // The digits of "d.dddde+N", then zeros up to the point.
            QString digits = text.left(e);
            const bool negative = digits.startsWith(QLatin1Char('-'));
            digits.remove(QLatin1Char('-'));
            digits.remove(QLatin1Char('.'));
            text = (negative ? QStringLiteral("-") : QString()) + digits.leftJustified(exponent + 1, QLatin1Char('0'));
        } else {
            text = formatted(value, std::chars_format::fixed, 14 - exponent);
            while (text.endsWith(QLatin1Char('0')))
                text.chop(1);
            if (text.endsWith(QLatin1Char('.')))
                text.chop(1);
        }
    }
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    if (decimalPoint != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), decimalPoint);
    return text;
}

bool isPlainDecimalNumber(const QString &text)
{
    // ASCII digits only: the file is 8-bit, and "$" alone would also match
    // before a final line break.
    static const QRegularExpression number(QRegularExpression::anchoredPattern(
        QStringLiteral("[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([eE][+-]?[0-9]+)?")));
    return number.match(text).hasMatch();
}

namespace {

// Whether a plain decimal text too large or too small for a double is too
// large: the power of ten of its first significant digit, with its exponent.
bool beyondDoubleIsLarge(std::string_view text)
{
    const size_t e = text.find_first_of("eE");
    const std::string_view mantissa = text.substr(0, e);
    long long exponent = 0;
    if (e != std::string_view::npos) {
        std::string_view digits = text.substr(e + 1);
        const bool negative = !digits.empty() && digits.front() == '-';
        if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
            digits.remove_prefix(1);
        for (const char c : digits)
            exponent = std::min(exponent * 10 + (c - '0'), 1000000000LL);
        if (negative)
            exponent = -exponent;
    }
    const size_t point = std::min(mantissa.find('.'), mantissa.size());
    const size_t first = mantissa.find_first_of("123456789");
    if (first == std::string_view::npos)
        return false;
    const long long magnitude = first < point ? (long long)(point - first) : -(long long)(first - point);
    return magnitude + exponent > 0;
}

// A weight's number: plain decimal with a point and an optional exponent, as
// the game writes and reads them, whatever the C library's locale; an empty
// value is 0. The game keeps it as a float: larger values are out of range,
// values too small for a double are 0.
} // namespace

std::optional<double> readStoredNumber(const QString &text)
{
    // QString::toDouble reads the C locale whatever the process's locale, and
    // passes over blanks at either end.
    bool ok = false;
    const double v = text.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

NumberRead readWeightNumber(const QString &text, double *value)
{
    if (text.isEmpty()) {
        *value = 0;
        return NumberRead::Ok;
    }
    if (!isPlainDecimalNumber(text))
        return NumberRead::NotANumber;
    const QByteArray latin1 = text.toLatin1();
    std::string_view digits(latin1.constData(), size_t(latin1.size()));
    if (digits.front() == '+')
        digits.remove_prefix(1);
    double v = 0;
    const std::from_chars_result result = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (result.ec == std::errc::result_out_of_range) {
        if (beyondDoubleIsLarge(digits))
            return NumberRead::OutOfRange;
        v = 0;
    } else if (result.ec != std::errc() || result.ptr != digits.data() + digits.size()) {
        return NumberRead::NotANumber;
    }
    if (std::fabs(v) > double(std::numeric_limits<float>::max()))
        return NumberRead::OutOfRange;
    *value = v;
    return NumberRead::Ok;
}

} // namespace Tactiko
