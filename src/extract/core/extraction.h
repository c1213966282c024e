// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/datafolder.h"
#include "hpiarchive.h"
#include "hpireader.h"
#include "pictures/core/pictureconversion.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace Tactiko {

/// What an extraction run needs from the window that runs it (or from the
/// command line). Three channels carry the run itself: the status text, the
/// progress bar and the yes/no question; the message boxes of the archive
/// reader, the pending events and the outcome of each archive's open come
/// along. Any member may be left empty: an empty question is answered No.
struct ExtractionWindow
{
    /// The first panel of the status bar.
    std::function<void(const QString &text)> setStatus;
    /// The progress bar: range 0 to `maximum`, at `value`. The archive reader
    /// moves it while it extracts, leaving it hidden or shown as it is; the
    /// picture conversion passes `show` true, which makes it visible.
    std::function<void(int value, int maximum, bool show)> progress;
    /// A Yes/No message box; returns true on Yes.
    std::function<bool(const QString &text, const QString &title)> askYesNo;
    /// A message box with an OK button ("Error opening " and the path, title
    /// "Error"; "That's a directory, not a file").
    std::function<void(const QString &text, const QString &title)> showMessage;
    std::function<void()> processEvents;
    /// After each archive's open: whether it could be read.
    std::function<void(bool opened)> archiveOpened;
};

/// One line of the archive list: a file name of the game folder and its tick.
struct ArchiveLine
{
    QString name;
    bool ticked = false;

    bool operator==(const ArchiveLine &) const = default;
};

/// The user's choice for one run.
struct ExtractionChoice
{
    QString folder; // the chosen game folder
    bool original = false; // "Original Units": totala1.hpi
    bool coreContingency = false; // "Core Contingency Units": ccdata.ccx
    bool patch31 = false; // "I have the 3.1 patch installed": rev31.gp3, last
    bool thirdParty = false; // "Look for other units": every other listed archive
    bool deleteCurrent = false; // "Remove current units from the profile"
    bool advanced = false; // "Advanced": only the ticked lines, the boxes above ignored
    QList<ArchiveLine> archives; // the archive list, in list order
};

/// How much one run may write.
struct ExtractionLimits
{
    /// Unpacked bytes of all archives of the run together.
    qint64 maxBytes = Hpi::kMaxExtractionBytes;
    /// Free space of the data folder's disk; negative: measured before each
    /// archive.
    qint64 freeBytes = -1;
};

/// The entries of one archive that a run wanted but could not read.
struct ArchiveFailures
{
    QString archive; // full path, native separators
    QList<HpiEntryFailure> entries; // in archive order

    bool operator==(const ArchiveFailures &) const = default;
};

/// What a run did.
struct ExtractionReport
{
    bool deleted = false; // the current units, pictures and unit database file were deleted
    bool archivesProcessed = false; // at least one archive was processed, opened or not
    QStringList opened; // archives opened, in order (full paths)
    QStringList failed; // archives that could not be opened, in order
    QStringList refused; // archives opened but not extracted: their files would not fit (full paths)
    int filesExtracted = 0;
    int unitFilesExtracted = 0; // unit files among them that reached the "units" folder
    /// Unit files and pictures that could not be read, per archive that had any.
    QList<ArchiveFailures> unreadable;
    /// Files that could not be written, replaced or deleted, one text each,
    /// with the system's reason: extracted files, the unit database file,
    /// bitmaps, the settings of the restart. Any of them fails the run.
    QStringList unwritten;
    /// Unit files of the "units" folder that cannot be opened by their names
    /// (not valid UTF-8), one text each.
    QStringList unreadableUnitFiles;
    bool paletteWritten = false; // "palette.dat" was made from an archive's palette
    /// The unit database and the pictures were rebuilt and "showload" and
    /// "lastprofile" written: the caller restarts the main window.
    bool unitDataGenerated = false;
    int units = 0; // unit files in the units folder after a rebuild
    ConversionReport pictures;
    QStringList problems; // other failures passed over, one text each
};

/// True when archives opened but no unit file came out of them: the run kept
/// everything as it was.
bool noUnitFileCameOut(const ExtractionReport &report);
/// What a run for which noUnitFileCameOut() holds tells the user.
QString noUnitFileText();

/// True when the run loaded units and wrote every file it had to.
bool extractionSucceeded(const ExtractionReport &report);

/// The number of entries in `report.unreadable`, over all archives.
int unreadableEntryCount(const ExtractionReport &report);

/// One line per archive of `report.unreadable`, summing up its entries by
/// fault, most frequent first: "broken.ufo: 842 entries left out: their data
/// runs past the end of the archive", or with several faults "...: 843
/// entries left out: their data runs past the end of the archive (842), its
/// data is damaged (1)".
QStringList unreadableEntriesSummary(const ExtractionReport &report);

/// The one line that sums up `report.unwritten`: "3 files could not be
/// written; first: " and the first text. Empty when there are none.
QString unwrittenFilesSummary(const ExtractionReport &report);

/// True for a file name the archive list shows: one ending in ".hpi" or
/// ".ufo" in any letter case, or in exactly ".ccx", ".CCX", ".Ccx" or ".gp3".
bool isListedArchiveName(const QString &fileName);

/// The lines of the archive list for `folder`: its normal files that
/// isListedArchiveName() accepts, sorted by name without regard to case,
/// none of them ticked. Empty when the folder does not exist.
QList<ArchiveLine> listedArchives(const QString &folder);

/// The fixed archives, by lower-case name.
QString originalArchiveName(); // "totala1.hpi"
QString coreContingencyArchiveName(); // "ccdata.ccx"
QString patchArchiveName(); // "rev31.gp3"

/// Where the game is usually installed, in the order they are tried: the
/// game's default install folder in the Wine prefix `winePrefix` (when given)
/// and in the default prefix under `home`, then the game's folders of the
/// common store launchers under `home` (and, on Windows, on drive C).
QStringList usualGameFolders(const QString &home, const QString &winePrefix = QString());

/// The first of `folders` that exists and holds "totala1.hpi" (names matched
/// without regard to letter case, as spelled on disk), or "" when none does.
QString proposeGameFolder(const QStringList &folders);

/// The extraction run of the "Extract " button.
///
/// 1. With `deleteCurrent`, asks "Delete Unit Information". The run holds the
///    data folder's lock (FolderLock) throughout.
/// 2. Processes the chosen archives: in advanced mode the ticked lines in list
///    order; otherwise totala1.hpi, ccdata.ccx, every other listed archive,
///    then rev31.gp3, so that the patch's files replace earlier ones. Each is
///    opened, its unit files and pictures extracted into a staging folder
///    inside the data folder, and it is closed; an archive that cannot be
///    opened is reported by a message box ("Error opening " and its path) and
///    the run goes on. Entries that cannot be read are passed over and listed
///    in `unreadable`.
/// 3. When no unit file came out (nothing opened, every entry damaged, an
///    archive without units, one refused whole), the staging folder goes and
///    nothing of the data folder changes: no deletion, no rebuild.
/// 4. Otherwise, on Yes to the question, the normal files of "units" and
///    "unitpics" (not their subfolders) and the unit database file are
///    deleted; the staged files take their places (each over a file of the
///    same path in any letter case); an archive that held the game's palette
///    gives "palette.dat" when the data folder has none; the unit database
///    file is rebuilt, the pictures converted, and "showload" = "0" and
///    "lastprofile" = "" written (the restarted main window skips the
///    start-up chooser and asks for the AI's properties); `unitDataGenerated`
///    then tells the caller to restart the main window.
///
/// Before an archive's files are extracted, their unpacked size is checked
/// against what is left of `limits.maxBytes` and against the free space of
/// the data folder's disk (checkUnpackedSpace); an archive that does not fit
/// is refused whole with a message box ("Error") and listed in `refused`.
///
/// Nothing ticked processes nothing and shows no message. Files that could not
/// be written are listed in `unwritten` and fail the run
/// (extractionSucceeded); other failures past the open of an archive are
/// passed over and listed in `problems`. A staging folder that a killed run
/// left behind is removed by the next run.
ExtractionReport runExtraction(const DataFolder &data, const ExtractionChoice &choice,
    const ExtractionWindow &window = {}, const ExtractionLimits &limits = {});

} // namespace Tactiko
