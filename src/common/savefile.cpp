#include "savefile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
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
    if (!temp.open())
        return fail(temp.errorString());
    if (temp.write(contents) != contents.size() || !temp.flush())
        return fail(temp.errorString());
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                        | QFileDevice::ReadOther);
    if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        return fail(QString::fromLocal8Bit(strerror(errno)));
    temp.setAutoRemove(false);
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
    const QString folder = QFileInfo(path).absolutePath();
    if (!ensureFolder(folder, error))
        return false;
#ifdef Q_OS_UNIX
    if (!sync)
        return saveWithoutSync(path, folder, contents, error);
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
    if (file.write(contents) != contents.size() || file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    // commit() syncs and renames; it keeps the old file when a write failed.
    if (!file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write \"%1\": %2")
                         .arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    return true;
}

} // namespace Tactiko
