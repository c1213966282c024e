// SPDX-License-Identifier: GPL-3.0-or-later
#include "aiscript/widgets/exportoptionsdialog.h"
#include "app/widgets/mainwindow.h"
#include "app/widgets/shell.h"
#include "common/settings.h"
#include "common/widgets/filedialog.h"
#include "common/widgets/messagebox.h"
#include "editor/core/undohistory.h"
#include "editor/widgets/categoryview.h"
#include "editor/widgets/unittablewindow.h"
#include "editor/widgets/unittile.h"
#include "support/testsupport.h"
#include "support/windowtest.h"
#include "unitdb/core/inifile.h"
#include "unitdb/widgets/changecategoriesdialog.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QUndoStack>
#include <QUndoView>

using namespace Tactiko;
using TestSupport::readFile;
using TestSupport::unitFileText;
using TestSupport::writeFile;

// The main window's undo and redo, on a small data folder whose units all
// have pictures (so that every tile can be edited).
class TestUndo : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    // The shell owns the main window and the undo history. It is reset in cleanup before
    // WindowTest::cleanup runs.
    std::unique_ptr<Shell> m_shell;

    QString unitInfo() const { return m_dir->path() + QStringLiteral("/UnitInfo.dat"); }
    QString unitFile(const QString &file) const { return m_dir->path() + QStringLiteral("/units/") + file; }
    void addUnit(const QString &file, const QString &unitName, const QString &tedClass)
    {
        // The unit's lower-case name and the side "ARM" go into the file next to tedClass, its
        // category.
        writeFile(unitFile(file + QStringLiteral(".fbi")),
            unitFileText(unitName, unitName.toLower(), QStringLiteral("ARM"), tedClass, QStringLiteral("d")));
        // A 96×96 picture is saved under the file's base name; per the class comment, only units
        // with a picture get editable tiles.
        QImage picture(96, 96, QImage::Format_RGB32);
        picture.fill(qRgb(10, 200, 30));
        QDir().mkpath(m_dir->path() + QStringLiteral("/unitpics/converted"));
        // A failed QVERIFY in a helper returns only from the helper, but the test is still marked
        // failed.
        QVERIFY(picture.save(m_dir->path() + QStringLiteral("/unitpics/converted/") + file + QStringLiteral(".bmp")));
    }
    MainWindow *window() const { return m_shell->mainWindow(); }
    QUndoStack *stack() const { return m_shell->history()->stack(); }
    // The index counts the tiles in the category view's current list, not the units of the table.
    UnitTile *tile(int i) const { return window()->categoryView()->tile(i); }
    void start()
    {
        // These are written before the shell starts so every run begins from the same settings.
        // "Mine" is the profile that undoing an import or load must restore.
        Settings::set(Settings::Key::LastProfile, QStringLiteral("Mine"));
        Settings::set(Settings::Key::ShowLoad, QStringLiteral("0"));
        Settings::set(Settings::Key::UnitMaxWeight, QStringLiteral("10"));
        Settings::set(Settings::Key::UnitMaxLimit, QStringLiteral("50"));
        m_shell = std::make_unique<Shell>(DataFolder(m_dir->path()));
        // The hook returns true without showing the start-up chooser, so start() never waits on a
        // modal dialog. undoRestarts replaces it later to count calls.
        m_shell->hooks().startupChooser = [](MainWindow &) { return true; };
        m_shell->start();
        QVERIFY(window());
    }
    // A drag of a slider as the mouse makes it: pressed, moved, released.
    static void drag(QSlider *slider, const QList<int> &values)
    {
        // Holding the slider down while the values change makes them one drag. The history merges
        // them into one step, so values 3, 8 and 15 give a stack count of 1.
        slider->setSliderDown(true);
        for (int v : values)
            slider->setValue(v);
        slider->setSliderDown(false);
    }
    void restartAndWait()
    {
        // Whole-file commands replace the main window later, from the event loop. QTRY_VERIFY
        // keeps processing events until a window other than the one captured here exists, or its
        // timeout runs out.
        MainWindow *old = window();
        QTRY_VERIFY(window() && window() != old);
    }

private slots:
    void initTestCase() { TestSupport::WindowTest::initTestCase(); }
    void init()
    {
        TestSupport::WindowTest::init();
        // Units a, b and c are KBOT and t is TANK. KBOT therefore shows three tiles (0 to 2), and
        // the table has four units.
        m_dir = TestSupport::temporaryFolder();
        addUnit(QStringLiteral("a"), QStringLiteral("ARMA"), QStringLiteral("KBOT"));
        addUnit(QStringLiteral("b"), QStringLiteral("ARMB"), QStringLiteral("KBOT"));
        addUnit(QStringLiteral("c"), QStringLiteral("ARMC"), QStringLiteral("KBOT"));
        addUnit(QStringLiteral("t"), QStringLiteral("ARMT"), QStringLiteral("TANK"));
    }
    void cleanup()
    {
        // The shell goes first so that its windows are gone before the shared window cleanup.
        m_shell.reset();
        TestSupport::WindowTest::cleanup();
    }

    // The menu items name the step; a drag is one step, undone to the file's
    // exact old bytes and redone to the new ones.
    void sliderDragUndoAndRedo()
    {
        start();
        const QByteArray before = readFile(unitInfo());
        QAction *undo = window()->undoAction();
        // A fresh start has an empty stack, so there is nothing to undo.
        QCOMPARE(undo->isEnabled(), false);
        QCOMPARE(undo->shortcut(), QKeySequence(Qt::ALT | Qt::Key_Backspace));
        QCOMPARE(window()->redoAction()->shortcut(), QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Backspace));

        // Tile 1 is ARMB, the second KBOT unit.
        drag(tile(1)->sldUnitWeight, { 3, 8, 15 });
        const QByteArray after = readFile(unitInfo());
        QVERIFY(after != before);
        QCOMPARE(stack()->count(), 1);
        QCOMPARE(undo->text(), QStringLiteral("&Undo weight of ARMB"));

        undo->trigger();
        // Undo restores the exact earlier bytes of UnitInfo.dat and moves the slider back to 0.
        QCOMPARE(readFile(unitInfo()), before);
        QCOMPARE(tile(1)->sldUnitWeight->value(), 0);
        QCOMPARE(window()->redoAction()->text(), QStringLiteral("&Redo weight of ARMB"));
        window()->redoAction()->trigger();
        QCOMPARE(readFile(unitInfo()), after);
        QCOMPARE(tile(1)->sldUnitWeight->value(), 15);

        // Key presses on a slider run together too; another slider is a new step.
        QTest::keyClick(tile(1)->sldUnitLimit, Qt::Key_Down); // down the slider: more
        QTest::keyClick(tile(1)->sldUnitLimit, Qt::Key_Down); // down the slider: more
        // Two key presses give value 2 but only one new step, so the count is 2: the drag plus the
        // limit step.
        QCOMPARE(tile(1)->sldUnitLimit->value(), 2);
        QCOMPARE(stack()->count(), 2);
        QCOMPARE(stack()->undoText(), QStringLiteral("limit of ARMB"));
    }

    void dontBuildAllIsOneStep()
    {
        start();
        const QByteArray before = readFile(unitInfo());
        // The third action of the toolbar is the one the expected undo text names "Don't Build
        // all".
        window()->findChild<QToolBar *>(QStringLiteral("Toolbar3"))->actions().at(2)->trigger();
        // Only the three KBOT tiles are shown, which matches "(3 units)" in the step text.
        for (int i = 0; i < 3; ++i)
            QVERIFY(tile(i)->chkDontBuildThisUnit->isChecked());
        QCOMPARE(stack()->count(), 1);
        QCOMPARE(window()->undoAction()->text(), QStringLiteral("&Undo Don't Build all (3 units)"));
        window()->undoAction()->trigger();
        QCOMPARE(readFile(unitInfo()), before);
        for (int i = 0; i < 3; ++i) {
            // Undo checks the Build box again and hides lnBuild on every tile.
            QVERIFY(tile(i)->chkBuildThisUnit->isChecked());
            QVERIFY(!tile(i)->lnBuild->isVisible());
        }
    }

    // Undoing a move gives the unit file back and the unit its category.
    void moveUndone()
    {
        start();
        const QByteArray unitBytes = readFile(unitFile(QStringLiteral("a.fbi")));
        // moveUnit runs the dialog modally. This zero-delay timer fires inside the dialog's own
        // event loop, sets the category to SHIP and presses OK. testScope() is the context object,
        // so the call is dropped if the scope is gone.
        QTimer::singleShot(0, TestSupport::testScope(), [] {
            auto *dialog = qobject_cast<ChangeCategoriesDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            dialog->findChild<QComboBox *>(QStringLiteral("Combo1"))->setEditText(QStringLiteral("SHIP"));
            dialog->findChild<QPushButton *>(QStringLiteral("cmdOk"))->click();
        });
        window()->moveUnit(0);
        // The stored category gets a trailing ';'.
        QCOMPARE(m_shell->table().at(0).TedClass, QStringLiteral("SHIP;"));
        // The new category comes first; the list keeps its position.
        QCOMPARE(window()->categoryNames(), (QStringList { "SHIP", "KBOT", "TANK" }));
        // The view keeps position 0, which is now SHIP and holds only unit 0.
        QCOMPARE(window()->categoryView()->shownUnits(), QList<int> { 0 });
        QCOMPARE(stack()->undoText(), QStringLiteral("move ARMA to SHIP"));

        window()->undoAction()->trigger();
        // Undo gives back the .fbi file byte for byte, not just its category value.
        QCOMPARE(readFile(unitFile(QStringLiteral("a.fbi"))), unitBytes);
        QCOMPARE(m_shell->table().at(0).TedClass, QStringLiteral("KBOT;"));
        QCOMPARE(window()->categoryNames(), (QStringList { "KBOT", "TANK" }));
        QCOMPARE(window()->categoryView()->shownUnits(), (QList<int> { 0, 1, 2 }));
        window()->redoAction()->trigger();
        QCOMPARE(m_shell->table().at(0).TedClass, QStringLiteral("SHIP;"));
        // Redo writes the TEDClass line with a tab and a CRLF ending.
        QVERIFY(readFile(unitFile(QStringLiteral("a.fbi"))).contains("\tTEDClass=SHIP;\r\n"));
    }

    // An exchange file import restarts the window; the history survives the
    // restart, and undoing the import restarts it again on the old values.
    void importUndoneAcrossTheRestart()
    {
        start();
        drag(tile(0)->sldUnitWeight, { 40 });
        const QByteArray edited = readFile(unitInfo());
        const QString exchange = m_dir->path() + QStringLiteral("/Rush.aip");
        writeFile(exchange, "[ARMA;]\r\nWeight=70\r\nLimit=5\r\nBuildMe=0\r\nIncludeMe=1\r\n");

        // The queued answers are used by the next message box and file dialog in order. Yes
        // answers the import's confirmation.
        MessageBox::queueAnswer(QMessageBox::Yes);
        FileDialog::queueFileName(exchange);
        window()->findChild<QAction *>(QStringLiteral("mnuimport"))->trigger();
        restartAndWait();
        QCOMPARE(MessageBox::takeLog().size(), 1); // the import's own question
        QCOMPARE(m_shell->table().at(0).Weight, QStringLiteral("70"));
        // The import sets LastProfile to the exchange file's base name.
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QStringLiteral("Rush"));
        QCOMPARE(stack()->count(), 2);
        QCOMPARE(window()->undoAction()->text(), QStringLiteral("&Undo import of Rush.aip"));
        const QByteArray imported = readFile(unitInfo());

        window()->undoAction()->trigger();
        restartAndWait();
        QCOMPARE(readFile(unitInfo()), edited);
        // The weight comes back from the drag's value, not from the value before the import.
        QCOMPARE(m_shell->table().at(0).Weight, QStringLiteral("40"));
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QStringLiteral("Mine"));
        QCOMPARE(tile(0)->sldUnitWeight->value(), 40);
        // The step before the import is still there.
        QCOMPARE(window()->undoAction()->text(), QStringLiteral("&Undo weight of ARMA"));

        window()->redoAction()->trigger();
        restartAndWait();
        QCOMPARE(readFile(unitInfo()), imported);
        // Redo asks nothing, because the files are exactly as the undo left them.
        QCOMPARE(MessageBox::takeLog(), QStringList {}); // nothing was asked: the files were as the steps left them
    }

    // Undo and redo of a command that replaced the whole unit database file
    // restart the window as the command itself did: without the start-up
    // chooser (the text import's own restart may show it), and without a
    // change to the user's settings.
    void undoRestarts_data()
    {
        // Each row runs with its own init and cleanup, so every command starts from the same four
        // units.
        QTest::addColumn<QString>("command");
        QTest::newRow("profile load") << "load";
        QTest::newRow("exchange file import") << "aip";
        QTest::newRow("text import") << "txt";
        QTest::newRow("New") << "new";
    }
    void undoRestarts()
    {
        QFETCH(QString, command);
        Settings::set(Settings::Key::ShowOnStart, QStringLiteral("0"));
        // Other.dat is the only profile, so loadProfileFromMenu(0) loads it.
        writeFile(m_dir->path() + QStringLiteral("/profiles/Other.dat"),
            "[ARMA;]\r\nWeight=70\r\nLimit=5\r\nBuildMe=1\r\nIncludeMe=1\r\n");
        const QString exchange = m_dir->path() + QStringLiteral("/Rush.aip");
        writeFile(exchange, "[ARMA;]\r\nWeight=60\r\nLimit=5\r\nBuildMe=0\r\nIncludeMe=1\r\n");
        const QString text = m_dir->path() + QStringLiteral("/Blitz.txt");
        writeFile(text, "weight ARMA 0.5\r\n");
        start();
        // The counter is installed after start(), so only choosers shown by the command, the undo
        // or the redo are counted. choosersOfTheCommand records the command's own count; the text
        // import may add one, but undo and redo must add none.
        int choosers = 0;
        m_shell->hooks().startupChooser = [&choosers](MainWindow &) {
            ++choosers;
            return true;
        };
        drag(tile(0)->sldUnitWeight, { 40 });
        const QByteArray before = readFile(unitInfo());

        MessageBox::queueAnswer(QMessageBox::Yes);
        if (command == QLatin1String("load")) {
            window()->loadProfileFromMenu(0);
        } else if (command == QLatin1String("aip")) {
            FileDialog::queueFileName(exchange);
            window()->findChild<QAction *>(QStringLiteral("mnuimport"))->trigger();
        } else if (command == QLatin1String("txt")) {
            FileDialog::queueFileName(text);
            // The second queued answer turns down the game check that the text import asks about.
            MessageBox::queueAnswer(QMessageBox::No); // no game check
            window()->findChild<QAction *>(QStringLiteral("mnuimporttext"))->trigger();
        } else {
            window()->findChild<QAction *>(QStringLiteral("mnunew"))->trigger();
        }
        restartAndWait();
        const QByteArray after = readFile(unitInfo());
        const QString profileAfter = Settings::get(Settings::Key::LastProfile);
        QVERIFY(after != before);
        // The stack holds the drag and the command.
        QCOMPARE(stack()->count(), 2);
        const int choosersOfTheCommand = choosers;
        // The snapshot covers ten preferences that undo and redo must leave unchanged. LastProfile
        // is checked separately because it may change.
        auto preferences = [] {
            QStringList values;
            for (Settings::Key key : { Settings::Key::ShowLoad, Settings::Key::ShowOnStart,
                     Settings::Key::DifficultyEasy, Settings::Key::DifficultyMedium, Settings::Key::DifficultyHard,
                     Settings::Key::UnitMaxLimit, Settings::Key::UnitMaxWeight, Settings::Key::OverrideUnselectable,
                     Settings::Key::PreferencesDrive, Settings::Key::PreferencesTADir })
                values.append(Settings::get(key));
            return values;
        };
        const QStringList settings = preferences();
        QCOMPARE(Settings::get(Settings::Key::ShowOnStart), QStringLiteral("0"));
        MessageBox::takeLog();

        window()->undoAction()->trigger();
        restartAndWait();
        QCOMPARE(choosers, choosersOfTheCommand);
        QCOMPARE(readFile(unitInfo()), before);
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QStringLiteral("Mine"));
        QCOMPARE(preferences(), settings);
        QCOMPARE(tile(0)->sldUnitWeight->value(), 40);

        window()->redoAction()->trigger();
        restartAndWait();
        QCOMPARE(choosers, choosersOfTheCommand);
        QCOMPARE(readFile(unitInfo()), after);
        QCOMPARE(Settings::get(Settings::Key::LastProfile), profileAfter);
        QCOMPARE(preferences(), settings);
        QCOMPARE(MessageBox::takeLog(), QStringList());
    }

    // After an import, the export's write of its empty global weights changes
    // no value: the import's undo asks nothing. A value changed since is
    // named; No keeps it, and the status bar says that nothing was undone.
    void wholeFileUndoNamesWhatChanged()
    {
        start();
        const QByteArray before = readFile(unitInfo());
        const QString exchange = m_dir->path() + QStringLiteral("/Rush.aip");
        writeFile(exchange, "[ARMA;]\r\nWeight=70\r\nLimit=5\r\nBuildMe=0\r\nIncludeMe=1\r\n");
        MessageBox::queueAnswer(QMessageBox::Yes);
        FileDialog::queueFileName(exchange);
        window()->findChild<QAction *>(QStringLiteral("mnuimport"))->trigger();
        restartAndWait();
        const QByteArray imported = readFile(unitInfo());
        {
            // The dialog writes its additional weights through the shared history. It is destroyed
            // at the end of this block, before the undo.
            ExportOptionsDialog options(unitInfo(), window());
            options.history = m_shell->history();
            options.saveAdditionalWeights();
        }
        QVERIFY(readFile(unitInfo()) != imported);
        // The bytes changed, yet the stack still holds only the import: that write added no step
        // of its own.
        QCOMPARE(stack()->count(), 1);
        MessageBox::takeLog();

        window()->undoAction()->trigger();
        restartAndWait();
        // Undo compares values, not bytes, so the export's rewrite raises no question.
        QCOMPARE(MessageBox::takeLog(), QStringList());
        QCOMPARE(readFile(unitInfo()), before);
        window()->redoAction()->trigger();
        restartAndWait();
        QCOMPARE(readFile(unitInfo()), imported);

        // This write changes ARMA's weight to 12 outside the history.
        Ini::write(unitInfo(), QStringLiteral("ARMA;"), QStringLiteral("Weight"), QStringLiteral("12"));
        const QByteArray theirs = readFile(unitInfo());
        MainWindow *shown = window();
        MessageBox::queueAnswer(QMessageBox::No);
        window()->undoAction()->trigger();
        // The events are processed so that the question and the status bar text are in place
        // before they are checked.
        QCoreApplication::processEvents();
        const QStringList log = MessageBox::takeLog();
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().contains(QStringLiteral("UnitInfo.dat was changed since: Weight of ARMA is \"12\", not "
                                                     "\"70\".\nUndo \"import of Rush.aip\" anyway")),
            qPrintable(log.first()));
        // With No, the window is not restarted and the file keeps the outside change.
        QCOMPARE(window(), shown);
        QCOMPARE(readFile(unitInfo()), theirs);
        // Index 1 means the import step stays done.
        QCOMPARE(stack()->index(), 1);
        QCOMPARE(window()->statusPanel(1)->text(),
            QStringLiteral("Undo \"import of Rush.aip\" not done: the file keeps the change made since."));
    }

    // A file changed by another program since the step: undo says so and
    // asks; No leaves the file as the other program wrote it.
    void changeOnDiskIsDetected()
    {
        start();
        // Tile 2 is ARMC. Its limit becomes 7, and the outside write then changes it to 12.
        drag(tile(2)->sldUnitLimit, { 7 });
        Ini::write(unitInfo(), QStringLiteral("ARMC;"), QStringLiteral("Limit"), QStringLiteral("12"));
        const QByteArray theirs = readFile(unitInfo());

        MessageBox::queueAnswer(QMessageBox::No);
        window()->undoAction()->trigger();
        const QStringList log = MessageBox::takeLog();
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().contains(QStringLiteral("was changed since: Limit of ARMC is \"12\", not \"7\"")),
            qPrintable(log.first()));
        QVERIFY(log.first().contains(QStringLiteral("Undo \"limit of ARMC\" anyway")));
        QCOMPARE(readFile(unitInfo()), theirs);
        // After No the step stays done, so undo is still available.
        QCOMPARE(stack()->index(), 1);

        MessageBox::queueAnswer(QMessageBox::Yes);
        window()->undoAction()->trigger();
        // After Yes the limit goes back to its value before the step, replacing the outside 12.
        QCOMPARE(Ini::read(unitInfo(), QStringLiteral("ARMC;"), QStringLiteral("Limit")), QStringLiteral("0"));
        QCOMPARE(stack()->index(), 0);
    }

    // The unit table's edits are steps too, and the tiles follow an undo.
    void unitTableEditsAndTheHistoryWindow()
    {
        start();
        // Showing all units gives the table all four units, which matches "exclude 4 units".
        window()->showAllUnits();
        UnitTableWindow *table = window()->unitTableWindow();
        QVERIFY(table);
        table->findChild<QTableView *>()->selectAll();
        table->findChild<QPushButton *>(QStringLiteral("excludeButton"))->click();
        QCOMPARE(stack()->undoText(), QStringLiteral("exclude 4 units"));
        QVERIFY(!tile(0)->chkLimit->isChecked());
        window()->undoAction()->trigger();
        QVERIFY(tile(0)->chkLimit->isChecked());

        window()->findChild<QAction *>(QStringLiteral("mnuundohistory"))->trigger();
        auto *view = window()->findChild<QUndoView *>(QStringLiteral("UndoView"));
        QVERIFY(view && view->isVisible());
        // QUndoView lists the empty start state as a row, plus the one step, which stays listed
        // after it is undone.
        QCOMPARE(view->model()->rowCount(), 2); // the start and the one step
    }
};

// QTEST_MAIN creates a QApplication because the tests use widgets.
QTEST_MAIN(TestUndo)
#include "tst_undo.moc"
