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
#endif

namespace {

    // What is in the place of the file to be written.
    enum class Target {
        Replaceable, // a regular file, or nothing yet
        Folder,
        Direct, // a FIFO or this process's own terminal: written into directly
        Refused, // a device or another special file
    };

    // A target that exists and is no regular file is never replaced: a rename
    // would put a regular file in the place of a FIFO or a device node.
    Target targetOf(const QString &path)
    {
        // A folder in the way is refused in the same words on every system.
        if (QFileInfo(path).isDir())
            return Target::Folder;
#ifdef Q_OS_UNIX
        struct stat target;
        if (::stat(QFile::encodeName(path).constData(), &target) != 0 || S_ISREG(target.st_mode))
            return Target::Replaceable;
        if (S_ISDIR(target.st_mode))
            return Target::Folder;
        if (S_ISFIFO(target.st_mode) || (S_ISCHR(target.st_mode) && isOwnOutput(target)))
            return Target::Direct;
        return Target::Refused;
#else
        return Target::Replaceable;
#endif
    }

#ifdef Q_OS_UNIX
    // Opens a FIFO or a terminal for writing and hands it to `writeContents`.
    // A reader that goes away must give an error here, not end the process.
    bool writeDirectly(const QString &path, const ContentsWriter &writeContents, QString *reason)
    {
        struct sigaction ignore = {}, previous = {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGPIPE, &ignore, &previous);
        int fd;
        do
            fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        while (fd < 0 && errno == EINTR);
        bool ok = false;
        if (fd < 0) {
            *reason = QString::fromLocal8Bit(strerror(errno));
        } else {
            QFile file;
            if (file.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
                ok = writeContents(file, reason);
                file.close();
                if (ok && file.error() != QFileDevice::NoError) {
                    *reason = file.errorString();
                    ok = false;
                }
            } else {
                ::close(fd);
                *reason = file.errorString();
            }
        }
        ::sigaction(SIGPIPE, &previous, nullptr);
        return ok;
    }

    // A temporary file in the same folder, renamed over the target: atomic, but
    // without the sync to disk that QSaveFile always does.
    bool replaceWithoutSync(const QString &path, const QString &folder, const ContentsWriter &writeContents,
        QString *reason)
    {
        QTemporaryFile temp(folder + QLatin1String("/.tactiko-XXXXXX"));
        if (!openTemporary(temp)) {
            *reason = temp.errorString();
            return false;
        }
        if (!writeContents(temp, reason)) // the temporary file goes with `temp`
            return false;
        temp.setPermissions(
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
            *reason = QString::fromLocal8Bit(strerror(errno));
            return false;
        }
        temp.setAutoRemove(false);
        return true;
    }
#endif

    bool replaceWithSync(const QString &path, const ContentsWriter &writeContents, QString *reason)
    {
        QSaveFile file(path);
        // Unbuffered: a buffered QSaveFile only writes at close(), and an error
        // there (a full disk) does not stop commit() from replacing the target.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            *reason = file.errorString();
            return false;
        }
        if (!writeContents(file, reason)) {
            file.cancelWriting();
            return false;
        }
        // commit() syncs and renames; it keeps the old file when a write failed.
        if (file.error() != QFileDevice::NoError || !file.commit()) {
            *reason = file.errorString();
            return false;
        }
        return true;
    }

} // namespace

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

bool saveFileAtomically(
    const QString &path, const ContentsWriter &writeContents, QString *error, bool sync, QString *reason)
{
    QString why;
    auto outcome = [&](bool ok) {
        // A writer that gave up for a cause of its own has reported it.
        if (ok || why.isEmpty())
            return ok;
        if (reason)
            *reason = why;
        if (error)
            *error = QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(path), why);
        return false;
    };
    switch (targetOf(path)) {
    case Target::Folder:
        why = QStringLiteral("it is a folder.");
        return outcome(false);
    case Target::Refused:
        why = QStringLiteral("it is a device or another special file, not a regular file; nothing was written to it.");
        return outcome(false);
    case Target::Direct:
#ifdef Q_OS_UNIX
        return outcome(writeDirectly(path, writeContents, &why));
#else
        break; // never: this system has no such targets
#endif
    case Target::Replaceable:
        break;
    }
    const QString folder = QFileInfo(path).absolutePath();
    QString folderError;
    if (!ensureFolder(folder, &folderError)) {
        if (reason)
            *reason = folderError;
        if (error)
            *error = folderError;
        return false;
    }
#ifdef Q_OS_UNIX
    if (!sync)
        return outcome(replaceWithoutSync(path, folder, writeContents, &why));
#else
    Q_UNUSED(sync); // QSaveFile always syncs
#endif
    return outcome(replaceWithSync(path, writeContents, &why));
}

bool saveFileAtomically(const QString &path, const QByteArray &contents, QString *error, bool sync)
{
    return saveFileAtomically(
        path, [&contents](QFileDevice &file, QString *reason) { return writeAll(file, contents, reason); }, error,
        sync);
}

} // namespace Tactiko
