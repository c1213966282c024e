// SPDX-License-Identifier: GPL-3.0-or-later
#include "aiscript/core/aiscriptwriter.h"
#include "aiscript/core/gamecheck.h"
#include "support/testsupport.h"
#include "unitdb/core/categories.h"
#include "unitdb/core/inifile.h"
#include "unitdb/core/races.h"
#include "unitdb/core/unittable.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Tactiko;
using TestSupport::copyTree;

namespace {

// Builds a test unit from Latin-1 text, splitting the categories at each single space, so "ARM
// KBOT LEVEL1" gives three categories. The last member gets -1, whereas the tables built from
// generated names pass each unit's position there.
GameUnit unit(const char *name, const char *categories, const char *aiWeight = "")
{
    return {QString::fromLatin1(name), QString::fromLatin1(categories).split(QLatin1Char(' ')),
            QString::fromLatin1(aiWeight), -1};
}

// Two ARM kbots, a CORE kbot and an ARM energy building whose unit file
// carries ai_weight=0.5.
QList<GameUnit> units()
{
    // The order of this list is the table order the check sees. ARMSOLAR is the only unit with the
    // ENERGY category and the only one with an ai_weight, and CORAK is the only CORE unit.
    return {unit("ARMPW", "ARM KBOT LEVEL1"), unit("ARMROCK", "ARM KBOT LEVEL2"), unit("CORAK", "CORE KBOT LEVEL1"),
            unit("ARMSOLAR", "ARM ENERGY", "0.5")};
}

// "weight/limit" for easy, medium and hard.
QString values(const UnitEffect &effect)
{
    // Gives one "weight/limit" pair per entry of effect.values, in that order, so a
    // three-difficulty result reads as in the expected strings below.
    QStringList parts;
    for (const EffectiveValues &v : effect.values)
        parts.append(QStringLiteral("%1/%2").arg(v.weight).arg(v.limit));
    return parts.join(QLatin1Char(' '));
}

// "weight line/limit line" for easy, medium and hard.
QString lines(const UnitEffect &effect)
{
    QStringList parts;
    for (const EffectiveValues &v : effect.values)
        parts.append(QStringLiteral("%1/%2").arg(v.weightLine).arg(v.limitLine));
    return parts.join(QLatin1Char(' '));
}

// "line:kind" of each finding; the notes about unnamed units only when asked.
QStringList findings(const GameCheck &check, bool withUnnamed)
{
    QStringList list;
    for (const GameFinding &f : check.findings) {
        if (f.kind == GameFindingKind::UnnamedUnit && !withUnnamed)
            continue;
        list.append(QStringLiteral("%1:%2").arg(f.line).arg(gameFindingKindName(f.kind)));
    }
    return list;
}

// Used to hit exact length limits, such as the line and first-word sizes in lineFindings.
QString repeated(char c, int n)
{
    return QString(n, QLatin1Char(c));
}

} // namespace

// Every test drives checkAiText, readGameLines or the word and weight helpers directly on
// in-memory text. Only unitsOfTable and writerOutputIsSafe touch files, and they work in temporary
// folders.
class TestGameCheck : public QObject
{
    Q_OBJECT

private slots:
    // The values the game uses, per difficulty: "weight/limit" for easy,
    // medium and hard.
    void effectiveValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("unitName");
        QTest::addColumn<QString>("expected");

        // Takes Latin-1 literals so that each row stays a single call.
        auto row = [](const char *tag, const char *text, const char *unitName, const char *expected) {
            QTest::newRow(tag) << QString::fromLatin1(text) << QString::fromLatin1(unitName)
                               << QString::fromLatin1(expected);
        };
        row("empty file: game defaults", "", "ARMPW", "100/-1 100/-1 100/-1");
        row("weight multiplies 100", "weight ARMPW 0.5", "ARMPW", "50/-1 50/-1 50/-1");
        // 0.7 as a 32-bit float is slightly below 0.7, so 100 times it truncates to 69 rather than
        // 70.
        row("names in any case, 32-bit float", "WEIGHT armpw 0.7", "ARMPW", "69/-1 69/-1 69/-1");
        // 100 × 0.045 is 4.5, and the fraction is cut off rather than rounded.
        row("truncated", "weight ARMPW 0.045", "ARMPW", "4/-1 4/-1 4/-1");
        row("clamped to 100", "weight ARMPW 5.5", "ARMPW", "100/-1 100/-1 100/-1");
        row("first explicit line wins", "weight ARMPW 0.5\nweight ARMPW 0.2", "ARMPW", "50/-1 50/-1 50/-1");
        // The category line gives 100 × 0.5 = 50, and the unit line then multiplies that to 25.
        row("category then unit multiplies", "weight ARM 0.5\nweight ARMPW 0.5", "ARMPW", "25/-1 25/-1 25/-1");
        // 50 × 2 is 100, exactly the cap; lineFindings shows this case raises no weight-above-one
        // finding.
        row("above 1 after a category", "weight ARM 0.5\nweight ARMPW 2", "ARMPW", "100/-1 100/-1 100/-1");
        // The explicit unit line locks ARMPW at 50, so the later category line leaves it alone but
        // still sets ARMROCK to 100 × 0.1 = 10 in the next row.
        row("category after unit: locked", "weight ARMPW 0.5\nweight ARM 0.1", "ARMPW", "50/-1 50/-1 50/-1");
        row("category after unit: others", "weight ARMPW 0.5\nweight ARM 0.1", "ARMROCK", "10/-1 10/-1 10/-1");
        // Category lines do not lock, so the two KBOT lines stack: 100 × 0.5 × 0.5 = 25, with the
        // name matched without regard to case.
        row("category lines repeat", "weight KBOT 0.5\nweight kbot 0.5", "CORAK", "25/-1 25/-1 25/-1");
        row("ALL", "weight all 0.3", "CORAK", "30/-1 30/-1 30/-1");
        row("missing weight is 0", "weight ARMPW", "ARMPW", "0/-1 0/-1 0/-1");
        row("negative weight", "weight ARMPW -2", "ARMPW", "0/-1 0/-1 0/-1");
        row("atof: leading point", "weight ARMPW .25", "ARMPW", "25/-1 25/-1 25/-1");
        // Number parsing stops at the comma, leaving 0, which makes the weight 0.
        row("atof: comma", "weight ARMPW 0,5", "ARMPW", "0/-1 0/-1 0/-1");
        row("atof: exponent", "weight ARMPW 5e-1", "ARMPW", "50/-1 50/-1 50/-1");
        row("product of 2^31 or more", "weight ARMPW 1e10", "ARMPW", "0/-1 0/-1 0/-1");
        row("unknown name does nothing", "weight ARMPWX 0.5", "ARMPW", "100/-1 100/-1 100/-1");
        row("limit", "limit ARMPW 3", "ARMPW", "100/3 100/3 100/3");
        row("limit: atoi", "limit ARMPW 3.9", "ARMPW", "100/3 100/3 100/3");
        row("missing limit is 0", "limit ARMPW", "ARMPW", "100/0 100/0 100/0");
        row("limit: first explicit wins", "limit ARMPW 3\nlimit ARMPW 5", "ARMPW", "100/3 100/3 100/3");
        row("limit: category then unit", "limit KBOT 4\nlimit ARMPW 2", "ARMPW", "100/2 100/2 100/2");
        row("limit: unit then category", "limit ARMPW 2\nlimit KBOT 4", "ARMPW", "100/2 100/2 100/2");
        row("limit: category sets the others", "limit ARMPW 2\nlimit KBOT 4", "CORAK", "100/4 100/4 100/4");
        row("limit: last category wins", "limit KBOT 4\nlimit KBOT 6", "CORAK", "100/6 100/6 100/6");
        // Each plan line picks the difficulties the following lines act at: easy takes limit 1,
        // and medium and hard take limit 2.
        row("plans", "plan easy\nlimit ARMPW 1\nplan medium hard\nlimit ARMPW 2", "ARMPW", "100/1 100/2 100/2");
        row("before the first plan: all", "limit ARMPW 7\nplan easy\nlimit ARMPW 1", "ARMPW", "100/7 100/7 100/7");
        row("plan any", "plan easy\nplan any\nweight ARMPW 0.5", "ARMPW", "50/-1 50/-1 50/-1");
        // "any" only counts as the first word after plan; here it follows "easy" and is ignored,
        // so only easy is active.
        row("any only first", "plan easy any\nweight ARMPW 0.5", "ARMPW", "50/-1 100/-1 100/-1");
        row("plan of no difficulty", "plan hardest\nweight ARMPW 0.5", "ARMPW", "100/-1 100/-1 100/-1");
        row("plan in upper case", "plan HARD\nweight ARMPW 0.5", "ARMPW", "100/-1 100/-1 100/-1");
        // A new plan line replaces the previous set instead of adding to it, so "plan easy" turns
        // hard off again.
        row("a plan switches the last off", "plan hard\nplan easy\nweight ARMPW 0.5", "ARMPW", "50/-1 100/-1 100/-1");
        // "plan" plus nineteen numbers fills the twenty words read from a line, so "hard" as the
        // twenty-first word is dropped and no difficulty is active.
        row("only 20 words", "plan 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 hard\nweight ARMPW 0.5", "ARMPW",
            "100/-1 100/-1 100/-1");
        // With eighteen numbers, "hard" is the twentieth word and still read, so only hard
        // changes.
        row("20th word counts", "plan 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 hard\nweight ARMPW 0.5", "ARMPW",
            "100/-1 100/-1 50/-1");
        row("blanks and tabs", "\t weight\tARMPW \v\f 0.5  ", "ARMPW", "50/-1 50/-1 50/-1");
        row("comment words", "weight ARMPW 0.5 # weight", "ARMPW", "50/-1 50/-1 50/-1");
        row("comment line", "# weight ARMPW 0.5", "ARMPW", "100/-1 100/-1 100/-1");
        // Words end at the "#", leaving "weight ARMPW" with no value, which counts as weight 0.
        row("# inside a word ends the line", "weight ARMPW#x 0.5", "ARMPW", "0/-1 0/-1 0/-1");
        row("// is no comment, but harmless", "// weight ARMPW 0.5", "ARMPW", "100/-1 100/-1 100/-1");
        row("CR LF", "weight ARMPW 0.5\r\nlimit ARMPW 2\r\n", "ARMPW", "50/2 50/2 50/2");
        // With no LF the whole text is one line; its words after "0.5" are extras and the limit
        // never applies.
        row("CR only: one line", "weight ARMPW 0.5\rlimit ARMPW 2\r", "ARMPW", "50/-1 50/-1 50/-1");
        // The unit file's ai_weight multiplies after the whole script: 100 × 0.5 = 50.
        row("ai_weight after the file", "", "ARMSOLAR", "50/-1 50/-1 50/-1");
        row("ai_weight loses to the file", "weight ARMSOLAR 0.8", "ARMSOLAR", "80/-1 80/-1 80/-1");
        // The ENERGY line gives 50, then the ai_weight of 0.5 gives 25.
        row("ai_weight after a category", "weight ENERGY 0.5", "ARMSOLAR", "25/-1 25/-1 25/-1");
        // The ai_weight only acts at the difficulties active when the file ends, here just easy.
        row("ai_weight in the last plan", "plan easy", "ARMSOLAR", "50/-1 100/-1 100/-1");
    }

    void effectiveValues()
    {
        QFETCH(QString, text);
        QFETCH(QString, unitName);
        QFETCH(QString, expected);
        const GameCheck check = checkAiText(text, units());
        // unit returns a pointer for a unit of the table; the QVERIFY stops the test before a null
        // one is dereferenced.
        const UnitEffect *effect = check.unit(unitName);
        QVERIFY(effect);
        QCOMPARE(values(*effect), expected);
    }

    // Which line set each value: the explicit line that locked it, or the
    // last category line; 0 for the game's default, -1 for the unit file.
    void valueLines()
    {
        const GameCheck check = checkAiText(
            QStringLiteral("weight KBOT 0.5\nweight ARMPW 0.5\nweight KBOT 0.5\nplan hard\nlimit ARMPW 3"), units());
        QCOMPARE(lines(*check.unit(QStringLiteral("ARMPW"))), QStringLiteral("2/0 2/0 2/5"));
        QCOMPARE(lines(*check.unit(QStringLiteral("CORAK"))), QStringLiteral("3/0 3/0 3/0"));
        QCOMPARE(lines(*check.unit(QStringLiteral("ARMSOLAR"))), QStringLiteral("0/0 0/0 -1/0"));
        // named holds only for units an explicit line names; CORAK is reached only through the
        // KBOT category.
        QVERIFY(check.unit(QStringLiteral("ARMPW"))->named);
        QVERIFY(!check.unit(QStringLiteral("CORAK"))->named);
    }

    // The findings, as "line:kind", written from how the game reads a file.
    void lineFindings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");

        auto row = [](const char *tag, const QString &text, const QStringList &expected) {
            QTest::newRow(tag) << text << expected;
        };
        auto s = [](const char *text) { return QString::fromLatin1(text); };
        // A // header, a blank line and a lower-case plan give no finding.
        row("clean", s("// header\nweight ARMPW 0.5\n\nplan easy\nlimit ARMPW 3\n"), {});
        // "// " plus 123 letters is 126 characters and passes; one more letter, in the next row,
        // flags long-line.
        row("127 bytes of words", s("// ") + repeated('a', 123), {});
        row("128 bytes of words", s("// ") + repeated('a', 124), {s("1:long-line")});
        // The 19 characters before the padding plus 108 letters make 127, the failing length
        // above: words after "#" still count toward it.
        row("comment words count", s("weight ARMPW 0.5 # ") + repeated('a', 108), {s("1:long-line")});
        // Trailing blanks are not counted, so this 216-character line stays at 16.
        row("blanks do not count", s("weight ARMPW 0.5") + repeated(' ', 200), {});
        // "//" plus 44 letters is a 46-character first word, which passes; the next row's 47 flags
        // long-first-word.
        row("first word of 46", s("//") + repeated('a', 44), {});
        row("first word of 47", s("//") + repeated('a', 45), {s("1:long-first-word")});
        row("CR-only file", s("weight ARMPW 0.5\rlimit ARMPW 3\r"), {s("1:cr-only-line-ends")});
        // Only the second line, split by a lone CR, is reported; the CR LF ends around it are
        // fine.
        row("one lone CR", s("weight ARMPW 0.5\r\nlimit ARMPW 3\rlimit CORAK 2\r\n"), {s("2:cr-only-line-ends")});
        row("unit name first: spawn", s("\narmpw 1"), {s("2:spawns-unit")});
        row("wildcard first: spawn", s("ARM*"), {s("1:spawns-unit")});
        row("unknown first word", s("wieght ARMPW 0.5"), {s("1:unknown-word")});
        // Lines starting with // or #, or with blanks and then #, give no finding.
        row("comment lines", s("// weight\n# weight\n   #\n"), {});
        row("dead unit line", s("weight ARMPW 0.5\nweight ARMPW 0.2"), {s("2:dead-line")});
        row("dead in its plan", s("limit ARMPW 1\nplan easy\nlimit ARMPW 2"), {s("3:dead-line")});
        row("alive in another plan", s("plan easy\nlimit ARMPW 1\nplan easy hard\nlimit ARMPW 2"), {});
        row("dead category line", s("weight ARMSOLAR 0.5\nweight ENERGY 0.5"), {s("2:dead-line")});
        row("category line partly alive", s("limit ARMPW 1\nlimit ARM 2"), {});
        row("weight above 1", s("weight ARMPW 5.5"), {s("1:weight-above-one")});
        row("category weight above 1", s("weight ARM 2"), {s("1:weight-above-one")});
        row("weight 1", s("weight ARMPW 1"), {});
        // The result is 50 × 2 = 100, not above the cap, so no warning, unlike "weight ARM 2",
        // which asks for 200.
        row("above 1 after a category", s("weight ARM 0.5\nweight ARMPW 2"), {});
        // LEVEL9 is neither a unit nor a category of units().
        row("unknown name", s("weight ARMPWX 0.5\nlimit LEVEL9 1"), {s("1:unknown-name"), s("2:unknown-name")});
        row("ALL is known", s("limit all 3"), {});
        // In the second line the "#" ends the words before any name.
        row("missing name", s("weight\nlimit #ARMPW 2"), {s("1:missing-name"), s("2:missing-name")});
        row("missing value", s("limit ARMPW\nweight CORAK #0.5"), {s("1:missing-value"), s("2:missing-value")});
        row("comma", s("weight ARMPW 1,5"), {s("1:number-text")});
        // The limit is read as a whole number, 3, so the ".9" is text the game ignores.
        row("fraction in a limit", s("limit ARMPW 3.9"), {s("1:number-text")});
        row("plan without a difficulty", s("plan\nweight ARMPW 0.5\nplan hardest"),
            {s("1:plan-no-difficulty"), s("3:plan-no-difficulty")});
        row("plan in upper case", s("plan Easy\nplan ANY"), {s("1:plan-letter-case"), s("2:plan-letter-case")});
        // The byte 0xE9 lies above 0x7F.
        row("bytes of 0x80 and more", QString::fromLatin1("// caf\xe9"), {s("1:high-bytes")});
    }

    void lineFindings()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        // The unnamed-unit note is left out, since most rows leave some units of units() unnamed.
        QCOMPARE(findings(checkAiText(text, units()), false), expected);
    }

    // A first word with wildcards names the units it matches, without regard
    // to case, in table order; the same pattern twice gives the same units.
    // Patterns of only "*" and "?" match by length.
    void wildcardUnits_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("names");
        auto row = [](const char *pattern, const char *names) {
            QTest::newRow(pattern) << QString::fromLatin1(pattern) << QString::fromLatin1(names);
        };
        row("ARM*", "ARMPW, ARMROCK, ARMSOLAR, armlower, ARM_1");
        row("arm?w", "ARMPW");
        row("CORAK*", "CORAK");
        row("*ROCK", "ARMROCK");
        row("*arm*", "ARMPW, ARMROCK, ARMSOLAR, armlower, XARMY, ARM_1");
        row("[CX]*", "CORAK, XARMY");
        row("?RM*", "ARMPW, ARMROCK, ARMSOLAR, armlower, \xc5RMX, ARM_1");
        row("\xe5rm*", "\xc5RMX");
        row("*\xc5*", "\xc5RMX");
        row("ARM_?", "ARM_1");
        row("A*K", "ARMROCK");
        row("*", "ARMPW, ARMROCK, CORAK, ARMSOLAR, armlower, XARMY, \xc5RMX, ARM_1");
        row("?????", "ARMPW, CORAK, XARMY, ARM_1");
        row("??*??", "ARMPW, ARMROCK, CORAK, ARMSOLAR, armlower, XARMY, \xc5RMX, ARM_1");
        row("*???????*", "ARMROCK, ARMSOLAR, armlower");
        row("????", "\xc5RMX");
        row("??????", "");
        row("*?????????", "");
    }

    void wildcardUnits()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, names);
        // The table mixes upper and lower case, names of four to eight characters, and a name
        // starting with the Latin-1 byte 0xC5. Its lower-case form, 0xE5, is used by the "\xe5rm*"
        // row.
        const QList<GameUnit> table = {unit("ARMPW", "ARM"),     unit("ARMROCK", "ARM"), unit("CORAK", "CORE"),
                                       unit("ARMSOLAR", "ARM"),  unit("armlower", "ARM"), unit("XARMY", "X"),
                                       unit("\xc5RMX", "X"),     unit("ARM_1", "ARM")};
        // The pattern is checked on two lines, so both findings must list the same units.
        const GameCheck check = checkAiText(pattern + QLatin1Char('\n') + pattern, table);
        // Captures the unit count and the comma-separated list from a spawn finding's text.
        static const QRegularExpression listed(QStringLiteral("names (\\d+) units? \\((.*)\\): the game spawns"));
        QStringList got;
        for (const GameFinding &f : check.findings) {
            // The Latin-1 patterns and names add high-bytes findings, and some units stay unnamed;
            // neither is under test here.
            if (f.kind == GameFindingKind::UnnamedUnit || f.kind == GameFindingKind::HighBytes)
                continue;
            // A pattern that matches no unit is just an unknown first word.
            if (names.isEmpty()) {
                QCOMPARE(f.kind, GameFindingKind::UnknownWord);
                continue;
            }
            QCOMPARE(f.kind, GameFindingKind::SpawnsUnit);
            const QRegularExpressionMatch match = listed.match(f.text);
            // The count equals the listed names only because no pattern here matches more than
            // eight units, so no list is cut short.
            QCOMPARE(match.captured(1).toInt(), int(names.split(QStringLiteral(", ")).size()));
            got.append(match.captured(2));
        }
        QCOMPARE(got, names.isEmpty() ? QStringList() : QStringList({ names, names }));
    }

    // A finding gives the count of the units a first word names and the
    // first eight of them, however many there are.
    void spawnedUnitsListed_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("text");
        const QString start = QStringLiteral("\"%1\" is not a command but names ");
        // All 20 units are counted, but only the first eight are listed, followed by the number of
        // the rest.
        QTest::newRow("all") << "*"
                             << start
                + "20 units (U00, U01, U02, U03, U04, U05, U06, U07 and 12 more): the game "
                  "spawns them for player 0.";
        QTest::newRow("by length") << "??*"
                                   << start
                + "20 units (U00, U01, U02, U03, U04, U05, U06, U07 and 12 more): the "
                  "game spawns them for player 0.";
        QTest::newRow("ten") << "u1?"
                             << start
                + "10 units (U10, U11, U12, U13, U14, U15, U16, U17 and 2 more): the game "
                  "spawns them for player 0.";
        // The bracket set matches U00 to U07 exactly; eight names fit the list, so no "more" part
        // appears.
        QTest::newRow("eight") << "U0[0-7]*"
                               << start
                + "8 units (U00, U01, U02, U03, U04, U05, U06, U07): the game spawns them "
                  "for player 0.";
        // A single match switches the text to "unit" and "it".
        QTest::newRow("one") << "U05" << start + "1 unit (U05): the game spawns it for player 0.";
    }

    void spawnedUnitsListed()
    {
        QFETCH(QString, word);
        QFETCH(QString, text);
        QList<GameUnit> table;
        // Names run from U00 to U19, zero-padded, with each unit's position as its last member.
        for (int i = 0; i < 20; ++i)
            table.append(
                { QStringLiteral("U%1").arg(i, 2, 10, QLatin1Char('0')), { QStringLiteral("X") }, QString(), i });
        const GameCheck check = checkAiText(word, table);
        QCOMPARE(check.findings.first().kind, GameFindingKind::SpawnsUnit);
        // The %1 in the expected text becomes the pattern, quoted.
        QCOMPARE(check.findings.first().text, text.arg(word));
    }

    // Many patterns that each match most of many units: every finding stays
    // short (the text no longer grows with the units each one matches).
    void manyPatternsAgainstManyUnits()
    {
        QList<GameUnit> table;
        for (int i = 0; i < 5000; ++i)
            table.append({ QStringLiteral("ARMU%1").arg(i), { QStringLiteral("KBOT") }, QString(), i });
        QString text;
        for (int i = 0; i < 300; ++i) {
            for (int v = i + 2; v > 1; v >>= 1)
                text += (v & 1) ? QLatin1Char('*') : QLatin1Char('?');
            text += QLatin1Char('\n');
        }
        const GameCheck check = checkAiText(text, table);
        int spawns = 0;
        for (const GameFinding &f : check.findings) {
            if (f.kind != GameFindingKind::SpawnsUnit)
                continue;
            ++spawns;
            // Shows at most 300 characters of a failing text so the message stays readable.
            QVERIFY2(f.text.size() < 200, qPrintable(f.text.left(300)));
        }
        // Most of the 300 patterns match some of the names, which are 5 to 8 characters long.
        QVERIFY(spawns > 250);
        // Line 2 is "*": every unit.
        QCOMPARE(check.findings.at(1).line, 2);
        QCOMPARE(check.findings.at(1).text,
            QStringLiteral("\"*\" is not a command but names 5000 units (ARMU0, ARMU1, ARMU2, ARMU3, ARMU4, ARMU5, "
                           "ARMU6, ARMU7 and 4992 more): the game spawns them for player 0."));
    }

    void severities()
    {
        const GameCheck check =
            checkAiText(QStringLiteral("// ") + repeated('a', 200) + QStringLiteral("\nARMPW\nweight ARMPW 2"), units());
        QCOMPARE(check.findings.value(0).severity, GameSeverity::Crash);
        QCOMPARE(check.findings.value(1).severity, GameSeverity::Misdirect);
        QCOMPARE(check.findings.value(2).severity, GameSeverity::Warning);
        // Crashes and misdirections count as errors; the last check shows that a warning alone
        // does not.
        QVERIFY(check.hasErrors());
        QCOMPARE(check.summary(), QStringLiteral("1 crash, 1 misdirection, 1 warning, 3 notes"));
        QVERIFY(!checkAiText(QStringLiteral("weight ARMPW 2"), units()).hasErrors());
    }

    // Units no line names keep the game's defaults; category lines do not
    // name a unit.
    void unnamedUnits()
    {
        // The ARM category line names nothing, so CORAK is the only unit left unnamed, and one
        // note lists it.
        const GameCheck check = checkAiText(
            QStringLiteral("weight ARMPW 0.5\nweight ARMROCK 0.5\nlimit ARMSOLAR 1\nweight ARM 0.5"), units());
        QCOMPARE(findings(check, true), QStringList{QStringLiteral("0:unnamed-unit")});
        QCOMPARE(check.findings.first().severity, GameSeverity::Note);
        QVERIFY(check.findings.first().text.contains(QLatin1String("CORAK")));
        QCOMPARE(check.summary(), QStringLiteral("1 note"));
        // Here every unit is named explicitly, so the ALL line adds nothing to naming and nothing
        // is found.
        QCOMPARE(checkAiText(QStringLiteral("weight ALL 0.5\nweight ARMPW 0.5\nweight ARMROCK 0.5\n"
                                            "weight ARMSOLAR 0.5\nweight CORAK 0.5"),
                             units())
                     .summary(),
                 QStringLiteral("No findings"));
    }

    void tooManyUnits()
    {
        QList<GameUnit> many;
        QString text;
        // Makes one unit more than kGameMaxUnitTypes, each with its own limit line.
        for (int i = 0; i <= kGameMaxUnitTypes; ++i) {
            many.append(unit(QByteArray("U" + QByteArray::number(i)).constData(), "ARM"));
            text += QStringLiteral("limit U%1 1\n").arg(i);
        }
        QCOMPARE(findings(checkAiText(text, many), true), QStringList{QStringLiteral("0:too-many-units")});
        many.removeLast();
        // With the extra unit removed, only the last line is wrong, since it names a unit no
        // longer in the table. Its number, 513, ties kGameMaxUnitTypes to 512.
        QCOMPARE(findings(checkAiText(text, many), true), QStringList{QStringLiteral("513:unknown-name")});
    }

    // The units of a data folder, with the categories of their unit files.
    void unitsOfTable()
    {
        QTemporaryDir dir;
        const QString fbi = dir.filePath(QStringLiteral("armpw.fbi"));
        // The unit file uses CR LF ends and a double space inside Category.
        TestSupport::writeFile(fbi, "[UNITINFO]\r\n{\r\n\tUnitName=ARMPW;\r\n\tCategory=ARM KBOT  LEVEL1;\r\n"
                                    "\tai_weight=0.5;\r\n}\r\n");
        UnitTable table(2);
        // Row 0 has no unit file path, and only row 1 comes out of gameUnits.
        table[0].Index = 0; // a file that is not a unit file
        table[1].Index = 1;
        table[1].UnitName = QStringLiteral("ARMPW;");
        table[1].FbiPath = fbi;
        const QList<GameUnit> list = gameUnits(table);
        QCOMPARE(list.size(), 1);
        // The expected name drops the ";" that the table row carries.
        QCOMPARE(list.first().name, QStringLiteral("ARMPW"));
        // The double space in the unit file yields no empty category.
        QCOMPARE(list.first().categories,
                 (QStringList{QStringLiteral("ARM"), QStringLiteral("KBOT"), QStringLiteral("LEVEL1")}));
        QCOMPARE(list.first().aiWeight, QStringLiteral("0.5"));
        QCOMPARE(list.first().tableIndex, 1);
        // Weight 2 on a category is the warning; the note is about ARMPW, which a category line
        // does not name.
        QCOMPARE(gameCheckSummary(QStringLiteral("weight KBOT 2"), table), QStringLiteral("1 warning, 1 note"));
    }

    // Each line as the game reads it, with the difficulties it acts at: a
    // plan line gives those of the lines after it.
    void gameLines()
    {
        // Twelve lines covering comments, mixed-case commands, plan switches, missing names and
        // values, an unknown word, and a "#" inside a word.
        const QList<GameLine> lines = readGameLines(QStringLiteral(
            "// c\n# weight ARMPW 0\nplan easy\nWEIGHT armpw .5 # x\nplan any\n\tlimit KBOT 3.9\nplan Hard\nweight\n"
            "limit ARMPW\nfoo bar\nplan easy hard\nweight ARMPW#1 2"));
        QCOMPARE(lines.size(), 12);
        auto kinds = [&lines] {
            QStringList list;
            for (const GameLine &g : lines) {
                // Indexes by the enum's value, so this order must follow GameLine's kinds.
                static const char *const names[] = { "empty", "plan", "weight", "limit", "other" };
                list.append(QString::fromLatin1(names[int(g.kind)]));
            }
            return list.join(QLatin1Char(' '));
        };
        // "// c" and "foo bar" come out as other lines, not empty ones; only the "#" line is
        // empty.
        QCOMPARE(kinds(), QStringLiteral("other empty plan weight plan limit plan weight limit other plan weight"));
        auto active = [&lines](int line) {
            QString set;
            for (int d = 0; d < kGameDifficultyCount; ++d)
                set += lines.at(line - 1).active[d] ? QLatin1Char('x') : QLatin1Char('-');
            return set;
        };
        const QStringList expected
            = { QStringLiteral("xxx"), QStringLiteral("xxx"), QStringLiteral("x--"), QStringLiteral("x--"),
                  QStringLiteral("xxx"), QStringLiteral("xxx"), QStringLiteral("---"), QStringLiteral("---"),
                  QStringLiteral("---"), QStringLiteral("---"), QStringLiteral("x-x"), QStringLiteral("x-x") };
        for (int line = 1; line <= 12; ++line)
            QCOMPARE(active(line), expected.at(line - 1));
        QCOMPARE(lines.at(3).firstWord, QStringLiteral("WEIGHT"));
        QCOMPARE(lines.at(3).name, QStringLiteral("armpw"));
        QVERIFY(lines.at(3).hasValue);
        QCOMPARE(lines.at(3).weight, 0.5);
        QCOMPARE(lines.at(5).name, QStringLiteral("KBOT"));
        QCOMPARE(lines.at(5).limit, 3);
        QCOMPARE(lines.at(7).name, QString());
        QVERIFY(!lines.at(8).hasValue);
        QCOMPARE(lines.at(8).limit, 0);
        QCOMPARE(lines.at(11).name, QStringLiteral("ARMPW"));
        QVERIFY(!lines.at(11).hasValue);
        QCOMPARE(gameLineWords(QStringLiteral(" weight\tARMPW#x 0.5")),
            (QStringList { QStringLiteral("weight"), QStringLiteral("ARMPW") }));
        // 0.7 is a float a little below it.
        QCOMPARE(gameWeightAfter(100, gameWeightNumber(QStringLiteral("0.7"))), 69);
        // 1.4 as a float is also just below, so 50 times it truncates to 69.
        QCOMPARE(gameWeightAfter(50, gameWeightNumber(QStringLiteral("1.4"))), 69);
        // 50 × 3 is 150, capped at 100.
        QCOMPARE(gameWeightAfter(50, gameWeightNumber(QStringLiteral("3"))), 100);
        // The product is past the int range, which gives 0.
        QCOMPARE(gameWeightAfter(100, gameWeightNumber(QStringLiteral("1e10"))), 0);
    }

    // What the export writes for the fixture's units, all sections and long
    // header texts included, neither crashes nor misdirects the game.
    void writerOutputIsSafe()
    {
        QTemporaryDir dir;
        // Works on a copy of the fixture data folder in a temporary directory.
        copyTree(QStringLiteral(TACTIKO_TEST_DATA_DIR "/aiscript/datafolder"), dir.path());
        Ini::clearCache();
        const DataFolder data(dir.path());
        UnitTable table;
        QVERIFY(buildUnitTable(data, table));
        const QStringList races = buildRaceList(table);
        QStringList categories;
        // Collects categories only for the first race of the list.
        collectCategories(table, races.value(0), categories);

        ExportOptions options;
        options.easy = options.medium = options.hard = true;
        options.includeAdditionalWeights = true;
        // Eleven weight entries; the last four are left empty.
        options.weights = {QStringLiteral("1"), QStringLiteral("0.9"), QStringLiteral("1.5"), QStringLiteral("2"),
                           QStringLiteral("0.5"), QStringLiteral("0"), QStringLiteral("1"), {}, {}, {}, {}};
        // The 150-character author and the 288-character description are both longer than the 126
        // characters that lineFindings lets a line hold.
        options.author = repeated('A', 150);
        options.description = QStringLiteral("A very long description ").repeated(12);
        AIScriptWriter writer(table, races, categories);
        // The check reads the bytes the writer puts in the file, taken back as Latin-1, not the
        // generated text itself.
        const QString text = QString::fromLatin1(aiFileBytes(writer.generateAiText(options)));

        const GameCheck check = checkAiText(text, gameUnits(table));
        for (const GameFinding &f : check.findings)
            QVERIFY2(f.severity != GameSeverity::Crash && f.severity != GameSeverity::Misdirect, qPrintable(f.text));
        QVERIFY(!check.hasErrors());
        // The plans reach the game: ARMPW's limit of 10 is scaled per plan.
        const UnitEffect *armpw = check.unit(QStringLiteral("ARMPW"));
        QVERIFY(armpw);
        // Easy, medium and hard get ARMPW limits of 5, 8 and 10, while its weight stays at 100.
        QCOMPARE(values(*armpw), QStringLiteral("100/5 100/8 100/10"));
    }
};

// Runs the tests without a GUI application.
QTEST_GUILESS_MAIN(TestGameCheck)
#include "tst_gamecheck.moc"
