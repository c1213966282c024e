// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of the archive reader. Writes an archive of many files (about 200 MB
// unpacked) with zlib chunks and then one with LZ77 chunks, both scrambled
// like the game's own, and times listing and full extraction to files (as
// `tactiko hpi extract` does it, up to the final flush to the disk), with one
// worker and with two. For zlib it also times inflating the very same
// chunks in memory with plain zlib, which is the floor the extraction is
// measured against, and decoding every file without writing it.
//
// Usage: bench_hpi [MEGABYTES] [--dir FOLDER]
// Temporary files go to a fresh folder under FOLDER (default: the system's
// temporary folder) and are deleted at the end; at most one archive and one
// extracted copy exist at a time.

#include "common/filenames.h"
#include "common/savefile.h"
#include "extract/core/hpiarchive.h"
#include "extract/core/hpiwriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <zlib.h>

#include <cstdio>
#include <functional>
#include <vector>

using namespace Tactiko;
using Tactiko::HpiWriter;

namespace {

QTextStream out(stdout);

/// Contents with the mix of the game's data: text, runs, repeats from near
/// and far, and a share of noise; zlib packs it to roughly a third.
QByteArray contents(qsizetype size, quint32 seed)
{
    static const char *const words[] = { "[UNITINFO]\r\n{\r\n", "\tUnitName=ARMCOM;\r\n", "\tBuildCostEnergy=1000;\r\n",
        "\tTEDClass=KBOT;\r\n", "\tObjectName=ARMCOM;\r\n", "}\r\n" };
    QRandomGenerator rng(seed);
    QByteArray data;
    data.reserve(size + 4096);
    while (data.size() < size) {
        const quint32 pick = rng.bounded(10);
        if (pick < 3) {
            data += words[rng.bounded(6)];
        } else if (pick < 5) {
            const qsizetype at = data.size();
            data.resize(at + rng.bounded(8, 64));
            rng.fillRange(reinterpret_cast<quint32 *>(data.data() + at), (data.size() - at) / 4);
        } else if (pick < 6) {
            data += QByteArray(int(rng.bounded(4, 200)), char(rng.bounded(256)));
        } else if (!data.isEmpty()) {
            const qsizetype from
                = data.size() - 1 - qsizetype(rng.bounded(int(std::min<qsizetype>(data.size(), 30000))));
            const qsizetype length = rng.bounded(8, 120);
            for (qsizetype i = 0; i < length; ++i)
                data += data[from + i];
        }
    }
    data.truncate(size);
    return data;
}

struct FileSpec
{
    qsizetype size;
    quint32 crc;
};

/// Discards what is written: decoding without the cost of files.
class NullDevice : public QIODevice
{
protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *, qint64 size) override { return size; }
};

double bestOf(int runs, const std::function<void()> &prepare, const std::function<void()> &work)
{
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        if (prepare)
            prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

QString mbps(double bytes, double ms)
{
    return QString::number(bytes / 1e6 / (ms / 1000.0), 'f', 0) + QStringLiteral(" MB/s");
}

/// Extracts every file of the archive under `dest` the way `tactiko hpi
/// extract` does. Returns the number of failures.
int extractAll(const QString &archivePath, const QString &dest, int workers)
{
    HpiArchive archive;
    if (!archive.open(archivePath))
        return 1;
    NoCaseDestination mapper(dest);
    QList<HpiExtraction> jobs;
    for (qsizetype i = 0; i < archive.entries().size(); ++i) {
        const HpiEntry &e = archive.entries()[i];
        if (e.folder)
            continue;
        const std::optional<QString> target = mapper.map(e.path);
        if (!target || !ensureFolder(QFileInfo(*target).absolutePath()))
            return 1;
        jobs.append({ i, *target, false, QString() });
    }
    archive.extractFiles(jobs, workers);
    int failures = syncFileSystem(dest) ? 0 : 1;
    for (const HpiExtraction &job : std::as_const(jobs)) {
        if (!job.ok) {
            out << "  " << job.error << Qt::endl;
            ++failures;
        }
    }
    return failures;
}

bool verify(const QString &dest, const QList<FileSpec> &files)
{
    for (qsizetype i = 0; i < files.size(); ++i) {
        QFile f(QStringLiteral("%1/data/dir%2/file%3.bin").arg(dest).arg(i % 20).arg(i));
        if (!f.open(QIODevice::ReadOnly))
            return false;
        const QByteArray data = f.readAll();
        if (data.size() != files[i].size
            || crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())) != files[i].crc)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString base = QDir::tempPath();
    if (const qsizetype at = args.indexOf(QStringLiteral("--dir")); at >= 0 && at + 1 < args.size()) {
        base = args[at + 1];
        args.remove(at, 2);
    }
    const qint64 total = qint64(args.isEmpty() ? 200 : args.first().toInt()) << 20;
    QTemporaryDir dir(base + QStringLiteral("/bench_hpi-XXXXXX"));
    if (!dir.isValid()) {
        out << "cannot make a temporary folder under " << base << Qt::endl;
        return 1;
    }

    // File sizes from 2 KiB to 3 MiB, spread evenly on a log scale.
    QRandomGenerator rng(1997);
    QList<FileSpec> files;
    qint64 sum = 0;
    while (sum < total) {
        const double exponent = 11 + rng.generateDouble() * 10.6; // 2^11 .. 2^21.6
        const qsizetype size = std::min<qint64>(qsizetype(std::exp2(exponent)), total - sum);
        files.append({ size, 0 });
        sum += size;
    }
    out << "Data: " << files.size() << " files, " << QString::number(double(sum) / 1e6, 'f', 1)
        << " MB unpacked; folder " << dir.path() << Qt::endl;

    for (const quint8 method : { quint8(HpiWriter::Zlib), quint8(HpiWriter::Lz77) }) {
        const bool zlib = method == HpiWriter::Zlib;
        const QString archivePath = dir.filePath(zlib ? QStringLiteral("zlib.hpi") : QStringLiteral("lz77.hpi"));
        const QString dest = dir.filePath(QStringLiteral("out"));
        std::vector<QByteArray> payloads; // the zlib streams, for the inflate-only run
        {
            QElapsedTimer timer;
            timer.start();
            HpiWriter writer(0x7D);
            for (qsizetype i = 0; i < files.size(); ++i) {
                const QByteArray data = contents(files[i].size, quint32(i));
                files[i].crc = quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
                QList<QByteArray> chunks;
                for (qsizetype at = 0; at < data.size(); at += Hpi::kChunkSize) {
                    const QByteArray block = data.mid(at, Hpi::kChunkSize);
                    const QByteArray payload = zlib ? HpiWriter::zlibCompress(block) : HpiWriter::lz77Compress(block);
                    if (zlib)
                        payloads.push_back(payload);
                    chunks.append(HpiWriter::chunk(method, true, payload, quint32(block.size())));
                }
                writer.addRawFile(QStringLiteral("data\\dir%1\\file%2.bin").arg(i % 20).arg(i),
                    HpiWriter::chunkedData(chunks), quint32(data.size()), method);
            }
            QString error;
            if (!writer.save(archivePath, &error)) {
                out << "cannot write " << archivePath << ": " << error << Qt::endl;
                return 1;
            }
            out << Qt::endl
                << (zlib ? "zlib" : "LZ77")
                << " archive: " << QString::number(QFileInfo(archivePath).size() / 1e6, 'f', 1) << " MB, written in "
                << timer.elapsed() << " ms" << Qt::endl;
        }

        const double listMs = bestOf(5, {}, [&] {
            HpiArchive archive;
            archive.open(archivePath);
        });
        out << "  list (open, read the directory): " << QString::number(listMs, 'f', 2) << " ms" << Qt::endl;

        HpiArchive archive;
        archive.open(archivePath);
        const double decodeMs = bestOf(3, {}, [&] {
            NullDevice null;
            null.open(QIODevice::WriteOnly);
            for (qsizetype i = 0; i < archive.entries().size(); ++i) {
                if (!archive.entries()[i].folder)
                    archive.extractTo(i, null);
            }
        });
        out << "  decode every file, nothing written: " << QString::number(decodeMs, 'f', 0) << " ms, "
            << mbps(double(sum), decodeMs) << Qt::endl;

        double inflateMs = 0;
        if (zlib) {
            std::vector<uchar> buffer(Hpi::kChunkSize);
            inflateMs = bestOf(3, {}, [&] {
                for (const QByteArray &p : payloads) {
                    uLongf size = Hpi::kChunkSize;
                    uncompress(buffer.data(), &size, reinterpret_cast<const Bytef *>(p.constData()), uLong(p.size()));
                }
            });
            out << "  inflate only, same chunks in memory: " << QString::number(inflateMs, 'f', 0) << " ms, "
                << mbps(double(sum), inflateMs) << Qt::endl;
            payloads.clear();
        }

        for (const int workers : { 1, 2 }) {
            int failures = 0;
            const double ms = bestOf(
                3, [&] { QDir(dest).removeRecursively(); },
                [&] { failures += extractAll(archivePath, dest, workers); });
            const bool right = failures == 0 && verify(dest, files);
            out << "  extract every file, " << workers << (workers == 1 ? " worker: " : " workers: ")
                << QString::number(ms, 'f', 0) << " ms, " << mbps(double(sum), ms);
            if (zlib)
                out << ", " << QString::number(ms / inflateMs, 'f', 2) << " x inflate only";
            out << (right ? "" : "  CONTENTS WRONG") << Qt::endl;
        }
        QDir(dest).removeRecursively();
        QFile::remove(archivePath);
    }
    return 0;
}
