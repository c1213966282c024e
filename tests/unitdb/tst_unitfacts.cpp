// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/testsupport.h"
#include "unitdb/core/unitfacts.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Tactiko;

// Registering std::optional<double> lets it serve as a QTest data column and be fetched with
// QFETCH.
Q_DECLARE_METATYPE(std::optional<double>)

class TestUnitFacts : public QObject
{
    Q_OBJECT

private:
    // The wrapper gives the body a `[UNITINFO]` header and braces with CR LF line ends, as in the
    // game's unit files.
    static QByteArray unit(const QByteArray &body) { return "[UNITINFO]\r\n{\r\n" + body + "}\r\n"; }

private slots:
    // std::optional separates "no usable value" (empty) from a real 0, so a missing key or a bad
    // number must not read as 0.
    void numbers_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<std::optional<double>>("metal");
        QTest::addColumn<std::optional<double>>("energy");
        QTest::addColumn<std::optional<double>>("damage");

        QTest::newRow("plain") << QByteArray("BuildCostMetal=120;\r\nBuildCostEnergy=900;\r\nMaxDamage=560;\r\n")
                               << std::optional<double>(120) << std::optional<double>(900)
                               << std::optional<double>(560);
        QTest::newRow("missing keys are unknown, not 0") << QByteArray("Name=Peewee;\r\n") << std::optional<double>()
                                                         << std::optional<double>() << std::optional<double>();
        // The whole value must be a number. "12x" and an empty value are unknown, not 12 or 0.
        QTest::newRow("not a number is unknown")
            << QByteArray("BuildCostMetal=lots;\r\nBuildCostEnergy=;\r\nMaxDamage=12x;\r\n") << std::optional<double>()
            << std::optional<double>() << std::optional<double>();
        QTest::newRow("trailing comments and blanks")
            << QByteArray("\tBuildCostMetal = 45.5; // cheap\r\nBuildCostEnergy=700; /* more */\r\nMaxDamage=90 ;\r\n")
            << std::optional<double>(45.5) << std::optional<double>(700) << std::optional<double>(90);
        // Among keys that differ only in letter case, the first one counts: BuildCostMetal is 10,
        // not 20.
        QTest::newRow("mixed case keys, first key wins")
            << QByteArray("buildcostmetal=10;\r\nBUILDCOSTMETAL=20;\r\nBuildCostENERGY=30;\r\nmaxdamage=40;\r\n")
            << std::optional<double>(10) << std::optional<double>(30) << std::optional<double>(40);
        QTest::newRow("zero is a known zero")
            << QByteArray("BuildCostMetal=0;\r\nBuildCostEnergy=0;\r\nMaxDamage=0;\r\n") << std::optional<double>(0)
            << std::optional<double>(0) << std::optional<double>(0);
    }
    void numbers()
    {
        QFETCH(QByteArray, body);
        QFETCH(std::optional<double>, metal);
        QFETCH(std::optional<double>, energy);
        QFETCH(std::optional<double>, damage);
        const UnitFacts f = unitFactsFromBytes(unit(body));
        QCOMPARE(f.BuildCostMetal, metal);
        QCOMPARE(f.BuildCostEnergy, energy);
        QCOMPARE(f.MaxDamage, damage);
    }

    // The rows fix the order of the domain rules. BMcode 0 gives structure before anything else.
    // Then CanFly gives air even with CanHover set, CanHover gives hover even with Floater set,
    // Floater or a MinWaterDepth above 0 gives sea, and anything else is land.
    void domain_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("domain");
        QTest::newRow("BMcode 0 is a structure, before every other rule")
            << QByteArray("BMcode=0;\r\nCanFly=1;\r\nFloater=1;\r\n") << QStringLiteral("structure");
        QTest::newRow("CanFly") << QByteArray("BMcode=1;\r\ncanfly=1;\r\nCanHover=1;\r\n") << QStringLiteral("air");
        QTest::newRow("CanHover") << QByteArray("CanHover=1;\r\nFloater=1;\r\n") << QStringLiteral("hover");
        QTest::newRow("Floater") << QByteArray("Floater=1;\r\n") << QStringLiteral("sea");
        QTest::newRow("MinWaterDepth above 0") << QByteArray("MinWaterDepth=15;\r\n") << QStringLiteral("sea");
        QTest::newRow("MinWaterDepth 0 is land") << QByteArray("MinWaterDepth=0;\r\n") << QStringLiteral("land");
        QTest::newRow("missing BMcode is not 0") << QByteArray("CanFly=0;\r\n") << QStringLiteral("land");
        QTest::newRow("BMcode not a number") << QByteArray("BMcode=x;\r\n") << QStringLiteral("land");
    }
    // The unit's Domain is compared through domainName as text.
    void domain()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, domain);
        QCOMPARE(domainName(unitFactsFromBytes(unit(body)).Domain), domain);
    }

    // TEDClass "commander" sets the Commander flag. Weapons always has three slots, with a null
    // string for the missing Weapon2, while weaponNames() leaves the empty slots out. Category
    // splits on blanks, and the double blank yields no empty entry.
    void flagsWeaponsCategory()
    {
        const UnitFacts f = unitFactsFromBytes(
            unit("TEDClass=commander;\r\nBuilder=1;\r\nWorkerTime=300;\r\nBuildTime=75000;\r\nWeapon1=ARM_LASER;\r\n"
                 "Weapon3=DGUN; // the big one\r\nCategory=ARM COMMANDER  LEVEL10 WEAPON;\r\n"));
        QVERIFY(f.Commander);
        QVERIFY(f.Builder);
        QCOMPARE(f.WorkerTime, std::optional<double>(300));
        QCOMPARE(f.BuildTime, std::optional<double>(75000));
        QCOMPARE(f.Weapons, (QStringList { QStringLiteral("ARM_LASER"), QString(), QStringLiteral("DGUN") }));
        QCOMPARE(f.weaponNames(), (QStringList { QStringLiteral("ARM_LASER"), QStringLiteral("DGUN") }));
        QCOMPARE(f.Category,
            (QStringList { QStringLiteral("ARM"), QStringLiteral("COMMANDER"), QStringLiteral("LEVEL10"),
                QStringLiteral("WEAPON") }));

        // A Commander=1 key also sets the flag. With no weapon keys the three slots stay and are
        // null, and no Category key gives an empty list.
        const UnitFacts g = unitFactsFromBytes(unit("TEDClass=KBOT;\r\nCommander=1;\r\nBuilder=0;\r\n"));
        QVERIFY(g.Commander);
        QVERIFY(!g.Builder);
        QCOMPARE(g.Weapons, (QStringList { QString(), QString(), QString() }));
        QVERIFY(g.Category.isEmpty());

        const UnitFacts h = unitFactsFromBytes(unit("TEDClass=KBOT;\r\n"));
        QVERIFY(!h.Commander);
        QVERIFY(!h.Builder);
    }

    // readUnitFacts returns false for this file, and the error names it. The facts stay as
    // constructed: BuildCostMetal is unknown and Weapons still has three slots.
    void unreadableFileIsUnknown()
    {
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/utf16.fbi");
        TestSupport::writeFile(path, QByteArray("\xFF\xFE[\0U\0", 6));
        UnitFacts f;
        QString error;
        QVERIFY(!readUnitFacts(path, &f, &error));
        QVERIFY(error.contains(QStringLiteral("utf16.fbi")));
        QVERIFY(!f.BuildCostMetal);
        QCOMPARE(f.Weapons.size(), 3);
    }

    void cacheReadsChangedFilesOnly()
    {
        QTemporaryDir dir;
        const QString a = dir.path() + QStringLiteral("/a.fbi");
        const QString b = dir.path() + QStringLiteral("/b.fbi");
        const QString cachePath = dir.path() + QStringLiteral("/facts.cache");
        TestSupport::writeFile(a, unit("BuildCostMetal=10;\r\n"));
        TestSupport::writeFile(b, unit("BuildCostMetal=20;\r\nCanFly=1;\r\n"));

        UnitFactsCache first;
        // factsOf returns facts in the order of the paths given, so at(1) is b. filesRead counts
        // the files actually parsed.
        QCOMPARE(first.factsOf({ a, b }).at(1).BuildCostMetal, std::optional<double>(20));
        QCOMPARE(first.filesRead(), 2);
        QVERIFY(first.save(cachePath));

        // A new start: nothing is read again, the facts are the same.
        UnitFactsCache second;
        QVERIFY(second.load(cachePath));
        const QList<UnitFacts> again = second.factsOf({ a, b });
        QCOMPARE(second.filesRead(), 0);
        QCOMPARE(again.at(0).BuildCostMetal, std::optional<double>(10));
        QCOMPARE(again.at(1).Domain, UnitDomain::Air);

        // A changed file (other size) is read afresh.
        TestSupport::writeFile(b, unit("BuildCostMetal=2500;\r\n"));
        // facts() for one path parses only the changed file, so filesRead goes from 0 to 1.
        QCOMPARE(second.facts(b).BuildCostMetal, std::optional<double>(2500));
        QCOMPARE(second.filesRead(), 1);
    }

    // A cache file that cannot be parsed makes load() return false, and the cache is left with no
    // entries.
    void brokenCacheFileIsEmpty()
    {
        QTemporaryDir dir;
        const QString cachePath = dir.path() + QStringLiteral("/facts.cache");
        TestSupport::writeFile(cachePath, QByteArray("not a cache"));
        UnitFactsCache cache;
        QVERIFY(!cache.load(cachePath));
        QCOMPARE(cache.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestUnitFacts)
#include "tst_unitfacts.moc"
