// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/settings.h"
#include "exchange/core/profilediff.h"
#include "support/clirun.h"
#include "support/testsupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Tactiko;
using TestSupport::runCli;
using TestSupport::writeFile;

namespace {

// Builds one unit section in the stored layout, CRLF line ends included. Limit, BuildMe and
// IncludeMe default to "0", "1" and "1". For example, unit("ARMBULL", "5") gives
// "[ARMBULL;]\r\nWeight=5\r\nLimit=0\r\nBuildMe=1\r\nIncludeMe=1\r\n".
QByteArray unit(
    const char *name, const char *weight, const char *limit = "0", const char *build = "1", const char *include = "1")
{
    return QByteArray("[") + name + ";]\r\nWeight=" + weight + "\r\nLimit=" + limit + "\r\nBuildMe=" + build
        + "\r\nIncludeMe=" + include + "\r\n";
}

// Non-unit sections placed before the units. Sides with and without them compare equal when their
// units match.
const QByteArray kHeader = "[Info]\r\nVersion=2.0\r\n[AIProperties]\r\nAIName=Rush\r\n";

} // namespace

// Checks diffProfileSides directly and the command-line diff through runCli. Each test gets a new
// temporary folder with an empty data/profiles folder.
class TestProfileDiff : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString dataDir() const { return m_dir->path() + "/data"; }
    void writeProfile(const QString &name, const QByteArray &bytes)
    {
        writeFile(dataDir() + "/profiles/" + name, bytes);
    }

private slots:
    // Test mode points QStandardPaths at test locations, so the settings written by
    // unitWithoutPictureCountsAsNotIncluded stay out of the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QDir().mkpath(dataDir() + "/profiles");
    }

    // Stored weights are tenths, so 5 against 8 prints "0.5 -> 0.8", and "50" equals "50.0". Units
    // present on only one side give a Present line. Lines follow the left side's unit order, and
    // right-only units come last in right order: CORAK, then ARMBULL. A bare section equals Weight
    // 0, Limit 0, BuildMe 1, IncludeMe 1.
    void differences_data()
    {
        QTest::addColumn<QByteArray>("left");
        QTest::addColumn<QByteArray>("right");
        QTest::addColumn<QStringList>("expected");

        const QByteArray pair = unit("ARMBULL", "5") + unit("ARMFLASH", "10", "3");
        QTest::newRow("equal") << kHeader + pair << pair << QStringList {};
        QTest::newRow("one weight differs") << kHeader + pair << unit("ARMBULL", "8") + unit("ARMFLASH", "10", "3")
                                            << QStringList { "ARMBULL Weight 0.5 -> 0.8" };
        QTest::newRow("settings sections are not units")
            << kHeader + pair << QByteArray("[AdvancedWeights]\r\nArm=2\r\n") + pair << QStringList {};
        QTest::newRow("a unit only on the left")
            << pair + unit("ARMPW", "1") << pair << QStringList { "ARMPW Present yes -> no" };
        QTest::newRow("units only on the right come last") << unit("ARMFLASH", "10",
            "3") << unit("CORAK", "1") + pair << QStringList { "CORAK Present no -> yes", "ARMBULL Present no -> yes" };
        QTest::newRow("limit, build and include")
            << unit("ARMBULL", "5", "4", "1", "1") << unit("ARMBULL", "5", "6", "0", "0")
            << QStringList { "ARMBULL Limit 4 -> 6", "ARMBULL BuildMe 1 -> 0", "ARMBULL IncludeMe 1 -> 0" };
        QTest::newRow("names match without regard to case")
            << unit("ARMBULL", "5") << unit("armbull", "5") << QStringList {};
        QTest::newRow("missing keys are the defaults")
            << QByteArray("[ARMBULL;]\r\n") << unit("ARMBULL", "0", "0", "1", "1") << QStringList {};
        QTest::newRow("weights compare as the AI file writes them")
            << unit("ARMBULL", "50") << unit("ARMBULL", "50.0") << QStringList {};
    }

    // Parses both texts, then prints each difference as "unit field left -> right".
    void differences()
    {
        QFETCH(QByteArray, left);
        QFETCH(QByteArray, right);
        QFETCH(QStringList, expected);
        QStringList got;
        for (const ProfileDifference &d : diffProfileSides(storedValuesOf(left), storedValuesOf(right)))
            got << d.unit + ' ' + d.field + ' ' + d.left.value() + " -> " + d.right.value();
        QCOMPARE(got, expected);
    }

    void cliText_data()
    {
        QTest::addColumn<QByteArray>("left");
        QTest::addColumn<QByteArray>("right");
        QTest::addColumn<QString>("expectedOut");
        QTest::addColumn<int>("expectedCode");
        const QByteArray pair = unit("ARMBULL", "5") + unit("ARMFLASH", "10", "3");
        QTest::newRow("equal") << pair << pair << "" << 0;
        QTest::newRow("differ") << pair << unit("ARMBULL", "8")
                                << "ARMBULL Weight 0.5 -> 0.8\nARMFLASH Present yes -> no\n"
                                << 1;
    }

    // Exit code 0 means no difference, and 1 means differences were printed, one per line with a
    // trailing newline.
    void cliText()
    {
        QFETCH(QByteArray, left);
        QFETCH(QByteArray, right);
        QFETCH(QString, expectedOut);
        QFETCH(int, expectedCode);
        writeProfile("Left.dat", left);
        writeFile(m_dir->path() + "/right.aip", right);
        // The profile's name is found without regard to case.
        const auto r = runCli({ "--data-dir", dataDir(), "diff", "profile:left", m_dir->path() + "/right.aip" });
        QCOMPARE(r.out, expectedOut);
        QCOMPARE(r.code, expectedCode);
    }

    // "current" is the data folder's UnitInfo.dat. With --json the output is an array of objects
    // holding unit, field, left and right, e.g. ARMBULL Limit "0" against "2".
    void cliCurrentAndJson()
    {
        writeFile(dataDir() + "/UnitInfo.dat", kHeader + unit("ARMBULL", "5"));
        writeProfile("Other.dat", unit("ARMBULL", "5", "2") + unit("CORAK", "7"));
        const auto r = runCli({ "--data-dir", dataDir(), "diff", "current", "profile:Other", "--json" });
        QCOMPARE(r.code, 1);
        const QJsonArray expected {
            QJsonObject { { "unit", "ARMBULL" }, { "field", "Limit" }, { "left", "0" }, { "right", "2" } },
            QJsonObject { { "unit", "CORAK" }, { "field", "Present" }, { "left", "no" }, { "right", "yes" } },
        };
        QCOMPARE(QJsonDocument::fromJson(r.out.toUtf8()).array(), expected);
    }

    void aiFileAgainstProfile_data()
    {
        QTest::addColumn<QByteArray>("aiText");
        QTest::addColumn<QString>("expectedOut");
        QTest::addColumn<int>("expectedCode");
        // The profile exports as: weights 0.5 and 1; limits 4 and 2 scaled by
        // 50, 75 and 100 percent: easy 2 and 1, medium 3 and 2 (1.5 to the
        // even 2), hard 4 and 2. The game starts every weight at 100.
        const QByteArray same = "weight ARMBULL 0.5\r\nweight ARMFLASH 1\r\n"
                                "plan easy\r\nlimit ARMBULL 2\r\nlimit ARMFLASH 1\r\n"
                                "plan medium\r\nlimit ARMBULL 3\r\nlimit ARMFLASH 2\r\n"
                                "plan hard\r\nlimit ARMBULL 4\r\nlimit ARMFLASH 2\r\n";
        QTest::newRow("the same values") << same << "" << 0;
        // ARMFLASH's weight 0.8 against the profile's 1 shows once per plan on the game's scale,
        // 100 -> 80. The missing hard limit shows as -1.
        QTest::newRow("a weight and a missing hard limit")
            << QByteArray("weight ARMBULL 0.5\r\nweight ARMFLASH 0.8\r\n"
                          "plan easy\r\nlimit ARMBULL 2\r\nlimit ARMFLASH 1\r\n"
                          "plan medium\r\nlimit ARMBULL 3\r\nlimit ARMFLASH 2\r\n"
                          "plan hard\r\nlimit ARMBULL 4\r\n")
            << "ARMFLASH Weight easy 100 -> 80\nARMFLASH Weight medium 100 -> 80\n"
               "ARMFLASH Weight hard 100 -> 80\nARMFLASH Limit hard 2 -> -1\n"
            << 1;
    }

    void aiFileAgainstProfile()
    {
        QFETCH(QByteArray, aiText);
        QFETCH(QString, expectedOut);
        QFETCH(int, expectedCode);
        // The unit files and pictures make the data folder know both units as included. The
        // profile then exports weights 0.5 and 1 and limits 4 and 2 before scaling.
        writeFile(dataDir() + "/units/ARMBULL.fbi", TestSupport::unitFileText("ARMBULL", "Bulldog", "ARM", "TANK"));
        writeFile(dataDir() + "/units/ARMFLASH.fbi", TestSupport::unitFileText("ARMFLASH", "Flash", "ARM", "TANK"));
        // With pictures: units without one would count as not included.
        writeFile(dataDir() + "/unitpics/converted/ARMBULL.bmp", "BM");
        writeFile(dataDir() + "/unitpics/converted/ARMFLASH.bmp", "BM");
        writeProfile("Rush.dat", kHeader + unit("ARMBULL", "5", "4") + unit("ARMFLASH", "10", "2"));
        writeFile(m_dir->path() + "/rush.txt", aiText);
        const auto r = runCli({ "--data-dir", dataDir(), "diff", "profile:Rush", m_dir->path() + "/rush.txt" });
        QCOMPARE(r.out, expectedOut);
        QCOMPARE(r.code, expectedCode);
    }

    // A unit of the data folder without a picture counts as not included on
    // both sides while such units are locked, whatever either side stores:
    // a profile saved after its category was shown (IncludeMe=0 written) and
    // one saved before compare equal, stored or as AI text. Unlocked, the
    // stored values count.
    void unitWithoutPictureCountsAsNotIncluded_data()
    {
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<bool>("asAiText");
        QTest::addColumn<QString>("expectedOut");
        QTest::newRow("stored, locked") << false << false << "";
        QTest::newRow("stored, unlocked") << true << false << "ARMBULL IncludeMe 1 -> 0\n";
        QTest::newRow("AI text, locked") << false << true << "";
        QTest::newRow("AI text, unlocked")
            << true << true
            << "ARMBULL Weight easy 50 -> 100\nARMBULL Weight medium 50 -> 100\nARMBULL Weight hard 50 -> 100\n"
               "ARMBULL Limit easy 2 -> -1\nARMBULL Limit medium 3 -> -1\nARMBULL Limit hard 4 -> -1\n";
    }

    // The data folder stores IncludeMe=1 for ARMBULL and the profile stores 0, and ARMBULL has no
    // picture. Locked, both count as not included and nothing differs. Unlocked, the stored pair
    // differs, while the AI text lacks ARMBULL entirely. The current side exports weight 50 and
    // limits 2, 3, 4 against the game's 100 and -1.
    void unitWithoutPictureCountsAsNotIncluded()
    {
        QFETCH(bool, unlocked);
        QFETCH(bool, asAiText);
        QFETCH(QString, expectedOut);
        // The settings file is removed before and after, so the OverrideUnselectable value set
        // here doesn't carry into other tests.
        QFile::remove(Settings::storeFile(Settings::sharedApplication()));
        QVERIFY(Settings::set(Settings::Key::OverrideUnselectable, unlocked ? "1" : "0"));
        writeFile(dataDir() + "/units/ARMBULL.fbi", TestSupport::unitFileText("ARMBULL", "Bulldog", "ARM", "TANK"));
        writeFile(dataDir() + "/UnitInfo.dat", kHeader + unit("ARMBULL", "5", "4", "1", "1"));
        writeProfile("Shown.dat", kHeader + unit("ARMBULL", "5", "4", "1", "0"));
        QString right = "profile:Shown";
        if (asAiText) {
            // What the game takes from the profile: ARMBULL left out.
            writeFile(m_dir->path() + "/shown.txt", "weight ARMOTHER 1\r\nplan easy\r\nplan medium\r\nplan hard\r\n");
            right = m_dir->path() + "/shown.txt";
        }
        const auto r = runCli({ "--data-dir", dataDir(), "diff", "current", right });
        QFile::remove(Settings::storeFile(Settings::sharedApplication()));
        QCOMPARE(r.out, expectedOut);
        // An empty output must come with exit code 0; any difference gives 1.
        QCOMPARE(r.code, expectedOut.isEmpty() ? 0 : 1);
    }

    void helpNamesDiff()
    {
        const auto r = runCli({ "--help" });
        QCOMPARE(r.code, 0);
        // The help text must include the diff command's usage line.
        QVERIFY(r.out.contains("diff A B [--json]"));
    }

    void cliErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("one side") << QStringList { "current" };
        QTest::newRow("three sides") << QStringList { "current", "current", "current" };
        QTest::newRow("no such profile") << QStringList { "current", "profile:Nobody" };
        QTest::newRow("missing file") << QStringList { "current", "missing.dat" };
        QTest::newRow("unknown kind of file") << QStringList { "current", "notes.csv" };
    }

    // Arguments ending in .dat or .csv become paths in the temporary folder, where no such files
    // exist. Every case must exit with code 2, print nothing on standard output and report on
    // standard error.
    void cliErrors()
    {
        QFETCH(QStringList, args);
        writeFile(dataDir() + "/UnitInfo.dat", unit("ARMBULL", "5"));
        for (QString &a : args) {
            if (a.endsWith(".dat") || a.endsWith(".csv"))
                a = m_dir->path() + '/' + a;
        }
        const auto r = runCli(QStringList { "--data-dir", dataDir(), "diff" } + args);
        QCOMPARE(r.code, 2);
        QVERIFY(r.out.isEmpty());
        QVERIFY(!r.err.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestProfileDiff)
#include "tst_profilediff.moc"
