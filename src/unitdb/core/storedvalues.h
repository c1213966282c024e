// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace Tactiko {

/// One value in which two unit database files differ.
struct StoredValueChange
{
    QString section; // as written in the file that holds it
    QString key;
    // The values as the program reads them: without blanks around them, and
    // a unit's default when the file gives none ("" for other keys).
    QString was; // in the first file
    QString now; // in the second file
};

/// The values in which the unit database file `now` differs from `was`, as
/// the program reads them rather than as bytes: sections and keys match
/// without regard to case (of duplicates the first counts); blanks around a
/// value do not count; a missing section, a missing key and an empty value
/// are alike, and a unit's missing Weight, Limit, BuildMe or IncludeMe reads
/// as the default of a new unit ("0", "0", "1", "1"); two numbers are alike
/// when they are equal ("05" and "5", "9.5" and "9.50"). The "Info" section,
/// which the program writes for itself, does not count. The changes come in
/// the order of `was`, then those of sections only `now` holds; at most
/// `atMost` of them (all when negative).
QList<StoredValueChange> storedValueChanges(const QByteArray &was, const QByteArray &now, qsizetype atMost = -1);

/// True when the two texts are one stored value: equal but for blanks around
/// them, or numbers that are equal.
bool sameStoredValue(const QString &a, const QString &b);

/// Why `bytes` cannot be a unit database file (NUL bytes, no "[section]"
/// holding a "key=value" line), or "" when it can.
QString notUnitDatabaseReason(const QByteArray &bytes);

} // namespace Tactiko
