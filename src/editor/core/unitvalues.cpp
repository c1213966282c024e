#include "unitvalues.h"

#include "common/folderlock.h"
#include "common/numbertext.h"
#include "unitchanges.h"
#include "unitdb/core/inifile.h"

namespace Tactiko {

// Each edit writes under the data folder's lock, so that it cannot land in the
// middle of another program's load or build and be undone by it (or undo it).
// While another program holds the lock, the first edit waits a moment and the
// ones after it fail at once, until one succeeds again.
bool UnitValues::write(const QString &section, const QString &key, int value, QString *error)
{
    const QString path = unitInfoPath();
    const FolderLock lock = FolderLock::forFileIn(path, m_lockFailed ? 0 : FolderLock::editWaitMs());
    m_lockFailed = !lock.isLocked();
    return lock.ok(error) && Ini::write(path, section, key, QString::number(value), error);
}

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
    return announce(unit, write(section, QStringLiteral("Limit"), position, error));
}

bool UnitValues::setWeight(int unit, const QString &section, int position, QString *error)
{
    const bool ok = write(section, QStringLiteral("Weight"), position, error);
    if (UnitRecord *r = record(unit))
        r->Weight = QString::number(position);
    return announce(unit, ok);
}

bool UnitValues::setBuildMe(int unit, const QString &section, int value, QString *error)
{
    const bool ok = write(section, QStringLiteral("BuildMe"), value, error);
    if (UnitRecord *r = record(unit))
        r->BuildMe = value;
    return announce(unit, ok);
}

bool UnitValues::setIncludeMe(int unit, const QString &section, int value, QString *error)
{
    const bool ok = write(section, QStringLiteral("IncludeMe"), value, error);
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
