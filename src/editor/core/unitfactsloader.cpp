// SPDX-License-Identifier: GPL-3.0-or-later
#include "unitfactsloader.h"

#include <memory>

namespace Tactiko {

// Stops any read still running, so the worker thread has ended before this object goes away.
UnitFactsLoader::~UnitFactsLoader()
{
    stop();
}

void UnitFactsLoader::stop()
{
    if (!m_worker)
        return;
    // The finished handler is disconnected before the wait, so the result of this read is dropped
    // as start() promises, and the handler does not clear m_worker. After the wait the thread has
    // ended and can be deleted directly.
    QThread *worker = m_worker;
    disconnect(worker, nullptr, this, nullptr);
    worker->wait();
    delete worker;
    m_worker = nullptr;
}

QList<UnitFacts> UnitFactsLoader::readNow(const QStringList &fbiPaths, const QString &cachePath)
{
    UnitFactsCache cache;
    cache.load(cachePath);
    QList<UnitFacts> facts = cache.factsOf(fbiPaths);
    // The cache file is rewritten when any unit file had to be read afresh, or when its entry
    // count differs from the number of paths asked for.
    if (cache.filesRead() > 0 || cache.size() != fbiPaths.size())
        cache.save(cachePath); // a failed save only costs a slower next start
    return facts;
}

void UnitFactsLoader::start(const UnitTable &table, const QString &cachePath)
{
    stop();
    QStringList paths;
    paths.reserve(table.size());
    for (const UnitRecord &r : table)
        paths.append(r.FbiPath);
    auto result = std::make_shared<QList<UnitFacts>>();
    // The result lives in a shared pointer held by both the thread's function and the finished
    // handler, so it outlives whichever of them ends first.
    m_worker = QThread::create([paths, cachePath, result] { *result = readNow(paths, cachePath); });
    // finished is emitted from the worker thread. Because `this` is the context, the handler runs
    // on this object's thread, where it hands the facts over.
    connect(m_worker, &QThread::finished, this, [this, result] {
        m_worker->deleteLater();
        m_worker = nullptr;
        emit loaded(*result);
    });
    m_worker->start(QThread::LowPriority);
}

} // namespace Tactiko
