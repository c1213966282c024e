// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/core/mainlayout.h"

#include <QTest>

using namespace Tactiko::MainLayout;

class TestMainLayout : public QObject
{
    Q_OBJECT

private slots:
    void designSize()
    {
        // Window and splitter values are twips, as in the designed 9390 x 7785 size. The expected
        // results fit together: headerStripWidth 9240 is 9390 minus 150, 9240 / 15 = 616 is the
        // inner pixel width given here, and iconLeftPixels 584 is 616 minus 32.
        Input in;
        in.windowWidth = 9390;
        in.windowHeight = 7785;
        in.splitterLeft = 2445;
        in.tileViewVisible = true;
        in.tileViewHeight = 5000;
        in.headerStripInnerWidthPixels = 616;
        const Result r = compute(in);
        // 2505 is splitterLeft 2445 plus 60.
        QCOMPARE(r.leftPanelWidth, 2505);
        QCOMPARE(r.splitterHeight, 5050);
        QVERIFY(r.moveTileView);
        QCOMPARE(r.tileView, QRect(0, 0, 6685, 5150));
        QCOMPARE(r.categoryListWidth, 2400);
        QCOMPARE(r.categoryListHeight, 4695);
        QCOMPARE(r.progressTop, 5015);
        QCOMPARE(r.toolbarRowWidth, 9265);
        QCOMPARE(r.raceRowWidth, 9265);
        QCOMPARE(r.headerStripWidth, 9240);
        QCOMPARE(r.iconLeftPixels, 584);
        QCOMPARE(r.titleWidthPixels, 566);

        // Only visibility changes, so a hidden tile view alone turns moveTileView off.
        in.tileViewVisible = false;
        QVERIFY(!compute(in).moveTileView);
    }

    void gradientStep_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("step");
        // The rows sit where width / 255 crosses a half: 127/255 ≈ 0.498 gives 0 and 128/255 ≈
        // 0.502 gives 1, 382/255 ≈ 1.498 stays 1 and 383/255 ≈ 1.502 gives 2.
        QTest::newRow("620") << 620 << 2;
        QTest::newRow("127 is too narrow") << 127 << 0;
        QTest::newRow("128") << 128 << 1;
        QTest::newRow("382 rounds down") << 382 << 1;
        QTest::newRow("383 rounds up") << 383 << 2;
        QTest::newRow("none") << 0 << 0;
    }

    void gradientStep()
    {
        QFETCH(int, width);
        QFETCH(int, step);
        QCOMPARE(Tactiko::MainLayout::gradientStep(width), step);
    }

    void gradientReachesWhiteAt508()
    {
        // Inner width 620: step 2, the level rises every second column.
        QCOMPARE(gradientLevel(0, 2), 1);
        QCOMPARE(gradientLevel(1, 2), 1);
        QCOMPARE(gradientLevel(2, 2), 2);
        // With step 2 the expected level is column / 2 + 1, capped at 255: column 507 gives 253 +
        // 1 = 254 and 508 gives 255.
        QCOMPARE(gradientLevel(507, 2), 254);
        QCOMPARE(gradientLevel(508, 2), 255);
        QCOMPARE(gradientLevel(620, 2), 255);
    }

    void splitter_data()
    {
        QTest::addColumn<int>("p");
        QTest::addColumn<int>("window");
        QTest::addColumn<int>("expected");
        // The upper limit is width / 1.7 rounded, so 9390 / 1.7 ≈ 5523.5 gives 5524. A position
        // equal to the limit (8500 / 1.7 = 5000) returns the third argument, 2445, and in a
        // 2000-wide window the limit 1176 wins over the 1500 minimum.
        QTest::newRow("far left stops at 1500") << 100 << 9390 << 1500;
        QTest::newRow("at 1500") << 1500 << 9390 << 1500;
        QTest::newRow("inside") << 3000 << 9390 << 3000;
        QTest::newRow("far right stops at width / 1.7") << 9000 << 9390 << 5524;
        QTest::newRow("exactly the maximum stays") << 5000 << 8500 << 2445;
        QTest::newRow("narrow window") << 2000 << 2000 << 1176;
    }

    void splitter()
    {
        QFETCH(int, p);
        QFETCH(int, window);
        QFETCH(int, expected);
        QCOMPARE(splitterLeft(p, window, 2445), expected);
    }
};

QTEST_GUILESS_MAIN(TestMainLayout)
#include "tst_mainlayout.moc"
