// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

namespace Tactiko {

/// The one signal of a changed unit value. Every write-through of a unit's
/// Weight, Limit, BuildMe or IncludeMe (UnitValues) announces it here, so that
/// every view of the unit table (tiles, the unit table window) shows the new
/// value, whichever view made the change.
class UnitChanges : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    /// The values of the unit at table position `unit` changed.
    void unitChanged(int unit);
    /// The unit at table position `unit` moved to another category (its
    /// record's TedClass changed); unitChanged follows.
    void unitMoved(int unit);
    /// Keys of a section of the unit database file other than a unit's
    /// changed ("AIProperties", "AdvancedWeights").
    void sectionChanged(const QString &section);
};

} // namespace Tactiko
