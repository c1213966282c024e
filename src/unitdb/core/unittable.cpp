// SPDX-License-Identifier: GPL-3.0-or-later
#include "unittable.h"

#include "inifile.h"

#include "common/filenames.h"
#include "common/folderlock.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

namespace Tactiko {

namespace {

    const QString kUnitInfoSection = QStringLiteral("Unitinfo");

    QString chopLast(const QString &s)
    {
        // Drops the last character, which the unit files end with ";": "Tank;" gives "Tank". An
        // empty text is returned as is, since chopped(1) needs at least one character.
        return s.isEmpty() ? s : s.chopped(1);
    }

} // namespace

QStringList unitsFolderListing(const QString &unitsDir)
{
    QStringList names = QDir(unitsDir).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Removes names starting with "." from the listing.
    names.erase(
        std::remove_if(names.begin(), names.end(), [](const QString &n) { return n.startsWith(QLatin1Char('.')); }),
        names.end());
    QList<std::pair<QString, QString>> keyed;
    keyed.reserve(names.size());
    for (const QString &n : std::as_const(names))
        keyed.append({ n.toLower(), n });
    // Pairs sort by lower-case name first, then by exact name, so "A.fbi" and "a.fbi" tie on the
    // fold and "A.fbi" comes first (upper case has the smaller code).
    std::sort(keyed.begin(), keyed.end());
    QStringList sorted;
    sorted.reserve(keyed.size());
    for (const auto &k : std::as_const(keyed))
        sorted.append(k.second);
    return sorted;
}

QStringList unlistableUnitFiles(const QString &unitsDir)
{
    QStringList messages;
    // Only undecodable names that end in ".fbi" are reported; other files there are ignored.
    for (const QString &name : undecodableFileNames(unitsDir)) {
        if (isUnitFileName(name))
            messages.append(QStringLiteral("Cannot read \"%1\": its name is not valid UTF-8; give it a plain name.")
                                .arg(QDir::toNativeSeparators(unitsDir + QLatin1Char('/') + name)));
    }
    return messages;
}

bool isUnitFileName(const QString &fileName)
{
    return fileName.endsWith(QLatin1String(".fbi"), Qt::CaseInsensitive);
}

int readFlag(const QString &value)
{
    bool ok = false;
    const double number = value.trimmed().toDouble(&ok);
    // " 1 " and "1.0" give 1; "2", "yes" and "" give 0.
    return ok && number == 1.0 ? 1 : 0;
}

bool countsAsIncluded(const UnitRecord &unit, bool unlockWithoutPicture)
{
    // IncludeMe 1 without a picture counts only when the option is on.
    return unit.IncludeMe == 1 && (unlockWithoutPicture || !unit.NoPicture);
}

void notePictures(UnitTable &table, const QString &convertedPicsDir)
{
    QSet<QString> pictures;
    const QStringList names = QDir(convertedPicsDir).entryList(QDir::Files);
    for (const QString &name : names)
        pictures.insert(name.toLower());
    for (UnitRecord &r : table) {
        // Records with an empty FbiPath belong to non-unit files and keep their NoPicture.
        if (!r.FbiPath.isEmpty())
            r.NoPicture = !pictures.contains(QFileInfo(r.PicturePath).fileName().toLower());
    }
}

bool buildUnitTable(const DataFolder &data, UnitTable &table, const ProgressFn &progress, QString *error)
{
    const QString unitsDir = data.unitsDir();
    const QStringList files = unitsFolderListing(unitsDir);
    table.clear();
    // Returns before taking the lock, so an empty folder never fails on it.
    if (files.isEmpty())
        return true;

    const QString unitInfo = data.unitInfoPath();
    const QString picturesDir = data.convertedPicsDir() + QLatin1Char('/');
    QString firstError;
    // Keeps only the first error; later failures are not reported, and the build goes on.
    auto check = [&](bool ok, const QString &err) {
        if (!ok && firstError.isEmpty())
            firstError = err;
    };

    // The defaults are written back over what was read: no other writer of the
    // data folder may replace the file in between. A data folder that cannot
    // be written is read without the lock (no writer can change it through
    // this program); the build then fails only when something needed writing.
    const FolderLock lock(data.root());
    // Only a folder that cannot be written may go on without the lock; any other lock failure
    // stops the build.
    const bool readOnly = !lock.isLocked() && lock.folderNotWritable();
    if (!lock.isLocked() && !readOnly) {
        if (error)
            *error = lock.errorString();
        table.resize(0);
        return false;
    }
    // In a read-only folder each needed write records an error instead of writing, and reading
    // carries on.
    auto store = [&](const QString &path, const QString &section, const QString &key, const QString &value) {
        QString err;
        if (readOnly)
            check(false,
                QStringLiteral("Cannot write \"%1\": the data folder \"%2\" is not writable.")
                    .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(data.root())));
        else
            check(Ini::write(path, section, key, value, &err), err);
    };
    // Lives across the whole loop; its commit after the loop is where the writes are written out,
    // once per touched file.
    IniBatch batch;
    // Sized to the whole listing so that record i stays file i; records of non-unit files keep
    // their defaults.
    table.resize(files.size());
    for (int i = 0; i < files.size(); ++i) {
        const QString &name = files.at(i);
        if (!isUnitFileName(name))
            continue;
        // Checked after the unit-file test, so a non-unit file at a multiple of 5 gives no call.
        if (i % 5 == 0 && progress)
            progress(i, int(files.size()));
        UnitRecord &r = table[i];
        // Keeps the name with its dot and adds "bmp": "tank.fbi" gives "tank.bmp", "TANK.FBI"
        // gives "TANK.bmp".
        r.PicturePath = picturesDir + name.left(name.size() - 3) + QLatin1String("bmp");
        r.FbiPath = unitsDir + QLatin1Char('/') + name;
        r.Index = i;

        QString err;
        // The only read that asks for an error; it decides whether the file can be read at all,
        // and the reads after it pass none.
        r.TedClass = Ini::read(r.FbiPath, kUnitInfoSection, QStringLiteral("Tedclass"), &err);
        if (!err.isEmpty()) {
            // An unreadable unit file (not 8-bit text, not a regular file, too
            // large) keeps its listed record and is left alone; nothing is
            // written for it, into it or into the unit database file.
            check(false, err);
            continue;
        }
        r.Name = chopLast(Ini::read(r.FbiPath, kUnitInfoSection, QStringLiteral("Name")));
        r.Side = Ini::read(r.FbiPath, kUnitInfoSection, QStringLiteral("Side"));
        QString description = Ini::read(r.FbiPath, kUnitInfoSection, QStringLiteral("description"));
        if (description.isEmpty()) {
            // Written with its ";" so that chopLast below gives "No Description Found", as for a
            // description read from the file.
            description = QStringLiteral("No Description Found;");
            store(r.FbiPath, kUnitInfoSection, QStringLiteral("description"), description);
        }
        r.Description = chopLast(description);
        r.UnitName = Ini::read(r.FbiPath, kUnitInfoSection, QStringLiteral("UnitName"));

        auto readOrDefault = [&](const QString &key, const QString &fallback) {
            // The section name is UnitName as read, with its ";". An empty stored value counts as
            // missing and is overwritten with the default.
            QString v = Ini::read(unitInfo, r.UnitName, key);
            if (v.isEmpty()) {
                store(unitInfo, r.UnitName, key, fallback);
                v = fallback;
            }
            return v;
        };
        r.Weight = readOrDefault(QStringLiteral("Weight"), QStringLiteral("0"));
        r.Limit = readOrDefault(QStringLiteral("Limit"), QStringLiteral("0"));
        r.BuildMe = readFlag(readOrDefault(QStringLiteral("BuildMe"), QStringLiteral("1")));
        r.IncludeMe = readFlag(readOrDefault(QStringLiteral("IncludeMe"), QStringLiteral("1")));
    }
    QString err;
    check(batch.commit(&err), err);
    // Done after the loop from one listing of the pictures folder.
    notePictures(table, data.convertedPicsDir());
    if (!firstError.isEmpty() && error)
        *error = firstError;
    return firstError.isEmpty();
}

bool resetUnitDatabase(const DataFolder &data, QString *error)
{
    const QString unitsDir = data.unitsDir();
    const QString unitInfo = data.unitInfoPath();
    QString firstError, err;
    auto check = [&](bool ok) {
        if (!ok && firstError.isEmpty())
            firstError = err;
    };

    const FolderLock lock(data.root());
    // Unlike the build, a folder that cannot be locked, writable or not, stops the reset.
    if (!lock.ok(error))
        return false;
    IniBatch batch;
    check(Ini::write(unitInfo, QStringLiteral("Info"), QStringLiteral("Version"), QStringLiteral("2.0"), &err));
    const QStringList files = unitsFolderListing(unitsDir);
    for (const QString &name : files) {
        if (!isUnitFileName(name))
            continue;
        QString readError;
        // A separate error text, because check reads err, which holds only write errors.
        const QString section
            = Ini::read(unitsDir + QLatin1Char('/') + name, kUnitInfoSection, QStringLiteral("UnitName"), &readError);
        if (!readError.isEmpty()) {
            // Without its name the unit has no section to reset.
            if (firstError.isEmpty())
                firstError = readError;
            continue;
        }
        // All four defaults are written whatever the section holds now.
        check(Ini::write(unitInfo, section, QStringLiteral("Weight"), QStringLiteral("0"), &err));
        check(Ini::write(unitInfo, section, QStringLiteral("Limit"), QStringLiteral("0"), &err));
        check(Ini::write(unitInfo, section, QStringLiteral("BuildMe"), QStringLiteral("1"), &err));
        check(Ini::write(unitInfo, section, QStringLiteral("IncludeMe"), QStringLiteral("1"), &err));
    }
    check(batch.commit(&err));
    if (!firstError.isEmpty() && error)
        *error = firstError;
    return firstError.isEmpty();
}

} // namespace Tactiko
