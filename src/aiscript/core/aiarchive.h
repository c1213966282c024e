// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

namespace Tactiko {

/// An AI shared as a game archive: a ".ufo" file whose only entry is
/// "ai\<name>.txt", holding the AI text file's bytes unchanged. A player
/// drops the archive into the game folder and the game lists the AI. Both
/// "Export AI as Archive..." and the "pack-ai" command pack through here.

/// The archive entry of the AI `name`: "ai/<name>.txt".
QString aiArchiveEntry(const QString &name);

/// Why `name` cannot name an AI inside a game archive; "" when it can. The
/// name itself must be one the archive reader accepts (not empty, not "." or
/// "..", no folder separator, ':' or control character, nothing outside
/// Latin-1): it is the name the game lists. The entry's name "<name>.txt"
/// must also be one the reader takes (at most 1024 characters).
QString aiNameProblem(const QString &name);

/// Why the game archive `path` cannot be named so; "" when it can. The game
/// reads an archive by its file name, which must pass the checks the archive
/// reader makes on the names it meets.
QString aiArchiveNameProblem(const QString &path);

/// Why a packing failed.
enum class AiArchiveFailure {
    None,
    AiName, // aiNameProblem
    ArchiveName, // aiArchiveNameProblem
    Entry, // the archive writer refused the entry
    Write, // the file could not be written
};

/// Packs `aiText` as the entry aiArchiveEntry(`name`) into a new game archive
/// written atomically to `path` (replacing a file there; the old file stays
/// whole when the write fails), unscrambled and in zlib chunks, which the game
/// and every archive tool read. Returns None, or the failure with its reason
/// in `reason`: the problem for AiName and ArchiveName, the writer's reason
/// for Entry, a text naming the file for Write.
AiArchiveFailure packAiArchive(const QString &path, const QString &name, const QByteArray &aiText, QString *reason);

} // namespace Tactiko
