// SPDX-License-Identifier: GPL-3.0-or-later
#include "hpidecode.h"

#include "hpiformat.h"

#include <zlib.h>

#include <cstring>
#include <vector>

namespace Tactiko {

namespace {

    // The checksum is the plain byte sum, wrapping modulo 2^32.
    quint32 byteSum(const uchar *data, qsizetype size)
    {
        quint32 sum = 0;
        for (qsizetype i = 0; i < size; ++i)
            sum += data[i];
        return sum;
    }

    /// Undoes the per-chunk scrambling: it depends only on the byte's place in
    /// the payload, never on the archive's key.
    void unscrambleChunk(uchar *data, qsizetype size)
    {
        for (qsizetype i = 0; i < size; ++i) {
            // j is the place modulo 256, so the pattern repeats every 256 bytes.
            const uchar j = uchar(i);
            // At place 300, j is 44: the byte has 44 subtracted (mod 256) and is then XORed with
            // 44.
            data[i] = uchar(data[i] - j) ^ j;
        }
    }

    /// Decodes an LZ77 chunk into out[0, expected). The 4096 bytes before `out`
    /// must be zero: they stand for the window's slots not yet written in this
    /// chunk, so that a reference to them gives zeros instead of stale memory.
    /// Output byte m sits in window slot (m + 1) mod 4096, so window position r
    /// read at output position n is the byte (n + 1 - r) mod 4096 bytes back
    /// (4096 when that is 0).
    bool lz77Decode(const uchar *in, qsizetype inSize, uchar *out, qsizetype expected, QString *why)
    {
        // `ip` is the read position in the packed input, and `n` counts the bytes written so far.
        qsizetype ip = 0;
        qsizetype n = 0;
        for (;;) {
            if (ip >= inSize) {
                *why = QStringLiteral("the LZ77 data ends before its end marker");
                return false;
            }
            // Each tag byte governs the next eight items, low bit first: a 0 bit is one literal
            // byte, a 1 bit is a two-byte reference.
            unsigned tag = in[ip++];
            for (int item = 0; item < 8; ++item, tag >>= 1) {
                if (!(tag & 1)) {
                    if (ip >= inSize) {
                        *why = QStringLiteral("the LZ77 data ends inside a literal");
                        return false;
                    }
                    // Every write is checked against `expected` first, so output never passes the
                    // chunk's space in the scratch buffer.
                    if (n >= expected) {
                        *why = QStringLiteral("the LZ77 data unpacks to more than %1 bytes").arg(expected);
                        return false;
                    }
                    out[n++] = in[ip++];
                    continue;
                }
                if (inSize - ip < 2) {
                    *why = QStringLiteral("the LZ77 data ends inside a reference");
                    return false;
                }
                // The first byte is the low one. The low 4 bits hold the length minus 2, and the
                // upper 12 bits hold the window position r.
                const unsigned word = unsigned(in[ip]) | unsigned(in[ip + 1]) << 8;
                ip += 2;
                const unsigned r = word >> 4;
                // r of 0 is the end marker, and the chunk must then have produced exactly
                // `expected` bytes.
                if (r == 0) {
                    if (n != expected) {
                        *why = QStringLiteral("the LZ77 data unpacks to %1 bytes instead of %2").arg(n).arg(expected);
                        return false;
                    }
                    return true;
                }
                // Lengths run from 2 to 17 and must fit in what is left of the chunk.
                const qsizetype length = qsizetype(word & 0x0F) + 2;
                if (length > expected - n) {
                    *why = QStringLiteral("the LZ77 data unpacks to more than %1 bytes").arg(expected);
                    return false;
                }
                // At n = 10 with r = 5, (10 + 1 + 4096 - 5) & 4095 = 6, so the copy starts 6 bytes
                // back. Distances never exceed 4096, which is the zero prefix before `out`, so
                // `src` stays inside the buffer.
                qsizetype distance = qsizetype((quint64(n) + 1 + Hpi::kRingSize - r) & (Hpi::kRingSize - 1));
                if (distance == 0)
                    distance = Hpi::kRingSize;
                uchar *dst = out + n;
                const uchar *src = dst - distance;
                // When distance >= length, the source ends at or before `dst` and the ranges do
                // not overlap, so memcpy is allowed.
                if (distance >= length) {
                    std::memcpy(dst, src, size_t(length));
                } else {
                    // With distance 1 and length 5, the last byte is written five more times.
                    for (qsizetype k = 0; k < length; ++k)
                        dst[k] = src[k]; // overlapping: repeats the last `distance` bytes
                }
                n += length;
            }
        }
    }

    bool zlibDecode(z_stream &zs, uchar *in, qsizetype inSize, uchar *out, qsizetype expected, QString *why)
    {
        // Resetting reuses the stream's allocated state between chunks, so the setup cost in
        // inflateInit is paid once per thread.
        inflateReset(&zs);
        zs.next_in = in;
        zs.avail_in = uInt(inSize);
        zs.next_out = out;
        // The sizes come from a checked chunk header and the chunk's share of the entry, so the
        // uInt casts do not truncate.
        zs.avail_out = uInt(expected); // the cap: no chunk inflates past its block
        // All input and all output space are given at once, so one Z_FINISH call either ends the
        // stream or reports why it could not.
        const int rc = inflate(&zs, Z_FINISH);
        if (rc == Z_STREAM_END) {
            if (qsizetype(zs.total_out) != expected) {
                *why
                    = QStringLiteral("the zlib data unpacks to %1 bytes instead of %2").arg(zs.total_out).arg(expected);
                return false;
            }
            return true;
        }
        // Z_BUF_ERROR with no output space left means the stream wanted to write more. With space
        // left, it means the input ran out first.
        if (rc == Z_BUF_ERROR && zs.avail_out == 0)
            *why = QStringLiteral("the zlib data unpacks to more than %1 bytes").arg(expected);
        else if (rc == Z_BUF_ERROR)
            *why = QStringLiteral("the zlib data ends before its stream does");
        else
            *why = QStringLiteral("bad zlib data (%1)").arg(QString::fromLatin1(zs.msg ? zs.msg : "error"));
        return false;
    }

    /// Buffers of one thread's extraction, kept between entries: many entries
    /// are small, and zlib's state is costly to set up for each chunk.
    struct Scratch
    {
        // `in` holds one chunk header plus the largest permitted payload. `out` starts with
        // kRingSize zero bytes, which the LZ77 decoder relies on.
        Scratch()
            : in(Hpi::kChunkHeaderSize + Hpi::kMaxPackedChunk)
            , out(Hpi::kRingSize + Hpi::kChunkSize, 0)
        {
            // Zeroing leaves the allocator fields null, which tells inflateInit to use zlib's
            // defaults.
            std::memset(&zs, 0, sizeof zs);
            // A setup failure is only recorded. Stored and LZ77 chunks still decode, and only zlib
            // chunks report it.
            zlibReady = inflateInit(&zs) == Z_OK;
        }
        ~Scratch()
        {
            if (zlibReady)
                inflateEnd(&zs);
        }
        uchar *output() { return out.data() + Hpi::kRingSize; }

        std::vector<uchar> in;
        // The leading zeros are never overwritten. output() is the only pointer handed out, and
        // every decoder writes forward from it.
        std::vector<uchar> out; // Hpi::kRingSize zeros, then one chunk's output
        z_stream zs;
        bool zlibReady = false;
    };

    Scratch &scratch()
    {
        // thread_local gives each thread its own buffers and zlib stream, so parallel extractions
        // share nothing. Each copy is destroyed, and its stream ended, when its thread exits.
        thread_local Scratch s;
        return s;
    }

    bool readAt(QFile &file, quint64 offset, uchar *to, qint64 size)
    {
        if (!file.seek(qint64(offset)))
            return false;
        // Short reads are resumed; a read returning 0 or -1 (end of file or error) fails.
        while (size > 0) {
            const qint64 got = file.read(reinterpret_cast<char *>(to), size);
            if (got <= 0)
                return false;
            to += got;
            size -= got;
        }
        return true;
    }

} // namespace

bool decodeStoredEntry(QFile &file, const HpiEntry &entry, const HpiScrambling &scrambling, const HpiSink &sink, QString *why,
    HpiFault &fault)
{
    // Stored data needs no decoding, so it passes through the input buffer in pieces of at most
    // kChunkSize.
    uchar *buffer = scratch().in.data();
    quint64 pos = entry.dataOffset;
    quint64 remaining = entry.size;
    while (remaining > 0) {
        const qsizetype n = qsizetype(std::min<quint64>(remaining, Hpi::kChunkSize));
        if (!readAt(file, pos, buffer, n)) {
            *why = QStringLiteral("the archive ends inside the entry's data");
            fault = HpiFault::DataPastEnd;
            return false;
        }
        // Each piece is descrambled with its own file position, so descrambling stays aligned
        // across pieces.
        scrambling.apply(buffer, n, pos);
        // A sink failure has already set `why`, and the sink has set the caller's fault kind.
        if (!sink(buffer, n, why))
            return false;
        pos += quint64(n);
        remaining -= quint64(n);
    }
    return true;
}

bool decodeChunkedEntry(QFile &file, qint64 fileSize, const HpiEntry &entry, const HpiScrambling &scrambling,
    const HpiSink &sink, QString *why, HpiFault &fault)
{
    Scratch &s = scratch();
    // The chunk count rounds up, so a size of 2 * kChunkSize + 1 gives 3 chunks, the last of one
    // byte. A size of 0 gives no chunks: no table is read, the sink is never called, and the
    // result is true.
    const quint64 count = (quint64(entry.size) + Hpi::kChunkSize - 1) / Hpi::kChunkSize;
    // size is capped at open, so the table is at most 16 KiB
    std::vector<uchar> table(size_t(count * 4));
    // The table holds one 32-bit length per chunk and sits at dataOffset, ahead of the chunks.
    if (count > 0 && !readAt(file, entry.dataOffset, table.data(), qint64(table.size()))) {
        *why = QStringLiteral("the archive ends inside the chunk table");
        fault = HpiFault::DataPastEnd;
        return false;
    }
    scrambling.apply(table.data(), qsizetype(table.size()), entry.dataOffset);

    // The chunks follow the table back to back, each taking the number of bytes its table slot
    // gives.
    quint64 pos = entry.dataOffset + count * 4;
    for (quint64 i = 0; i < count; ++i) {
        auto fail = [&](const QString &what, HpiFault kind = HpiFault::DamagedData) {
            *why = QStringLiteral("chunk %1 of %2: %3").arg(i + 1).arg(count).arg(what);
            fault = kind;
            return false;
        };
        const quint32 slot = Hpi::readU32(table.data() + i * 4);
        // Every chunk but the last must unpack to kChunkSize; the last takes what remains of
        // entry.size.
        const qsizetype expected = qsizetype(std::min<quint64>(Hpi::kChunkSize, entry.size - i * Hpi::kChunkSize));
        if (slot < Hpi::kChunkHeaderSize)
            return fail(
                QStringLiteral("its length in the chunk table (%1) is shorter than a chunk header").arg(slot));
        // The sum is taken in 64 bits, so a huge slot cannot wrap past the file size.
        if (pos + slot > quint64(fileSize))
            return fail(
                QStringLiteral("it runs past the end of the archive (%1 bytes at %2)").arg(slot).arg(Hpi::hexText(pos)),
                HpiFault::DataPastEnd);
        // A slot longer than a header plus the largest payload is read only that far. Its extra
        // bytes are skipped when pos advances by the whole slot.
        const qsizetype want = qsizetype(std::min<quint64>(slot, Hpi::kChunkHeaderSize + Hpi::kMaxPackedChunk));
        uchar *in = s.in.data();
        if (!readAt(file, pos, in, want))
            return fail(QStringLiteral("the archive ends inside it"), HpiFault::DataPastEnd);
        scrambling.apply(in, want, pos);

        if (Hpi::readU32(in) != Hpi::kChunkMarker)
            return fail(QStringLiteral("it does not start with \"SQSH\""));
        // The header is read at fixed offsets: the method at byte 5, the scramble flag at 6, then
        // packed size, unpacked size and checksum at 7, 11 and 15.
        const quint8 method = in[5];
        const bool chunkScrambled = in[6] != 0;
        const quint32 packed = Hpi::readU32(in + 7);
        const quint32 unpacked = Hpi::readU32(in + 11);
        const quint32 checksum = Hpi::readU32(in + 15);
        // Together these two checks keep the payload inside the `want` bytes read, since header +
        // packed <= slot and packed <= kMaxPackedChunk.
        if (packed > Hpi::kMaxPackedChunk)
            return fail(QStringLiteral("its packed size (%1 bytes) is over the limit of %2")
                            .arg(packed)
                            .arg(Hpi::kMaxPackedChunk));
        if (Hpi::kChunkHeaderSize + quint64(packed) > slot)
            return fail(QStringLiteral("its packed size (%1 bytes) does not fit its length in the chunk table (%2)")
                            .arg(packed)
                            .arg(slot));
        if (unpacked != quint64(expected))
            return fail(
                QStringLiteral("it unpacks to %1 bytes where the entry needs %2").arg(unpacked).arg(expected));
        uchar *payload = in + Hpi::kChunkHeaderSize;
        // The checksum covers the payload as stored, so it must be taken before unscrambleChunk
        // changes the bytes.
        const quint32 sum = byteSum(payload, packed);
        if (sum != checksum)
            return fail(QStringLiteral("checksum %1 does not match the stored %2").arg(Hpi::hexText(sum), Hpi::hexText(checksum)));
        if (chunkScrambled)
            unscrambleChunk(payload, packed);

        uchar *out = s.output();
        QString what;
        bool ok = false;
        switch (method) {
        case Hpi::Lz77:
            ok = lz77Decode(payload, packed, out, expected, &what);
            break;
        case Hpi::Zlib:
            if (!s.zlibReady) {
                what = QStringLiteral("zlib could not be set up");
                break;
            }
            ok = zlibDecode(s.zs, payload, packed, out, expected, &what);
            break;
        case Hpi::Stored:
            // A stored chunk is accepted only when packed equals unpacked, which was already
            // checked to equal `expected`.
            ok = packed == unpacked;
            if (ok)
                std::memcpy(out, payload, packed);
            else
                what = QStringLiteral("a stored chunk whose packed size (%1) differs from its unpacked size")
                           .arg(packed);
            break;
        default:
            what = QStringLiteral("unknown compression method %1").arg(method);
            break;
        }
        if (!ok)
            return fail(what);
        // The sink gets exactly `expected` bytes per chunk, so the chunks together deliver
        // entry.size bytes.
        if (!sink(out, expected, why))
            return false;
        // Advancing by the table's slot rather than the packed size keeps the next chunk where the
        // table puts it.
        pos += slot;
    }
    return true;
}

} // namespace Tactiko
