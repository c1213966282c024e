// SPDX-License-Identifier: GPL-3.0-or-later
// The All Units models without any widget: the unit table model and its
// filter, each watched by QAbstractItemModelTester while they are read,
// edited, filtered, sorted and reloaded, in a program without a GUI.

#include "common/datafolder.h"
#include "editor/core/undohistory.h"
#include "editor/core/unitcommands.h"
#include "editor/core/unittablemodel.h"
#include "support/testsupport.h"
#include "unitdb/core/inifile.h"
#include "unitdb/core/unittable.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>

using namespace Tactiko;
using TestSupport::writeFile;

// Test fixture for the unit table model and its filter. init() rebuilds everything before each
// test: a fresh temporary folder, three units, one unit-info file, the table, the undo history,
// the model and the filter. Each test then drives the models only through their public calls and
// signals.
class TestUnitTableModel : public QObject
{
    Q_OBJECT

private:
    // Owns the temporary folder that holds every file a test writes. init() assigns a new one,
    // which drops the previous test's folder object.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Paths into m_dir: the units folder, the converted pictures folder and the unit-info file
    // that the helpers write and read.
    DataFolder m_data;
    // Filled by build(). The history and the model are built on it, and init() clears it so a test
    // never sees rows from the test before.
    UnitTable m_table;
    std::unique_ptr<UndoHistory> m_history;
    std::unique_ptr<UnitTableModel> m_units;
    std::unique_ptr<UnitFilterModel> m_filter;

    // Writes the unit's .fbi text into the units folder and, unless picture is false, a 96 by 48
    // BMP named after the unit. A unit left without a picture is the locked one in these tests.
    void addUnit(const QString &unitName, const QString &side, const QString &category, const QString &name,
        const QString &description, bool picture = true)
    {
        writeFile(m_data.unitsDir() + QLatin1Char('/') + unitName + QStringLiteral(".fbi"),
            TestSupport::unitFileText(unitName, name, side, category, description));
        // No picture file: the unit shows as not included, and its cells cannot be edited.
        if (!picture)
            return;
        // A 2:1 picture, so scaling it to 24 pixels wide gives 24 by 12 in readsTheTable.
        QImage image(96, 48, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        QDir().mkpath(m_data.convertedPicsDir());
        // QVERIFY failing inside this helper returns only from the helper; the test is still
        // marked failed.
        QVERIFY(image.save(m_data.convertedPicsDir() + QLatin1Char('/') + unitName + QStringLiteral(".bmp"), "BMP"));
    }
    // Rebuilds m_table from the files on disk. The model keeps showing the old rows until reload()
    // is called, as sortsByNumbersAndTexts and reloadFollowsTheTable do.
    void build()
    {
        QString error;
        // On failure, the loader's error text becomes the test message.
        QVERIFY2(buildUnitTable(m_data, m_table, {}, &error), qPrintable(error));
    }
    // Reads one key from the unit-info file. The section is the unit name followed by ';', as in
    // the "[ARMPW;]" header that init() writes.
    QString stored(const QString &unit, const QString &key) const
    {
        return Ini::read(m_data.unitInfoPath(), unit + QLatin1Char(';'), key);
    }
    // A column of the rows the filter lets through, top to bottom.
    QStringList shown(int column = UnitTableModel::UnitName) const
    {
        // Reads the display text of each filter row, so the result shows both which rows are
        // filtered in and their sort order.
        QStringList values;
        for (int r = 0; r < m_filter->rowCount(); ++r)
            values.append(m_filter->index(r, column).data().toString());
        return values;
    }
    // Facts as the loader would give them, by table position: metal costs
    // whose text order differs from their number order; the vampire flies.
    static QList<UnitFacts> facts()
    {
        UnitFacts flash;
        flash.BuildCostMetal = 900;
        UnitFacts peewee;
        peewee.BuildCostMetal = 80;
        UnitFacts vamp;
        vamp.BuildCostMetal = 1000;
        // Only the vampire is given a domain; the other two show "land" in settingsChangeTheCells.
        vamp.Domain = UnitDomain::Air;
        return { flash, peewee, vamp };
    }

private slots:
    // QtTest runs this before every test function, so each test starts from the same three units.
    void init()
    {
        m_dir = TestSupport::temporaryFolder();
        m_data = DataFolder(m_dir->path());
        // The cleared table and Ini cache stop values read in an earlier test from being served
        // for the new folder.
        m_table.clear();
        Ini::clearCache();
        // Three units of two races; the vampire has no picture.
        addUnit(QStringLiteral("ARMFLASH"), QStringLiteral("ARM"), QStringLiteral("TANK"), QStringLiteral("Flash"),
            QStringLiteral("Fast Assault Tank"));
        addUnit(QStringLiteral("ARMPW"), QStringLiteral("ARM"), QStringLiteral("KBOT"), QStringLiteral("Peewee"),
            QStringLiteral("Infantry Kbot"));
        addUnit(QStringLiteral("CORVAMP"), QStringLiteral("CORE"), QStringLiteral("VTOL"), QStringLiteral("Vamp"),
            QStringLiteral("Stealth Fighter"), false);
        // Only ARMPW gets stored values: Weight 20, which shows as 2 because weights are kept in
        // tenths, and Limit 7.
        writeFile(m_data.unitInfoPath(), "[ARMPW;]\r\nWeight=20\r\nLimit=7\r\n");
        // Must follow the file writes; the table is read from disk.
        build();
        // Created in order of dependency: the history needs the table, the model needs the
        // history, and the filter wraps the model.
        m_history = std::make_unique<UndoHistory>(m_table, m_data);
        m_units = std::make_unique<UnitTableModel>(m_table, m_data, m_history.get());
        m_filter = std::make_unique<UnitFilterModel>();
        m_filter->setUnitModel(m_units.get());
        // Both models are watched from here on, so every later change is checked for consistent
        // model signals.
        TestSupport::testModel(m_units.get());
        TestSupport::testModel(m_filter.get());
    }
    // Destroys the models in reverse order of creation, so the filter goes before the model it
    // wraps and the model before the history it uses.
    void cleanup()
    {
        m_filter.reset();
        m_units.reset();
        m_history.reset();
    }

    // Rows, headers and cells, pictures included, with no GUI application.
    void readsTheTable()
    {
        // Three rows and twenty columns, in the order the units were loaded.
        QCOMPARE(m_units->rowCount(), 3);
        QCOMPARE(m_units->columnCount(), 20);
        QCOMPARE(m_units->headerData(UnitTableModel::UnitName, Qt::Horizontal).toString(), QStringLiteral("UnitName"));
        QCOMPARE(m_units->headerData(UnitTableModel::CategoryWords, Qt::Horizontal).toString(),
            QStringLiteral("Category words"));
        QCOMPARE(m_units->headerData(UnitTableModel::Picture, Qt::Horizontal, Qt::ToolTipRole).toString(),
            QStringLiteral("Picture"));
        QCOMPARE(shown(), (QStringList { "ARMFLASH", "ARMPW", "CORVAMP" }));
        QCOMPARE(shown(UnitTableModel::Race), (QStringList { "ARM", "ARM", "CORE" }));
        QCOMPARE(shown(UnitTableModel::Category), (QStringList { "TANK", "KBOT", "VTOL" }));
        // ARMPW's stored 20 reads as 2; the two units with no stored weight show 0.
        QCOMPARE(shown(UnitTableModel::Weight), (QStringList { "0", "2 (game reads 1)", "0" }));
        QCOMPARE(shown(UnitTableModel::Limit), (QStringList { "0", "7", "0" }));
        // Without a picture, the vampire is locked: not included, not editable.
        QCOMPARE(shown(UnitTableModel::Included), (QStringList { "Included", "Included", "Not included" }));
        // ARMPW has a picture, so it is editable; CORVAMP, row 2, has none and is locked.
        QVERIFY(m_units->flags(m_units->index(1, UnitTableModel::Weight)) & Qt::ItemIsEditable);
        QVERIFY(!(m_units->flags(m_units->index(2, UnitTableModel::Weight)) & Qt::ItemIsEditable));
        // The picture, 96 by 48, is kept to 24 pixels wide.
        const QImage picture = m_units->index(1, UnitTableModel::Picture).data(Qt::DecorationRole).value<QImage>();
        // The 96 by 48 picture scaled to 24 wide keeps its ratio, giving 12 high.
        QCOMPARE(picture.size(), QSize(24, 12));
        QVERIFY(m_units->index(2, UnitTableModel::Picture).data(Qt::DecorationRole).value<QImage>().isNull());
    }

    // An edit through the filter reaches the file and the row, as one change
    // of the row; an entry out of range or no number is refused and said so.
    void editsInPlace_data()
    {
        // Per row: the cell's column, the value and role passed to setData, whether the edit is
        // accepted, the unit-info key to check, the text expected there afterwards, and the
        // refusal message expected, empty when no message should be sent.
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("role");
        QTest::addColumn<bool>("taken");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("refusal");
        // "5.5" is stored as 55, one digit for tenths.
        QTest::newRow("weight") << int(UnitTableModel::Weight) << QVariant(QStringLiteral("5.5")) << int(Qt::EditRole)
                                << true << "Weight"
                                << "55" << QString();
        QTest::newRow("limit") << int(UnitTableModel::Limit) << QVariant(QStringLiteral("12")) << int(Qt::EditRole)
                               << true << "Limit"
                               << "12" << QString();
        // Check-box columns take a Qt::CheckState under CheckStateRole; unchecked stores 0.
        QTest::newRow("don't build") << int(UnitTableModel::Build) << QVariant(int(Qt::Unchecked))
                                     << int(Qt::CheckStateRole) << true << "BuildMe"
                                     << "0" << QString();
        QTest::newRow("exclude") << int(UnitTableModel::Included) << QVariant(int(Qt::Unchecked))
                                 << int(Qt::CheckStateRole) << true << "IncludeMe"
                                 << "0" << QString();
        // Refused: the stored weight stays 20, and the message names the range and the step.
        QTest::newRow("weight out of range")
            << int(UnitTableModel::Weight) << QVariant(QStringLiteral("50")) << int(Qt::EditRole) << false << "Weight"
            << "20" << QStringLiteral("50 is out of range: a weight runs from 0 to 10, in steps of 0.1.");
        // Text that is not a number leaves Limit at 7.
        QTest::newRow("limit no number") << int(UnitTableModel::Limit) << QVariant(QStringLiteral("many"))
                                         << int(Qt::EditRole) << false << "Limit"
                                         << "7"
                                         << QStringLiteral("\"many\" is not a number: a limit runs from 0 to 50.");
        // Name cannot be edited, so setData returns false without any refusal message. Weight is
        // checked only to show that nothing was written.
        QTest::newRow("a column that is not edited")
            << int(UnitTableModel::Name) << QVariant(QStringLiteral("X")) << int(Qt::EditRole) << false << "Weight"
            << "20" << QString();
    }
    void editsInPlace()
    {
        QFETCH(int, column);
        QFETCH(QVariant, value);
        QFETCH(int, role);
        QFETCH(bool, taken);
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, refusal);
        QSignalSpy changed(m_units.get(), &QAbstractItemModel::dataChanged);
        QSignalSpy refused(m_units.get(), &UnitTableModel::entryRefused);
        // With no filter or sort set, filter row 1 maps to model row 1, which is ARMPW.
        const QModelIndex cell = m_filter->index(1, column); // ARMPW
        // The filter passes the edit on to the unit model, whose signals the spies watch.
        QCOMPARE(m_filter->setData(cell, value, role), taken);
        QCOMPARE(this->stored(QStringLiteral("ARMPW"), key), stored);
        QCOMPARE(refused.size(), refusal.isEmpty() ? 0 : 1);
        if (!refusal.isEmpty())
            QCOMPARE(refused.first().first().toString(), refusal);
        // A taken edit is one change of its whole row.
        QCOMPARE(changed.size(), taken ? 1 : 0);
        if (taken) {
            // The change covers the whole row of the model, from column 0 to the last column.
            QCOMPARE(changed.first().at(0).toModelIndex(), m_units->index(1, 0));
            QCOMPARE(changed.first().at(1).toModelIndex(), m_units->index(1, UnitTableModel::ColumnCount - 1));
        }
    }

    // CORVAMP, row 2, has no picture. Both a text edit and a check-box edit are refused, and no
    // change signal is sent.
    void lockedUnitIsNotEdited()
    {
        QSignalSpy changed(m_units.get(), &QAbstractItemModel::dataChanged);
        QVERIFY(!m_units->setData(m_units->index(2, UnitTableModel::Weight), QStringLiteral("3")));
        QVERIFY(!m_units->setData(m_units->index(2, UnitTableModel::Build), int(Qt::Unchecked), Qt::CheckStateRole));
        // The file still holds the values from before.
        QCOMPARE(stored(QStringLiteral("CORVAMP"), QStringLiteral("Weight")), QStringLiteral("0"));
        QCOMPARE(stored(QStringLiteral("CORVAMP"), QStringLiteral("BuildMe")), QStringLiteral("1"));
        QCOMPARE(changed.size(), 0);
    }

    // A batch is one step and one change over the rows it names; the locked
    // unit is passed over. Undone, each unit's row changes back.
    void batchIsOneChange()
    {
        QSignalSpy changed(m_units.get(), &QAbstractItemModel::dataChanged);
        // Sets Build to 0 (don't build) for rows 0 to 2 in one call. CORVAMP is locked, so only
        // two units change.
        QVERIFY(m_units->setBuildOf({ 0, 1, 2 }, 0));
        QCOMPARE(stored(QStringLiteral("ARMFLASH"), QStringLiteral("BuildMe")), QStringLiteral("0"));
        QCOMPARE(stored(QStringLiteral("ARMPW"), QStringLiteral("BuildMe")), QStringLiteral("0"));
        QCOMPARE(stored(QStringLiteral("CORVAMP"), QStringLiteral("BuildMe")), QStringLiteral("1"));
        QCOMPARE(shown(UnitTableModel::Build), (QStringList { "Don't Build", "Don't Build", "Build" }));
        // The whole batch is a single undo step.
        QCOMPARE(m_history->stack()->count(), 1);
        QCOMPARE(changed.size(), 1);
        // One signal covers rows 0 to 2, including the locked row that did not change.
        QCOMPARE(changed.first().at(0).toModelIndex(), m_units->index(0, 0));
        QCOMPARE(changed.first().at(1).toModelIndex(), m_units->index(2, UnitTableModel::ColumnCount - 1));

        // Emptied here so that only the signals sent by undo are counted.
        changed.clear();
        m_history->stack()->undo();
        QCOMPARE(shown(UnitTableModel::Build), (QStringList { "Build", "Build", "Build" }));
        // Undo sends one change per unit it restores: the two units that changed.
        QCOMPARE(changed.size(), 2);
    }

    // A change made elsewhere (the tiles) through the same history shows in
    // its row, a move to another category too.
    void changesFromElsewhereAreShown()
    {
        QSignalSpy changed(m_units.get(), &QAbstractItemModel::dataChanged);
        // The command goes straight into the history without passing through the model, yet the
        // model still shows the new limit and signals its row.
        QVERIFY(m_history->push(SetUnitValuesCommand::single(*m_history, 1, UnitField::Limit, QStringLiteral("9"))));
        QCOMPARE(m_units->index(1, UnitTableModel::Limit).data().toString(), QStringLiteral("9"));
        QCOMPARE(changed.size(), 1);
        QCOMPARE(changed.first().at(0).toModelIndex(), m_units->index(1, 0));

        // "tank" matches the category TANK, so category matching ignores case.
        m_filter->setCategory(QStringLiteral("tank"));
        QCOMPARE(shown(), QStringList { "ARMFLASH" });
        // Moves ARMPW, row 1, into TANK; the model's Category cell follows at once.
        QVERIFY(m_history->push(new MoveUnitCommand(*m_history, 1, QStringLiteral("TANK"))));
        QCOMPARE(m_units->index(1, UnitTableModel::Category).data().toString(), QStringLiteral("TANK"));
        // The filter takes the row in when it filters next.
        m_filter->setCategory(QStringLiteral("TANK"));
        QCOMPARE(shown(), (QStringList { "ARMFLASH", "ARMPW" }));
        // Undoing the move puts ARMPW back in KBOT.
        m_history->stack()->undo();
        QCOMPARE(m_units->index(1, UnitTableModel::Category).data().toString(), QStringLiteral("KBOT"));
    }

    void filtersNarrowTheRows_data()
    {
        // Per row: search text, race, category, domain (-1 for any), state filter, and the
        // expected rows in table order.
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("race");
        QTest::addColumn<QString>("category");
        QTest::addColumn<int>("domain"); // -1: any
        QTest::addColumn<int>("state");
        QTest::addColumn<QStringList>("expected");
        const int any = -1;
        const QStringList all { "ARMFLASH", "ARMPW", "CORVAMP" };
        QTest::newRow("nothing") << QString() << QString() << QString() << any << int(UnitFilterModel::AnyState) << all;
        QTest::newRow("UnitName, other case")
            << "armp" << QString() << QString() << any << int(UnitFilterModel::AnyState) << QStringList { "ARMPW" };
        QTest::newRow("Name") << "VAMP" << QString() << QString() << any << int(UnitFilterModel::AnyState)
                              << QStringList { "CORVAMP" };
        // Matches "Fast Assault Tank" only if the spaces around the search text are dropped before
        // the case-insensitive match.
        QTest::newRow("Description") << " assault t " << QString() << QString() << any << int(UnitFilterModel::AnyState)
                                     << QStringList { "ARMFLASH" };
        QTest::newRow("no match") << "zzz" << QString() << QString() << any << int(UnitFilterModel::AnyState)
                                  << QStringList();
        QTest::newRow("race, other case") << QString() << "arm" << QString() << any << int(UnitFilterModel::AnyState)
                                          << QStringList { "ARMFLASH", "ARMPW" };
        // "a" alone matches every unit; the race narrows it to CORE, so all filters must hold
        // together.
        QTest::newRow("race and search") << "a"
                                         << "CORE" << QString() << any << int(UnitFilterModel::AnyState)
                                         << QStringList { "CORVAMP" };
        QTest::newRow("category") << QString() << QString() << "KBOT" << any << int(UnitFilterModel::AnyState)
                                  << QStringList { "ARMPW" };
        // Only the vampire is given Air in facts(), which the test sets before filtering.
        QTest::newRow("domain") << QString() << QString() << QString() << int(UnitDomain::Air)
                                << int(UnitFilterModel::AnyState) << QStringList { "CORVAMP" };
        // The test sets ARMFLASH, row 0, to don't build before filtering, so it is the only match.
        QTest::newRow("Don't Build") << QString() << QString() << QString() << any << int(UnitFilterModel::DontBuild)
                                     << QStringList { "ARMFLASH" };
        // ARMPW's stored weight is 20; the other two have none, so they read as 0.
        QTest::newRow("weight 0") << QString() << QString() << QString() << any << int(UnitFilterModel::WeightZero)
                                  << QStringList { "ARMFLASH", "CORVAMP" };
        QTest::newRow("not included") << QString() << QString() << QString() << any << int(UnitFilterModel::NotIncluded)
                                      << QStringList { "CORVAMP" };
        QTest::newRow("no picture") << QString() << QString() << QString() << any << int(UnitFilterModel::NoPicture)
                                    << QStringList { "CORVAMP" };
        // The three unit names differ, so no row shares its UnitName.
        QTest::newRow("UnitName used twice")
            << QString() << QString() << QString() << any << int(UnitFilterModel::SharedUnitName) << QStringList();
    }
    void filtersNarrowTheRows()
    {
        QFETCH(QString, search);
        QFETCH(QString, race);
        QFETCH(QString, category);
        QFETCH(int, domain);
        QFETCH(int, state);
        QFETCH(QStringList, expected);
        // Domain comes from the facts, so the domain row needs them set first.
        m_units->setFacts(facts());
        // Makes ARMFLASH the one unit that is not built, for the "Don't Build" row.
        QVERIFY(m_units->setBuildOf({ 0 }, 0));
        m_filter->setSearchText(search);
        m_filter->setRace(race);
        m_filter->setCategory(category);
        // The -1 from the data column stands for no domain filter at all.
        m_filter->setDomain(domain < 0 ? std::nullopt : std::optional<UnitDomain>(UnitDomain(domain)));
        m_filter->setState(UnitFilterModel::State(state));
        QCOMPARE(shown(), expected);
        // Every filter off again: every row.
        m_filter->setSearchText(QString());
        m_filter->setRace(QString());
        m_filter->setCategory(QString());
        m_filter->setDomain(std::nullopt);
        m_filter->setState(UnitFilterModel::AnyState);
        QCOMPARE(shown(), (QStringList { "ARMFLASH", "ARMPW", "CORVAMP" }));
    }

    // Numbers sort as numbers, unknown ones after the known; texts without
    // regard to case.
    void sortsByNumbersAndTexts()
    {
        // Last in the units folder: no facts for it.
        addUnit(QStringLiteral("CORZERO"), QStringLiteral("CORE"), QStringLiteral("KBOT"), QStringLiteral("none"),
            QStringLiteral("No cost given"));
        // The table is rebuilt and the model reloaded so that CORZERO becomes the fourth row.
        // facts() has only three entries, so it gets no metal cost.
        build();
        m_units->reload();
        m_units->setFacts(facts());
        m_filter->sort(UnitTableModel::Metal, Qt::AscendingOrder);
        // Numeric order 80, 900, 1000, with the unknown cost after every known one and shown
        // empty.
        QCOMPARE(shown(), (QStringList { "ARMPW", "ARMFLASH", "CORVAMP", "CORZERO" }));
        QCOMPARE(shown(UnitTableModel::Metal), (QStringList { "80", "900", "1000", "" }));
        m_filter->sort(UnitTableModel::Name, Qt::AscendingOrder);
        // "none" falls between "Flash" and "Peewee" only when case is ignored; an ordering by
        // character codes would put it after "Vamp".
        QCOMPARE(shown(UnitTableModel::Name), (QStringList { "Flash", "none", "Peewee", "Vamp" }));
        m_filter->sort(UnitTableModel::Name, Qt::DescendingOrder);
        QCOMPARE(shown(UnitTableModel::Name), (QStringList { "Vamp", "Peewee", "none", "Flash" }));
    }

    // A rebuilt table comes in through reload(), also while the filter
    // narrows and sorts the rows.
    void reloadFollowsTheTable()
    {
        // Race ARM and a descending Name sort give Peewee before Flash.
        m_filter->setRace(QStringLiteral("ARM"));
        m_filter->sort(UnitTableModel::Name, Qt::DescendingOrder);
        QCOMPARE(shown(), (QStringList { "ARMPW", "ARMFLASH" }));

        addUnit(QStringLiteral("ARMSTUMP"), QStringLiteral("ARM"), QStringLiteral("TANK"), QStringLiteral("Stumpy"),
            QStringLiteral("Medium Assault Tank"));
        build();
        // The filter keeps its race and sort across the reload: Stumpy comes first in descending
        // Name order.
        m_units->reload();
        QCOMPARE(m_units->rowCount(), 4);
        QCOMPARE(shown(), (QStringList { "ARMSTUMP", "ARMPW", "ARMFLASH" }));

        // Removing the two .fbi files leaves ARMSTUMP and CORVAMP after the rebuild; the race
        // filter shows only ARMSTUMP.
        QVERIFY(QFile::remove(m_data.unitsDir() + QStringLiteral("/ARMPW.fbi")));
        QVERIFY(QFile::remove(m_data.unitsDir() + QStringLiteral("/ARMFLASH.fbi")));
        build();
        m_units->reload();
        QCOMPARE(m_units->rowCount(), 2);
        QCOMPARE(shown(), QStringList { "ARMSTUMP" });
    }

    // Facts, the unlocking and the difficulty percentages change the cells
    // they touch.
    void settingsChangeTheCells()
    {
        QSignalSpy changed(m_units.get(), &QAbstractItemModel::dataChanged);
        // The facts fill the Metal and Domain cells by row position.
        m_units->setFacts(facts());
        QCOMPARE(shown(UnitTableModel::Metal), (QStringList { "900", "80", "1000" }));
        QCOMPARE(shown(UnitTableModel::Domain), (QStringList { "land", "land", "air" }));

        // Percentages for easy, medium and hard, applied to each unit's limit.
        m_units->setPercents({ 50, 75, 100 });
        // 7 at half is 3.5, to the even 4; 5.25 to 5.
        QCOMPARE(m_units->index(1, UnitTableModel::LimitEasy).data().toString(), QStringLiteral("4"));
        QCOMPARE(m_units->index(1, UnitTableModel::LimitMedium).data().toString(), QStringLiteral("5"));
        QCOMPARE(m_units->index(1, UnitTableModel::LimitHard).data().toString(), QStringLiteral("7"));
        // Locked: left out of the plans.
        QCOMPARE(m_units->index(2, UnitTableModel::LimitHard).data().toString(), QString());

        TileSettings unlocked;
        // overrideLock unlocks CORVAMP, which has no picture: it becomes included and editable,
        // and gets a planned limit of 0.
        unlocked.overrideLock = 1;
        m_units->setSettings(unlocked);
        QCOMPARE(shown(UnitTableModel::Included), (QStringList { "Included", "Included", "Included" }));
        QVERIFY(m_units->flags(m_units->index(2, UnitTableModel::Weight)) & Qt::ItemIsEditable);
        QCOMPARE(m_units->index(2, UnitTableModel::LimitHard).data().toString(), QStringLiteral("0"));

        // One signal each for the facts, the percentages and the settings, in that order, each
        // covering rows 0 to 2.
        QCOMPARE(changed.size(), 3);
        // The facts touch the columns from Metal to CategoryWords, the percentages the three limit
        // columns, and the unlocking the whole row.
        const QList<std::pair<int, int>> columns { { UnitTableModel::Metal, UnitTableModel::CategoryWords },
            { UnitTableModel::LimitEasy, UnitTableModel::LimitHard }, { 0, UnitTableModel::ColumnCount - 1 } };
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(changed.at(i).at(0).toModelIndex(), m_units->index(0, columns[i].first));
            QCOMPARE(changed.at(i).at(1).toModelIndex(), m_units->index(2, columns[i].second));
        }
    }
};

// Runs the tests with QCoreApplication only; the pictures are read and scaled with no GUI
// application.
QTEST_GUILESS_MAIN(TestUnitTableModel)
#include "tst_unittablemodel.moc"
