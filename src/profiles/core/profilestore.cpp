// SPDX-License-Identifier: GPL-3.0-or-later
#include "profilestore.h"

#include "common/filenames.h"
#include "common/savefile.h"
#include "common/textfile.h"
#include "unitdb/core/inifile.h"
#include "unitdb/core/unittable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace Tactiko {

namespace {

// Copies a file's bytes through the atomic save: the target is either the old
// file or the whole new one.
bool copyFile(const QString &from, const QString &to, QString *error)
{
    QByteArray bytes;
    // On a failed read the function returns before any save, so `to` keeps its old contents.
    if (!readFileBytes(from, &bytes, error))
        return false;
    return saveFileAtomically(to, bytes, error);
}

} // namespace

ProfileStore::ProfileStore(const DataFolder &data)
    : m_data(data)
{
}

QString ProfileStore::folder() const
{
    return m_data.profilesDir();
}

bool ProfileStore::ensureFolder(QString *error) const
{
    return Tactiko::ensureFolder(folder(), error);
}

QStringList ProfileStore::files() const
{
    return unitsFolderListing(folder());
}

QStringList ProfileStore::names() const
{
    QStringList list;
    const QStringList all = files();
    for (const QString &file : all)
        list.append(nameOfFile(file));
    return list;
}

// Chops any last four characters, not only ".dat": "Tanks.DAT" gives "Tanks" and "x.pro" gives
// "x".
QString ProfileStore::nameOfFile(const QString &fileName)
{
    // A name of four characters or fewer is listed whole, never as "".
    return fileName.size() > 4 ? fileName.chopped(4) : fileName;
}

QString ProfileStore::invalidNameReason(const QString &name)
{
    // Only what would make the name point elsewhere than one file of the
    // profiles folder is refused; blanks and other punctuation are fine.
    if (name.trimmed().isEmpty())
        return QStringLiteral("the name is empty");
    // Neither holds a refused character outside Windows, yet each would name a folder rather than
    // a file in the profiles folder.
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("\"%1\" is not a name").arg(name);
#ifdef Q_OS_WIN
    // Windows also refuses these in file names; elsewhere only the two separators are refused.
    const QString refused = QStringLiteral("/\\:*?\"<>|");
#else
    const QString refused = QStringLiteral("/\\");
#endif
    for (const QChar c : name) {
        // Control characters and DEL are shown as \x and two hex digits, so a tab becomes "\x09"
        // and the message stays printable.
        if (c.unicode() < 32 || c.unicode() == 0x7F || refused.contains(c))
            return QStringLiteral("the name holds the character \"%1\", which cannot stand in a file name")
                .arg(c.unicode() < 32 || c.unicode() == 0x7F
                        ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                        : QString(c));
    }
#ifdef Q_OS_WIN
    // Windows drops a trailing dot or blank from file names, so "Tanks." would open the file of
    // "Tanks".
    if (name.endsWith(QLatin1Char('.')) || name.endsWith(QLatin1Char(' ')))
        return QStringLiteral("the name ends with a dot or a blank");
#endif
    return QString();
}

QString ProfileStore::pathOf(const QString &name) const
{
    // The name is not checked here; save, load and remove call invalidNameReason before using the
    // path.
    return resolveNoCase(folder(), name + QLatin1String(".dat"));
}

QString ProfileStore::listedName(const QString &name) const
{
    // Takes the file name of the resolved path, so an existing file's spelling wins; with no such
    // file this gives `name` back.
    return nameOfFile(QFileInfo(pathOf(name)).fileName());
}

bool ProfileStore::save(const QString &name, QString *error) const
{
    const QString reason = invalidNameReason(name);
    if (!reason.isEmpty()) {
        if (error)
            *error = QStringLiteral("Cannot save the profile \"%1\": %2.").arg(name, reason);
        return false;
    }
    return copyFile(m_data.unitInfoPath(), pathOf(name), error);
}

bool ProfileStore::loadFile(const QString &file, QString *error) const
{
    const bool ok = copyFile(file, m_data.unitInfoPath(), error);
    // Done whether or not the copy succeeded, so nothing kept from the old file outlives a load.
    Ini::clearCache();
    return ok;
}

bool ProfileStore::load(const QString &name, QString *error) const
{
    const QString reason = invalidNameReason(name);
    if (!reason.isEmpty()) {
        if (error)
            *error = QStringLiteral("Cannot load the profile \"%1\": %2.").arg(name, reason);
        return false;
    }
    return loadFile(pathOf(name), error);
}

bool ProfileStore::remove(const QString &name, QString *error) const
{
    const QString reason = invalidNameReason(name);
    QFile file(pathOf(name));
    // A bad name and a missing file are refused with different texts, and the missing-file text
    // shows the resolved path.
    if (!reason.isEmpty() || !file.exists()) {
        if (error)
            *error = reason.isEmpty() ? QStringLiteral("The profile file \"%1\" does not exist.")
                                            .arg(QDir::toNativeSeparators(pathOf(name)))
                                      : QStringLiteral("Cannot remove the profile \"%1\": %2.").arg(name, reason);
        return false;
    }
    // Only QFile's own error text is given, after the native path.
    if (!file.remove()) {
        if (error)
            *error = QStringLiteral("Cannot remove \"%1\": %2").arg(QDir::toNativeSeparators(file.fileName()),
                                                                   file.errorString());
        return false;
    }
    return true;
}

bool ProfileStore::deleteUnitDatabase(QString *error) const
{
    // Every spelling goes: one left behind would be found again by the next
    // lookup and would hold the old values.
    Ini::clearCache();
    const QStringList spellings = spellingsNoCase(m_data.root(), QStringLiteral("UnitInfo.dat"));
    // Stops at the first file that cannot be removed, and the spellings removed before it stay
    // removed. With no spelling found the loop is empty and the call succeeds.
    for (const QString &path : spellings) {
        QFile file(path);
        if (!file.remove()) {
            if (error)
                *error = QStringLiteral("Cannot delete \"%1\": %2")
                             .arg(QDir::toNativeSeparators(path), file.errorString());
            return false;
        }
    }
    return true;
}

bool ProfileStore::exportTo(const QString &target, QString *error) const
{
    // Unlike save, the target is any path the caller chose, with no name check, no ".dat" and no
    // case-insensitive lookup.
    return copyFile(m_data.unitInfoPath(), target, error);
}

} // namespace Tactiko
