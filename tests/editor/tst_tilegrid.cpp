#include "common/numbertext.h"
#include "editor/core/tilegrid.h"
#include "editor/core/unitvalues.h"

#include <QTest>

using namespace Tactiko;

class TestTileGrid : public QObject
{
    Q_OBJECT

private slots:
    void workedExample()
    {
        // 500 px viewport, 17 px scroll bar: 483 / 209 gives 2 columns.
        const int c = TileGrid::columns(500, 17);
        QCOMPARE(c, 2);
        QCOMPARE(TileGrid::tilePosition(0, c), QPoint(10, 10));
        QCOMPARE(TileGrid::tilePosition(1, c), QPoint(213, 10));
        QCOMPARE(TileGrid::tilePosition(2, c), QPoint(10, 261));
        QCOMPARE(TileGrid::surfaceWidth(c), 2 * 203 + 16);
        // Five tiles: three rows, the last one half full.
        QCOMPARE(TileGrid::surfaceHeight(5, c), 2 * 251 + 18 + 241);
        QCOMPARE(TileGrid::surfaceHeight(4, c), 2 * 251 + 18);
        QCOMPARE(TileGrid::scrollMaximum(761, 400), 361);
        QCOMPARE(TileGrid::scrollMaximum(761, 900), 0);
    }

    void narrowViewportKeepsOneColumn()
    {
        QCOMPARE(TileGrid::columns(100, 17), 1);
        QCOMPARE(TileGrid::columns(0, 17), 1);
        QCOMPARE(TileGrid::tilePosition(3, 1), QPoint(10, 3 * 251 + 10));
    }

    void summaryText_data()
    {
        QTest::addColumn<int>("weight");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("text");
        QTest::newRow("5.7") << 57 << 3 << "ARMPW\r\n\r\nWeight: 5.7\r\nLimit: 3";
        QTest::newRow("whole") << 50 << 0 << "ARMPW\r\n\r\nWeight: 5\r\nLimit: 0";
        QTest::newRow("zero") << 0 << 50 << "ARMPW\r\n\r\nWeight: 0\r\nLimit: 50";
        QTest::newRow("3.3") << 33 << 1 << "ARMPW\r\n\r\nWeight: 3.3\r\nLimit: 1";
    }

    void summaryText()
    {
        QFETCH(int, weight);
        QFETCH(int, limit);
        QFETCH(QString, text);
        QCOMPARE(UnitValues::summaryText("ARMPW;", weight, limit), text);
    }

    void shortestDecimal_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("55 * 0.1") << 55 * 0.1 << "5.5";
        QTest::newRow("33 * 0.1") << 33 * 0.1 << "3.3";
        QTest::newRow("100 * 0.1") << 100 * 0.1 << "10";
        QTest::newRow("0.045") << 0.045 << "0.045";
        QTest::newRow("0") << 0.0 << "0";
        QTest::newRow("tiny") << 0.00001 << "0.00001";
        QTest::newRow("negative") << -2.5 << "-2.5";
        QTest::newRow("one third") << 1.0 / 3 << "0.333333333333333";
        QTest::newRow("1e20") << 1e20 << "100000000000000000000";
        QTest::newRow("large, 15 digits") << 1234567890123456789.0 << "1234567890123460000";
        QTest::newRow("1e-7") << 1e-7 << "0.0000001";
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
