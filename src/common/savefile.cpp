#include "savefile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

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

bool saveFileAtomically(const QString &path, const QByteArray &contents, QString *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    if (!ensureFolder(folder, error))
        return false;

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
