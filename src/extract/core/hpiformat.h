// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QtEndian>

/// The layout of the game's archive files (".hpi", ".ufo", ".ccx", ".gp3",
/// version 1), shared by the reader and the writer, and the limits that bound
/// what a damaged or hostile archive can make the reader do; real archives
/// stay far below them.
namespace Tactiko::Hpi {

// The header: marker, version, end of the directory, key, start of the
// directory, each a little-endian 32-bit number.
constexpr quint32 kHeaderSize = 20;
constexpr quint32 kArchiveMarker = 0x49504148; // "HAPI"
constexpr quint32 kVersion1 = 0x00010000;
constexpr quint32 kVersionKingdoms = 0x00020000;
constexpr quint32 kSavedGameMarker = 0x4B4E4142; // "BANK"

// The directory: a folder's node (entry count, offset of its entry list),
// its entries (offset of the name, offset of the node or file record, kind
// byte 1 for a folder) and a file's record (offset of the data, unpacked
// size, compression method).
constexpr quint32 kNodeSize = 8;
constexpr quint32 kEntrySize = 9;
constexpr quint32 kFileRecordSize = 9;

// A packed file: a table of chunk lengths, then the chunks, each a header
// ("SQSH", version, method, scrambled flag, packed size, unpacked size, byte
// sum of the stored payload) and its payload.
constexpr quint32 kChunkMarker = 0x48535153; // "SQSH"
constexpr quint32 kChunkSize = 65536; // every chunk of a file but the last unpacks to this
constexpr quint32 kChunkHeaderSize = 19;
constexpr int kRingSize = 4096; // the LZ77 window

enum Method : quint8 { Stored = 0, Lz77 = 1, Zlib = 2 };

constexpr quint32 kMaxPackedChunk = 2 * kChunkSize; // a real chunk packs 64 KiB into at most ~72 KiB
constexpr quint32 kMaxFileSize = 256u << 20;
constexpr quint32 kMaxDirectorySize = 32u << 20;
constexpr int kMaxEntries = 200000;
constexpr int kMaxDepth = 64;
constexpr int kMaxNameLength = 1024;
/// Unpacked bytes written in one extraction, over all its archives.
constexpr qint64 kMaxExtractionBytes = qint64(4) << 30;

/// The byte that scrambles an archive from its directory on, made from the
/// low byte of the header's key.
constexpr quint8 keyToXor(quint8 key)
{
    return quint8((key << 2) | (key >> 6));
}

inline quint32 readU32(const void *p)
{
    return qFromLittleEndian<quint32>(p);
}

/// An offset or a number in messages: "0x1A2B".
inline QString hexText(quint64 value)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper();
}

} // namespace Tactiko::Hpi
