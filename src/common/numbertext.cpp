#include "numbertext.h"

#include <QRegularExpression>

#include <charconv>
#include <cmath>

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

} // namespace Tactiko
