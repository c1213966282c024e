// SPDX-License-Identifier: GPL-3.0-or-later
#include "hpiarchive.h"

#include "common/filenames.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
#include <QStorageInfo>
#include <QTemporaryFile>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

namespace Tactiko {

namespace {

    constexpr quint32 HeaderSize = 20;
    constexpr quint32 ArchiveMarker = 0x49504148; // "HAPI"
    constexpr quint32 Version1 = 0x00010000;
    constexpr quint32 VersionKingdoms = 0x00020000;
    constexpr quint32 SavedGameMarker = 0x4B4E4142; // "BANK"
    constexpr quint32 ChunkMarker = 0x48535153; // "SQSH"
    constexpr quint32 NodeSize = 8;
    constexpr quint32 EntrySize = 9;
    constexpr quint32 FileRecordSize = 9;
    constexpr qsizetype RingSize = 4096;

    quint32 u32(const void *p)
    {
        return qFromLittleEndian<quint32>(p);
    }

    QString hex(quint64 value)
    {
        return QStringLiteral("0x") + QString::number(value, 16).toUpper();
    }

    QString native(const QString &path)
    {
        return QDir::toNativeSeparators(path);
    }

    /// Archive scrambling: every byte from the directory on is XORed with a key
    /// byte and the low byte of its own file offset, so any slice can be undone
    /// on its own once its offset is known.
    class Scrambling
    {
    public:
        explicit Scrambling(quint8 x)
            : m_on(x != 0)
        {
            for (int j = 0; j < 512; ++j)
                m_pattern[j] = uchar(x ^ (j & 0xFF));
        }

        void apply(uchar *data, qsizetype size, quint64 offset) const
        {
            if (!m_on)
                return;
            // The pattern repeats every 256 bytes, so each run of 256 starts at
            // the same phase; the inner loop is plain enough to vectorise.
            const uchar *pattern = m_pattern + (offset & 0xFF);
            while (size > 0) {
                const qsizetype run = std::min<qsizetype>(size, 256);
                for (qsizetype i = 0; i < run; ++i)
                    data[i] ^= pattern[i];
                data += run;
                size -= run;
            }
        }

    private:
        bool m_on;
        uchar m_pattern[512];
    };

    quint8 keyToXor(quint8 key)
    {
        return quint8((key << 2) | (key >> 6));
    }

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
            const uchar j = uchar(i);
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
        qsizetype ip = 0;
        qsizetype n = 0;
        for (;;) {
            if (ip >= inSize) {
                *why = QStringLiteral("the LZ77 data ends before its end marker");
                return false;
            }
            unsigned tag = in[ip++];
            for (int item = 0; item < 8; ++item, tag >>= 1) {
                if (!(tag & 1)) {
                    if (ip >= inSize) {
                        *why = QStringLiteral("the LZ77 data ends inside a literal");
                        return false;
                    }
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
                const unsigned word = unsigned(in[ip]) | unsigned(in[ip + 1]) << 8;
                ip += 2;
                const unsigned r = word >> 4;
                if (r == 0) {
                    if (n != expected) {
                        *why = QStringLiteral("the LZ77 data unpacks to %1 bytes instead of %2").arg(n).arg(expected);
                        return false;
                    }
                    return true;
                }
                const qsizetype length = qsizetype(word & 0x0F) + 2;
                if (length > expected - n) {
                    *why = QStringLiteral("the LZ77 data unpacks to more than %1 bytes").arg(expected);
                    return false;
                }
                qsizetype distance = qsizetype((quint64(n) + 1 + RingSize - r) & (RingSize - 1));
                if (distance == 0)
                    distance = RingSize;
                uchar *dst = out + n;
                const uchar *src = dst - distance;
                if (distance >= length) {
                    std::memcpy(dst, src, size_t(length));
                } else {
                    for (qsizetype k = 0; k < length; ++k)
                        dst[k] = src[k]; // overlapping: repeats the last `distance` bytes
                }
                n += length;
            }
        }
    }

    bool zlibDecode(z_stream &zs, uchar *in, qsizetype inSize, uchar *out, qsizetype expected, QString *why)
    {
        inflateReset(&zs);
        zs.next_in = in;
        zs.avail_in = uInt(inSize);
        zs.next_out = out;
        zs.avail_out = uInt(expected); // the cap: no chunk inflates past its block
        const int rc = inflate(&zs, Z_FINISH);
        if (rc == Z_STREAM_END) {
            if (qsizetype(zs.total_out) != expected) {
                *why
                    = QStringLiteral("the zlib data unpacks to %1 bytes instead of %2").arg(zs.total_out).arg(expected);
                return false;
            }
            return true;
        }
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
        Scratch()
            : in(Hpi::ChunkHeaderSize + Hpi::MaxPackedChunk)
            , out(RingSize + Hpi::ChunkSize, 0)
        {
            std::memset(&zs, 0, sizeof zs);
            zlibReady = inflateInit(&zs) == Z_OK;
        }
        ~Scratch()
        {
            if (zlibReady)
                inflateEnd(&zs);
        }
        uchar *output() { return out.data() + RingSize; }

        std::vector<uchar> in;
        std::vector<uchar> out; // RingSize zeros, then one chunk's output
        z_stream zs;
        bool zlibReady = false;
    };

    Scratch &scratch()
    {
        thread_local Scratch s;
        return s;
    }

    bool readAt(QFile &file, quint64 offset, uchar *to, qint64 size)
    {
        if (!file.seek(qint64(offset)))
            return false;
        while (size > 0) {
            const qint64 got = file.read(reinterpret_cast<char *>(to), size);
            if (got <= 0)
                return false;
            to += got;
            size -= got;
        }
        return true;
    }

    using Sink = std::function<bool(const uchar *data, qsizetype size, QString *why)>;

    void setFault(HpiFault *fault, HpiFault value)
    {
        if (fault)
            *fault = value;
    }

    /// The text of a device's error, or `fallback` when the device has none: a
    /// write that stops short part-way (a disk that fills up) leaves Qt's file
    /// devices without a reason.
    QString deviceError(const QIODevice &device, const QString &fallback)
    {
        static const QString none = QBuffer().errorString();
        const QString text = device.errorString();
        return text == none && !fallback.isEmpty() ? fallback : text;
    }

    /// Writes all `size` bytes. A write that stops short is followed by another
    /// for the rest, which meets the system's reason; when the device still has
    /// none, the reason of the short write's last system call is given.
    bool writeAll(QIODevice &out, const char *data, qint64 size, QString *reason)
    {
        QString shortWrite;
        while (size > 0) {
            errno = 0;
            const qint64 written = out.write(data, size);
            if (written == size)
                return true;
            if (errno != 0)
                shortWrite = QString::fromLocal8Bit(std::strerror(errno));
            if (written <= 0) {
                *reason = deviceError(out, shortWrite);
                return false;
            }
            data += written;
            size -= written;
        }
        return true;
    }

#ifdef Q_OS_UNIX
    /// Flushes a file's buffer, trying once more after a flush that stopped
    /// short, which gives the system's reason when it fails again.
    bool flushAll(QFileDevice &file, QString *reason)
    {
        errno = 0;
        if (file.flush() && file.error() == QFileDevice::NoError)
            return true;
        QString shortWrite = errno != 0 ? QString::fromLocal8Bit(std::strerror(errno)) : QString();
        errno = 0;
        if (file.flush()) {
            file.unsetError();
            return true;
        }
        if (errno != 0)
            shortWrite = QString::fromLocal8Bit(std::strerror(errno));
        *reason = deviceError(file, shortWrite);
        return false;
    }
#endif

    bool decodeStored(QFile &file, const HpiEntry &entry, const Scrambling &scrambling, const Sink &sink, QString *why,
        HpiFault &fault)
    {
        uchar *buffer = scratch().in.data();
        quint64 pos = entry.dataOffset;
        quint64 remaining = entry.size;
        while (remaining > 0) {
            const qsizetype n = qsizetype(std::min<quint64>(remaining, Hpi::ChunkSize));
            if (!readAt(file, pos, buffer, n)) {
                *why = QStringLiteral("the archive ends inside the entry's data");
                fault = HpiFault::DataPastEnd;
                return false;
            }
            scrambling.apply(buffer, n, pos);
            if (!sink(buffer, n, why))
                return false;
            pos += quint64(n);
            remaining -= quint64(n);
        }
        return true;
    }

    bool decodeChunked(QFile &file, qint64 fileSize, const HpiEntry &entry, const Scrambling &scrambling,
        const Sink &sink, QString *why, HpiFault &fault)
    {
        Scratch &s = scratch();
        const quint64 count = (quint64(entry.size) + Hpi::ChunkSize - 1) / Hpi::ChunkSize;
        // size is capped at open, so the table is at most 16 KiB
        std::vector<uchar> table(size_t(count * 4));
        if (count > 0 && !readAt(file, entry.dataOffset, table.data(), qint64(table.size()))) {
            *why = QStringLiteral("the archive ends inside the chunk table");
            fault = HpiFault::DataPastEnd;
            return false;
        }
        scrambling.apply(table.data(), qsizetype(table.size()), entry.dataOffset);

        quint64 pos = entry.dataOffset + count * 4;
        for (quint64 i = 0; i < count; ++i) {
            auto fail = [&](const QString &what, HpiFault kind = HpiFault::DamagedData) {
                *why = QStringLiteral("chunk %1 of %2: %3").arg(i + 1).arg(count).arg(what);
                fault = kind;
                return false;
            };
            const quint32 slot = u32(table.data() + i * 4);
            const qsizetype expected = qsizetype(std::min<quint64>(Hpi::ChunkSize, entry.size - i * Hpi::ChunkSize));
            if (slot < Hpi::ChunkHeaderSize)
                return fail(
                    QStringLiteral("its length in the chunk table (%1) is shorter than a chunk header").arg(slot));
            if (pos + slot > quint64(fileSize))
                return fail(
                    QStringLiteral("it runs past the end of the archive (%1 bytes at %2)").arg(slot).arg(hex(pos)),
                    HpiFault::DataPastEnd);
            const qsizetype want = qsizetype(std::min<quint64>(slot, Hpi::ChunkHeaderSize + Hpi::MaxPackedChunk));
            uchar *in = s.in.data();
            if (!readAt(file, pos, in, want))
                return fail(QStringLiteral("the archive ends inside it"), HpiFault::DataPastEnd);
            scrambling.apply(in, want, pos);

            if (u32(in) != ChunkMarker)
                return fail(QStringLiteral("it does not start with \"SQSH\""));
            const quint8 method = in[5];
            const bool chunkScrambled = in[6] != 0;
            const quint32 packed = u32(in + 7);
            const quint32 unpacked = u32(in + 11);
            const quint32 checksum = u32(in + 15);
            if (packed > Hpi::MaxPackedChunk)
                return fail(QStringLiteral("its packed size (%1 bytes) is over the limit of %2")
                                .arg(packed)
                                .arg(Hpi::MaxPackedChunk));
            if (Hpi::ChunkHeaderSize + quint64(packed) > slot)
                return fail(QStringLiteral("its packed size (%1 bytes) does not fit its length in the chunk table (%2)")
                                .arg(packed)
                                .arg(slot));
            if (unpacked != quint64(expected))
                return fail(
                    QStringLiteral("it unpacks to %1 bytes where the entry needs %2").arg(unpacked).arg(expected));
            uchar *payload = in + Hpi::ChunkHeaderSize;
            const quint32 sum = byteSum(payload, packed);
            if (sum != checksum)
                return fail(QStringLiteral("checksum %1 does not match the stored %2").arg(hex(sum), hex(checksum)));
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
            if (!sink(out, expected, why))
                return false;
            pos += slot;
        }
        return true;
    }

    /// Reads the directory block (already unscrambled, addressed by file offset)
    /// into entries, checking every offset before it is used.
    class DirectoryWalk
    {
    public:
        DirectoryWalk(const QByteArray &block, quint32 start, qint64 fileSize)
            : m_block(block)
            , m_start(start)
            , m_end(start + quint32(block.size()))
            , m_fileSize(fileSize)
        { }

        bool run(QString *error)
        {
            if (walk(m_start, QString(), 0))
                return true;
            *error = m_error;
            return false;
        }

        QList<HpiEntry> entries;
        // every entry left out (its path, the reason and its kind), and every
        // name that repeats another of its folder but for case
        QList<HpiRefusal> refused;
        QList<std::pair<QString, QString>> caseTwins;

    private:
        bool inside(quint64 offset, quint64 length) const { return offset >= m_start && offset + length <= m_end; }
        const uchar *at(quint32 offset) const
        {
            return reinterpret_cast<const uchar *>(m_block.constData()) + (offset - m_start);
        }

        bool fail(const QString &what)
        {
            m_error = QStringLiteral("the directory is damaged: ") + what;
            return false;
        }

        static QString folderName(const QString &path)
        {
            return path.isEmpty() ? QStringLiteral("the root folder") : QStringLiteral("the folder \"%1\"").arg(path);
        }

        bool walk(quint32 node, const QString &prefix, int depth)
        {
            if (depth > Hpi::MaxDepth)
                return fail(
                    QStringLiteral("folders are nested more than %1 deep at \"%2\"").arg(Hpi::MaxDepth).arg(prefix));
            if (!inside(node, NodeSize))
                return fail(QStringLiteral("the node of %1 (at %2) lies outside the directory")
                                .arg(folderName(prefix), hex(node)));
            if (m_visited.contains(node))
                return fail(QStringLiteral("%1 reuses the node at %2 (a loop or a shared folder)")
                                .arg(folderName(prefix), hex(node)));
            m_visited.insert(node);

            const quint32 count = u32(at(node));
            const quint32 list = u32(at(node + 4));
            if (!inside(list, quint64(count) * EntrySize))
                return fail(QStringLiteral("the entry list of %1 (%2 entries at %3) does not fit in the directory")
                                .arg(folderName(prefix))
                                .arg(count)
                                .arg(hex(list)));
            if (count > quint64(Hpi::MaxEntries) - m_total)
                return fail(QStringLiteral("it holds more than %1 entries").arg(Hpi::MaxEntries));
            m_total += count;

            QHash<QString, QString> seen; // case-folded name -> path of its first entry
            for (quint32 i = 0; i < count; ++i) {
                const quint32 record = list + i * EntrySize;
                const quint32 nameAt = u32(at(record));
                const quint32 dataAt = u32(at(record + 4));
                const quint8 kind = *at(record + 8);

                if (!inside(nameAt, 1))
                    return fail(QStringLiteral("the name of entry %1 of %2 (at %3) lies outside the directory")
                                    .arg(i + 1)
                                    .arg(folderName(prefix), hex(nameAt)));
                const quint64 searchEnd = std::min<quint64>(m_end, quint64(nameAt) + Hpi::MaxNameLength + 1);
                const uchar *name = at(nameAt);
                const auto *nul = static_cast<const uchar *>(std::memchr(name, 0, size_t(searchEnd - nameAt)));
                if (!nul) {
                    if (searchEnd == m_end)
                        return fail(QStringLiteral("the name at %1 has no end inside the directory").arg(hex(nameAt)));
                    return fail(QStringLiteral("the name at %1 is longer than %2 characters")
                                    .arg(hex(nameAt))
                                    .arg(Hpi::MaxNameLength));
                }
                const QString text = QString::fromLatin1(reinterpret_cast<const char *>(name), nul - name);
                const QString path = prefix.isEmpty() ? text : prefix + QLatin1Char('\\') + text;

                if (kind > 1) {
                    refused.append(
                        { path, QStringLiteral("its kind byte is %1, neither folder (1) nor file (0)").arg(kind),
                            HpiFault::UnknownKind });
                    continue;
                }
                const QString unsafe = unsafeNameReason(text);
                if (!unsafe.isEmpty()) {
                    refused.append({ path, unsafe, HpiFault::UnsafeName });
                    continue;
                }
                const QString folded = text.toCaseFolded();
                if (const auto twin = seen.constFind(folded); twin != seen.constEnd())
                    caseTwins.append({ twin.value(), path });
                else
                    seen.insert(folded, path);

                if (kind == 1) {
                    HpiEntry folder;
                    folder.path = path;
                    folder.folder = true;
                    entries.append(folder);
                    if (!walk(dataAt, path, depth + 1))
                        return false;
                    continue;
                }
                if (!inside(dataAt, FileRecordSize))
                    return fail(QStringLiteral("the file record of \"%1\" (at %2) lies outside the directory")
                                    .arg(path, hex(dataAt)));
                HpiEntry file;
                file.path = path;
                file.dataOffset = u32(at(dataAt));
                file.size = u32(at(dataAt + 4));
                file.method = *at(dataAt + 8);
                const quint64 chunks = (quint64(file.size) + Hpi::ChunkSize - 1) / Hpi::ChunkSize;
                if (file.method > Hpi::Zlib)
                    refused.append({ path, QStringLiteral("unknown compression method %1").arg(file.method),
                        HpiFault::UnknownMethod });
                else if (file.size > Hpi::MaxFileSize)
                    refused.append({ path,
                        QStringLiteral("its size (%1 bytes) is over the limit of %2")
                            .arg(file.size)
                            .arg(Hpi::MaxFileSize),
                        HpiFault::TooLarge });
                else if (file.method == Hpi::Stored && quint64(file.dataOffset) + file.size > quint64(m_fileSize))
                    refused.append({ path,
                        QStringLiteral("its data (%1 bytes at %2) runs past the end of the archive")
                            .arg(file.size)
                            .arg(hex(file.dataOffset)),
                        HpiFault::DataPastEnd });
                else if (file.method != Hpi::Stored && quint64(file.dataOffset) + chunks * 4 > quint64(m_fileSize))
                    refused.append({ path,
                        QStringLiteral("its chunk table (at %1) runs past the end of the archive")
                            .arg(hex(file.dataOffset)),
                        HpiFault::DataPastEnd });
                else
                    entries.append(file);
            }
            return true;
        }

        const QByteArray &m_block;
        quint32 m_start;
        quint32 m_end;
        qint64 m_fileSize;
        QSet<quint32> m_visited;
        quint64 m_total = 0;
        QString m_error;
    };

    QString normalisedPath(const QString &path)
    {
        return QString(path).replace(QLatin1Char('/'), QLatin1Char('\\'));
    }

} // namespace

QString hpiFaultText(HpiFault fault, qsizetype count)
{
    const bool one = count == 1;
    const QString its = one ? QStringLiteral("its") : QStringLiteral("their");
    switch (fault) {
    case HpiFault::None:
        break;
    case HpiFault::DataPastEnd:
        return its + QStringLiteral(" data runs past the end of the archive");
    case HpiFault::DamagedData:
        return its + QStringLiteral(" data is damaged");
    case HpiFault::UnknownMethod:
        return its + QStringLiteral(" compression method is unknown");
    case HpiFault::TooLarge:
        return (one ? QStringLiteral("it is larger than %1 MiB") : QStringLiteral("they are larger than %1 MiB"))
            .arg(Hpi::MaxFileSize >> 20);
    case HpiFault::UnsafeName:
        return one ? QStringLiteral("its name would lead outside the folder")
                   : QStringLiteral("their names would lead outside the folder");
    case HpiFault::UnknownKind:
        return one ? QStringLiteral("it is neither a file nor a folder")
                   : QStringLiteral("they are neither files nor folders");
    case HpiFault::ArchiveUnreadable:
        return QStringLiteral("the archive could not be read");
    case HpiFault::Unwritable:
        return one ? QStringLiteral("its file could not be written")
                   : QStringLiteral("their files could not be written");
    }
    return one ? QStringLiteral("it could not be read") : QStringLiteral("they could not be read");
}

bool checkUnpackedSpace(
    const QString &archivePath, qint64 bytes, const QString &folder, qint64 cap, qint64 freeBytes, QString *error)
{
    auto mib = [](qint64 n) { return QString::number(double(n) / (1 << 20), 'f', 1) + QStringLiteral(" MiB"); };
    auto fail = [&](const QString &what) {
        if (error)
            *error = QStringLiteral("Nothing is extracted from the archive \"%1\": %2").arg(native(archivePath), what);
        return false;
    };
    if (bytes > cap)
        return fail(QStringLiteral("its files unpack to %1, more than the %2 that one extraction may write.")
                        .arg(mib(bytes), mib(cap)));
    if (freeBytes < 0) {
        const QStorageInfo storage(folder);
        freeBytes = storage.isValid() ? storage.bytesAvailable() : -1;
    }
    if (freeBytes >= 0 && bytes > freeBytes)
        return fail(QStringLiteral("its files unpack to %1, but only %2 are free on the disk of \"%3\".")
                        .arg(mib(bytes), mib(freeBytes), native(folder)));
    return true;
}

bool HpiArchive::open(const QString &path, QString *error)
{
    close();
    auto fail = [&](const QString &what) {
        if (error)
            *error = QStringLiteral("Cannot read the archive \"%1\": %2").arg(native(path), what);
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    const qint64 fileSize = file.size();
    const QByteArray header = file.read(HeaderSize);
    if (header.size() < qsizetype(HeaderSize))
        return fail(QStringLiteral("it is too short to be an archive (%1 bytes)").arg(fileSize));
    const quint32 marker = u32(header.constData());
    const quint32 version = u32(header.constData() + 4);
    const quint32 dirEnd = u32(header.constData() + 8);
    const quint32 key = u32(header.constData() + 12);
    const quint32 dirStart = u32(header.constData() + 16);
    if (marker != ArchiveMarker)
        return fail(QStringLiteral("it is not an HPI archive (no \"HAPI\" marker)"));
    if (version == SavedGameMarker)
        return fail(QStringLiteral("it is a saved game, not an archive"));
    if (version == VersionKingdoms)
        return fail(QStringLiteral("it is a TA: Kingdoms archive, which this program cannot read"));
    if (version != Version1)
        return fail(QStringLiteral("unknown archive version %1").arg(hex(version)));
    if (dirStart < HeaderSize)
        return fail(QStringLiteral("its directory starts at %1, inside the header").arg(hex(dirStart)));
    if (quint64(dirStart) + NodeSize > dirEnd)
        return fail(
            QStringLiteral("its directory (%1 to %2) cannot hold the root folder").arg(hex(dirStart), hex(dirEnd)));
    if (dirEnd > fileSize)
        return fail(QStringLiteral("its directory ends at %1, past the end of the file (%2 bytes)")
                        .arg(hex(dirEnd))
                        .arg(fileSize));
    if (dirEnd - dirStart > Hpi::MaxDirectorySize)
        return fail(QStringLiteral("its directory (%1 bytes) is over the limit of %2")
                        .arg(dirEnd - dirStart)
                        .arg(Hpi::MaxDirectorySize));
    if (!file.seek(dirStart))
        return fail(file.errorString());
    const QByteArray stored = file.read(dirEnd - dirStart);
    if (stored.size() != qsizetype(dirEnd - dirStart))
        return fail(QStringLiteral("the file ends inside the directory"));

    // Only the key's low byte counts. 0xFF is taken as "not scrambled" first,
    // as the game does, and as a plain key when the directory reads wrong so.
    const quint8 low = quint8(key & 0xFF);
    QList<quint8> tries { keyToXor(low) };
    if (low == 0xFF)
        tries = { 0, 0xFF };
    QString why;
    for (const quint8 x : std::as_const(tries)) {
        QByteArray block = stored;
        Scrambling(x).apply(reinterpret_cast<uchar *>(block.data()), block.size(), dirStart);
        DirectoryWalk walk(block, dirStart, fileSize);
        if (!walk.run(&why))
            continue;
        m_path = path;
        m_xor = x;
        m_entries = std::move(walk.entries);
        for (HpiRefusal &refusal : walk.refused) {
            refusal.text = QStringLiteral("The archive \"%1\": the entry \"%2\" is left out: %3")
                               .arg(native(path), refusal.path, refusal.text);
            m_refusals.append(refusal.text);
            m_refused.append(std::move(refusal));
        }
        for (const auto &[first, second] : std::as_const(walk.caseTwins))
            m_warnings.append(
                QStringLiteral("The archive \"%1\": the names \"%2\" and \"%3\" differ only in letter case")
                    .arg(native(path), first, second));
        for (qsizetype i = 0; i < m_entries.size(); ++i) {
            m_byPath.insert(m_entries[i].path, i);
            m_byFoldedPath.insert(m_entries[i].path.toCaseFolded(), i);
        }
        return true;
    }
    return fail(why);
}

void HpiArchive::close()
{
    m_path.clear();
    m_xor = 0;
    m_entries.clear();
    m_refusals.clear();
    m_refused.clear();
    m_warnings.clear();
    m_byPath.clear();
    m_byFoldedPath.clear();
}

qsizetype HpiArchive::indexOf(const QString &path) const
{
    const QString wanted = normalisedPath(path);
    if (const auto exact = m_byPath.constFind(wanted); exact != m_byPath.constEnd())
        return exact.value();
    return m_byFoldedPath.value(wanted.toCaseFolded(), -1);
}

QString HpiArchive::archiveError(const QString &what) const
{
    return QStringLiteral("Cannot read the archive \"%1\": %2").arg(native(m_path), what);
}

QString HpiArchive::entryError(const HpiEntry &entry, const QString &what) const
{
    return QStringLiteral("Cannot extract \"%1\" from the archive \"%2\": %3").arg(entry.path, native(m_path), what);
}

const HpiEntry *HpiArchive::fileEntry(qsizetype index, QString *error) const
{
    QString what;
    if (!isOpen())
        what = QStringLiteral("no archive is open");
    else if (index < 0 || index >= m_entries.size())
        what = QStringLiteral("there is no entry number %1").arg(index);
    if (!what.isEmpty()) {
        if (error)
            *error = archiveError(what);
        return nullptr;
    }
    const HpiEntry &entry = m_entries[index];
    if (entry.folder) {
        if (error)
            *error = entryError(entry, QStringLiteral("it is a folder, not a file"));
        return nullptr;
    }
    return &entry;
}

bool HpiArchive::extractTo(qsizetype index, QIODevice &out, QString *error, HpiFault *fault) const
{
    return extract(index, out, error, fault, nullptr);
}

bool HpiArchive::extract(qsizetype index, QIODevice &out, QString *error, HpiFault *fault, QString *writeReason) const
{
    setFault(fault, HpiFault::ArchiveUnreadable);
    const HpiEntry *entry = fileEntry(index, error);
    if (!entry)
        return false;
    QString why;
    HpiFault kind = HpiFault::ArchiveUnreadable;
    auto fail = [&] {
        if (error)
            *error = entryError(*entry, why);
        setFault(fault, kind);
        return false;
    };
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        why = file.errorString();
        return fail();
    }
    const Sink sink = [&out, &kind, writeReason](const uchar *data, qsizetype size, QString *sinkWhy) {
        QString reason;
        if (writeAll(out, reinterpret_cast<const char *>(data), size, &reason))
            return true;
        *sinkWhy = QStringLiteral("cannot write its contents: %1").arg(reason);
        if (writeReason)
            *writeReason = reason;
        kind = HpiFault::Unwritable;
        return false;
    };
    const Scrambling scrambling(m_xor);
    const bool ok = entry->method == Hpi::Stored
        ? decodeStored(file, *entry, scrambling, sink, &why, kind)
        : decodeChunked(file, file.size(), *entry, scrambling, sink, &why, kind);
    if (!ok)
        return fail();
    setFault(fault, HpiFault::None);
    return true;
}

bool HpiArchive::extractToFile(
    qsizetype index, const QString &destination, QString *error, bool sync, HpiFault *fault) const
{
    setFault(fault, HpiFault::ArchiveUnreadable);
    const HpiEntry *entry = fileEntry(index, error);
    if (!entry)
        return false;
    auto cannotWrite = [&](const QString &reason) {
        if (error)
            *error = entryError(*entry, QStringLiteral("cannot write \"%1\": %2").arg(native(destination), reason));
        setFault(fault, HpiFault::Unwritable);
        return false;
    };
    QString writeReason; // the system's, when a write fails
    HpiFault kind = HpiFault::None;
    auto extractInto = [&](QIODevice &out) {
        QString extractError;
        if (extract(index, out, &extractError, &kind, &writeReason))
            return true;
        if (kind != HpiFault::Unwritable) {
            if (error)
                *error = extractError;
            setFault(fault, kind);
        }
        return false;
    };
#ifdef Q_OS_UNIX
    if (!sync) {
        // A temporary file beside the target, renamed over it once complete:
        // atomic like QSaveFile, without the sync to disk that it always does.
        QTemporaryFile temp(QFileInfo(destination).absolutePath() + QLatin1String("/.tactiko-XXXXXX"));
        if (!temp.open())
            return cannotWrite(temp.errorString());
        if (!extractInto(temp)) // the temporary file goes with `temp`
            return kind == HpiFault::Unwritable ? cannotWrite(writeReason) : false;
        if (!flushAll(temp, &writeReason))
            return cannotWrite(writeReason);
        temp.setPermissions(
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
        if (std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(destination).constData())
            != 0)
            return cannotWrite(QString::fromLocal8Bit(std::strerror(errno)));
        temp.setAutoRemove(false);
        setFault(fault, HpiFault::None);
        return true;
    }
#else
    Q_UNUSED(sync);
#endif
    QSaveFile file(destination);
    // Unbuffered: a buffered QSaveFile writes at close(), and an error there
    // (a full disk) does not stop commit() from replacing the target.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return cannotWrite(file.errorString());
    if (!extractInto(file)) {
        file.cancelWriting();
        return kind == HpiFault::Unwritable ? cannotWrite(writeReason) : false;
    }
    if (file.error() != QFileDevice::NoError || !file.commit())
        return cannotWrite(file.errorString());
    setFault(fault, HpiFault::None);
    return true;
}

std::optional<QByteArray> HpiArchive::read(qsizetype index, qint64 maxSize, QString *error) const
{
    const HpiEntry *entry = fileEntry(index, error);
    if (!entry)
        return std::nullopt;
    if (entry->size > maxSize) {
        if (error)
            *error = entryError(*entry,
                QStringLiteral("it is %1 bytes long, more than the %2 read into memory").arg(entry->size).arg(maxSize));
        return std::nullopt;
    }
    QByteArray contents;
    contents.reserve(entry->size);
    QBuffer buffer(&contents);
    buffer.open(QIODevice::WriteOnly);
    if (!extractTo(index, buffer, error))
        return std::nullopt;
    return contents;
}

void HpiArchive::extractFiles(QList<HpiExtraction> &jobs, int workers) const
{
    if (workers <= 0)
        workers = int(std::max(1u, std::thread::hardware_concurrency()));
    workers = int(std::min<qsizetype>(workers, jobs.size()));
    HpiExtraction *job = jobs.data(); // detached once, before any thread touches it
    std::atomic<qsizetype> next { 0 };
    const qsizetype total = jobs.size();
    auto work = [&] {
        for (qsizetype i = next++; i < total; i = next++)
            job[i].ok = extractToFile(job[i].index, job[i].destination, &job[i].error, false, &job[i].fault);
    };
    std::vector<std::thread> helpers;
    for (int i = 1; i < workers; ++i)
        helpers.emplace_back(work);
    work();
    for (std::thread &helper : helpers)
        helper.join();
}

} // namespace Tactiko
