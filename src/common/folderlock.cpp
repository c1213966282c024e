// SPDX-License-Identifier: GPL-3.0-or-later
#include "folderlock.h"

#include "savefile.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLockFile>
#include <QMutex>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace Tactiko {

namespace {

    // Another host's data folder lock is never taken over: its owner cannot
    // be checked from here, and a long extraction there holds it for minutes.
    // The wait ends with a message naming it. A live owner on this host is
    // recognised by its process id whatever the age, a dead one is taken over
    // at once.
    constexpr int kDataFolderForeignStaleMs = 0;
    constexpr int kDataFolderWaitMs = 30 * 1000;
    // A lock file that names no owner (empty, as a kill between its creation
    // and its write leaves it, or unreadable) is abandoned once it is older
    // than this: a live writer fills it within microseconds of making it.
    constexpr int kUnnamedGraceMs = 500;

    struct Held
    {
        std::shared_ptr<QLockFile> file;
        int count = 0;
    };

    QMutex &registryMutex()
    {
        static QMutex mutex;
        return mutex;
    }

    QHash<QString, Held> &registry()
    {
        static QHash<QString, Held> held;
        return held;
    }

    std::function<void(const QString &)> &notifier()
    {
        static std::function<void(const QString &)> n;
        return n;
    }

    QString native(const QString &path)
    {
        return QDir::toNativeSeparators(path);
    }

    // "tactiko (process 123 on host x)", or "" when the lock file names nobody.
    QString ownerOf(const QLockFile &lock)
    {
        qint64 pid = 0;
        QString host, program;
        if (!lock.getLockInfo(&pid, &host, &program))
            return QString();
        const QString name = program.isEmpty() ? QStringLiteral("a program") : QFileInfo(program).fileName();
        return host.isEmpty() ? QStringLiteral("%1 (process %2)").arg(name).arg(pid)
                              : QStringLiteral("%1 (process %2 on host %3)").arg(name).arg(pid).arg(host);
    }

    // True when something other than a regular file (or nothing) stands at
    // `path`. One stat call: another program may remove its lock file at any
    // moment, and two separate queries could see it first there and then gone.
    bool isSpecialFile(const QString &path)
    {
#ifdef Q_OS_UNIX
        const QByteArray name = QFile::encodeName(path);
        struct stat st;
        if (::lstat(name.constData(), &st) != 0)
            return false; // nothing there (or gone meanwhile)
        if (!S_ISLNK(st.st_mode))
            return !S_ISREG(st.st_mode);
        // A link counts by what it points at; a dangling one is refused.
        return ::stat(name.constData(), &st) != 0 || !S_ISREG(st.st_mode);
#else
        const QFileInfo info(path);
        return (info.exists() || info.isSymLink()) && !info.isFile();
#endif
    }

    // How long ago the file at `path` was last written, in ms (either way:
    // a clock set back counts as well); -1 when it is gone.
    qint64 ageOf(const QString &path)
    {
        const QFileInfo info(path);
        if (!info.exists())
            return -1;
        return qAbs(info.lastModified().msecsTo(QDateTime::currentDateTime()));
    }

    bool namesOwner(const QLockFile &lock)
    {
        qint64 pid = 0;
        QString host, program;
        return lock.getLockInfo(&pid, &host, &program);
    }

    // Removes the lock file `lock` stands for when it names no owner and is
    // older than kUnnamedGraceMs. Waiters that find it at once take turns
    // under a second lock and look again before removing, so that none of
    // them removes the lock another has just made. Returns true when it was
    // removed.
    bool removeIfUnnamed(QLockFile &lock, const QString &path)
    {
        if (namesOwner(lock) || ageOf(path) < kUnnamedGraceMs)
            return false;
        QLockFile turn(path + QLatin1String(".rmlock"));
        if (!turn.tryLock(0))
            return false;
        return !namesOwner(lock) && ageOf(path) >= kUnnamedGraceMs && lock.removeStaleLockFile();
    }

} // namespace

FolderLock::FolderLock(const QString &folder)
    : FolderLock(folder, dataFolderWaitMs())
{ }

FolderLock::FolderLock(const QString &folder, int waitMs)
{
    QString error;
    if (folder.isEmpty()) {
        m_error = QStringLiteral("Cannot lock the data folder: no folder given.");
        return;
    }
    if (!ensureFolder(folder, &error)) {
        m_error = error;
        return;
    }
    acquire(dataFolderLockFile(folder), waitMs, kDataFolderForeignStaleMs);
}

FolderLock FolderLock::onFile(const QString &lockFile, int waitMs, int foreignStaleMs)
{
    FolderLock lock;
    QString error;
    if (!ensureFolder(QFileInfo(lockFile).absolutePath(), &error))
        lock.m_error = error;
    else
        lock.acquire(lockFile, waitMs, foreignStaleMs);
    return lock;
}

FolderLock FolderLock::forFileIn(const QString &file, int waitMs)
{
    return FolderLock(QFileInfo(file).absolutePath(), waitMs);
}

FolderLock::FolderLock(FolderLock &&other) noexcept
    : m_path(std::move(other.m_path))
    , m_locked(other.m_locked)
    , m_notWritable(other.m_notWritable)
    , m_error(std::move(other.m_error))
{
    other.m_locked = false;
}

FolderLock::~FolderLock()
{
    if (!m_locked)
        return;
    QMutexLocker locker(&registryMutex());
    auto it = registry().find(m_path);
    if (it != registry().end() && --it->count == 0)
        registry().erase(it); // unlocks and removes the lock file
}

bool FolderLock::ok(QString *error) const
{
    if (!m_locked && error)
        *error = m_error;
    return m_locked;
}

QString FolderLock::dataFolderLockFile(const QString &folder)
{
    return QDir(folder).filePath(QStringLiteral(".tactiko.lock"));
}

int FolderLock::dataFolderWaitMs()
{
    bool ok = false;
    const int seconds = qEnvironmentVariableIntValue("TACTIKO_LOCK_WAIT", &ok);
    return ok && seconds >= 0 ? seconds * 1000 : kDataFolderWaitMs;
}

void FolderLock::setWaitNotifier(std::function<void(const QString &)> n)
{
    notifier() = std::move(n);
}

void FolderLock::acquire(const QString &lockFile, int waitMs, int foreignStaleMs)
{
    m_path = QFileInfo(lockFile).absoluteFilePath();
    QMutexLocker locker(&registryMutex());
    auto it = registry().find(m_path);
    if (it != registry().end()) {
        ++it->count;
        m_locked = true;
        return;
    }

    if (isSpecialFile(m_path)) {
        m_error = QStringLiteral("Cannot lock \"%1\": it is a folder or a special file, not a lock file; "
                                 "remove it and try again.")
                      .arg(native(m_path));
        return;
    }

    auto file = std::make_shared<QLockFile>(m_path);
    // QLockFile itself takes over a lock whose owner on this host is gone, and
    // one of another host once it is older than this (0: never).
    file->setStaleLockTime(foreignStaleMs);
    bool locked = file->tryLock(0);
    if (!locked && file->error() == QLockFile::LockFailedError) {
        // Short polls rather than QLockFile's own growing sleeps, under which
        // a waiter can starve while others come and go.
        const QDeadlineTimer deadline(waitMs);
        int pause = 2;
        bool told = false;
        while (!locked && file->error() == QLockFile::LockFailedError) {
            if (removeIfUnnamed(*file, m_path)) {
                locked = file->tryLock(0);
                continue;
            }
            // A lock file that names nobody yet is being made, or was left by
            // a kill: there is nobody to wait for until its grace is over.
            if (!told && (namesOwner(*file) || ageOf(m_path) >= kUnnamedGraceMs)) {
                told = true;
                const QString owner = ownerOf(*file);
                if (notifier())
                    notifier()(QStringLiteral("waiting for \"%1\", held by %2 ...")
                                   .arg(native(m_path), owner.isEmpty() ? QStringLiteral("another program") : owner));
            }
            if (deadline.hasExpired())
                break;
            QThread::msleep(std::min<qint64>(
                QRandomGenerator::global()->bounded(pause, 2 * pause), std::max<qint64>(deadline.remainingTime(), 1)));
            pause = std::min(pause * 2, 25);
            locked = file->tryLock(0);
        }
    }
    if (!locked) {
        switch (file->error()) {
        case QLockFile::LockFailedError: {
            const QString owner = ownerOf(*file);
            m_error = QStringLiteral("\"%1\" is locked by %2; gave up after %3 s. Try again when it has finished, "
                                     "or delete the lock file if no such program runs.")
                          .arg(native(m_path), owner.isEmpty() ? QStringLiteral("another program") : owner)
                          .arg(waitMs / 1000.0);
            break;
        }
        case QLockFile::PermissionError:
            m_notWritable = true;
            m_error
                = QStringLiteral("Cannot create the lock file \"%1\": the folder is not writable.").arg(native(m_path));
            break;
        default: {
            // QLockFile keeps the system's reason to itself (a full disk, a
            // name too long); a file written there tells it.
            const QString reason = folderWriteProblem(QFileInfo(m_path).absolutePath());
            m_error = reason.isEmpty()
                ? QStringLiteral("Cannot create the lock file \"%1\": the folder is missing or not writable, "
                                 "or the name is too long.")
                      .arg(native(m_path))
                : QStringLiteral("Cannot create the lock file \"%1\": %2").arg(native(m_path), reason);
            break;
        }
        }
        return;
    }
    Held held;
    held.file = std::move(file);
    held.count = 1;
    registry().insert(m_path, std::move(held));
    m_locked = true;
}

} // namespace Tactiko
