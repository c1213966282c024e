#include "profileactions.h"

#include "common/savefile.h"
#include "common/textfile.h"
#include "profilestore.h"
#include "unitdb/core/inifile.h"
#include "common/settings.h"

#include <QDir>
#include <QFileInfo>

namespace Tactiko::ProfileActions {

namespace {

void setCurrent(const QString &name)
{
    Settings::set(Settings::Key::LastProfile, name);
}

void skipChooserAtRestart()
{
    Settings::set(Settings::Key::ShowLoad, QStringLiteral("0"));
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

QString GetLastProfile()
{
    return Settings::get(Settings::Key::LastProfile);
}

bool saveCurrent(const DataFolder &data, QString *error)
{
    const QString name = GetLastProfile();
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
    if (!ProfileStore(data).save(name, error))
        return false;
    setCurrent(name);
    return true;
}

bool loadListed(const DataFolder &data, const QString &fileName, QString *error)
{
    const ProfileStore store(data);
    if (!store.loadFile(store.folder() + QLatin1Char('/') + fileName, error))
        return false;
    skipChooserAtRestart();
    setCurrent(ProfileStore::nameOfFile(fileName));
    return true;
}

bool loadNamed(const DataFolder &data, const QString &name, QString *error)
{
    // Whatever is loaded is what Save writes back to: the loaded profile
    // becomes the current one, or Save would overwrite another profile.
    const ProfileStore store(data);
    if (!store.load(name, error))
        return false;
    skipChooserAtRestart();
    setCurrent(store.listedName(name));
    return true;
}

bool remove(const DataFolder &data, const QString &name, QString *error)
{
    return ProfileStore(data).remove(name, error);
}

bool createNewAI(const DataFolder &data, QString *error)
{
    skipChooserAtRestart();
    if (!ProfileStore(data).deleteUnitDatabase(error))
        return false;
    setCurrent(QString());
    return true;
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

QString notUnitDatabaseReason(const QByteArray &bytes)
{
    if (bytes.contains('\0'))
        return QStringLiteral("it holds NUL bytes, so it is not a text file");
    bool inSection = false;
    const QStringList lines = splitLines(bytes);
    for (const QString &line : lines) {
        const QString text = line.trimmed();
        if (text.startsWith(QLatin1Char('[')) && text.indexOf(QLatin1Char(']')) > 0) {
            inSection = true;
            continue;
        }
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        if (inSection && eq > 0)
            return QString();
    }
    return QStringLiteral("it holds no [section] with key=value lines");
}

bool importExchangeFile(const DataFolder &data, const QString &path, QString *error)
{
    const QString name = importedProfileName(path);
    if (refuse(name, QStringLiteral("Cannot import a profile named"), error))
        return false;
    if (!QFileInfo(path).isFile()) {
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
    // The saved copy first: when it fails, the working profile is untouched.
    if (!saveFileAtomically(ProfileStore(data).pathOf(name), bytes, error))
        return false;
    if (!saveFileAtomically(data.unitInfoPath(), bytes, error))
        return false;
    Ini::clearCache();
    setCurrent(name);
    skipChooserAtRestart();
    return true;
}

} // namespace Tactiko::ProfileActions
