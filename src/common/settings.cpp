// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings.h"

#include "folderlock.h"
#include "savefile.h"
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <QTemporaryDir>

#include <iterator>

namespace Tactiko::Settings {

namespace {

constexpr char kExecutable[] = "tactiko";
constexpr char kShared[] = "TA Tactiko 2.0";

// The table of every key, in the order of the enum: info() finds a key's
// entry by its number, which the build checks below.
struct KeyEntry
{
    Key key;
    KeyInfo info;
};

constexpr KeyEntry kKeys[] = {
    { Key::ShowLoad, { kExecutable, "settings", "ShowLoad", "1" } },
    { Key::LastProfile, { kExecutable, "settings", "lastprofile", "" } },
    { Key::ShowOnStart, { kExecutable, "settings", "ShowonStart", "1" } },
    { Key::DifficultyEasy, { kShared, "DifficultyOptions", "Easy", "50" } },
    { Key::DifficultyMedium, { kShared, "DifficultyOptions", "Medium", "75" } },
    { Key::DifficultyHard, { kShared, "DifficultyOptions", "Hard", "100" } },
    { Key::UnitMaxLimit, { kShared, "UnitMax", "Limit", "50" } },
    { Key::UnitMaxWeight, { kShared, "UnitMax", "Weight", "10" } },
    { Key::OverrideUnselectable, { kShared, "Configuration", "OverrideUnselectable", "0" } },
    { Key::PreferencesDrive, { kShared, "Preferences", "Drive", "C:\\" } },
    { Key::PreferencesTADir, { kShared, "Preferences", "TADir", "C:\\" } },
    { Key::WindowGeometry, { kExecutable, "Window", "Geometry", "" } },
    { Key::WindowSplitter, { kExecutable, "Window", "Splitter", "" } },
    { Key::WindowRace, { kExecutable, "Window", "Race", "" } },
    { Key::WindowCategory, { kExecutable, "Window", "Category", "" } },
    { Key::WindowTileScroll, { kExecutable, "Window", "TileScroll", "" } },
    { Key::WindowPreviewSize, { kExecutable, "Window", "PreviewSize", "" } },
    { Key::WeightHundredths, { kShared, "UnitMax", "WeightHundredths", "0" } },
    { Key::AllUnitsGeometry, { kExecutable, "Window", "AllUnitsGeometry", "" } },
    { Key::AllUnitsOpen, { kExecutable, "Window", "AllUnitsOpen", "0" } },
    { Key::WindowAiFileGeometry, { kExecutable, "Window", "AiFileGeometry", "" } },
    { Key::WindowAiFileSplitters, { kExecutable, "Window", "AiFileSplitters", "" } },
};

constexpr bool keysInOrder()
{
    for (std::size_t i = 0; i < std::size(kKeys); ++i) {
        if (kKeys[i].key != static_cast<Key>(i))
            return false;
    }
    return true;
}

static_assert(std::size(kKeys) == static_cast<std::size_t>(Key::Count), "one entry per key of Settings::Key");
static_assert(keysInOrder(), "the entries of kKeys in the order of Settings::Key");

// QSettings' INI backend compares names with case outside Windows; every name
// is folded to lower case here, which makes the store case-blind. Section and
// key become one QSettings key "section/key"; a "/" or "\" inside a name
// would split it, so those are escaped.
QString foldName(const QString &name)
{
    QString folded = name.toLower();
    folded.replace(QLatin1Char('%'), QLatin1String("%25"));
    folded.replace(QLatin1Char('/'), QLatin1String("%2f"));
    folded.replace(QLatin1Char('\\'), QLatin1String("%5c"));
    return folded;
}

QString settingsKey(const QString &section, const QString &key)
{
    // QSettings keeps a group "general" apart from its own [General] section
    // by writing it as [%General], which it reads back as "General", never as
    // the folded "general": that one name gets an escaped letter instead.
    QString group = foldName(section);
    if (group == QLatin1String("general"))
        group = QStringLiteral("%67eneral");
    return group + QLatin1Char('/') + foldName(key);
}

} // namespace

QString executableApplication() { return QString::fromLatin1(kExecutable); }
QString sharedApplication() { return QString::fromLatin1(kShared); }

const KeyInfo &info(Key key)
{
    return kKeys[static_cast<int>(key)].info;
}

static QString &storeFolderOverride()
{
    static QString folder;
    return folder;
}

void setStoreFolder(const QString &folder)
{
    storeFolderOverride() = folder;
}

QString storeFile(const QString &application)
{
    QString name = foldName(application);
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    const QString folder = storeFolderOverride().isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
        : storeFolderOverride();
    return folder + QLatin1String("/tactiko/") + name + QLatin1String(".ini");
}

QString storeProblem(const QString &application)
{
    const QString store = storeFile(application);
    const QString reason = unreadableFileReason(store, MaxIniFileBytes);
    if (reason.isEmpty())
        return QString();
    return QStringLiteral("Cannot use the settings store \"%1\": %2").arg(QDir::toNativeSeparators(store), reason);
}

namespace {

// The stored value of `name`, or an invalid value. A store that is no regular
// file is not opened: QSettings would block on a pipe and read a device
// without end; such a store reads as empty, and storeProblem() says why.
QVariant storedValue(const QString &application, const QString &name)
{
    const QString store = storeFile(application);
    if (!unreadableFileReason(store, MaxIniFileBytes).isEmpty())
        return QVariant();
    return QSettings(store, QSettings::IniFormat).value(name);
}

} // namespace

QString get(const QString &application, const QString &section, const QString &key)
{
    return storedValue(application, settingsKey(section, key)).toString();
}

// Writers of one store take turns under their own lock file: each reads the
// file, changes one key and replaces the file whole. A lock whose owner is gone
// is taken over at once, so is an empty one (see FolderLock); another host's,
// whose owner cannot be checked, once it is older than a write could take.
// The wait is long enough for many writers in turn on a busy disk (each write
// is synced), and still bounded.
constexpr int kStoreWaitMs = 15000;
constexpr int kStoreStaleMs = 3000;

bool set(const QString &application, const QString &section, const QString &key, const QString &value, QString *error)
{
    const QString store = storeFile(application);
    const QString name = settingsKey(section, key);
    auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("Cannot store the setting \"%1\" \"%2\" in \"%3\": %4")
                         .arg(section, key, QDir::toNativeSeparators(store), reason);
        return false;
    };
    QString reason;
    const FolderLock lock = FolderLock::onFile(store + QLatin1String(".lock"), kStoreWaitMs, kStoreStaleMs);
    if (!lock.ok(&reason))
        return fail(reason);

    QByteArray bytes;
    if (QFileInfo::exists(store) && !readFileBytes(store, &bytes, &reason, MaxIniFileBytes))
        return fail(reason);

    // The store's own code changes a copy in a scratch folder, so that the
    // store file itself is only ever replaced whole by the atomic save.
    const QTemporaryDir scratch;
    if (!scratch.isValid())
        return fail(QStringLiteral("no scratch folder: ") + scratch.errorString());
    const QString work = scratch.filePath(QStringLiteral("store.ini"));
    if (!saveFileAtomically(work, bytes, &reason, false))
        return fail(reason);
    {
        QSettings edit(work, QSettings::IniFormat);
        edit.setValue(name, value);
        edit.sync();
        if (edit.status() == QSettings::AccessError)
            return fail(QStringLiteral("the settings could not be written."));
    }
    if (QSettings(work, QSettings::IniFormat).value(name).toString() != value)
        return fail(QStringLiteral("the value would not read back under this name."));
    if (!readFileBytes(work, &bytes, &reason) || !saveFileAtomically(store, bytes, &reason))
        return fail(reason);
    return true;
}

QString get(Key key)
{
    const KeyInfo &k = info(key);
    const QVariant v = storedValue(QString::fromLatin1(k.application),
                                   settingsKey(QString::fromLatin1(k.section), QString::fromLatin1(k.key)));
    return v.isValid() ? v.toString() : QString::fromLatin1(k.defaultValue);
}

bool set(Key key, const QString &value, QString *error)
{
    const KeyInfo &k = info(key);
    return set(
        QString::fromLatin1(k.application), QString::fromLatin1(k.section), QString::fromLatin1(k.key), value, error);
}

} // namespace Tactiko::Settings
