// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hpiformat.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QIODevice;

namespace Tactiko {

/// Checks, before anything is extracted from the archive `archivePath`, that
/// its `bytes` unpacked bytes may be written below `folder`: no more than
/// `cap`, and no more than the free space of the folder's file system, which
/// is `freeBytes` when that is not negative and else measured. Returns false
/// with a text naming the archive, both sizes and the folder.
bool checkUnpackedSpace(const QString &archivePath, qint64 bytes, const QString &folder, qint64 cap,
    qint64 freeBytes = -1, QString *error = nullptr);

/// Why an entry of an archive could not be had, in the few kinds that a
/// summary of many failures groups by.
enum class HpiFault {
    None,
    DataPastEnd, // its data, or its chunk table, runs past the end of the archive
    DamagedData, // its stored or compressed data does not decode
    UnknownMethod, // its compression method is none of Hpi::Method
    TooLarge, // its size is over Hpi::kMaxFileSize
    UnsafeName, // its name would lead outside the destination (unsafeNameReason)
    UnknownKind, // its record is neither a folder nor a file
    ArchiveUnreadable, // the archive itself could not be read meanwhile
    Unwritable, // it was read, but its file could not be written
};

/// How a summary says what `fault` did to entries, after "842 entries left
/// out: " ("their data runs past the end of the archive"), or of one entry
/// when `count` is 1 ("its data runs past the end of the archive").
QString hpiFaultText(HpiFault fault, qsizetype count = 2);

/// An entry left out while an archive's directory was read.
struct HpiRefusal
{
    QString path; // as stored, "\" between names
    QString text; // names the archive, the entry and the reason
    HpiFault fault = HpiFault::None;
};

/// One entry of an archive's directory.
struct HpiEntry
{
    QString path; // names from the root joined by "\", spelled as stored
    bool folder = false;
    quint32 size = 0; // unpacked size of a file; 0 for a folder
    quint8 method = 0; // Hpi::Method of a file; 0 for a folder
    quint32 dataOffset = 0; // where a file's data starts
};

/// One job of HpiArchive::extractFiles.
struct HpiExtraction
{
    qsizetype index = -1; // entry to extract
    QString destination; // file to write; its folder must exist
    bool ok = false; // out
    QString error; // out, when not ok
    HpiFault fault = HpiFault::None; // out, when not ok
};

/// A game archive opened for reading. Opening reads and checks the whole
/// directory once; file data is read later, chunk by chunk, and checked as it
/// goes (sizes, checksums, compressed streams), so no operation holds more
/// than a few chunks in memory whatever the archive claims.
///
/// Errors are returned as texts that name the archive, the entry and what is
/// wrong. An entry whose name is unsafe to write to disk (see
/// unsafeNameReason) or whose record cannot be used is left out of entries()
/// and reported in refusals(); the rest of the archive stays readable.
///
/// After open() the const operations may be called from several threads at
/// once: each opens the archive file for itself.
class HpiArchive
{
public:
    HpiArchive() = default;
    HpiArchive(const HpiArchive &) = delete;
    HpiArchive &operator=(const HpiArchive &) = delete;

    /// Opens `path` and reads its directory. Refuses anything but a version 1
    /// archive (TA: Kingdoms archives, saved games) and any directory that is
    /// damaged. On failure the archive stays closed and `error` says why.
    bool open(const QString &path, QString *error = nullptr);
    void close();
    bool isOpen() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }

    /// Every usable entry, in the order the archive stores them: depth first,
    /// a folder's entry before its contents.
    const QList<HpiEntry> &entries() const { return m_entries; }

    /// The entries left out while reading the directory, one text each.
    const QStringList &refusals() const { return m_refusals; }
    /// The same entries, with their paths and faults.
    const QList<HpiRefusal> &refusedEntries() const { return m_refused; }
    /// Names of one folder that differ only in letter case, one text per pair.
    /// Both stay listed; the game uses the later one.
    const QStringList &warnings() const { return m_warnings; }

    /// Finds an entry by its path, with "\" or "/" between names; an exact
    /// match wins, else the last entry that matches without regard to case.
    /// Returns -1 when there is none.
    qsizetype indexOf(const QString &path) const;

    /// Writes the file entry's contents to `out`, chunk by chunk. On failure
    /// part of the contents may have been written, and `fault` tells whether
    /// the entry could not be read or `out` could not be written
    /// (HpiFault::Unwritable, with the system's reason in `error`).
    bool extractTo(qsizetype index, QIODevice &out, QString *error = nullptr, HpiFault *fault = nullptr) const;

    /// Writes the file entry's contents to `destination`, replacing it only
    /// when the whole entry was read and written without error. The folder of
    /// `destination` must exist.
    ///
    /// With `sync` false the file is not flushed to the disk before it
    /// replaces the target: for runs over many files, which end with one
    /// syncFileSystem() (a sync per file costs more than the decoding). The
    /// file is still replaced whole, never half-written.
    ///
    /// A destination that cannot be written (a full disk) gives
    /// HpiFault::Unwritable and an error text with the system's reason.
    bool extractToFile(qsizetype index, const QString &destination, QString *error = nullptr, bool sync = true,
        HpiFault *fault = nullptr) const;

    /// Reads the file entry into memory; refuses entries larger than `maxSize`.
    std::optional<QByteArray> read(qsizetype index, qint64 maxSize = 16 << 20, QString *error = nullptr) const;

    /// Runs extractToFile without sync for every job, on up to `workers`
    /// threads (0: as many as the machine has cores); the caller ends with
    /// syncFileSystem(). The jobs' destinations must differ.
    void extractFiles(QList<HpiExtraction> &jobs, int workers = 0) const;

private:
    QString archiveError(const QString &what) const;
    QString entryError(const HpiEntry &entry, const QString &what) const;
    const HpiEntry *fileEntry(qsizetype index, QString *error) const;
    bool extract(qsizetype index, QIODevice &out, QString *error, HpiFault *fault, QString *writeReason) const;

    QString m_path;
    quint8 m_xor = 0;
    QList<HpiEntry> m_entries;
    QStringList m_refusals;
    QList<HpiRefusal> m_refused;
    QStringList m_warnings;
    QHash<QString, qsizetype> m_byPath;
    QHash<QString, qsizetype> m_byFoldedPath;
};

} // namespace Tactiko
