// SPDX-License-Identifier: GPL-3.0-or-later
#include "../pictures/pcxtestfiles.h"
#include "common/settings.h"
#include "common/widgets/messagebox.h"
#include "extract/core/hpiwriter.h"
#include "extract/widgets/foldertreemodel.h"
#include "extract/widgets/unitextractdialog.h"
#include "support/testsupport.h"
#include "support/windowtest.h"
#include "unitdb/core/inifile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDirIterator>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeView>

#include <algorithm>
#include <limits>
#include <memory>

using namespace Tactiko;
using Tactiko::HpiWriter;
using TestSupport::readFile;
using TestSupport::unitFileText;
using TestSupport::writeFile;

namespace {

// Object names of the five option check boxes. settingsRestoredOnReopening ticks all of them and
// expects each to be unticked after the dialog is opened again.
const QStringList kBoxes = { "chkOriginal", "chkCC", "chk31", "chk3p", "chkDelete" };

using Files = QMap<QString, QByteArray>;

/// Every file and folder below `root`, hidden ones too, by relative path
/// (folders end in "/"), with the files' bytes.
Files filesUnder(const QString &root)
{
    Files files;
    QDirIterator it(
        root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = QDir(root).relativeFilePath(path);
        // Folders get an empty value and a trailing "/", so adding or removing even an empty
        // folder changes the map compared in damagedArchiveWithDeletionKeepsEverything.
        if (it.fileInfo().isDir())
            files.insert(relative + "/", QByteArray());
        else
            files.insert(relative, readFile(path));
    }
    return files;
}

// Each row becomes its text plus " [x]" or " [ ]" from its check state, so a test can compare both
// order and ticks as one string list.
QStringList listLines(const QListWidget *list)
{
    QStringList lines;
    for (int i = 0; i < list->count(); ++i) {
        const QListWidgetItem *item = list->item(i);
        lines << item->text() + (item->checkState() == Qt::Checked ? " [x]" : " [ ]");
    }
    return lines;
}

} // namespace

class TestUnitExtractDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // The data folder handed to every dialog; init points it at "data" in the temporary folder.
    DataFolder m_data;
    // m_restarts counts calls of the dialog's restart callback, and m_visibleAtRestart records
    // whether the dialog was still visible at that call.
    int m_restarts = 0;
    bool m_visibleAtRestart = false;
    std::unique_ptr<UnitExtractDialog> m_dialog;

    QString game() const { return m_dir->path() + "/game"; }
    QString dataPath(const QString &relative) const { return m_dir->path() + "/data/" + relative; }

    // The archive holds one unit file, named after the part of the archive name before its first
    // dot, upper-cased: "totala1.hpi" gives units\TOTALA1.FBI and "x.ufo" gives X.FBI.
    void addUnitArchive(const QString &name)
    {
        const QString unitName = name.section('.', 0, 0).toUpper();
        HpiWriter w;
        QVERIFY(w.addFile("units\\" + unitName + ".FBI", unitFileText(unitName, "n", "ARM", "TANK", name)));
        QVERIFY(w.save(game() + "/" + name));
    }

    // Each call replaces the previous dialog. The restart callback reads m_dialog through the
    // captured this, so it sees whichever dialog the test holds at that moment. The folder tree's
    // model is checked before show, while it is still partly read.
    UnitExtractDialog *open()
    {
        m_dialog = std::make_unique<UnitExtractDialog>(m_data, [this] {
            ++m_restarts;
            m_visibleAtRestart = m_dialog->isVisible();
        });
        TestSupport::testModel(child<QTreeView>("Dir1")->model(), false); // the folder tree, as read so far
        m_dialog->show();
        return m_dialog.get();
    }
    // When no child has the name, this logs a warning that names the child and returns null.
    template <typename T> T *child(const char *name) const
    {
        T *w = m_dialog->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qWarning("no child %s", name);
        return w;
    }
    QCheckBox *box(const QString &name) const { return m_dialog->findChild<QCheckBox *>(name); }
    // Waits, up to QTRY's timeout, until the background reading has produced the folder's row,
    // then makes that row current in the tree.
    void chooseInTree(const QString &folder) const
    {
        auto *tree = child<QTreeView>("Dir1");
        auto *model = qobject_cast<FolderTreeModel *>(tree->model());
        QVERIFY(model);
        // The tree is read in the background: the folder's row comes in time.
        QTRY_VERIFY(model->index(folder).isValid());
        tree->setCurrentIndex(model->index(folder));
    }

private slots:
    void initTestCase() { TestSupport::WindowTest::initTestCase(); }

    void init()
    {
        // Each test starts with an empty game folder and a data folder next to it. The saved game
        // folder points at game() in native separators, so open() starts there unless a test
        // changes the setting first.
        TestSupport::WindowTest::init();
        m_dir = TestSupport::temporaryFolder();
        QVERIFY(m_dir->isValid());
        QDir().mkpath(game());
        m_data = DataFolder(m_dir->path() + "/data");
        m_restarts = 0;
        m_visibleAtRestart = false;
        Settings::set(Settings::Key::PreferencesTADir, QDir::toNativeSeparators(game()));
    }

    void cleanup()
    {
        // The listing hook is static. A test that fails before clearing its own blocking hook
        // would otherwise leave the hook in place for later tests. It is cleared before the dialog
        // goes.
        FolderTreeModel::setListingHook({});
        m_dialog.reset();
        TestSupport::WindowTest::cleanup();
    }

    void controls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("toolTip");
        QTest::newRow("chkOriginal") << "chkOriginal"
                                     << "Original Units"
                                     << "Will extract the original Cavedog units";
        QTest::newRow("chkCC") << "chkCC"
                               << "Core Contingency Units"
                               << "Will extract the units included in the Core Contingency";
        QTest::newRow("chk31") << "chk31"
                               << "I have the 3.1 patch installed"
                               << "Will incorporate the unit category updates provided in the 3.1 patch";
        QTest::newRow("chk3p") << "chk3p"
                               << "Look for other units (3rd party, downloadable, etc...)"
                               << "Will examine all files for unit data...the more 3rd party units you have, the "
                                  "longer it takes to scan";
        QTest::newRow("chkDelete") << "chkDelete"
                                   << "Remove current units from the profile"
                                   << "Deletes any currently stored unit profiles and information before extracting";
        // The toolbar texts keep their trailing space.
        QTest::newRow("Extract") << "Toolbar1Extract"
                                 << "Extract "
                                 << "Extract unit information ";
        QTest::newRow("Advanced") << "Toolbar1Advanced"
                                  << "Advanced"
                                  << "Allow unit file to be selected manually";
    }

    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(QString, toolTip);
        open();
        // Rows named after a check box check its text and tooltip and that it starts unticked. All
        // other rows are toolbar actions; of these only Toolbar1Advanced is checkable, and each
        // must sit on Toolbar1.
        if (QCheckBox *check = box(name)) {
            QCOMPARE(check->text(), text);
            QCOMPARE(check->toolTip(), toolTip);
            QVERIFY(!check->isChecked());
            return;
        }
        auto *action = m_dialog->findChild<QAction *>(name);
        QVERIFY(action);
        QCOMPARE(action->text(), text);
        QCOMPARE(action->toolTip(), toolTip);
        QCOMPARE(action->isCheckable(), name == "Toolbar1Advanced");
        QVERIFY(child<QToolBar>("Toolbar1")->actions().contains(action));
    }

    void opening()
    {
        open();
        QCOMPARE(m_dialog->objectName(), QStringLiteral("frmUnitExtract"));
        QCOMPARE(m_dialog->windowTitle(), QStringLiteral("Select Files to be Scanned"));
        QVERIFY(child<QWidget>("Banner"));
        QCOMPARE(child<QGroupBox>("Frame1")->title(), QStringLiteral("Select TA Directory"));
        QCOMPARE(child<QGroupBox>("Frame2")->title(), QStringLiteral("Unit Extract Options"));
        QVERIFY(child<QGroupBox>("Frame2")->isVisible());
        QVERIFY(!child<QListWidget>("List1")->isVisible());
        QVERIFY(!child<QProgressBar>("ProgressBar1")->isVisible());
        QVERIFY(!child<QCheckBox>("Check1")->isVisible());
        QCOMPARE(child<QPushButton>("cmdClose")->text(), QStringLiteral("Close"));
        QVERIFY(child<QStatusBar>("StatusBar1"));
        // The drive box must offer at least one entry.
        QVERIFY(child<QComboBox>("Drive1")->count() > 0);
        QCOMPARE(m_dialog->chosenFolder(), game());
    }

    void archiveListFollowsTheFolder()
    {
        const QString other = m_dir->path() + "/other";
        // Only .ufo, .hpi, .ccx and .gp3 files, of any case, are listed, so b.txt is left out. The
        // list is sorted without regard to case (ccdata, rev31, TOTALA1, x), and every line can be
        // ticked. game() holds no archive here, so choosing it again empties the list.
        for (const QString name : { "x.ufo", "TOTALA1.HPI", "ccdata.ccx", "y.GP3", "rev31.gp3", "b.txt" })
            writeFile(other + "/" + name, "x");
        open();
        QCOMPARE(child<QListWidget>("List1")->count(), 0);
        chooseInTree(other);
        QCOMPARE(m_dialog->chosenFolder(), other);
        QCOMPARE(listLines(child<QListWidget>("List1")),
            (QStringList { "ccdata.ccx [ ]", "rev31.gp3 [ ]", "TOTALA1.HPI [ ]", "x.ufo [ ]" }));
        QVERIFY(child<QListWidget>("List1")->item(0)->flags() & Qt::ItemIsUserCheckable);
        chooseInTree(game());
        QCOMPARE(child<QListWidget>("List1")->count(), 0);
    }

    void advancedToggle()
    {
        open();
        auto *advanced = child<QAction>("Toolbar1Advanced");
        advanced->trigger();
        QVERIFY(advanced->isChecked());
        QVERIFY(!child<QGroupBox>("Frame2")->isVisible());
        QVERIFY(child<QListWidget>("List1")->isVisible());
        QVERIFY(m_dialog->isEnabled());
        advanced->trigger();
        QVERIFY(child<QGroupBox>("Frame2")->isVisible());
        QVERIFY(!child<QListWidget>("List1")->isVisible());
    }

    // Close saves the folder and the drive, and reopening restores them. The option boxes and the
    // Advanced toggle come back cleared, with Frame2 shown. Closing never calls the restart
    // callback.
    void settingsRestoredOnReopening()
    {
        const QString other = m_dir->path() + "/other";
        writeFile(other + "/x.ufo", "x");
        open();
        chooseInTree(other);
        for (const QString &name : kBoxes)
            box(name)->setChecked(true);
        child<QAction>("Toolbar1Advanced")->trigger();
        const QString drive = child<QComboBox>("Drive1")->currentText();
        child<QPushButton>("cmdClose")->click();
        QVERIFY(!m_dialog->isVisible());
        QCOMPARE(Settings::get(Settings::Key::PreferencesTADir), QDir::toNativeSeparators(other));
        QCOMPARE(Settings::get(Settings::Key::PreferencesDrive), drive);

        open();
        QCOMPARE(m_dialog->chosenFolder(), other);
        QCOMPARE(child<QComboBox>("Drive1")->currentText(), drive);
        for (const QString &name : kBoxes)
            QVERIFY2(!box(name)->isChecked(), qPrintable(name));
        QVERIFY(!child<QAction>("Toolbar1Advanced")->isChecked());
        QVERIFY(child<QGroupBox>("Frame2")->isVisible());
        QCOMPARE(listLines(child<QListWidget>("List1")), QStringList { "x.ufo [ ]" });
        QCOMPARE(m_restarts, 0);
    }

    // The saved folder no longer exists and the saved drive is also set. With WINEPREFIX set, the
    // dialog proposes drive_c/CAVEDOG/TOTALA inside the prefix, the folder that holds TOTALA1.HPI.
    // The variable is restored right after open, so only building the dialog sees it.
    void missingFolderProposesTheGame()
    {
        const QString prefix = m_dir->path() + "/prefix";
        writeFile(prefix + "/drive_c/CAVEDOG/TOTALA/TOTALA1.HPI", "x");
        Settings::set(Settings::Key::PreferencesTADir, m_dir->path() + "/gone");
        Settings::set(Settings::Key::PreferencesDrive, "Q:\\ [nothing]");
        const QByteArray oldPrefix = qgetenv("WINEPREFIX");
        qputenv("WINEPREFIX", prefix.toLocal8Bit());
        open();
        qputenv("WINEPREFIX", oldPrefix);
        QCOMPARE(m_dialog->chosenFolder(), prefix + "/drive_c/CAVEDOG/TOTALA");
        QCOMPARE(listLines(child<QListWidget>("List1")), QStringList { "TOTALA1.HPI [ ]" });
    }

    // The deletion waits for an archive that opens: with nothing ticked
    // everything stays.
    void deletionWithNothingTicked()
    {
        writeFile(dataPath("units/A.FBI"), "a");
        writeFile(dataPath("unitpics/A.PCX"), "p");
        writeFile(dataPath("UnitInfo.dat"), "[A;]\r\n");
        addUnitArchive("totala1.hpi");
        open();
        box("chkDelete")->setChecked(true);
        // Answers Yes to the deletion question that the Extract trigger asks, so the only thing
        // that keeps the data here is that no archive option is ticked.
        MessageBox::queueAnswer(QMessageBox::Yes);
        child<QAction>("Toolbar1Extract")->trigger();

        QCOMPARE(MessageBox::takeLog(),
            QStringList { "Delete Unit Information|This will delete your current unit profile \r\n"
                          "as well as the stored unit information.\r\n"
                          " Are you sure you want to continue ?" });
        QCOMPARE(QDir(dataPath("units")).entryList(QDir::Files), QStringList { "A.FBI" });
        QCOMPARE(QDir(dataPath("unitpics")).entryList(QDir::Files), QStringList { "A.PCX" });
        QCOMPARE(readFile(dataPath("UnitInfo.dat")), QByteArray("[A;]\r\n"));
        QVERIFY(m_dialog->isVisible());
        QVERIFY(m_dialog->isEnabled());
        QCOMPARE(m_restarts, 0);
        // The status text is back to a run of spaces, and chkDelete stays ticked for another try.
        QCOMPARE(child<QLabel>("StatusBar1Panel1")->text(), QStringLiteral("           "));
        QVERIFY(box("chkDelete")->isChecked());
    }

    // chkOriginal plus chk31 makes the run open totala1.hpi and then rev31.gp3. Only the first
    // exists, so the second fails after the first has been read.
    void runWithAMissingArchiveRestarts()
    {
        addUnitArchive("totala1.hpi");
        open();
        box("chkOriginal")->setChecked(true);
        box("chk31")->setChecked(true);
        child<QAction>("Toolbar1Extract")->trigger();

        const QString archive = QDir::toNativeSeparators(game() + "/rev31.gp3");
        const QString error = "Error opening " + archive;
        const QStringList log = MessageBox::takeLog();
        // Exactly two boxes: the error for the missing archive, then the summary.
        QCOMPARE(log.size(), 2);
        QCOMPARE(log.at(0), "Error|" + error);
        // The summary lists the failure with its reason, as the reader gave it.
        QVERIFY2(log.at(1).startsWith("Extraction summary|Archives opened: 1 of 2\nArchives that failed: 1\n  " + error
                     + "\n  Cannot read the archive \"" + archive + "\": "),
            qPrintable(log.at(1)));
        QVERIFY2(log.at(1).endsWith("\nFiles extracted: 1\nUnits: 1\nPictures converted: 0"), qPrintable(log.at(1)));
        QVERIFY(child<QCheckBox>("Check1")->isChecked()); // the last archive failed
        // The one archive that opened was still used: its unit is extracted and entered in the
        // unit database with Weight 0. The restart comes once, after the dialog was hidden, and
        // the dialog is accepted.
        QCOMPARE(QDir(dataPath("units")).entryList(QDir::Files), QStringList { "TOTALA1.FBI" });
        QCOMPARE(Ini::read(m_data.unitInfoPath(), "TOTALA1;", "Weight"), QStringLiteral("0"));
        QVERIFY(m_dialog->lastRun().unitDataGenerated);
        QCOMPARE(m_restarts, 1);
        QVERIFY(!m_visibleAtRestart);
        QCOMPARE(m_dialog->result(), int(QDialog::Accepted));
        QVERIFY(child<QProgressBar>("ProgressBar1")->isVisibleTo(m_dialog.get()));
        QCOMPARE(child<QLabel>("StatusBar1Panel1")->text(), QString());
        QCOMPARE(Settings::get(Settings::Key::PreferencesTADir), QDir::toNativeSeparators(game()));
        // The run stores the folder it used and sets ShowLoad to "0".
        QCOMPARE(Settings::get(Settings::Key::ShowLoad), QStringLiteral("0"));
    }

    // The pictures that could not be read are summed up in the run's summary,
    // before the window closes.
    void unreadablePicturesToldAfterTheRun()
    {
        // ARMAAA has a unit file and a whole picture. ARMFFF's picture is cut by one byte, so it
        // is the one reported as unreadable, and only one picture is converted.
        HpiWriter w;
        QVERIFY(w.addFile("units\\ARMAAA.FBI", unitFileText("ARMAAA", "n", "ARM", "TANK", "totala1.hpi")));
        QVERIFY(w.addFile("unitpics\\ARMAAA.PCX", PcxTestFiles::patternPcx(3, 2)));
        QVERIFY(w.addFile("unitpics\\ARMFFF.PCX", PcxTestFiles::patternPcx(3, 2).chopped(1)));
        QVERIFY(w.save(game() + "/totala1.hpi"));
        open();
        box("chkOriginal")->setChecked(true);
        child<QAction>("Toolbar1Extract")->trigger();

        const QStringList log = MessageBox::takeLog();
        QVERIFY(!log.isEmpty());
        QVERIFY2(log.last().startsWith("Extraction summary|"), qPrintable(log.last()));
        QVERIFY2(log.last().contains("\n1 picture could not be read: 1 x no 256-colour palette; first: "
                     + QDir::toNativeSeparators("unitpics/ARMFFF.PCX") + "\n"),
            qPrintable(log.last()));
        QCOMPARE(m_dialog->lastRun().pictures.converted, 1);
        QCOMPARE(m_restarts, 1);
    }

    // A run ends with its summary; a damaged archive is listed with the
    // reason it failed.
    void summaryListsATruncatedArchive()
    {
        addUnitArchive("totala1.hpi");
        addUnitArchive("ccdata.ccx");
        QFile cut(game() + "/ccdata.ccx");
        // 12 bytes leave too little of ccdata.ccx for it to open, so only totala1.hpi counts as
        // opened and only its unit file is extracted.
        QVERIFY(cut.resize(12));
        open();
        box("chkOriginal")->setChecked(true);
        box("chkCC")->setChecked(true);
        child<QAction>("Toolbar1Extract")->trigger();
        const QStringList log = MessageBox::takeLog();
        QVERIFY(!log.isEmpty());
        const QString summary = log.last();
        QVERIFY2(summary.startsWith("Extraction summary|Archives opened: 1 of 2\nArchives that failed: 1\n  "),
            qPrintable(summary));
        QVERIFY2(summary.contains(QDir::toNativeSeparators(game() + "/ccdata.ccx")), qPrintable(summary));
        QVERIFY(summary.contains("\nFiles extracted: 1\n"));
    }

    // In advanced mode the ticked list lines decide the archives. chkOriginal is ticked but the
    // totala1.hpi line is not, and lastRun().opened holds just x.ufo and z.hpi, in list order. The
    // list is sorted totala1, x, z, so items 1 and 2 are x.ufo and z.hpi.
    void advancedRunTakesTheTickedLines()
    {
        for (const QString name : { "totala1.hpi", "x.ufo", "z.hpi" })
            addUnitArchive(name);
        open();
        box("chkOriginal")->setChecked(true);
        child<QAction>("Toolbar1Advanced")->trigger();
        auto *list = child<QListWidget>("List1");
        QCOMPARE(list->count(), 3);
        list->item(2)->setCheckState(Qt::Checked); // z.hpi
        list->item(1)->setCheckState(Qt::Checked); // x.ufo
        child<QAction>("Toolbar1Extract")->trigger();

        QCOMPARE(m_dialog->lastRun().opened,
            (QStringList { QDir::toNativeSeparators(game() + "/x.ufo"), QDir::toNativeSeparators(game() + "/z.hpi") }));
        QCOMPARE(QDir(dataPath("units")).entryList(QDir::Files), (QStringList { "X.FBI", "Z.FBI" }));
        QCOMPARE(m_restarts, 1);
    }

    // The folder tree is read in the background: while its folders are being
    // read the window is up and answers, and the chosen folder is selected
    // once its row is there.
    void treeIsReadWithoutBlockingTheWindow()
    {
        addUnitArchive("totala1.hpi");
        // Every listing the tree starts counts itself and then blocks on the semaphore. The shared
        // pointers keep both alive for as long as the hook is stored, whichever thread runs it.
        const auto held = std::make_shared<QSemaphore>();
        const auto waiting = std::make_shared<QAtomicInt>(0);
        FolderTreeModel::setListingHook([held, waiting](const QString &) {
            waiting->ref();
            held->acquire();
        });
        open();
        // Once at least one listing is held, the window must already answer: no row current yet,
        // the chosen folder and its archive list filled in, and Advanced switching the list into
        // view.
        QTRY_VERIFY(waiting->loadRelaxed() > 0);
        auto *tree = child<QTreeView>("Dir1");
        auto *model = qobject_cast<FolderTreeModel *>(tree->model());
        QVERIFY(model);
        QVERIFY(!tree->currentIndex().isValid());
        QCOMPARE(m_dialog->chosenFolder(), game());
        QCOMPARE(listLines(child<QListWidget>("List1")), QStringList { "totala1.hpi [ ]" });
        child<QAction>("Toolbar1Advanced")->trigger();
        QVERIFY(child<QListWidget>("List1")->isVisible());

        // The hook is cleared before release so that listings started later do not block. 1000
        // permits wake every listing already waiting. The tree then selects game() with its parent
        // row expanded.
        FolderTreeModel::setListingHook({});
        held->release(1000);
        QTRY_COMPARE(model->filePath(tree->currentIndex()), game());
        QVERIFY(tree->isExpanded(tree->currentIndex().parent()));
        QCOMPARE(m_dialog->chosenFolder(), game());
    }

    // A folder chosen while the tree is still being read stays chosen.
    void folderChosenWhileTheTreeIsReadStays()
    {
        // A folder typed into txtFolder and confirmed with Return while the listings are held is
        // taken at once. After the release the tree selects that folder rather than the saved game
        // folder.
        const QString other = m_dir->path() + "/other";
        writeFile(other + "/x.ufo", "x");
        const auto held = std::make_shared<QSemaphore>();
        FolderTreeModel::setListingHook([held](const QString &) { held->acquire(); });
        open();
        auto *field = child<QLineEdit>("txtFolder");
        field->setText(QDir::toNativeSeparators(other));
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(m_dialog->chosenFolder(), other);
        QCOMPARE(listLines(child<QListWidget>("List1")), QStringList { "x.ufo [ ]" });

        FolderTreeModel::setListingHook({});
        held->release(1000);
        auto *tree = child<QTreeView>("Dir1");
        auto *model = qobject_cast<FolderTreeModel *>(tree->model());
        QTRY_COMPARE(model->filePath(tree->currentIndex()), other);
        QCOMPARE(m_dialog->chosenFolder(), other);
    }

    // A damaged archive with "Remove current units from the profile" ticked:
    // nothing of the data folder changes, the window stays open, and the
    // summary sums the entries up per archive, the full list in its details.
    void damagedArchiveWithDeletionKeepsEverything()
    {
        // A first run straight through runExtraction fills the data folder. Its files are recorded
        // so the failed run can be compared against them.
        addUnitArchive("totala1.hpi");
        ExtractionChoice first;
        first.folder = game();
        first.original = true;
        QVERIFY(runExtraction(m_data, first).unitDataGenerated);
        const Files before = filesUnder(dataPath(""));
        QVERIFY(before.contains("units/TOTALA1.FBI") && before.contains("UnitInfo.dat"));

        HpiWriter w;
        // Starts at the largest quint32, so the first real offset seen always replaces it.
        quint32 firstData = std::numeric_limits<quint32>::max();
        for (int i = 0; i < 30; ++i) {
            const QString name = QStringLiteral("units\\BRK%1.FBI").arg(i);
            QVERIFY(w.addFile(name, unitFileText(QStringLiteral("BRK%1").arg(i), "n", "ARM", "TANK")));
        }
        QByteArray bytes = w.build();
        for (int i = 0; i < 30; ++i)
            firstData = std::min(firstData, w.placement(QStringLiteral("units\\BRK%1.FBI").arg(i)).data);
        // Cutting the bytes at the lowest data offset keeps what precedes it but puts every
        // entry's data past the end. The archive opens, yet all 30 entries are left out.
        bytes.truncate(firstData);
        writeFile(game() + "/broken.ufo", bytes);

        open();
        box("chkDelete")->setChecked(true);
        child<QAction>("Toolbar1Advanced")->trigger();
        auto *list = child<QListWidget>("List1");
        // broken.ufo sorts before totala1.hpi, so item 0 is the damaged archive, the only line
        // ticked.
        QCOMPARE(listLines(list), (QStringList { "broken.ufo [ ]", "totala1.hpi [ ]" }));
        list->item(0)->setCheckState(Qt::Checked);
        MessageBox::queueAnswer(QMessageBox::Yes);
        MessageBox::takeDetails();
        child<QAction>("Toolbar1Extract")->trigger();

        const QStringList log = MessageBox::takeLog();
        QCOMPARE(log.size(), 2);
        QVERIFY(log.at(0).startsWith("Delete Unit Information|"));
        // No unit file came out, so the deletion the user confirmed is not carried out. The
        // summary says the current data is kept, the data folder matches its earlier snapshot, the
        // window stays open, no restart comes, and lastRun().deleted is false.
        QCOMPARE(log.at(1),
            QStringLiteral("Extraction summary|Archives opened: 1 of 1\n"
                           "broken.ufo: 30 entries left out: their data runs past the end of the archive\n"
                           "Files extracted: 0\n"
                           "Units: not rebuilt. No unit file came out of the archives: the current units, pictures "
                           "and unit database file are kept."));
        const QStringList details = MessageBox::takeDetails();
        QCOMPARE(details.size(), 1);
        const QStringList lines = details.first().split('\n');
        // 31 lines: one heading plus one line for each of the 30 entries left out.
        QCOMPARE(lines.size(), 31);
        QCOMPARE(lines.first(), "Entries left out of " + QDir::toNativeSeparators(game() + "/broken.ufo") + ":");
        for (int i = 1; i <= 30; ++i)
            QVERIFY2(lines[i].startsWith(QStringLiteral("  The archive \"%1\": the entry \"units\\BRK")
                                             .arg(QDir::toNativeSeparators(game() + "/broken.ufo"))),
                qPrintable(lines[i]));

        QCOMPARE(filesUnder(dataPath("")), before);
        QVERIFY(m_dialog->isVisible());
        QCOMPARE(m_restarts, 0);
        QVERIFY(!m_dialog->lastRun().deleted);
    }

    void modalWindowFromTheEntryPoint()
    {
        // A zero-delay timer runs only once the event loop turns, which is inside the modal loop
        // of showUnitExtraction. It finds the dialog as the active modal widget and clicks Close.
        // The call then returns false without calling the restart callback.
        QTimer::singleShot(0, TestSupport::testScope(), [] {
            auto *dialog = qobject_cast<UnitExtractDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->findChild<QPushButton *>("cmdClose")->click();
        });
        int restarts = 0;
        QVERIFY(!showUnitExtraction(nullptr, m_data, [&restarts] { ++restarts; }));
        QCOMPARE(restarts, 0);
    }
};

QTEST_MAIN(TestUnitExtractDialog)
#include "tst_unitextractdialog.moc"
