// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <functional>

namespace Tactiko {

/// A lock file that serialises writers across processes. Each writer of a
/// data folder (a unit table build, a batch, a profile load or import, New, a
/// text import, an extraction) holds the data folder's lock while it reads
/// what it will write back and writes it; the settings store holds one per
/// store file.
///
/// The lock file names its owner (process id, host, program). A lock whose
/// owner on this host is gone is taken over at once; so is a lock file that
/// names nobody (empty, as a kill between its creation and its write leaves
/// it, or unreadable) once it is half a second old. Another host's lock
/// cannot be checked: a data folder's is never taken over, the settings
/// store's once it is older than the stale time given. The wait is bounded:
/// the process-wide notifier is told once what is waited for, and a lock not
/// had in time gives an error text naming the lock file, its owner and what
/// to do.
///
/// Within one process the lock is re-entrant: locking a file the process
/// already holds succeeds at once (the process's own writers are serialised
/// by its INI cache and its single user-interface thread).
class FolderLock
{
public:
    /// Locks the data folder `folder` (its lock file ".tactiko.lock"),
    /// creating the folder when missing. Waits at most dataFolderWaitMs().
    explicit FolderLock(const QString &folder);
    /// Locks the data folder with a wait of at most `waitMs`.
    FolderLock(const QString &folder, int waitMs);
    ~FolderLock();
    FolderLock(const FolderLock &) = delete;
    FolderLock &operator=(const FolderLock &) = delete;

    /// Locks the lock file `lockFile` itself, waiting at most `waitMs`; another
    /// host's lock is taken over once older than `foreignStaleMs` (0: never).
    static FolderLock onFile(const QString &lockFile, int waitMs, int foreignStaleMs);
    /// Locks the data folder that holds `file` (the unit database file), with
    /// the short wait of an edit in the window.
    static FolderLock forFileIn(const QString &file, int waitMs = editWaitMs());
    /// The wait of a single edit: 2 s, so that the window never stalls long.
    static int editWaitMs() { return 2000; }

    bool isLocked() const { return m_locked; }
    /// Why the lock could not be taken, "" when it was.
    QString errorString() const { return m_error; }
    /// isLocked(); on false copies errorString() to `error` when given.
    bool ok(QString *error) const;
    /// The lock file could not be made because its folder cannot be written
    /// (no permission, a read-only file system). Nobody can then write there
    /// through this program, so a reader may go on without the lock as long
    /// as it writes nothing.
    bool folderNotWritable() const { return m_notWritable; }

    /// The lock file of a data folder.
    static QString dataFolderLockFile(const QString &folder);
    /// The wait bound of data folder locks: TACTIKO_LOCK_WAIT seconds when
    /// that variable is set, else 30 s.
    static int dataFolderWaitMs();
    /// Receives a text such as "waiting for ... held by ..." once per wait.
    static void setWaitNotifier(std::function<void(const QString &text)> notifier);

    FolderLock(FolderLock &&other) noexcept;

private:
    FolderLock() = default;
    void acquire(const QString &lockFile, int waitMs, int foreignStaleMs);

    QString m_path;
    bool m_locked = false;
    bool m_notWritable = false;
    QString m_error;
};

} // namespace Tactiko
