// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hpiarchive.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace Tactiko {

/// The archive operations the archive reader is written against, by handle,
/// over HpiArchive. Handles are never reused while the program runs.

using HpiHandle = quint32;

/// The name buffer of HPIGetFiles: 255 bytes, room for a path of at most 254
/// characters and its NUL.
using HpiNameBuffer = std::array<char, 255>;

/// Opens an archive. Returns its handle, or 0 when the file cannot be opened
/// as an archive (`error` then says why). Entries left out while reading the
/// directory, and names that differ only in case, are described in
/// `warnings`; when `refused` is given, the entries left out go there instead,
/// with their paths and faults. The handle stays valid until HPIClose.
HpiHandle HPIOpen(const QString &archivePath, QString *error = nullptr, QStringList *warnings = nullptr,
    QList<HpiRefusal> *refused = nullptr);

/// Delivers the entry after `position` (0 for the first). Returns 0 when no
/// entry is left, having delivered nothing; else the position to pass next,
/// with the entry's path (names joined by "\", 8-bit, cut to 254 bytes) and a
/// NUL in `name`, `type` nonzero for a folder and `size` its unpacked size.
/// Every entry of every folder is delivered once, a folder before its
/// contents.
quint32 HPIGetFiles(HpiHandle handle, quint32 position, HpiNameBuffer &name, qint32 &type, qint32 &size);

/// Writes the file entry named `entryPath` (as HPIGetFiles delivered it, or
/// in any letter case) to `destination`, replacing a file of that name.
/// Returns 1 on success; 0 with `error` and `fault` set otherwise. `sync` as
/// for HpiArchive::extractToFile.
qint32 HPIExtractFile(HpiHandle handle, const QString &entryPath, const QString &destination, QString *error = nullptr,
    bool sync = true, HpiFault *fault = nullptr);

/// Reads the file entry named `entryPath` into memory; refuses entries larger
/// than `maxSize`.
std::optional<QByteArray> HPIReadFile(
    HpiHandle handle, const QString &entryPath, qint64 maxSize = 16 << 20, QString *error = nullptr);

/// Releases the handle. Returns 1 when it was open, else 0.
qint32 HPIClose(HpiHandle handle);

/// The text up to, not including, its first NUL character; a text without
/// NUL loses its trailing blanks instead.
QString TrimAtNull(const QString &text);

} // namespace Tactiko
