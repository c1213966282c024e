#include "numbertext.h"

#include <QRegularExpression>

#include <cmath>
#include <cstdio>

namespace Tactiko {

QString shortestDecimal(double value, QChar decimalPoint)
{
    if (!std::isfinite(value))
        return QStringLiteral("0");
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    QString text = QString::fromLatin1(buffer);
    if (text.contains(QLatin1Char('e'))) {
        // Rare magnitudes: fixed notation, rounded to 15 significant digits.
        const int exponent = int(std::floor(std::log10(std::fabs(value))));
        const int decimals = std::max(0, 14 - exponent);
        std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
        text = QString::fromLatin1(buffer);
        if (text.contains(QLatin1Char('.'))) {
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
