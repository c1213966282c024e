#include "extraction.h"

#include "common/filenames.h"
#include "common/folderlock.h"
#include "common/savefile.h"
#include "common/settings.h"
#include "hpireader.h"
#include "pictures/core/gamepalette.h"
#include "unitdb/core/inifile.h"
#include "unitdb/core/unittable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace Tactiko {

namespace {

    // The folder the game's installer proposes, below drive C.
    const QString DefaultInstallFolder = QStringLiteral("CAVEDOG/TOTALA");
    const QString StoreFolderName = QStringLiteral("Total Annihilation");

    QString archivePath(const QString &folder, const QString &name)
    {
        return QDir::toNativeSeparators(QDir::cleanPath(resolveNoCase(folder, name)));
    }

    /// `path` with the components below its longest existing parent matched
    /// against what is on disk without regard to letter case (a Wine prefix may
    /// hold "cavedog/totala").
    QString resolveBelowExisting(const QString &path)
    {
        const QString clean = QDir::cleanPath(path);
        QString parent = clean;
        QStringList tail;
        while (!QFileInfo::exists(parent)) {
            const QFileInfo info(parent);
            const QString up = info.path();
            if (up == parent)
                return clean;
            tail.prepend(info.fileName());
            parent = up;
        }
        if (tail.isEmpty())
            return clean;
        return QDir::cleanPath(resolvePathNoCase(parent, tail.join(QLatin1Char('/'))));
    }

    /// Deletes the normal files of `folder`; its subfolders stay.
    void deleteFilesIn(const QString &folder, QStringList &problems)
    {
        const QDir dir(folder);
        const QStringList files = dir.entryList(QDir::Files);
        for (const QString &name : files) {
            QFile file(dir.filePath(name));
            if (!file.remove())
                problems.append(QStringLiteral("Cannot delete \"%1\": %2")
                                    .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
        }
    }

    class Run
    {
    public:
        Run(const DataFolder &data, const ExtractionChoice &choice, const ExtractionWindow &window,
            const ExtractionLimits &limits)
            : m_data(data)
            , m_choice(choice)
            , m_window(window)
            , m_limits(limits)
            , m_bytesLeft(limits.maxBytes)
        { }

        ExtractionReport run();

    private:
        void status(const QString &text) const
        {
            if (m_window.setStatus)
                m_window.setStatus(text);
        }
        void processEvents() const
        {
            if (m_window.processEvents)
                m_window.processEvents();
        }
        void deleteCurrentUnits();
        void processListed(const QString &name);
        void processFixed(const QString &name, const QString &statusText);
        void processArchive(const QString &path);
        void writePalette(const HpiReader &reader);
        void rebuild();

        const DataFolder &m_data;
        const ExtractionChoice &m_choice;
        const ExtractionWindow &m_window;
        const ExtractionLimits &m_limits;
        qint64 m_bytesLeft; // of limits.maxBytes
        ExtractionReport m_report;
        // The deletion was confirmed; it is carried out when the first archive
        // has opened, so that a run that opens none deletes nothing.
        bool m_deletePending = false;
    };

    ExtractionReport Run::run()
    {
        processEvents();
        if (m_choice.deleteCurrent) {
            const QString text = QStringLiteral("This will delete your current unit profile \r\n"
                                                "as well as the stored unit information.\r\n"
                                                " Are you sure you want to continue ?");
            m_deletePending = m_window.askYesNo && m_window.askYesNo(text, QStringLiteral("Delete Unit Information"));
        }
        // Other writers of the data folder wait until the run has finished.
        QString error;
        const FolderLock lock(m_data.root());
        if (!lock.ok(&error)) {
            m_report.problems.append(error);
            return m_report;
        }

        if (m_choice.advanced) {
            for (const ArchiveLine &line : m_choice.List1) {
                if (line.ticked)
                    processListed(line.name);
            }
        } else {
            if (m_choice.original)
                processFixed(
                    originalArchiveName(), QStringLiteral("Extracting Data from totala1.hpi , please wait..."));
            if (m_choice.coreContingency)
                processFixed(
                    coreContingencyArchiveName(), QStringLiteral("Extracting Data from ccdata.ccx, please wait..."));
            if (m_choice.thirdParty) {
                const QStringList fixed = { originalArchiveName(), coreContingencyArchiveName(), patchArchiveName() };
                for (const ArchiveLine &line : m_choice.List1) {
                    if (!fixed.contains(line.name.toLower()))
                        processListed(line.name);
                }
            }
            if (m_choice.patch31)
                processFixed(patchArchiveName(), QStringLiteral("Extracting Data from rev31.gp3, please wait..."));
            status(QStringLiteral("           "));
        }
        // What the reader wrote went round the cache of unit files.
        Ini::clearCache();

        // Units extracted from the archives that opened are rebuilt even when a
        // later one failed: otherwise they would stay on disk without values or
        // pictures, shown as locked units.
        if (m_report.ArchivesProcessed && !m_report.opened.isEmpty())
            rebuild();
        return m_report;
    }

    void Run::deleteCurrentUnits()
    {
        QString error;
        for (const QString &folder : { m_data.unitsDir(), m_data.unitPicsDir() }) {
            if (!ensureFolder(folder, &error))
                m_report.problems.append(error);
        }
        deleteFilesIn(m_data.unitsDir(), m_report.problems);
        deleteFilesIn(m_data.unitPicsDir(), m_report.problems);
        // Every spelling of the unit database file goes, or a leftover one
        // would be found again with the old units' values.
        const QStringList spellings = spellingsNoCase(m_data.root(), QStringLiteral("UnitInfo.dat"));
        for (const QString &path : spellings) {
            QFile unitInfo(path);
            if (!unitInfo.remove())
                m_report.problems.append(QStringLiteral("Cannot delete \"%1\": %2")
                                             .arg(QDir::toNativeSeparators(path), unitInfo.errorString()));
        }
        Ini::clearCache();
        m_report.deleted = true;
    }

    void Run::processListed(const QString &name)
    {
        status(QStringLiteral("Extracting Data from ") + name + QStringLiteral(", please wait..."));
        processArchive(QDir::toNativeSeparators(QDir::cleanPath(QDir(m_choice.folder).filePath(name))));
        status(QString());
    }

    void Run::processFixed(const QString &name, const QString &statusText)
    {
        status(statusText);
        processArchive(archivePath(m_choice.folder, name));
    }

    void Run::processArchive(const QString &path)
    {
        int maximum = 0;
        HpiReaderWindow readerWindow;
        readerWindow.processEvents = m_window.processEvents;
        readerWindow.setCheck1 = m_window.setCheck1;
        readerWindow.showMessage = m_window.showMessage;
        readerWindow.setProgressRange = [this, &maximum](int, int max) {
            maximum = max;
            if (m_window.progress)
                m_window.progress(0, maximum, false);
        };
        readerWindow.setProgressValue = [this, &maximum](int value) {
            if (m_window.progress)
                m_window.progress(value, maximum, false);
        };
        readerWindow.reportProblem = [this](const QString &text) {
            if (!text.isEmpty())
                m_report.problems.append(text);
        };

        HpiReader reader(m_data, readerWindow);
        if (reader.OpenHPI(path)) {
            // Refused whole before anything is written, so that a run never
            // fills the disk nor leaves an archive half extracted.
            const qint64 needed = reader.selectedBytes();
            QString error;
            if (!checkUnpackedSpace(path, needed, m_data.root(), m_bytesLeft, m_limits.freeBytes, &error)) {
                if (m_window.showMessage)
                    m_window.showMessage(error, QStringLiteral("Error"));
                m_report.refused.append(path);
                reader.CloseHPIFile();
                m_report.ArchivesProcessed = true;
                return;
            }
            m_bytesLeft -= needed;
            if (m_deletePending) {
                m_deletePending = false;
                deleteCurrentUnits();
            }
            m_report.opened.append(path);
            writePalette(reader);
            m_report.filesExtracted += reader.ExtractAIINfo();
        } else {
            m_report.failed.append(path);
        }
        reader.CloseHPIFile();
        m_report.ArchivesProcessed = true;
    }

    void Run::writePalette(const HpiReader &reader)
    {
        if (QFileInfo::exists(m_data.palettePath()))
            return;
        for (const HpiListEntry &entry : reader.HPIList()) {
            if (entry.itemData != 0 || !isPalettePalEntry(entry.name))
                continue;
            QString error;
            const std::optional<QByteArray> pal = reader.ReadEntry(entry.name, &error);
            bool written = false;
            if (!pal || !WritePaletteDatFromPal(m_data, *pal, &written, &error))
                m_report.problems.append(error);
            m_report.paletteWritten = m_report.paletteWritten || written;
            return;
        }
    }

    void Run::rebuild()
    {
        status(QStringLiteral("Generating Unit Data list..."));
        QString error;
        if (!GenerateUnitData(m_data, &error))
            m_report.problems.append(error);
        processEvents();

        status(QStringLiteral("Converting Unit Pics..."));
        if (m_window.progress)
            m_window.progress(0, 0, true);
        int maximum = 0;
        const ProgressFn progress = [this, &maximum](int value, int count) {
            maximum = count - 1;
            if (m_window.progress)
                m_window.progress(value, maximum, true);
            if (value % 50 == 0)
                processEvents();
        };
        if (!Convert2BMP(m_data, m_report.pictures, progress, &error))
            m_report.problems.append(error);
        m_report.problems.append(m_report.pictures.problems);
        if (m_window.progress)
            m_window.progress(0, maximum, true);
        status(QString());

        if (!Settings::set(Settings::Key::ShowLoad, QStringLiteral("0"), &error))
            m_report.problems.append(error);
        if (!Settings::set(Settings::Key::LastProfile, QString(), &error))
            m_report.problems.append(error);

        const QStringList files = unitsFolderListing(m_data.unitsDir());
        m_report.units = int(std::count_if(files.cbegin(), files.cend(), isUnitFileName));
        m_report.unitDataGenerated = true;
    }

} // namespace

bool isListedArchiveName(const QString &fileName)
{
    if (fileName.size() < 4)
        return false;
    const QString ending = fileName.right(4);
    if (ending.compare(QLatin1String(".hpi"), Qt::CaseInsensitive) == 0
        || ending.compare(QLatin1String(".ufo"), Qt::CaseInsensitive) == 0)
        return true;
    return ending == QLatin1String(".ccx") || ending == QLatin1String(".CCX") || ending == QLatin1String(".Ccx")
        || ending == QLatin1String(".gp3");
}

QList<ArchiveLine> listedArchives(const QString &folder)
{
    QList<ArchiveLine> lines;
    if (folder.isEmpty())
        return lines;
    const QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : files) {
        if (isListedArchiveName(name))
            lines.append({ name, false });
    }
    return lines;
}

QString originalArchiveName()
{
    return QStringLiteral("totala1.hpi");
}
QString coreContingencyArchiveName()
{
    return QStringLiteral("ccdata.ccx");
}
QString patchArchiveName()
{
    return QStringLiteral("rev31.gp3");
}

QStringList usualGameFolders(const QString &home, const QString &winePrefix)
{
    QStringList folders;
    if (!winePrefix.isEmpty())
        folders.append(winePrefix + QStringLiteral("/drive_c/") + DefaultInstallFolder);
    if (!home.isEmpty()) {
        folders.append(home + QStringLiteral("/.wine/drive_c/") + DefaultInstallFolder);
        const QStringList steamLibraries = {
            QStringLiteral("/.steam/steam"),
            QStringLiteral("/.local/share/Steam"),
            QStringLiteral("/.var/app/com.valvesoftware.Steam/.local/share/Steam"),
            QStringLiteral("/Library/Application Support/Steam"),
        };
        for (const QString &library : steamLibraries)
            folders.append(home + library + QStringLiteral("/steamapps/common/") + StoreFolderName);
        folders.append(home + QStringLiteral("/GOG Games/") + StoreFolderName);
        folders.append(home + QStringLiteral("/Games/Heroic/") + StoreFolderName);
        folders.append(home + QStringLiteral("/.wine/drive_c/GOG Games/") + StoreFolderName);
    }
#ifdef Q_OS_WIN
    folders.append(QStringLiteral("C:/") + DefaultInstallFolder);
    folders.append(QStringLiteral("C:/Program Files (x86)/Steam/steamapps/common/") + StoreFolderName);
    folders.append(QStringLiteral("C:/GOG Games/") + StoreFolderName);
    folders.append(QStringLiteral("C:/Program Files (x86)/GOG Galaxy/Games/") + StoreFolderName);
#endif
    return folders;
}

QString proposeGameFolder(const QStringList &folders)
{
    for (const QString &candidate : folders) {
        const QString folder = resolveBelowExisting(candidate);
        if (QFileInfo(folder).isDir() && QFileInfo(resolveNoCase(folder, originalArchiveName())).isFile())
            return folder;
    }
    return QString();
}

ExtractionReport RunExtraction(const DataFolder &data, const ExtractionChoice &choice, const ExtractionWindow &window,
    const ExtractionLimits &limits)
{
    return Run(data, choice, window, limits).run();
}

} // namespace Tactiko
