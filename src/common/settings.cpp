#include "settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Tactiko::Settings {

namespace {

constexpr char kExecutable[] = "tactiko";
constexpr char kShared[] = "TA Tactiko 2.0";

constexpr KeyInfo kKeys[] = {
    {kExecutable, "settings", "ShowLoad", "1"},
    {kExecutable, "settings", "lastprofile", ""},
    {kExecutable, "settings", "ShowonStart", "1"},
    {kShared, "DifficultyOptions", "Easy", "50"},
    {kShared, "DifficultyOptions", "Medium", "75"},
    {kShared, "DifficultyOptions", "Hard", "100"},
    {kShared, "UnitMax", "Limit", "50"},
    {kShared, "UnitMax", "Weight", "10"},
    {kShared, "Configuration", "OverrideUnselectable", "0"},
    {kShared, "Preferences", "Drive", "C:\\"},
    {kShared, "Preferences", "TADir", "C:\\"},
    {kExecutable, "Window", "Geometry", ""},
    {kExecutable, "Window", "Splitter", ""},
    {kExecutable, "Window", "Race", ""},
    {kExecutable, "Window", "Category", ""},
    {kExecutable, "Window", "TileScroll", ""},
    {kExecutable, "Window", "PreviewSize", ""},
};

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
    return foldName(section) + QLatin1Char('/') + foldName(key);
}

} // namespace

QString executableApplication() { return QString::fromLatin1(kExecutable); }
QString sharedApplication() { return QString::fromLatin1(kShared); }

const KeyInfo &info(Key key)
{
    return kKeys[static_cast<int>(key)];
}

QString storeFile(const QString &application)
{
    QString name = foldName(application);
    name.replace(QLatin1Char(' '), QLatin1Char('-'));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return folder + QLatin1String("/tactiko/") + name + QLatin1String(".ini");
}

QString get(const QString &application, const QString &section, const QString &key)
{
    QSettings store(storeFile(application), QSettings::IniFormat);
    return store.value(settingsKey(section, key)).toString();
}

// A process killed between creating the store's lock file and writing its
// owner into it leaves an empty lock file, which Qt takes for a live lock
// until it is 30 s old: every write, the next start's too, would wait that
// long. A live owner holds a file lock on it from the moment it is created,
// so an empty lock file that nobody holds is removed.
static void removeAbandonedLock(const QString &store)
{
#ifdef Q_OS_UNIX
    const QByteArray lock = QFile::encodeName(store + QLatin1String(".lock"));
    const int fd = ::open(lock.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info;
    if (::fstat(fd, &info) == 0 && info.st_size == 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlink(lock.constData());
    ::close(fd);
#else
    Q_UNUSED(store);
#endif
}

void set(const QString &application, const QString &section, const QString &key, const QString &value)
{
    removeAbandonedLock(storeFile(application));
    QSettings store(storeFile(application), QSettings::IniFormat);
    store.setValue(settingsKey(section, key), value);
    store.sync();
}

QString get(Key key)
{
    const KeyInfo &k = info(key);
    QSettings store(storeFile(QString::fromLatin1(k.application)), QSettings::IniFormat);
    const QVariant v = store.value(settingsKey(QString::fromLatin1(k.section), QString::fromLatin1(k.key)));
    return v.isValid() ? v.toString() : QString::fromLatin1(k.defaultValue);
}

void set(Key key, const QString &value)
{
    const KeyInfo &k = info(key);
    set(QString::fromLatin1(k.application), QString::fromLatin1(k.section), QString::fromLatin1(k.key), value);
}

} // namespace Tactiko::Settings
