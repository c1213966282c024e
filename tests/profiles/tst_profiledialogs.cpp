// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/widgets/mainwindow.h"
#include "app/widgets/shell.h"
#include "common/settings.h"
#include "common/widgets/filedialog.h"
#include "common/widgets/messagebox.h"
#include "editor/widgets/categoryview.h"
#include "editor/widgets/unittile.h"
#include "profiles/widgets/profilemanagerdialog.h"
#include "profiles/widgets/startupchooserdialog.h"
#include "support/testsupport.h"
#include "support/windowtest.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace Tactiko;
using TestSupport::readFile;
using TestSupport::writeFile;

// Drives the chooser, the manager and the main window; modal dialogs are answered from zero-delay
// timers or from answers queued in MessageBox and FileDialog.
class TestProfileDialogs : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    DataFolder m_data;
    QString profile(const QString &file) const { return m_dir->path() + "/profiles/" + file; }

    // Runs the chooser; `act` works on the open dialog and closes it.
    StartupChooserDialog::Outcome runChooser(const std::function<void(QDialog *)> &act)
    {
        // choose() opens the dialog modally, so the zero-delay timer fires only once its event
        // loop runs, then finds the dialog through activeModalWidget.
        StartupChooserDialog chooser(m_data);
        QTimer::singleShot(0, TestSupport::testScope(), [act] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            act(dialog);
        });
        return chooser.choose();
    }

private slots:
    void initTestCase() { TestSupport::WindowTest::initTestCase(); }

    void init()
    {
        TestSupport::WindowTest::init();
        m_dir = TestSupport::temporaryFolder();
        m_data = DataFolder(m_dir->path());
        writeFile(m_data.unitInfoPath(), "[ARMPW;]\r\nWeight=55\r\n");
        Settings::set(Settings::Key::LastProfile, QString());
        // ShowOnStart "1" makes the chooser show instead of returning at once.
        Settings::set(Settings::Key::ShowOnStart, QStringLiteral("1"));
    }
    void cleanup() { TestSupport::WindowTest::cleanup(); }

    void chooserWithoutProfiles()
    {
        runChooser([](QDialog *d) {
            // With no profiles, both load options and the list are disabled, and New is picked by
            // default.
            QVERIFY(!d->findChild<QRadioButton *>("Option3")->isEnabled());
            QVERIFY(!d->findChild<QRadioButton *>("Option2")->isEnabled());
            QVERIFY(d->findChild<QRadioButton *>("Option1")->isChecked());
            QVERIFY(d->findChild<QCheckBox *>("Check1")->isChecked());
            QVERIFY(!d->findChild<QTreeWidget *>("ListView1")->isEnabled());
            // Choosing to load anyway: the message, then the continue option.
            d->findChild<QRadioButton *>("Option2")->setChecked(true);
            // Picking Option2 with nothing to load moves the choice on to Option3.
            QVERIFY(d->findChild<QRadioButton *>("Option3")->isChecked());
            d->reject();
        });
        // Message boxes are logged as "title|text".
        QCOMPARE(MessageBox::takeLog(), QStringList{"Total Annihilation Tactiko|There are no unit profiles to display"});
        // Opening the chooser creates the profiles folder when it is missing.
        QVERIFY(QFileInfo(m_dir->path() + "/profiles").isDir());
    }

    void chooserStartNew()
    {
        Settings::set(Settings::Key::LastProfile, QStringLiteral("Tanks"));
        const auto outcome = runChooser([](QDialog *d) {
            QCOMPARE(d->findChild<QRadioButton *>("Option3")->text(),
                     QStringLiteral("Continue with my last profile (Tanks)"));
            d->findChild<QRadioButton *>("Option1")->setChecked(true);
            // Option1 with Command1 starts new: the working file is deleted and LastProfile
            // cleared, yet the outcome is still Continue.
            d->findChild<QPushButton *>("Command1")->click();
        });
        QCOMPARE(outcome, StartupChooserDialog::Continue);
        QVERIFY(!QFile::exists(m_data.unitInfoPath()));
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QString());
    }

    // With a profile to continue with, Enter at start-up continues: it never
    // deletes the working values.
    void chooserEnterContinues()
    {
        Settings::set(Settings::Key::LastProfile, QStringLiteral("Tanks"));
        const auto outcome = runChooser([](QDialog *d) {
            QVERIFY(d->findChild<QRadioButton *>("Option3")->isChecked());
            QVERIFY(d->findChild<QPushButton *>("Command1")->isDefault());
            QTest::keyClick(d, Qt::Key_Return);
        });
        QCOMPARE(outcome, StartupChooserDialog::Continue);
        QCOMPARE(readFile(m_data.unitInfoPath()), QByteArray("[ARMPW;]\r\nWeight=55\r\n"));
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QStringLiteral("Tanks"));
    }

    // A data folder whose database file is spelt "unitinfo.dat": the chooser's
    // New, a tile edit and a restart keep the edit, in one file.
    void lowerCaseDatabaseThroughNewAndRestart()
    {
        QFile::remove(m_data.unitInfoPath());
        writeFile(m_dir->path() + "/unitinfo.dat", "[ARMPW;]\r\nWeight=55\r\n");
        writeFile(m_dir->path() + "/units/armpw.fbi",
                  TestSupport::unitFileText("ARMPW", "Peewee", "ARM", "KBOT", "d"));
        Settings::set(Settings::Key::LastProfile, QStringLiteral("Tanks"));
        Settings::set(Settings::Key::ShowLoad, QStringLiteral("1"));
        Shell shell(m_data);
        int starts = 0;
        // The hook runs at each start of the main window; only the first call shows the real
        // chooser and picks New, and the call made by the restart just continues.
        shell.hooks().startupChooser = [this, &starts](MainWindow &w) {
            if (starts++ > 0)
                return true; // the restart: continue
            StartupChooserDialog chooser(m_data, &w);
            QTimer::singleShot(0, TestSupport::testScope(), [] {
                auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                QVERIFY(d);
                d->findChild<QRadioButton *>("Option1")->setChecked(true);
                d->findChild<QPushButton *>("Command1")->click();
            });
            return chooser.choose() == StartupChooserDialog::Continue;
        };
        shell.start();
        MainWindow *first = shell.mainWindow();
        UnitTile *tile = first->categoryView()->tile(0);
        QVERIFY(tile);
        // The tile edit must survive the restart, which reloads the unit table from the database
        // file.
        tile->sldUnitWeight->setValue(42);
        shell.restart();
        QTRY_VERIFY(shell.mainWindow() && shell.mainWindow() != first);
        QCOMPARE(starts, 2);
        QCOMPARE(shell.table().size(), 1);
        QCOMPARE(shell.table()[0].Weight, QStringLiteral("42"));
        // QDir name filters ignore case unless QDir::CaseSensitive is given, so this counts every
        // spelling of the file.
        const QStringList files = QDir(m_dir->path()).entryList({"unitinfo.dat"}, QDir::Files);
        QCOMPARE(files.size(), 1);
    }

    // Loading a profile in the manager makes it current: Save then writes to
    // it, and the title, the Save item and the drop-down name it.
    void managerLoadThenSave()
    {
        // Whole profiles, as the program saves them: showing the tiles adds
        // no key, so the unit database file stays the loaded profile's copy
        // (the title's " *" mark stays off).
        writeFile(profile("Mass.dat"), "[ARMPW;]\r\nWeight=90\r\nLimit=0\r\nBuildMe=1\r\nIncludeMe=0\r\n");
        writeFile(profile("Other.dat"), "[ARMPW;]\r\nWeight=11\r\nLimit=0\r\nBuildMe=1\r\nIncludeMe=0\r\n");
        // Other is loaded: the unit database file is its copy.
        writeFile(m_data.unitInfoPath(), "[ARMPW;]\r\nWeight=11\r\nLimit=0\r\nBuildMe=1\r\nIncludeMe=0\r\n");
        writeFile(m_dir->path() + "/units/armpw.fbi",
                  TestSupport::unitFileText("ARMPW", "Peewee", "ARM", "KBOT", "d"));
        Settings::set(Settings::Key::LastProfile, QStringLiteral("Other"));
        Settings::set(Settings::Key::ShowLoad, QStringLiteral("0"));
        Shell shell(m_data);
        shell.start();
        MainWindow *first = shell.mainWindow();
        QCOMPARE(first->windowTitle(), QStringLiteral("Total Annihilation Tactiko v2.5a - Other"));

        // Owned by the window, as the window's own manager is: the restart
        // deletes both.
        auto *manager = new ProfileManagerDialog(m_data, first);
        manager->restartRequested = [&shell] { shell.restart(); };
        auto *list = manager->findChild<QTreeWidget *>("ListView1");
        // Item 0 is Mass, which sorts before Other.
        list->setCurrentItem(list->topLevelItem(0)); // Mass
        // Answers Yes to the message box that loadProfile shows before it restarts.
        MessageBox::queueAnswer(QMessageBox::Yes);
        manager->loadProfile();
        // The restart comes after events are processed, so QTRY_VERIFY waits for the new window.
        QTRY_VERIFY(shell.mainWindow() && shell.mainWindow() != first);
        MainWindow *w = shell.mainWindow();
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QStringLiteral("Mass"));
        QCOMPARE(w->windowTitle(), QStringLiteral("Total Annihilation Tactiko v2.5a - Mass"));
        QCOMPARE(w->findChild<QAction *>("mnusave")->text(), QStringLiteral("&Save - Mass"));
        QStringList checked;
        // Only the entry for the loaded profile is checked in the profile drop-down.
        for (QAction *entry : w->profileMenu()->actions()) {
            if (entry->isChecked())
                checked.append(entry->text());
        }
        QCOMPARE(checked, QStringList{"Mass"});

        w->categoryView()->tile(0)->sldUnitWeight->setValue(91);
        QAction *save = w->findChild<QAction *>("mnusave");
        QCOMPARE(save->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
        save->trigger();
        // Save writes the working file into Mass.dat, and Other.dat keeps its bytes.
        QCOMPARE(readFile(profile("Mass.dat")), readFile(m_data.unitInfoPath()));
        QVERIFY(readFile(profile("Mass.dat")).contains("Weight=91"));
        QCOMPARE(readFile(profile("Other.dat")),
                 QByteArray("[ARMPW;]\r\nWeight=11\r\nLimit=0\r\nBuildMe=1\r\nIncludeMe=0\r\n"));
    }

    void chooserLoadsAProfile()
    {
        writeFile(profile("Air.dat"), "air");
        writeFile(profile("Tanks.dat"), "tanks");
        runChooser([](QDialog *d) {
            d->findChild<QRadioButton *>("Option2")->setChecked(true);
            auto *list = d->findChild<QTreeWidget *>("ListView1");
            QVERIFY(list->isEnabled());
            QCOMPARE(list->topLevelItemCount(), 2);
            // Item 1 of the two listed profiles is Tanks, which sorts after Air.
            list->setCurrentItem(list->topLevelItem(1));
            d->findChild<QPushButton *>("Command1")->click();
        });
        QCOMPARE(readFile(m_data.unitInfoPath()), QByteArray("tanks"));
        // LastProfile stores the name without its extension.
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QStringLiteral("Tanks"));
    }

    void chooserExitKeepsShowOnStart()
    {
        const auto outcome = runChooser([](QDialog *d) {
            // click() toggles the box, which init() left checked.
            d->findChild<QCheckBox *>("Check1")->click(); // clear it
            d->findChild<QPushButton *>("Command2")->click();
        });
        QCOMPARE(outcome, StartupChooserDialog::ExitProgram);
        QCOMPARE(Settings::get(Settings::Key::ShowOnStart), QStringLiteral("0"));
        // "ShowonStart" 0: the chooser does not show at all.
        StartupChooserDialog chooser(m_data);
        // With ShowOnStart at "0", choose() returns Continue without showing and without touching
        // the working file.
        QCOMPARE(chooser.choose(), StartupChooserDialog::Continue);
        QCOMPARE(readFile(m_data.unitInfoPath()), QByteArray("[ARMPW;]\r\nWeight=55\r\n"));
    }

    void managerDeleteOfNonProfileFile()
    {
        writeFile(profile("notes.txt"), "x");
        ProfileManagerDialog manager(m_data);
        // The Yes answers the confirmation; removing then fails, because no notes.dat exists, and
        // that failure is logged as the second message.
        MessageBox::queueAnswer(QMessageBox::Yes);
        manager.deleteProfile();
        const QStringList log = MessageBox::takeLog();
        QCOMPARE(log.size(), 2);
        QCOMPARE(log[0], QStringLiteral("Total Annihilation Tactiko|Are you sure you want to remove notes from the list ?"));
        QVERIFY2(log[1].startsWith("Total Annihilation Tactiko|Something Happened: "), qPrintable(log[1]));
        QVERIFY(QFile::exists(profile("notes.txt")));
    }

    void addSetsTheSaveCaption()
    {
        Shell shell(m_data);
        shell.hooks().startupChooser = [](MainWindow &) { return true; };
        shell.start();
        MainWindow *w = shell.mainWindow();
        auto *save = w->findChild<QAction *>("mnusave");
        // Save stays disabled while no profile is current.
        QVERIFY(!save->isEnabled());
        // The queued input supplies the name that saveProfileAs asks for.
        MessageBox::queueInput(QStringLiteral("Rush"));
        w->saveProfileAs();
        QCOMPARE(readFile(profile("Rush.dat")), readFile(m_data.unitInfoPath()));
        QVERIFY(save->isEnabled());
        QCOMPARE(save->text(), QStringLiteral("&Save - Rush"));
        QCOMPARE(w->profileMenu()->actions().size(), 1);
        QCOMPARE(w->profileMenu()->actions().first()->text(), QStringLiteral("Rush"));
    }

    void importRestartsWithTheImportedProfile()
    {
        Shell shell(m_data);
        int choosers = 0;
        // Counts chooser calls, so the test can show that the restart after an import does not
        // show it again.
        shell.hooks().startupChooser = [&choosers](MainWindow &) {
            ++choosers;
            return true;
        };
        shell.start();
        MainWindow *old = shell.mainWindow();
        const QString aip = m_dir->path() + "/games/Rush.aip";
        writeFile(aip, "[ARMPW;]\r\nWeight=7\r\n");
        // FileDialog in test mode returns queued names instead of opening a dialog; it is switched
        // off again at the end.
        FileDialog::setTestMode(true);
        FileDialog::queueFileName(aip);
        MessageBox::queueAnswer(QMessageBox::Yes);
        old->actions().importProfile->trigger();
        // The dialog is logged as "title|folder|filter|pattern", and the data folder is the
        // starting folder.
        QCOMPARE(FileDialog::takeLog(), QStringList{"Import an AI Profile|" + m_dir->path() + "|aip (*.aip)|*.aip"});
        QTRY_VERIFY(shell.mainWindow() && shell.mainWindow() != old);
        QCOMPARE(choosers, 1); // not shown again at the restart
        QCOMPARE(readFile(profile("Rush.dat")), QByteArray("[ARMPW;]\r\nWeight=7\r\n"));
        QCOMPARE(shell.mainWindow()->windowTitle(), QStringLiteral("Total Annihilation Tactiko v2.5a - Rush"));
        FileDialog::setTestMode(false);
    }
};

QTEST_MAIN(TestProfileDialogs)
#include "tst_profiledialogs.moc"
