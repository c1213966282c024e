// SPDX-License-Identifier: GPL-3.0-or-later
#include "unitdb/core/storedvalues.h"

#include <QTest>

#include <functional>

using namespace Tactiko;

namespace {

// Each change becomes one "section|key|was|now" string, in the order storedValueChanges returned
// them. This lets a whole result be compared to a plain string list.
QStringList texts(const QList<StoredValueChange> &changes)
{
    QStringList out;
    for (const StoredValueChange &c : changes)
        out.append(c.section + QLatin1Char('|') + c.key + QLatin1Char('|') + c.was + QLatin1Char('|') + c.now);
    return out;
}

// `count` unit sections ARM0; ... with the weight of unit i set to `weight(i)`.
QByteArray manyUnits(int count, const std::function<int(int)> &weight)
{
    // Every unit section has the same four keys, and only Weight varies, through `weight(i)`. With
    // count 3000 the sections run ARM0; to ARM2999;.
    QByteArray bytes = "[AIProperties]\r\nAIName=Rush\r\n";
    for (int i = 0; i < count; ++i) {
        bytes += "[ARM" + QByteArray::number(i) + ";]\r\nWeight=" + QByteArray::number(weight(i))
            + "\r\nLimit=2\r\nBuildMe=1\r\nIncludeMe=1\r\n";
    }
    return bytes;
}

} // namespace

// The values in which two unit database files differ, as the program reads
// them; the expected changes are "section|key|was|now".
class TestStoredValues : public QObject
{
    Q_OBJECT

private slots:
    // The rows show values compared as the program reads them. Section and key names ignore letter
    // case, numbers compare by value (5.0 equals 5, 02 equals 2), and a missing key counts as its
    // default: Weight 0, Limit 0 or empty, BuildMe and IncludeMe 1. Many text edits therefore
    // report no change.
    void changes_data()
    {
        QTest::addColumn<QByteArray>("was");
        QTest::addColumn<QByteArray>("now");
        QTest::addColumn<QStringList>("expected");
        const QByteArray unit = "[ARMA;]\r\nWeight=5\r\nLimit=2\r\nBuildMe=1\r\nIncludeMe=1\r\n";

        QTest::newRow("the same bytes") << unit << unit << QStringList();
        // A section whose keys are all empty adds no values, so it is no change.
        QTest::newRow("a section of empty keys") << unit << unit + "[AdvancedWeights]\r\nArm=\r\nCore=\r\n"
                                                 << QStringList();
        QTest::newRow("blanks and the spelling of a number")
            << unit << QByteArray("[ARMA;]\r\nWeight = 5.0 \r\nLimit=02\r\nBuildMe=1\r\nIncludeMe=1\r\n")
            << QStringList();
        QTest::newRow("letter case of sections and keys")
            << unit << QByteArray("[arma;]\r\nWEIGHT=5\r\nlimit=2\r\nBuildMe=1\r\nIncludeMe=1\r\n") << QStringList();
        QTest::newRow("a unit's defaults")
            << QByteArray("[ARMA;]\r\n") << QByteArray("[ARMA;]\r\nWeight=0\r\nLimit=\r\nBuildMe=1\r\nIncludeMe=1\r\n")
            << QStringList();
        QTest::newRow("a unit added with its defaults")
            << unit << unit + "[ARMB;]\r\nWeight=0\r\nLimit=0\r\nBuildMe=1\r\nIncludeMe=1\r\n"
            << QStringList();
        // Adding the `[Info]` Version line is not reported as a change.
        QTest::newRow("the version line") << unit << "[Info]\r\nVersion=2.0\r\n" + unit << QStringList();
        QTest::newRow("a weight") << unit << QByteArray(unit).replace("Weight=5", "Weight=7")
                                  << QStringList { "ARMA;|Weight|5|7" };
        QTest::newRow("a missing key of a unit")
            << unit << QByteArray("[ARMA;]\r\nWeight=5\r\nLimit=2\r\n") << QStringList();
        QTest::newRow("Don't Build") << unit << QByteArray(unit).replace("BuildMe=1", "BuildMe=0")
                                     << QStringList { "ARMA;|BuildMe|1|0" };
        // A unit present on one side only is compared against the defaults. Only its Limit, 0
        // against 4, differs.
        QTest::newRow("a unit added") << unit << unit + "[ARMB;]\r\nLimit=4\r\n" << QStringList { "ARMB;|Limit|0|4" };
        QTest::newRow("a unit gone") << unit + "[ARMB;]\r\nLimit=4\r\n" << unit << QStringList { "ARMB;|Limit|4|0" };
        QTest::newRow("the AI name") << unit << unit + "[AIProperties]\r\nAIName=Rush\r\n"
                                     << QStringList { "AIProperties|AIName||Rush" };
        // A value that is not a number compares as text, with letter case, so "Me" and "me"
        // differ.
        QTest::newRow("a text that is no number")
            << QByteArray("[AIProperties]\r\nAuthor=Me\r\n") << QByteArray("[AIProperties]\r\nAuthor=me\r\n")
            << QStringList { "AIProperties|Author|Me|me" };
        QTest::newRow("sections in another order")
            << QByteArray("[A;]\r\nWeight=1\r\n[B;]\r\nWeight=2\r\n[C;]\r\nWeight=3\r\n")
            << QByteArray("[A;]\r\nWeight=1\r\n[C;]\r\nWeight=3\r\n[B;]\r\nWeight=2\r\n") << QStringList();
        // A renamed section is reported as two changes: B;'s Weight falling to the default 0, and
        // C;'s Weight rising from it.
        QTest::newRow("a section renamed") << QByteArray("[A;]\r\nWeight=1\r\n[B;]\r\nWeight=2\r\n[D;]\r\nWeight=4\r\n")
                                           << QByteArray("[A;]\r\nWeight=1\r\n[C;]\r\nWeight=2\r\n[D;]\r\nWeight=4\r\n")
                                           << QStringList { "B;|Weight|2|0", "C;|Weight|0|2" };
        // The first of two sections of one name counts: a change of the
        // second changes no value.
        QTest::newRow("a duplicate section")
            << QByteArray("[A;]\r\nWeight=1\r\n[B;]\r\nWeight=2\r\n[A;]\r\nWeight=3\r\n[D;]\r\nWeight=4\r\n")
            << QByteArray("[A;]\r\nWeight=1\r\n[B;]\r\nWeight=2\r\n[A;]\r\nWeight=9\r\n[D;]\r\nWeight=4\r\n")
            << QStringList();
        QTest::newRow("a duplicate section, the first changed")
            << QByteArray("[A;]\r\nWeight=1\r\n[B;]\r\nWeight=2\r\n[A;]\r\nWeight=3\r\n[D;]\r\nWeight=4\r\n")
            << QByteArray("[A;]\r\nWeight=8\r\n[B;]\r\nWeight=2\r\n[A;]\r\nWeight=3\r\n[D;]\r\nWeight=4\r\n")
            << QStringList { "A;|Weight|1|8" };
        QTest::newRow("a duplicate key") << QByteArray("[A;]\r\nWeight=1\r\nWeight=2\r\n")
                                         << QByteArray("[A;]\r\nWeight=1\r\nWeight=5\r\n") << QStringList();
        QTest::newRow("line ends of CR only")
            << QByteArray("[A;]\rWeight=1\r[B;]\rWeight=2\r[C;]\rWeight=3\r")
            << QByteArray("[A;]\rWeight=1\r[B;]\rWeight=5\r[C;]\rWeight=3\r") << QStringList { "B;|Weight|2|5" };
        QTest::newRow("line ends of LF and CR LF")
            << QByteArray("[A;]\nWeight=1\n[B;]\r\nWeight=2\r\n[C;]\nWeight=3\n")
            << QByteArray("[A;]\nWeight=1\n[B;]\nWeight=6\n[C;]\nWeight=3\n") << QStringList { "B;|Weight|2|6" };
        // Once "[X]" starts the line it is a header, so B; has no Weight left and reads as 0.
        QTest::newRow("a key line made a header")
            << QByteArray("[A;]\r\nWeight=1\r\n[B;]\r\nWeight=2\r\n[C;]\r\nWeight=3\r\n")
            << QByteArray("[A;]\r\nWeight=1\r\n[B;]\r\n[X]Weight=2\r\n[C;]\r\nWeight=3\r\n")
            << QStringList { "B;|Weight|2|0" };
        // 3000 units test that changes at both ends of a large file are found, and in file order.
        QTest::newRow("the first and the last of many units")
            << manyUnits(3000, [](int) { return 5; })
            << manyUnits(3000, [](int i) { return i == 0 || i == 2999 ? 6 : 5; })
            << QStringList { "ARM0;|Weight|5|6", "ARM2999;|Weight|5|6" };
        QTest::newRow("one of many units")
            << manyUnits(3000, [](int) { return 5; }) << manyUnits(3000, [](int i) { return i == 1500 ? 15 : 5; })
            << QStringList { "ARM1500;|Weight|5|15" };
        QTest::newRow("one of many units, spelt anew")
            << manyUnits(3000, [](int) { return 5; })
            << manyUnits(3000, [](int) { return 5; }).replace("[ARM1500;]\r\nWeight=5", "[ARM1500;]\r\nWeight=5.0")
            << QStringList();
        // The appended [ARM17;] is a second section of that name, so, as with the
        // duplicate-section rows, its Weight=9 changes nothing.
        QTest::newRow("a unit of many, appended again")
            << manyUnits(3000, [](int) { return 5; })
            << manyUnits(3000, [](int) { return 5; }) + "[ARM17;]\r\nWeight=9\r\n"
            << QStringList();
    }
    // The comparison is of whole lists, so the order of the changes counts as well as their
    // content.
    void changes()
    {
        QFETCH(QByteArray, was);
        QFETCH(QByteArray, now);
        QFETCH(QStringList, expected);
        QCOMPARE(texts(storedValueChanges(was, now)), expected);
    }

    // The two texts differ in three values: A; Weight, A; Limit and B; Weight. The third argument
    // caps how many changes are returned. A cap of 1 keeps only the first in file order, and 0
    // returns none.
    void atMost()
    {
        const QByteArray was = "[A;]\r\nWeight=1\r\nLimit=1\r\n[B;]\r\nWeight=1\r\n";
        const QByteArray now = "[A;]\r\nWeight=2\r\nLimit=2\r\n[B;]\r\nWeight=2\r\n";
        QCOMPARE(storedValueChanges(was, now).size(), 3);
        QCOMPARE(texts(storedValueChanges(was, now, 1)), QStringList { "A;|Weight|1|2" });
        QCOMPARE(storedValueChanges(was, now, 0).size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestStoredValues)
#include "tst_storedvalues.moc"
