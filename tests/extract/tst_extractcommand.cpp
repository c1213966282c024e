// SPDX-License-Identifier: GPL-3.0-or-later
#include "../pictures/pcxtestfiles.h"
#include "app/cli/cli.h"
#include "common/settings.h"
#include "extract/core/hpiarchive.h"
#include "extract/core/hpiwriter.h"
#include "support/clirun.h"
#include "support/testsupport.h"
#include "unitdb/core/inifile.h"

#include <QDir>
#include <QDirIterator>
#include <QMap>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif

using namespace Tactiko;
using Tactiko::HpiWriter;
using TestSupport::readFile;
using TestSupport::Result;
using TestSupport::runCli;
using TestSupport::unitFileText;
using TestSupport::writeFile;

namespace {

using Files = QMap<QString, QByteArray>;

/// Every file and folder below `root`, hidden ones too, by relative path
/// (folders end in "/"), with the files' bytes.
Files filesUnder(const QString &root)
{
    // Keyed by relative path, so two snapshots compare equal only when the same entries exist with
    // the same bytes.
    Files files;
    QDirIterator it(
        root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        // Folders get an entry of their own with no bytes, so an empty folder made or removed by a
        // run also changes the snapshot.
        if (it.fileInfo().isDir())
            files.insert(relative + "/", QByteArray());
        else
            files.insert(relative, readFile(path));
    }
    return files;
}

} // namespace

// Tests the extract command through runCli. Each test gets a temporary folder holding a game
// folder with three small archives and a separate data folder. It then checks the exit code,
// standard output, error output and which unit files land in the data folder.
class TestExtractCommand : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString game() const { return m_dir->path() + "/game"; }
    QString data() const { return m_dir->path() + "/data"; }

    // Builds an archive with HpiWriter holding one unit file, whose text names the archive, and a
    // 3-by-2 test picture when asked. Paths inside the archive use backslashes.
    void addArchive(const QString &name, const QString &unitName, bool withPicture)
    {
        HpiWriter w;
        QVERIFY(w.addFile("units\\" + unitName + ".FBI", unitFileText(unitName, "n", "ARM", "TANK", name)));
        if (withPicture)
            QVERIFY(w.addFile("unitpics\\" + unitName + ".PCX", PcxTestFiles::patternPcx(3, 2)));
        QVERIFY(w.save(game() + "/" + name));
    }
    // Only plain files, sorted by name, so comparisons do not depend on the order in which the
    // directory lists them.
    QStringList units() const { return QDir(data() + "/units").entryList(QDir::Files, QDir::Name); }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // totala1.hpi is the only archive with a picture. ShowLoad is set to 1 before every test so
    // run() can see that a successful extract sets it to 0 and a failed one leaves it.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QDir().mkpath(game());
        addArchive("totala1.hpi", "ARMTANK", true);
        addArchive("x.ufo", "XUNIT", false);
        addArchive("y.GP3", "YUNIT", false);
        Ini::clearCache();
        Settings::set(Settings::Key::ShowLoad, "1");
    }

    // Rows give the arguments after extract, the exit code, the whole standard output, the start
    // of the error output (empty when none is expected) and the expected unit files. Exit 0
    // follows when an archive opened, 1 when none did, and 2 marks a usage error with nothing on
    // standard output.
    void run_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("errStart"); // GAME stands for the game folder
        QTest::addColumn<QStringList>("units");

        // --patch chooses rev31.gp3, which is absent. The error is printed but the run succeeds,
        // as totala1.hpi opened.
        QTest::newRow("original, patch missing") << QStringList { "GAME", "--original", "--patch" } << 0
                                                 << "Extracting Data from totala1.hpi , please wait...\n"
                                                    "Extracting Data from rev31.gp3, please wait...\n"
                                                    "Generating Unit Data list...\n"
                                                    "Converting Unit Pics...\n"
                                                    "Archives opened: 1 of 2\n"
                                                    "Files extracted: 2\n"
                                                    "Units: 1\n"
                                                    "Pictures converted: 1\n"
                                                 << "tactiko: Error opening GAME/rev31.gp3\n"
                                                 << QStringList { "ARMTANK.FBI" };
        // --third-party extracts x.ufo only. y.GP3 is not chosen, and a row below shows it is not
        // taken as an archive of the game folder at all.
        QTest::newRow("third party") << QStringList { "GAME", "--third-party" } << 0
                                     << "Extracting Data from x.ufo, please wait...\n"
                                        "Generating Unit Data list...\n"
                                        "Converting Unit Pics...\n"
                                        "Archives opened: 1 of 1\n"
                                        "Files extracted: 1\n"
                                        "Units: 1\n"
                                        "Pictures converted: 0\n"
                                     << "" << QStringList { "XUNIT.FBI" };
        // X.UFO matches x.ufo without case, and totala1.hpi is extracted first although it is
        // named last. The 3 extracted files are the two units and the one picture.
        QTest::newRow("archives by name, in list order")
            << QStringList { "GAME", "--archive", "X.UFO", "--archive", "totala1.hpi" } << 0
            << "Extracting Data from totala1.hpi, please wait...\n"
               "Extracting Data from x.ufo, please wait...\n"
               "Generating Unit Data list...\n"
               "Converting Unit Pics...\n"
               "Archives opened: 2 of 2\n"
               "Files extracted: 3\n"
               "Units: 2\n"
               "Pictures converted: 1\n"
            << "" << QStringList { "ARMTANK.FBI", "XUNIT.FBI" };
        // ccdata.ccx does not exist, so no archive opens, the run fails and the unit list is not
        // rebuilt.
        QTest::newRow("no archive opened") << QStringList { "GAME", "--cc" } << 1
                                           << "Extracting Data from ccdata.ccx, please wait...\n"
                                              "Archives opened: 0 of 1\n"
                                              "Files extracted: 0\n"
                                              "Units: not rebuilt (no archive opened)\n"
                                           << "tactiko: Error opening GAME/ccdata.ccx\n"
                                           << QStringList();
        QTest::newRow("nothing chosen") << QStringList { "GAME" } << 1
                                        << "Archives opened: 0 of 0\n"
                                           "Files extracted: 0\n"
                                           "Units: not rebuilt (no archive opened)\n"
                                        << "" << QStringList();
        QTest::newRow("an archive not listed") << QStringList { "GAME", "--archive", "y.GP3" } << 2 << ""
                                               << "tactiko: \"y.GP3\" is not an archive of the game folder \"GAME\".\n"
                                               << QStringList();
        QTest::newRow("archives and choices together")
            << QStringList { "GAME", "--archive", "x.ufo", "--original" } << 2 << ""
            << "tactiko: --archive cannot be combined with --original, --cc, --third-party or --patch.\n"
            << QStringList();
        QTest::newRow("no game folder") << QStringList { "--original" } << 2 << ""
                                        << "tactiko: 'extract' takes one argument: the game folder.\n"
                                        << QStringList();
    }

    void run()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, errStart);
        QFETCH(QStringList, units);
        // GAME/ is replaced before GAME so that, where the native separator is a backslash, the
        // slash after the game folder is converted too. The reverse order would leave that slash
        // behind.
        args.replaceInStrings("GAME", game());
        errStart.replace("GAME/", QDir::toNativeSeparators(game() + "/"));
        errStart.replace("GAME", QDir::toNativeSeparators(game()));

        const Result r = runCli(QStringList { "--data-dir", data(), "extract" } + args);
        QCOMPARE(r.out, out);
        // An empty errStart demands empty error output; otherwise only the start is compared, so
        // the rest of the line may vary.
        QVERIFY2(errStart.isEmpty() || r.err.startsWith(errStart), qPrintable(r.err));
        QCOMPARE(r.err.isEmpty(), errStart.isEmpty());
        QCOMPARE(r.code, code);
        QCOMPARE(this->units(), units);
        // ShowLoad reads 0 exactly when the run succeeded.
        QCOMPARE(Settings::get(Settings::Key::ShowLoad), QString(code == 0 ? "0" : "1"));
    }

    // With --delete, the old OLD.FBI and the OLD section of UnitInfo.dat are gone, and only the
    // newly extracted XUNIT remains.
    void deleteFirst()
    {
        writeFile(data() + "/units/OLD.FBI", unitFileText("OLD", "n", "ARM", "TANK"));
        writeFile(data() + "/UnitInfo.dat", "[OLD;]\r\nWeight=5\r\n");
        const Result r = runCli({ "--data-dir", data(), "extract", game(), "--delete", "--third-party" });
        QCOMPARE(r.code, 0);
        QVERIFY(r.out.startsWith("Extracting Data from x.ufo, please wait...\n"));
        QVERIFY(r.out.contains("Deleted the current units, pictures and unit database file.\n"));
        QCOMPARE(units(), QStringList { "XUNIT.FBI" });
        QCOMPARE(Ini::read(data() + "/UnitInfo.dat", "OLD;", "Weight"), QString());
    }

    // --delete acts only once an archive has opened: a run that opens none
    // keeps the current units, pictures and unit database file.
    void deleteKeepsAllWhenNothingOpens_data()
    {
        QTest::addColumn<QStringList>("args"); // GAME stands for the game folder
        // After the replacement this names a folder that does not exist under the game folder.
        QTest::newRow("missing game folder") << QStringList { "GAME/missing", "--original" };
        // bad.hpi is written by the test itself as a file that is not a valid archive.
        QTest::newRow("damaged archive") << QStringList { "GAME", "--archive", "bad.hpi" };
        QTest::newRow("no archive chosen") << QStringList { "GAME" };
    }

    // Each case fails with exit 1 and prints no Deleted line. The unit, picture and database files
    // keep their bytes.
    void deleteKeepsAllWhenNothingOpens()
    {
        QFETCH(QStringList, args);
        args.replaceInStrings("GAME", game());
        writeFile(game() + "/bad.hpi", "HAPI this is no archive");
        writeFile(data() + "/units/OLD.FBI", unitFileText("OLD", "n", "ARM", "TANK"));
        writeFile(data() + "/unitpics/OLD.PCX", "picture");
        writeFile(data() + "/UnitInfo.dat", "[OLD;]\r\nWeight=5\r\n");

        const Result r = runCli(QStringList { "--data-dir", data(), "extract", "--delete" } + args);
        QCOMPARE(r.code, 1);
        QVERIFY2(!r.out.contains("Deleted"), qPrintable(r.out));
        QCOMPARE(units(), QStringList { "OLD.FBI" });
        QCOMPARE(readFile(data() + "/unitpics/OLD.PCX"), QByteArray("picture"));
        QCOMPARE(readFile(data() + "/UnitInfo.dat"), QByteArray("[OLD;]\r\nWeight=5\r\n"));
    }

    // A run from which no unit file comes out changes nothing, --delete
    // included, and fails: the data folder is the same before and after.
    void deleteKeepsEverythingWhenNoUnitComesOut_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("errLine"); // a line the error output holds

        // Each row holds an archive from which no unit file can come out; the test installs it as
        // z.ufo.
        const QByteArray text = unitFileText("ARMNEW", "n", "ARM", "TANK", "z.ufo");
        {
            HpiWriter w;
            w.addFile("units\\ARMNEW.FBI", text);
            w.addFile("unitpics\\ARMNEW.PCX", PcxTestFiles::patternPcx(3, 2));
            QByteArray bytes = w.build();
            // placement().data serves as the offset where an entry's data starts. Cutting at the
            // smaller of the two puts both entries' data past the end, hence 2 entries are left
            // out.
            bytes.truncate(std::min(w.placement("units\\ARMNEW.FBI").data, w.placement("unitpics\\ARMNEW.PCX").data));
            QTest::newRow("every entry cut off")
                << bytes << "tactiko: z.ufo: 2 entries left out: their data runs past the end of the archive";
        }
        {
            HpiWriter w;
            w.addFile("units\\ARMNEW.FBI", text);
            QByteArray bytes = w.build();
            bytes.truncate(w.placement("units\\ARMNEW.FBI").data + 4 + 10); // inside the only chunk
            QTest::newRow("the unit file cut inside its data")
                << bytes << "tactiko: z.ufo: 1 entry left out: its data runs past the end of the archive";
        }
        {
            // Builds a single zlib chunk by hand so its last byte can be altered before addRawFile
            // stores it.
            QByteArray chunk = HpiWriter::chunk(HpiWriter::Zlib, false, HpiWriter::zlibCompress(text), text.size());
            chunk[chunk.size() - 1] = char(chunk[chunk.size() - 1] ^ 0x55); // the checksum no longer matches
            HpiWriter w;
            w.addRawFile("units\\ARMNEW.FBI", HpiWriter::chunkedData({ chunk }), quint32(text.size()), HpiWriter::Zlib);
            QTest::newRow("a damaged chunk") << w.build() << "tactiko: z.ufo: 1 entry left out: its data is damaged";
        }
        {
            HpiWriter w;
            // The entry claims one byte more than Hpi::kMaxFileSize with only 16 zero bytes behind
            // it. The claimed size alone refuses it, and the message gives the limit as 256 MiB.
            w.addRawFile("units\\ARMNEW.FBI", QByteArray(16, '\0'), Hpi::kMaxFileSize + 1, HpiWriter::Zlib);
            QTest::newRow("an entry over the size limit")
                << w.build() << "tactiko: z.ufo: 1 entry left out: it is larger than 256 MiB";
        }
        {
            HpiWriter w;
            w.addFile("sounds\\ARMNEW.WAV", "sound");
            w.addFile("unitpics\\ARMNEW.PCX", PcxTestFiles::patternPcx(3, 2));
            // The archive opens and its picture is readable, but without a unit file the run still
            // keeps everything.
            QTest::newRow("no unit file in the archive")
                << w.build()
                << "tactiko: No unit file came out of the archives: the current units, pictures and unit database "
                   "file are kept.";
        }
        {
            // 17 unit files that claim 250 MiB each: more than one run may
            // write, so the archive is refused whole.
            HpiWriter w;
            // 250 << 20 is 262144000 bytes, or 250 MiB, each under the 256 MiB entry limit. The 17
            // entries together claim 4250 MiB.
            const quint32 size = 250u << 20;
            for (int i = 0; i < 17; ++i)
                w.addRawFile(QStringLiteral("units\\BOMB%1.FBI").arg(i), QByteArray(size / Hpi::kChunkSize * 4, '\0'),
                    size, HpiWriter::Zlib);
            QTest::newRow("a bomb") << w.build() << "tactiko: Nothing is extracted from the archive";
        }
    }

    // A first run with --original fills the data folder from totala1.hpi; z.ufo is present but not
    // chosen then. After OLD.FBI and a LastProfile value are added, the snapshot must survive the
    // failing --delete run byte for byte, and LastProfile must keep its value.
    void deleteKeepsEverythingWhenNoUnitComesOut()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QString, errLine);
        writeFile(game() + "/z.ufo", archive);
        QVERIFY(runCli({ "--data-dir", data(), "extract", game(), "--original" }).code == 0);
        writeFile(data() + "/units/OLD.FBI", unitFileText("OLD", "n", "ARM", "TANK"));
        Settings::set(Settings::Key::LastProfile, "Mine");
        const Files before = filesUnder(data());
        QVERIFY(before.contains("units/ARMTANK.FBI") && before.contains("unitpics/converted/ARMTANK.bmp")
            && before.contains("UnitInfo.dat"));

        const Result r = runCli({ "--data-dir", data(), "extract", game(), "--archive", "z.ufo", "--delete" });
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(errLine), qPrintable(r.err));
        QVERIFY2(!r.out.contains("Deleted"), qPrintable(r.out));
        QVERIFY2(r.out.contains("Units: not rebuilt"), qPrintable(r.out));
        QCOMPARE(filesUnder(data()), before);
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QStringLiteral("Mine"));
    }

    // Entries that cannot be read are counted, one line per archive; the
    // rest is extracted and the run succeeds. --verbose names each entry.
    void unreadableEntriesSummedUp_data()
    {
        QTest::addColumn<bool>("verbose");
        QTest::newRow("plain") << false;
        QTest::newRow("--verbose") << true;
    }

    // ARMBAD's unit file, picture and sound all carry the same damaged chunk, next to a good
    // ARMGOOD. Two entries count as unreadable, yet the run exits with 0 and only ARMGOOD.FBI is
    // written.
    void unreadableEntriesSummedUp()
    {
        QFETCH(bool, verbose);
        const QByteArray bad = unitFileText("ARMBAD", "n", "ARM", "TANK", "z.ufo");
        QByteArray chunk = HpiWriter::chunk(HpiWriter::Zlib, false, HpiWriter::zlibCompress(bad), bad.size());
        chunk[chunk.size() - 1] = char(chunk[chunk.size() - 1] ^ 0x55);
        HpiWriter w;
        QVERIFY(w.addFile("units\\ARMGOOD.FBI", unitFileText("ARMGOOD", "n", "ARM", "TANK", "z.ufo")));
        QVERIFY(
            w.addRawFile("units\\ARMBAD.FBI", HpiWriter::chunkedData({ chunk }), quint32(bad.size()), HpiWriter::Zlib));
        QVERIFY(w.addRawFile(
            "unitpics\\ARMBAD.PCX", HpiWriter::chunkedData({ chunk }), quint32(bad.size()), HpiWriter::Zlib));
        QVERIFY(w.addRawFile(
            "sounds\\ARMBAD.WAV", HpiWriter::chunkedData({ chunk }), quint32(bad.size()), HpiWriter::Zlib));
        QVERIFY(w.save(game() + "/z.ufo"));
        QStringList args { "--data-dir", data(), "extract", game(), "--archive", "z.ufo" };
        if (verbose)
            args.append("--verbose");
        const Result r = runCli(args);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out,
            QStringLiteral("Extracting Data from z.ufo, please wait...\n"
                           "Generating Unit Data list...\n"
                           "Converting Unit Pics...\n"
                           "Archives opened: 1 of 1\n"
                           "Files extracted: 1\n"
                           "Entries that could not be read: 2\n"
                           "Units: 1\n"
                           "Pictures converted: 0\n"));
        // The sound is not wanted, so its damage does not count.
        QString err = "tactiko: z.ufo: 2 entries left out: their data is damaged\n";
        if (verbose) {
            for (const char *entry : { "units\\ARMBAD.FBI", "unitpics\\ARMBAD.PCX" })
                err += QStringLiteral(
                    "tactiko: Cannot extract \"%1\" from the archive \"%2\": chunk 1 of 1: checksum \n")
                           .arg(QLatin1String(entry), QDir::toNativeSeparators(game() + "/z.ufo"));
        }
        // Lines are compared by their start, since each verbose line goes on after "checksum "
        // with text the test does not pin. Checking the count first makes a missing or extra line
        // fail.
        const QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
        const QStringList expected = err.split('\n', Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), expected.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            QVERIFY2(lines[i].startsWith(expected[i]), qPrintable(lines[i]));
        QCOMPARE(units(), QStringList { "ARMGOOD.FBI" });
    }

    // A file that cannot be written fails the run, though the rest is loaded.
    void unwrittenFileFailsTheRun_data()
    {
        QTest::addColumn<QString>("blocked"); // a folder where the run must write a file
        QTest::addColumn<QString>("errStart");
        QTest::newRow("a unit file")
            << "units/ARMTANK.FBI"
            << "tactiko: 1 file could not be written; first: Cannot move \"DATA/units/ARMTANK.FBI\" into place: ";
        QTest::newRow("a bitmap")
            << "unitpics/converted/ARMTANK.bmp"
            << "tactiko: 1 file could not be written; first: Cannot write \"DATA/unitpics/converted/ARMTANK.bmp\": ";
    }

    // A folder made at the path of a file the run must write makes that one write fail. The unit
    // file's error speaks of moving it into place, the bitmap's of writing it. The run exits with
    // 1, counts the file at the end of its output and still extracts XUNIT.
    void unwrittenFileFailsTheRun()
    {
        QFETCH(QString, blocked);
        QFETCH(QString, errStart);
        // Replaces the DATA prefix together with the blocked path, so the expected path gets
        // native separators.
        errStart.replace("DATA/" + blocked, QDir::toNativeSeparators(data() + "/" + blocked));
        QVERIFY(QDir().mkpath(data() + "/" + blocked));
        const Result r = runCli({ "--data-dir", data(), "extract", game(), "--original", "--third-party" });
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.startsWith(errStart), qPrintable(r.err));
        QVERIFY2(r.out.endsWith("Files that could not be written: 1\n"), qPrintable(r.out));
        QVERIFY(units().contains("XUNIT.FBI"));
    }

    // A disk that fills up (here a limit on the size of files this process
    // writes) is named with the system's reason.
    void fullDiskGivesTheSystemsReason_data()
    {
        QTest::addColumn<int>("size"); // of the picture that does not fit
        QTest::newRow("written in chunks") << 200000;
        QTest::newRow("written at the end") << 6000;
    }

    void fullDiskGivesTheSystemsReason()
    {
#ifndef Q_OS_UNIX
        QSKIP("a disk that fills up is made with a file size limit, which this system does not have");
#else
        QFETCH(int, size);
        HpiWriter w;
        QVERIFY(w.addFile("units\\ARMBIG.FBI", unitFileText("ARMBIG", "n", "ARM", "TANK", "z.ufo")));
        // Both sizes exceed the 4096-byte file size limit set below, so the picture can never be
        // written whole, while the unit file is still written, as units() checks.
        QByteArray picture(size, '\0');
        for (int i = 0; i < size; ++i)
            picture[i] = char((i * 7919) >> 3);
        QVERIFY(w.addFile("unitpics\\ARMBIG.PCX", picture));
        QVERIFY(w.save(game() + "/z.ufo"));
        QVERIFY(QDir().mkpath(data()));

        struct rlimit saved;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // With SIGXFSZ ignored, a write over the limit fails with EFBIG instead of ending the
        // process, and that error's text is what the message must end with.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        small.rlim_cur = 4096;
        // Only the soft limit is lowered, so setrlimit can raise it back to the saved value
        // afterwards.
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        const Result r = runCli({ "--data-dir", data(), "extract", game(), "--archive", "z.ufo" });
        // Limit and handler are restored before any check, since a failing QCOMPARE returns at
        // once and would leave them in force for later tests.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QCOMPARE(r.code, 1);
        const QString expected
            = QStringLiteral("tactiko: 1 file could not be written; first: Cannot extract "
                             "\"unitpics\\ARMBIG.PCX\" from the archive \"%1\": cannot write \"%2\": %3\n")
                  .arg(QDir::toNativeSeparators(game() + "/z.ufo"),
                      QDir::toNativeSeparators(data() + "/unitpics/ARMBIG.PCX"),
                      QString::fromLocal8Bit(std::strerror(EFBIG)));
        QCOMPARE(r.err, expected);
        QCOMPARE(units(), QStringList { "ARMBIG.FBI" });
        // Nothing half-written is left behind.
        const QStringList left = filesUnder(data()).keys();
        // The two picture folders remain, empty: neither a partial picture nor a temporary file
        // with tactiko- in its name is left.
        QCOMPARE(left.filter("unitpics/"), (QStringList { "unitpics/", "unitpics/converted/" }));
        QCOMPARE(left.filter("tactiko-"), QStringList());
#endif
    }

    // A unit file whose name is not valid UTF-8 cannot be opened: it is named
    // with its odd bytes, never passed over in silence.
    void unitFileWithAnOddName()
    {
#ifndef Q_OS_UNIX
        QSKIP("file names here are UTF-16: none can be invalid UTF-8");
#else
        QVERIFY(QDir().mkpath(data() + "/units"));
        // The name is built from raw bytes and created with open() so the odd byte reaches the
        // file system as is. O_EXCL makes the call fail if such a file already exists.
        const QByteArray raw = QFile::encodeName(data() + "/units/") + "ARMB\xe9.FBI";
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        const Result r = runCli({ "--data-dir", data(), "extract", game(), "--original" });
        ::unlink(raw.constData()); // the temporary folder's removal cannot name it
        // The run still succeeds with ARMTANK extracted. The odd file is counted as unreadable,
        // and its byte appears as a backslash escape in the message.
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains("Units: 1\nUnit files that could not be read: 1\n"), qPrintable(r.out));
        QCOMPARE(r.err,
            QStringLiteral("tactiko: Cannot read \"%1\": its name is not valid UTF-8; give it a plain name.\n")
                .arg(QDir::toNativeSeparators(data() + "/units/ARMB\\xE9.FBI")));
#endif
    }

    // An empty value would select the per-user data folder.
    void emptyDataDirIsRefused()
    {
        // The empty value is refused as a usage error, with exit 2 and nothing on standard output,
        // even with --delete given.
        const Result r = runCli({ "--data-dir", "", "extract", game(), "--delete", "--original" });
        QCOMPARE(r.code, 2);
        QVERIFY2(r.err.contains("--data-dir"), qPrintable(r.err));
        QCOMPARE(r.out, QString());
    }

    // A third-party archive of many pictures, some unreadable: one summary
    // line on the error output, one line per picture only with --verbose.
    void unreadablePicturesSummedUp_data()
    {
        QTest::addColumn<bool>("verbose");
        QTest::newRow("plain") << false;
        QTest::newRow("--verbose") << true;
    }

    // The pictures cut one and two bytes short fail for the same reason and are summed up in one
    // line naming the first by its path in the archive. --verbose adds one line per picture with
    // its path in the data folder.
    void unreadablePicturesSummedUp()
    {
        QFETCH(bool, verbose);
        HpiWriter w;
        QVERIFY(w.addFile("units\\ARMAAA.FBI", unitFileText("ARMAAA", "n", "ARM", "TANK", "z.ufo")));
        QVERIFY(w.addFile("unitpics\\ARMAAA.PCX", PcxTestFiles::patternPcx(3, 2)));
        QVERIFY(w.addFile("unitpics\\ARMBBB.PCX", PcxTestFiles::patternPcx(3, 2).chopped(1)));
        QVERIFY(w.addFile("unitpics\\ARMCCC.PCX", PcxTestFiles::patternPcx(3, 2).chopped(2)));
        QVERIFY(w.save(game() + "/z.ufo"));
        QStringList args { "--data-dir", data(), "extract", game(), "--archive", "z.ufo" };
        if (verbose)
            args.append("--verbose");
        const Result r = runCli(args);
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains("Pictures converted: 1\n"), qPrintable(r.out));
        QString err = "tactiko: 2 pictures could not be read: 2 x no 256-colour palette; first: "
            + QDir::toNativeSeparators("unitpics/ARMBBB.PCX") + "\n";
        if (verbose) {
            for (const char *name : { "ARMBBB.PCX", "ARMCCC.PCX" })
                err += "tactiko: Cannot read \"" + QDir::toNativeSeparators(data() + "/unitpics/" + name)
                    + "\": no 256-colour palette at the end of the file.\n";
        }
        QCOMPARE(r.err, err);
    }

    void helpListsTheCommand()
    {
        // Looks for the extract usage line in the --help output.
        const Result r = runCli({ "--help" });
        QVERIFY(r.out.contains("  extract GAMEDIR [--original] [--cc] [--third-party] [--patch] [--archive NAME]... "
                               "[--delete]\n"));
    }
};

QTEST_GUILESS_MAIN(TestExtractCommand)
#include "tst_extractcommand.moc"
