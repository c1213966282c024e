// SPDX-License-Identifier: GPL-3.0-or-later
#include "../pictures/pcxtestfiles.h"
#include "common/settings.h"
#include "extract/core/extraction.h"
#include "extract/core/hpiwriter.h"
#include "support/testsupport.h"
#include "unitdb/core/inifile.h"

#include <QDir>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Tactiko;
using Tactiko::HpiWriter;
using TestSupport::readFile;
using TestSupport::unitFileText;
using TestSupport::writeFile;

namespace {

using Files = QList<std::pair<QString, QByteArray>>;

/// A unit file whose description tells where it came from.
QByteArray unit(const QString &unitName, const QString &from)
{
    // Every such unit is ARM and TANK, named with the lower-case unit name. Its description
    // records its source, so a test can read which archive's file won: unit("ARMTANK", "patch") is
    // the file from the patch archive.
    return unitFileText(unitName, unitName.toLower(), "ARM", "TANK", from);
}

/// What the run asked of its window, in order: "status:TEXT",
/// "progress:VALUE/MAXIMUM" (with " shown" when it shows the bar),
/// "question:TITLE|TEXT", "message:TITLE|TEXT", "opened:0|1".
struct WindowLog
{
    QStringList events;
    QList<bool> answers; // to the questions, in order; No when none is left

    // Each callback captures this, so the returned window is valid only while its WindowLog lives;
    // the tests keep the log on the stack until runExtraction has returned.
    ExtractionWindow window()
    {
        ExtractionWindow w;
        w.setStatus = [this](const QString &text) { events << "status:" + text; };
        w.progress = [this](int value, int maximum, bool show) {
            events << QStringLiteral("progress:%1/%2%3").arg(value).arg(maximum).arg(show ? " shown" : "");
        };
        w.askYesNo = [this](const QString &text, const QString &title) {
            events << "question:" + title + "|" + text;
            // Answers are used up front first; once the list is empty every question is answered
            // No.
            return !answers.isEmpty() && answers.takeFirst();
        };
        w.showMessage
            = [this](const QString &text, const QString &title) { events << "message:" + title + "|" + text; };
        w.archiveOpened = [this](bool opened) { events << QStringLiteral("opened:%1").arg(opened ? 1 : 0); };
        return w;
    }
    // Returns the events of one kind, in order and with the "kind:" prefix removed:
    // "status:Converting Unit Pics..." with kind "status" gives "Converting Unit Pics...".
    QStringList only(const QString &kind) const
    {
        QStringList list;
        for (const QString &e : events) {
            if (e.startsWith(kind + ":"))
                list << e.mid(kind.size() + 1);
        }
        return list;
    }
};

// The deletion question in the "title|text" form that askYesNo logs.
const QString kDeleteQuestion = "Delete Unit Information|This will delete your current unit profile \r\n"
                                "as well as the stored unit information.\r\n"
                                " Are you sure you want to continue ?";

} // namespace

// Each test gets a fresh temporary folder from init, with a game folder and a data folder beside
// it. Archives are written into the game folder and runExtraction is run into the data folder.
class TestExtraction : public QObject
{
    Q_OBJECT

private:
    // Replaced in each init, which deletes the previous test's folder with it.
    std::unique_ptr<QTemporaryDir> m_dir;
    DataFolder m_data;

    QString game() const { return m_dir->path() + "/game"; }
    QString dataPath(const QString &relative) const { return m_dir->path() + "/data/" + relative; }
    QString archivePath(const QString &name) const { return game() + "/" + name; }

    // Paths as a report gives them: native separators. On Windows, whose file
    // system tells no letter cases apart, the spelling asked for stands for
    // the one on disk.
    static QStringList asReported(QStringList paths)
    {
        for (QString &path : paths) {
            path = QDir::toNativeSeparators(path);
#ifdef Q_OS_WIN
            path = path.toLower();
#endif
        }
        return paths;
    }

    // Every file is added with the writer's default compression. A save failure is shown with the
    // writer's error text.
    void addArchive(const QString &name, const Files &files)
    {
        HpiWriter w;
        for (const auto &[path, contents] : files)
            QVERIFY(w.addFile(path, contents));
        QString error;
        QVERIFY2(w.save(archivePath(name), &error), qPrintable(error));
    }
    /// An archive holding one unit file, units\<NAME>.FBI of the unit NAME,
    /// where NAME is the archive's name up to its first dot, in upper case.
    void addUnitArchive(const QString &name)
    {
        // "rev31.gp3" gives REV31, so the archive holds units\REV31.FBI whose description is
        // "rev31.gp3".
        const QString unitName = name.section('.', 0, 0).toUpper();
        addArchive(name, { { "units\\" + unitName + ".FBI", unit(unitName, name) } });
    }
    QStringList unitFiles() const
    {
        // Files only, sorted by name, so the comparisons do not depend on the order of the folder
        // listing.
        return QDir(dataPath("units")).entryList(QDir::Files, QDir::Name);
    }

    // Maps tick words to flags: "original", "cc", "3p", "patch", "delete". The archive lines are
    // listed from the game folder at the time of the call, so a test must write its archives
    // before calling this.
    ExtractionChoice choice(const QStringList &ticks) const
    {
        ExtractionChoice c;
        c.folder = game();
        c.original = ticks.contains("original");
        c.coreContingency = ticks.contains("cc");
        c.thirdParty = ticks.contains("3p");
        c.patch31 = ticks.contains("patch");
        c.deleteCurrent = ticks.contains("delete");
        c.archives = listedArchives(game());
        return c;
    }

private slots:
    void initTestCase()
    {
        // With test mode on, QStandardPaths gives test locations instead of the user's own.
        QStandardPaths::setTestModeEnabled(true);
    }

    // ShowLoad "1" and LastProfile "Mine" are set first, so each test can see whether the run
    // reset them: to "0" and empty once unit data is generated.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QDir().mkpath(game());
        m_data = DataFolder(m_dir->path() + "/data");
        Ini::clearCache();
        Settings::set(Settings::Key::ShowLoad, "1");
        Settings::set(Settings::Key::LastProfile, "Mine");
    }

    // The rows show which endings are listed: .hpi and .ufo in any letter case, .ccx only in lower
    // case, upper case or with a capital first letter, and .gp3 only in lower case. The ending
    // must close the name, and ".hpi" on its own counts.
    void listedNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("listed");
        QTest::newRow(".hpi") << "totala1.hpi" << true;
        QTest::newRow(".HPI") << "TOTALA1.HPI" << true;
        QTest::newRow(".Hpi") << "a.Hpi" << true;
        QTest::newRow(".ufo") << "x.ufo" << true;
        QTest::newRow(".uFO") << "x.uFO" << true;
        QTest::newRow(".ccx") << "ccdata.ccx" << true;
        QTest::newRow(".CCX") << "CCDATA.CCX" << true;
        QTest::newRow(".Ccx") << "a.Ccx" << true;
        QTest::newRow(".cCx") << "y.cCx" << false;
        QTest::newRow(".cCX") << "y.cCX" << false;
        QTest::newRow(".gp3") << "rev31.gp3" << true;
        QTest::newRow(".GP3") << "y.GP3" << false;
        QTest::newRow(".Gp3") << "y.Gp3" << false;
        QTest::newRow("ending only") << ".hpi" << true;
        QTest::newRow("too short") << "hpi" << false;
        QTest::newRow("no dot") << "xhpi" << false;
        QTest::newRow("other") << "readme.txt" << false;
        QTest::newRow("ending inside") << "a.hpi.bak" << false;
    }

    void listedNames()
    {
        QFETCH(QString, name);
        QFETCH(bool, listed);
        QCOMPARE(isListedArchiveName(name), listed);
    }

    // The listing leaves out the folder named folder.hpi, the non-archive names and .h.hpi, though
    // that name ends in .hpi. Its lines come in case-insensitive name order, none ticked, and a
    // missing folder gives an empty list.
    void listingOfAFolder()
    {
        for (const QString name : { "x.ufo", "TOTALA1.HPI", "ccdata.ccx", "y.GP3", "rev31.gp3", "b.txt", ".h.hpi" })
            writeFile(archivePath(name), "x");
        QDir().mkpath(archivePath("folder.hpi"));
        const QList<ArchiveLine> expected
            = { { "ccdata.ccx", false }, { "rev31.gp3", false }, { "TOTALA1.HPI", false }, { "x.ufo", false } };
        QCOMPARE(listedArchives(game()), expected);
        QCOMPARE(listedArchives(game() + "/missing"), QList<ArchiveLine>());
    }

    void patchReplacesTheOriginal()
    {
        // The original archive holds the unit file and its picture; the patch holds the same unit
        // under a differently cased path, UNITS\armtank.fbi.
        const QByteArray pcx = PcxTestFiles::patternPcx(4, 3);
        addArchive(
            "TOTALA1.HPI", { { "units\\ARMTANK.FBI", unit("ARMTANK", "original") }, { "unitpics\\ARMTANK.PCX", pcx } });
        addArchive("rev31.gp3", { { "UNITS\\armtank.fbi", unit("ARMTANK", "patch") } });

        WindowLog log;
        const ExtractionReport report = runExtraction(m_data, choice({ "original", "patch" }), log.window());

        // The patch's content lands in the file already named ARMTANK.FBI, so one unit file
        // remains. Three files are counted: two from the original archive and one from the patch.
        QCOMPARE(unitFiles(), QStringList { "ARMTANK.FBI" });
        QCOMPARE(readFile(dataPath("units/ARMTANK.FBI")), unit("ARMTANK", "patch"));
        QCOMPARE(asReported(report.opened),
            asReported((QStringList { archivePath("TOTALA1.HPI"), archivePath("rev31.gp3") })));
        QCOMPARE(asReported(report.failed), asReported(QStringList()));
        QCOMPARE(report.filesExtracted, 3);
        QVERIFY(report.archivesProcessed);
        QVERIFY(report.unitDataGenerated);
        QCOMPARE(report.units, 1);
        QCOMPARE(report.problems, QStringList());
        QCOMPARE(log.only("status"),
            (QStringList { "Extracting Data from totala1.hpi , please wait...",
                "Extracting Data from rev31.gp3, please wait...", "           ", "Generating Unit Data list...",
                "Converting Unit Pics...", "" }));
        QCOMPARE(log.only("message"), QStringList());
        QCOMPARE(log.only("opened"), (QStringList { "1", "1" }));

        // The archive reader's progress leaves the bar as it is; the picture
        // conversion shows it and ends at 0.
        const qsizetype converting = log.events.indexOf("status:Converting Unit Pics...");
        for (qsizetype i = 0; i < log.events.size(); ++i) {
            if (log.events[i].startsWith("progress:"))
                QCOMPARE(log.events[i].endsWith(" shown"), i > converting);
        }
        QCOMPARE(log.only("progress").constLast(), QStringLiteral("0/0 shown"));

        // The unit database, the pictures and the settings for the restart.
        QCOMPARE(Ini::read(m_data.unitInfoPath(), "Info", "Version"), QStringLiteral("2.0"));
        QCOMPARE(Ini::read(m_data.unitInfoPath(), "ARMTANK;", "Weight"), QStringLiteral("0"));
        QCOMPARE(Ini::read(m_data.unitInfoPath(), "ARMTANK;", "BuildMe"), QStringLiteral("1"));
        QCOMPARE(report.pictures.converted, 1);
        QVERIFY(QFileInfo(dataPath("unitpics/converted/ARMTANK.bmp")).isFile());
        QVERIFY(!QFileInfo::exists(dataPath("unitpics/ARMTANK.PCX")));
        // A generated database resets ShowLoad and clears the last profile for the restart.
        QCOMPARE(Settings::get(Settings::Key::ShowLoad), QStringLiteral("0"));
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QString());
    }

    void fixedOrder()
    {
        // y.GP3 is not listed, so five archives are opened. The fixed archives come first, then
        // the other listed archives in listing order, then the patch last, whatever the order of
        // the folder.
        for (const QString name : { "TOTALA1.HPI", "ccdata.ccx", "rev31.gp3", "x.ufo", "a.hpi", "y.GP3" })
            addUnitArchive(name);
        WindowLog log;
        const ExtractionReport report
            = runExtraction(m_data, choice({ "original", "cc", "3p", "patch" }), log.window());

        QCOMPARE(asReported(report.opened),
            asReported((QStringList { archivePath("TOTALA1.HPI"), archivePath("ccdata.ccx"), archivePath("a.hpi"),
                archivePath("x.ufo"), archivePath("rev31.gp3") })));
        QCOMPARE(unitFiles(), (QStringList { "A.FBI", "CCDATA.FBI", "REV31.FBI", "TOTALA1.FBI", "X.FBI" }));
        // Only the first ten status texts are compared; they include the empty statuses logged
        // after the other archives.
        QCOMPARE(log.only("status").mid(0, 10),
            (QStringList { "Extracting Data from totala1.hpi , please wait...",
                "Extracting Data from ccdata.ccx, please wait...", "Extracting Data from a.hpi, please wait...", "",
                "Extracting Data from x.ufo, please wait...", "", "Extracting Data from rev31.gp3, please wait...",
                "           ", "Generating Unit Data list...", "Converting Unit Pics..." }));
    }

    // With only the "3p" tick, the listed archives whose names the other ticks stand for are
    // skipped, so only x.ufo is opened.
    void otherUnitsLeaveTheFixedArchives()
    {
        for (const QString name : { "TOTALA1.HPI", "ccdata.ccx", "rev31.gp3", "x.ufo", "y.GP3" })
            addUnitArchive(name);
        WindowLog log;
        const ExtractionReport report = runExtraction(m_data, choice({ "3p" }), log.window());
        QCOMPARE(asReported(report.opened), asReported(QStringList { archivePath("x.ufo") }));
        QCOMPARE(unitFiles(), QStringList { "X.FBI" });
        QVERIFY(report.unitDataGenerated);
    }

    void advancedTakesTheTickedLines()
    {
        for (const QString name : { "TOTALA1.HPI", "ccdata.ccx", "x.ufo" })
            addUnitArchive(name);
        // In advanced mode the listing's lines decide. The listing order is ccdata.ccx,
        // TOTALA1.HPI, x.ufo, and the unticked ccdata.ccx is not opened.
        ExtractionChoice c = choice({ "original", "delete" });
        c.advanced = true;
        QCOMPARE(c.archives.size(), 3);
        c.archives[2].ticked = true; // x.ufo
        c.archives[1].ticked = true; // TOTALA1.HPI
        WindowLog log;
        // The deletion question is answered No, so the run goes on without deleting.
        log.answers = { false };
        const ExtractionReport report = runExtraction(m_data, c, log.window());

        QCOMPARE(
            asReported(report.opened), asReported((QStringList { archivePath("TOTALA1.HPI"), archivePath("x.ufo") })));
        QCOMPARE(log.only("question"), QStringList { kDeleteQuestion });
        QCOMPARE(log.only("status").mid(0, 4),
            (QStringList { "Extracting Data from TOTALA1.HPI, please wait...", "",
                "Extracting Data from x.ufo, please wait...", "" }));
        QCOMPARE(log.only("status").mid(4, 1), QStringList { "Generating Unit Data list..." });
    }

    // Each row gives the archives present, where a leading "!" marks a file that is not an
    // archive, the ticks, advanced mode, the archives expected to open or fail, and whether unit
    // data is generated. Unit data is generated only in the rows where at least one archive opens.
    void runOutcome_data()
    {
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("ticks");
        QTest::addColumn<bool>("advanced");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<QStringList>("failed");
        QTest::addColumn<bool>("generated");

        QTest::newRow("nothing ticked") << QStringList { "totala1.hpi" } << QStringList() << false << QStringList()
                                        << QStringList() << false;
        QTest::newRow("advanced, no line ticked") << QStringList { "totala1.hpi" } << QStringList { "original" } << true
                                                  << QStringList() << QStringList() << false;
        QTest::newRow("every chosen archive missing")
            << QStringList { "x.ufo" } << QStringList { "original", "cc" } << false << QStringList()
            << QStringList { "totala1.hpi", "ccdata.ccx" } << false;
        QTest::newRow("the last one missing")
            << QStringList { "totala1.hpi" } << QStringList { "original", "patch" } << false
            << QStringList { "totala1.hpi" } << QStringList { "rev31.gp3" } << true;
        QTest::newRow("the first one missing")
            << QStringList { "rev31.gp3" } << QStringList { "original", "patch" } << false
            << QStringList { "rev31.gp3" } << QStringList { "totala1.hpi" } << true;
        QTest::newRow("a damaged archive")
            << QStringList { "totala1.hpi", "!ccdata.ccx" } << QStringList { "original", "cc" } << false
            << QStringList { "totala1.hpi" } << QStringList { "ccdata.ccx" } << true;
    }

    void runOutcome()
    {
        QFETCH(QStringList, present);
        QFETCH(QStringList, ticks);
        QFETCH(bool, advanced);
        QFETCH(QStringList, opened);
        QFETCH(QStringList, failed);
        QFETCH(bool, generated);

        // Good archives get one unit each via addUnitArchive; the "!" names become plain text
        // files under the name without the "!".
        for (const QString &name : std::as_const(present)) {
            if (name.startsWith('!'))
                writeFile(archivePath(name.mid(1)), "not an archive");
            else
                addUnitArchive(name);
        }
        ExtractionChoice c = choice(ticks);
        c.advanced = advanced;
        WindowLog log;
        const ExtractionReport report = runExtraction(m_data, c, log.window());

        QStringList openedPaths, failedPaths, messages;
        for (const QString &name : std::as_const(opened))
            openedPaths << archivePath(name);
        // Each failed archive is expected to show one error message with its native path, in the
        // order the archives failed.
        for (const QString &name : std::as_const(failed)) {
            failedPaths << archivePath(name);
            messages << "Error|Error opening " + QDir::toNativeSeparators(archivePath(name));
        }
        QCOMPARE(asReported(report.opened), asReported(openedPaths));
        QCOMPARE(asReported(report.failed), asReported(failedPaths));
        QCOMPARE(log.only("message"), messages);
        // An archive counts as processed whether it opened or failed, so nothing ticked and no
        // line ticked both give false.
        QCOMPARE(report.archivesProcessed, !opened.isEmpty() || !failed.isEmpty());
        QCOMPARE(report.unitDataGenerated, generated);
        QCOMPARE(log.only("status").contains("Generating Unit Data list..."), generated);
        QCOMPARE(QFileInfo::exists(m_data.unitInfoPath()), generated);
        // The settings are reset only when unit data was generated; otherwise they keep the values
        // init set.
        QCOMPARE(Settings::get(Settings::Key::ShowLoad), QString(generated ? "0" : "1"));
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QString(generated ? "" : "Mine"));
        // Units extracted from the archives that opened are in the database.
        for (const QString &name : std::as_const(opened)) {
            // "totala1.hpi" gives section TOTALA1; a Limit of 0 shows the unit was written to the
            // database.
            const QString unitName = name.section('.', 0, 0).toUpper();
            QCOMPARE(Ini::read(m_data.unitInfoPath(), unitName + ";", "Limit"), QStringLiteral("0"));
        }
    }

    void deletionConfirmed()
    {
        // Before the run the data folder holds unit files, including a non-unit text file, a
        // picture, a converted picture, a database with a weight, and a palette.
        writeFile(dataPath("units/A.FBI"), unit("A", "old"));
        writeFile(dataPath("units/notes.txt"), "n");
        writeFile(dataPath("unitpics/A.PCX"), "p");
        writeFile(dataPath("unitpics/converted/A.bmp"), "b");
        writeFile(dataPath("UnitInfo.dat"), "[A;]\r\nWeight=55\r\n");
        writeFile(dataPath("palette.dat"), QByteArray(768, 'c'));
        addUnitArchive("totala1.hpi");

        WindowLog log;
        log.answers = { true };
        const ExtractionReport report = runExtraction(m_data, choice({ "delete", "original" }), log.window());

        QCOMPARE(log.only("question"), QStringList { kDeleteQuestion });
        QVERIFY(report.deleted);
        // A confirmed deletion empties the units folder, notes.txt included, removes the PCX
        // picture and the old database entry, and keeps the converted picture and palette.dat.
        QCOMPARE(unitFiles(), QStringList { "TOTALA1.FBI" });
        QVERIFY(!QFileInfo::exists(dataPath("unitpics/A.PCX")));
        QCOMPARE(readFile(dataPath("unitpics/converted/A.bmp")), QByteArray("b"));
        QCOMPARE(Ini::read(m_data.unitInfoPath(), "A;", "Weight"), QString());
        QCOMPARE(readFile(dataPath("palette.dat")), QByteArray(768, 'c'));
        QVERIFY(report.unitDataGenerated);
    }

    // The deletion waits for an archive that opens: with none ticked, or none
    // that opens, everything stays.
    void deletionConfirmedKeepsAllWhenNoArchiveOpens_data()
    {
        // One row ticks no archive; the other ticks one that is not present.
        QTest::addColumn<QStringList>("ticks");
        QTest::newRow("nothing ticked") << QStringList { "delete" };
        QTest::newRow("archive missing") << QStringList { "delete", "cc" };
    }

    void deletionConfirmedKeepsAllWhenNoArchiveOpens()
    {
        QFETCH(QStringList, ticks);
        writeFile(dataPath("units/A.FBI"), unit("A", "old"));
        writeFile(dataPath("unitpics/A.PCX"), "p");
        writeFile(dataPath("UnitInfo.dat"), "[A;]\r\nWeight=55\r\n");

        WindowLog log;
        log.answers = { true };
        const ExtractionReport report = runExtraction(m_data, choice(ticks), log.window());

        QCOMPARE(log.only("question"), QStringList { kDeleteQuestion });
        QVERIFY(!report.deleted);
        QCOMPARE(unitFiles(), QStringList { "A.FBI" });
        QCOMPARE(readFile(dataPath("unitpics/A.PCX")), QByteArray("p"));
        QCOMPARE(readFile(dataPath("UnitInfo.dat")), QByteArray("[A;]\r\nWeight=55\r\n"));
        QVERIFY(!report.unitDataGenerated);
        QCOMPARE(Settings::get(Settings::Key::ShowLoad), QStringLiteral("1"));
    }

    // The data folder starts without units or unitpics, and a confirmed deletion leaves both
    // folders in place.
    void deletionConfirmedMakesTheFolders()
    {
        addUnitArchive("totala1.hpi");
        WindowLog log;
        log.answers = { true };
        const ExtractionReport report = runExtraction(m_data, choice({ "delete", "original" }), log.window());
        QVERIFY(report.deleted);
        QVERIFY(QFileInfo(dataPath("units")).isDir());
        QVERIFY(QFileInfo(dataPath("unitpics")).isDir());
    }

    void deletionDeclined()
    {
        // The old files include one named TOTALA1.FBI, which the archive's unit file of the same
        // name replaces.
        writeFile(dataPath("units/OLD.FBI"), unit("OLDUNIT", "old"));
        writeFile(dataPath("units/TOTALA1.FBI"), unit("TOTALA1", "old"));
        writeFile(dataPath("unitpics/OLD.txt"), "p");
        writeFile(dataPath("UnitInfo.dat"), "[AIProperties]\r\nAIName=Mine\r\n[OLDUNIT;]\r\nWeight=55\r\n");
        addUnitArchive("totala1.hpi");

        WindowLog log;
        log.answers = { false };
        const ExtractionReport report = runExtraction(m_data, choice({ "delete", "original" }), log.window());

        QCOMPARE(log.only("question"), QStringList { kDeleteQuestion });
        QVERIFY(!report.deleted);
        QVERIFY(report.unitDataGenerated);
        QCOMPARE(unitFiles(), (QStringList { "OLD.FBI", "TOTALA1.FBI" }));
        QCOMPARE(readFile(dataPath("units/TOTALA1.FBI")), unit("TOTALA1", "totala1.hpi"));
        QCOMPARE(readFile(dataPath("unitpics/OLD.txt")), QByteArray("p"));
        // With the deletion declined, the database is rebuilt around the old content: the AI
        // properties stay, and the old unit's weight goes back to 0. Both units are counted.
        QCOMPARE(Ini::read(m_data.unitInfoPath(), "AIProperties", "AIName"), QStringLiteral("Mine"));
        QCOMPARE(Ini::read(m_data.unitInfoPath(), "OLDUNIT;", "Weight"), QStringLiteral("0"));
        QCOMPARE(report.units, 2);
    }

    // The archives are extracted into a staging folder, whose files then take
    // their places, beside the units folder too, each over a file of the same
    // path in any letter case. No staging folder stays behind, nor one that
    // a killed run left.
    void stagedFilesTakeTheirPlaces()
    {
        // The current unit file sits in a Units folder with lower-case names, and a staging folder
        // of the kind a killed run leaves holds a stale file.
        writeFile(dataPath("Units/armtank.fbi"), unit("ARMTANK", "old"));
        writeFile(dataPath(".tactiko-extract-AbC123/units/STALE.FBI"), unit("STALE", "a killed run"));
        // Only units\ARMTANK.FBI counts as a unit file; ROOT.FBI lies at the archive's root and
        // X.PCX under anims.
        addArchive("totala1.hpi",
            { { "units\\ARMTANK.FBI", unit("ARMTANK", "new") }, { "anims\\X.PCX", "x" }, { "ROOT.FBI", "r" } });

        const ExtractionReport report = runExtraction(m_data, choice({ "original" }));
        QVERIFY(report.unitDataGenerated);
        QVERIFY(extractionSucceeded(report));
        QCOMPARE(report.unitFilesExtracted, 1);
        QCOMPARE(report.unwritten, QStringList());
        // The new content goes into the existing armtank.fbi, keeping its spelling, and no second
        // units folder is made.
        QCOMPARE(QDir(dataPath("Units")).entryList(QDir::Files), QStringList { "armtank.fbi" });
        QCOMPARE(readFile(dataPath("Units/armtank.fbi")), unit("ARMTANK", "new"));
        QCOMPARE(readFile(dataPath("anims/X.PCX")), QByteArray("x"));
        QCOMPARE(readFile(dataPath("ROOT.FBI")), QByteArray("r"));
        const QStringList folders = QDir(dataPath("")).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot);
        QCOMPARE(folders.filter(".tactiko"), QStringList());
        QCOMPARE(folders.filter("units", Qt::CaseInsensitive), QStringList { "Units" });
    }

    // With nothing to take their places, the current units stay whatever the
    // answer to the deletion, and nothing is rebuilt.
    void noUnitsKeepTheCurrentOnes()
    {
        writeFile(dataPath("units/A.FBI"), unit("A", "old"));
        writeFile(dataPath("UnitInfo.dat"), "[A;]\r\nWeight=55\r\n");
        // The archive holds a sound and a picture but no unit file.
        addArchive("totala1.hpi", { { "sounds\\A.WAV", "s" }, { "unitpics\\A.PCX", PcxTestFiles::patternPcx(3, 2) } });
        WindowLog log;
        log.answers = { true };
        const ExtractionReport report = runExtraction(m_data, choice({ "delete", "original" }), log.window());
        QCOMPARE(log.only("question"), QStringList { kDeleteQuestion });
        QVERIFY(!report.deleted);
        QVERIFY(!report.unitDataGenerated);
        QVERIFY(!extractionSucceeded(report));
        QCOMPARE(report.filesExtracted, 1);
        QCOMPARE(report.unitFilesExtracted, 0);
        QCOMPARE(unitFiles(), QStringList { "A.FBI" });
        QVERIFY(!QFileInfo::exists(dataPath("unitpics/A.PCX")));
        QCOMPARE(readFile(dataPath("UnitInfo.dat")), QByteArray("[A;]\r\nWeight=55\r\n"));
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QStringLiteral("Mine"));
        // noUnitFileCameOut tells the caller that this case happened; noUnitFileText gives the
        // text shown for it.
        QVERIFY(noUnitFileCameOut(report));
        QCOMPARE(noUnitFileText(),
            QStringLiteral("No unit file came out of the archives: the current units, pictures and unit database "
                           "file are kept."));
        QCOMPARE(report.problems, QStringList());
    }

    void summaries()
    {
        ExtractionReport report;
        // Each failure names an entry, a second string and a fault.
        const HpiEntryFailure past { "units\\A.FBI", "a", HpiFault::DataPastEnd };
        const HpiEntryFailure damaged { "units\\B.FBI", "b", HpiFault::DamagedData };
        report.unreadable = { { QDir::toNativeSeparators(archivePath("broken.ufo")), { damaged, past, past } },
            { QDir::toNativeSeparators(archivePath("ccdata.ccx")), { past } } };
        // Three left-out entries in broken.ufo plus one in ccdata.ccx make 4. Each summary line
        // names only the archive's file name, counts its entries, and gives one clause per kind of
        // fault with its count in parentheses. A single entry takes the singular with no count.
        QCOMPARE(unreadableEntryCount(report), 4);
        QCOMPARE(unreadableEntriesSummary(report),
            (QStringList { "broken.ufo: 3 entries left out: their data runs past the end of the archive (2), its "
                           "data is damaged (1)",
                "ccdata.ccx: 1 entry left out: its data runs past the end of the archive" }));
        // With no unwritten file the summary is empty; otherwise it gives the count and the first
        // message.
        QCOMPARE(unwrittenFilesSummary(report), QString());
        report.unwritten = QStringList { "Cannot write \"x\": No space left on device", "Cannot write \"y\"" };
        QCOMPARE(unwrittenFilesSummary(report),
            QStringLiteral("2 files could not be written; first: Cannot write \"x\": No space left on device"));
    }

    void paletteFromTheArchive_data()
    {
        QTest::addColumn<bool>("havePalette");
        QTest::newRow("no palette.dat: made") << false;
        QTest::newRow("palette.dat kept") << true;
    }

    void paletteFromTheArchive()
    {
        QFETCH(bool, havePalette);
        QByteArray pal, rgb;
        // Each palette entry has four bytes and rgb keeps the first three: i = 10 gives 10, 5, 245
        // and then a 0 that is dropped. This makes 1024 bytes in and 768 out.
        for (int i = 0; i < 256; ++i) {
            const char c[4] = { char(i), char(i / 2), char(255 - i), 0 };
            pal.append(c, 4);
            rgb.append(c, 3);
        }
        if (havePalette)
            writeFile(dataPath("palette.dat"), QByteArray(768, 'k'));
        addArchive("totala1.hpi", { { "palettes\\PALETTE.PAL", pal }, { "units\\A.FBI", unit("A", "x") } });
        const ExtractionReport report = runExtraction(m_data, choice({ "original" }));
        // An existing palette.dat is kept unchanged. Either way the palettes folder is not left in
        // the data folder.
        QCOMPARE(report.paletteWritten, !havePalette);
        QCOMPARE(readFile(dataPath("palette.dat")), havePalette ? QByteArray(768, 'k') : rgb);
        QVERIFY(!QFileInfo::exists(dataPath("palettes")));
    }

    void proposedGameFolder()
    {
        const QString home = m_dir->path() + "/home";
        const QString prefix = m_dir->path() + "/prefix";
        QDir().mkpath(home);
        // With no candidate folder holding the game's archive, the proposal is empty.
        QCOMPARE(proposeGameFolder(usualGameFolders(home, prefix)), QString());

        // A store folder without the game's archive is passed over; the
        // default Wine prefix's install folder is found in any letter case.
        QDir().mkpath(home + "/.steam/steam/steamapps/common/Total Annihilation");
        writeFile(home + "/.wine/drive_c/cavedog/totala/TOTALA1.HPI", "x");
        QCOMPARE(asReported({ proposeGameFolder(usualGameFolders(home, prefix)) }),
            asReported({ home + "/.wine/drive_c/cavedog/totala" }));

        // Once the store folder also holds the archive, the install under the home prefix is still
        // proposed, so it comes earlier among the usual folders.
        writeFile(home + "/.steam/steam/steamapps/common/Total Annihilation/totala1.hpi", "x");
        QCOMPARE(asReported({ proposeGameFolder(usualGameFolders(home, QString())) }),
            asReported({ home + "/.wine/drive_c/cavedog/totala" }));

        // The chosen Wine prefix comes first.
        writeFile(prefix + "/drive_c/CAVEDOG/TOTALA/totala1.hpi", "x");
        // A given prefix is searched before the home folders, and the path comes back with the
        // spelling found on disk.
        QCOMPARE(proposeGameFolder(usualGameFolders(home, prefix)), prefix + "/drive_c/CAVEDOG/TOTALA");

        // The usual folders also include a share folder under .local and a games folder in the
        // home folder.
        const QStringList folders = usualGameFolders(home, QString());
        QVERIFY(folders.contains(home + "/.local/share/Steam/steamapps/common/Total Annihilation"));
        QVERIFY(folders.contains(home + "/GOG Games/Total Annihilation"));
    }
};

QTEST_GUILESS_MAIN(TestExtraction)
#include "tst_extraction.moc"
