// SPDX-License-Identifier: GPL-3.0-or-later
#include "profileactions.h"

#include "common/folderlock.h"
#include "common/savefile.h"
#include "common/settings.h"
#include "common/textfile.h"
#include "profilestore.h"
#include "unitdb/core/inifile.h"
#include "unitdb/core/storedvalues.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace Tactiko::ProfileActions {

namespace {

    bool setCurrent(const QString &name, QString *error)
    {
        return Settings::set(Settings::Key::LastProfile, name, error);
    }

    bool skipChooserAtRestart(QString *error)
    {
        return Settings::set(Settings::Key::ShowLoad, QStringLiteral("0"), error);
    }

    // Replaces the unit database file by `replace` and makes `name` the current
    // profile, so that the pair never disagrees: "lastprofile" is cleared first
    // (no current profile: Save has nowhere to write), then the file is replaced,
    // then the new name is set. A kill or failure in between leaves no current
    // profile, never one that names other values; a failure after the file was
    // replaced puts the old file and the old name back. `name` null: the current
    // profile stays as it was (the Profile Manager's Load).
    bool replaceUnitDatabase(
        const DataFolder &data, const QString &name, const std::function<bool(QString *)> &replace, QString *error)
    {
        const FolderLock lock(data.root());
        if (!lock.ok(error))
            return false;
        const QString previous = currentProfile();
        const QString previousShowLoad = Settings::get(Settings::Key::ShowLoad);
        QByteArray oldBytes;
        const bool hadFile = QFileInfo::exists(data.unitInfoPath());
        if (hadFile && !readFileBytes(data.unitInfoPath(), &oldBytes, error))
            return false;
        const bool changesCurrent = !name.isNull() && !previous.isEmpty();
        auto rollBack = [&] {
            if (hadFile)
                saveFileAtomically(data.unitInfoPath(), oldBytes);
            else
                QFile::remove(data.unitInfoPath());
            Ini::clearCache();
            if (changesCurrent)
                setCurrent(previous, nullptr);
            Settings::set(Settings::Key::ShowLoad, previousShowLoad);
        };
        if (!skipChooserAtRestart(error) || (changesCurrent && !setCurrent(QString(), error))) {
            Settings::set(Settings::Key::ShowLoad, previousShowLoad);
            return false;
        }
        if (!replace(error)) {
            rollBack();
            return false;
        }
        if (!name.isNull() && !setCurrent(name, error)) {
            rollBack();
            return false;
        }
        return true;
    }

    bool refuse(const QString &name, const QString &what, QString *error)
    {
        const QString reason = ProfileStore::invalidNameReason(name);
        if (reason.isEmpty())
            return false;
        if (error)
            *error = QStringLiteral("%1 \"%2\": %3.").arg(what, name, reason);
        return true;
    }

} // namespace

QString currentProfile()
{
    return Settings::get(Settings::Key::LastProfile);
}

bool saveCurrent(const DataFolder &data, QString *error)
{
    // Under the lock, the current profile and the unit database file are a
    // pair no load changes halfway: the values go to the profile they are of.
    const FolderLock lock(data.root());
    if (!lock.ok(error))
        return false;
    const QString name = currentProfile();
    if (name.isEmpty()) {
        if (error)
            *error = QStringLiteral("There is no current profile to save.");
        return false;
    }
    return ProfileStore(data).save(name, error);
}

bool add(const DataFolder &data, const QString &name, QString *error)
{
    if (refuse(name, QStringLiteral("Cannot add the profile"), error))
        return false;
    // The copy and the new current name go together: a load in between would
    // leave the name current over other values than its file holds.
    const FolderLock lock(data.root());
    if (!lock.ok(error))
        return false;
    if (!ProfileStore(data).save(name, error))
        return false;
    return setCurrent(name, error);
}

bool loadListed(const DataFolder &data, const QString &fileName, QString *error)
{
    const ProfileStore store(data);
    return replaceUnitDatabase(
        data, ProfileStore::nameOfFile(fileName),
        [&](QString *err) { return store.loadFile(store.folder() + QLatin1Char('/') + fileName, err); }, error);
}

bool loadNamed(const DataFolder &data, const QString &name, QString *error)
{
    // Whatever is loaded is what Save writes back to: the loaded profile
    // becomes the current one, or Save would overwrite another profile.
    const ProfileStore store(data);
    return replaceUnitDatabase(
        data, store.listedName(name), [&](QString *err) { return store.load(name, err); }, error);
}

bool remove(const DataFolder &data, const QString &name, QString *error)
{
    const FolderLock lock(data.root());
    return lock.ok(error) && ProfileStore(data).remove(name, error);
}

bool createNewAI(const DataFolder &data, QString *error)
{
    // No current profile before the file goes, so that an interrupted New
    // leaves nothing for Save to overwrite with defaults.
    const FolderLock lock(data.root());
    if (!lock.ok(error) || !skipChooserAtRestart(error) || !setCurrent(QString(), error))
        return false;
    return ProfileStore(data).deleteUnitDatabase(error);
}

QString importedProfileName(const QString &path)
{
    const qsizetype slash = std::max(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
    return ProfileStore::nameOfFile(path.mid(slash + 1));
}

bool exportExchangeFile(const DataFolder &data, const QString &path, QString *error)
{
    return ProfileStore(data).exportTo(path, error);
}

bool importExchangeFile(const DataFolder &data, const QString &path, QString *error)
{
    const QString name = importedProfileName(path);
    if (refuse(name, QStringLiteral("Cannot import a profile named"), error))
        return false;
    // A folder, a pipe or a device is named as what it is by the read.
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink()) {
        if (error)
            *error = QStringLiteral("Cannot read \"%1\": there is no such file.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    QByteArray bytes;
    if (!readFileBytes(path, &bytes, error))
        return false;
    if (const QString why = notUnitDatabaseReason(bytes); !why.isEmpty()) {
        if (error)
            *error = QStringLiteral("Cannot import \"%1\": it is not a profile file: %2.")
                         .arg(QDir::toNativeSeparators(path), why);
        return false;
    }
    const FolderLock lock(data.root());
    if (!lock.ok(error))
        return false;
    // The saved copy first: when it fails, the working profile is untouched.
    if (!saveFileAtomically(ProfileStore(data).pathOf(name), bytes, error))
        return false;
    return replaceUnitDatabase(
        data, name,
        [&](QString *err) {
            const bool ok = saveFileAtomically(data.unitInfoPath(), bytes, err);
            Ini::clearCache();
            return ok;
        },
        error);
}

} // namespace Tactiko::ProfileActions
