// SPDX-License-Identifier: GPL-3.0-or-later
#include "hpiarchive.h"

#include "common/savefile.h"
#include "hpidecode.h"
#include "hpidirectory.h"
#include "hpiformat.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QStorageInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

namespace Tactiko {

namespace {

    // Error texts show the archive's path with the platform's own separators, while entry paths
    // stay as stored, with "\".
    QString native(const QString &path)
    {
        return QDir::toNativeSeparators(path);
    }

    // Callers may pass a null fault pointer when they do not need the kind of failure.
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
        // A fresh QBuffer has never failed, so its errorString is the text Qt gives a device that
        // has no reason. It is computed once and compared against, because Qt gives that text
        // instead of an empty one.
        static const QString none = QBuffer().errorString();
        const QString text = device.errorString();
        // The fallback replaces the device's text only when the device has no reason and a
        // fallback was found. Otherwise the device's own text is returned, even if that is the
        // no-reason text.
        return text == none && !fallback.isEmpty() ? fallback : text;
    }

    /// Writes all `size` bytes. A write that stops short is followed by another
    /// for the rest, which meets the system's reason; when the device still has
    /// none, the reason of the short write's last system call is given.
    bool writeAll(QIODevice &out, const char *data, qint64 size, QString *reason)
    {
        QString shortWrite;
        while (size > 0) {
            // errno is cleared before each write, so a value left by earlier calls is not taken as
            // this write's reason.
            errno = 0;
            const qint64 written = out.write(data, size);
            // A short write of 60 of 100 bytes moves on by 60 and tries the remaining 40. Only a
            // write returning 0 or -1 ends the loop as a failure.
            if (written == size)
                return true;
            // The system's text is kept across passes, so a later failing write whose device gives
            // no reason still reports why the earlier write stopped short.
            if (errno != 0)
                shortWrite = QString::fromLocal8Bit(std::strerror(errno));
            // `reason` is written without a null check, so every caller must pass one.
            if (written <= 0) {
                *reason = deviceError(out, shortWrite);
                return false;
            }
            data += written;
            size -= written;
        }
        return true;
    }

    // Makes "/" and "\" equivalent for lookups, because stored entry paths use "\".
    QString normalisedPath(const QString &path)
    {
        return QString(path).replace(QLatin1Char('/'), QLatin1Char('\\'));
    }

} // namespace

QString hpiFaultText(HpiFault fault, qsizetype count)
{
    // A count of 1 picks the singular wording; every other count, 0 included, picks the plural.
    const bool one = count == 1;
    const QString its = one ? QStringLiteral("its") : QStringLiteral("their");
    switch (fault) {
    case HpiFault::None:
        // None leaves the switch and gets the general "could not be read" text at the end, as does
        // any value the switch does not list.
        break;
    case HpiFault::DataPastEnd:
        return its + QStringLiteral(" data runs past the end of the archive");
    case HpiFault::DamagedData:
        return its + QStringLiteral(" data is damaged");
    case HpiFault::UnknownMethod:
        return its + QStringLiteral(" compression method is unknown");
    case HpiFault::TooLarge:
        // Shifting right by 20 turns the byte limit into whole MiB, dropping any remainder.
        return (one ? QStringLiteral("it is larger than %1 MiB") : QStringLiteral("they are larger than %1 MiB"))
            .arg(Hpi::kMaxFileSize >> 20);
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
    // Sizes are shown to one decimal, so 1572864 bytes reads "1.5 MiB".
    auto mib = [](qint64 n) { return QString::number(double(n) / (1 << 20), 'f', 1) + QStringLiteral(" MiB"); };
    auto fail = [&](const QString &what) {
        if (error)
            *error = QStringLiteral("Nothing is extracted from the archive \"%1\": %2").arg(native(archivePath), what);
        return false;
    };
    // The cap is tested first, so an archive over it fails without the file system being asked for
    // its free space.
    if (bytes > cap)
        return fail(QStringLiteral("its files unpack to %1, more than the %2 that one extraction may write.")
                        .arg(mib(bytes), mib(cap)));
    // A negative freeBytes means "measure it". When the storage cannot be queried, it stays -1.
    if (freeBytes < 0) {
        const QStorageInfo storage(folder);
        freeBytes = storage.isValid() ? storage.bytesAvailable() : -1;
    }
    // With no measurable free space, only the cap has been checked and the function returns true.
    if (freeBytes >= 0 && bytes > freeBytes)
        return fail(QStringLiteral("its files unpack to %1, but only %2 are free on the disk of \"%3\".")
                        .arg(mib(bytes), mib(freeBytes), native(folder)));
    return true;
}

bool HpiArchive::open(const QString &path, QString *error)
{
    // The archive is closed first, so a failed open leaves nothing from an earlier archive behind.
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
    const QByteArray header = file.read(Hpi::kHeaderSize);
    if (header.size() < qsizetype(Hpi::kHeaderSize))
        return fail(QStringLiteral("it is too short to be an archive (%1 bytes)").arg(fileSize));
    // The header holds five 32-bit fields, at byte offsets 0, 4, 8, 12 and 16.
    const quint32 marker = Hpi::readU32(header.constData());
    const quint32 version = Hpi::readU32(header.constData() + 4);
    const quint32 dirEnd = Hpi::readU32(header.constData() + 8);
    const quint32 key = Hpi::readU32(header.constData() + 12);
    const quint32 dirStart = Hpi::readU32(header.constData() + 16);
    if (marker != Hpi::kArchiveMarker)
        return fail(QStringLiteral("it is not an HPI archive (no \"HAPI\" marker)"));
    // The saved-game and Kingdoms values are tested before the general version check, so those
    // files get a specific message.
    if (version == Hpi::kSavedGameMarker)
        return fail(QStringLiteral("it is a saved game, not an archive"));
    if (version == Hpi::kVersionKingdoms)
        return fail(QStringLiteral("it is a TA: Kingdoms archive, which this program cannot read"));
    if (version != Hpi::kVersion1)
        return fail(QStringLiteral("unknown archive version %1").arg(Hpi::hexText(version)));
    // These checks run in order so the read below is bounded. The directory starts after the
    // header and has room for the root node. It ends within the file and is no larger than
    // kMaxDirectorySize. Together they keep dirEnd - dirStart from underflowing.
    if (dirStart < Hpi::kHeaderSize)
        return fail(QStringLiteral("its directory starts at %1, inside the header").arg(Hpi::hexText(dirStart)));
    // The sum is taken in 64 bits, so a dirStart near 2^32 cannot wrap past dirEnd.
    if (quint64(dirStart) + Hpi::kNodeSize > dirEnd)
        return fail(
            QStringLiteral("its directory (%1 to %2) cannot hold the root folder").arg(Hpi::hexText(dirStart), Hpi::hexText(dirEnd)));
    if (dirEnd > fileSize)
        return fail(QStringLiteral("its directory ends at %1, past the end of the file (%2 bytes)")
                        .arg(Hpi::hexText(dirEnd))
                        .arg(fileSize));
    if (dirEnd - dirStart > Hpi::kMaxDirectorySize)
        return fail(QStringLiteral("its directory (%1 bytes) is over the limit of %2")
                        .arg(dirEnd - dirStart)
                        .arg(Hpi::kMaxDirectorySize));
    if (!file.seek(dirStart))
        return fail(file.errorString());
    const QByteArray stored = file.read(dirEnd - dirStart);
    if (stored.size() != qsizetype(dirEnd - dirStart))
        return fail(QStringLiteral("the file ends inside the directory"));

    // Only the key's low byte counts. 0xFF is taken as "not scrambled" first,
    // as the game does, and as a plain key when the directory reads wrong so.
    const quint8 low = quint8(key & 0xFF);
    // The low byte gives a single scrambling value to try. A low byte of 0xFF instead gives two
    // tries, 0 then 0xFF, and the first whose directory walks cleanly is kept.
    QList<quint8> tries { Hpi::keyToXor(low) };
    if (low == 0xFF)
        tries = { 0, 0xFF };
    QString why;
    for (const quint8 x : std::as_const(tries)) {
        // Each try descrambles a fresh copy, because apply changes the bytes in place. The file
        // offset is passed as the start, the same kind of position the data reads pass later.
        QByteArray block = stored;
        HpiScrambling(x).apply(reinterpret_cast<uchar *>(block.data()), block.size(), dirStart);
        HpiDirectoryWalk walk(block, dirStart, fileSize);
        // A failed walk leaves its reason in `why`. When every try fails, only the last try's
        // reason is reported.
        if (!walk.run(&why))
            continue;
        // Members are set only after a walk succeeds, so a failed open leaves the archive closed.
        m_path = path;
        m_xor = x;
        m_entries = std::move(walk.entries);
        // Each refusal's text is rewritten to name the archive and is stored in both lists, so
        // refusals()[i] equals refusedEntries()[i].text.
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
        // QHash::insert replaces an existing key, so among paths that differ only in case, the
        // folded map keeps the later index. For "A\X" at 3 and "a\x" at 7, a folded lookup gives
        // 7.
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
    // isOpen() tests only m_path, so clearing it is what marks the archive closed.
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
    // An exact spelling wins over a case-folded match, so differently cased twins can each still
    // be reached.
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

// A shared guard for the extraction entry points. The returned pointer points into m_entries and
// stays valid until the next open() or close().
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
    // ArchiveUnreadable is set up front, so every early return, including a failed fileEntry,
    // reports it. Only success resets the fault to None.
    setFault(fault, HpiFault::ArchiveUnreadable);
    const HpiEntry *entry = fileEntry(index, error);
    if (!entry)
        return false;
    QString why;
    // The decoders overwrite `kind` with their own fault, and the sink sets Unwritable. It stays
    // ArchiveUnreadable only when the archive file itself cannot be opened.
    HpiFault kind = HpiFault::ArchiveUnreadable;
    auto fail = [&] {
        if (error)
            *error = entryError(*entry, why);
        setFault(fault, kind);
        return false;
    };
    QFile file(m_path);
    // Each call opens its own QFile, which is what lets const operations run on several threads at
    // once. Unbuffered keeps QFile from holding a read buffer of its own; the decoders read whole
    // pieces into theirs.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        why = file.errorString();
        return fail();
    }
    // The decoders call the sink with each decoded piece. On a write failure the reason goes three
    // ways: into the error text, into writeReason for extractToFile, and into `kind` as
    // Unwritable.
    const HpiSink sink = [&out, &kind, writeReason](const uchar *data, qsizetype size, QString *sinkWhy) {
        QString reason;
        if (writeAll(out, reinterpret_cast<const char *>(data), size, &reason))
            return true;
        *sinkWhy = QStringLiteral("cannot write its contents: %1").arg(reason);
        if (writeReason)
            *writeReason = reason;
        kind = HpiFault::Unwritable;
        return false;
    };
    const HpiScrambling scrambling(m_xor);
    // Stored entries are copied through in pieces. Every other method goes through the chunk
    // table, where an unknown method is reported per chunk.
    const bool ok = entry->method == Hpi::Stored
        ? decodeStoredEntry(file, *entry, scrambling, sink, &why, kind)
        : decodeChunkedEntry(file, file.size(), *entry, scrambling, sink, &why, kind);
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
    QString readError;
    HpiFault kind = HpiFault::None;
    // writeEntry hands a reason back only for an Unwritable failure. An archive fault leaves
    // `reason` empty, and that is how the code below tells the two apart.
    const auto writeEntry = [&](QFileDevice &out, QString *reason) {
        QString writeReason;
        if (extract(index, out, &readError, &kind, &writeReason))
            return true;
        if (kind == HpiFault::Unwritable)
            *reason = writeReason; // else the archive's fault, told below
        return false;
    };
    QString reason;
    // The archive is read once, inside the save, and its bytes go straight to the destination's
    // device.
    if (saveFileAtomically(destination, writeEntry, nullptr, sync, &reason)) {
        setFault(fault, HpiFault::None);
        return true;
    }
    // An empty reason after a failed save means the entry could not be read: extract's own error
    // text and fault are passed on unchanged.
    if (reason.isEmpty()) {
        if (error)
            *error = readError;
        setFault(fault, kind);
        return false;
    }
    if (error)
        *error = entryError(*entry, QStringLiteral("cannot write \"%1\": %2").arg(native(destination), reason));
    setFault(fault, HpiFault::Unwritable);
    return false;
}

std::optional<QByteArray> HpiArchive::read(qsizetype index, qint64 maxSize, QString *error) const
{
    const HpiEntry *entry = fileEntry(index, error);
    if (!entry)
        return std::nullopt;
    // The size is checked before any reading, so an oversized entry costs no I/O.
    if (entry->size > maxSize) {
        if (error)
            *error = entryError(*entry,
                QStringLiteral("it is %1 bytes long, more than the %2 read into memory").arg(entry->size).arg(maxSize));
        return std::nullopt;
    }
    QByteArray contents;
    // Reserving the entry's size lets the buffer take every chunk without growing.
    contents.reserve(entry->size);
    QBuffer buffer(&contents);
    buffer.open(QIODevice::WriteOnly);
    if (!extractTo(index, buffer, error))
        return std::nullopt;
    return contents;
}

void HpiArchive::extractFiles(QList<HpiExtraction> &jobs, int workers) const
{
    // workers of 0 or less means one per hardware thread, and at least 1 when the count is
    // unknown.
    if (workers <= 0)
        workers = int(std::max(1u, std::thread::hardware_concurrency()));
    // Clamped to the number of jobs, so no thread is left idle. With no jobs this gives 0: no
    // helper starts, and work() below finds nothing to do.
    workers = int(std::min<qsizetype>(workers, jobs.size()));
    // data() on a non-const QList detaches a shared list. Calling it once here, before any thread
    // starts, means the threads only write distinct elements through the raw pointer.
    HpiExtraction *job = jobs.data(); // detached once, before any thread touches it
    std::atomic<qsizetype> next { 0 };
    const qsizetype total = jobs.size();
    auto work = [&] {
        // The atomic next++ hands each index to exactly one thread. With 3 jobs on 2 threads, the
        // indices 0, 1 and 2 are taken in whatever order the threads arrive, and each thread stops
        // once it draws 3 or more.
        for (qsizetype i = next++; i < total; i = next++)
            job[i].ok = extractToFile(job[i].index, job[i].destination, &job[i].error, false, &job[i].fault);
    };
    std::vector<std::thread> helpers;
    // The loop starts at 1 because the calling thread is the last worker.
    for (int i = 1; i < workers; ++i)
        helpers.emplace_back(work);
    work();
    // Every helper is joined before returning, because `work` holds `next` and `jobs` by
    // reference.
    for (std::thread &helper : helpers)
        helper.join();
}

} // namespace Tactiko
