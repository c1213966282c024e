// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class QFileDevice;

namespace Tactiko {

/// The one way this program writes a file: the bytes go to a temporary file in
/// the same folder, are flushed to disk, and then replace the target by rename.
/// A crash, a kill or a full disk leaves either the old file or the new one,
/// never a mix. Missing parent folders are created.
///
/// Returns true on success; on failure returns false and, when `error` is
/// given, sets it to a text naming the file and the reason. The old file is
/// then untouched.
///
/// A target that exists but is not a regular file is never replaced: a FIFO
/// and the terminal of this process's standard output or error ("/dev/stdout")
/// get the bytes written into them directly, with every write checked; a
/// folder, a device or a socket is refused with a text saying so.
///
/// With `sync` false the bytes are not flushed to the disk before the rename:
/// for bulk writes of many files that end with one syncFileSystem() call.
/// The file is still replaced whole, never half-written, as seen by programs.
bool saveFileAtomically(const QString &path, const QByteArray &contents, QString *error = nullptr, bool sync = true);

/// Writes the contents of a file into the open `file`, checking every write.
/// Returns false to give up: with the system's reason in `reason` when a write
/// failed, or with `reason` left empty for a cause of the writer's own, which
/// the writer reports itself.
using ContentsWriter = std::function<bool(QFileDevice &file, QString *reason)>;

/// The streaming form of saveFileAtomically, for contents made piece by piece
/// (an archive entry unpacked chunk by chunk) that are never held whole. The
/// file is written under the same rules, and replaces the target only when
/// `writeContents` returned true. On a failed write, `error` is set as above
/// and `reason`, when given, to the system's reason alone; when the writer
/// gave up for a cause of its own, both are left alone.
bool saveFileAtomically(const QString &path, const ContentsWriter &writeContents, QString *error = nullptr,
    bool sync = true, QString *reason = nullptr);

/// Flushes to the disk what was written to the file system that holds
/// `folder` (after bulk writes with `sync` false). Returns false when the
/// system reports a failure.
bool syncFileSystem(const QString &folder);

/// Why no file can be written into `folder` just now, in the system's words
/// ("No space left on device", "Permission denied"), found by writing a small
/// temporary file there and removing it; "" when one can. For callers whose
/// own failure does not tell the reason.
QString folderWriteProblem(const QString &folder);

/// Makes sure the folder exists, creating missing parents. Returns false with
/// a text naming the folder when it cannot be made.
bool ensureFolder(const QString &path, QString *error = nullptr);

} // namespace Tactiko
