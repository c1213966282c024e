// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/cli.h"
#include "exchange/core/textaiimport.h"
#include "support/testsupport.h"
#include "unitdb/core/inifile.h"
#include "unitdb/core/unittable.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Tactiko;
using TestSupport::readFile;
using TestSupport::writeFile;

// Tests for importTextAi. Each test gets a fresh temporary folder as its data folder, writes a
// text file there and imports it. It then compares the bytes of the resulting unit database file,
// or checks that a refused import left that file as it was.
class TestTextAiImport : public QObject
{
    Q_OBJECT

private:
    // Held through a pointer so init() can replace it with a new, empty folder before every test;
    // the previous folder goes away when the pointer releases it.
    std::unique_ptr<QTemporaryDir> m_dir;
    DataFolder m_data;

    // Writes the text to in.txt, imports it and returns the unit database file's bytes whether or
    // not the import succeeded. An outcome other than expectOk only prints the error as a warning,
    // so the caller's byte comparison is what fails the test.
    QByteArray import(const QByteArray &text, bool expectOk = true)
    {
        const QString file = m_dir->path() + "/in.txt";
        writeFile(file, text);
        QString error;
        const bool ok = importTextAi(m_data, file, nullptr, &error);
        if (ok != expectOk)
            qWarning("%s", qPrintable(error));
        return readFile(m_data.unitInfoPath());
    }

private slots:
    // Test mode of QStandardPaths points the standard locations at test-only folders, so settings
    // written by the code under test stay out of the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_data = DataFolder(m_dir->path());
        // Every test works in a new folder, so Ini's cache is emptied to keep one test from seeing
        // what an earlier test read or wrote.
        Ini::clearCache();
    }

    // delimitedField counts fields from 1 and splits on every single blank. Two blanks in a row
    // enclose an empty field, a leading blank makes field 1 empty, and a field past the last one
    // is empty.
    void parseField_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("expected");
        QTest::newRow("1") << "weight ARMUNIT5 5.5" << 1 << "weight";
        QTest::newRow("2") << "weight ARMUNIT5 5.5" << 2 << "ARMUNIT5";
        QTest::newRow("3") << "weight ARMUNIT5 5.5" << 3 << "5.5";
        QTest::newRow("4 is empty") << "weight ARMUNIT5 5.5" << 4 << "";
        QTest::newRow("double blank") << "a  b" << 2 << "";
        QTest::newRow("no delimiter, field 1") << "word" << 1 << "word";
        QTest::newRow("no delimiter, field 2") << "word" << 2 << "";
        QTest::newRow("leading blank") << " a b" << 1 << "";
    }

    void parseField()
    {
        QFETCH(QString, line);
        QFETCH(int, field);
        QFETCH(QString, expected);
        QCOMPARE(delimitedField(field, line, ' '), expected);
    }

    // Each row pairs an AI text with the whole database file expected after the import. Weights
    // are written times ten (5.5 gives 55, 0.045 gives 0.45, 1.5e1 gives 150), other values as
    // given, and the key keeps the case of the line's first word.
    void lines_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QByteArray>("db");
        QTest::newRow("unit line") << QByteArray("weight ARMUNIT5 5.5\r\n")
                                   << QByteArray("[ARMUNIT5;]\r\nweight=55\r\nBuildMe=1\r\nIncludeMe=1\r\n");
        // Only the literal text 0 marks a unit as Don't Build (BuildMe=0); 0.0 also scales to 0
        // but keeps BuildMe=1, as the next row shows.
        QTest::newRow("weight 0 is Don't Build") << QByteArray("weight ARMX 0\r\n")
                                                 << QByteArray("[ARMX;]\r\nweight=0\r\nBuildMe=0\r\nIncludeMe=1\r\n");
        QTest::newRow("0.0 is not 0") << QByteArray("weight ARMX 0.0\r\n")
                                      << QByteArray("[ARMX;]\r\nweight=0\r\nBuildMe=1\r\nIncludeMe=1\r\n");
        // Lines after the first plan line, matched without case, are ignored, so ARMY gets no
        // section while ARMX's limit of 3 is kept unscaled.
        QTest::newRow("limit before plan, ignored after")
            << QByteArray("weight ARMW 1\r\nlimit ARMX 3\r\nPLAN easy\r\nlimit ARMY 4\r\n")
            << QByteArray("[ARMW;]\r\nweight=10\r\nBuildMe=1\r\nIncludeMe=1\r\n"
                          "[ARMX;]\r\nlimit=3\r\nBuildMe=1\r\nIncludeMe=1\r\n");
        QTest::newRow("blanks, tabs and runs are one separator")
            << QByteArray("  \tWeight CORHRK  0.8\n")
            << QByteArray("[CORHRK;]\r\nWeight=8\r\nBuildMe=1\r\nIncludeMe=1\r\n");
        QTest::newRow("last line of a unit wins, names match without case")
            << QByteArray("weight armx 1\rweight ARMX 2.5\r")
            << QByteArray("[armx;]\r\nweight=25\r\nBuildMe=1\r\nIncludeMe=1\r\n");
        QTest::newRow("comments, headings and empty lines skipped")
            << QByteArray("// header \\\\\r\n\\\\ heading\r\n\r\n   // indented comment\r\nweight A 0.045\r\n")
            << QByteArray("[A;]\r\nweight=0.45\r\nBuildMe=1\r\nIncludeMe=1\r\n");
        QTest::newRow("exponent") << QByteArray("weight A 1.5e1\n")
                                  << QByteArray("[A;]\r\nweight=150\r\nBuildMe=1\r\nIncludeMe=1\r\n");
        // ARM and PLANT fill the [AdvancedWeights] section with the value as written, unscaled,
        // besides their own sections. A missing value gives an empty Plant= there but weight=0 in
        // the unit section.
        QTest::newRow("global weights come back as the boxes")
            << QByteArray("weight ARM 2\r\nweight PLANT \r\n")
            << QByteArray("[ARM;]\r\nweight=20\r\nBuildMe=1\r\nIncludeMe=1\r\n[AdvancedWeights]\r\nArm=2\r\nPlant=\r\n"
                          "[PLANT;]\r\nweight=0\r\nBuildMe=1\r\nIncludeMe=1\r\n");
        QTest::newRow("names that cannot be sections are skipped")
            << QByteArray("weight A]B 1\r\nweight OK 1\r\n")
            << QByteArray("[OK;]\r\nweight=10\r\nBuildMe=1\r\nIncludeMe=1\r\n");
        // A community template: limits only, every value 0, no weight line.
        QTest::newRow("limits only, every value 0")
            << QByteArray("// AI template\r\n\r\nLimit ARMCOM 0\r\nLimit ARMPW 0\r\nplan easy\r\nlimit ARMPW 3\r\n")
            << QByteArray("[ARMCOM;]\r\nLimit=0\r\nBuildMe=0\r\nIncludeMe=1\r\n"
                          "[ARMPW;]\r\nLimit=0\r\nBuildMe=0\r\nIncludeMe=1\r\n");
        // A line with a unit name counts even without a value or with an unknown first word. A
        // missing limit stays empty while a missing weight becomes 0, and foo keeps its value
        // unscaled.
        QTest::newRow("one whole line is enough")
            << QByteArray("limit ARMX\r\nweight ARMY\r\nfoo ARMZ 2\r\nlimit ARMW 4\r\n")
            << QByteArray("[ARMX;]\r\nlimit=\r\nBuildMe=1\r\nIncludeMe=1\r\n"
                          "[ARMY;]\r\nweight=0\r\nBuildMe=1\r\nIncludeMe=1\r\n"
                          "[ARMZ;]\r\nfoo=2\r\nBuildMe=1\r\nIncludeMe=1\r\n"
                          "[ARMW;]\r\nlimit=4\r\nBuildMe=1\r\nIncludeMe=1\r\n");
        // 1e-400 underflows to 0 without being refused; as it is not the text 0, BuildMe stays 1.
        QTest::newRow("too small for a double reads 0")
            << QByteArray("weight A 1e-400\r\n") << QByteArray("[A;]\r\nweight=0\r\nBuildMe=1\r\nIncludeMe=1\r\n");
        // 3.4e38 is still inside the float range, and ten times it is written out in full digits
        // rather than in exponent form.
        QTest::newRow("largest float") << QByteArray("weight A 3.4e38\r\nweight B -3e38\r\n")
                                       << QByteArray("[A;]\r\nweight=3400000000000000000000000000000000000000\r\n"
                                                     "BuildMe=1\r\nIncludeMe=1\r\n"
                                                     "[B;]\r\nweight=-3000000000000000000000000000000000000000\r\n"
                                                     "BuildMe=1\r\nIncludeMe=1\r\n");
    }

    void lines()
    {
        QFETCH(QByteArray, text);
        QFETCH(QByteArray, db);
        // The [AIProperties] section written here is absent from every expected result: the import
        // writes the whole file anew rather than merging into it.
        writeFile(m_data.unitInfoPath(), "[AIProperties]\r\nAIName=Old\r\n");
        QCOMPARE(import(text), db);
    }

    // The first line is valid, yet the bad second line stops the import before anything is
    // written. stoppedAt holds the 1-based line number, and the error names line, value and file.
    // The database keeps its bytes and no AIP.bin appears. A file that does not exist fails the
    // same way.
    void badWeightLeavesTheDatabase()
    {
        const QByteArray before = "[ARMX;]\r\nWeight=12\r\n";
        writeFile(m_data.unitInfoPath(), before);
        const QString file = m_dir->path() + "/bad.txt";
        writeFile(file, "weight A 1\r\nweight B 5,5\r\n");
        TextAiImportReport report;
        QString error;
        QVERIFY(!importTextAi(m_data, file, &report, &error));
        QCOMPARE(report.stoppedAt, 2);
        QVERIFY2(error.contains("line 2") && error.contains("5,5") && error.contains("bad.txt"), qPrintable(error));
        QCOMPARE(readFile(m_data.unitInfoPath()), before);
        QVERIFY(!QFile::exists(m_dir->path() + "/AIP.bin"));
        QVERIFY(!importTextAi(m_data, m_dir->path() + "/missing.txt", &report, &error));
        QCOMPARE(readFile(m_data.unitInfoPath()), before);
    }

    // Files that are no AI text, and values the game's float cannot hold, are
    // refused with the file's name and the reason; nothing changes.
    void refusedFiles_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("reason");
        // The shared reason for a file with no usable line. A weight or limit line counts only
        // with both a unit name and a value, and only before the first plan line; the rows below
        // miss that in one way after another.
        const QString noLine = "holds no weight or limit line with a unit name and a value before its first plan line";
        QTest::newRow("empty") << QByteArray() << noLine;
        QTest::newRow("only comments and a plan") << QByteArray("// nothing\r\nplan easy\r\nweight A 1\r\n") << noLine;
        QTest::newRow("commands without a value")
            << QByteArray("limit A\r\nweight B\r\nLIMIT\r\nweight\t\r\n") << noLine;
        QTest::newRow("other first words") << QByteArray("spawn ARMPW 1\r\nset X 2\r\n") << noLine;
        QTest::newRow("the unit database file") << QByteArray("[Info]\r\nVersion=2.0\r\n[ARMPW;]\r\nWeight=55\r\n"
                                                              "Limit=10\r\nBuildMe=1\r\nIncludeMe=1\r\n")
                                                << noLine;
        QTest::newRow("a log") << QByteArray("2024-05-01 12:00:01 started\n2024-05-01 12:00:02 weight of the map\n")
                               << noLine;
        // A NUL byte anywhere refuses the file, even with valid lines before and after it.
        QTest::newRow("binary") << (QByteArray("weight A 1\r\nHAPI") + QByteArray(4, '\0') + "weight B 2\r\n")
                                << "NUL bytes";
        QTest::newRow("1e400") << QByteArray("weight A 1\r\nweight B 1e400\r\n")
                               << "line 2: the weight \"1e400\" is out of range";
        // 3.4e38 passes in lines() while 3.5e38 is refused: the bound is the float range, not the
        // double range, and it applies to negative values as well.
        QTest::newRow("beyond the float range") << QByteArray("weight B 3.5e38\r\n")
                                                << "line 1: the weight \"3.5e38\" is out of range";
        QTest::newRow("negative, beyond the float range")
            << QByteArray("// x\r\nweight B -1e39\r\n") << "line 2: the weight \"-1e39\" is out of range";
        // A 1 followed by 400 zeros exceeds even the double range. Only the start of the quoted
        // value is checked, as the message holds the whole long number.
        QTest::newRow("digits beyond the double range")
            << (QByteArray("weight B 1") + QByteArray(400, '0') + "\r\n") << "line 1: the weight \"1000";
    }

    void refusedFiles()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, reason);
        const QByteArray before = "[ARMX;]\r\nWeight=12\r\n";
        writeFile(m_data.unitInfoPath(), before);
        const QString file = m_dir->path() + "/refused.txt";
        writeFile(file, text);
        QString error;
        QVERIFY(!importTextAi(m_data, file, nullptr, &error));
        // The error starts with the file's path in native separators, then gives the reason.
        const QString start = "Cannot import \"" + QDir::toNativeSeparators(file) + "\": ";
        QVERIFY2(error.startsWith(start) && error.contains(reason), qPrintable(error));
        QCOMPARE(readFile(m_data.unitInfoPath()), before);

        // The same file through the command line must exit with 1, print the reason on the error
        // stream and still leave the database unchanged.
        QString out, err;
        QTextStream os(&out), es(&err);
        QCOMPARE(Cli::run({"tactiko", "import-ai", file, "--data-dir", m_dir->path()}, os, es), 1);
        QVERIFY2(err.contains(reason), qPrintable(err));
        QCOMPARE(readFile(m_data.unitInfoPath()), before);
    }

    // Two unit files exist but only ARMU is in the imported text. Since the import replaces the
    // old file, ARMU loses its Limit=4 and BuildMe=0 and gets the defaults next to the imported
    // weight. ARMV, absent from the text, gets weight 0.
    void rebuildGivesTheDefaults()
    {
        writeFile(m_data.unitsDir() + "/u.fbi", TestSupport::unitFileText("ARMU", "U", "ARM", "KBOT", "d"));
        writeFile(m_data.unitsDir() + "/v.fbi", TestSupport::unitFileText("ARMV", "V", "ARM", "KBOT", "d"));
        writeFile(m_data.unitInfoPath(), "[ARMU;]\r\nWeight=55\r\nLimit=4\r\nBuildMe=0\r\nIncludeMe=0\r\n");
        import("weight ARMU 5.5\r\n");
        UnitTable table;
        QVERIFY(buildUnitTable(m_data, table));
        QCOMPARE(table[0].Weight, QStringLiteral("55"));
        QCOMPARE(table[0].Limit, QStringLiteral("0"));
        QCOMPARE(table[0].BuildMe, 1);
        QCOMPARE(table[0].IncludeMe, 1);
        QCOMPARE(table[1].Weight, QStringLiteral("0"));
        QCOMPARE(table[1].BuildMe, 1);
    }

    void handWrittenFiles()
    {
        // The way players write them: tabs, mixed case, comments, CR only.
        const QByteArray text = "// My rush AI\r"
                                "// by somebody\r"
                                "\r"
                                "Weight\tARMPW\t1.5\r"
                                "weight   ARMFLASH   2\r"
                                "WEIGHT CORAK 0\r"
                                "\r"
                                "plan hard\r"
                                "limit ARMPW 20\r";
        // With CR-only line ends and tabs, the keys keep each line's own case (Weight, weight,
        // WEIGHT). Only CORAK's literal 0 clears BuildMe, and the limit after plan hard is
        // dropped.
        QCOMPARE(import(text), QByteArray("[ARMPW;]\r\nWeight=15\r\nBuildMe=1\r\nIncludeMe=1\r\n"
                                          "[ARMFLASH;]\r\nweight=20\r\nBuildMe=1\r\nIncludeMe=1\r\n"
                                          "[CORAK;]\r\nWEIGHT=0\r\nBuildMe=0\r\nIncludeMe=1\r\n"));
    }

    void commandLine()
    {
        const QString file = m_dir->path() + "/in.txt";
        writeFile(file, "weight A 1\nweight B 2\nplan easy\n");
        QString out, err;
        QTextStream os(&out), es(&err);
        QCOMPARE(Cli::run({"tactiko", "import-ai", file, "--data-dir", m_dir->path()}, os, es), 0);
        QCOMPARE(out, QStringLiteral("Read 2 data lines.\n"));
        out.clear();
        writeFile(file, "Limit ARMCOM 0\r\nLimit ARMPW 0\r\n");
        QCOMPARE(Cli::run({ "tactiko", "import-ai", file, "--data-dir", m_dir->path() }, os, es), 0);
        QCOMPARE(out, QStringLiteral("Read 2 data lines.\n"));
        writeFile(file, "weight A x\n");
        QCOMPARE(Cli::run({"tactiko", "import-ai", file, "--data-dir", m_dir->path()}, os, es), 1);
        QVERIFY(err.contains("line 1"));
    }
};

QTEST_GUILESS_MAIN(TestTextAiImport)
#include "tst_textaiimport.moc"
