// SPDX-License-Identifier: GPL-3.0-or-later
#include "hpiwriter.h"

#include "common/filenames.h"
#include "common/savefile.h"
#include "hpiarchive.h"
#include "hpiformat.h"

#include <QtEndian>

#include <zlib.h>

namespace Tactiko {

namespace {

    // Appends `value` as four little-endian bytes to the end of `out`.
    void appendU32(QByteArray &out, quint32 value)
    {
        char bytes[4];
        qToLittleEndian(value, bytes);
        out.append(bytes, 4);
    }

    // Overwrites four bytes in place, so `out` must already hold at least `at + 4` bytes; build()
    // appends zero-filled room first and fills it in afterwards.
    void putU32(QByteArray &out, qsizetype at, quint32 value)
    {
        qToLittleEndian(value, out.data() + at);
    }

    // Both separators become "\" before splitting, so "a/b\c" gives "a", "b", "c"; an empty path
    // or a trailing separator yields an empty last name, which nameRefused rejects.
    QStringList splitPath(const QString &path)
    {
        return QString(path).replace(QLatin1Char('/'), QLatin1Char('\\')).split(QLatin1Char('\\'));
    }

} // namespace

HpiWriter::HpiWriter(quint8 key)
    : m_key(key)
    , m_trailer("Copyright 1997 Cavedog Entertainment")
{
    // The root is node 0: a folder with an empty name that every path starts from.
    m_nodes.push_back(Node {});
}

// Exact match only; returns the child's index in m_nodes, or -1 when the folder has no child of
// that name.
int HpiWriter::child(int folder, const QString &name) const
{
    for (const int c : m_nodes[size_t(folder)].children) {
        if (m_nodes[size_t(c)].name == name)
            return c;
    }
    return -1;
}

bool HpiWriter::nameTaken(int folder, const QString &name) const
{
    for (const int c : m_nodes[size_t(folder)].children) {
        const QString &other = m_nodes[size_t(c)].name;
        // "Data" and "DATA" clash here unless allowCaseVariants(true) was called.
        if (other == name || (!m_allowCaseVariants && other.compare(name, Qt::CaseInsensitive) == 0))
            return true;
    }
    return false;
}

QString HpiWriter::nameProblem(const QString &name)
{
    // The reader refuses a longer name; the name itself is not repeated.
    if (name.size() > Hpi::kMaxNameLength)
        return QStringLiteral("a name of %1 characters is longer than the %2 that an archive's names may have")
            .arg(name.size())
            .arg(Hpi::kMaxNameLength);
    const QString unsafe = unsafeNameReason(name);
    if (!unsafe.isEmpty())
        return unsafe;
    // build() writes names with toLatin1(), so a character above 0xFF could not be stored as
    // given.
    for (const QChar c : name) {
        if (c.unicode() > 0xFF)
            return QStringLiteral("the name \"%1\" holds a character outside Latin-1").arg(name);
    }
    return {};
}

bool HpiWriter::nameRefused(const QString &name)
{
    // An empty name is refused even when unsafe names are allowed.
    if (name.isEmpty()) {
        m_error = QStringLiteral("an empty name");
        return true;
    }
    if (m_allowUnsafeNames)
        return false;
    // Also clears m_error when the name passes.
    m_error = nameProblem(name);
    return !m_error.isEmpty();
}

// Walks down from the root, reusing each existing folder of the exact name and creating missing
// ones; returns the last folder's index or -1. Folders created before a refused name stay in the
// tree.
int HpiWriter::folderFor(const QStringList &names)
{
    int current = 0;
    for (const QString &name : names) {
        if (nameRefused(name))
            return -1;
        const int existing = child(current, name);
        if (existing >= 0) {
            if (!m_nodes[size_t(existing)].folder) {
                m_error = QStringLiteral("\"%1\" is a file, not a folder").arg(name);
                return -1;
            }
            current = existing;
            continue;
        }
        // Reached only without an exact match, so this refuses a case variant of an existing name.
        if (nameTaken(current, name)) {
            m_error = QStringLiteral("the name \"%1\" is taken").arg(name);
            return -1;
        }
        Node folder;
        folder.name = name;
        m_nodes.push_back(folder);
        // Nodes are kept by index, not by pointer, so growing m_nodes leaves `current` valid.
        const int index = int(m_nodes.size()) - 1;
        m_nodes[size_t(current)].children.append(index);
        current = index;
    }
    return current;
}

bool HpiWriter::addNode(const QString &path, Node node)
{
    QStringList names = splitPath(path);
    // splitPath always returns at least one element, so takeLast has something to take.
    const QString name = names.takeLast();
    if (nameRefused(name))
        return false;
    const int parent = folderFor(names);
    if (parent < 0)
        return false;
    if (nameTaken(parent, name)) {
        m_error = QStringLiteral("the name \"%1\" is taken").arg(name);
        return false;
    }
    node.name = name;
    m_nodes.push_back(std::move(node));
    m_nodes[size_t(parent)].children.append(int(m_nodes.size()) - 1);
    return true;
}

bool HpiWriter::addFolder(const QString &path)
{
    return folderFor(splitPath(path)) >= 0;
}

// With a chunk size of 65536, 150000 bytes become three chunks of 65536, 65536 and 18928 bytes.
// Empty contents with a compressed method give no chunks and empty data; `size` records the
// unpacked length.
bool HpiWriter::addFile(const QString &path, const QByteArray &contents, Method method, bool scrambleChunks)
{
    Node file;
    file.folder = false;
    file.size = quint32(contents.size());
    file.method = method;
    if (method == Stored) {
        file.data = contents;
    } else {
        QList<QByteArray> chunks;
        for (qsizetype at = 0; at < contents.size(); at += Hpi::kChunkSize) {
            const QByteArray block = contents.mid(at, Hpi::kChunkSize);
            const QByteArray payload = method == Lz77 ? lz77Compress(block) : zlibCompress(block);
            chunks.append(chunk(method, scrambleChunks, payload, quint32(block.size())));
        }
        file.data = chunkedData(chunks);
    }
    return addNode(path, std::move(file));
}

// Nothing here checks `data` against `recordSize` or `recordMethod`.
bool HpiWriter::addRawFile(const QString &path, const QByteArray &data, quint32 recordSize, quint8 recordMethod)
{
    Node file;
    file.folder = false;
    file.size = recordSize;
    file.method = recordMethod;
    file.data = data;
    return addNode(path, std::move(file));
}

QByteArray HpiWriter::build()
{
    m_placements.clear();
    // The header is written as zeros here and filled in at the end, when the directory's end is
    // known.
    QByteArray out(Hpi::kHeaderSize, '\0');
    QList<std::pair<int, quint32>> files; // node, offset of its file record

    // Depth first: node, entry list, then per entry its name and its record or subtree.
    auto writeFolder = [&](auto &self, int folder, const QString &prefix) -> void {
        const QList<int> children = m_nodes[size_t(folder)].children;
        const quint32 node = quint32(out.size());
        appendU32(out, quint32(children.size()));
        // A node holds its entry count and the offset of its entry list, which starts right after
        // the node.
        appendU32(out, node + Hpi::kNodeSize);
        const quint32 list = quint32(out.size());
        // Zero-filled room for the whole entry list; each entry is filled with putU32 once its
        // name's offset is known.
        out.append(QByteArray(children.size() * Hpi::kEntrySize, '\0'));
        for (qsizetype k = 0; k < children.size(); ++k) {
            const Node &entry = m_nodes[size_t(children[k])];
            const QString path = prefix + entry.name;
            Placement placement;
            placement.entry = list + quint32(k) * Hpi::kEntrySize;
            placement.name = quint32(out.size());
            out.append(entry.name.toLatin1());
            out.append('\0');
            putU32(out, placement.entry, placement.name);
            const quint32 dataAt = quint32(out.size());
            putU32(out, placement.entry + 4, dataAt);
            out[placement.entry + 8] = entry.folder ? 1 : 0;
            // A folder's subtree starts right after its name, so its node offset is `dataAt`.
            if (entry.folder) {
                placement.node = dataAt;
                m_placements.insert(path, placement);
                self(self, children[k], path + QLatin1Char('\\'));
            } else {
                placement.record = dataAt;
                m_placements.insert(path, placement);
                // The file record stays zero until the second pass, since data offsets are known
                // only after the whole directory is laid out.
                out.append(QByteArray(Hpi::kFileRecordSize, '\0'));
                files.append({ children[k], dataAt });
            }
        }
    };
    writeFolder(writeFolder, 0, QString());
    const quint32 dirEnd = quint32(out.size());

    // File data follows the directory in the same depth-first order in which the records were
    // written.
    for (const auto &[index, record] : std::as_const(files)) {
        const Node &file = m_nodes[size_t(index)];
        const quint32 data = quint32(out.size());
        putU32(out, record, data);
        putU32(out, record + 4, file.size);
        out[record + 8] = char(file.method);
        out.append(file.data);
    }
    for (auto it = m_placements.begin(); it != m_placements.end(); ++it) {
        // Folders keep `record` 0; a file's record lies past the header, so it is never 0.
        if (it->record)
            it->data = qFromLittleEndian<quint32>(out.constData() + it->record);
    }

    // The header is left outside the scrambled range, which starts at kHeaderSize.
    putU32(out, 0, Hpi::kArchiveMarker);
    putU32(out, 4, Hpi::kVersion1);
    putU32(out, 8, dirEnd);
    putU32(out, 12, m_key);
    putU32(out, 16, Hpi::kHeaderSize);
    scramble(out, m_key, Hpi::kHeaderSize, out.size());
    // Appended after scrambling, so the trailer stays plain.
    out.append(m_trailer);
    return out;
}

bool HpiWriter::save(const QString &path, QString *error)
{
    return saveFileAtomically(path, build(), error);
}

HpiWriter::Placement HpiWriter::placement(const QString &path) const
{
    // Keys were built with "\" between names; an unknown path gives a Placement of all zeros.
    return m_placements.value(QString(path).replace(QLatin1Char('/'), QLatin1Char('\\')));
}

QByteArray HpiWriter::lz77Compress(const QByteArray &block)
{
    // Greedy matching over hash chains of 3-byte prefixes. A reference copies
    // 2 to 17 bytes from 1 to 4095 bytes back, and never starts at a byte
    // whose window slot is 0, which would read as the end marker.
    const auto *in = reinterpret_cast<const uchar *>(block.constData());
    const int n = int(block.size());
    constexpr int kHashBits = 13;
    std::vector<int> head(1 << kHashBits, -1);
    // For each position, the previous position whose 3-byte prefix had the same hash, or -1.
    std::vector<int> previous(size_t(n), -1);
    auto hash = [&](int p) {
        const quint32 v = quint32(in[p]) << 16 | quint32(in[p + 1]) << 8 | in[p + 2];
        return int((v * 2654435761u) >> (32 - kHashBits));
    };
    auto insert = [&](int p) {
        // Only positions with three bytes left can be hashed.
        if (p + 2 < n) {
            const int h = hash(p);
            previous[size_t(p)] = head[size_t(h)];
            head[size_t(h)] = p;
        }
    };

    QByteArray out;
    // Room for every byte as a literal, one tag byte per eight items, and the end marker.
    out.reserve(n + n / 8 + 4);
    qsizetype tagAt = 0;
    int bit = 8;
    // Each tag byte holds one flag bit per item for the next eight items, set for a reference; the
    // ninth item starts a new tag byte.
    auto item = [&](bool reference) {
        if (bit == 8) {
            tagAt = out.size();
            out.append('\0');
            bit = 0;
        }
        if (reference)
            out[tagAt] = char(uchar(out[tagAt]) | (1 << bit));
        ++bit;
    };

    int pos = 0;
    while (pos < n) {
        int bestLength = 0;
        int bestFrom = 0;
        if (pos + 2 < n) {
            // The length goes into 4 bits as length - 2, so 17 bytes is the longest match.
            const int limit = std::min(17, n - pos);
            int candidate = head[size_t(hash(pos))];
            // Chains run from the newest position to older ones, so once a candidate is too far
            // back all later ones are too; at most 32 are tried.
            for (int tries = 0; candidate >= 0 && tries < 32; ++tries, candidate = previous[size_t(candidate)]) {
                if (pos - candidate > Hpi::kRingSize - 1)
                    break;
                if ((candidate + 1) % Hpi::kRingSize == 0)
                    continue;
                int length = 0;
                while (length < limit && in[candidate + length] == in[pos + length])
                    ++length;
                if (length > bestLength) {
                    bestLength = length;
                    bestFrom = candidate;
                    if (length == limit)
                        break;
                }
            }
        }
        // A 2-byte reference would take as many bytes as two literals, so only matches of 3 or
        // more are emitted.
        if (bestLength >= 3) {
            item(true);
            // Window position shifted left by 4 with length - 2 in the low 4 bits, stored
            // little-endian; a match of 5 bytes from position 9 gives (10 << 4) | 3 = 0xA3,
            // written as 0xA3, 0x00.
            const quint32 word = quint32((bestFrom + 1) % Hpi::kRingSize) << 4 | quint32(bestLength - 2);
            out.append(char(word & 0xFF));
            out.append(char(word >> 8));
            // Every covered position is hashed so later matches can start inside this one.
            for (int k = 0; k < bestLength; ++k)
                insert(pos + k);
            pos += bestLength;
        } else {
            item(false);
            out.append(char(in[pos]));
            insert(pos);
            ++pos;
        }
    }
    item(true); // the end marker: window position 0
    out.append('\0');
    out.append('\0');
    return out;
}

QByteArray HpiWriter::zlibCompress(const QByteArray &block)
{
    // compressBound gives the largest possible output; compress2 writes the real length back into
    // `size`.
    uLongf size = compressBound(uLong(block.size()));
    QByteArray out(qsizetype(size), '\0');
    compress2(reinterpret_cast<Bytef *>(out.data()), &size, reinterpret_cast<const Bytef *>(block.constData()),
        uLong(block.size()), Z_DEFAULT_COMPRESSION);
    out.resize(qsizetype(size));
    return out;
}

QByteArray HpiWriter::chunk(quint8 method, bool scramble, const QByteArray &payload, quint32 unpackedSize)
{
    QByteArray stored = payload;
    if (scramble) {
        for (qsizetype i = 0; i < stored.size(); ++i) {
            const uchar j = uchar(i);
            // With j the low byte of the position, byte i becomes (b ^ j) + j modulo 256; at i =
            // 3, 0x10 becomes 0x16.
            stored[i] = char(uchar((uchar(stored[i]) ^ j) + j));
        }
    }
    quint32 checksum = 0;
    // The checksum is the byte sum of the stored, possibly scrambled, bytes, wrapping at 2^32.
    for (const char c : std::as_const(stored))
        checksum += uchar(c);
    QByteArray out;
    // Marker (4), version 2, method, scramble flag (1 each), stored size, unpacked size and
    // checksum (4 each): 19 bytes.
    appendU32(out, Hpi::kChunkMarker);
    out.append(char(2));
    out.append(char(method));
    out.append(char(scramble ? 1 : 0));
    appendU32(out, quint32(stored.size()));
    appendU32(out, unpackedSize);
    appendU32(out, checksum);
    out.append(stored);
    return out;
}

QByteArray HpiWriter::chunkedData(const QList<QByteArray> &chunks)
{
    QByteArray out;
    // The table holds each chunk's whole length, header included, one 32-bit value per chunk.
    for (const QByteArray &c : chunks)
        appendU32(out, quint32(c.size()));
    for (const QByteArray &c : chunks)
        out.append(c);
    return out;
}

void HpiWriter::scramble(QByteArray &archive, quint8 key, qsizetype begin, qsizetype end)
{
    if (key == 0)
        return;
    // XOR with the key's byte and the position's low byte undoes itself, so the same call restores
    // the bytes; positions are file offsets, so `begin` must be the bytes' real offset.
    const uchar x = Hpi::keyToXor(key);
    for (qsizetype p = begin; p < end; ++p)
        archive[p] = char(uchar(archive[p]) ^ x ^ uchar(p));
}

} // namespace Tactiko
