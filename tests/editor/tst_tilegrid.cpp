// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/numbertext.h"
#include "editor/core/tilegrid.h"
#include "editor/core/unitvalues.h"

#include <QTest>

using namespace Tactiko;

// Checks the arithmetic behind the tile view and the unit value texts with Qt Test, calling
// functions with fixed inputs and comparing what they return. The grid part traces one worked
// layout from the column count through tile positions to surface size and scroll range. The value
// part covers the summary shown on a tile, the mapping between stored weights and slider
// positions, reading typed weight and limit entries, and printing doubles as short decimals. Each
// data-driven slot has a _data method that adds columns and rows, and a slot of the same name that
// fetches them in the same order and types.
class TestTileGrid : public QObject
{
    Q_OBJECT

private slots:
    // The expected values below are built from a pitch of 203 px across and 251 px down between
    // tiles, with a 10 px margin at the top left.
    void workedExample()
    {
        // 500 px viewport, 17 px scroll bar: 483 / 209 gives 2 columns.
        const int c = TileGrid::columns(500, 17);
        QCOMPARE(c, 2);
        QCOMPARE(TileGrid::tilePosition(0, c), QPoint(10, 10));
        // Tile 1 sits one column to the right of tile 0: 10 + 203 = 213.
        QCOMPARE(TileGrid::tilePosition(1, c), QPoint(213, 10));
        // With two columns, tile 2 wraps to the second row: y = 10 + 251 = 261.
        QCOMPARE(TileGrid::tilePosition(2, c), QPoint(10, 261));
        // The width is the column pitch times the column count plus 16, here 422.
        QCOMPARE(TileGrid::surfaceWidth(c), 2 * 203 + 16);
        // Five tiles: three rows, the last one half full.
        QCOMPARE(TileGrid::surfaceHeight(5, c), 2 * 251 + 18 + 241);
        // Four tiles fill exactly two rows, so there is no partial-row term of 241 and the height
        // is 520.
        QCOMPARE(TileGrid::surfaceHeight(4, c), 2 * 251 + 18);
        // 761 is the five-tile height above; the scroll range is the part that sticks out past a
        // 400 px viewport, 761 - 400 = 361.
        QCOMPARE(TileGrid::scrollMaximum(761, 400), 361);
        // A viewport taller than the surface gives 0, not a negative range.
        QCOMPARE(TileGrid::scrollMaximum(761, 900), 0);
    }

    void narrowViewportKeepsOneColumn()
    {
        // 100 - 17 leaves less than one 209 px tile, yet the count stays at 1.
        QCOMPARE(TileGrid::columns(100, 17), 1);
        // Even a zero width, where 0 - 17 is negative, still yields one column.
        QCOMPARE(TileGrid::columns(0, 17), 1);
        // With one column every tile stays at x = 10 and moves down by whole rows: tile 3 sits at
        // 3 * 251 + 10 = 763.
        QCOMPARE(TileGrid::tilePosition(3, 1), QPoint(10, 3 * 251 + 10));
    }

    // The weight is given as an integer in tenths (57 is 5.7). The unit name's trailing ';' is
    // dropped in the first line, and lines are joined with CRLF.
    void summaryText_data()
    {
        QTest::addColumn<int>("weight");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("text");
        // A weight above 1 takes the empty line's place, followed by the note
        // that the game reads it as 1.
        QTest::newRow("5.7") << 57 << 3 << "ARMPW\r\nWeight: 5.7\r\n(game reads 1)\r\nLimit: 3";
        // 50 tenths prints as 5 with no trailing .0, and a limit of 0 is still printed.
        QTest::newRow("whole") << 50 << 0 << "ARMPW\r\nWeight: 5\r\n(game reads 1)\r\nLimit: 0";
        // A weight of 0 is not above 1, so the empty second line stays.
        QTest::newRow("zero") << 0 << 50 << "ARMPW\r\n\r\nWeight: 0\r\nLimit: 50";
        QTest::newRow("3.3") << 33 << 1 << "ARMPW\r\nWeight: 3.3\r\n(game reads 1)\r\nLimit: 1";
        // 10 tenths is exactly 1, which keeps the empty line and adds no note: only weights
        // strictly above 1 get one.
        QTest::newRow("exactly 1") << 10 << 1 << "ARMPW\r\n\r\nWeight: 1\r\nLimit: 1";
        QTest::newRow("0.7") << 7 << 2 << "ARMPW\r\n\r\nWeight: 0.7\r\nLimit: 2";
    }

    // The summary shows the stored values exactly, not the sliders' nearest
    // positions.
    void summaryTextOfStoredValues_data()
    {
        // Here weight and limit are the stored strings, with the weight still in tenths, so
        // fractions finer than a tenth can appear.
        QTest::addColumn<QString>("weight");
        QTest::addColumn<QString>("limit");
        QTest::addColumn<QString>("text");
        // Stored 9.5 tenths prints as 0.95, although a tenths slider would sit at 1.0.
        QTest::newRow("0.95") << "9.5"
                              << "0"
                              << "ARMPW\r\n\r\nWeight: 0.95\r\nLimit: 0";
        QTest::newRow("0.15") << "1.5"
                              << "4"
                              << "ARMPW\r\n\r\nWeight: 0.15\r\nLimit: 4";
        // 10.5 tenths is 1.05, just above 1, so the note appears.
        QTest::newRow("1.05") << "10.5"
                              << "4"
                              << "ARMPW\r\nWeight: 1.05\r\n(game reads 1)\r\nLimit: 4";
        // The limit is printed as stored, fraction included.
        QTest::newRow("a limit with a fraction") << "0"
                                                 << "2.5"
                                                 << "ARMPW\r\n\r\nWeight: 0\r\nLimit: 2.5";
        // Text that is not a number is shown unchanged rather than as 0.
        QTest::newRow("no numbers") << "abc"
                                    << "x"
                                    << "ARMPW\r\n\r\nWeight: abc\r\nLimit: x";
    }

    void summaryTextOfStoredValues()
    {
        QFETCH(QString, weight);
        QFETCH(QString, limit);
        QFETCH(QString, text);
        QCOMPARE(UnitValues::summaryText("ARMPW;", weight, limit), text);
    }

    // The slider's nearest position of a stored weight, and the stored
    // weight of a position, on either scale.
    void weightScale_data()
    {
        QTest::addColumn<bool>("hundredths");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("movedTo");
        QTest::addColumn<QString>("storedAfterMove");
        // On the tenths scale the position is the stored tenths rounded to a whole number, with
        // halves going up: 9.5 gives 10 and 1.5 gives 2. Position 11 is stored as 11.
        QTest::newRow("tenths, 0.95") << false << "9.5" << 10 << 11 << "11";
        QTest::newRow("tenths, 0.15") << false << "1.5" << 2 << 1 << "1";
        // 57 is beyond weightMax 30, yet the position is still 57: weightPosition does not clamp
        // to the slider maximum.
        QTest::newRow("tenths, 5.7") << false << "57" << 57 << 58 << "58";
        // On the hundredths scale a position is the stored tenths times ten: 9.5 gives 95, and
        // position 96 is stored as 9.6.
        QTest::newRow("hundredths, 0.95") << true << "9.5" << 95 << 96 << "9.6";
        // Moving to 20 stores 2, with no trailing .0.
        QTest::newRow("hundredths, 0.15") << true << "1.5" << 15 << 20 << "2";
        QTest::newRow("hundredths, 1") << true << "10" << 100 << 99 << "9.9";
        QTest::newRow("hundredths, 0.01") << true << "0.1" << 1 << 0 << "0";
        // A stored value that is not a number maps to position 0; position 5 in hundredths is
        // stored as 0.5 tenths.
        QTest::newRow("no number") << true << "abc" << 0 << 5 << "0.5";
        QTest::newRow("below 0") << false << "-3" << 0 << 1 << "1";
        // A huge stored value maps to 1000000000 rather than overflowing the int position.
        QTest::newRow("far too large") << false << "1e300" << 1000000000 << 3 << "3";
    }

    void weightScale()
    {
        QFETCH(bool, hundredths);
        QFETCH(QString, stored);
        QFETCH(int, position);
        QFETCH(int, movedTo);
        QFETCH(QString, storedAfterMove);
        TileSettings settings;
        settings.weightHundredths = hundredths;
        settings.weightMax = 30;
        // The slider maximum is 100 on the hundredths scale whatever weightMax is, and weightMax
        // on the tenths scale.
        QCOMPARE(settings.weightSliderMaximum(), hundredths ? 100 : 30);
        QCOMPARE(settings.weightPosition(stored), position);
        QCOMPARE(settings.storedWeight(movedTo), storedAfterMove);
    }

    // What the table and the Set weight and Set limit dialogs take: the
    // nearest step within the range; no number or out of range is refused,
    // saying why and naming the range, never cut down to it.
    void typedEntries_data()
    {
        QTest::addColumn<bool>("weight");
        QTest::addColumn<bool>("hundredths");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("result"); // the stored text, or the problem
        // Typed weights are in whole units and come back as stored tenths: 5.5 gives 55.
        QTest::newRow("weight 5.5") << true << false << "5.5" << true << "55";
        // Surrounding spaces are trimmed, and a comma is accepted as the decimal sign.
        QTest::newRow("weight with a comma") << true << false << " 2,5 " << true << "25";
        // 0.96 rounds to the nearest tenth, 1.0, which is stored as 10.
        QTest::newRow("weight to the nearest tenth") << true << false << "0.96" << true << "10";
        QTest::newRow("weight 10") << true << false << "10" << true << "100";
        // An out-of-range number is refused, and the message gives it as typed, unquoted, together
        // with the range; 150 is not cut down to 10.
        QTest::newRow("weight 150") << true << false << "150" << false
                                    << "150 is out of range: a weight runs from 0 to 10, in steps of 0.1.";
        QTest::newRow("weight -1") << true << false << "-1" << false
                                   << "-1 is out of range: a weight runs from 0 to 10, in steps of 0.1.";
        // Text that is not a number is quoted in the message.
        QTest::newRow("weight abc") << true << false << "abc" << false
                                    << "\"abc\" is not a number: a weight runs from 0 to 10, in steps of 0.1.";
        // inf is refused as not a number rather than as out of range.
        QTest::newRow("weight inf") << true << false << "inf" << false
                                    << "\"inf\" is not a number: a weight runs from 0 to 10, in steps of 0.1.";
        // With hundredths the range is 0 to 1 in steps of 0.01; 0.95 is stored as 9.5 tenths.
        QTest::newRow("hundredths 0.95") << true << true << "0.95" << true << "9.5";
        QTest::newRow("hundredths 1") << true << true << "1" << true << "10";
        // 0.954 rounds to 0.95, which is stored as 9.5.
        QTest::newRow("hundredths 0.954") << true << true << "0.954" << true << "9.5";
        QTest::newRow("hundredths 1.5") << true << true << "1.5" << false
                                        << "1.5 is out of range: a weight runs from 0 to 1, in steps of 0.01.";
        QTest::newRow("limit 7") << false << false << "7" << true << "7";
        // Limits are whole numbers, so 2.5 rounds up to 3.
        QTest::newRow("limit 2.5 to 3") << false << false << "2.5" << true << "3";
        QTest::newRow("limit 50") << false << false << "50" << true << "50";
        QTest::newRow("limit 150") << false << false << "150" << false
                                   << "150 is out of range: a limit runs from 0 to 50.";
        QTest::newRow("limit many") << false << false << "many" << false
                                    << "\"many\" is not a number: a limit runs from 0 to 50.";
    }

    void typedEntries()
    {
        QFETCH(bool, weight);
        QFETCH(bool, hundredths);
        QFETCH(QString, typed);
        QFETCH(bool, ok);
        QFETCH(QString, result);
        TileSettings settings;
        settings.weightHundredths = hundredths;
        const ValueEntry entry = weight ? readWeightEntry(typed, settings) : readLimitEntry(typed, settings);
        QCOMPARE(entry.ok, ok);
        // On success the stored text is compared and on refusal the problem text, so one result
        // column serves both.
        QCOMPARE(ok ? entry.stored : entry.problem, result);
    }

    void summaryText()
    {
        QFETCH(int, weight);
        QFETCH(int, limit);
        QFETCH(QString, text);
        QCOMPARE(UnitValues::summaryText("ARMPW;", weight, limit), text);
    }

    // Each value is printed with at most 15 significant digits and never in exponent form.
    void shortestDecimal_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // 55 * 0.1 is not exactly 5.5 as a double; rounding to 15 digits hides the error.
        QTest::newRow("55 * 0.1") << 55 * 0.1 << "5.5";
        QTest::newRow("33 * 0.1") << 33 * 0.1 << "3.3";
        QTest::newRow("100 * 0.1") << 100 * 0.1 << "10";
        QTest::newRow("0.045") << 0.045 << "0.045";
        QTest::newRow("0") << 0.0 << "0";
        QTest::newRow("tiny") << 0.00001 << "0.00001";
        QTest::newRow("negative") << -2.5 << "-2.5";
        // One third shows exactly 15 threes.
        QTest::newRow("one third") << 1.0 / 3 << "0.333333333333333";
        QTest::newRow("1e20") << 1e20 << "100000000000000000000";
        // Digits beyond the 15th become zeros rather than an exponent: ...123456789 ends as
        // ...123460000.
        QTest::newRow("large, 15 digits") << 1234567890123456789.0 << "1234567890123460000";
        QTest::newRow("1e-7") << 1e-7 << "0.0000001";
        // Small values are written out with leading zeros, and rounding to 15 significant digits
        // turns the last digit into 6.
        QTest::newRow("small, 15 digits") << 1.23456789012345678e-9 << "0.00000000123456789012346";
    }

    void shortestDecimal()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(Tactiko::shortestDecimal(value), text);
    }
};

QTEST_GUILESS_MAIN(TestTileGrid)
#include "tst_tilegrid.moc"
