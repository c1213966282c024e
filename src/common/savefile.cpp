// SPDX-License-Identifier: GPL-3.0-or-later
#include "savefile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Tactiko {

bool ensureFolder(const QString &path, QString *error)
{
    if (QFileInfo(path).isDir())
        return true;
    if (QDir().mkpath(path))
        return true;
    if (error)
        *error = QStringLiteral("Cannot create the folder \"%1\".").arg(QDir::toNativeSeparators(path));
    return false;
}

// Writes all of `contents` to a file opened unbuffered. A disk that fills up
// part-way makes the system write less than asked without saying why; the
// write of the rest then fails with the system's reason ("No space left on
// device"), which goes to `reason`.
static bool writeAll(QFileDevice &file, const QByteArray &contents, QString *reason)
{
    const char *data = contents.constData();
    qint64 left = contents.size();
    while (left > 0) {
        const qint64 written = file.write(data, left);
        if (written <= 0) {
            *reason = file.error() != QFileDevice::NoError ? file.errorString()
                                                           : QStringLiteral("the system took no more bytes.");
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// A temporary file in `folder`, open unbuffered (see writeAll).
static bool openTemporary(QTemporaryFile &temp)
{
    return static_cast<QFile &>(temp).open(QIODevice::ReadWrite | QIODevice::Unbuffered);
}

QString folderWriteProblem(const QString &folder)
{
    QTemporaryFile probe(folder + QLatin1String("/.tactiko-XXXXXX"));
    if (!openTemporary(probe))
        return probe.errorString();
    QString reason;
    if (!writeAll(probe, QByteArray(512, ' '), &reason))
        return reason;
    return QString();
}

#ifdef Q_OS_UNIX
// A temporary file in the same folder, renamed over the target: atomic, but
// without the sync to disk that QSaveFile always does.
static bool saveWithoutSync(const QString &path, const QString &folder, const QByteArray &contents, QString *error)
{
    auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(path), reason);
        return false;
    };
    QTemporaryFile temp(folder + QLatin1String("/.tactiko-XXXXXX"));
    if (!openTemporary(temp))
        return fail(temp.errorString());
    QString reason;
    if (!writeAll(temp, contents, &reason))
        return fail(reason);
    temp.setPermissions(
        QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return fail(QString::fromLocal8Bit(strerror(errno)));
    temp.setAutoRemove(false);
    return true;
}
#endif

#ifdef Q_OS_UNIX
// Whether a character device is the one that this process's standard output
// or error goes to ("/dev/stdout" on a terminal).
static bool isOwnOutput(const struct stat &target)
{
    for (const int fd : { STDOUT_FILENO, STDERR_FILENO }) {
        struct stat own;
        if (::fstat(fd, &own) == 0 && S_ISCHR(own.st_mode) && own.st_rdev == target.st_rdev)
            return true;
    }
    return false;
}

// A target that exists and is no regular file is never replaced: a rename
// would put a regular file in the place of a FIFO or a device node. A FIFO
// and this process's own terminal are written into directly; anything else
// is refused. Returns false when `path` is a regular file or does not exist,
// with `handled` false; otherwise sets `handled` and returns the outcome.
static bool writeSpecialFile(const QString &path, const QByteArray &contents, QString *error, bool *handled)
{
    *handled = false;
    const QByteArray name = QFile::encodeName(path);
    struct stat target;
    if (::stat(name.constData(), &target) != 0 || S_ISREG(target.st_mode))
        return false;
    *handled = true;
    auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(path), reason);
        return false;
    };
    if (S_ISDIR(target.st_mode))
        return fail(QStringLiteral("it is a folder."));
    const bool direct = S_ISFIFO(target.st_mode) || (S_ISCHR(target.st_mode) && isOwnOutput(target));
    if (!direct) {
        return fail(QStringLiteral("it is a device or another special file, not a regular file; nothing was "
                                   "written to it."));
    }

    // A reader that goes away must give an error here, not end the process.
    struct sigaction ignore = {}, previous = {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ::sigaction(SIGPIPE, &ignore, &previous);
    QString reason;
    int fd;
    do
        fd = ::open(name.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        reason = QString::fromLocal8Bit(strerror(errno));
    } else {
        const char *data = contents.constData();
        qsizetype left = contents.size();
        while (left > 0) {
            const ssize_t written = ::write(fd, data, size_t(left));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                reason = QString::fromLocal8Bit(strerror(written < 0 ? errno : EIO));
                break;
            }
            data += written;
            left -= written;
        }
        if (::close(fd) != 0 && reason.isEmpty() && errno != EINTR)
            reason = QString::fromLocal8Bit(strerror(errno));
    }
    ::sigaction(SIGPIPE, &previous, nullptr);
    if (!reason.isEmpty())
        return fail(reason);
    return true;
}
#endif

bool syncFileSystem(const QString &folder)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
#ifdef Q_OS_LINUX
    const bool ok = ::syncfs(fd) == 0;
#else
    ::sync();
    const bool ok = true;
#endif
    ::close(fd);
    return ok;
#else
    Q_UNUSED(folder);
    return true;
#endif
}

bool saveFileAtomically(const QString &path, const QByteArray &contents, QString *error, bool sync)
{
    // A folder in the way is refused in the same words on every system.
    if (QFileInfo(path).isDir()) {
        if (error)
            *error = QStringLiteral("Cannot write \"%1\": it is a folder.").arg(QDir::toNativeSeparators(path));
        return false;
    }
#ifdef Q_OS_UNIX
    bool special = false;
    const bool written = writeSpecialFile(path, contents, error, &special);
    if (special)
        return written;
#endif
    const QString folder = QFileInfo(path).absolutePath();
    if (!ensureFolder(folder, error))
        return false;
#ifdef Q_OS_UNIX
    if (!sync)
        return saveWithoutSync(path, folder, contents, error);
#else
    Q_UNUSED(sync); // QSaveFile below always syncs
#endif

    QSaveFile file(path);
    auto fail = [&](const QString &reason) {
        file.cancelWriting();
        if (error)
            *error = QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(path), reason);
        return false;
    };
    // Unbuffered: a buffered QSaveFile only writes at close(), and an error
    // there (a full disk) does not stop commit() from replacing the target.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return fail(file.errorString());
    QString reason;
    if (!writeAll(file, contents, &reason))
        return fail(reason);
    // commit() syncs and renames; it keeps the old file when a write failed.
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

} // namespace Tactiko
