// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/widgets/messagebox.h"
#include "editor/core/undohistory.h"
#include "editor/core/unitchanges.h"
#include "editor/widgets/categoryview.h"
#include "editor/widgets/unittablewindow.h"
#include "editor/widgets/unittile.h"
#include "support/testsupport.h"
#include "support/windowtest.h"
#include "unitdb/core/inifile.h"
#include "unitdb/core/unittable.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Tactiko;
using TestSupport::readFile;
using TestSupport::writeFile;

// Fixture for the unit table window and its link to the category tiles. Each test writes unit
// files and pictures into a fresh data folder, then calls open() to build the table, the undo
// history and the window. openTiles() optionally adds a CategoryView over the same table and
// history. Tests check results three ways: in the rows the view shows, in the unit info file on
// disk, and on the tiles.
class TestUnitTableWindow : public QObject
{
    Q_OBJECT

private:
    // Replaced by init for each test, so no test sees another's files; the earlier folder is freed
    // when the pointer is reassigned.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Rebuilt over m_dir's path in init; every unit file, picture and unit info path the tests use
    // comes from it.
    DataFolder m_data;
    // Cleared in init and filled only by open(), so a test sees just the units it wrote before
    // calling open().
    UnitTable m_table;
    // Built in open() from the table and data folder; the window and the tiles get only its raw
    // pointer, which is why cleanup resets them first.
    std::unique_ptr<UndoHistory> m_history;
    std::unique_ptr<UnitTableWindow> m_window;
    std::unique_ptr<CategoryView> m_tiles;

    // Writes <unitName>.fbi into the units folder and a 96×96 BMP picture of the same name into
    // the converted pictures folder. Units whose picture a test then removes count as locked and
    // not included. A failed save fails the test but returns only from this helper.
    void addUnit(const QString &unitName, const QString &name, const QString &side, const QString &category,
        const QString &description, const QByteArray &extra = {})
    {
        QByteArray text = TestSupport::unitFileText(unitName, name, side, category, description);
        // Puts the extra key lines before the last '}', so they land inside the unit's block, e.g.
        // "\tBuildCostMetal=900;\r\n" for ARMFLASH.
        text.insert(text.lastIndexOf('}'), extra);
        writeFile(m_data.unitsDir() + QLatin1Char('/') + unitName + QStringLiteral(".fbi"), text);
        QImage image(96, 96, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        // The picture save fails if the folder doesn't exist yet, so it is created first.
        QDir().mkpath(m_data.convertedPicsDir());
        QVERIFY(image.save(m_data.convertedPicsDir() + QLatin1Char('/') + unitName + QStringLiteral(".bmp"), "BMP"));
    }
    // Three units of two races; metal costs chosen so that text order and
    // number order differ.
    void addThreeUnits()
    {
        // As text the costs sort "1000", "80", "900"; as numbers 80, 900, 1000. Only ARMPW
        // (CanFly=0) and CORVAMP (CanFly=1) state CanFly.
        addUnit(QStringLiteral("ARMFLASH"), QStringLiteral("Flash"), QStringLiteral("ARM"), QStringLiteral("TANK"),
            QStringLiteral("Fast Assault Tank"), "\tBuildCostMetal=900;\r\n");
        addUnit(QStringLiteral("ARMPW"), QStringLiteral("Peewee"), QStringLiteral("ARM"), QStringLiteral("KBOT"),
            QStringLiteral("Infantry Kbot"), "\tBuildCostMetal=80;\r\n\tCanFly=0;\r\n");
        addUnit(QStringLiteral("CORVAMP"), QStringLiteral("Vamp"), QStringLiteral("CORE"), QStringLiteral("VTOL"),
            QStringLiteral("Stealth Fighter"), "\tBuildCostMetal=1000;\r\n\tCanFly=1;\r\n");
    }
    // Must follow the test's file writes, since buildUnitTable reads the folder once. The table
    // must be built before the history and window, which both take it. On failure the test stops
    // with the returned error text.
    void open()
    {
        QString error;
        QVERIFY2(buildUnitTable(m_data, m_table, {}, &error), qPrintable(error));
        m_history = std::make_unique<UndoHistory>(m_table, m_data);
        m_window = std::make_unique<UnitTableWindow>(m_table, m_data, m_history.get());
        TestSupport::testModel(m_window->unitModel());
        // The view's model is checked as well as the unit model, so both layers the tests read
        // through pass the same model checks.
        TestSupport::testModel(m_window->tableView()->model()); // the filter
        m_window->loadFacts(false);
        m_window->resize(900, 400);
        m_window->show();
    }
    // Opens a second view over the same table and data folder, sharing the history so edits in
    // either view reach the other. Call after open(), since it uses m_history. For ARM/KBOT, tile
    // 0 is ARMPW, the only ARM KBOT written by addThreeUnits.
    void openTiles(const QString &race, const QString &category)
    {
        m_tiles = std::make_unique<CategoryView>(m_table, m_data);
        m_tiles->setHistory(m_history.get());
        m_tiles->resize(500, 600);
        m_tiles->chooseCategory(race, category);
        m_tiles->show();
    }
    // Reads straight from the unit info file, so assertions check what was written to disk rather
    // than what a view shows. The section is the unit name plus ';', matching the "[ARMPW;]"
    // headers the tests write.
    QString stored(const QString &unit, const QString &key)
    {
        return Ini::read(m_data.unitInfoPath(), unit + QLatin1Char(';'), key);
    }
    // The UnitName column of the rows shown, top to bottom.
    QStringList shownNames() const
    {
        QStringList names;
        const QAbstractItemModel *m = m_window->tableView()->model();
        for (int r = 0; r < m->rowCount(); ++r)
            names.append(m->index(r, UnitTableModel::UnitName).data().toString());
        return names;
    }
    // Returns an invalid index when the unit isn't among the shown rows; data() on it then yields
    // an empty value.
    QModelIndex shownIndex(const QString &unitName, int column) const
    {
        const QAbstractItemModel *m = m_window->tableView()->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            if (m->index(r, UnitTableModel::UnitName).data().toString() == unitName)
                return m->index(r, column);
        }
        return {};
    }
    // Finds a window child by object name. It yields null when no such child exists, so callers
    // verify the pointer first.
    template <typename T> T *child(const char *name) const { return m_window->findChild<T *>(QLatin1String(name)); }

private slots:
    void initTestCase() { TestSupport::WindowTest::initTestCase(); }
    // Gives each test a new temporary folder and an empty table, so units and stored values never
    // carry over.
    void init()
    {
        TestSupport::WindowTest::init();
        m_dir = TestSupport::temporaryFolder();
        m_data = DataFolder(m_dir->path());
        m_table.clear();
    }
    // Tiles and window go before the history, because both hold its raw pointer.
    void cleanup()
    {
        m_tiles.reset();
        m_window.reset();
        m_history.reset();
        TestSupport::WindowTest::cleanup();
    }

    // search is typed into the search box. filter is the object name of a combo box, and choice is
    // the entry text to pick in it. The rows show that search matches UnitName, Name and
    // Description regardless of case. In "race and search", "a" matches all three units, and the
    // CORE race leaves only CORVAMP, so search and filters combine.
    void searchAndFiltersNarrowTheRows_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("choice");
        QTest::addColumn<QStringList>("expected");
        const QString all = QStringLiteral("ARMFLASH,ARMPW,CORVAMP");
        QTest::newRow("nothing") << QString() << QString() << QString() << all.split(QLatin1Char(','));
        QTest::newRow("UnitName, other case")
            << QStringLiteral("armp") << QString() << QString() << QStringList { QStringLiteral("ARMPW") };
        QTest::newRow("Name") << QStringLiteral("VAMP") << QString() << QString()
                              << QStringList { QStringLiteral("CORVAMP") };
        QTest::newRow("Description") << QStringLiteral("assault t") << QString() << QString()
                                     << QStringList { QStringLiteral("ARMFLASH") };
        QTest::newRow("no match") << QStringLiteral("zzz") << QString() << QString() << QStringList();
        QTest::newRow("race") << QString() << QStringLiteral("raceFilter") << QStringLiteral("ARM")
                              << QStringList { QStringLiteral("ARMFLASH"), QStringLiteral("ARMPW") };
        QTest::newRow("race and search") << QStringLiteral("a") << QStringLiteral("raceFilter")
                                         << QStringLiteral("CORE") << QStringList { QStringLiteral("CORVAMP") };
        QTest::newRow("category") << QString() << QStringLiteral("categoryFilter") << QStringLiteral("KBOT")
                                  << QStringList { QStringLiteral("ARMPW") };
        QTest::newRow("domain") << QString() << QStringLiteral("domainFilter") << QStringLiteral("air")
                                << QStringList { QStringLiteral("CORVAMP") };
        // ARMPW alone stores BuildMe=0. For "Weight 0", ARMPW's stored Weight=20 removes it, while
        // the two units with no stored weight count as 0.
        QTest::newRow("state: Don't Build") << QString() << QStringLiteral("stateFilter")
                                            << QStringLiteral("Don't Build") << QStringList { QStringLiteral("ARMPW") };
        QTest::newRow("state: weight 0") << QString() << QStringLiteral("stateFilter") << QStringLiteral("Weight 0")
                                         << QStringList { QStringLiteral("ARMFLASH"), QStringLiteral("CORVAMP") };
        // ARMFLASH has no picture: it counts as not included, whatever it stores.
        QTest::newRow("state: not included")
            << QString() << QStringLiteral("stateFilter") << QStringLiteral("Not included")
            << QStringList { QStringLiteral("ARMFLASH"), QStringLiteral("CORVAMP") };
        QTest::newRow("state: no picture") << QString() << QStringLiteral("stateFilter") << QStringLiteral("No picture")
                                           << QStringList { QStringLiteral("ARMFLASH") };
    }
    // The shown names are sorted before comparing, because these rows check which units remain,
    // not their order.
    void searchAndFiltersNarrowTheRows()
    {
        QFETCH(QString, search);
        QFETCH(QString, filter);
        QFETCH(QString, choice);
        QFETCH(QStringList, expected);
        addThreeUnits();
        // ARMFLASH loses its picture; the "Not included" and "No picture" rows depend on this.
        QFile::remove(m_data.convertedPicsDir() + QStringLiteral("/ARMFLASH.bmp"));
        // Written before open() so the table starts from these stored values.
        writeFile(m_data.unitInfoPath(), "[ARMPW;]\r\nWeight=20\r\nBuildMe=0\r\n[CORVAMP;]\r\nIncludeMe=0\r\n");
        open();
        QTest::keyClicks(m_window->searchBox(), search);
        if (!filter.isEmpty()) {
            auto *box = child<QComboBox>(filter.toLatin1().constData());
            QVERIFY(box);
            const int i = box->findText(choice);
            // The choice must be found at an index above 0; index 0 is never a valid pick here.
            QVERIFY(i > 0);
            box->setCurrentIndex(i);
        }
        QStringList shown = shownNames();
        shown.sort();
        QCOMPARE(shown, expected);
    }

    // Ctrl+F sent to the table view must move focus to the search box. Focus is only reported
    // inside the active window, so the test first waits for activation.
    void searchShortcutFocusesTheBox()
    {
        addThreeUnits();
        open();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        m_window->tableView()->setFocus();
        QTest::keyClick(m_window->tableView(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(m_window->searchBox()->hasFocus());
    }

    // ARMNONE states no BuildCostMetal, so its Metal cell is empty. By Name, the order is Flash,
    // None, Peewee, Vamp, which gives ARMFLASH, ARMNONE, ARMPW, CORVAMP.
    void sortsNumberColumnsAsNumbers()
    {
        addThreeUnits();
        addUnit(QStringLiteral("ARMNONE"), QStringLiteral("None"), QStringLiteral("ARM"), QStringLiteral("KBOT"),
            QStringLiteral("No cost given"));
        open();
        m_window->tableView()->sortByColumn(UnitTableModel::Metal, Qt::AscendingOrder);
        // 80 < 900 < 1000 as numbers; the unknown cost comes last.
        QCOMPARE(shownNames(),
            (QStringList { QStringLiteral("ARMPW"), QStringLiteral("ARMFLASH"), QStringLiteral("CORVAMP"),
                QStringLiteral("ARMNONE") }));
        QCOMPARE(shownIndex(QStringLiteral("ARMNONE"), UnitTableModel::Metal).data().toString(), QString());
        m_window->tableView()->sortByColumn(UnitTableModel::Name, Qt::AscendingOrder);
        QCOMPARE(shownNames(),
            (QStringList { QStringLiteral("ARMFLASH"), QStringLiteral("ARMNONE"), QStringLiteral("ARMPW"),
                QStringLiteral("CORVAMP") }));
    }

    // A weight typed in the table is stored in tenths (5.5 becomes 55) and reaches the tile's
    // slider and text. Only the display role adds "(game reads 1)"; the edit role keeps the plain
    // "5.5", so an editor opens on the number alone. 50 is refused (the range is 0 to 10), while
    // 10 is kept as 100.
    void weightEditReachesFileAndTile()
    {
        addThreeUnits();
        open();
        openTiles(QStringLiteral("ARM"), QStringLiteral("KBOT"));
        UnitTile *tile = m_tiles->tile(0);
        // The tile's unitName carries the trailing ';', as the unit info sections do.
        QCOMPARE(tile->unitName, QStringLiteral("ARMPW;"));

        const QModelIndex weight = shownIndex(QStringLiteral("ARMPW"), UnitTableModel::Weight);
        QVERIFY(m_window->tableView()->model()->setData(weight, QStringLiteral("5.5")));
        QCOMPARE(stored(QStringLiteral("ARMPW"), QStringLiteral("Weight")), QStringLiteral("55"));
        QCOMPARE(weight.data().toString(), QStringLiteral("5.5 (game reads 1)"));
        QCOMPARE(weight.data(Qt::EditRole).toString(), QStringLiteral("5.5"));
        QCOMPARE(tile->sldUnitWeight->value(), 55);
        QCOMPARE(tile->txtunitinfo->text(), QStringLiteral("ARMPW\r\nWeight: 5.5\r\n(game reads 1)\r\nLimit: 0"));

        // The tiles' limits hold in the table too: beyond them an entry is
        // refused, and said so.
        QVERIFY(!m_window->tableView()->model()->setData(weight, QStringLiteral("50")));
        QCOMPARE(stored(QStringLiteral("ARMPW"), QStringLiteral("Weight")), QStringLiteral("55"));
        QVERIFY(m_window->tableView()->model()->setData(weight, QStringLiteral("10")));
        QCOMPARE(stored(QStringLiteral("ARMPW"), QStringLiteral("Weight")), QStringLiteral("100"));
        const QModelIndex limit = shownIndex(QStringLiteral("ARMPW"), UnitTableModel::Limit);
        QVERIFY(m_window->tableView()->model()->setData(limit, QStringLiteral("7")));
        QCOMPARE(stored(QStringLiteral("ARMPW"), QStringLiteral("Limit")), QStringLiteral("7"));
        QCOMPARE(tile->sldUnitLimit->value(), 7);
        // A non-number limit is refused, and the stored 7 stays.
        QVERIFY(!m_window->tableView()->model()->setData(limit, QStringLiteral("many")));
        QCOMPARE(stored(QStringLiteral("ARMPW"), QStringLiteral("Limit")), QStringLiteral("7"));
        // The refusal messages are posted and only logged once events run. Each log entry is
        // "title|text".
        QCoreApplication::processEvents();
        QCOMPARE(MessageBox::takeLog(),
            (QStringList { QStringLiteral("All Units|50 is out of range: a weight runs from 0 to 10, in steps of 0.1."),
                QStringLiteral("All Units|\"many\" is not a number: a limit runs from 0 to 50.") }));
    }

    // A folder replaces the unit info file, so the write behind the edit fails.
    void failedWriteIsReported()
    {
        addThreeUnits();
        open();
        // The unit database file cannot be replaced: a folder stands in its place.
        QVERIFY(QFile::remove(m_data.unitInfoPath()));
        QVERIFY(QDir().mkdir(m_data.unitInfoPath()));
        Ini::clearCache();
        const QModelIndex weight = shownIndex(QStringLiteral("ARMPW"), UnitTableModel::Weight);
        // setData still succeeds, and the cell keeps the new value. The failure surfaces only as a
        // single message that names UnitInfo.dat and says "not saved".
        QVERIFY(m_window->tableView()->model()->setData(weight, QStringLiteral("3")));
        QCOMPARE(weight.data(Qt::EditRole).toString(), QStringLiteral("3")); // shown, as on the tiles
        QCoreApplication::processEvents(); // the message comes once the edit has returned
        const QStringList log = MessageBox::takeLog();
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().contains(QStringLiteral("UnitInfo.dat")), qPrintable(log.first()));
        QVERIFY(log.first().contains(QStringLiteral("not saved")));
    }

    // Edits made on a tile show up in the table. Moving the limit slider to 9 sets the Limit cell,
    // and ticking "don't build" leaves the Build cell unchecked.
    void tileEditIsSeenInTheTable()
    {
        addThreeUnits();
        open();
        openTiles(QStringLiteral("ARM"), QStringLiteral("KBOT"));
        m_tiles->tile(0)->sldUnitLimit->setValue(9);
        m_tiles->tile(0)->chkDontBuildThisUnit->click();
        QCOMPARE(shownIndex(QStringLiteral("ARMPW"), UnitTableModel::Limit).data().toString(), QStringLiteral("9"));
        QCOMPARE(shownIndex(QStringLiteral("ARMPW"), UnitTableModel::Build).data(Qt::CheckStateRole).toInt(),
            int(Qt::Unchecked));
    }

    // ARMFLASH starts with Weight=10, to check that the batch changes only BuildMe. The baseline
    // file is read after both views are open, so it is exactly what the batch starts from.
    void batchDontBuildIsOneWriteSeenOnTheTiles()
    {
        addThreeUnits();
        writeFile(m_data.unitInfoPath(), "[ARMFLASH;]\r\nWeight=10\r\n");
        open();
        openTiles(QStringLiteral("ARM"), QStringLiteral("TANK"));
        const QByteArray before = readFile(m_data.unitInfoPath());

        // While the batch runs, nothing reaches the disk; every unit's value
        // goes out in the one write at its end.
        QList<QByteArray> seenOnDisk;
        // Records the file's bytes at each unit's change signal. Three copies equal to the
        // baseline show that the signals fire before anything is written.
        connect(m_history->changes(), &UnitChanges::unitChanged, m_window.get(),
            [&] { seenOnDisk.append(readFile(m_data.unitInfoPath())); });
        // Selects all three rows, since no search or filter is set.
        m_window->tableView()->selectAll();
        child<QPushButton>("dontBuildButton")->click();

        QCOMPARE(seenOnDisk.size(), 3);
        for (const QByteArray &bytes : std::as_const(seenOnDisk))
            QCOMPARE(bytes, before);
        for (const char *unit : { "ARMFLASH", "ARMPW", "CORVAMP" })
            QCOMPARE(stored(QLatin1String(unit), QStringLiteral("BuildMe")), QStringLiteral("0"));
        QCOMPARE(stored(QStringLiteral("ARMFLASH"), QStringLiteral("Weight")), QStringLiteral("10"));
        UnitTile *tile = m_tiles->tile(0);
        QVERIFY(tile->chkDontBuildThisUnit->isChecked());
        // The tile's cirBuild and lnBuild widgets are shown once the unit is marked don't build.
        QVERIFY(!tile->cirBuild->isHidden() && !tile->lnBuild->isHidden());
        QVERIFY(MessageBox::takeLog().isEmpty());
    }

    // The search "ARM" leaves ARMFLASH and ARMPW shown, so selectAll picks only those two. The
    // queued "2.5" answers the dialog and is stored as 25. CORVAMP, hidden by the search, keeps 0.
    void setWeightOfSelectionAsksAndWrites()
    {
        addThreeUnits();
        open();
        m_window->searchBox()->setText(QStringLiteral("ARM"));
        m_window->tableView()->selectAll();
        MessageBox::queueInput(QStringLiteral("2.5"));
        child<QPushButton>("setWeightButton")->click();
        QCOMPARE(stored(QStringLiteral("ARMPW"), QStringLiteral("Weight")), QStringLiteral("25"));
        QCOMPARE(stored(QStringLiteral("ARMFLASH"), QStringLiteral("Weight")), QStringLiteral("25"));
        QCOMPARE(stored(QStringLiteral("CORVAMP"), QStringLiteral("Weight")), QStringLiteral("0"));
    }

    // The Set weight and Set limit dialogs name the range; an entry out of
    // range or no number is said so and changes nothing (never cut down).
    void setDialogsNameTheRangeAndRefuse_data()
    {
        // stored is the expected on-disk value for both selected units: 2.5 becomes 25, and in
        // hundredths mode 0.95 becomes 9.5. An empty queued answer stands for a cancelled dialog,
        // so only the prompt is logged. The prompts say "2 selected units" because the search
        // leaves two rows.
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("hundredths");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QStringList>("log");
        const QString weightPrompt
            = QStringLiteral("Set weight|Weight for the 2 selected units (0 to 10, in steps of 0.1):");
        const QString limitPrompt = QStringLiteral("Set limit|Limit for the 2 selected units (0 to 50):");
        QTest::newRow("weight") << "setWeightButton" << false << "2.5"
                                << "Weight"
                                << "25" << QStringList { weightPrompt };
        QTest::newRow("weight out of range")
            << "setWeightButton" << false << "150"
            << "Weight"
            << "0"
            << QStringList { weightPrompt,
                   QStringLiteral("Set weight|150 is out of range: a weight runs from 0 to 10, in steps of 0.1.") };
        QTest::newRow("weight no number")
            << "setWeightButton" << false << "abc"
            << "Weight"
            << "0"
            << QStringList { weightPrompt,
                   QStringLiteral("Set weight|\"abc\" is not a number: a weight runs from 0 to 10, in steps of 0.1.") };
        QTest::newRow("weight in hundredths")
            << "setWeightButton" << true << "0.95"
            << "Weight"
            << "9.5"
            << QStringList { QStringLiteral("Set weight|Weight for the 2 selected units (0 to 1, in steps of 0.01):") };
        QTest::newRow("cancelled") << "setWeightButton" << false << ""
                                   << "Weight"
                                   << "0" << QStringList { weightPrompt };
        QTest::newRow("limit") << "setLimitButton" << false << "7"
                               << "Limit"
                               << "7" << QStringList { limitPrompt };
        QTest::newRow("limit out of range")
            << "setLimitButton" << false << "150"
            << "Limit"
            << "0"
            << QStringList { limitPrompt, QStringLiteral("Set limit|150 is out of range: a limit runs from 0 to 50.") };
    }

    // this->stored is needed below, because the fetched QString named stored hides the member
    // function.
    void setDialogsNameTheRangeAndRefuse()
    {
        QFETCH(QString, button);
        QFETCH(bool, hundredths);
        QFETCH(QString, typed);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QStringList, log);
        addThreeUnits();
        open();
        // Settings are applied before the click, so the prompt and the value conversion follow the
        // hundredths choice.
        TileSettings settings;
        settings.weightHundredths = hundredths;
        m_window->setSettings(settings);
        m_window->searchBox()->setText(QStringLiteral("ARM"));
        m_window->tableView()->selectAll();
        MessageBox::queueInput(typed);
        child<QPushButton>(button.toLatin1().constData())->click();
        QCOMPARE(this->stored(QStringLiteral("ARMPW"), key), stored);
        QCOMPARE(this->stored(QStringLiteral("ARMFLASH"), key), stored);
        QCOMPARE(MessageBox::takeLog(), log);
    }

    // Esc and Ctrl+W close the window; Esc in a cell being edited only ends
    // the edit.
    void escapeAndCtrlWClose_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Esc") << int(Qt::Key_Escape) << int(Qt::NoModifier);
        QTest::newRow("Ctrl+W") << int(Qt::Key_W) << int(Qt::ControlModifier);
    }

    // First, Esc inside a cell editor must end only the edit: the window stays visible and closed
    // is not emitted. Then the row's key, sent to the view itself, must hide the window and emit
    // closed exactly once.
    void escapeAndCtrlWClose()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        addThreeUnits();
        open();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QSignalSpy closed(m_window.get(), &UnitTableWindow::closed);
        QTableView *view = m_window->tableView();
        const QModelIndex weight = shownIndex(QStringLiteral("ARMPW"), UnitTableModel::Weight);
        view->setCurrentIndex(weight);
        view->edit(weight);
        // The cell editor opened by edit() is a QLineEdit child of the view.
        auto *editor = view->findChild<QLineEdit *>();
        QVERIFY(editor && editor->isVisible());
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_Escape);
        QVERIFY(m_window->isVisible());
        QCOMPARE(closed.count(), 0);

        view->setFocus();
        QTest::keyClick(view, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(!m_window->isVisible());
        QCOMPARE(closed.count(), 1);
    }

    // Without a picture and not unlocked, a unit counts as not included here
    // as in the export, whatever it stores; unlocked, its stored value counts.
    void unitWithoutPictureCountsAsNotIncluded_data()
    {
        // override sets overrideLock. Locked, ARMFLASH shows "Not included", unchecked, and no
        // limits. Unlocked, its stored IncludeMe=1 counts, and its Limit=7 scales to 4, 5 and 7 at
        // 50, 75 and 100 percent: 3.5 goes to the even 4, and 5.25 to 5.
        QTest::addColumn<int>("override");
        QTest::addColumn<QString>("included");
        QTest::addColumn<QStringList>("limits");
        QTest::newRow("locked") << 0 << "Not included" << QStringList { QString(), QString(), QString() };
        QTest::newRow("unlocked") << 1 << "Included" << QStringList { "4", "5", "7" };
    }

    void unitWithoutPictureCountsAsNotIncluded()
    {
        QFETCH(int, override);
        QFETCH(QString, included);
        QFETCH(QStringList, limits);
        addThreeUnits();
        QFile::remove(m_data.convertedPicsDir() + QStringLiteral("/ARMFLASH.bmp"));
        writeFile(m_data.unitInfoPath(), "[ARMFLASH;]\r\nLimit=7\r\nIncludeMe=1\r\n");
        open();
        TileSettings settings;
        settings.overrideLock = override;
        m_window->setSettings(settings);
        // The three percents feed the easy, medium and hard limit columns in that order.
        m_window->setPercents({ 50, 75, 100 });
        const QModelIndex cell = shownIndex(QStringLiteral("ARMFLASH"), UnitTableModel::Included);
        QCOMPARE(cell.data().toString(), included);
        QCOMPARE(cell.data(Qt::CheckStateRole).toInt(), int(override ? Qt::Checked : Qt::Unchecked));
        QCOMPARE((QStringList { shownIndex(QStringLiteral("ARMFLASH"), UnitTableModel::LimitEasy).data().toString(),
                     shownIndex(QStringLiteral("ARMFLASH"), UnitTableModel::LimitMedium).data().toString(),
                     shownIndex(QStringLiteral("ARMFLASH"), UnitTableModel::LimitHard).data().toString() }),
            limits);
        // Either way the stored IncludeMe stays 1; the lock changes only what is shown.
        QCOMPARE(stored(QStringLiteral("ARMFLASH"), QStringLiteral("IncludeMe")), QStringLiteral("1"));
    }

    // A unit the tiles lock (no picture, not unlocked) is locked here too:
    // not editable in place, and passed over by the batch commands.
    void lockedUnitIsReadOnly()
    {
        // ARMFLASH has no picture and nothing is unlocked. Its Weight cell is not editable, its
        // Build cell not checkable, and setData refuses it. The batch Set weight then skips it
        // while ARMPW gets 25.
        addThreeUnits();
        QFile::remove(m_data.convertedPicsDir() + QStringLiteral("/ARMFLASH.bmp"));
        open();
        const QModelIndex weight = shownIndex(QStringLiteral("ARMFLASH"), UnitTableModel::Weight);
        QVERIFY(!(weight.flags() & Qt::ItemIsEditable));
        QVERIFY(!(shownIndex(QStringLiteral("ARMFLASH"), UnitTableModel::Build).flags() & Qt::ItemIsUserCheckable));
        QVERIFY(!m_window->tableView()->model()->setData(weight, QStringLiteral("3")));
        m_window->tableView()->selectAll();
        MessageBox::queueInput(QStringLiteral("2.5"));
        child<QPushButton>("setWeightButton")->click();
        QCOMPARE(stored(QStringLiteral("ARMFLASH"), QStringLiteral("Weight")), QStringLiteral("0"));
        QCOMPARE(stored(QStringLiteral("ARMPW"), QStringLiteral("Weight")), QStringLiteral("25"));
    }

    void effectiveLimitsFollowTheExport()
    {
        addThreeUnits();
        writeFile(m_data.unitInfoPath(),
            "[ARMPW;]\r\nLimit=7\r\n[ARMFLASH;]\r\nLimit=7\r\nBuildMe=0\r\n[CORVAMP;]\r\nLimit=6\r\nIncludeMe=0\r\n");
        open();
        m_window->setPercents({ 50, 75, 100 });
        // Collects the unit's easy, medium and hard limit cells as text; a row that isn't shown
        // gives three empty strings.
        auto limits = [&](const char *unit) {
            const QString name = QLatin1String(unit);
            return QStringList { shownIndex(name, UnitTableModel::LimitEasy).data().toString(),
                shownIndex(name, UnitTableModel::LimitMedium).data().toString(),
                shownIndex(name, UnitTableModel::LimitHard).data().toString() };
        };
        // 3.5 goes to the even 4; 5.25 to 5.
        QCOMPARE(limits("ARMPW"), (QStringList { QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("7") }));
        // Don't Build: written as 0.
        QCOMPARE(limits("ARMFLASH"), (QStringList { QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0") }));
        // Excluded and built: left out of the plans.
        QCOMPARE(limits("CORVAMP"), (QStringList { QString(), QString(), QString() }));
    }

    // MaxDamage=x is not a number, so hit points are left out of both texts. setFacts hands the
    // tiles the facts the window loaded in open(). The status line separates description and costs
    // with "  |  ", and the tooltip with a newline.
    void tileHoverTextGivesCostsAndHitPoints()
    {
        addUnit(QStringLiteral("ARMPW"), QStringLiteral("Peewee"), QStringLiteral("ARM"), QStringLiteral("KBOT"),
            QStringLiteral("Infantry Kbot"), "\tBuildCostMetal=45;\r\n\tBuildTime=1500.5;\r\n\tMaxDamage=x;\r\n");
        open();
        openTiles(QStringLiteral("ARM"), QStringLiteral("KBOT"));
        QSignalSpy status(m_tiles.get(), &CategoryView::statusChanged);
        m_tiles->setFacts(m_window->unitModel()->facts());
        m_tiles->hoverTile(0);
        // The unit file's own BuildCostEnergy=1000 comes first and counts.
        // Hit points unknown: left out, never shown as 0.
        QCOMPARE(status.last().at(0).toString(),
            QStringLiteral("Infantry Kbot  |  Metal 45, Energy 1000, Build time 1500.5"));
        QCOMPARE(
            m_tiles->tile(0)->toolTip(), QStringLiteral("Infantry Kbot\nMetal 45, Energy 1000, Build time 1500.5"));
    }

    // ARMPW2.fbi declares "armpw" in lower case, yet the tile for ARMPW is still marked as sharing
    // its UnitName, so the names are compared regardless of case.
    void sharedUnitNameIsMarkedOnTheTile()
    {
        addUnit(QStringLiteral("ARMPW"), QStringLiteral("Peewee"), QStringLiteral("ARM"), QStringLiteral("KBOT"),
            QStringLiteral("Infantry Kbot"));
        writeFile(m_data.unitsDir() + QStringLiteral("/ARMPW2.fbi"),
            TestSupport::unitFileText(QStringLiteral("armpw"), QStringLiteral("Copy"), QStringLiteral("ARM"),
                QStringLiteral("KBOT"), QStringLiteral("Copy")));
        open();
        openTiles(QStringLiteral("ARM"), QStringLiteral("KBOT"));
        QSignalSpy status(m_tiles.get(), &CategoryView::statusChanged);
        m_tiles->hoverTile(0);
        QVERIFY(status.last().at(0).toString().contains(QStringLiteral("same UnitName")));
        QVERIFY(m_tiles->tile(0)->toolTip().contains(QStringLiteral("same UnitName")));
    }

    // Two files declare ARMPW. The "UnitName used twice" state filter shows both rows, and the
    // UnitName cell of the first row carries a tooltip.
    void sharedUnitNameIsMarked()
    {
        addThreeUnits();
        // A second file declaring ARMPW.
        writeFile(m_data.unitsDir() + QStringLiteral("/ARMPW2.fbi"),
            TestSupport::unitFileText(QStringLiteral("ARMPW"), QStringLiteral("Peewee Two"), QStringLiteral("ARM"),
                QStringLiteral("KBOT"), QStringLiteral("Copy")));
        open();
        auto *state = child<QComboBox>("stateFilter");
        state->setCurrentIndex(state->findText(QStringLiteral("UnitName used twice")));
        QCOMPARE(m_window->tableView()->model()->rowCount(), 2);
        QVERIFY(!m_window->tableView()
                     ->model()
                     ->index(0, UnitTableModel::UnitName)
                     .data(Qt::ToolTipRole)
                     .toString()
                     .isEmpty());
    }
};

// Creates a full GUI application, which the window and tile tests need.
QTEST_MAIN(TestUnitTableWindow)
#include "tst_unittablewindow.moc"
