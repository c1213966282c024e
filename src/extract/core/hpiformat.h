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
constexpr quint32 HeaderSize = 20;
constexpr quint32 ArchiveMarker = 0x49504148; // "HAPI"
constexpr quint32 Version1 = 0x00010000;
constexpr quint32 VersionKingdoms = 0x00020000;
constexpr quint32 SavedGameMarker = 0x4B4E4142; // "BANK"

// The directory: a folder's node (entry count, offset of its entry list),
// its entries (offset of the name, offset of the node or file record, kind
// byte 1 for a folder) and a file's record (offset of the data, unpacked
// size, compression method).
constexpr quint32 NodeSize = 8;
constexpr quint32 EntrySize = 9;
constexpr quint32 FileRecordSize = 9;

// A packed file: a table of chunk lengths, then the chunks, each a header
// ("SQSH", version, method, scrambled flag, packed size, unpacked size, byte
// sum of the stored payload) and its payload.
constexpr quint32 ChunkMarker = 0x48535153; // "SQSH"
constexpr quint32 ChunkSize = 65536; // every chunk of a file but the last unpacks to this
constexpr quint32 ChunkHeaderSize = 19;
constexpr int RingSize = 4096; // the LZ77 window

enum Method : quint8 { Stored = 0, Lz77 = 1, Zlib = 2 };

constexpr quint32 MaxPackedChunk = 2 * ChunkSize; // a real chunk packs 64 KiB into at most ~72 KiB
constexpr quint32 MaxFileSize = 256u << 20;
constexpr quint32 MaxDirectorySize = 32u << 20;
constexpr int MaxEntries = 200000;
constexpr int MaxDepth = 64;
constexpr int MaxNameLength = 1024;
/// Unpacked bytes written in one extraction, over all its archives.
constexpr qint64 MaxExtractionBytes = qint64(4) << 30;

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
