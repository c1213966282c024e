// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/testsupport.h"
#include "unitdb/core/inifile.h"
#include "unitdb/core/races.h"
#include "unitdb/core/unittable.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Tactiko;
using TestSupport::readFile;
using TestSupport::unitFileText;
using TestSupport::writeFile;

// Qt Test suite for building the unit table from a data folder; init gives each test a new
// temporary folder, so unit files and the unit info file never carry over between tests.
class TestUnitTable : public QObject
{
    Q_OBJECT

private:
    // Path of the unit info file inside the current data folder; tests write it to seed stored
    // values and read it back to check what the build or reset wrote.
    QString unitInfo() const { return m_data.unitInfoPath(); }
    // Unit files live in the "units" subfolder of the temporary directory; addUnit writes there,
    // and buildUnitTable and unitsFolderListing read from it.
    QString unitsDir() const { return m_dir->path() + QStringLiteral("/units"); }
    void addUnit(const QString &file, const QByteArray &text) { writeFile(unitsDir() + QLatin1Char('/') + file, text); }
    // Reads one key of one section of the unit info file through Ini::read, the same reader the
    // code under test can use.
    QString db(const QString &section, const QString &key) { return Ini::read(unitInfo(), section, key); }

private slots:
    // Runs before every test: resetting m_dir destroys the previous QTemporaryDir and its folder,
    // m_data is rebuilt on the new path, and the Ini cache is cleared so nothing read from an
    // earlier test's files is reused.
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        m_data = DataFolder(m_dir->path());
        Ini::clearCache();
    }

    // Every listed file takes a slot, so indexes follow the folder listing: a.txt and c.pcx become
    // default records at 0 and 2, and only B.FBI, matched despite its upper-case extension, is
    // filled at index 1.
    void onlyUnitFilesAreFilled()
    {
        addUnit(QStringLiteral("a.txt"), "hello");
        addUnit(QStringLiteral("B.FBI"), unitFileText(QStringLiteral("ARMB"), QStringLiteral("Bee"), QStringLiteral("ARM"),
                                                      QStringLiteral("KBOT"), QStringLiteral("Flies")));
        addUnit(QStringLiteral("c.pcx"), "x");
        UnitTable table;
        QString error;
        QVERIFY2(buildUnitTable(m_data, table, {}, &error), qPrintable(error));
        QCOMPARE(table.size(), 3);
        QCOMPARE(table[0], UnitRecord());
        QCOMPARE(table[2], UnitRecord());

        // A unit with no stored section gets Weight and Limit "0" as text and BuildMe and
        // IncludeMe 1; Side, TedClass and UnitName keep their trailing ";" while Name and
        // Description are compared without one.
        UnitRecord expected;
        expected.Index = 1;
        expected.Weight = QStringLiteral("0");
        expected.Limit = QStringLiteral("0");
        expected.TedClass = QStringLiteral("KBOT;");
        expected.Side = QStringLiteral("ARM;");
        expected.BuildMe = 1;
        expected.IncludeMe = 1;
        expected.UnitName = QStringLiteral("ARMB;");
        // The picture path is made from the unit file's base name "B" under unitpics/converted
        // with a .bmp ending, whether or not that file exists.
        expected.PicturePath = m_dir->path() + QStringLiteral("/unitpics/converted/B.bmp");
        expected.FbiPath = unitsDir() + QStringLiteral("/B.FBI");
        expected.Description = QStringLiteral("Flies");
        expected.Name = QStringLiteral("Bee");
        expected.NoPicture = true; // no converted picture B.bmp
        QCOMPARE(table[1], expected);

        // The defaults were written into the unit's own section, ";" included.
        QCOMPARE(readFile(unitInfo()), QByteArray("[ARMB;]\r\nWeight=0\r\nLimit=0\r\nBuildMe=1\r\nIncludeMe=1\r\n"));
    }

    // Which units have a converted picture is noted once, from one listing,
    // names compared without regard to case.
    void picturesAreNoted()
    {
        for (const char *name : { "a", "b", "c" })
            addUnit(QLatin1String(name) + QStringLiteral(".fbi"),
                unitFileText(QString::fromLatin1(name).toUpper(), QStringLiteral("N"), QStringLiteral("ARM"),
                    QStringLiteral("KBOT"), QStringLiteral("d")));
        // A.BMP counts for a.fbi and c.bmp for c.fbi, but b.pcx does not count for b.fbi because
        // only .bmp pictures are noted.
        writeFile(m_dir->path() + QStringLiteral("/unitpics/converted/A.BMP"), "BM");
        writeFile(m_dir->path() + QStringLiteral("/unitpics/converted/c.bmp"), "BM");
        writeFile(m_dir->path() + QStringLiteral("/unitpics/converted/b.pcx"), "x");
        UnitTable table;
        QVERIFY(buildUnitTable(m_data, table));
        QCOMPARE(table[0].NoPicture, false);
        QCOMPARE(table[1].NoPicture, true);
        QCOMPARE(table[2].NoPicture, false);
        // Pictures converted later are seen when noted again.
        writeFile(m_dir->path() + QStringLiteral("/unitpics/converted/B.bmp"), "BM");
        // notePictures updates NoPicture on a table that already exists, without building it
        // again.
        notePictures(table, m_data.convertedPicsDir());
        QCOMPARE(table[1].NoPicture, false);
    }

    // The one rule of inclusion: IncludeMe 1, and a picture unless units
    // without one are unlocked.
    void countsAsIncluded_data()
    {
        QTest::addColumn<int>("includeMe");
        QTest::addColumn<bool>("noPicture");
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<bool>("included");
        QTest::newRow("picture") << 1 << false << false << true;
        QTest::newRow("picture, excluded") << 0 << false << false << false;
        QTest::newRow("no picture") << 1 << true << false << false;
        QTest::newRow("no picture, unlocked") << 1 << true << true << true;
        QTest::newRow("no picture, unlocked, excluded") << 0 << true << true << false;
    }

    void countsAsIncluded()
    {
        QFETCH(int, includeMe);
        QFETCH(bool, noPicture);
        QFETCH(bool, unlocked);
        QFETCH(bool, included);
        UnitRecord r;
        r.IncludeMe = includeMe;
        r.NoPicture = noPicture;
        QCOMPARE(Tactiko::countsAsIncluded(r, unlocked), included);
    }

    // Stored values win over defaults when the unit's section already exists.
    void storedValuesAreRead()
    {
        addUnit(QStringLiteral("tank.fbi"), unitFileText(QStringLiteral("CORTANK"), QStringLiteral("Tank"),
                                                         QStringLiteral("CORE"), QStringLiteral("TANK"), QStringLiteral("d")));
        // IncludeMe is stored with blanks around the 1, and BuildMe holds 2, a number that is not
        // a valid flag.
        writeFile(unitInfo(), "[CORTANK;]\r\nWeight=55\r\nLimit=7\r\nBuildMe=2\r\nIncludeMe= 1 \r\n");
        UnitTable table;
        QVERIFY(buildUnitTable(m_data, table));
        QCOMPARE(table[0].Weight, QStringLiteral("55"));
        QCOMPARE(table[0].Limit, QStringLiteral("7"));
        QCOMPARE(table[0].BuildMe, 0); // "2" is not 1 ...
        QCOMPARE(table[0].IncludeMe, 1);
        QCOMPARE(db(QStringLiteral("CORTANK;"), QStringLiteral("BuildMe")), QStringLiteral("2")); // ... and stays
    }

    // With no description in the unit file, the record gets "No Description Found", and the same
    // text is written back into the file.
    void missingDescriptionIsWritten()
    {
        const QByteArray text = unitFileText(QStringLiteral("ARMX"), QStringLiteral("X"), QStringLiteral("ARM"),
                                             QStringLiteral("KBOT"));
        addUnit(QStringLiteral("x.fbi"), text);
        UnitTable table;
        QVERIFY(buildUnitTable(m_data, table));
        QCOMPARE(table[0].Description, QStringLiteral("No Description Found"));
        QByteArray expected = text;
        // The added line goes right after the TEDClass line, with a tab before it and a ";" after
        // it, and the rest of the file is unchanged.
        expected.replace("\tTEDClass=KBOT;\r\n", "\tTEDClass=KBOT;\r\n\tdescription=No Description Found;\r\n");
        QCOMPARE(readFile(unitsDir() + QStringLiteral("/x.fbi")), expected);
    }

    void badValuesAffectOnlyTheirField()
    {
        // An empty Name and a non-number flag must not end the build.
        addUnit(QStringLiteral("1.fbi"), "[UNITINFO]\r\n{\r\nUnitName=NONAME;\r\nSide=ARM;\r\nTedClass=KBOT;\r\n}\r\n");
        addUnit(QStringLiteral("2.fbi"), unitFileText(QStringLiteral("BADFLAG"), QStringLiteral("B"), QStringLiteral("ARM"),
                                                      QStringLiteral("KBOT"), QStringLiteral("d")));
        addUnit(QStringLiteral("3.fbi"), unitFileText(QStringLiteral("LAST"), QStringLiteral("L"), QStringLiteral("CORE"),
                                                      QStringLiteral("TANK"), QStringLiteral("d")));
        // "yes" reads as BuildMe 0, and the empty IncludeMe still ends as 1 in the record,
        // although readFlag of an empty string gives 0.
        writeFile(unitInfo(), "[BADFLAG;]\r\nBuildMe=yes\r\nIncludeMe=\r\n");
        UnitTable table;
        QVERIFY(buildUnitTable(m_data, table));
        QCOMPARE(table.size(), 3);
        QCOMPARE(table[0].Name, QString());
        QCOMPARE(table[0].UnitName, QStringLiteral("NONAME;"));
        QCOMPARE(table[1].BuildMe, 0);
        QCOMPARE(table[1].IncludeMe, 1);
        QCOMPARE(table[2].UnitName, QStringLiteral("LAST;"));
        QCOMPARE(table[2].Name, QStringLiteral("L"));
        // Sides from the three records are ARM, ARM and CORE; the race list drops the ";" and
        // keeps each race once, in the order it first appears.
        QCOMPARE(buildRaceList(table), (QStringList{QStringLiteral("ARM"), QStringLiteral("CORE")}));
    }

    // The table starts with four default records and no units folder exists at all; the build
    // still succeeds and clears the table.
    void emptyFolderEmptiesTable()
    {
        UnitTable table(4);
        QVERIFY(buildUnitTable(m_data, table));
        QVERIFY(table.isEmpty());
    }

    void listingOrder()
    {
#ifdef Q_OS_WIN
        QSKIP("A.fbi and a.fbi cannot both exist on a file system that tells no letter cases apart");
#endif
        // Folding to lower case puts "_" (0x5F) before the letters.
        for (const char *name : {"b.fbi", "A.fbi", "a.fbi", "C.txt", ".hidden.fbi", "_x.fbi"})
            addUnit(QString::fromLatin1(name), "");
        // A folder named sub.fbi and the dot file .hidden.fbi are both left out of the expected
        // listing, while C.txt stays in it; A.fbi and a.fbi fold to the same name, and A.fbi comes
        // first.
        QDir().mkpath(unitsDir() + QStringLiteral("/sub.fbi"));
        QCOMPARE(unitsFolderListing(unitsDir()),
                 (QStringList{QStringLiteral("_x.fbi"), QStringLiteral("A.fbi"), QStringLiteral("a.fbi"),
                              QStringLiteral("b.fbi"), QStringLiteral("C.txt")}));
    }

    // With 12 unit files, progress is reported with the values 0, 5 and 10, each with maximum 12,
    // and no report follows the last file.
    void progressEveryFifthFile()
    {
        for (int i = 0; i < 12; ++i)
            addUnit(QStringLiteral("u%1.fbi").arg(i, 2, 10, QLatin1Char('0')),
                    unitFileText(QStringLiteral("U%1").arg(i), QStringLiteral("U"), QStringLiteral("ARM"),
                                 QStringLiteral("KBOT"), QStringLiteral("d")));
        QList<int> seen;
        UnitTable table;
        QVERIFY(buildUnitTable(m_data, table, [&](int value, int maximum) {
            QCOMPARE(maximum, 12);
            seen.append(value);
        }));
        QCOMPARE(seen, (QList<int>{0, 5, 10}));
    }

    // Blanks are trimmed and "1.0" still counts, so the text is read as a number and compared with
    // 1; any other number, a word or empty text gives 0.
    void readFlag_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("flag");
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("blanks") << " 1\t" << 1;
        QTest::newRow("1.0") << "1.0" << 1;
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("2") << "2" << 0;
        QTest::newRow("-1") << "-1" << 0;
        QTest::newRow("word") << "yes" << 0;
        QTest::newRow("empty") << "" << 0;
    }

    void readFlag()
    {
        QFETCH(QString, text);
        QFETCH(int, flag);
        QCOMPARE(Tactiko::readFlag(text), flag);
    }

    // The reset writes the defaults 0, 0, 1, 1 back into the ARMA; section and keeps AIProperties
    // and AdvancedWeights as they were and in place. It appends an Info section with the version,
    // and notes.txt, which is not a unit file, gets no section.
    void generateUnitDataResetsUnitsOnly()
    {
        addUnit(QStringLiteral("a.fbi"), unitFileText(QStringLiteral("ARMA"), QStringLiteral("A"), QStringLiteral("ARM"),
                                                      QStringLiteral("KBOT"), QStringLiteral("d")));
        addUnit(QStringLiteral("notes.txt"), "[UNITINFO]\r\nUnitName=NOTE;\r\n");
        writeFile(unitInfo(), "[AIProperties]\r\nAIName=Mine\r\n[ARMA;]\r\nWeight=55\r\nLimit=9\r\nBuildMe=0\r\n"
                              "IncludeMe=0\r\n[AdvancedWeights]\r\nArm=2\r\n");
        QString error;
        QVERIFY2(resetUnitDatabase(m_data, &error), qPrintable(error));
        QCOMPARE(readFile(unitInfo()),
                 QByteArray("[AIProperties]\r\nAIName=Mine\r\n[ARMA;]\r\nWeight=0\r\nLimit=0\r\nBuildMe=1\r\n"
                            "IncludeMe=1\r\n[AdvancedWeights]\r\nArm=2\r\n[Info]\r\nVersion=2.0\r\n"));
    }

    // Races are compared without regard to case and only as whole names, so core; joins CORE while
    // COR and CORES stay separate. The first spelling is kept, and an empty Side or a bare ";"
    // adds no race.
    void raceList_data()
    {
        QTest::addColumn<QStringList>("sides");
        QTest::addColumn<QStringList>("races");
        QTest::newRow("order of first appearance") << QStringList{"ARM;", "CORE;", "ARM;"} << QStringList{"ARM", "CORE"};
        QTest::newRow("one record") << QStringList{"CORE;"} << QStringList{"CORE"};
        QTest::newRow("case-blind whole names") << QStringList{"CORE;", "core;", "COR;", "CORES;"}
                                                << QStringList{"CORE", "COR", "CORES"};
        QTest::newRow("no race skipped") << QStringList{"", ";", "ARM;"} << QStringList{"ARM"};
    }

    void raceList()
    {
        QFETCH(QStringList, sides);
        QFETCH(QStringList, races);
        // Only Side is set on each record, and buildRaceList reads nothing else here.
        UnitTable table;
        for (const QString &side : sides) {
            UnitRecord r;
            r.Side = side;
            table.append(r);
        }
        QCOMPARE(buildRaceList(table), races);
    }

private:
    // Held by pointer so init can replace the temporary directory before each test; the old
    // directory is deleted along with its folder.
    std::unique_ptr<QTemporaryDir> m_dir;
    DataFolder m_data;
};

// Creates a main that runs every test slot in order under a QCoreApplication, without a GUI
// application object.
QTEST_GUILESS_MAIN(TestUnitTable)
#include "tst_unittable.moc"
