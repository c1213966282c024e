// SPDX-License-Identifier: GPL-3.0-or-later
#include "hpiutil.h"

#include "hpiarchive.h"

#include <QDir>
#include <QHash>
#include <QMutex>

#include <algorithm>
#include <cstring>
#include <memory>

namespace Tactiko {

namespace {

    // The handle table shared by every HPI function, with one mutex for all access.
    struct Registry
    {
        QMutex mutex;
        QHash<HpiHandle, std::shared_ptr<const HpiArchive>> open;
        HpiHandle last = 0;
    };

    Registry &registry()
    {
        static Registry r;
        return r;
    }

    // Returns a copy of the shared pointer taken under the lock, so an archive that HPIClose()
    // drops meanwhile stays alive until the caller is done with it. An unknown handle yields null.
    std::shared_ptr<const HpiArchive> archiveOf(HpiHandle handle)
    {
        Registry &r = registry();
        const QMutexLocker lock(&r.mutex);
        return r.open.value(handle);
    }

    QString noHandle(HpiHandle handle)
    {
        return QStringLiteral("No archive is open under the handle %1.").arg(handle);
    }

} // namespace

HpiHandle HPIOpen(const QString &archivePath, QString *error, QStringList *warnings, QList<HpiRefusal> *refused)
{
    // The archive is opened before the lock is taken, so a slow open does not hold up calls on
    // other handles.
    auto archive = std::make_shared<HpiArchive>();
    if (!archive->open(archivePath, error))
        return 0;
    if (refused)
        *refused = archive->refusedEntries();
    // When refused entries are returned on their own, the warnings leave out the refusal texts, so
    // nothing is told twice.
    if (warnings)
        *warnings = refused ? archive->warnings() : archive->refusals() + archive->warnings();
    Registry &r = registry();
    const QMutexLocker lock(&r.mutex);
    // Handles skip 0, which means failure, and any value still in use once the counter wraps
    // around.
    do
        ++r.last;
    while (r.last == 0 || r.open.contains(r.last));
    r.open.insert(r.last, std::move(archive));
    return r.last;
}

quint32 HPIGetFiles(HpiHandle handle, quint32 position, HpiNameBuffer &name, qint32 &type, qint32 &size)
{
    const auto archive = archiveOf(handle);
    // position is the index to read; the return value is the next position, and 0 means a bad
    // handle or the end of the list.
    if (!archive || position >= quint32(archive->entries().size()))
        return 0;
    const HpiEntry &entry = archive->entries()[position];
    const QByteArray path = entry.path.toLatin1();
    // The Latin-1 path is cut short to fit the buffer, leaving room for the closing NUL.
    const size_t length = std::min<size_t>(size_t(path.size()), name.size() - 1);
    std::memcpy(name.data(), path.constData(), length);
    name[length] = '\0';
    type = entry.folder ? 1 : 0;
    size = qint32(entry.size);
    return position + 1;
}

qint32 HPIExtractFile(
    HpiHandle handle, const QString &entryPath, const QString &destination, QString *error, bool sync, HpiFault *fault)
{
    // Preset so that every early return carries a fault; extractToFile() may then set a more
    // precise one.
    if (fault)
        *fault = HpiFault::ArchiveUnreadable;
    const auto archive = archiveOf(handle);
    if (!archive) {
        if (error)
            *error = noHandle(handle);
        return 0;
    }
    const qsizetype index = archive->indexOf(entryPath);
    if (index < 0) {
        if (error)
            *error = QStringLiteral("Cannot extract \"%1\" from the archive \"%2\": there is no such entry")
                         .arg(entryPath, QDir::toNativeSeparators(archive->path()));
        return 0;
    }
    return archive->extractToFile(index, destination, error, sync, fault) ? 1 : 0;
}

std::optional<QByteArray> HPIReadFile(HpiHandle handle, const QString &entryPath, qint64 maxSize, QString *error)
{
    const auto archive = archiveOf(handle);
    if (!archive) {
        if (error)
            *error = noHandle(handle);
        return std::nullopt;
    }
    const qsizetype index = archive->indexOf(entryPath);
    if (index < 0) {
        if (error)
            *error = QStringLiteral("Cannot extract \"%1\" from the archive \"%2\": there is no such entry")
                         .arg(entryPath, QDir::toNativeSeparators(archive->path()));
        return std::nullopt;
    }
    return archive->read(index, maxSize, error);
}

qint32 HPIClose(HpiHandle handle)
{
    Registry &r = registry();
    const QMutexLocker lock(&r.mutex);
    // Returns 1 only when the handle was open. Removing it drops the registry's reference.
    return r.open.remove(handle) ? 1 : 0;
}

QString TrimAtNull(const QString &text)
{
    // Only when there is no NUL are trailing spaces trimmed: "ab \0x" gives "ab ", while "ab  "
    // gives "ab".
    const qsizetype nul = text.indexOf(QChar(0));
    if (nul >= 0)
        return text.left(nul);
    qsizetype end = text.size();
    while (end > 0 && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.left(end);
}

} // namespace Tactiko
