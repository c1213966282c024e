// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace Tactiko {

/// Text files of the game and of this program are 8-bit: each byte is one
/// character (Latin-1 here), so any file reads and writes back byte for byte.

/// Splits 8-bit text into lines; a line ends at CR LF, LF or a lone CR. A final
/// line end does not start another (empty) line.
QStringList splitLines(const QByteArray &bytes);

/// Joins lines into 8-bit text, each followed by CR LF.
QByteArray joinLinesCrLf(const QStringList &lines);

/// Upper bounds of what is read whole into memory; real files stay far below.
/// INI files: unit files, the unit database file, the import's temporary file.
inline constexpr qint64 MaxIniFileBytes = qint64(16) << 20;
/// AI text files, profiles and exchange files; the default of readFileBytes.
inline constexpr qint64 MaxAiFileBytes = qint64(64) << 20;

/// Reads a whole file. Only regular files are read (links are followed): a
/// device, a pipe or a folder is refused without being opened for reading, so
/// that nothing blocks or reads without end. A file larger than `maxBytes` is
/// refused. Returns false with a text naming the file and the reason.
bool readFileBytes(const QString &path, QByteArray *bytes, QString *error = nullptr, qint64 maxBytes = MaxAiFileBytes);

/// Why `path` would be refused by readFileBytes without opening it: a
/// folder, a device, a pipe or a socket, or a file larger than `maxBytes`
/// (links followed); "" when it is a regular file within the bound or when
/// nothing can be found there. For files that others open themselves (the
/// settings store), which must not be opened at all when they are a pipe.
QString unreadableFileReason(const QString &path, qint64 maxBytes = MaxAiFileBytes);

/// Reads at most the first `count` bytes of a regular file (links followed);
/// a longer file is not refused. Returns false with a text naming the file.
bool readFileStart(const QString &path, qint64 count, QByteArray *bytes, QString *error = nullptr);

/// Why `bytes` is not 8-bit text, or "" when it is: a byte-order mark (UTF-8,
/// UTF-16, UTF-32), or the NUL bytes of UTF-16 or UTF-32 text without one.
/// Such text would be changed by a rewrite as 8-bit lines.
QString notEightBitTextReason(const QByteArray &bytes);

} // namespace Tactiko
