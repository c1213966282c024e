// SPDX-License-Identifier: GPL-3.0-or-later
#include "editor/core/tilerules.h"
#include "support/testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Tactiko;

// Checks the rules that decide how a unit's tile looks and behaves, using a TileRules object over
// TileSettings and a sample unit made by the unit helper. The slots cover when a unit is locked or
// included and what inclusion is stored when it is shown, and where the Don't Build sign goes.
// They also cover how stored weight and limit become slider positions, ranges, ticks, summary and
// caption, which names a table shares, and how PictureLookup finds bitmaps by name regardless of
// letter case. Each slot builds its own settings, so changes to overrideLock and weightMax do not
// carry over between slots.
class TestTileRules : public QObject
{
    Q_OBJECT

private:
    // Every sample is the same unit, ARMPW; named Peewee with an .fbi path. Only the picture,
    // IncludeMe and BuildMe vary, and the picture flag is stored inverted as NoPicture.
    static UnitRecord unit(bool picture, int includeMe, int buildMe = 1)
    {
        UnitRecord r;
        r.UnitName = QStringLiteral("ARMPW;");
        r.FbiPath = QStringLiteral("units/armpw.fbi");
        r.Name = QStringLiteral("Peewee");
        r.NoPicture = !picture;
        r.IncludeMe = includeMe;
        r.BuildMe = buildMe;
        return r;
    }

private slots:
    // Locked: no picture while the option does not unlock; the option is
    // on for any value but 0, and includes every unit shown only at 1.
    void lockedIncludedAndShown_data()
    {
        // Read from the rows, a unit is locked only when it has no picture and overrideLock is not
        // 1.
        QTest::addColumn<bool>("picture");
        QTest::addColumn<int>("includeMe");
        // With overrideLock 1 every unit stores 1 when shown, with 2 it stores 0, and with 0 it
        // keeps its own IncludeMe.
        QTest::addColumn<int>("override");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("included");
        QTest::addColumn<int>("whenShown"); // -1: nothing stored
        QTest::newRow("picture, included") << true << 1 << 0 << false << true << 1;
        QTest::newRow("picture, excluded") << true << 0 << 0 << false << false << 0;
        // isIncluded follows the stored IncludeMe, so this unit still reads as excluded although
        // showing it would store 1.
        QTest::newRow("picture, excluded, unlocking 1") << true << 0 << 1 << false << false << 1;
        QTest::newRow("picture, excluded, unlocking 2") << true << 0 << 2 << false << false << 0;
        // A locked unit is not included and has no value to store when shown.
        QTest::newRow("no picture, included") << false << 1 << 0 << true << false << -1;
        // Unlocking lets a unit without a picture count as included.
        QTest::newRow("no picture, included, unlocking 1") << false << 1 << 1 << false << true << 1;
        QTest::newRow("no picture, excluded, unlocking 1") << false << 0 << 1 << false << false << 1;
        QTest::newRow("no picture, excluded, unlocking 2") << false << 0 << 2 << false << false << 0;
    }

    void lockedIncludedAndShown()
    {
        QFETCH(bool, picture);
        QFETCH(int, includeMe);
        QFETCH(int, override);
        QFETCH(bool, locked);
        QFETCH(bool, included);
        QFETCH(int, whenShown);
        TileSettings settings;
        settings.overrideLock = override;
        const TileRules rules(settings);
        const UnitRecord r = unit(picture, includeMe);
        QCOMPARE(rules.isLocked(r), locked);
        QCOMPARE(rules.isIncluded(r), included);
        const std::optional<int> shown = rules.includeWhenShown(r);
        QCOMPARE(shown.value_or(-1), whenShown);
    }

    // The Don't Build sign: on included units not to build; as a tile is
    // filled, only where there is a picture to draw it on.
    void dontBuildSign_data()
    {
        QTest::addColumn<bool>("picture");
        QTest::addColumn<int>("includeMe");
        QTest::addColumn<int>("buildMe");
        QTest::addColumn<bool>("whenFilled");
        QTest::addColumn<bool>("afterChange");
        // When a tile is filled, the sign needs a picture, IncludeMe on and BuildMe 0; after a
        // change only the last two count.
        QTest::newRow("build") << true << 1 << 1 << false << false;
        QTest::newRow("don't build") << true << 1 << 0 << true << true;
        QTest::newRow("don't build, excluded") << true << 0 << 0 << false << false;
        // Without a picture there is no sign as the tile is filled, but a change still shows it.
        QTest::newRow("don't build, no picture") << false << 1 << 0 << false << true;
    }

    void dontBuildSign()
    {
        QFETCH(bool, picture);
        QFETCH(int, includeMe);
        QFETCH(int, buildMe);
        QFETCH(bool, whenFilled);
        QFETCH(bool, afterChange);
        TileSettings settings;
        settings.overrideLock = 1; // so that the unit without a picture is not locked
        const TileRules rules(settings);
        const UnitRecord r = unit(picture, includeMe, buildMe);
        QCOMPARE(rules.dontBuildSignWhenFilled(r), whenFilled);
        QCOMPARE(rules.dontBuildSign(r), afterChange);
    }

    void valuesShown()
    {
        UnitRecord r = unit(true, 1);
        // An empty weight and limit are set to the text 0; a value already present is kept as it
        // is.
        TileRules::normaliseValues(r);
        QCOMPARE(r.Weight, QStringLiteral("0"));
        QCOMPARE(r.Limit, QStringLiteral("0"));
        r.Weight = QStringLiteral("9.5");
        r.Limit = QStringLiteral("2.5");
        TileRules::normaliseValues(r);
        QCOMPARE(r.Weight, QStringLiteral("9.5"));
        TileSettings settings;
        settings.weightMax = 30;
        const TileRules rules(settings);
        // Stored 9.5 tenths rounds to slider position 10.
        QCOMPARE(rules.weightPosition(r), 10);
        // A limit of 2.5 rounds to 3, while negative or non-numeric limits give 0.
        QCOMPARE(TileRules::limitPosition(r), 3);
        QCOMPARE(TileRules::limitPosition(QStringLiteral("-4")), 0);
        QCOMPARE(TileRules::limitPosition(QStringLiteral("many")), 0);
        QCOMPARE(rules.weightMaximum(), 30);
        // With default settings the limit maximum is 50.
        QCOMPARE(rules.limitMaximum(), 50);
        // The slider maximum is the larger of the range top and the current position, so a value
        // past the range still fits on the slider.
        QCOMPARE(TileRules::sliderMaximum(50, 80), 80);
        QCOMPARE(TileRules::sliderMaximum(50, 7), 50);
        // Ticks fall every 10 over 0 to 50 and every 100 over 0 to 1000.
        QCOMPARE(TileRules::tickInterval(0, 50), 10);
        QCOMPARE(TileRules::tickInterval(0, 1000), 100);
        // Here the decimal sign is passed in, and 9.5 tenths prints as 0.95.
        QCOMPARE(
            TileRules::summaryText(r, QLatin1Char('.')), QStringLiteral("ARMPW\r\n\r\nWeight: 0.95\r\nLimit: 2.5"));
        // There is no tool tip while the weight is at most 1; at 11 tenths the tip mentions
        // reading weights above 1 as 1.
        QCOMPARE(TileRules::summaryToolTip(r), QString());
        r.Weight = QStringLiteral("11");
        QVERIFY(TileRules::summaryToolTip(r).contains(QStringLiteral("above 1 as 1")));
        // The caption is the unit's Name, and it is empty once the unit name is cleared.
        QCOMPARE(TileRules::caption(r), QStringLiteral("Peewee"));
        r.UnitName.clear();
        QCOMPARE(TileRules::caption(r), QString());
    }

    void sharedNames()
    {
        // Three copies of ARMPW; and one default record; the names then become ARMPW;, armpw; and
        // ARMCOM;.
        UnitTable table { unit(true, 1), unit(true, 1), unit(true, 1), UnitRecord() };
        table[1].UnitName = QStringLiteral("armpw;");
        table[2].UnitName = QStringLiteral("ARMCOM;");
        // Only ARMPW; and armpw; collide when case is ignored, and the set holds armpw;; neither
        // ARMCOM; nor the default record adds anything.
        QCOMPARE(sharedUnitNames(table), QSet<QString> { QStringLiteral("armpw;") });
    }

    // A picture is found by its own name, else by the name that differs
    // only in letter case.
    void pictureLookup()
    {
        // A fresh folder holding armpw.bmp and ARMCOM.bmp, one name in each case.
        QTemporaryDir dir;
        const QString folder = dir.path();
        TestSupport::writeFile(folder + QStringLiteral("/armpw.bmp"), "a");
        TestSupport::writeFile(folder + QStringLiteral("/ARMCOM.bmp"), "b");
        PictureLookup lookup;
        // An exact name comes back unchanged.
        QCOMPARE(lookup.find(folder + QStringLiteral("/armpw.bmp")), folder + QStringLiteral("/armpw.bmp"));
        // Lookups in another case are compared in lower case, so the check holds whichever
        // spelling the file system reports.
        QCOMPARE(lookup.find(folder + QStringLiteral("/ARMPW.bmp")).toLower(),
            folder.toLower() + QStringLiteral("/armpw.bmp"));
        QCOMPARE(lookup.find(folder + QStringLiteral("/armcom.BMP")).toLower(),
            folder.toLower() + QStringLiteral("/armcom.bmp"));
        // A missing file and an empty path both give an empty string.
        QCOMPARE(lookup.find(folder + QStringLiteral("/armflash.bmp")), QString());
        QCOMPARE(lookup.find(QString()), QString());
        // The listing is kept until cleared: a picture made since is found by
        // its own name at once, by another case after clear().
        TestSupport::writeFile(folder + QStringLiteral("/armflash.bmp"), "c");
        // The new file is found at once by its exact name, even though the listing was made before
        // it existed.
        QCOMPARE(lookup.find(folder + QStringLiteral("/armflash.bmp")), folder + QStringLiteral("/armflash.bmp"));
#ifndef Q_OS_WIN
        // The kept listing has no armflash.bmp, so another case finds nothing yet.
        QCOMPARE(lookup.find(folder + QStringLiteral("/ARMFLASH.bmp")), QString());
        lookup.clear();
        // After clear() the new file is found under the other case.
        QCOMPARE(lookup.find(folder + QStringLiteral("/ARMFLASH.bmp")), folder + QStringLiteral("/armflash.bmp"));
#endif
    }
};

QTEST_GUILESS_MAIN(TestTileRules)
#include "tst_tilerules.moc"
