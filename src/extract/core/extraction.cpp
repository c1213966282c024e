// SPDX-License-Identifier: GPL-3.0-or-later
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
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#ifdef Q_OS_WIN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#endif

namespace Tactiko {

namespace {

    // The folder the game's installer proposes, below drive C.
    const QString kDefaultInstallFolder = QStringLiteral("CAVEDOG/TOTALA");
    // The game's folder name inside the store launchers' library folders; usualGameFolders()
    // appends it after "steamapps/common/", "GOG Games/" and similar.
    const QString kStoreFolderName = QStringLiteral("Total Annihilation");

    // The archive `name` is looked up in `folder` through resolveNoCase and returned cleaned, with
    // native separators, for reader.open().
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
        // Walks up one component at a time until a parent exists, collecting the missing names:
        // for ".../drive_c/CAVEDOG/TOTALA" where only ".../drive_c" exists, tail becomes
        // ["CAVEDOG", "TOTALA"].
        while (!QFileInfo::exists(parent)) {
            const QFileInfo info(parent);
            const QString up = info.path();
            // At the root, info.path() equals the path itself; nothing along the path exists, so
            // the cleaned path is returned as given.
            if (up == parent)
                return clean;
            tail.prepend(info.fileName());
            parent = up;
        }
        // The whole path already exists as spelled, so there is nothing to match.
        if (tail.isEmpty())
            return clean;
        return QDir::cleanPath(resolvePathNoCase(parent, tail.join(QLatin1Char('/'))));
    }

    /// Deletes the normal files of `folder`; its subfolders stay.
    void deleteFilesIn(const QString &folder, QStringList &problems)
    {
        const QDir dir(folder);
        // QDir::Files without QDir::Hidden lists normal visible files only, no subfolders; a
        // failed removal is added to `problems` and the remaining files are still tried.
        const QStringList files = dir.entryList(QDir::Files);
        for (const QString &name : files) {
            QFile file(dir.filePath(name));
            if (!file.remove())
                problems.append(QStringLiteral("Cannot delete \"%1\": %2")
                                    .arg(QDir::toNativeSeparators(file.fileName()), file.errorString()));
        }
    }

    /// Moves `from` over `to`, replacing a file of that name. Both lie on the
    /// data folder's file system, so this is a rename.
    bool moveReplacing(const QString &from, const QString &to, QString *reason)
    {
#ifdef Q_OS_WIN
        // MOVEFILE_REPLACE_EXISTING lets the rename overwrite a target of that name, which the
        // move over current units needs.
        const QString source = QDir::toNativeSeparators(from);
        const QString target = QDir::toNativeSeparators(to);
        if (MoveFileExW(reinterpret_cast<const wchar_t *>(source.utf16()),
                reinterpret_cast<const wchar_t *>(target.utf16()), MOVEFILE_REPLACE_EXISTING))
            return true;
        *reason = qt_error_string(int(GetLastError()));
        return false;
#else
        // rename() replaces an existing target on POSIX systems; on failure errno gives the reason
        // text.
        if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
            return true;
        *reason = QString::fromLocal8Bit(std::strerror(errno));
        return false;
#endif
    }

    // The staging folders of runs, inside the data folder.
    const QString kStagingPrefix = QStringLiteral(".tactiko-extract-");

    // Holds the state of one extraction: references to runExtraction's arguments, the byte budget
    // left, the report being filled, the staging folder and any palette found. Only run() is
    // called from outside, once per Run.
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
        // Each window callback may be empty, so each is checked before it is called.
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
        bool makeStaging();
        void processArchives();
        void deleteCurrentUnits();
        void processListed(const QString &name);
        void processFixed(const QString &name, const QString &statusText);
        void processArchive(const QString &path);
        void keepPalette(const HpiReader &reader);
        void moveIntoPlace();
        void entryFailed(const QString &archive, const HpiEntryFailure &failure);
        void rebuild();

        const DataFolder &m_data;
        const ExtractionChoice &m_choice;
        const ExtractionWindow &m_window;
        const ExtractionLimits &m_limits;
        // Starts at limits.maxBytes and drops by each extracted archive's needed bytes, so the
        // limit covers all archives of the run together.
        qint64 m_bytesLeft; // of limits.maxBytes
        ExtractionReport m_report;
        // The archives are extracted into this folder inside the data folder;
        // its files replace the current ones only once units came out.
        std::unique_ptr<QTemporaryDir> m_staging;
        // A DataFolder rooted at the staging folder: the reader writes into it, and unitsDir()
        // there is what run() counts.
        DataFolder m_stagingData;
        // Set only when deleteCurrent was chosen and askYesNo answered true; an empty askYesNo
        // leaves it false.
        bool m_deleteConfirmed = false;
        std::optional<QByteArray> m_palette; // the game's palette, from the first archive that holds it
    };

    ExtractionReport Run::run()
    {
        // Lets pending window events run before the question is asked.
        processEvents();
        if (m_choice.deleteCurrent) {
            const QString text = QStringLiteral("This will delete your current unit profile \r\n"
                                                "as well as the stored unit information.\r\n"
                                                " Are you sure you want to continue ?");
            // The question is asked before the lock is taken, so the lock is not held while the
            // user decides.
            m_deleteConfirmed = m_window.askYesNo && m_window.askYesNo(text, QStringLiteral("Delete Unit Information"));
        }
        // Other writers of the data folder wait until the run has finished.
        QString error;
        // The lock lives until run() returns and so covers staging, moving and rebuilding; when it
        // cannot be taken, nothing is staged or changed.
        const FolderLock lock(m_data.root());
        if (!lock.ok(&error)) {
            m_report.problems.append(error);
            return m_report;
        }
        // Without a staging folder the run stops before any archive is opened; the reason is
        // already in `unwritten`.
        if (!makeStaging())
            return m_report;

        processArchives();
        // What the reader wrote went round the cache of unit files.
        Ini::clearCache();

        // Counted in the staging folder before anything moves: this count decides whether the data
        // folder changes at all.
        const QString stagedUnits = m_stagingData.unitsDir();
        const QStringList staged = unitsFolderListing(stagedUnits);
        m_report.unitFilesExtracted = int(std::count_if(staged.cbegin(), staged.cend(), isUnitFileName));
        if (m_report.opened.isEmpty())
            return m_report; // nothing opened: the failures have been told
        if (m_report.unitFilesExtracted == 0) {
            // A damaged archive, or one without units: what is there stays as
            // it is, deletion included.
            return m_report;
        }
        // Units came out: they take the place of the current ones. Units
        // extracted from the archives that opened are rebuilt even when a
        // later one failed: otherwise they would stay on disk without values
        // or pictures, shown as locked units.
        if (m_deleteConfirmed)
            deleteCurrentUnits();
        // Deletion runs before the move so the freshly staged files are not deleted; the rebuild
        // runs after it so it reads the new units.
        moveIntoPlace();
        rebuild();
        return m_report;
    }

    bool Run::makeStaging()
    {
        QString error;
        // The data folder may not exist yet; it must, for the staging folder to be created inside
        // it.
        if (!ensureFolder(m_data.root(), &error)) {
            m_report.unwritten.append(error);
            return false;
        }
        // Folders that a run killed half-way left behind.
        const QDir root(m_data.root());
        // QDir::Hidden is needed because the prefix starts with a dot, which hides these folders
        // on Unix-like systems.
        const QStringList leftovers
            = root.entryList({ kStagingPrefix + QLatin1Char('*') }, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &name : leftovers)
            QDir(root.filePath(name)).removeRecursively();

        // QTemporaryDir replaces the trailing XXXXXX with random characters and, by default,
        // removes the folder and its contents when m_staging is destroyed at the end of the run.
        m_staging = std::make_unique<QTemporaryDir>(root.filePath(kStagingPrefix + QStringLiteral("XXXXXX")));
        if (!m_staging->isValid()) {
            m_report.unwritten.append(QStringLiteral("Cannot create a folder in \"%1\" to extract into: %2")
                                          .arg(QDir::toNativeSeparators(m_data.root()), m_staging->errorString()));
            return false;
        }
        m_stagingData = DataFolder(m_staging->path());
        return true;
    }

    void Run::processArchives()
    {
        if (m_choice.advanced) {
            for (const ArchiveLine &line : m_choice.archives) {
                if (line.ticked)
                    processListed(line.name);
            }
            return;
        }
        // Order matters: a later archive's file replaces an earlier one of the same path in
        // staging, so rev31.gp3 runs last.
        if (m_choice.original)
            processFixed(originalArchiveName(), QStringLiteral("Extracting Data from totala1.hpi , please wait..."));
        if (m_choice.coreContingency)
            processFixed(
                coreContingencyArchiveName(), QStringLiteral("Extracting Data from ccdata.ccx, please wait..."));
        if (m_choice.thirdParty) {
            // List names are lower-cased before the comparison, so "TotalA1.HPI" is not run twice;
            // the fixed archives are skipped here even when their own box is off.
            const QStringList fixed = { originalArchiveName(), coreContingencyArchiveName(), patchArchiveName() };
            for (const ArchiveLine &line : m_choice.archives) {
                if (!fixed.contains(line.name.toLower()))
                    processListed(line.name);
            }
        }
        if (m_choice.patch31)
            processFixed(patchArchiveName(), QStringLiteral("Extracting Data from rev31.gp3, please wait..."));
        // Overwrites the status panel with blanks once the non-advanced archives are done.
        status(QStringLiteral("           "));
    }

    void Run::deleteCurrentUnits()
    {
        QString error;
        // Both folders are made to exist first; one that cannot be made is reported, and listing
        // it below then finds no files.
        for (const QString &folder : { m_data.unitsDir(), m_data.unitPicsDir() }) {
            if (!ensureFolder(folder, &error))
                m_report.unwritten.append(error);
        }
        deleteFilesIn(m_data.unitsDir(), m_report.unwritten);
        deleteFilesIn(m_data.unitPicsDir(), m_report.unwritten);
        // Every spelling of the unit database file goes, or a leftover one
        // would be found again with the old units' values.
        const QStringList spellings = spellingsNoCase(m_data.root(), QStringLiteral("UnitInfo.dat"));
        for (const QString &path : spellings) {
            QFile unitInfo(path);
            if (!unitInfo.remove())
                m_report.unwritten.append(QStringLiteral("Cannot delete \"%1\": %2")
                                              .arg(QDir::toNativeSeparators(path), unitInfo.errorString()));
        }
        // Clears the cache of unit files so nothing read before the deletion is used afterwards.
        Ini::clearCache();
        // Set even when some removals failed; those failures are in `unwritten`.
        m_report.deleted = true;
    }

    void Run::processListed(const QString &name)
    {
        status(QStringLiteral("Extracting Data from ") + name + QStringLiteral(", please wait..."));
        // Listed names come from the folder's own listing, so they are joined as spelled, without
        // case matching.
        processArchive(QDir::toNativeSeparators(QDir::cleanPath(QDir(m_choice.folder).filePath(name))));
        status(QString());
    }

    void Run::processFixed(const QString &name, const QString &statusText)
    {
        status(statusText);
        // Fixed names go through archivePath so their letter case on disk is matched; the status
        // text is left in place for the next archive.
        processArchive(archivePath(m_choice.folder, name));
    }

    void Run::entryFailed(const QString &archive, const HpiEntryFailure &failure)
    {
        // Example: a text naming "<root>/.tactiko-extract-…/units/X.FBI" is shown as
        // "<root>/units/X.FBI".
        if (failure.fault == HpiFault::Unwritable) {
            // Named where the file was to go, not in the staging folder.
            m_report.unwritten.append(
                QString(failure.text)
                    .replace(QDir::toNativeSeparators(m_staging->path()), QDir::toNativeSeparators(m_data.root())));
            return;
        }
        // Failures arrive archive by archive, so a new group starts only when the archive differs
        // from the last group's; an archive without failures gets no group.
        if (m_report.unreadable.isEmpty() || m_report.unreadable.constLast().archive != archive)
            m_report.unreadable.append({ archive, {} });
        m_report.unreadable.last().entries.append(failure);
    }

    void Run::processArchive(const QString &path)
    {
        // The range callback stores the maximum here so later value callbacks report against it;
        // both lambdas capture it by reference and are used only while the reader below lives.
        int maximum = 0;
        HpiReaderWindow readerWindow;
        readerWindow.processEvents = m_window.processEvents;
        readerWindow.archiveOpened = m_window.archiveOpened;
        readerWindow.showMessage = m_window.showMessage;
        // The reader's minimum is ignored: the bar starts at 0, and `show` false leaves its
        // visibility unchanged.
        readerWindow.setProgressRange = [this, &maximum](int, int max) {
            maximum = max;
            if (m_window.progress)
                m_window.progress(0, maximum, false);
        };
        readerWindow.setProgressValue = [this, &maximum](int value) {
            if (m_window.progress)
                m_window.progress(value, maximum, false);
        };
        // Empty problem texts from the reader are dropped.
        readerWindow.reportProblem = [this](const QString &text) {
            if (!text.isEmpty())
                m_report.problems.append(text);
        };
        readerWindow.entryFailed
            = [this, &path](const HpiEntryFailure &failure) { entryFailed(QDir::toNativeSeparators(path), failure); };

        HpiReader reader(m_stagingData, readerWindow);
        if (reader.open(path)) {
            // Refused whole before anything is written, so that a run never
            // fills the disk nor leaves an archive half extracted.
            const qint64 needed = reader.selectedBytes();
            QString error;
            // checkUnpackedSpace weighs `needed` against m_bytesLeft and the disk's free space,
            // measuring it now when limits.freeBytes is negative.
            if (!checkUnpackedSpace(path, needed, m_data.root(), m_bytesLeft, m_limits.freeBytes, &error)) {
                if (m_window.showMessage)
                    m_window.showMessage(error, QStringLiteral("Error"));
                m_report.refused.append(path);
                reader.close();
                // A refused archive counts as processed but is in neither `opened` nor `failed`,
                // so if nothing else opened, run() returns early.
                m_report.archivesProcessed = true;
                return;
            }
            // Example: maxBytes 1000 and a first archive needing 600 leave 400, so a second
            // archive needing 500 is refused whole.
            m_bytesLeft -= needed;
            m_report.opened.append(path);
            // The palette bytes are read from the open reader now; they are written to the data
            // folder only in moveIntoPlace().
            keepPalette(reader);
            m_report.filesExtracted += reader.extractSelected();
        } else {
            // The run goes on with the next archive.
            m_report.failed.append(path);
        }
        reader.close();
        m_report.archivesProcessed = true;
    }

    void Run::keepPalette(const HpiReader &reader)
    {
        // Only the first palette read counts, and none is looked for when the data folder already
        // has its palette file.
        if (m_palette || QFileInfo::exists(m_data.palettePath()))
            return;
        for (const HpiEntry &entry : reader.listedEntries()) {
            if (entry.folder || !isPalettePalEntry(entry.path))
                continue;
            QString error;
            // A failed read ends the search in this archive; m_palette stays empty, so the next
            // archive is searched again.
            m_palette = reader.readEntry(entry.path, &error);
            if (!m_palette)
                m_report.problems.append(error);
            return;
        }
    }

    void Run::moveIntoPlace()
    {
        // Each staged file lands on a file of the same path in any letter
        // case, as the archive reader's own files do.
        NoCaseDestination destination(m_data.root(), { QStringLiteral("units"), QStringLiteral("unitpics") });
        const QDir staging(m_staging->path());
        // Hidden and system files are included so that every staged file is moved, not only
        // visible ones.
        QDirIterator it(staging.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString relative = staging.relativeFilePath(from);
            QString reason;
            // map() gives the destination under the data folder for this relative path, or nothing
            // with a reason in `reason`.
            const std::optional<QString> to = destination.map(relative, &reason);
            // The checks short-circuit: no destination or no folder skips the move, and each
            // failure is reported under the file's final path.
            if (to && ensureFolder(QFileInfo(*to).absolutePath(), &reason) && moveReplacing(from, *to, &reason))
                continue;
            m_report.unwritten.append(QStringLiteral("Cannot move \"%1\" into place: %2")
                                          .arg(QDir::toNativeSeparators(m_data.path(relative)), reason));
        }
        // A failed flush goes to `problems`, not `unwritten`, so it does not fail the run.
        if (!syncFileSystem(m_data.root()))
            m_report.problems.append(QStringLiteral("Cannot flush the extracted files to the disk under \"%1\".")
                                         .arg(QDir::toNativeSeparators(m_data.root())));
        // Clears the cache again so the rebuild below reads the moved unit files.
        Ini::clearCache();

        if (m_palette) {
            QString error;
            bool written = false;
            if (!writePaletteDatFromPal(m_data, *m_palette, &written, &error))
                m_report.unwritten.append(error);
            // `written` is copied as writePaletteDatFromPal set it, whether or not it returned an
            // error.
            m_report.paletteWritten = written;
        }
    }

    void Run::rebuild()
    {
        status(QStringLiteral("Generating Unit Data list..."));
        QString error;
        if (!resetUnitDatabase(m_data, &error)) {
            // A failure that names the unit database file is one to write it;
            // others are unit files that could not be read.
            const bool unitInfo = error.contains(QDir::toNativeSeparators(m_data.unitInfoPath()));
            (unitInfo ? m_report.unwritten : m_report.problems).append(error);
        }
        processEvents();

        status(QStringLiteral("Converting Unit Pics..."));
        // The bar is shown at 0 of 0 before the number of pictures is known.
        if (m_window.progress)
            m_window.progress(0, 0, true);
        int maximum = 0;
        const ProgressFn progress = [this, &maximum](int value, int count) {
            // The bar's top is count - 1: with 120 pictures the maximum is 119.
            maximum = count - 1;
            if (m_window.progress)
                m_window.progress(value, maximum, true);
            // Events run on every 50th value (0, 50, 100, …) so the window stays responsive
            // without doing so for each picture.
            if (value % 50 == 0)
                processEvents();
        };
        if (!convertPicturesToBitmaps(m_data, m_report.pictures, progress, &error))
            m_report.unwritten.append(error);
        // Texts found in both pictures.problems and pictures.unwritten go only to `unwritten`, so
        // each failure is listed once and the unwritable ones fail the run.
        for (const QString &problem : std::as_const(m_report.pictures.problems)) {
            if (!m_report.pictures.unwritten.contains(problem))
                m_report.problems.append(problem);
        }
        m_report.unwritten.append(m_report.pictures.unwritten);
        if (m_window.progress)
            m_window.progress(0, maximum, true);
        status(QString());

        if (!Settings::set(Settings::Key::ShowLoad, QStringLiteral("0"), &error))
            m_report.unwritten.append(error);
        if (!Settings::set(Settings::Key::LastProfile, QString(), &error))
            m_report.unwritten.append(error);

        const QStringList files = unitsFolderListing(m_data.unitsDir());
        // Counted in the real units folder after the move, so when nothing was deleted, units kept
        // from before are counted too.
        m_report.units = int(std::count_if(files.cbegin(), files.cend(), isUnitFileName));
        m_report.unreadableUnitFiles.append(unlistableUnitFiles(m_data.unitsDir()));
        // Set even when steps above failed; extractionSucceeded also needs `unwritten` empty.
        m_report.unitDataGenerated = true;
    }

} // namespace

bool isListedArchiveName(const QString &fileName)
{
    // A name of under four characters cannot hold an ending; a name that is just ".hpi" passes.
    if (fileName.size() < 4)
        return false;
    const QString ending = fileName.right(4);
    if (ending.compare(QLatin1String(".hpi"), Qt::CaseInsensitive) == 0
        || ending.compare(QLatin1String(".ufo"), Qt::CaseInsensitive) == 0)
        return true;
    // These four endings are compared with their case: ".ccx", ".CCX" and ".Ccx" pass, but ".cCx"
    // or ".GP3" do not.
    return ending == QLatin1String(".ccx") || ending == QLatin1String(".CCX") || ending == QLatin1String(".Ccx")
        || ending == QLatin1String(".gp3");
}

QList<ArchiveLine> listedArchives(const QString &folder)
{
    QList<ArchiveLine> lines;
    // An empty path would make QDir list the current working directory.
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
    // The given prefix comes first, so proposeGameFolder() prefers it over the default "~/.wine".
    if (!winePrefix.isEmpty())
        folders.append(winePrefix + QStringLiteral("/drive_c/") + kDefaultInstallFolder);
    if (!home.isEmpty()) {
        folders.append(home + QStringLiteral("/.wine/drive_c/") + kDefaultInstallFolder);
        const QStringList steamLibraries = {
            QStringLiteral("/.steam/steam"),
            QStringLiteral("/.local/share/Steam"),
            QStringLiteral("/.var/app/com.valvesoftware.Steam/.local/share/Steam"),
            QStringLiteral("/Library/Application Support/Steam"),
        };
        for (const QString &library : steamLibraries)
            folders.append(home + library + QStringLiteral("/steamapps/common/") + kStoreFolderName);
        folders.append(home + QStringLiteral("/GOG Games/") + kStoreFolderName);
        folders.append(home + QStringLiteral("/Games/Heroic/") + kStoreFolderName);
        folders.append(home + QStringLiteral("/.wine/drive_c/GOG Games/") + kStoreFolderName);
    }
#ifdef Q_OS_WIN
    // On Windows the drive C folders are tried after any folders under `home`.
    folders.append(QStringLiteral("C:/") + kDefaultInstallFolder);
    folders.append(QStringLiteral("C:/Program Files (x86)/Steam/steamapps/common/") + kStoreFolderName);
    folders.append(QStringLiteral("C:/GOG Games/") + kStoreFolderName);
    folders.append(QStringLiteral("C:/Program Files (x86)/GOG Galaxy/Games/") + kStoreFolderName);
#endif
    return folders;
}

QString proposeGameFolder(const QStringList &folders)
{
    for (const QString &candidate : folders) {
        // Missing components below each candidate's deepest existing folder are matched without
        // regard to case first, so "CAVEDOG/TOTALA" finds "cavedog/totala".
        const QString folder = resolveBelowExisting(candidate);
        // A folder counts only when totala1.hpi is found in it as a normal file; the first such
        // candidate wins.
        if (QFileInfo(folder).isDir() && QFileInfo(resolveNoCase(folder, originalArchiveName())).isFile())
            return folder;
    }
    return QString();
}

bool noUnitFileCameOut(const ExtractionReport &report)
{
    // Needs at least one opened archive: a run where nothing opened is reported through its
    // failures instead.
    return !report.opened.isEmpty() && report.unitFilesExtracted == 0;
}

QString noUnitFileText()
{
    return QStringLiteral(
        "No unit file came out of the archives: the current units, pictures and unit database file are kept.");
}

bool extractionSucceeded(const ExtractionReport &report)
{
    // A run can succeed with entries in `problems` or `unreadable`; only unwritten files or a
    // missing rebuild fail it.
    return report.unitDataGenerated && report.unwritten.isEmpty();
}

int unreadableEntryCount(const ExtractionReport &report)
{
    int count = 0;
    for (const ArchiveFailures &archive : report.unreadable)
        count += int(archive.entries.size());
    return count;
}

QStringList unreadableEntriesSummary(const ExtractionReport &report)
{
    QStringList lines;
    for (const ArchiveFailures &archive : report.unreadable) {
        // A list rather than a map keeps the order in which faults are first met, which
        // stable_sort keeps among equal counts.
        QList<std::pair<HpiFault, int>> counts; // in the order first met
        for (const HpiEntryFailure &failure : archive.entries) {
            auto it = std::find_if(counts.begin(), counts.end(),
                [&failure](const std::pair<HpiFault, int> &c) { return c.first == failure.fault; });
            if (it == counts.end())
                counts.append({ failure.fault, 1 });
            else
                ++it->second;
        }
        std::stable_sort(
            counts.begin(), counts.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
        QStringList reasons;
        for (const auto &[fault, count] : std::as_const(counts))
            reasons.append(counts.size() == 1 ? hpiFaultText(fault, count)
                                              : QStringLiteral("%1 (%2)").arg(hpiFaultText(fault, count)).arg(count));
        const qsizetype total = archive.entries.size();
        // Only the archive's file name is shown; fromNativeSeparators lets QFileInfo split a
        // Windows path too.
        lines.append(QStringLiteral("%1: %2 %3 left out: %4")
                         .arg(QFileInfo(QDir::fromNativeSeparators(archive.archive)).fileName())
                         .arg(total)
                         .arg(total == 1 ? QStringLiteral("entry") : QStringLiteral("entries"))
                         .arg(reasons.join(QLatin1String(", "))));
    }
    return lines;
}

QString unwrittenFilesSummary(const ExtractionReport &report)
{
    // Empty when nothing failed, so callers can test the result for emptiness.
    if (report.unwritten.isEmpty())
        return QString();
    const qsizetype count = report.unwritten.size();
    return QStringLiteral("%1 %2 could not be written; first: %3")
        .arg(count)
        .arg(count == 1 ? QStringLiteral("file") : QStringLiteral("files"))
        .arg(report.unwritten.first());
}

ExtractionReport runExtraction(const DataFolder &data, const ExtractionChoice &choice, const ExtractionWindow &window,
    const ExtractionLimits &limits)
{
    // The Run is a temporary that lives to the end of this full expression, so its reference
    // members stay valid throughout run().
    return Run(data, choice, window, limits).run();
}

} // namespace Tactiko
