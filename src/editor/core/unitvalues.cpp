#include "unitvalues.h"

#include "common/numbertext.h"
#include "unitchanges.h"
#include "unitdb/core/inifile.h"

namespace Tactiko {

UnitRecord *UnitValues::record(int unit)
{
    return unit >= 0 && unit < m_table.size() ? &m_table[unit] : nullptr;
}

bool UnitValues::announce(int unit, bool ok)
{
    if (m_changes && record(unit))
        emit m_changes->unitChanged(unit);
    return ok;
}

bool UnitValues::setLimit(int unit, const QString &section, int position, QString *error)
{
    if (UnitRecord *r = record(unit))
        r->Limit = QString::number(position);
    return announce(unit,
                    Ini::write(unitInfoPath(), section, QStringLiteral("Limit"), QString::number(position), error));
}

bool UnitValues::setWeight(int unit, const QString &section, int position, QString *error)
{
    const bool ok = Ini::write(unitInfoPath(), section, QStringLiteral("Weight"), QString::number(position), error);
    if (UnitRecord *r = record(unit))
        r->Weight = QString::number(position);
    return announce(unit, ok);
}

bool UnitValues::setBuildMe(int unit, const QString &section, int value, QString *error)
{
    const bool ok = Ini::write(unitInfoPath(), section, QStringLiteral("BuildMe"), QString::number(value), error);
    if (UnitRecord *r = record(unit))
        r->BuildMe = value;
    return announce(unit, ok);
}

bool UnitValues::setIncludeMe(int unit, const QString &section, int value, QString *error)
{
    const bool ok = Ini::write(unitInfoPath(), section, QStringLiteral("IncludeMe"), QString::number(value), error);
    if (UnitRecord *r = record(unit))
        r->IncludeMe = value;
    return announce(unit, ok);
}

QString UnitValues::summaryText(const QString &unitName, int weightPosition, int limitPosition, QChar decimalPoint)
{
    const QString name = unitName.isEmpty() ? unitName : unitName.chopped(1);
    return name + QLatin1String("\r\n\r\nWeight: ") + shortestDecimal(weightPosition * 0.1, decimalPoint)
           + QLatin1String("\r\nLimit: ") + QString::number(limitPosition);
}

} // namespace Tactiko
