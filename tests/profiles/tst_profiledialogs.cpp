#include "app/widgets/mainwindow.h"
#include "app/widgets/shell.h"
#include "common/settings.h"
#include "common/widgets/filedialog.h"
#include "common/widgets/messagebox.h"
#include "profiles/widgets/profilemanagerdialog.h"
#include "profiles/widgets/startupchooserdialog.h"
#include "support/testsupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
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
        StartupChooserDialog chooser(m_data);
        QTimer::singleShot(0, [act] {
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            act(dialog);
        });
        return chooser.choose();
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        MessageBox::setTestMode(true);
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_data = DataFolder(m_dir->path());
        writeFile(m_data.unitInfoPath(), "[ARMPW;]\r\nWeight=55\r\n");
        Settings::set(Settings::Key::LastProfile, QString());
        Settings::set(Settings::Key::ShowOnStart, QStringLiteral("1"));
        MessageBox::takeLog();
    }

    void chooserWithoutProfiles()
    {
        runChooser([](QDialog *d) {
            QVERIFY(!d->findChild<QRadioButton *>("Option3")->isEnabled());
            QVERIFY(!d->findChild<QRadioButton *>("Option2")->isEnabled());
            QVERIFY(d->findChild<QRadioButton *>("Option1")->isChecked());
            QVERIFY(d->findChild<QCheckBox *>("Check1")->isChecked());
            QVERIFY(!d->findChild<QTreeWidget *>("ListView1")->isEnabled());
            // Choosing to load anyway: the message, then the continue option.
            d->findChild<QRadioButton *>("Option2")->setChecked(true);
            QVERIFY(d->findChild<QRadioButton *>("Option3")->isChecked());
            d->reject();
        });
        QCOMPARE(MessageBox::takeLog(), QStringList{"Total Annihilation Tactiko|There are no unit profiles to display"});
        QVERIFY(QFileInfo(m_dir->path() + "/profiles").isDir());
    }

    void chooserStartNew()
    {
        Settings::set(Settings::Key::LastProfile, QStringLiteral("Tanks"));
        const auto outcome = runChooser([](QDialog *d) {
            QCOMPARE(d->findChild<QRadioButton *>("Option3")->text(),
                     QStringLiteral("Continue with my last profile (Tanks)"));
            d->findChild<QPushButton *>("Command1")->click();
        });
        QCOMPARE(outcome, StartupChooserDialog::Continue);
        QVERIFY(!QFile::exists(m_data.unitInfoPath()));
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QString());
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
            list->setCurrentItem(list->topLevelItem(1));
            d->findChild<QPushButton *>("Command1")->click();
        });
        QCOMPARE(readFile(m_data.unitInfoPath()), QByteArray("tanks"));
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QStringLiteral("Tanks"));
    }

    void chooserExitKeepsShowOnStart()
    {
        const auto outcome = runChooser([](QDialog *d) {
            d->findChild<QCheckBox *>("Check1")->click(); // clear it
            d->findChild<QPushButton *>("Command2")->click();
        });
        QCOMPARE(outcome, StartupChooserDialog::ExitProgram);
        QCOMPARE(Settings::get(Settings::Key::ShowOnStart), QStringLiteral("0"));
        // "ShowonStart" 0: the chooser does not show at all.
        StartupChooserDialog chooser(m_data);
        QCOMPARE(chooser.choose(), StartupChooserDialog::Continue);
        QCOMPARE(readFile(m_data.unitInfoPath()), QByteArray("[ARMPW;]\r\nWeight=55\r\n"));
    }

    void managerDeleteOfNonProfileFile()
    {
        writeFile(profile("notes.txt"), "x");
        ProfileManagerDialog manager(m_data);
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
        QVERIFY(!save->isEnabled());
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
        shell.hooks().startupChooser = [&choosers](MainWindow &) {
            ++choosers;
            return true;
        };
        shell.start();
        MainWindow *old = shell.mainWindow();
        const QString aip = m_dir->path() + "/games/Rush.aip";
        writeFile(aip, "[ARMPW;]\r\nWeight=7\r\n");
        FileDialog::setTestMode(true);
        FileDialog::queueFileName(aip);
        MessageBox::queueAnswer(QMessageBox::Yes);
        old->importProfile();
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
