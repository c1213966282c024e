// SPDX-License-Identifier: GPL-3.0-or-later
#include "unitvalues.h"

#include "common/folderlock.h"
#include "common/numbertext.h"
#include "unitchanges.h"
#include "unitdb/core/inifile.h"

#include <cmath>
#include <functional>
#include <optional>

namespace Tactiko {

// Each edit writes under the data folder's lock, so that it cannot land in the
// middle of another program's load or build and be undone by it (or undo it).
// While another program holds the lock, the first edit waits a moment and the
// ones after it fail at once, until one succeeds again.
bool UnitValues::write(const QString &section, const QString &key, const QString &value, QString *error)
{
    const QString path = unitInfoPath();
    const FolderLock lock = FolderLock::forFileIn(path, m_lockFailed ? 0 : FolderLock::editWaitMs());
    // Set before the file is written, so a lock that was taken ends the no-wait mode even when the
    // write itself then fails.
    m_lockFailed = !lock.isLocked();
    // When the lock is refused, lock.ok decides the result and Ini::write is never called.
    return lock.ok(error) && Ini::write(path, section, key, value, error);
}

UnitRecord *UnitValues::record(int unit)
{
    // A position outside the table gives null, so an index kept from before the table shrank
    // touches no record.
    return unit >= 0 && unit < m_table.size() ? &m_table[unit] : nullptr;
}

bool UnitValues::announce(int unit, bool ok)
{
    // Nothing is announced for a unit outside the table, or when no UnitChanges is set or it has
    // been deleted (the QPointer is then null); the write's result passes through either way.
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
    // Reached only for a value outside the four enum cases, giving an empty key.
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
    // The file is written before the record changes; a failed write still updates the record and
    // still announces the unit.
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
            // The trimmed text's whole number; a text that is no whole number gives 0, as
            // QString::toInt does on failure.
            r->BuildMe = text.trimmed().toInt();
            break;
        case UnitField::IncludeMe:
            r->IncludeMe = text.trimmed().toInt();
            break;
        }
    }
    return announce(unit, ok);
}

QString UnitValues::summaryText(
    const QString &unitName, const QString &storedWeight, const QString &storedLimit, QChar decimalPoint)
{
    // chopped(1) drops the last character; the empty check keeps chopped from being called on an
    // empty name.
    const QString name = unitName.isEmpty() ? unitName : unitName.chopped(1);
    const std::optional<double> limit = readStoredNumber(storedLimit);
    const QString weightLine = QLatin1String("Weight: ") + weightShown(storedWeight, decimalPoint);
    const QString limitLine
        = QLatin1String("Limit: ") + (limit ? shortestDecimal(*limit, decimalPoint) : storedLimit.trimmed());
    const QString crlf = QStringLiteral("\r\n");
    // Either form has four lines: for "15" tenths the note takes the blank line's place, giving
    // the name, "Weight: 1.5", "(game reads 1)" and the limit line.
    if (weightAboveOne(storedWeight))
        return name + crlf + weightLine + crlf + weightAboveOneNote() + crlf + limitLine;
    return name + crlf + crlf + weightLine + crlf + limitLine;
}

QString UnitValues::summaryText(const QString &unitName, int weightPosition, int limitPosition, QChar decimalPoint)
{
    // The positions are turned into decimal texts and shown by the overload for stored texts.
    return summaryText(unitName, QString::number(weightPosition), QString::number(limitPosition), decimalPoint);
}

// --- the weight scale and typed values -----------------------------------------

int TileSettings::weightPosition(const QString &storedWeight) const
{
    const std::optional<double> tenths = readStoredNumber(storedWeight);
    // No number, zero and negative weights all give position 0.
    if (!tenths || *tenths <= 0)
        return 0;
    // Far beyond any slider: kept in range of an int.
    const double position = std::min(weightHundredths ? *tenths * 10 : *tenths, 1e9);
    return int(std::lround(position));
}

QString TileSettings::storedWeight(int position) const
{
    // In hundredths, position 5 stores "0.5" tenths; in tenths the position is stored as it is.
    return weightHundredths ? shortestDecimal(position / 10.0) : QString::number(position);
}

namespace {

    // The steps of a typed value (its number times `perUnit`, rounded), or
    // why it is refused.
    ValueEntry readEntry(const QString &typed, double perUnit, int maximumSteps, const QString &what,
        const QString &range, const std::function<QString(qint64)> &storedOf)
    {
        ValueEntry entry;
        QString text = typed.trimmed();
        // A comma becomes a point before reading, so "0,5" and "0.5" read alike.
        text.replace(QLatin1Char(','), QLatin1Char('.'));
        const std::optional<double> number = readStoredNumber(text);
        if (!number) {
            entry.problem
                = QStringLiteral("\"%1\" is not a number: %2 runs from %3.").arg(typed.trimmed(), what, range);
            return entry;
        }
        // The number is rounded to whole steps: a weight of 0.46 with perUnit 10 gives 4.6, which
        // rounds to 5 steps.
        const double steps = std::round(*number * perUnit);
        // Written as a negated range test so that a NaN step count is refused as well.
        if (!(steps >= 0 && steps <= maximumSteps)) {
            entry.problem = QStringLiteral("%1 is out of range: %2 runs from %3.").arg(typed.trimmed(), what, range);
            return entry;
        }
        entry.ok = true;
        // The cast is safe here because the step count has already been checked to lie within 0 to
        // maximumSteps.
        entry.stored = storedOf(qint64(steps));
        return entry;
    }

} // namespace

ValueEntry readWeightEntry(const QString &typed, const TileSettings &settings)
{
    const bool hundredths = settings.weightHundredths;
    // With hundredths there are 100 steps per unit: a typed 0.57 gives 57 steps, which
    // storedWeight keeps as "5.7" tenths.
    return readEntry(typed, hundredths ? 100 : 10, settings.weightSliderMaximum(), QStringLiteral("a weight"),
        weightRangeText(settings), [&settings](qint64 steps) { return settings.storedWeight(int(steps)); });
}

ValueEntry readLimitEntry(const QString &typed, const TileSettings &settings)
{
    // A limit step is one whole unit, stored as the plain step count.
    return readEntry(typed, 1, settings.limitMax, QStringLiteral("a limit"), limitRangeText(settings),
        [](qint64 steps) { return QString::number(steps); });
}

QString weightRangeText(const TileSettings &settings, QChar decimalPoint)
{
    if (settings.weightHundredths)
        return QStringLiteral("0 to 1, in steps of %1").arg(shortestDecimal(0.01, decimalPoint));
    // weightMax is in tenths, so the top of the range is weightMax times 0.1: the default of 100
    // reads as "0 to 10".
    return QStringLiteral("0 to %1, in steps of %2")
        .arg(shortestDecimal(settings.weightMax * 0.1, decimalPoint), shortestDecimal(0.1, decimalPoint));
}

QString limitRangeText(const TileSettings &settings)
{
    return QStringLiteral("0 to %1").arg(settings.limitMax);
}

QString weightShown(const QString &storedWeight, QChar decimalPoint)
{
    const std::optional<double> tenths = readStoredNumber(storedWeight);
    return tenths ? shortestDecimal(*tenths * 0.1, decimalPoint) : storedWeight.trimmed();
}

bool weightAboveOne(const QString &storedWeight)
{
    const std::optional<double> tenths = readStoredNumber(storedWeight);
    // Strictly above 10 tenths: a weight of exactly "10" is 1 and gets no note.
    return tenths && *tenths > 10;
}

QString weightAboveOneNote()
{
    return QStringLiteral("(game reads 1)");
}

QString weightAboveOneToolTip()
{
    return QStringLiteral(
        "The game reads a weight above 1 as 1: it multiplies 100 by the weight and keeps at most 100.");
}

} // namespace Tactiko
