#include "../pictures/pcxtestfiles.h"
#include "app/cli/cli.h"
#include "common/settings.h"
#include "extract/core/hpiwriter.h"
#include "support/testsupport.h"
#include "support/clirun.h"
#include "unitdb/core/inifile.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Tactiko;
using TestSupport::Result;
using TestSupport::runCli;
using Tactiko::HpiWriter;
using TestSupport::readFile;
using TestSupport::unitFileText;
using TestSupport::writeFile;

class TestExtractCommand : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString game() const { return m_dir->path() + "/game"; }
    QString data() const { return m_dir->path() + "/data"; }

    void addArchive(const QString &name, const QString &unitName, bool withPicture)
    {
        HpiWriter w;
        QVERIFY(w.addFile("units\\" + unitName + ".FBI", unitFileText(unitName, "n", "ARM", "TANK", name)));
        if (withPicture)
            QVERIFY(w.addFile("unitpics\\" + unitName + ".PCX", PcxTestFiles::patternPcx(3, 2)));
        QVERIFY(w.save(game() + "/" + name));
    }
    QStringList units() const { return QDir(data() + "/units").entryList(QDir::Files, QDir::Name); }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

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

    void run_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("errStart"); // GAME stands for the game folder
        QTest::addColumn<QStringList>("units");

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
        QTest::newRow("third party") << QStringList { "GAME", "--third-party" } << 0
                                     << "Extracting Data from x.ufo, please wait...\n"
                                        "Generating Unit Data list...\n"
                                        "Converting Unit Pics...\n"
                                        "Archives opened: 1 of 1\n"
                                        "Files extracted: 1\n"
                                        "Units: 1\n"
                                        "Pictures converted: 0\n"
                                     << "" << QStringList { "XUNIT.FBI" };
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
        args.replaceInStrings("GAME", game());
        errStart.replace("GAME/", QDir::toNativeSeparators(game() + "/"));
        errStart.replace("GAME", QDir::toNativeSeparators(game()));

        const Result r = runCli(QStringList { "--data-dir", data(), "extract" } + args);
        QCOMPARE(r.out, out);
        QVERIFY2(errStart.isEmpty() || r.err.startsWith(errStart), qPrintable(r.err));
        QCOMPARE(r.err.isEmpty(), errStart.isEmpty());
        QCOMPARE(r.code, code);
        QCOMPARE(this->units(), units);
        QCOMPARE(Settings::get(Settings::Key::ShowLoad), QString(code == 0 ? "0" : "1"));
    }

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
        QTest::newRow("missing game folder") << QStringList { "GAME/missing", "--original" };
        QTest::newRow("damaged archive") << QStringList { "GAME", "--archive", "bad.hpi" };
        QTest::newRow("no archive chosen") << QStringList { "GAME" };
    }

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

    // An empty value would select the per-user data folder.
    void emptyDataDirIsRefused()
    {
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
        const Result r = runCli({ "--help" });
        QVERIFY(r.out.contains("  extract GAMEDIR [--original] [--cc] [--third-party] [--patch] [--archive NAME]... "
                               "[--delete]\n"));
    }
};

QTEST_GUILESS_MAIN(TestExtractCommand)
#include "tst_extractcommand.moc"
