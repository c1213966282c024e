// SPDX-License-Identifier: GPL-3.0-or-later
// Inputs that are not what they seem: unit files in another encoding, files
// that are pipes or devices, pictures that cannot be read, unit files that are
// large, archives that unpack to more than fits. Commands that could hang or
// grow without end run in a child process (this test program started again
// with "--child"), bounded by a timeout and an address-space limit.

#include "app/cli/cli.h"
#include "common/datafolder.h"
#include "common/folderlock.h"
#include "common/savefile.h"
#include "common/settings.h"
#include "extract/core/extraction.h"
#include "extract/core/hpiwriter.h"
#include "pictures/core/pictureconversion.h"
#include "support/clirun.h"
#include "support/testsupport.h"
#include "unitdb/core/inifile.h"
#include "unitdb/core/unittable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Tactiko;
using TestSupport::readFile;
using TestSupport::unitFileText;
using TestSupport::writeFile;

namespace {

// Only a hang should hit this: under the sanitizers on a loaded machine the
// child over 24 MiB of unit files took 12 s alone and over 30 s beside
// other test programs.
constexpr int ChildTimeoutMs = 120000;
#ifdef Q_OS_UNIX
constexpr rlim_t ChildAddressSpace = rlim_t(3) << 30;
#endif
const char PeakMarker[] = "child-peak-kib=";

/// The child: runs the command line on its arguments, then prints its peak
/// resident memory (-1 where the system does not tell it).
int runChild(const QStringList &args)
{
    // A reader that grows without end fails here instead of eating the machine.
    // AddressSanitizer reserves far more address space than this for its
    // shadow memory, so its builds rely on the test's time-out alone.
#if defined(Q_OS_UNIX) && !defined(__SANITIZE_ADDRESS__)
    const rlimit limit { ChildAddressSpace, ChildAddressSpace };
    setrlimit(RLIMIT_AS, &limit);
#endif
    QString outText, errText;
    QTextStream out(&outText), err(&errText);
    const int code = Cli::run(QStringList { QStringLiteral("tactiko") } + args, out, err);
    out.flush();
    err.flush();
    long peakKiB = -1;
#ifdef Q_OS_UNIX
    rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    peakKiB = long(usage.ru_maxrss);
#endif
    std::fputs(outText.toLocal8Bit().constData(), stdout);
    std::fputs(errText.toLocal8Bit().constData(), stdout);
    std::fprintf(stdout, "\n%s%ld\n", PeakMarker, peakKiB);
    std::fflush(stdout);
    return code;
}

struct ChildResult
{
    bool finished = false;
    bool crashed = false;
    int code = -1;
    QString output; // standard output and error of the command
    qint64 peakKiB = -1;
};

ChildResult runInChild(const QStringList &args)
{
    ChildResult r;
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments(QStringList { QStringLiteral("--child") } + args);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start();
    if (!child.waitForStarted())
        return r;
    r.finished = child.waitForFinished(ChildTimeoutMs);
    if (!r.finished) {
        child.kill();
        child.waitForFinished();
    }
    r.crashed = child.exitStatus() == QProcess::CrashExit;
    r.code = child.exitCode();
    r.output = QString::fromLocal8Bit(child.readAll());
    const qsizetype at = r.output.lastIndexOf(QLatin1String(PeakMarker));
    if (at >= 0) {
        r.peakKiB = r.output.mid(at + qsizetype(sizeof PeakMarker) - 1).trimmed().toLongLong();
        r.output.truncate(at);
    }
    return r;
}

QByteArray utf16(const QByteArray &latin1, bool bigEndian)
{
    QByteArray out;
    for (const char c : latin1) {
        out += bigEndian ? '\0' : c;
        out += bigEndian ? c : '\0';
    }
    return out;
}

} // namespace

class TestInputBounds : public QObject
{
    Q_OBJECT

private:
    QString unitsDir() const { return m_data.unitsDir(); }
    QString picsDir() const { return m_data.unitPicsDir(); }

    /// A symbolic link at `link` to a pipe (made in the temporary folder) or
    /// to "/dev/zero".
    void linkToSpecial(const QString &link, const QString &kind)
    {
#ifndef Q_OS_UNIX
        Q_UNUSED(link);
        Q_UNUSED(kind);
        QSKIP("pipes in the file system and device files are not part of this system");
#else
        QDir().mkpath(QFileInfo(link).absolutePath());
        QString target = QStringLiteral("/dev/zero");
        if (kind == QLatin1String("pipe")) {
            target = m_dir->filePath(QStringLiteral("pipe"));
            if (!QFileInfo::exists(target))
                QVERIFY(::mkfifo(QFile::encodeName(target).constData(), 0600) == 0);
        } else if (!QFileInfo::exists(target)) {
            QSKIP("/dev/zero is missing");
        }
        QVERIFY(QFile::link(target, link));
#endif
    }

    /// Makes the hostile thing `kind` names (see hostileInputs_data) and sets
    /// `path` to where it is.
    void makeHostile(const QString &kind, QString &path)
    {
        const QString store = Settings::storeFile(Settings::executableApplication());
        const QString shared = Settings::storeFile(Settings::sharedApplication());
        auto fifoAt = [&](const QString &fifo) {
            QDir().mkpath(QFileInfo(fifo).absolutePath());
            QFile::remove(fifo);
#ifdef Q_OS_UNIX
            QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
#endif
            m_cleanUp.append(fifo);
        };
        if (kind == QLatin1String("store fifo")) {
            fifoAt(store);
            path = store;
        } else if (kind == QLatin1String("shared store fifo")) {
            fifoAt(shared);
            path = shared;
        } else if (kind == QLatin1String("store folder")) {
            QFile::remove(store);
            QVERIFY(QDir().mkpath(store));
            m_cleanUp.append(store);
            path = store;
        } else if (kind == QLatin1String("zero")) {
            path = QStringLiteral("/dev/zero");
        } else if (kind == QLatin1String("fifo")) {
            path = m_dir->filePath(QStringLiteral("in/pipe.aip"));
            fifoAt(path);
        } else if (kind == QLatin1String("folder")) {
            path = m_dir->filePath(QStringLiteral("in/folder.aip"));
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("large")) {
            // Sparse where the system has it: no 65 MiB of disk taken.
            path = m_dir->filePath(QStringLiteral("in/large.txt"));
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly) && file.resize(qint64(65) << 20));
        } else if (kind == QLatin1String("random")) {
            path = m_dir->filePath(QStringLiteral("in/random.aip"));
            QByteArray bytes;
            quint32 x = 2463534242u; // a fixed xorshift sequence: the same bytes every run
            for (int i = 0; i < 4096; ++i) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                bytes += char(x & 0xFF);
            }
            writeFile(path, bytes);
        } else if (kind == QLatin1String("utf16 profile") || kind == QLatin1String("utf16 ai")) {
            const bool profile = kind == QLatin1String("utf16 profile");
            path = m_dir->filePath(profile ? QStringLiteral("in/wide.aip") : QStringLiteral("in/wide.txt"));
            const QByteArray text
                = profile ? QByteArray("[ARMPW;]\r\nWeight=5\r\n") : QByteArray("weight ARMPW 0.5\r\n");
            writeFile(path, QByteArray("\xFF\xFE") + utf16(text, false));
        } else {
            QFAIL(qPrintable(QStringLiteral("no such hostile input: ") + kind));
        }
    }

private slots:
    void initTestCase()
    {
        // The children read the test mode's settings store: this program's
        // own, below its HOME; so does this process, to make it hostile.
        QStandardPaths::setTestModeEnabled(true);
    }

    void cleanup()
    {
        for (const QString &path : std::as_const(m_cleanUp)) {
            QFile::remove(path);
            QDir(path).removeRecursively();
        }
        m_cleanUp.clear();
    }

    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        m_data = DataFolder(m_dir->path());
        QDir().mkpath(unitsDir());
        QDir().mkpath(picsDir());
        Ini::clearCache();
    }

    // Unit files that are not 8-bit text stay byte for byte as they are; the
    // unit keeps its place in the table and the error names its file; the
    // unit database file gets no section without a name.
    void unitFileNotEightBitText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason"); // what the error says the file is
        // No description, so that a build would add one.
        const QByteArray text = unitFileText(
            QStringLiteral("ARMWIDE"), QStringLiteral("Wide"), QStringLiteral("ARM"), QStringLiteral("KBOT"));
        QTest::newRow("UTF-16 LE with byte-order mark")
            << QByteArray("\xFF\xFE") + utf16(text, false) << "it is UTF-16 text";
        QTest::newRow("UTF-16 BE with byte-order mark")
            << QByteArray("\xFE\xFF") + utf16(text, true) << "it is UTF-16 text";
        QTest::newRow("UTF-16 LE without mark") << utf16(text, false) << "NUL bytes";
        QTest::newRow("UTF-8 with byte-order mark")
            << QByteArray("\xEF\xBB\xBF") + text << "UTF-8 text with a byte-order mark";
    }

    void unitFileNotEightBitText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        const QString wide = unitsDir() + QStringLiteral("/WIDE.FBI");
        writeFile(wide, bytes);
        writeFile(unitsDir() + QStringLiteral("/GOOD.FBI"),
            unitFileText(QStringLiteral("ARMGOOD"), QStringLiteral("Good"), QStringLiteral("ARM"),
                QStringLiteral("KBOT"), QStringLiteral("Fine")));
        const QByteArray defaults = "[ARMGOOD;]\r\nWeight=0\r\nLimit=0\r\nBuildMe=1\r\nIncludeMe=1\r\n";

        UnitTable table;
        QString error;
        QVERIFY(!buildUnitTable(m_data, table, {}, &error));
        QVERIFY2(error.contains(QDir::toNativeSeparators(wide)) && error.contains(reason), qPrintable(error));
        QCOMPARE(readFile(wide), bytes);
        QCOMPARE(table.size(), 2);
        QCOMPARE(table[0].UnitName, QStringLiteral("ARMGOOD;"));
        QCOMPARE(table[1].Index, 1);
        QCOMPARE(table[1].FbiPath, wide);
        QCOMPARE(table[1].UnitName, QString());
        QCOMPARE(readFile(m_data.unitInfoPath()), defaults);

        // The reset after an extraction leaves it alone as well.
        error.clear();
        QVERIFY(!resetUnitDatabase(m_data, &error));
        QVERIFY2(error.contains(QDir::toNativeSeparators(wide)), qPrintable(error));
        QCOMPARE(readFile(wide), bytes);
        QCOMPARE(readFile(m_data.unitInfoPath()), defaults + "[Info]\r\nVersion=2.0\r\n");
    }

    // Links to a pipe or a device are refused at once, named in the output;
    // pictures among them stay where they are.
    void specialFiles_data()
    {
        QTest::addColumn<QString>("link"); // below the data folder, or "" for none
        QTest::addColumn<QString>("kind"); // "pipe" or "zero"
        QTest::addColumn<QStringList>("args"); // "%1" stands for the link, "%2" for the special file itself
        const QStringList units { QStringLiteral("units") };
        // --verbose: each picture's own line carries the reason.
        const QStringList pics { QStringLiteral("convert-pics"), QStringLiteral("--verbose") };
        QTest::newRow("unit file linked to a pipe") << "units/PIPE.FBI"
                                                    << "pipe" << units;
        QTest::newRow("unit file linked to /dev/zero") << "units/ZERO.FBI"
                                                       << "zero" << units;
        QTest::newRow("picture linked to a pipe") << "unitpics/PIPE.PCX"
                                                  << "pipe" << pics;
        QTest::newRow("picture linked to /dev/zero") << "unitpics/ZERO.PCX"
                                                     << "zero" << pics;
        QTest::newRow("import-ai of a pipe") << "ai.txt"
                                             << "pipe" << QStringList { "import-ai", "%1" };
        QTest::newRow("import-ai /dev/zero") << ""
                                             << "zero" << QStringList { "import-ai", "%2" };
        QTest::newRow("check-ai of a pipe") << "ai.txt"
                                            << "pipe" << QStringList { "check-ai", "%1" };
        QTest::newRow("check-ai /dev/zero") << ""
                                            << "zero" << QStringList { "check-ai", "%2" };
    }

    void specialFiles()
    {
        QFETCH(QString, link);
        QFETCH(QString, kind);
        QFETCH(QStringList, args);
#ifndef Q_OS_UNIX
        QSKIP("pipes in the file system and device files are not part of this system");
#endif
        const QString linkPath = link.isEmpty() ? QString() : m_dir->filePath(link);
        QString special = QStringLiteral("/dev/zero");
        if (!linkPath.isEmpty())
            linkToSpecial(linkPath, kind);
        else if (!QFileInfo::exists(special))
            QSKIP("/dev/zero is missing");
        const QString named = linkPath.isEmpty() ? special : linkPath;
        for (QString &arg : args)
            arg = arg.replace(QLatin1String("%1"), linkPath).replace(QLatin1String("%2"), special);

        const ChildResult r = runInChild(QStringList { QStringLiteral("--data-dir"), m_dir->path() } + args);
        QVERIFY2(r.finished, "the command did not end");
        QVERIFY2(!r.crashed, qPrintable(r.output));
        QVERIFY2(r.output.contains(QDir::toNativeSeparators(named)), qPrintable(r.output));
        QVERIFY2(r.output.contains(QLatin1String("not a regular file")), qPrintable(r.output));
        if (args.first() != QLatin1String("convert-pics"))
            QVERIFY2(r.code != 0, qPrintable(r.output));
        if (!linkPath.isEmpty())
            QVERIFY(QFileInfo(linkPath).isSymLink());
    }

    // A picture that could not be read at all stays for a later run and is
    // reported; one that was read and refused is deleted as before.
    void pictureNotRead_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("kept");
        QTest::newRow("read fails with an I/O error") << "io" << true;
        QTest::newRow("no permission") << "permission" << true;
        QTest::newRow("read and refused") << "refused" << false;
    }

    void pictureNotRead()
    {
        QFETCH(QString, kind);
        QFETCH(bool, kept);
        const QString pcx = picsDir() + QStringLiteral("/TANK1.PCX");
        if (kind == QLatin1String("io")) {
#ifndef Q_OS_UNIX
            QSKIP("a file whose read fails is made with a link to /proc/self/mem, which this system does not have");
#endif
            // A regular file by its type whose read fails (EIO at address 0).
            if (!QFileInfo::exists(QStringLiteral("/proc/self/mem")))
                QSKIP("/proc/self/mem is missing");
            QVERIFY(QFile::link(QStringLiteral("/proc/self/mem"), pcx));
        } else if (kind == QLatin1String("permission")) {
#ifdef Q_OS_UNIX
            if (::geteuid() == 0)
                QSKIP("root reads files without permission");
#else
            QSKIP("this system has no permission bits that forbid the owner to read");
#endif
            writeFile(pcx, QByteArray(2000, '\x05'));
            QVERIFY(QFile::setPermissions(pcx, {}));
        } else {
            writeFile(pcx, QByteArray(2000, '\x05')); // version 5, no palette marker
        }

        ConversionReport report;
        QString error;
        QVERIFY2(convertPicturesToBitmaps(m_data, report, {}, &error), qPrintable(error));
        QCOMPARE(report.converted, 0);
        QCOMPARE(report.unreadable.size(), 1);
        QVERIFY2(
            report.unreadable.first().contains(QDir::toNativeSeparators(pcx)), qPrintable(report.unreadable.first()));
        const QFileInfo info(pcx);
        QCOMPARE(info.exists() || info.isSymLink(), kept);
        QCOMPARE(report.kept, kept ? QStringList { pcx } : QStringList());
        QFile::setPermissions(pcx, QFile::ReadOwner | QFile::WriteOwner);
    }

    // Unit files larger than the bound are refused whole, however the
    // process's memory stands.
    void unitFileOverTheBound()
    {
        const QString big = unitsDir() + QStringLiteral("/BIG.FBI");
        QByteArray text = unitFileText(
            QStringLiteral("ARMBIG"), QStringLiteral("Big"), QStringLiteral("ARM"), QStringLiteral("KBOT"));
        text.chop(3); // "}\r\n"
        text += QByteArray(17 << 20, ' ') + "\r\n}\r\n";
        writeFile(big, text);
        UnitTable table;
        QString error;
        QVERIFY(!buildUnitTable(m_data, table, {}, &error));
        QVERIFY2(error.contains(QDir::toNativeSeparators(big)) && error.contains(QLatin1String("16 MiB")),
            qPrintable(error));
        QCOMPARE(readFile(big).size(), text.size());
        QVERIFY(!QFileInfo::exists(m_data.unitInfoPath()));
    }

    // The cache of parsed unit files is bounded by its size in bytes, not by
    // its number of files: twelve files of many short lines, each some tens
    // of MiB once parsed, stay far below their sum. Half of them lack a
    // description, so the build writes into them while they are cached.
    void unitCacheIsBoundedInBytes()
    {
        constexpr int Files = 12;
        QByteArray padding;
        for (int i = 0; i < (2 << 20) / 5; ++i)
            padding += "x=1\r\n";
        for (int i = 0; i < Files; ++i) {
            const QString description = i % 2 ? QStringLiteral("Long") : QString();
            QByteArray text = unitFileText(QStringLiteral("ARMU%1").arg(i), QStringLiteral("U%1").arg(i),
                QStringLiteral("ARM"), QStringLiteral("KBOT"), description);
            text.chop(3);
            writeFile(
                unitsDir() + QStringLiteral("/U%1.FBI").arg(i, 2, 10, QLatin1Char('0')), text + padding + "}\r\n");
        }
        const ChildResult r = runInChild({ QStringLiteral("--data-dir"), m_dir->path(), QStringLiteral("units") });
        QVERIFY2(r.finished && !r.crashed && r.code == 0, qPrintable(r.output));
#ifndef Q_OS_UNIX
        qInfo("the child's peak memory is not measured here: it is read with getrusage(), which this system "
              "does not have");
#else
        QVERIFY(r.peakKiB > 0);
        qInfo("peak resident memory of 'units' over %d files of 2 MiB: %lld KiB", Files, r.peakKiB);
#ifdef __SANITIZE_ADDRESS__
        const qint64 boundKiB = 1024 * 1024; // the sanitizer's shadow and quarantine come on top
#else
        const qint64 boundKiB = 350 * 1024;
#endif
        QVERIFY2(r.peakKiB < boundKiB, qPrintable(QString::number(r.peakKiB)));
#endif
        for (int i = 0; i < Files; i += 2) {
            const QString file = unitsDir() + QStringLiteral("/U%1.FBI").arg(i, 2, 10, QLatin1Char('0'));
            QCOMPARE(Ini::read(file, QStringLiteral("Unitinfo"), QStringLiteral("Description")),
                QStringLiteral("No Description Found;"));
        }
    }

    // An archive whose files unpack to more than the run may write, or more
    // than the disk has free, is refused whole before anything is written.
    void archiveOverTheLimits_data()
    {
        QTest::addColumn<qint64>("maxBytes");
        QTest::addColumn<qint64>("freeBytes");
        QTest::addColumn<bool>("extracted");
        QTest::newRow("over the run's cap") << qint64(1 << 20) << qint64(-1) << false;
        QTest::newRow("over the free space") << Hpi::kMaxExtractionBytes << qint64(1 << 20) << false;
        QTest::newRow("within both") << Hpi::kMaxExtractionBytes << qint64(8 << 20) << true;
    }

    void archiveOverTheLimits()
    {
        QFETCH(qint64, maxBytes);
        QFETCH(qint64, freeBytes);
        QFETCH(bool, extracted);
        const QString game = m_dir->filePath(QStringLiteral("game"));
        QVERIFY(QDir().mkpath(game));
        Tactiko::HpiWriter writer;
        QByteArray text = unitFileText(QStringLiteral("ARMBIG"), QStringLiteral("Big"), QStringLiteral("ARM"),
            QStringLiteral("KBOT"), QStringLiteral("d"));
        text.chop(3);
        QVERIFY(writer.addFile(QStringLiteral("units\\BIG.FBI"), text + QByteArray(3 << 20, ' ') + "}\r\n"));
        QString error;
        QVERIFY2(writer.save(game + QStringLiteral("/x.ufo"), &error), qPrintable(error));

        ExtractionChoice choice;
        choice.folder = game;
        choice.advanced = true;
        choice.archives = { { QStringLiteral("x.ufo"), true } };
        QStringList messages;
        ExtractionWindow window;
        window.showMessage = [&](const QString &text, const QString &) { messages.append(text); };
        ExtractionLimits limits;
        limits.maxBytes = maxBytes;
        limits.freeBytes = freeBytes;
        const ExtractionReport report = runExtraction(m_data, choice, window, limits);

        QCOMPARE(QFileInfo::exists(unitsDir() + QStringLiteral("/BIG.FBI")), extracted);
        QCOMPARE(report.refused.size(), extracted ? 0 : 1);
        QCOMPARE(report.opened.size(), extracted ? 1 : 0);
        QCOMPARE(messages.size(), extracted ? 0 : 1);
        if (!extracted)
            QVERIFY2(
                messages.first().contains(QLatin1String("x.ufo")) && messages.first().contains(QLatin1String("MiB")),
                qPrintable(messages.first()));
    }

    // The per-run cap holds on the command line without anything injected:
    // twenty entries that claim 256 MiB each (5 GiB) in an archive of a few
    // hundred KiB.
    void archiveClaimingGigabytes_data()
    {
        QTest::addColumn<QStringList>("args"); // "%1" the game folder, "%2" a destination
        QTest::newRow("extract") << QStringList { "extract", "--archive", "claims.ufo", "%1" };
        QTest::newRow("hpi extract") << QStringList { "hpi", "extract", "%1/claims.ufo", "%2" };
    }

    void archiveClaimingGigabytes()
    {
        QFETCH(QStringList, args);
        const QString game = m_dir->filePath(QStringLiteral("game"));
        QVERIFY(QDir().mkpath(game));
        const QString destination = m_dir->filePath(QStringLiteral("out"));
        Tactiko::HpiWriter writer;
        constexpr quint32 Claimed = Hpi::kMaxFileSize;
        const QByteArray chunkTable((Claimed / Hpi::kChunkSize) * 4, '\0');
        for (int i = 0; i < 20; ++i)
            QVERIFY(writer.addRawFile(QStringLiteral("units\\C%1.FBI").arg(i), chunkTable, Claimed, Hpi::Zlib));
        QString error;
        QVERIFY2(writer.save(game + QStringLiteral("/claims.ufo"), &error), qPrintable(error));
        for (QString &arg : args)
            arg = arg.replace(QLatin1String("%1"), game).replace(QLatin1String("%2"), destination);

        const TestSupport::Result r
            = TestSupport::runCli(QStringList { QStringLiteral("--data-dir"), m_dir->path() } + args);
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(QLatin1String("Nothing is extracted from the archive"))
                && r.err.contains(QLatin1String("5120.0 MiB")),
            qPrintable(r.err));
        QCOMPARE(QDir(unitsDir()).entryList(QDir::Files), QStringList());
        QCOMPARE(QDir(destination + QStringLiteral("/units")).entryList(QDir::Files), QStringList());
    }

    // Inputs that are not what their command takes: each is refused at once,
    // with exit status `code` and a message saying what the input is; nothing
    // blocks, grows or is written. "%1" in the arguments stands for the
    // hostile input, "%2" for a profile file, "%3" for a fresh folder.
    void hostileInputs_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("says"); // "%1" stands for the hostile input's path
        const QString notRegular = QStringLiteral("not a regular file");
        // A settings store QSettings would block on, or read as a folder.
        QTest::newRow("settings get, the store a FIFO")
            << "store fifo" << QStringList { "settings", "get", "tactiko", "settings", "lastprofile" } << 1
            << QStringList { "%1", notRegular };
        QTest::newRow("profile list, the store a FIFO")
            << "store fifo" << QStringList { "profile", "list" } << 1 << QStringList { "%1", notRegular };
        QTest::newRow("export-ai, the shared store a FIFO")
            << "shared store fifo" << QStringList { "export-ai", "-", "--easy" } << 1
            << QStringList { "%1", notRegular };
        QTest::newRow("settings set, the store a folder")
            << "store folder" << QStringList { "settings", "set", "tactiko", "s", "k", "v" } << 1
            << QStringList { "%1", "folder" };
        // pack-ai reads as every AI file is read.
        const QStringList pack { "pack-ai", "%1", "%3/share.ufo" };
        QTest::newRow("pack-ai /dev/zero") << "zero" << pack << 1 << QStringList { "%1", notRegular };
        QTest::newRow("pack-ai of a FIFO") << "fifo" << pack << 1 << QStringList { "%1", notRegular };
        QTest::newRow("pack-ai of a folder") << "folder" << pack << 1 << QStringList { "%1", "folder" };
        QTest::newRow("pack-ai of 65 MiB") << "large" << pack << 1 << QStringList { "%1", "64 MiB" };
        // A profile import says what its file is.
        const QStringList import { "profile", "import", "%1" };
        QTest::newRow("profile import of a FIFO") << "fifo" << import << 1 << QStringList { "%1", notRegular };
        QTest::newRow("profile import /dev/zero") << "zero" << import << 1 << QStringList { "%1", notRegular };
        QTest::newRow("profile import of a folder") << "folder" << import << 1 << QStringList { "%1", "folder" };
        // diff refuses what a profile import refuses (a usage error, as diff(1)).
        QTest::newRow("diff of random bytes")
            << "random" << QStringList { "diff", "%1", "%2" } << 2 << QStringList { "%1", "not a profile file" };
        QTest::newRow("diff of UTF-16 text")
            << "utf16 profile" << QStringList { "diff", "%2", "%1" } << 2 << QStringList { "%1", "UTF-16" };
        QTest::newRow("diff of a UTF-16 AI text")
            << "utf16 ai" << QStringList { "diff", "%1", "current" } << 2 << QStringList { "%1", "NUL bytes" };
    }

    void hostileInputs()
    {
        QFETCH(QString, kind);
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QStringList, says);
#ifndef Q_OS_UNIX
        if (kind.contains(QLatin1String("fifo")) || kind == QLatin1String("zero"))
            QSKIP("pipes in the file system (FIFOs) and device files are not part of this system");
#endif
        if (kind == QLatin1String("zero") && !QFileInfo::exists(QStringLiteral("/dev/zero")))
            QSKIP("/dev/zero is missing");
        QString hostile;
        makeHostile(kind, hostile);
        if (QTest::currentTestFailed())
            return;
        const QString profile = m_dir->filePath(QStringLiteral("in/Good.aip"));
        writeFile(profile, "[ARMPW;]\r\nWeight=5\r\n");
        const QString fresh = m_dir->filePath(QStringLiteral("out"));
        QVERIFY(QDir().mkpath(fresh));
        writeFile(m_data.unitInfoPath(), "[ARMPW;]\r\nWeight=7\r\n");
        const QByteArray unitInfo = readFile(m_data.unitInfoPath());
        for (QString &arg : args)
            arg = arg.replace(QLatin1String("%1"), hostile)
                      .replace(QLatin1String("%2"), profile)
                      .replace(QLatin1String("%3"), fresh);

        const ChildResult r = runInChild(QStringList { QStringLiteral("--data-dir"), m_dir->path() } + args);
        QVERIFY2(r.finished, "the command did not end");
        QVERIFY2(!r.crashed, qPrintable(r.output));
        QVERIFY2(r.code == code, qPrintable(r.output));
        for (QString text : says) {
            text.replace(QLatin1String("%1"), QDir::toNativeSeparators(hostile));
            QVERIFY2(r.output.contains(text), qPrintable(r.output));
        }
        QVERIFY2(!r.output.contains(QLatin1String("no such file")), qPrintable(r.output));
        QCOMPARE(QDir(fresh).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        QCOMPARE(readFile(m_data.unitInfoPath()), unitInfo);
        QCOMPARE(QDir(m_data.profilesDir()).entryList(QDir::Files), QStringList());
    }

    // A write that fails part-way, as on a full disk, says the system's
    // reason, never "Unknown error": a file size limit makes the write stop
    // after a few bytes, and the system's reason is then "File too large".
    void failedWriteSaysWhy_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::newRow("atomic save") << "save";
        QTest::newRow("atomic save without sync") << "save without sync";
        QTest::newRow("data folder lock") << "lock";
    }

    void failedWriteSaysWhy()
    {
#ifndef Q_OS_UNIX
        QSKIP("a write that fails part-way is made with a file size limit, which this system does not have");
#else
        QFETCH(QString, writer);
        const QString folder = m_dir->filePath(QStringLiteral("limited"));
        QVERIFY(QDir().mkpath(folder));
        const QString target = folder + QStringLiteral("/file.dat");
        const QByteArray bytes(64 * 1024, 'x');

        struct rlimit saved;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 8; // less than a lock file's text
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QString error;
        bool ok = false;
        if (writer == QLatin1String("lock")) {
            const FolderLock lock(folder, 0);
            ok = lock.ok(&error);
        } else {
            ok = saveFileAtomically(target, bytes, &error, writer == QLatin1String("save"));
        }
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!ok);
        const QString reason = qt_error_string(EFBIG);
        QVERIFY2(error.contains(reason), qPrintable(error));
        QVERIFY2(!error.contains(QLatin1String("Unknown error")), qPrintable(error));
        QVERIFY2(error.contains(QDir::toNativeSeparators(folder)), qPrintable(error));
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
#endif
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    DataFolder m_data;
    QStringList m_cleanUp; // paths outside m_dir made by a test
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 2 && qstrcmp(argv[1], "--child") == 0) {
        QStandardPaths::setTestModeEnabled(true);
        QStringList args = app.arguments().mid(2);
        return runChild(args);
    }
    TestInputBounds test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_inputbounds.moc"
