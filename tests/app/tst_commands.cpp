// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/widgets/helpwindow.h"
#include "app/widgets/mainwindow.h"
#include "app/widgets/shell.h"
#include "common/settings.h"
#include "common/widgets/filedialog.h"
#include "common/widgets/messagebox.h"
#include "editor/widgets/categoryview.h"
#include "editor/widgets/unittile.h"
#include "support/testsupport.h"
#include "support/windowtest.h"
#include "unitdb/core/inifile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

using namespace Tactiko;
using TestSupport::writeFile;

// Qt Test case for the main window's menu items, toolbar buttons, options dialog and help window.
// Each test builds a fresh Shell over its own temporary folder through startWithUnits, so no test
// sees another's window or files.
class TestCommands : public QObject
{
    Q_OBJECT

private:
    // Made fresh in init() for every test. startWithUnits writes unit files and pictures under it
    // before the Shell reads it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Null until startWithUnits runs. cleanup() resets it before the shared window-test teardown,
    // so the shell and its windows are gone by the time that teardown runs.
    std::unique_ptr<Shell> m_shell;
    // Each replaced hook or command appends a fixed name here instead of doing its work. Tests
    // compare this list to see which one ran. init() clears it, so each data row starts empty.
    QStringList m_calls;

    // Valid only after startWithUnits, because m_shell is null before that.
    MainWindow *window() const { return m_shell->mainWindow(); }

    // Runs `trigger`; a modal dialog that it opens is noted and closed (or
    // handed to `act`). Returns the dialog's object name, "" when none.
    QString modalOf(const std::function<void()> &trigger, const std::function<void(QDialog *)> &act = {})
    {
        // Stays empty unless the timer below finds a modal QDialog, which gives the "" result for
        // "no dialog".
        QString name;
        // A zero-delay single shot runs once events are processed. That happens either inside the
        // dialog's own modal loop, started by trigger(), or in the processEvents call below. Both
        // come before this function returns, which is why name can be captured by reference.
        QTimer::singleShot(0, TestSupport::testScope(), [&name, act] {
            // This is null when no modal widget is open, or when the modal widget is not a
            // QDialog. In either case name stays empty.
            auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            name = dialog->objectName();
            // act decides how the dialog ends. Without act the dialog is rejected, so its exec
            // returns and trigger() can finish.
            if (act)
                act(dialog);
            else
                dialog->reject();
        });
        trigger();
        // When trigger() opened no modal loop, the pending timer fires here instead, finds nothing
        // and leaves name empty.
        QCoreApplication::processEvents();
        return name;
    }

    // Writes `units` unit files named ARMU0 to ARMU(units-1), all on side ARM, each with a 96x96
    // gray picture, then starts the Shell. For example, units = 3 gives ARMU0, ARMU1 and ARMU2.
    // With units = 0 only the Shell is started.
    void startWithUnits(int units)
    {
        for (int i = 0; i < units; ++i) {
            const QString name = QStringLiteral("ARMU%1").arg(i);
            writeFile(m_dir->path() + "/units/" + name + ".fbi",
                      TestSupport::unitFileText(name, name, "ARM", "KBOT", "d"));
            QImage picture(96, 96, QImage::Format_RGB32);
            picture.fill(Qt::gray);
            QDir().mkpath(m_dir->path() + "/unitpics/converted");
            picture.save(m_dir->path() + "/unitpics/converted/" + name + ".bmp");
        }
        // The Shell is constructed only after the files exist, so it sees every unit written
        // above.
        m_shell = std::make_unique<Shell>(DataFolder(m_dir->path()));
        // Both hooks are set before start() so they are already in place when start() runs. The
        // extraction hook only records its name.
        m_shell->hooks().startupChooser = [](MainWindow &) { return true; };
        m_shell->hooks().unitExtraction = [this](MainWindow &) { m_calls.append("extraction"); };
        m_shell->start();
        // The commands belong to the main window, which exists only once start() has run, so they
        // are replaced here rather than with the hooks.
        MainWindowCommands &c = window()->commands();
        c.exportAiText = [this](MainWindow &) { m_calls.append("exportAiText"); };
        c.exportAiArchive = [this](MainWindow &) { m_calls.append("exportAiArchive"); };
        c.aiPropertiesModeless = [this](MainWindow &) { m_calls.append("aiProperties"); };
    }

private slots:
    void initTestCase() { TestSupport::WindowTest::initTestCase(); }

    // Setting LastProfile to "Current" gives every test a current profile. hiddenItemsAndNoProfile
    // clears it again before starting.
    void init()
    {
        TestSupport::WindowTest::init();
        m_dir = TestSupport::temporaryFolder();
        Settings::set(Settings::Key::LastProfile, "Current");
        m_calls.clear();
    }

    void cleanup()
    {
        // The shell is released first, so its windows are destroyed before the shared window-test
        // cleanup runs.
        m_shell.reset();
        TestSupport::WindowTest::cleanup();
    }

    // Each row gives four things: an action's object name, its expected shortcut text ("" when it
    // has none), and the object name of any modal dialog it opens. The fourth is the expected
    // effect, checked in menuItems by its shape.
    void menuItems_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("shortcut");
        QTest::addColumn<QString>("dialog");
        QTest::addColumn<QString>("effect");
        // Log entries checked below are expected to start with this title followed by "|" and then
        // the message text.
        const QString question = "Total Annihilation Tactiko|";
        QTest::newRow("New") << "mnunew" << "Ctrl+N" << ""
                             << question + "This will reset all of the values to 0. Continue ?";
        QTest::newRow("Save .txt") << "mnusavetxt" << "" << "" << "exportAiText";
        QTest::newRow("Export archive") << "mnusaveufo" << "" << "" << "exportAiArchive";
        QTest::newRow("Load units") << "mnuloadunits" << "Ctrl+L" << "" << "extraction";
        QTest::newRow("Import profile") << "mnuimport" << "Ctrl+I" << ""
                                        << "Are you sure ?|This will overwrite your current settings, are you sure "
                                           "you wish to continue ?";
        QTest::newRow("Export profile") << "mnuexport" << "Ctrl+X" << "" << "Export an AI Profile";
        QTest::newRow("Import text") << "mnuimptxt" << "" << ""
                                     << "Are you sure ?|This will overwrite your current settings, are you sure "
                                        "you wish to continue ?";
        QTest::newRow("Import text (File menu)")
            << "mnuimporttext"
            << ""
            << ""
            << "Are you sure ?|This will overwrite your current settings, are you sure you wish to continue ?";
        QTest::newRow("A.I. Properties") << "mnuproperties" << "Ctrl+Z" << "" << "aiProperties";
        // These rows open a modal dialog and have no effect to check, so menuItems returns right
        // after comparing the dialog name.
        QTest::newRow("Profile Manager") << "mnuprofmgr" << "Ctrl+M" << "frmProfileMgr" << "";
        QTest::newRow("Maps") << "mnumaps" << "" << "frmMaps" << "";
        QTest::newRow("Options") << "mnuoptions" << "Ctrl+O" << "frmColor" << "";
        QTest::newRow("About") << "mnuabout" << "F5" << "frmAbout" << "";
        QTest::newRow("Help") << "mnuhelpguide" << "F1" << "" << "help";
    }

    // Runs one data row against a window holding one unit. Effects containing "|" or starting with
    // "Export" are matched as a prefix of the first log entry. "help" waits for a HelpWindow. Any
    // other effect must be the only name in m_calls.
    void menuItems()
    {
        QFETCH(QString, item);
        QFETCH(QString, shortcut);
        QFETCH(QString, dialog);
        QFETCH(QString, effect);
        startWithUnits(1);
        auto *action = window()->findChild<QAction *>(item);
        QVERIFY(action);
        QCOMPARE(action->shortcut().toString(), shortcut);
        // The queued No answers the first confirmation. New and the imports therefore stop after
        // asking, and their question is what the log holds.
        MessageBox::queueAnswer(QMessageBox::No);
        QCOMPARE(modalOf([action] { action->trigger(); }), dialog);
        if (effect.isEmpty())
            return;
        // Message-box entries come before file-dialog entries. The Export profile row asks no
        // question, so its first entry comes from the file dialog.
        const QStringList log = MessageBox::takeLog() + FileDialog::takeLog();
        if (effect == "help")
            QTRY_VERIFY(window()->findChild<HelpWindow *>());
        else if (effect.contains('|') || effect.startsWith("Export"))
            QVERIFY2(!log.isEmpty() && log.first().startsWith(effect), qPrintable(log.join('\n')));
        else
            QCOMPARE(m_calls, QStringList{effect});
    }

    // With LastProfile cleared before start, the window has no current profile. Save is then
    // disabled in the menu and on toolbar button 5, and the save-as item and the Edit menu's text
    // import are hidden.
    void hiddenItemsAndNoProfile()
    {
        Settings::set(Settings::Key::LastProfile, QString());
        startWithUnits(1);
        QVERIFY(!window()->findChild<QAction *>("mnusaveas")->isVisible());
        QVERIFY(!window()->findChild<QAction *>("mnuimptxt")->isVisible());
        QVERIFY(!window()->findChild<QAction *>("mnusave")->isEnabled());
        QVERIFY(!window()->findChild<QToolButton *>("Toolbar2Button5")->isEnabled());
        QCOMPARE(window()->findChild<QAction *>("mnuloadunits")->text(), QStringLiteral("&Load Untis..."));
    }

    // The text import is found in the File menu too, beside the exports,
    // and the AI file window's opener after it; the hidden Edit item stays.
    void fileMenuImportsText()
    {
        startWithUnits(1);
        auto *file = window()->findChild<QMenu *>("mnufile");
        QVERIFY(file);
        // Only visible actions are collected, with separators written as "-". Hidden items
        // therefore do not appear in the compared list.
        QStringList visible;
        for (const QAction *action : file->actions()) {
            if (action->isVisible())
                visible.append(action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        QCOMPARE(visible,
            (QStringList { "&New", "-", "&Save - Current", "-", "&Save .txt file", "Export AI as &Archive...",
                "Import AI Text...", "&Open AI File...", "-", "&Exit" }));
        QVERIFY(!window()->findChild<QAction *>("mnuimptxt")->isVisible());
    }

    // Answering No to New must leave everything as it was: the window object, the bytes of
    // UnitInfo.dat and the last profile setting.
    void newAnsweredNoChangesNothing()
    {
        startWithUnits(1);
        // The file's bytes are read before New is triggered, so the comparison after it catches
        // any rewrite.
        const QByteArray before = TestSupport::readFile(m_dir->path() + "/UnitInfo.dat");
        MainWindow *w = window();
        MessageBox::queueAnswer(QMessageBox::No);
        w->findChild<QAction *>("mnunew")->trigger();
        QCoreApplication::processEvents();
        // The same pointer shows the window was not replaced.
        QCOMPARE(window(), w);
        QCOMPARE(TestSupport::readFile(m_dir->path() + "/UnitInfo.dat"), before);
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QStringLiteral("Current"));
    }

    // Clicks toolbar buttons by their number in the object name Toolbar2Button<n>. Each click goes
    // through modalOf, which gives the name of any modal dialog it opened.
    void toolbarButtonsByPosition()
    {
        startWithUnits(1);
        auto click = [this](int position) {
            return modalOf([this, position] { window()->findChild<QToolButton *>(QStringLiteral("Toolbar2Button%1").arg(position))->click(); });
        };
        // Button 1 opens no dialog and runs only the extraction hook.
        QCOMPARE(click(1), QString());
        QCOMPARE(m_calls, QStringList{"extraction"});
        // Button 3 opens the same dialog, frmColor, as the Options menu row.
        QCOMPARE(click(3), QStringLiteral("frmColor"));
        QCOMPARE(click(5), QString()); // Save: writes the current profile
        QVERIFY(QFile::exists(m_dir->path() + "/profiles/Current.dat"));
        QCOMPARE(click(7), QString());
        QTRY_VERIFY(window()->findChild<HelpWindow *>());
        // About is reached through the window's action here, not through a toolbar button.
        QCOMPARE(modalOf([this] { window()->actions().about->trigger(); }), QStringLiteral("frmAbout"));
        // The spy is attached before button 9 is clicked, so the single quitRequested it emits is
        // counted.
        QSignalSpy quit(m_shell.get(), &Shell::quitRequested);
        // ShowLoad is set to "0" first and read again after the click. This shows that quitting
        // leaves it unchanged.
        Settings::set(Settings::Key::ShowLoad, "0");
        click(9);
        QCOMPARE(quit.count(), 1);
        QCOMPARE(Settings::get(Settings::Key::ShowLoad), QStringLiteral("0"));
    }

    // Options are stored as soon as they change, not only on Close. The spin boxes start at 50,
    // 10, 100, 75 and 50 and are limited to 0 through 100.
    void optionsStoreAtOnce()
    {
        startWithUnits(1);
        modalOf([this] { window()->showOptions(); }, [](QDialog *d) {
            QCOMPARE(d->findChild<QSpinBox *>("UpDown2")->value(), 50);
            QCOMPARE(d->findChild<QSpinBox *>("UpDown1")->value(), 10);
            QCOMPARE(d->findChild<QSpinBox *>("UpDown3")->value(), 100);
            QCOMPARE(d->findChild<QSpinBox *>("UpDown4")->value(), 75);
            QCOMPARE(d->findChild<QSpinBox *>("UpDown5")->value(), 50);
            auto *hard = d->findChild<QSpinBox *>("UpDown3");
            hard->setValue(150); // spinners stop at 100 ...
            QCOMPARE(hard->value(), 100);
            hard->setValue(-5); // ... and 0
            QCOMPARE(hard->value(), 0);
            // A typed percentage moves the spinner and is stored.
            auto *easy = d->findChild<QSpinBox *>("UpDown5");
            // Selecting the text first makes the typed "33" replace the old 50 instead of being
            // added to it.
            easy->selectAll();
            QTest::keyClicks(easy, "33");
            // After these two clicks, the settings read OverrideUnselectable = 1 and ShowOnStart =
            // 0.
            d->findChild<QCheckBox *>("Check1")->click();
            d->findChild<QCheckBox *>("Check2")->click();
            d->findChild<QPushButton *>("Command1")->click();
        });
        // The last value set, clamped from -5 to 0, is the one stored.
        QCOMPARE(Settings::get(Settings::Key::DifficultyHard), QStringLiteral("0"));
        QCOMPARE(Settings::get(Settings::Key::DifficultyEasy), QStringLiteral("33"));
        QCOMPARE(Settings::get(Settings::Key::OverrideUnselectable), QStringLiteral("1"));
        QCOMPARE(Settings::get(Settings::Key::ShowOnStart), QStringLiteral("0"));
        // ShowOnStart is also read from the "tactiko" application's "settings" section and must
        // hold the same value there.
        QCOMPARE(Settings::get(QStringLiteral("tactiko"), "settings", "ShowOnStart"), QStringLiteral("0"));
    }

    // "Weight slider covers 0 to 1 in hundredths": stored at once; the tiles
    // are built again on Close with a weight slider of 0 to 100 hundredths,
    // a position p storing p / 10; "Weight Max" does not apply meanwhile.
    void weightScaleOption()
    {
        startWithUnits(1);
        CategoryView *view = window()->categoryView();
        // On the default scale the slider maximum is Weight Max × 10. The default 10 gives 100,
        // and the 3 set below later gives 30.
        QCOMPARE(view->tile(0)->sldUnitWeight->maximum(), 100);
        modalOf([this] { window()->showOptions(); },
            [](QDialog *d) {
                auto *box = d->findChild<QCheckBox *>("chkWeightHundredths");
                QVERIFY(box);
                QCOMPARE(
                    box->text(), QStringLiteral("Weight slider covers 0 to 1 in hundredths (as the game reads it)"));
                QVERIFY(!box->isChecked());
                QVERIFY(d->findChild<QSpinBox *>("UpDown1")->isEnabled());
                // The 3 is entered while the box is unchecked. Checking the box then disables the
                // spinner without undoing the value, so 3 applies again once the default scale
                // returns.
                d->findChild<QSpinBox *>("UpDown1")->setValue(3);
                box->click();
                QVERIFY(!d->findChild<QSpinBox *>("UpDown1")->isEnabled());
                d->findChild<QPushButton *>("Command1")->click();
            });
        QCOMPARE(Settings::get(Settings::Key::WeightHundredths), QStringLiteral("1"));
        // The tiles are rebuilt when events run after Close. The tile is therefore fetched again
        // below, because the old pointer would belong to a replaced tile.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        UnitTile *tile = view->tile(0);
        QCOMPARE(tile->sldUnitWeight->maximum(), 100);
        // Position 95 is stored as 95 / 10 = 9.5 and shown as 95 / 100 = 0.95.
        tile->sldUnitWeight->setValue(95);
        QCOMPARE(Ini::read(m_dir->path() + "/UnitInfo.dat", "ARMU0;", "Weight"), QStringLiteral("9.5"));
        QCOMPARE(tile->txtunitinfo->text(), QStringLiteral("ARMU0\r\n\r\nWeight: 0.95\r\nLimit: 0"));

        // Back to the default scale: Weight Max applies again.
        modalOf([this] { window()->showOptions(); },
            [](QDialog *d) {
                auto *box = d->findChild<QCheckBox *>("chkWeightHundredths");
                QVERIFY(box->isChecked());
                QVERIFY(!d->findChild<QSpinBox *>("UpDown1")->isEnabled());
                box->click();
                d->findChild<QPushButton *>("Command1")->click();
            });
        QCOMPARE(Settings::get(Settings::Key::WeightHundredths), QStringLiteral("0"));
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // The rebuild replaced the tile again, so it is fetched anew.
        tile = view->tile(0);
        QCOMPARE(tile->sldUnitWeight->maximum(), 30);
        // Rebuilding only moves the slider. Nothing is written back, so the stored Weight stays
        // 9.5, as the next line checks.
        QCOMPARE(tile->sldUnitWeight->value(), 10); // the nearest tenth of 0.95
        QCOMPARE(Ini::read(m_dir->path() + "/UnitInfo.dat", "ARMU0;", "Weight"), QStringLiteral("9.5"));
    }

    // Options that leave the unit limit maximum unchanged must neither rebuild the tiles nor
    // rewrite the settings store. A new maximum must rebuild them once and keep the scroll
    // position.
    void optionsRefreshOnlyOnANewMaximum()
    {
        // Nine units in a 700x500 window give the category view a scroll range, which lets
        // position 120 be set and checked after the rebuild.
        startWithUnits(9);
        window()->resize(700, 500);
        window()->doLayout();
        CategoryView *view = window()->categoryView();
        QVERIFY(view->scrollBar()->maximum() > 0);
        view->scrollBar()->setValue(120);
        UnitTile *first = view->tile(0);
        QCOMPARE(first->sldUnitLimit->maximum(), 50);

        // Opening and closing changes nothing and rebuilds nothing.
        const QString storeBefore = QString::fromLatin1(TestSupport::readFile(Settings::storeFile(Settings::sharedApplication())));
        // Each emission of loadingText is counted as one tile build.
        QSignalSpy builds(view, &CategoryView::loadingText);
        modalOf([this] { window()->showOptions(); }, [](QDialog *d) { d->findChild<QPushButton *>("Command1")->click(); });
        QCOMPARE(builds.count(), 0);
        QCOMPARE(view->tile(0)->sldUnitLimit->maximum(), 50);
        QCOMPARE(QString::fromLatin1(TestSupport::readFile(Settings::storeFile(Settings::sharedApplication()))), storeBefore);

        modalOf([this] { window()->showOptions(); }, [](QDialog *d) {
            d->findChild<QSpinBox *>("UpDown2")->setValue(60);
            d->findChild<QPushButton *>("Command1")->click();
        });
        QCOMPARE(Settings::get(Settings::Key::UnitMaxLimit), QStringLiteral("60"));
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // Deferred deletions are delivered as well, so the old tiles are gone and the rebuild has
        // finished before the count is read.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(builds.count(), 1); // rebuilt
        QCOMPARE(view->tile(1)->sldUnitLimit->maximum(), 60);
        QCOMPARE(view->scrollBar()->value(), 120);
    }

    // Esc and the close box leave the options as "Close" does: a lowered
    // maximum rebuilds the tiles, so no slider goes above it.
    void optionsLeftByEscOrCloseBox_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Esc") << QStringLiteral("Esc");
        QTest::newRow("close box") << QStringLiteral("close box");
    }

    void optionsLeftByEscOrCloseBox()
    {
        QFETCH(QString, way);
        startWithUnits(3);
        CategoryView *view = window()->categoryView();
        QCOMPARE(view->tile(0)->sldUnitLimit->maximum(), 50);
        // 20 is below the default maximum of 50, so the limit sliders must be rebuilt with the
        // lower maximum.
        modalOf([this] { window()->showOptions(); }, [way](QDialog *d) {
            d->findChild<QSpinBox *>("UpDown2")->setValue(20);
            if (way == QLatin1String("Esc"))
                QTest::keyClick(d, Qt::Key_Escape);
            else
                d->close();
        });
        QCOMPARE(Settings::get(Settings::Key::UnitMaxLimit), QStringLiteral("20"));
        // Every tile already has the new maximum after modalOf's single processEvents pass,
        // without any further event processing.
        for (int i = 0; i < 3; ++i)
            QCOMPARE(view->tile(i)->sldUnitLimit->maximum(), 20);
    }

    // With a current profile both Save commands can be used, units or not.
    void saveEnabledWithAnEmptyTable()
    {
        MessageBox::queueAnswer(QMessageBox::No); // no units: not now
        startWithUnits(0);
        // An empty table confirms that no unit was loaded. Save must still be enabled because a
        // current profile exists.
        QVERIFY(m_shell->table().isEmpty());
        QVERIFY(window()->findChild<QAction *>("mnusave")->isEnabled());
        QCOMPARE(window()->findChild<QAction *>("mnusave")->text(), QStringLiteral("&Save - Current"));
        QVERIFY(window()->findChild<QToolButton *>("Toolbar2Button5")->isEnabled());
    }

    void helpWithTheGuideMissing()
    {
        // The help guide path must be readable as a file for the help window to open.
        startWithUnits(1);
        // A folder where the guide should be: it cannot be read.
        QDir().mkpath(HelpWindow::guidePath(DataFolder(m_dir->path())));
        // Any earlier entries are cleared, so only the message raised by the help trigger is
        // counted.
        MessageBox::takeLog();
        window()->actions().helpGuide->trigger();
        const QStringList log = MessageBox::takeLog();
        // Exactly one message naming the guide file is shown, and no HelpWindow is created.
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().contains("TACTIKO 2.5A.html"), qPrintable(log.first()));
        QVERIFY(!window()->findChild<HelpWindow *>());
    }

    // Triggering help creates the guide file at guidePath and opens a HelpWindow whose browser
    // text contains "help guide".
    void helpGuideIsInstalled()
    {
        startWithUnits(1);
        window()->actions().helpGuide->trigger();
        QVERIFY(QFileInfo(HelpWindow::guidePath(DataFolder(m_dir->path()))).isFile());
        auto *help = window()->findChild<HelpWindow *>();
        QVERIFY(help);
        QVERIFY(help->browser()->toPlainText().contains("help guide"));
    }

    // The guide's pictures follow the window's width, never wider than the
    // text and never larger than drawn.
    void helpPicturesFitTheWidth()
    {
        startWithUnits(1);
        window()->actions().helpGuide->trigger();
        auto *help = window()->findChild<HelpWindow *>();
        QVERIFY(help);
        // Walks every fragment of every block in document order and collects the width set in each
        // image format. The first entry is therefore the first picture in the guide.
        auto pictureWidths = [help] {
            QList<qreal> widths;
            QTextDocument *document = help->browser()->document();
            for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
                for (auto it = block.begin(); !it.atEnd(); ++it) {
                    if (it.fragment().charFormat().isImageFormat())
                        widths.append(it.fragment().charFormat().toImageFormat().width());
                }
            }
            return widths;
        };
        help->resize(260, 400);
        // QTRY waits until the resize has reached the viewport, so fitPictures measures the new
        // width.
        QTRY_VERIFY(help->browser()->viewport()->width() < 260);
        help->fitPictures();
        const QList<qreal> narrow = pictureWidths();
        QVERIFY(!narrow.isEmpty());
        for (qreal width : narrow)
            QVERIFY2(width > 0 && width <= help->browser()->viewport()->width(), qPrintable(QString::number(width)));
        help->resize(2400, 800);
        QTRY_VERIFY(help->browser()->viewport()->width() > 2000);
        help->fitPictures();
        const QImage tiles(QStringLiteral(":/help/tiles.png"));
        QVERIFY(!tiles.isNull());
        // At a viewport wider than 2000 the first picture keeps the natural width of tiles.png, so
        // pictures are never enlarged.
        QCOMPARE(pictureWidths().first(), qreal(tiles.width()));
    }
};

// Creates the application and runs each private slot as a test, calling init before and cleanup
// after every one.
QTEST_MAIN(TestCommands)
#include "tst_commands.moc"
