// Inputs that are not what they seem: unit files in another encoding, files
// that are pipes or devices, pictures that cannot be read, unit files that are
// large, archives that unpack to more than fits. Commands that could hang or
// grow without end run in a child process (this test program started again
// with "--child"), bounded by a timeout and an address-space limit.

#include "app/cli/cli.h"
#include "common/datafolder.h"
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

#include <cstdio>
#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Tactiko;
using TestSupport::readFile;
using TestSupport::unitFileText;
using TestSupport::writeFile;

namespace {

constexpr int ChildTimeoutMs = 30000;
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

private slots:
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
        QVERIFY(!BuildUnitCollection(m_data, table, {}, &error));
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
        QVERIFY(!GenerateUnitData(m_data, &error));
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
        QVERIFY2(Convert2BMP(m_data, report, {}, &error), qPrintable(error));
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
        QVERIFY(!BuildUnitCollection(m_data, table, {}, &error));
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
        QTest::newRow("over the free space") << Hpi::MaxExtractionBytes << qint64(1 << 20) << false;
        QTest::newRow("within both") << Hpi::MaxExtractionBytes << qint64(8 << 20) << true;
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
        choice.List1 = { { QStringLiteral("x.ufo"), true } };
        QStringList messages;
        ExtractionWindow window;
        window.showMessage = [&](const QString &text, const QString &) { messages.append(text); };
        ExtractionLimits limits;
        limits.maxBytes = maxBytes;
        limits.freeBytes = freeBytes;
        const ExtractionReport report = RunExtraction(m_data, choice, window, limits);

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
        constexpr quint32 Claimed = Hpi::MaxFileSize;
        const QByteArray chunkTable((Claimed / Hpi::ChunkSize) * 4, '\0');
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

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    DataFolder m_data;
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
