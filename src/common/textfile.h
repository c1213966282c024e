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

/// Reads a whole file. Returns false with a text naming the file on failure.
bool readFileBytes(const QString &path, QByteArray *bytes, QString *error = nullptr);

} // namespace Tactiko
