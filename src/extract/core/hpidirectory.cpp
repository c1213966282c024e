// SPDX-License-Identifier: GPL-3.0-or-later
#include "hpidirectory.h"

#include "common/filenames.h"
#include "hpiformat.h"

#include <QHash>

#include <algorithm>
#include <cstring>

namespace Tactiko {

// Walks one folder node depth-first, checking the node and then each entry record in turn; a
// folder is appended before it is walked, so it precedes its contents in entries. A structural
// fault returns false at once, with m_error set through fail(). An entry with a bad kind, a
// refused name, an unknown method, an oversize or data past the archive end only goes to refused,
// and the walk goes on.
bool HpiDirectoryWalk::walk(quint32 node, const QString &prefix, int depth)
{
    // The root is depth 0, so up to kMaxDepth folders nested below it are read; one more fails
    // here, which also bounds the recursion.
    if (depth > Hpi::kMaxDepth)
        return fail(
            QStringLiteral("folders are nested more than %1 deep at \"%2\"").arg(Hpi::kMaxDepth).arg(prefix));
    if (!inside(node, Hpi::kNodeSize))
        return fail(QStringLiteral("the node of %1 (at %2) lies outside the directory")
                        .arg(folderName(prefix), Hpi::hexText(node)));
    // m_visited spans the whole walk, so a node reached twice (a folder pointing back at an
    // ancestor, or two folders sharing one node) stops the walk instead of recursing forever or
    // listing the same entries twice.
    if (m_visited.contains(node))
        return fail(QStringLiteral("%1 reuses the node at %2 (a loop or a shared folder)")
                        .arg(folderName(prefix), Hpi::hexText(node)));
    m_visited.insert(node);

    const quint32 count = Hpi::readU32(at(node));
    const quint32 list = Hpi::readU32(at(node + 4));
    // The length is multiplied in 64 bits, since a count of 0xFFFFFFFF times 9 would wrap in 32.
    // Once this passes, list + i * kEntrySize below stays within m_end, so the 32-bit record
    // offsets cannot wrap.
    if (!inside(list, quint64(count) * Hpi::kEntrySize))
        return fail(QStringLiteral("the entry list of %1 (%2 entries at %3) does not fit in the directory")
                        .arg(folderName(prefix))
                        .arg(count)
                        .arg(Hpi::hexText(list)));
    // Written as a subtraction from the limit so the sum cannot overflow. m_total adds up every
    // folder's count, so the limit bounds the whole directory, not one folder.
    if (count > quint64(Hpi::kMaxEntries) - m_total)
        return fail(QStringLiteral("it holds more than %1 entries").arg(Hpi::kMaxEntries));
    m_total += count;

    QHash<QString, QString> seen; // case-folded name -> path of its first entry
    for (quint32 i = 0; i < count; ++i) {
        const quint32 record = list + i * Hpi::kEntrySize;
        const quint32 nameAt = Hpi::readU32(at(record));
        const quint32 dataAt = Hpi::readU32(at(record + 4));
        const quint8 kind = *at(record + 8);

        if (!inside(nameAt, 1))
            return fail(QStringLiteral("the name of entry %1 of %2 (at %3) lies outside the directory")
                            .arg(i + 1)
                            .arg(folderName(prefix), Hpi::hexText(nameAt)));
        // The NUL search is bounded by both the directory end and kMaxNameLength + 1 bytes: a
        // 1024-character name has its NUL inside the window, while a 1025-character one does not.
        const quint64 searchEnd = std::min<quint64>(m_end, quint64(nameAt) + Hpi::kMaxNameLength + 1);
        const uchar *name = at(nameAt);
        const auto *nul = static_cast<const uchar *>(std::memchr(name, 0, size_t(searchEnd - nameAt)));
        if (!nul) {
            // Tells the two ways of missing the NUL apart: the window reached the directory end,
            // or it stopped at the length limit first.
            if (searchEnd == m_end)
                return fail(QStringLiteral("the name at %1 has no end inside the directory").arg(Hpi::hexText(nameAt)));
            return fail(QStringLiteral("the name at %1 is longer than %2 characters")
                            .arg(Hpi::hexText(nameAt))
                            .arg(Hpi::kMaxNameLength));
        }
        const QString text = QString::fromLatin1(reinterpret_cast<const char *>(name), nul - name);
        // Names are joined with a backslash, and root entries get no prefix: "units", then
        // "units\arm.fbi".
        const QString path = prefix.isEmpty() ? text : prefix + QLatin1Char('\\') + text;

        // A refused folder entry is never walked, so its whole subtree is left out without a
        // refusal for each entry in it.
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
        // seen belongs to this folder only, so twins are found among siblings alone. The first
        // spelling keeps the slot and each later one is paired with it, and both stay listed.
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
            // A failure anywhere below unwinds every level at once, leaving entries partly filled.
            if (!walk(dataAt, path, depth + 1))
                return false;
            continue;
        }
        if (!inside(dataAt, Hpi::kFileRecordSize))
            return fail(QStringLiteral("the file record of \"%1\" (at %2) lies outside the directory")
                            .arg(path, Hpi::hexText(dataAt)));
        HpiEntry file;
        file.path = path;
        file.dataOffset = Hpi::readU32(at(dataAt));
        file.size = Hpi::readU32(at(dataAt + 4));
        file.method = *at(dataAt + 8);
        // Rounds up: a 65537-byte file has 2 chunks and an empty file 0. Each chunk has a 4-byte
        // length in the table at dataOffset.
        const quint64 chunks = (quint64(file.size) + Hpi::kChunkSize - 1) / Hpi::kChunkSize;
        // The first matching check decides. Stored data must lie wholly inside the archive, while
        // for packed data only the chunk table is checked here.
        if (file.method > Hpi::Zlib)
            refused.append({ path, QStringLiteral("unknown compression method %1").arg(file.method),
                HpiFault::UnknownMethod });
        else if (file.size > Hpi::kMaxFileSize)
            refused.append({ path,
                QStringLiteral("its size (%1 bytes) is over the limit of %2")
                    .arg(file.size)
                    .arg(Hpi::kMaxFileSize),
                HpiFault::TooLarge });
        else if (file.method == Hpi::Stored && quint64(file.dataOffset) + file.size > quint64(m_fileSize))
            refused.append({ path,
                QStringLiteral("its data (%1 bytes at %2) runs past the end of the archive")
                    .arg(file.size)
                    .arg(Hpi::hexText(file.dataOffset)),
                HpiFault::DataPastEnd });
        else if (file.method != Hpi::Stored && quint64(file.dataOffset) + chunks * 4 > quint64(m_fileSize))
            refused.append({ path,
                QStringLiteral("its chunk table (at %1) runs past the end of the archive")
                    .arg(Hpi::hexText(file.dataOffset)),
                HpiFault::DataPastEnd });
        else
            entries.append(file);
    }
    return true;
}

} // namespace Tactiko
