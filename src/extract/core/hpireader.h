// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/datafolder.h"
#include "common/filenames.h"
#include "hpiarchive.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace Tactiko {

/// An entry of the open archive that the reader could not extract.
struct HpiEntryFailure
{
    QString entry; // its path in the archive, "\" between names
    QString text; // names the archive, the entry and the reason
    HpiFault fault = HpiFault::None; // HpiFault::Unwritable: read, but its file could not be written

    bool operator==(const HpiEntryFailure &) const = default;
};

/// What the archive reader needs from the extraction window, which shows
/// the progress and the message boxes. Any member may be left empty; the
/// command line and the tests leave out what they do not watch.
struct HpiReaderWindow
{
    std::function<void()> processEvents; // let pending window events run
    std::function<void(bool opened)> archiveOpened; // after each open: whether the archive could be read
    std::function<void(const QString &text, const QString &title)> showMessage; // a message box with an OK button
    std::function<void(int minimum, int maximum)> setProgressRange;
    std::function<void(int value)> setProgressValue;
    std::function<void(const QString &text)> reportProblem; // an error the reader passes over
    /// When set, takes the entries that isSelected() but could not be
    /// extracted (left out while the directory was read, damaged, or not
    /// written) instead of reportProblem; entries left out that would not
    /// have been extracted are not told.
    std::function<void(const HpiEntryFailure &failure)> entryFailed;
};

/// The archive reader: opens one archive at a time, lists its entries and
/// copies the unit files and unit pictures among them into the data folder
/// under their paths inside the archive. Each path component lands on an
/// existing file or folder of the same name in any letter case, so
/// "UNITS\X.FBI" and "units\x.fbi" are one file, and the folders it creates
/// for the program are spelled "units" and "unitpics". Entry names that would
/// lead outside the data folder are refused.
///
/// Failures that the reader passes over (an entry that cannot be extracted,
/// entries refused while reading the directory) go to
/// HpiReaderWindow::reportProblem, one text each.
class HpiReader
{
public:
    explicit HpiReader(const DataFolder &data, HpiReaderWindow window = {});
    HpiReader(const HpiReader &) = delete;
    HpiReader &operator=(const HpiReader &) = delete;

    /// Opens the archive at `archivePath`, closing one still open. On failure
    /// shows "Error opening " and the path (title "Error"), tells
    /// archiveOpened(false) and returns false; no archive is open then.
    bool open(const QString &archivePath);

    /// Extracts every listed entry that isSelected(), in list order, moving
    /// the progress bar along, and flushes the written files to the disk once
    /// at the end. Returns the number of files written.
    int extractSelected();

    /// Extracts the listed entry `index` into the data folder. A negative
    /// index does nothing; a folder entry shows "That's a directory, not a
    /// file". Returns true when the file was written.
    bool extractEntry(int index);

    /// Closes the archive and empties the list; does nothing when none is open.
    void close();

    /// Reads the named entry of the open archive into memory (any letter case).
    std::optional<QByteArray> readEntry(const QString &name, QString *error = nullptr) const;

    bool isOpen() const { return m_archive.isOpen(); }
    /// The open archive's entries, in the order it stores them, a folder
    /// before its contents; empty while none is open.
    const QList<HpiEntry> &listedEntries() const { return m_archive.entries(); }

    /// The unpacked size of the listed files that extractSelected() would
    /// extract.
    qint64 selectedBytes() const;

    /// The selection rule of extractSelected(), all without regard to case:
    /// names ending in ".fbi"; and names ending in ".pcx" that begin neither
    /// with "bit" nor with "palettes\".
    static bool isSelected(const QString &name);

private:
    void report(const QString &text) const;
    void entryFailed(const HpiEntryFailure &failure) const;

    DataFolder m_data;
    HpiReaderWindow m_window;
    HpiArchive m_archive;
    std::optional<NoCaseDestination> m_destination;
    bool m_inRun = false; // inside extractSelected(), which syncs once at its end
};

} // namespace Tactiko
