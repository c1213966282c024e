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
bool UnitValues::write(const QString &section, const QString &key, const QString &value, QString *error)
{
    const QString path = unitInfoPath();
    const FolderLock lock = FolderLock::forFileIn(path, m_lockFailed ? 0 : FolderLock::editWaitMs());
    m_lockFailed = !lock.isLocked();
    return lock.ok(error) && Ini::write(path, section, key, value, error);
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

QString keyOf(UnitField field)
{
    switch (field) {
    case UnitField::Weight:
        return QStringLiteral("Weight");
    case UnitField::Limit:
        return QStringLiteral("Limit");
    case UnitField::BuildMe:
        return QStringLiteral("BuildMe");
    case UnitField::IncludeMe:
        return QStringLiteral("IncludeMe");
    }
    return {};
}

QString fieldText(const UnitRecord &record, UnitField field)
{
    switch (field) {
    case UnitField::Weight:
        return record.Weight;
    case UnitField::Limit:
        return record.Limit;
    case UnitField::BuildMe:
        return QString::number(record.BuildMe);
    case UnitField::IncludeMe:
        return QString::number(record.IncludeMe);
    }
    return {};
}

// The record takes the new value whether or not the file could be written:
// the tile shows it, and the failure is reported.
bool UnitValues::setField(int unit, const QString &section, UnitField field, const QString &text, QString *error)
{
    const bool ok = write(section, keyOf(field), text, error);
    if (UnitRecord *r = record(unit)) {
        switch (field) {
        case UnitField::Weight:
            r->Weight = text;
            break;
        case UnitField::Limit:
            r->Limit = text;
            break;
        case UnitField::BuildMe:
            r->BuildMe = text.trimmed().toInt();
            break;
        case UnitField::IncludeMe:
            r->IncludeMe = text.trimmed().toInt();
            break;
        }
    }
    return announce(unit, ok);
}

QString UnitValues::summaryText(const QString &unitName, int weightPosition, int limitPosition, QChar decimalPoint)
{
    const QString name = unitName.isEmpty() ? unitName : unitName.chopped(1);
    return name + QLatin1String("\r\n\r\nWeight: ") + shortestDecimal(weightPosition * 0.1, decimalPoint)
           + QLatin1String("\r\nLimit: ") + QString::number(limitPosition);
}

} // namespace Tactiko
