// SPDX-License-Identifier: GPL-3.0-or-later
#include "aiscript/widgets/aipreviewdialog.h"
#include "aiscript/widgets/exportoptionsdialog.h"
#include "app/widgets/headerstrip.h"
#include "app/widgets/mainwindow.h"
#include "app/widgets/shell.h"
#include "common/settings.h"
#include "common/widgets/filedialog.h"
#include "common/widgets/messagebox.h"
#include "editor/widgets/categoryview.h"
#include "editor/widgets/unittablewindow.h"
#include "editor/widgets/unittile.h"
#include "profiles/widgets/aipropertiesdialog.h"
#include "support/testsupport.h"
#include "support/whenmodal.h"
#include "support/windowtest.h"
#include "unitdb/core/inifile.h"
#include "unitdb/widgets/changecategoriesdialog.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

using namespace Tactiko;
using TestSupport::readFile;
using TestSupport::unitFileText;
using TestSupport::writeFile;

namespace {

// Expected log entry for the start-up question asked when there are no unit files: the caption and
// the text joined by '|', as MessageBox::takeLog returns them.
const QString kNoUnits = QStringLiteral("Total Annihilation Tactiko|There were no units found. Would you like to load some now ? ");

// Answers the change-category dialog once it is up: types `name` and presses
// Ok, or presses Cancel when `name` is null.
void answerCategoryDialog(const QString &name)
{
    // A zero-delay timer fires only when control reaches an event loop, here the dialog's modal
    // loop inside moveUnit, so the answer must be armed before moveUnit is called. With
    // testScope() as the context object, Qt drops the call if that object is destroyed first.
    QTimer::singleShot(0, TestSupport::testScope(), [name] {
        auto *dialog = qobject_cast<ChangeCategoriesDialog *>(QApplication::activeModalWidget());
        // Inside the lambda a failing QVERIFY records the failure and returns from the lambda
        // only.
        QVERIFY(dialog);
        // A null QString, as cancelChangesNothing passes, means Cancel; an empty but non-null name
        // would be typed and confirmed.
        if (name.isNull()) {
            dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
            return;
        }
        auto *combo = dialog->findChild<QComboBox *>(QStringLiteral("Combo1"));
        // setEditText lets the test type a category that is not in the list yet, such as SHIP.
        combo->setEditText(name);
        dialog->findChild<QPushButton *>(QStringLiteral("cmdOk"))->click();
    });
}

using TestSupport::whenModal;

} // namespace

// Each test runs a Shell on its own temporary data folder. Unit files and pictures are written
// there before the shell starts, because the unit table is read from disk at start-up.
class TestMainWindow : public QObject
{
    Q_OBJECT

private:
    // Renewed in init() for every test; the tests use its units/, unitpics/converted/,
    // UnitInfo.dat and profiles/.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Owns the running shell. Resetting it before startShell() gives a fresh start that keeps only
    // the files and Settings.
    std::unique_ptr<Shell> m_shell;
    // Names of the hooks called, in call order: chooser, properties, extraction.
    QStringList m_calls;

    QString unitsDir() const { return m_dir->path() + QStringLiteral("/units"); }
    // The lower-cased unit name and the fixed "d" are what the header title later shows, e.g.
    // "KBOT - arma (d) - NOT INCLUDED" for ARMA.
    void addUnit(const QString &file, const QString &unitName, const QString &side, const QString &tedClass)
    {
        writeFile(unitsDir() + QLatin1Char('/') + file,
                  unitFileText(unitName, unitName.toLower(), side, tedClass, QStringLiteral("d")));
    }
    // The picture is named after the unit file's base name. Tests that need unlocked tiles or an
    // export add one, because without pictures every unit is locked.
    void addPicture(const QString &file)
    {
        QImage picture(96, 96, QImage::Format_RGB32);
        picture.fill(qRgb(10, 200, 30));
        QDir().mkpath(m_dir->path() + "/unitpics/converted");
        QVERIFY(picture.save(m_dir->path() + "/unitpics/converted/" + file + ".bmp"));
    }
    // The shell replaces its main window on restart, so callers read this each time instead of
    // keeping the pointer; the restart tests compare old and new pointers.
    MainWindow *window() const { return m_shell->mainWindow(); }
    QStringList races() const
    {
        QStringList list;
        for (int i = 0; i < window()->raceList()->count(); ++i)
            list.append(window()->raceList()->itemText(i));
        return list;
    }
    // Hooks are installed before start(), so during start-up the chooser, AI properties and unit
    // extraction steps only record their names. The chooser returns true every time.
    void startShell()
    {
        m_shell = std::make_unique<Shell>(DataFolder(m_dir->path()));
        MainWindowHooks &hooks = m_shell->hooks();
        hooks.startupChooser = [this](MainWindow &) {
            m_calls.append(QStringLiteral("chooser"));
            return true;
        };
        hooks.aiProperties = [this](MainWindow &) { m_calls.append(QStringLiteral("properties")); };
        hooks.unitExtraction = [this](MainWindow &) { m_calls.append(QStringLiteral("extraction")); };
        m_shell->start();
    }

private slots:
    void initTestCase() { TestSupport::WindowTest::initTestCase(); }

    void init()
    {
        // A new folder and an empty call log for every test, so no files or calls carry over from
        // the previous test.
        TestSupport::WindowTest::init();
        m_dir = TestSupport::temporaryFolder();
        m_calls.clear();
    }

    void cleanup()
    {
        // The shell and its windows are destroyed before the shared window cleanup runs.
        m_shell.reset();
        TestSupport::WindowTest::cleanup();
    }

    void firstStartInEmptyDataFolder()
    {
        // Queued before start, it answers the no-units question; Yes leads to the extraction hook
        // seen in m_calls below.
        MessageBox::queueAnswer(QMessageBox::Yes);
        startShell();
        // In an empty data folder, start-up creates the units folder.
        QVERIFY(QFileInfo(unitsDir()).isDir());
        QCOMPARE(window()->raceList()->count(), 0);
        QVERIFY(!window()->raceList()->isEnabled());
        QVERIFY(!window()->categoryList()->isEnabled());
        QVERIFY(!window()->saveAiAction()->isEnabled());
        QCOMPARE(MessageBox::takeLog(), QStringList{kNoUnits});
        // No AI properties before there are units: the extraction's restart
        // asks for them, once.
        QCOMPARE(m_calls, (QStringList { "chooser", "extraction" }));
        // No current profile: the title names none.
        QCOMPARE(window()->windowTitle(), QStringLiteral("Total Annihilation Tactiko v2.5a"));
        QVERIFY(window()->isVisible());
        QCOMPARE(Settings::get(Settings::Key::ShowLoad), QStringLiteral("1"));
    }

    // With no units the tile area tells what to do next.
    void firstRunPanel()
    {
        // No declines the no-units question, so the window has no units and the first-run panel
        // shows.
        MessageBox::queueAnswer(QMessageBox::No);
        startShell();
        QWidget *panel = window()->firstRunPanel();
        QVERIFY(panel && panel->isVisible());
        auto *load = panel->findChild<QPushButton *>(QStringLiteral("cmdFirstLoad"));
        auto *demo = panel->findChild<QPushButton *>(QStringLiteral("cmdFirstDemo"));
        QCOMPARE(load->text(), QStringLiteral("Load units from the game"));
        QCOMPARE(demo->text(), QStringLiteral("Try the demo units"));
        QVERIFY(panel->findChild<QLabel *>(QStringLiteral("lblGameFolders")));
        // Clearing drops the entries from start-up, so the comparison counts only what the Load
        // button calls.
        m_calls.clear();
        load->click();
        QCOMPARE(m_calls, QStringList{"extraction"});
        int demos = 0;
        // The demo command is replaced by a counter, so the click can be seen without loading any
        // demo units.
        window()->commands().startDemo = [&demos](MainWindow &) { ++demos; };
        demo->click();
        QCOMPARE(demos, 1);

        // With units there is no such panel.
        m_shell.reset();
        // Written after the old shell is gone and before the new one starts, so the new start-up
        // finds one unit.
        addUnit("a.fbi", "ARMA", "ARM", "KBOT");
        startShell();
        // The check passes whether the panel was never created or exists but is hidden.
        QVERIFY(!window()->firstRunPanel() || !window()->firstRunPanel()->isVisible());
    }

    void startUpOnUnits()
    {
        // Table rows follow these files: a1=0, b1=1, b2=2, b3=3, c1=4, c2=5. c2 gives its side and
        // class in lower case, and they merge with ARM and TANK.
        addUnit("a1.fbi", "ARMA", "ARM", "KBOT");
        addUnit("b1.fbi", "CORB1", "CORE", "B");
        addUnit("b2.fbi", "CORA", "CORE", "A");
        addUnit("b3.fbi", "CORB2", "CORE", "B");
        addUnit("c1.fbi", "ARMT1", "ARM", "TANK");
        addUnit("c2.fbi", "ARMT2", "arm", "tank");
        addUnit("d1.fbi", "CORX", "COR", "KBOT");
        // Five more ARM KBOT units make twelve files, enough for the splash progress to be set
        // three times.
        for (int i = 0; i < 5; ++i)
            addUnit(QStringLiteral("z%1.fbi").arg(i), QStringLiteral("ARMZ%1").arg(i), "ARM", "KBOT");
        // With a remembered profile and ShowLoad "0", start-up calls no hook; it writes ShowLoad
        // back to "1".
        Settings::set(Settings::Key::LastProfile, QStringLiteral("Mine"));
        Settings::set(Settings::Key::ShowLoad, QStringLiteral("0"));
        startShell();

        QCOMPARE(m_calls, QStringList{}); // no chooser, no properties, no question
        QCOMPARE(MessageBox::takeLog(), QStringList{});
        QCOMPARE(Settings::get(Settings::Key::ShowLoad), QStringLiteral("1"));
        QCOMPARE(window()->windowTitle(), QStringLiteral("Total Annihilation Tactiko v2.5a - Mine"));
        // Races in order of first appearance; COR is a race of its own.
        QCOMPARE(races(), (QStringList{"ARM", "CORE", "COR"}));
        QCOMPARE(window()->currentRace(), QStringLiteral("ARM"));
        QCOMPARE(window()->categoryNames(), (QStringList{"KBOT", "TANK"}));
        // Tile 0 is hovered; without pictures every unit is locked and excluded.
        QCOMPARE(window()->headerStrip()->title()->text(), QStringLiteral("KBOT - arma (d) - NOT INCLUDED"));
        // ARM's KBOT category holds ARMA and ARMZ0 to ARMZ4, hence 6. The other two ARM units are
        // in TANK.
        QCOMPARE(window()->statusPanel(2)->text(), QStringLiteral("Units: 6"));
        // Twelve unit files: the splash bar was set at 0, 5 and 10.
        QCOMPARE(window()->splashProgress(), (QList<QPair<int, int>>{{0, 12}, {5, 12}, {10, 12}}));

        // raceChosen() is called explicitly after the index is set. CORE's categories then show in
        // first-appearance order, B then A.
        window()->raceList()->setCurrentIndex(1);
        window()->raceChosen();
        QCOMPARE(window()->categoryNames(), (QStringList{"B", "A"}));
        // Rows 1 and 3 are b1 and b3, the two CORE units of class B.
        QCOMPARE(window()->categoryView()->shownUnits(), (QList<int>{1, 3}));
        window()->raceList()->setCurrentIndex(0);
        window()->raceChosen();
        // Back on ARM, row 1 of the category list is TANK.
        window()->categoryList()->setCurrentItem(window()->categoryList()->topLevelItem(1));
        // TANK; and tank; are one category, shown together.
        QCOMPARE(window()->categoryView()->shownUnits(), (QList<int>{4, 5}));
    }

    void restartRebuildsFromDisk()
    {
        addUnit("a.fbi", "ARMA", "ARM", "KBOT");
        Settings::set(Settings::Key::LastProfile, QStringLiteral("One"));
        startShell();
        m_calls.clear();
        // Before the restart, ARMA's weight in the table is "0".
        QCOMPARE(m_shell->table().at(0).Weight, QStringLiteral("0"));
        MainWindow *old = window();

        // A profile load: the file is replaced, then the restart.
        writeFile(m_dir->path() + QStringLiteral("/UnitInfo.dat"),
                  "[ARMA;]\r\nWeight=55\r\nLimit=4\r\nBuildMe=0\r\nIncludeMe=1\r\n");
        // Settings change before the restart as well; the new window's title must name profile
        // Two.
        Settings::set(Settings::Key::ShowLoad, QStringLiteral("0"));
        Settings::set(Settings::Key::LastProfile, QStringLiteral("Two"));
        // The spy is made before the restart, to show that a restart never asks the program to
        // quit.
        QSignalSpy quit(m_shell.get(), &Shell::quitRequested);
        m_shell->restart();
        // QTRY_VERIFY keeps processing events until the shell holds a window other than the old
        // one.
        QTRY_VERIFY(window() && window() != old);
        QCOMPARE(quit.count(), 0);
        QCOMPARE(m_calls, QStringList{});
        // Weight and BuildMe now come from the replaced UnitInfo.dat.
        QCOMPARE(m_shell->table().at(0).Weight, QStringLiteral("55"));
        QCOMPARE(m_shell->table().at(0).BuildMe, 0);
        QCOMPARE(window()->windowTitle(), QStringLiteral("Total Annihilation Tactiko v2.5a - Two"));
    }

    void moveUnitToTypedCategory()
    {
        addUnit("a.fbi", "ARMA", "ARM", "KBOT");
        addUnit("b.fbi", "ARMB", "ARM", "KBOT");
        addUnit("c.fbi", "ARMC", "ARM", "TANK");
        startShell();
        // TANK is at list position 1 before the move. Afterwards SHIP is in the list and position
        // 1 holds KBOT, so the selection keeps the position, not the name.
        window()->categoryList()->setCurrentItem(window()->categoryList()->topLevelItem(1)); // TANK
        answerCategoryDialog(QStringLiteral("SHIP"));
        // moveUnit(0) moves ARMA, table row 0; the armed answer types SHIP into the dialog that
        // opens here.
        window()->moveUnit(0);
        // The file gets the class with a trailing semicolon, tab-indented and ending in CRLF, and
        // the table's TedClass becomes the same "SHIP;".
        QVERIFY(readFile(unitsDir() + "/a.fbi").contains("\tTEDClass=SHIP;\r\n"));
        QCOMPARE(m_shell->table().at(0).TedClass, QStringLiteral("SHIP;"));
        QCOMPARE(window()->categoryNames(), (QStringList{"SHIP", "KBOT", "TANK"}));
        QCOMPARE(window()->categoryList()->currentItem()->text(0), QStringLiteral("KBOT")); // position 1 again
        // With ARMA gone from KBOT, the first tile, and the title, belong to ARMB, table row 1.
        QVERIFY(window()->headerStrip()->title()->text().startsWith(QStringLiteral("KBOT - armb")));
        QCOMPARE(window()->categoryView()->shownUnits(), QList<int>{1});
    }

    void moveWritesTheUnitsOwnFile()
    {
        // The file is named otherwise than the unit.
        addUnit("somefile.fbi", "ARMA", "ARM", "KBOT");
        startShell();
        answerCategoryDialog(QStringLiteral("TANK"));
        window()->moveUnit(0);
        QVERIFY(readFile(unitsDir() + "/somefile.fbi").contains("\tTEDClass=TANK;\r\n"));
        // No file named after the unit is created beside it.
        QCOMPARE(QDir(unitsDir()).entryList(QDir::Files), QStringList{"somefile.fbi"});
    }

    void moveTheLastUnitOfACategory()
    {
        addUnit("a.fbi", "ARMA", "ARM", "KBOT");
        addUnit("b.fbi", "ARMB", "ARM", "TANK");
        addUnit("c.fbi", "ARMC", "ARM", "VTOL");
        startShell();
        // VTOL is selected at position 2 so that, once KBOT empties, the position to keep no
        // longer exists.
        window()->categoryList()->setCurrentItem(window()->categoryList()->topLevelItem(2)); // VTOL
        answerCategoryDialog(QStringLiteral("TANK"));
        window()->moveUnit(0); // KBOT loses its only unit
        QCOMPARE(window()->categoryNames(), (QStringList{"TANK", "VTOL"}));
        // Position 2 no longer exists: the first category stays open.
        QCOMPARE(window()->categoryList()->currentItem()->text(0), QStringLiteral("TANK"));
        // Rows 0 and 1 are ARMA, just moved, and ARMB, both now TANK.
        QCOMPARE(window()->categoryView()->shownUnits(), (QList<int>{0, 1}));
    }

    void cancelChangesNothing()
    {
        addUnit("a.fbi", "ARMA", "ARM", "KBOT");
        startShell();
        // The raw bytes are kept, so any rewrite of the file, even one that keeps its values,
        // fails the check.
        const QByteArray before = readFile(unitsDir() + "/a.fbi");
        answerCategoryDialog(QString());
        window()->moveUnit(0);
        QCOMPARE(readFile(unitsDir() + "/a.fbi"), before);
        QCOMPARE(m_shell->table().at(0).TedClass, QStringLiteral("KBOT;"));
    }

    void exportUnitPicture()
    {
        addUnit("a.fbi", "ARMA", "ARM", "KBOT");
        // The picture is named after a.fbi, so the export has something to save; the pixel check
        // later looks for this green.
        QImage picture(96, 96, QImage::Format_RGB32);
        picture.fill(qRgb(10, 200, 30));
        QDir().mkpath(m_dir->path() + "/unitpics/converted");
        QVERIFY(picture.save(m_dir->path() + "/unitpics/converted/a.bmp"));
        startShell();
        // In test mode, FileDialog returns queued names instead of showing a dialog, and logs each
        // request; the mode is switched off at the end.
        FileDialog::setTestMode(true);
        CategoryView *view = window()->categoryView();
        auto exportVia = [&](const QString &answer) {
            FileDialog::queueFileName(answer);
            // Each export reopens the context menu on tile 0, because the menu is closed after
            // every trigger.
            view->openContextMenu(0, QPoint(0, 0));
            QAction *item = view->contextMenu()->findChild<QAction *>(QStringLiteral("mnuExport"));
            QVERIFY(item && item->isEnabled());
            item->trigger();
            view->contextMenu()->close();
        };
        // A null name stands for a cancelled dialog.
        exportVia(QString()); // cancelled: nothing written
        // section(…, 2) takes the third '|'-separated field to the end, so the filter keeps its
        // own '|' between description and pattern.
        QCOMPARE(FileDialog::takeLog().value(0).section(QLatin1Char('|'), 2), QStringLiteral("Bitmap (*.bmp)|*.bmp"));
        const QString target = m_dir->path() + "/export/Pic.bmp";
        exportVia(target);
        const QImage saved(target);
        // The saved image is 91 x 95, not the 96 x 96 source, and its pixel (5,5) keeps the
        // source's green.
        QCOMPARE(saved.size(), QSize(91, 95)); // the picture area's size
        QCOMPARE(saved.pixel(5, 5), qRgb(10, 200, 30));
        FileDialog::setTestMode(false);
    }

    void allUnitsOpensTheUnitTable()
    {
        // Two units of different races, both expected as rows of the table.
        addUnit(QStringLiteral("ARMPW.fbi"), QStringLiteral("ARMPW"), QStringLiteral("ARM"), QStringLiteral("KBOT"));
        addUnit(QStringLiteral("CORAK.fbi"), QStringLiteral("CORAK"), QStringLiteral("CORE"), QStringLiteral("KBOT"));
        startShell();
        auto *item = window()->findChild<QAction *>(QStringLiteral("mnuallunits"));
        QVERIFY(item);
        QCOMPARE(item->shortcut(), QKeySequence(Qt::Key_F6));
        // No table window exists before the first trigger.
        QVERIFY(!window()->unitTableWindow());
        item->trigger();
        UnitTableWindow *table = window()->unitTableWindow();
        QVERIFY(table && table->isVisible());
        // Both units are listed, though they belong to different races.
        QCOMPARE(table->tableView()->model()->rowCount(), 2);
        table->close();
        // The toolbar button opens the same window again.
        window()->findChild<QAction *>(QStringLiteral("Toolbar1AllUnits"))->trigger();
        // Closing keeps the window object: the toolbar action shows the same instance again.
        QCOMPARE(window()->unitTableWindow(), table);
        QVERIFY(table->isVisible());
    }

    void compareShowsTheUnitsTile()
    {
        addUnit("a1.fbi", "ARMA", "ARM", "KBOT");
        addUnit("b1.fbi", "CORB", "CORE", "B");
        addUnit("b2.fbi", "CORA", "CORE", "A");
        startShell();
        QVERIFY(window()->findChild<QAction *>(QStringLiteral("mnucompare")));
        QCOMPARE(window()->currentRace(), QStringLiteral("ARM"));
        // Any letter case, as the comparison's unit names.
        window()->showUnitTile(QStringLiteral("cora"));
        QCOMPARE(window()->currentRace(), QStringLiteral("CORE"));
        QCOMPARE(window()->categoryList()->currentItem()->text(0), QStringLiteral("A"));
        QCOMPARE(window()->categoryView()->shownUnits(), (QList<int>{2}));
    }

    void exitPaths()
    {
        startShell();
        QSignalSpy quit(m_shell.get(), &Shell::quitRequested);
        // ShowLoad is set to "0" after start, so that a write back to "1" by the exit path can be
        // seen.
        Settings::set(Settings::Key::ShowLoad, QStringLiteral("0"));
        // The toolbar's Exit does not write "showload".
        window()->findChild<QToolButton *>(QStringLiteral("Toolbar2Button9"))->click();
        QCOMPARE(quit.count(), 1);
        QCOMPARE(Settings::get(Settings::Key::ShowLoad), QStringLiteral("0"));

        // A new shell and a new spy for each path, because the previous exit already requested
        // quit.
        m_shell.reset();
        startShell();
        QSignalSpy quit2(m_shell.get(), &Shell::quitRequested);
        Settings::set(Settings::Key::ShowLoad, QStringLiteral("0"));
        // Unlike the toolbar's Exit, the menu's Exit writes ShowLoad "1".
        window()->findChild<QAction *>(QStringLiteral("mnuexi"))->trigger();
        QCOMPARE(quit2.count(), 1);
        QCOMPARE(Settings::get(Settings::Key::ShowLoad), QStringLiteral("1"));

        m_shell.reset();
        startShell();
        QSignalSpy quit3(m_shell.get(), &Shell::quitRequested);
        // Closing the window also requests quit.
        window()->close();
        QCOMPARE(quit3.count(), 1);
    }

    // A click on the category already selected builds its tiles again, so
    // that a changed option applies; a click on another one builds once.
    void categoryClickedAgain()
    {
        addUnit("a.fbi", "ARMA", "ARM", "KBOT");
        addUnit("b.fbi", "ARMB", "ARM", "KBOT");
        addUnit("c.fbi", "ARMC", "ARM", "TANK");
        startShell();
        QTreeWidget *list = window()->categoryList();
        CategoryView *view = window()->categoryView();
        // Without pictures and unlocking, the tiles are locked.
        QVERIFY(!view->tile(0)->picUnit->isEnabled());
        // The tests count tile builds by this signal's emissions.
        QSignalSpy builds(view, &CategoryView::loadingText);
        // Clicks the centre of the row in the viewport, so the click reaches the list as a user's
        // would, even on the current row.
        auto clickRow = [list](int row) {
            const QRect rect = list->visualItemRect(list->topLevelItem(row));
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
        };

        // The option is changed only in Settings. Clicking KBOT again rebuilds the tiles, which
        // must apply it and enable the first tile.
        Settings::set(Settings::Key::OverrideUnselectable, QStringLiteral("1"));
        clickRow(0); // KBOT, already selected
        QCOMPARE(builds.count(), 1);
        QCOMPARE(view->shownUnits(), (QList<int>{0, 1}));
        QVERIFY(view->tile(0)->picUnit->isEnabled());
        // Once unlocked, ARMA is marked included in UnitInfo.dat.
        QCOMPARE(Ini::read(m_dir->path() + "/UnitInfo.dat", "ARMA;", "IncludeMe"), QStringLiteral("1"));

        clickRow(1); // TANK
        QCOMPARE(builds.count(), 2);
        QCOMPARE(view->shownUnits(), QList<int>{2});
        // A second click on TANK, now current, builds a third time.
        clickRow(1);
        QCOMPARE(builds.count(), 3);
    }

    // The designed size, 9390 x 7785 twips, is the window's outer size.
    void startsAtTheDesignedOuterSize()
    {
        startShell();
        // Waits until the window is shown on screen before reading its outer size.
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QCOMPARE(window()->outerSizeTwips(), QSize(9390, 7785));
    }

    // A resize hides the hover rectangle only: the hovered tile's caption
    // stays emphasised.
    void resizeKeepsTheCaptionEmphasis()
    {
        addUnit("a.fbi", "ARMA", "ARM", "KBOT");
        addUnit("b.fbi", "ARMB", "ARM", "KBOT");
        addPicture("a");
        addPicture("b");
        startShell();
        CategoryView *view = window()->categoryView();
        // Hovering tile 0 both emphasises its caption and shows the frame.
        view->hoverTile(0);
        QVERIFY(view->tile(0)->emphasis());
        QVERIFY(view->hoverFrame()->isVisible());
        window()->resize(window()->width() + 40, window()->height() + 30);
        // doLayout() runs the layout for the new size at once.
        window()->doLayout();
        QVERIFY(!view->hoverFrame()->isVisible());
        QVERIFY(view->tile(0)->emphasis());
        QVERIFY(!view->tile(1)->emphasis());
    }

    // The splash window closes at the end of the unit table's build, before
    // the tiles of the first category are built.
    void splashClosesWhenTheTableIsBuilt()
    {
        addUnit("a.fbi", "ARMA", "ARM", "KBOT");
        // The shell is built by hand so that only the chooser hook is replaced. The hook gets the
        // window at start-up and connects to loadingText before any tiles exist.
        m_shell = std::make_unique<Shell>(DataFolder(m_dir->path()));
        QStringList splashAtTiles;
        m_shell->hooks().startupChooser = [&splashAtTiles](MainWindow &w) {
            // At each tile build, records the object names of the visible top-level windows that
            // are the main window's children, joined by commas.
            QObject::connect(w.categoryView(), &CategoryView::loadingText, &w, [&splashAtTiles, &w] {
                QStringList open;
                for (QWidget *child : w.findChildren<QWidget *>()) {
                    if (child->isWindow() && child->isVisible())
                        open.append(child->objectName());
                }
                splashAtTiles.append(open.join(QLatin1Char(',')));
            });
            return true;
        };
        m_shell->start();
        // One build with no such window open gives one empty string.
        QCOMPARE(splashAtTiles, QStringList{QString()});
        // With one unit file, progress was set once, at 0 of 1.
        QCOMPARE(window()->splashProgress(), (QList<QPair<int, int>>{{0, 1}}));
    }

    // At start-up without a current profile, Cancel in the AI properties
    // leaves no profile current and the window opens.
    void propertiesCancelledAtStartUp()
    {
        addUnit("a.fbi", "ARMA", "ARM", "KBOT");
        m_shell = std::make_unique<Shell>(DataFolder(m_dir->path()));
        // Instead of recording, the properties hook opens the real AI properties dialog with
        // argument true.
        m_shell->hooks().aiProperties = [](MainWindow &w) { w.showAiProperties(true); };
        bool hadCancel = false;
        // Types a name, then presses Command2 if it exists. The other branch fills every box and
        // confirms so that the dialog still closes, and hadCancel then fails the test.
        whenModal<AIPropertiesDialog>([&hadCancel](AIPropertiesDialog *dialog) {
            dialog->findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(QStringLiteral("Rush"));
            if (auto *cancel = dialog->findChild<QPushButton *>(QStringLiteral("Command2"))) {
                hadCancel = true;
                cancel->click();
            } else {
                // Nothing else would close it: fill it in and confirm.
                for (const char *box : {"Text2", "Text3", "Text4"})
                    dialog->findChild<QLineEdit *>(QString::fromLatin1(box))->setText(QStringLiteral("x"));
                dialog->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
            }
        });
        m_shell->start();
        QVERIFY(hadCancel);
        QVERIFY(window()->isVisible());
        // Cancel leaves no profile: LastProfile is empty, saving is off in the menu and the
        // toolbar, there is no file for the typed name, and AIName is empty.
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QString());
        QVERIFY(!window()->findChild<QAction *>(QStringLiteral("mnusave"))->isEnabled());
        QVERIFY(!window()->findChild<QToolButton *>(QStringLiteral("Toolbar2Button5"))->isEnabled());
        QCOMPARE(window()->windowTitle(), QStringLiteral("Total Annihilation Tactiko v2.5a"));
        QVERIFY(!QFileInfo::exists(m_dir->path() + QStringLiteral("/profiles/Rush.dat")));
        QCOMPARE(m_shell->aiState().AIName, QString());
        // No message box was shown.
        QCOMPARE(MessageBox::takeLog(), QStringList());
    }

    // An export leaves the category list as it was, so a second one writes
    // the same text: no race gets a heading of another race's category. A
    // UnitName of two unit files is written once, and the preview names it
    // and the unit without a race that the text leaves out.
    void exportTwiceFromTheWindow()
    {
        // d.fbi repeats a.fbi's UnitName and e.fbi has an empty Side. Every file gets a picture,
        // so no tile is locked.
        addUnit("a.fbi", "ARMA", "ARM", "KBOT");
        addUnit("b.fbi", "CORB", "CORE", "TOWER");
        addUnit("c.fbi", "ARMC", "ARM", "TANK");
        addUnit("d.fbi", "ARMA", "ARM", "KBOT"); // the UnitName of a.fbi
        addUnit("e.fbi", "LOST", "", "KBOT"); // no Side
        for (const char *file : { "a", "b", "c", "d", "e" })
            addPicture(QString::fromLatin1(file));
        startShell();
        // LOST, which has no race, adds no category: ARM's list stays KBOT, TANK.
        QCOMPARE(window()->categoryNames(), (QStringList { "KBOT", "TANK" }));

        QStringList texts;
        QList<QStringList> notes;
        QList<bool> notesShown;
        // Handlers are armed again on each pass, one for each of the three dialogs an export
        // opens: properties, options and preview.
        for (int pass = 0; pass < 2; ++pass) {
            whenModal<AIPropertiesDialog>([](AIPropertiesDialog *d) {
                // All four boxes get "Rush" before Command1 confirms.
                for (const char *box : { "Text1", "Text2", "Text3", "Text4" })
                    d->findChild<QLineEdit *>(QString::fromLatin1(box))->setText(QStringLiteral("Rush"));
                d->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
            });
            whenModal<ExportOptionsDialog>([](ExportOptionsDialog *d) {
                // Check3 is ticked in both passes, so both exports run with the same options.
                d->findChild<QCheckBox *>(QStringLiteral("Check3"))->setChecked(true);
                d->findChild<QPushButton *>(QStringLiteral("Command1"))->click();
            });
            // Captures the preview's text, its notes and whether the notes box shows, then closes
            // the preview.
            whenModal<AIPreviewDialog>([&](AIPreviewDialog *d) {
                // Without the date line, which may change between the two.
                QStringList lines = d->text().split(QLatin1Char('\n'));
                lines.removeAt(1);
                texts.append(lines.join(QLatin1Char('\n')));
                notes.append(d->exportNotes());
                notesShown.append(!d->findChild<QPlainTextEdit *>(QStringLiteral("txtExportNotes"))->isHidden());
                d->findChild<QPushButton *>(QStringLiteral("cmdclose"))->click();
            });
            window()->exportAiText();
            // The category list must be unchanged after each export; a changed list would give the
            // second pass different headings.
            QCOMPARE(window()->categoryNames(), (QStringList { "KBOT", "TANK" }));
        }
        QCOMPARE(texts.size(), 2);
        // Apart from the removed line, both passes must write identical text.
        QCOMPARE(texts.at(1), texts.at(0));
        QVERIFY2(texts.at(1).endsWith(QStringLiteral("plan hard\n\n\n\n// ARM\n\n\n// KBOT\nlimit ARMA 0\n\n// TANK\n"
                                                     "limit ARMC 0\n\n\n// CORE\n\n\n// TOWER\nlimit CORB 0\n")),
            qPrintable(texts.at(1)));
        // ARMA is counted exactly twice in the text, and LOST not at all.
        QCOMPARE(texts.at(1).count(QStringLiteral("ARMA")), 2);
        QCOMPARE(texts.at(1).count(QStringLiteral("LOST")), 0);
        const QStringList expected { QStringLiteral(
                                         "UnitName ARMA is used by 2 unit files: written once, from a.fbi (the "
                                         "first, which the game uses); left out: d.fbi."),
            QStringLiteral("Left out, 1 unit without a race: LOST.") };
        // Each pass gives the same two notes, and the notes box shows both times.
        QCOMPARE(notes, (QList<QStringList> { expected, expected }));
        QCOMPARE(notesShown, (QList<bool> { true, true }));
        QCOMPARE(MessageBox::takeLog(), QStringList());
    }

    // The window opens as it was left: size, splitter, race, category and
    // the tiles' scroll position, after a restart and at the next start.
    void windowStateSurvivesRestartAndNextStart()
    {
        // Eight CORE units of class B give a scroll range of at least 200. One A unit makes a
        // second CORE category.
        addUnit("a.fbi", "ARMA", "ARM", "KBOT");
        for (int i = 0; i < 8; ++i)
            addUnit(QStringLiteral("c%1.fbi").arg(i), QStringLiteral("CORB%1").arg(i), "CORE", "B");
        addUnit("d.fbi", "CORX", "CORE", "A");
        Settings::set(Settings::Key::LastProfile, QStringLiteral("Mine"));
        startShell();
        MainWindow *w = window();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // Every remembered value is changed from its start: size, splitter, race, category and
        // scroll position.
        w->resize(700, 560);
        // Dragging the bar 30 pixels moves the splitter off its start value, 2505 - 60 = 2445
        // twips.
        QTest::mousePress(w->splitter(), Qt::LeftButton, {}, QPoint(1, 5));
        QTest::mouseMove(w->splitter(), QPoint(31, 5));
        QTest::mouseRelease(w->splitter(), Qt::LeftButton, {}, QPoint(31, 5));
        const int splitter = w->splitterLeftTwips();
        QVERIFY(splitter != 2505 - 60);
        w->raceList()->setCurrentIndex(1);
        w->raceChosen();
        QCOMPARE(w->categoryNames(), (QStringList{"B", "A"}));
        w->categoryList()->setCurrentItem(w->categoryList()->topLevelItem(0));
        // Lets the new tiles lay out so that the scroll bar has its range.
        QTest::qWait(0);
        QScrollBar *bar = w->categoryView()->scrollBar();
        QVERIFY(bar->maximum() >= 200);
        bar->setValue(200);

        // Both paths must restore the same state. restart() rebuilds the window inside this shell;
        // the next start goes through exitProgram(true) and a new Shell, so the values cannot come
        // from the old window.
        for (const char *how : {"restart", "next start"}) {
            if (QByteArray(how) == "restart") {
                Settings::set(Settings::Key::ShowLoad, QStringLiteral("0"));
                MainWindow *old = window();
                m_shell->restart();
                QTRY_VERIFY(window() && window() != old);
            } else {
                m_shell->exitProgram(true);
                m_shell.reset();
                startShell();
            }
            w = window();
            QVERIFY2(QTest::qWaitForWindowExposed(w), how);
            QCOMPARE(w->size(), QSize(700, 560));
            QCOMPARE(w->splitterLeftTwips(), splitter);
            QCOMPARE(w->currentRace(), QStringLiteral("CORE"));
            QCOMPARE(w->categoryList()->currentItem()->text(0), QStringLiteral("B"));
            // Eight tiles, one for each B unit: category B's tiles were built, not just selected.
            QCOMPARE(w->categoryView()->tileCount(), 8);
            QCOMPARE(w->categoryView()->scrollBar()->value(), 200);
        }
    }

    // The All Units window opens again with its size and place after a
    // restart and at the next start; closed by the user, it stays closed.
    void allUnitsWindowSurvivesRestartAndNextStart()
    {
        addUnit("a.fbi", "ARMA", "ARM", "KBOT");
        Settings::set(Settings::Key::LastProfile, QStringLiteral("Mine"));
        startShell();
        // The All Units window starts closed, and Settings say so.
        QCOMPARE(Settings::get(Settings::Key::AllUnitsOpen), QStringLiteral("0"));
        window()->showAllUnits();
        UnitTableWindow *table = window()->unitTableWindow();
        QVERIFY(QTest::qWaitForWindowExposed(table));
        // Size and place are set while the window is shown, then read back.
        table->resize(640, 380);
        table->move(40, 50);
        const QPoint place = table->pos();
        // The size the window took: a system whose fonts make the table's
        // smallest size wider than asked keeps that.
        const QSize size = table->size();

        for (const char *how : { "restart", "next start" }) {
            if (QByteArray(how) == "restart") {
                Settings::set(Settings::Key::ShowLoad, QStringLiteral("0"));
                MainWindow *old = window();
                m_shell->restart();
                QTRY_VERIFY(window() && window() != old);
            } else {
                m_shell->exitProgram(true);
                m_shell.reset();
                startShell();
            }
            // Opened again without a call, because it was open when the previous window went away.
            table = window()->unitTableWindow();
            QVERIFY2(table && table->isVisible(), how);
            QVERIFY(QTest::qWaitForWindowExposed(table));
            QCOMPARE(table->size(), size);
            QCOMPARE(table->pos(), place);
            QCOMPARE(table->tableView()->model()->rowCount(), 1);
        }

        // A user's close sets AllUnitsOpen to "0", so the next start opens no table window.
        table->close();
        QCOMPARE(Settings::get(Settings::Key::AllUnitsOpen), QStringLiteral("0"));
        m_shell->exitProgram(true);
        m_shell.reset();
        startShell();
        QVERIFY(!window()->unitTableWindow());
        // Opened again, it takes its remembered size.
        window()->showAllUnits();
        // Opened by hand, it still takes the remembered size.
        QCOMPARE(window()->unitTableWindow()->size(), size);
    }

    // A remembered race or category that is gone falls back to the first.
    void rememberedRaceOrCategoryGone_data()
    {
        QTest::addColumn<QString>("race");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QString>("openRace");
        QTest::addColumn<QString>("openCategory");
        // A gone race opens the first race, ARM, with its first category, KBOT; a gone category
        // opens CORE's first, B; when both exist they open as remembered.
        QTest::newRow("race gone") << "GONE" << "A" << "ARM" << "KBOT";
        QTest::newRow("category gone") << "CORE" << "GONE" << "CORE" << "B";
        QTest::newRow("both there") << "CORE" << "A" << "CORE" << "A";
    }

    void rememberedRaceOrCategoryGone()
    {
        QFETCH(QString, race);
        QFETCH(QString, category);
        QFETCH(QString, openRace);
        QFETCH(QString, openCategory);
        addUnit("a.fbi", "ARMA", "ARM", "KBOT");
        addUnit("b.fbi", "CORB", "CORE", "B");
        addUnit("c.fbi", "CORA", "CORE", "A");
        Settings::set(Settings::Key::LastProfile, QStringLiteral("Mine"));
        // Race and category are set before start, as a previous run would leave them.
        Settings::set(Settings::Key::WindowRace, race);
        Settings::set(Settings::Key::WindowCategory, category);
        startShell();
        QCOMPARE(window()->currentRace(), openRace);
        QCOMPARE(window()->categoryList()->currentItem()->text(0), openCategory);
    }

    // The title ends in " *" while the unit database file differs from the
    // current profile's file; Save clears it and says where it wrote.
    void unsavedMarkAndSave()
    {
        addUnit("a.fbi", "ARMA", "ARM", "KBOT");
        addPicture("a");
        Settings::set(Settings::Key::LastProfile, QStringLiteral("Mine"));
        startShell();
        const QString title = QStringLiteral("Total Annihilation Tactiko v2.5a - Mine");
        // Saving first makes UnitInfo.dat and the profile's file equal, so the title starts
        // unmarked.
        window()->saveProfile();
        QCOMPARE(window()->windowTitle(), title);
        const QString profile = QDir::toNativeSeparators(m_dir->path() + QStringLiteral("/profiles/Mine.dat"));
        // Status panel 1 names the profile and the native path of profiles/Mine.dat.
        QCOMPARE(window()->statusPanel(1)->text(), QStringLiteral("Profile \"Mine\" saved to ") + profile);

        // Moving ARMA's weight slider changes UnitInfo.dat; QTRY_COMPARE waits for the mark to
        // appear.
        window()->categoryView()->tile(0)->sldUnitWeight->setValue(30);
        QTRY_COMPARE(window()->windowTitle(), title + QStringLiteral(" *"));
        // Saving through the menu stores 30 in Mine.dat and clears the mark.
        window()->findChild<QAction *>(QStringLiteral("mnusave"))->trigger();
        QCOMPARE(window()->windowTitle(), title);
        // Back to the saved value: no difference, no mark.
        window()->categoryView()->tile(0)->sldUnitWeight->setValue(20);
        QTRY_COMPARE(window()->windowTitle(), title + QStringLiteral(" *"));
        // 30 is the value just saved, so setting it again removes the mark.
        window()->categoryView()->tile(0)->sldUnitWeight->setValue(30);
        QTRY_COMPARE(window()->windowTitle(), title);
    }

    // The mark compares the values of the two files, not their bytes: a
    // write that changes no value leaves it off.
    void unsavedMarkComparesValues_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("marked");
        // The change column has three forms: "export options" with an optional third word runs the
        // options dialog's own write; a leading '+' appends the rest to the file; "old>new"
        // replaces the bytes old with new.
        QTest::newRow("the export's empty global weights") << "export options" << false;
        QTest::newRow("a number spelt anew") << "Weight=0\r\n>Weight = 0.0\r\n" << false;
        QTest::newRow("a global weight") << "export options 5" << true;
        QTest::newRow("a weight") << "Weight=0\r\n>Weight=5\r\n" << true;
        QTest::newRow("the AI description") << "+[AIProperties]\r\nDescription=fast\r\n" << true;
    }

    void unsavedMarkComparesValues()
    {
        QFETCH(QString, change);
        QFETCH(bool, marked);
        addUnit("a.fbi", "ARMA", "ARM", "KBOT");
        addPicture("a");
        Settings::set(Settings::Key::LastProfile, QStringLiteral("Mine"));
        startShell();
        window()->saveProfile();
        const QString title = QStringLiteral("Total Annihilation Tactiko v2.5a - Mine");
        QCOMPARE(window()->windowTitle(), title);
        const QString unitInfo = m_dir->path() + QStringLiteral("/UnitInfo.dat");
        const QByteArray saved = readFile(unitInfo);
        if (change.startsWith(QLatin1String("export options"))) {
            // The dialog's own write of its eleven boxes, as every export makes it.
            ExportOptionsDialog options(unitInfo, window());
            options.history = m_shell->history();
            // section(' ', 2) is the third word: empty for "export options", "5" for "export
            // options 5".
            options.findChild<QLineEdit *>(QStringLiteral("Text1"))->setText(change.section(QLatin1Char(' '), 2));
            options.saveAdditionalWeights();
        } else if (change.startsWith(QLatin1Char('+'))) {
            writeFile(unitInfo, saved + change.mid(1).toLatin1());
        } else {
            QByteArray bytes = saved;
            // The old text must be present, or the replace would change nothing.
            QVERIFY(bytes.contains(change.section(QLatin1Char('>'), 0, 0).toLatin1()));
            writeFile(unitInfo,
                bytes.replace(
                    change.section(QLatin1Char('>'), 0, 0).toLatin1(), change.section(QLatin1Char('>'), 1).toLatin1()));
        }
        // Every row changes the file's bytes, so an unmarked title shows that the comparison goes
        // by values.
        QVERIFY(readFile(unitInfo) != saved);
        // Called directly because the file was changed behind the window's back.
        window()->updateModifiedMark();
        QCOMPARE(window()->windowTitle(), marked ? title + QStringLiteral(" *") : title);
        // Exit asks only when the mark is on.
        QSignalSpy quit(m_shell.get(), &Shell::quitRequested);
        // The log is emptied first, so that only the exit question, if asked, is counted.
        MessageBox::takeLog();
        MessageBox::queueAnswer(QMessageBox::Discard);
        window()->findChild<QAction *>(QStringLiteral("mnuexi"))->trigger();
        QCOMPARE(MessageBox::takeLog().size(), marked ? 1 : 0);
        // Exit quits in every row, whether or not it asked.
        QCOMPARE(quit.count(), 1);
    }

    // The exit question's buttons carry Alt letters.
    void exitQuestionHasAltLetters()
    {
        addUnit("a.fbi", "ARMA", "ARM", "KBOT");
        addPicture("a");
        Settings::set(Settings::Key::LastProfile, QStringLiteral("Mine"));
        startShell();
        window()->saveProfile();
        window()->categoryView()->tile(0)->sldUnitWeight->setValue(40);
        // With test mode off, a real QMessageBox opens and its button texts can be read; test mode
        // is turned back on after.
        MessageBox::setTestMode(false);
        QStringList captions;
        whenModal<QMessageBox>([&captions](QMessageBox *box) {
            for (QMessageBox::StandardButton button : { QMessageBox::Save, QMessageBox::Discard, QMessageBox::Cancel })
                captions.append(box->button(button) ? box->button(button)->text() : QString());
            box->button(QMessageBox::Cancel)->click();
        });
        // Cancel means the exit must not go ahead.
        QVERIFY(!window()->maySaveBeforeExit());
        MessageBox::setTestMode(true);
        // Each caption has '&' before its first letter, the Alt letter.
        QCOMPARE(captions, (QStringList { "&Save", "&Discard", "&Cancel" }));
    }

    // Exit with unsaved values asks Save / Discard / Cancel.
    void exitAsksToSave_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("quits");
        QTest::addColumn<QString>("savedWeight");
        // Only Save writes 40 into profiles/Mine.dat; Discard and Cancel leave the 0 saved before,
        // and only Cancel keeps the program running.
        QTest::newRow("Save") << int(QMessageBox::Save) << true << "40";
        QTest::newRow("Discard") << int(QMessageBox::Discard) << true << "0";
        QTest::newRow("Cancel") << int(QMessageBox::Cancel) << false << "0";
    }

    void exitAsksToSave()
    {
        QFETCH(int, answer);
        QFETCH(bool, quits);
        QFETCH(QString, savedWeight);
        addUnit("a.fbi", "ARMA", "ARM", "KBOT");
        addPicture("a");
        Settings::set(Settings::Key::LastProfile, QStringLiteral("Mine"));
        startShell();
        window()->saveProfile();
        window()->categoryView()->tile(0)->sldUnitWeight->setValue(40);
        QSignalSpy quit(m_shell.get(), &Shell::quitRequested);
        MessageBox::takeLog();
        // The queued answer replies to the save question that the menu's Exit asks.
        MessageBox::queueAnswer(QMessageBox::StandardButton(answer));
        window()->findChild<QAction *>(QStringLiteral("mnuexi"))->trigger();
        const QStringList log = MessageBox::takeLog();
        QCOMPARE(log.size(), 1);
        QVERIFY(log.first().contains(QStringLiteral("Save them before you exit?")));
        QCOMPARE(quit.count(), quits ? 1 : 0);
        QCOMPARE(Ini::read(m_dir->path() + QStringLiteral("/profiles/Mine.dat"), QStringLiteral("ARMA;"),
                           QStringLiteral("Weight")),
                 savedWeight);
        // Nothing to save: no question.
        if (!quits) {
            // After Cancel the program still runs; saving now leaves nothing unsaved, so closing
            // quits without asking.
            window()->saveProfile();
            window()->close();
            QCOMPARE(MessageBox::takeLog(), QStringList());
            QCOMPARE(quit.count(), 1);
        }
    }

    // The dialog names the unit and its category, which starts selected.
    void changeCategoryDialogNamesTheUnit()
    {
        addUnit("a.fbi", "ARMA", "ARM", "KBOT");
        addUnit("c.fbi", "ARMC", "ARM", "TANK");
        startShell();
        QString label;
        QString selected;
        whenModal<ChangeCategoriesDialog>([&](ChangeCategoriesDialog *dialog) {
            label = dialog->findChild<QLabel *>(QStringLiteral("lblUnit"))->text();
            selected = dialog->findChild<QComboBox *>(QStringLiteral("Combo1"))->currentText();
            dialog->findChild<QPushButton *>(QStringLiteral("cmdCancel"))->click();
        });
        // Moves ARMC, table row 1; the handler reads the dialog and cancels.
        window()->moveUnit(1);
        QCOMPARE(label, QStringLiteral("Move armc from category TANK to:"));
        QCOMPARE(selected, QStringLiteral("TANK"));
    }

    void moveUnitSaysWhatItWrote()
    {
        addUnit("a.fbi", "ARMA", "ARM", "KBOT");
        startShell();
        answerCategoryDialog(QStringLiteral("SHIP"));
        window()->moveUnit(0);
        // Status panel 1 names the new category and the unit file with native separators.
        QCOMPARE(window()->statusPanel(1)->text(),
                 QStringLiteral("Moved to category SHIP, in ") + QDir::toNativeSeparators(unitsDir() + "/a.fbi"));
    }

    // After a category is opened from the list, the list keeps the focus.
    void categoryListKeepsTheFocus()
    {
        addUnit("a.fbi", "ARMA", "ARM", "KBOT");
        addUnit("c.fbi", "ARMC", "ARM", "TANK");
        addUnit("d.fbi", "ARMD", "ARM", "VTOL");
        startShell();
        window()->activateWindow();
        // The window must be active before keyboard focus and key clicks can be checked.
        QVERIFY(QTest::qWaitForWindowActive(window()));
        QTreeWidget *list = window()->categoryList();
        list->setFocus(Qt::MouseFocusReason);
        // Selecting TANK opens it; the list must still have focus so that the Down key reaches it.
        list->setCurrentItem(list->topLevelItem(1));
        QVERIFY(list->hasFocus());
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentItem()->text(0), QStringLiteral("VTOL"));
        QVERIFY(list->hasFocus());
        // VTOL's only unit, ARMD, is row 2.
        QCOMPARE(window()->categoryView()->shownUnits(), QList<int>{2});
    }

    // Every toolbar button says what it does.
    void toolbarTooltips()
    {
        startShell();
        const auto bars = window()->findChildren<QToolBar *>();
        // At least three toolbars are expected.
        QVERIFY(bars.size() >= 3);
        for (QToolBar *bar : bars) {
            for (QAction *action : bar->actions()) {
                if (action->isSeparator())
                    continue;
                // Uses the button's tooltip where the action has a widget, otherwise the action's
                // own.
                QWidget *button = bar->widgetForAction(action);
                QVERIFY2(!(button ? button->toolTip() : action->toolTip()).isEmpty(),
                         qPrintable(bar->objectName() + QLatin1Char(' ') + action->objectName()));
            }
        }
        const QString dontBuild = window()->findChild<QAction *>(QStringLiteral("Toolbar3Button3"))->toolTip();
        QVERIFY(dontBuild.startsWith(QStringLiteral("Don't Build")));
    }

    void layoutAndSplitter()
    {
        startShell();
        MainWindow *w = window();
        // The designed outer size, 9390 x 7785 twips.
        w->resize(626 - (w->frameGeometry().width() - w->width()), 519 - (w->frameGeometry().height() - w->height()));
        // The resize asks for outer 626 x 519 pixels by subtracting the frame from the client
        // size; at 15 twips per pixel that is 9390 x 7785. The zero wait lets the resize take
        // effect.
        QTest::qWait(0);
        QCOMPARE(w->outerSizeTwips(), QSize(9390, 7785));
        w->doLayout();
        // 167 px is (2445 + 60 + 7) / 15 = 2512 / 15 with integer division; the same formula is
        // checked below for the dragged splitter.
        QCOMPARE(w->findChild<QWidget *>(QStringLiteral("picUnitCat"))->width(), 167);
        // The header strip (9390 - 150 twips = 616 px) keeps its icon at the right end.
        QCOMPARE(w->headerStrip()->width(), 616);
        QCOMPARE(w->headerStrip()->icon()->x(), 616 - 32);
        // Column 508 is white, matching gradientLevel reaching 255 at 508 with step 2.
        QCOMPARE(w->headerStrip()->gradient().pixel(508, 0), qRgb(255, 255, 255));

        // Dragging far left and far right stops at the limits.
        SplitterBar *bar = w->splitter();
        // The press at x 1 starts a drag; the moves to -400 and 600 go far past both ends.
        QTest::mousePress(bar, Qt::LeftButton, {}, QPoint(1, 5));
        QTest::mouseMove(bar, QPoint(-400, 5));
        QCOMPARE(w->splitterLeftTwips(), 1500);
        QTest::mouseMove(bar, QPoint(600, 5));
        QCOMPARE(w->splitterLeftTwips(), 5524); // 9390 / 1.7
        QTest::mouseRelease(bar, Qt::LeftButton, {}, QPoint(1, 5));
        // (5524 + 60 + 7) / 15 = 5591 / 15, which is 372 px with integer division.
        QCOMPARE(w->findChild<QWidget *>(QStringLiteral("picUnitCat"))->width(), (5524 + 60 + 7) / 15);

        // The window stops at its minimum size, where the category list and
        // one whole column of tiles still show.
        addUnit("a.fbi", "ARMA", "ARM", "KBOT");
        // Restarted with one unit, so there is a tile to check at the minimum size.
        m_shell.reset();
        startShell();
        w = window();
        // 120 x 200 is below the minimum; the window must end up at exactly its minimumSize.
        w->resize(120, 200);
        QTest::qWait(0);
        w->doLayout();
        QVERIFY(w->width() >= 120 && w->height() >= 200);
        QCOMPARE(w->size(), w->minimumSize());
        CategoryView *view = w->categoryView();
        QVERIFY(view->isVisible());
        // With no horizontal scroll bar and the first tile fully inside the view, one whole column
        // fits; on failure the message prints the view's size.
        QVERIFY2(!view->horizontalScrollBar()->isVisible(),
                 qPrintable(QStringLiteral("%1 x %2").arg(view->width()).arg(view->height())));
        const UnitTile *t = view->tile(0);
        const QRect tile(t->mapTo(view, QPoint(0, 0)), t->size());
        QVERIFY2(QRect(QPoint(0, 0), view->size()).contains(tile), "the tile is cut off");
        QVERIFY(w->categoryList()->width() > 0 && w->categoryList()->height() > 0);

        // A strip too narrow for a gradient keeps its background; the
        // window's minimum keeps its own strip wider than that.
        QVERIFY(!w->headerStrip()->gradient().isNull());
        // A standalone strip 120 px wide, less than the 128 at which gradientStep first returns a
        // nonzero step; drawGradient leaves the gradient null at this width.
        HeaderStrip narrow;
        narrow.resize(120, 27);
        narrow.drawGradient();
        QVERIFY(narrow.gradient().isNull());
    }
};

// QTEST_MAIN creates a QApplication, which these widget tests need; the layout test's guiless main
// does not create one.
QTEST_MAIN(TestMainWindow)
#include "tst_mainwindow.moc"
