// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "unitdb/core/unitfacts.h"
#include "unitdb/core/unitrecord.h"

#include <QObject>
#include <QPointer>
#include <QThread>

namespace Tactiko {

/// Reads the facts of every unit file of a unit table through the facts cache
/// file, on a worker thread, and hands them over on the thread that started
/// the read. The cache file is brought up to date afterwards.
class UnitFactsLoader : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~UnitFactsLoader() override;

    /// Starts reading the facts of `table`'s unit files (by table position).
    /// A read already running is finished first and its result dropped.
    void start(const UnitTable &table, const QString &cachePath);
    /// Reads at once, on the calling thread.
    static QList<UnitFacts> readNow(const QStringList &fbiPaths, const QString &cachePath);
    bool isRunning() const { return m_worker != nullptr; }

signals:
    void loaded(const QList<UnitFacts> &facts);

private:
    void stop();
    QPointer<QThread> m_worker;
};

} // namespace Tactiko
