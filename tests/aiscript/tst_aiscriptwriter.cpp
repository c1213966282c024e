// SPDX-License-Identifier: GPL-3.0-or-later
#include "aiscript/core/aiscriptwriter.h"
#include "support/testsupport.h"
#include "unitdb/core/inifile.h"

#include <QDir>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using namespace Tactiko;

namespace {

// Tests AIScriptWriter. Whole AI texts are built from a unit table, a race list and a category
// list, and each is compared against the stored expected.txt of its data tag, with every line held
// to the 100-byte limit and CR LF ends. Errors are caught both through the reportError callback
// and through errors(), and progress through the progress callback. Further tests run single
// sections through generateSection and check the changes the writer makes to the table and
// category list it is given. They also cover the notes on repeated and left-out units, weight
// formatting under a German locale, header wrapping, the bytes of a file, and the global weights
// kept in an ini store. unit() builds records as the table stores them, with ';' after name, side
// and class, and an fbi path from the lowercased name.
UnitRecord unit(const QString &name, const QString &side, const QString &tedClass, const QString &weight,
                const QString &limit, int buildMe = 1, int includeMe = 1)
{
    UnitRecord r;
    r.UnitName = name + QLatin1Char(';');
    r.Side = side + QLatin1Char(';');
    r.TedClass = tedClass + QLatin1Char(';');
    r.Weight = weight;
    r.Limit = limit;
    r.BuildMe = buildMe;
    r.IncludeMe = includeMe;
    r.FbiPath = QStringLiteral("/data/units/") + name.toLower() + QStringLiteral(".fbi");
    return r;
}

// ARM with the categories KBOT (weights 55 and 10) and TANK (weight 0).
UnitTable workedExample()
{
    // Weights are stored in tenths, so ARMUNIT1's 55 is written 5.5; ARMUNIT2 has limit 0 and
    // ARMUNIT3 weight 0.
    return {unit(QStringLiteral("ARMUNIT1"), QStringLiteral("ARM"), QStringLiteral("KBOT"), QStringLiteral("55"),
                 QStringLiteral("3")),
            unit(QStringLiteral("ARMUNIT2"), QStringLiteral("ARM"), QStringLiteral("KBOT"), QStringLiteral("10"),
                 QStringLiteral("0")),
            unit(QStringLiteral("ARMUNIT3"), QStringLiteral("ARM"), QStringLiteral("TANK"), QStringLiteral("0"),
                 QStringLiteral("5"))};
}

ExportOptions baseOptions()
{
    ExportOptions o;
    // Fixed header fields, creation time and date format keep the header equal to the stored
    // expected text.
    o.author = QStringLiteral("Alice");
    o.contact = QStringLiteral("alice@example.org");
    o.description = QStringLiteral("Rush AI");
    o.created = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9));
    o.dateFormat = QStringLiteral("dd/MM/yyyy");
    return o;
}

GlobalWeights allOnes()
{
    // Eleven values, one for each global weight the store keeps.
    const QString one = QStringLiteral("1");
    return {one, one, one, one, one, one, one, one, one, one, one};
}

QString expectedText(const QString &caseName)
{
    // Each case reads aiscript/<tag>/expected.txt under the test data folder, as Latin-1 to match
    // 8-bit files.
    const QByteArray bytes =
        TestSupport::readFile(QStringLiteral(TACTIKO_TEST_DATA_DIR "/aiscript/") + caseName + QStringLiteral("/expected.txt"));
    // A missing file only warns; the comparison then fails against an empty string.
    if (bytes.isEmpty())
        qWarning("missing expected text of %s", qPrintable(caseName));
    return QString::fromLatin1(bytes);
}

// Every line of an AI text, its CR LF included, stays under 100 bytes, and
// only CR LF ends a line.
void verifyLines(const QString &text)
{
    // Splitting on CR LF leaves any lone CR or LF inside a piece, which the second check catches;
    // the 2 counts the CR LF removed.
    const QStringList lines = text.split(QStringLiteral("\r\n"));
    for (const QString &line : lines) {
        QVERIFY2(line.size() + 2 <= kMaxAILineBytes, qPrintable(line));
        QVERIFY2(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')), qPrintable(line));
    }
}

} // namespace

// Both types are registered so they can be used as QTest data columns.
Q_DECLARE_METATYPE(UnitTable)
Q_DECLARE_METATYPE(ExportOptions)

class TestAIScriptWriter : public QObject
{
    Q_OBJECT

private slots:
    void exportText_data()
    {
        QTest::addColumn<UnitTable>("table");
        QTest::addColumn<QStringList>("races");
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<ExportOptions>("options");
        QTest::addColumn<QStringList>("errors");

        const QStringList arm{QStringLiteral("ARM")};
        const QStringList armCategories{QStringLiteral("KBOT"), QStringLiteral("TANK")};
        ExportOptions o = baseOptions();
        // No plan is ticked, so only the sections every export writes appear.
        QTest::newRow("worked-example") << workedExample() << arm << armCategories << o << QStringList();

        o = baseOptions();
        o.easy = true;
        QTest::newRow("plan-easy") << workedExample() << arm << armCategories << o << QStringList();
        o = baseOptions();
        o.medium = true;
        QTest::newRow("plan-medium") << workedExample() << arm << armCategories << o << QStringList();
        o = baseOptions();
        o.hard = true;
        QTest::newRow("plan-hard") << workedExample() << arm << armCategories << o << QStringList();

        // Two races: CORE's block lists the categories gathered for ARM first;
        // neither race gets a heading for a category without its units.
        UnitTable twoRaces = workedExample();
        // The CORE unit is put between ARM's units, so the table mixes the races.
        twoRaces.insert(1, unit(QStringLiteral("CORUNIT1"), QStringLiteral("CORE"), QStringLiteral("KBOT"),
                                QStringLiteral("20"), QStringLiteral("4")));
        twoRaces.append(unit(QStringLiteral("CORUNIT2"), QStringLiteral("CORE"), QStringLiteral("SHIP"),
                             QStringLiteral("100"), QStringLiteral("7")));
        o = baseOptions();
        // All plans with global weights: every section in one text.
        o.easy = o.medium = o.hard = true;
        o.includeAdditionalWeights = true;
        // Eleven weights mixing whole numbers, fractions and 0, one for each slot.
        o.weights = {QStringLiteral("1"),   QStringLiteral("0.9"), QStringLiteral("1.5"), QStringLiteral("2"),
                     QStringLiteral("0.5"), QStringLiteral("0"),   QStringLiteral("1"),   QStringLiteral("4"),
                     QStringLiteral("5"),   QStringLiteral("6"),   QStringLiteral("7")};
        QTest::newRow("all-plans") << twoRaces << QStringList{QStringLiteral("ARM"), QStringLiteral("CORE")}
                                   << armCategories << o << QStringList();

        o = baseOptions();
        o.hard = true;
        o.includeAdditionalWeights = true;
        o.weights = allOnes();
        // Plant alone is empty, so the global weights include an empty value.
        o.weights.Plant.clear();
        QTest::newRow("global-weights-empty-plant") << workedExample() << arm << armCategories << o << QStringList();

        UnitTable limits;
        // With percents 50, 75 and 33 the products are often fractional, such as 5 at 50 per cent
        // giving 2.5 and 3 at 33 per cent 0.99 before rounding.
        for (const int limit : {1, 3, 5, 7, 6, 10}) {
            limits.append(unit(QStringLiteral("LIM%1").arg(limit), QStringLiteral("ARM"), QStringLiteral("KBOT"),
                               QStringLiteral("10"), QString::number(limit)));
        }
        o = baseOptions();
        o.easy = o.medium = o.hard = true;
        o.easyPercent = QStringLiteral("50");
        o.mediumPercent = QStringLiteral("75");
        o.hardPercent = QStringLiteral("33");
        // An empty category list: the headings come only from the units.
        QTest::newRow("limit-rounding") << limits << arm << QStringList() << o << QStringList();

        // BuildMe and IncludeMe in all four combinations: 0 and 0, 1 and 0, 0 and 1, 1 and 1.
        const UnitTable dontBuild{
            unit(QStringLiteral("DONTBUILD"), QStringLiteral("ARM"), QStringLiteral("KBOT"), QStringLiteral("55"),
                 QStringLiteral("5"), 0, 0),
            unit(QStringLiteral("EXCLUDED"), QStringLiteral("ARM"), QStringLiteral("KBOT"), QStringLiteral("30"),
                 QStringLiteral("5"), 1, 0),
            unit(QStringLiteral("KEPTZERO"), QStringLiteral("ARM"), QStringLiteral("KBOT"), QStringLiteral("70"),
                 QStringLiteral("2"), 0, 1),
            unit(QStringLiteral("NORMAL"), QStringLiteral("ARM"), QStringLiteral("KBOT"), QStringLiteral("25"),
                 QStringLiteral("8"))};
        o = baseOptions();
        o.easy = o.medium = o.hard = true;
        QTest::newRow("dont-build") << dontBuild << arm << QStringList() << o << QStringList();

        o = baseOptions();
        o.hard = true;
        // emptyValues gives units whose stored weight or limit is empty.
        QTest::newRow("empty-values") << emptyValues() << arm << QStringList() << o << QStringList();

        // The displayed race CORE left three categories in the list; ARM adds
        // its two, and its block heads only those. Sides and categories match
        // without regard to case.
        const UnitTable headings{
            unit(QStringLiteral("CORSHIP"), QStringLiteral("CORE"), QStringLiteral("SHIP"), QStringLiteral("33"),
                 QStringLiteral("1")),
            unit(QStringLiteral("CORPLANE"), QStringLiteral("core"), QStringLiteral("Plane"), QStringLiteral("7"),
                 QStringLiteral("1")),
            unit(QStringLiteral("CORLAB"), QStringLiteral("CORE"), QStringLiteral("LAB"), QStringLiteral("100"),
                 QStringLiteral("1")),
            unit(QStringLiteral("ArmKbot"), QStringLiteral("arm"), QStringLiteral("kbot"), QStringLiteral("10"),
                 QStringLiteral("1")),
            unit(QStringLiteral("ARMTANK"), QStringLiteral("ARM"), QStringLiteral("TANK"), QStringLiteral("0"),
                 QStringLiteral("1"))};
        QTest::newRow("category-headings")
            << headings << QStringList{QStringLiteral("CORE"), QStringLiteral("ARM")}
            << QStringList{QStringLiteral("SHIP"), QStringLiteral("Plane"), QStringLiteral("LAB")} << baseOptions()
            << QStringList();

        o = baseOptions();
        o.easy = o.medium = o.hard = true;
        o.includeAdditionalWeights = true;
        o.weights = allOnes();
        // Nothing to write but the header and the global weights.
        QTest::newRow("empty-race-list") << UnitTable() << QStringList() << QStringList() << o << QStringList();

        o = baseOptions();
        // A single word of 92 characters, more than the 85 that fit after "//Author: ", so the
        // wrap must cut inside it.
        o.author = QStringLiteral("The_Very_Long_Handle_Of_A_Player_Who_Never_Uses_Spaces_In_Names_At_All_And_Likes_Underscores");
        o.contact = QStringLiteral("www.example.org/ai/") + QStringLiteral("abcdefghij").repeated(10);
        // A description with blanks, long enough to wrap over several lines at blanks.
        o.description = QStringLiteral("This AI rushes with light kbots and early defences, then moves on to tanks, "
                                       "aircraft and ships once metal allows it. Tuned for small maps.");
        QTest::newRow("long-header") << workedExample() << arm << armCategories << o << QStringList();

        UnitTable badWeight = workedExample();
        // A decimal comma is not a number to the writer: error 13.
        badWeight[1].Weight = QStringLiteral("5,5");
        o = baseOptions();
        o.hard = true;
        // The only hard plan writes limits, so the bad weight is reported once.
        QTest::newRow("bad-weight")
            << badWeight << arm << armCategories << o
            << QStringList{QStringLiteral("Error Number: 13\nError Description: Type mismatch: the Weight of the unit "
                                          "ARMUNIT2 is \"5,5\", which is not a number.")};

        o = baseOptions();
        o.easy = o.medium = o.hard = true;
        o.mediumPercent = QStringLiteral("40000");
        o.hardPercent = QStringLiteral("abc");
        // All three percentages are read at the start of every section, the
        // weights too: the first bad one ends each section before its heading.
        const QString overflow = QStringLiteral("Error Number: 6\nError Description: Overflow: the difficulty "
                                                "percentage \"Medium\" is 40000, which is out of range.");
        // Four reports, one for the weights section and one for each plan, all naming Medium,
        // which is read before the bad Hard.
        QTest::newRow("bad-percentage") << workedExample() << arm << armCategories << o
                                        << QStringList{overflow, overflow, overflow, overflow};
    }

    void exportText()
    {
        QFETCH(UnitTable, table);
        QFETCH(QStringList, races);
        QFETCH(QStringList, categories);
        QFETCH(ExportOptions, options);
        QFETCH(QStringList, errors);

        // The table and the category list are held by reference; tableAndCategoryListAfterExport
        // shows the writer changing both.
        AIScriptWriter writer(table, races, categories);
        QStringList reported;
        writer.reportError = [&](const ExportError &e) { reported.append(e.message()); };
        // Each error message goes to reported as it happens.
        const QString text = writer.generateAiText(options);

        // The data tag names the folder of the expected text.
        QCOMPARE(text, expectedText(QString::fromLatin1(QTest::currentDataTag())));
        verifyLines(text);
        QCOMPARE(reported, errors);
        // The stored errors and the callback see the same number of failures.
        QCOMPARE(writer.errors().size(), errors.size());
        // After a full text the section buffer is left empty.
        QVERIFY(writer.buffer().isEmpty());
    }

    // The section generation's changes to the table and the category list.
    void tableAndCategoryListAfterExport()
    {
        UnitTable table = emptyValues();
        // An excluded CORE unit to be built, with no stored values.
        table.append(unit(QStringLiteral("CORUNIT"), QStringLiteral("CORE"), QStringLiteral("SHIP"), QString(),
                          QString(), 1, 0));
        // LAB has no unit, yet it stays first in the grown list.
        QStringList categories{QStringLiteral("LAB")};
        AIScriptWriter writer(table, {QStringLiteral("ARM"), QStringLiteral("CORE")}, categories);
        ExportOptions o = baseOptions();
        o.easy = true;
        writer.generateAiText(o);

        // Units marked to build: empty values become "0", excluded or not.
        QCOMPARE(table[0].Weight, QStringLiteral("0"));
        QCOMPARE(table[0].Limit, QStringLiteral("0"));
        QCOMPARE(table[1].Weight, QString());
        QCOMPARE(table[1].Limit, QString());
        // NOLIMIT keeps its weight 7 and gets limit 0; the excluded CORUNIT gets 0 and 0.
        QCOMPARE(table[2].Weight, QStringLiteral("7"));
        QCOMPARE(table[2].Limit, QStringLiteral("0"));
        QCOMPARE(table[3].Weight, QStringLiteral("0"));
        QCOMPARE(table[3].Limit, QStringLiteral("0"));
        // Every race's categories were added, none removed.
        QCOMPARE(categories, (QStringList{QStringLiteral("LAB"), QStringLiteral("KBOT"), QStringLiteral("SHIP")}));
    }

    // The list grown by a first export (the categories of every race) gives
    // a second export the same text: no race gets a heading for a category
    // in which it has no units written.
    void secondExportOfAGrownList()
    {
        UnitTable table = workedExample();
        table.append(unit(QStringLiteral("CORTOWER"), QStringLiteral("CORE"), QStringLiteral("TOWER"),
            QStringLiteral("10"), QStringLiteral("2")));
        // KBOT's only CORE unit is excluded.
        table.append(unit(QStringLiteral("CORKBOT"), QStringLiteral("CORE"), QStringLiteral("KBOT"),
            QStringLiteral("10"), QStringLiteral("2"), 1, 0));
        QStringList categories { QStringLiteral("KBOT"), QStringLiteral("TANK") };
        ExportOptions o = baseOptions();
        o.easy = true;
        const QStringList races { QStringLiteral("ARM"), QStringLiteral("CORE") };
        QStringList texts;
        for (int pass = 0; pass < 2; ++pass) {
            // The second writer starts from the category list grown by the first.
            AIScriptWriter writer(table, races, categories);
            texts.append(writer.generateAiText(o));
            // Both passes must run without errors for their texts to be comparable.
            QCOMPARE(writer.errors(), QList<ExportError>());
        }
        // Only TOWER is new; KBOT and TANK were already listed.
        QCOMPARE(categories, (QStringList { QStringLiteral("KBOT"), QStringLiteral("TANK"), QStringLiteral("TOWER") }));
        QCOMPARE(texts.at(1), texts.at(0));
        // In the easy plan ARMUNIT1's limit 3 and ARMUNIT3's 5 are both written as 2, and
        // ARMUNIT2's 0 stays 0.
        const QString arm
            = QStringLiteral("\r\n\r\n// ARM\r\n\r\n\r\n// KBOT\r\nlimit ARMUNIT1 2\r\nlimit ARMUNIT2 0\r\n"
                             "\r\n// TANK\r\nlimit ARMUNIT3 2\r\n");
        // CORE's block heads TOWER only: its one KBOT unit is excluded, and it has no TANK.
        const QString core = QStringLiteral("\r\n\r\n// CORE\r\n\r\n\r\n// TOWER\r\nlimit CORTOWER 1\r\n");
        QVERIFY2(texts.at(1).endsWith(QStringLiteral("plan easy\r\n\r\n") + arm + core), qPrintable(texts.at(1)));
        // Each heading appears twice: once in the weights section and once in the easy plan.
        QCOMPARE(texts.at(1).count(QStringLiteral("// TOWER")), 2);
        QCOMPARE(texts.at(1).count(QStringLiteral("// KBOT")), 2);
    }

    // A UnitName of several unit files (in any case) is written once, from
    // the first record, the one the game uses; a unit of no listed race or
    // without a category cannot be written. Both are named in the notes. An
    // excluded unit and a record that is no unit file are left out by
    // choice and not named.
    void repeatedAndLeftOutUnits()
    {
        // Indexes 0 to 7 are used in the notes: 2 and 4 repeat 0's name, 1 and 7 have no listed
        // race, 3 no category, 5 is excluded, and 6 is an empty record.
        UnitTable table {
            unit(QStringLiteral("ARMPW"), QStringLiteral("ARM"), QStringLiteral("KBOT"), QStringLiteral("55"),
                QStringLiteral("3")),
            unit(QStringLiteral("ARMX"), QString(), QStringLiteral("KBOT"), QStringLiteral("10"), QStringLiteral("1")),
            unit(QStringLiteral("armpw"), QStringLiteral("ARM"), QStringLiteral("KBOT"), QStringLiteral("99"),
                QStringLiteral("9")),
            unit(QStringLiteral("ARMNOCAT"), QStringLiteral("ARM"), QString(), QStringLiteral("10"),
                QStringLiteral("1")),
            unit(QStringLiteral("ARMPW"), QStringLiteral("CORE"), QStringLiteral("TANK"), QStringLiteral("55"),
                QStringLiteral("3")),
            unit(QStringLiteral("CORNOSIDE"), QString(), QStringLiteral("TANK"), QStringLiteral("10"),
                QStringLiteral("1"), 1, 0),
            UnitRecord(),
            unit(QStringLiteral("CORY"), QStringLiteral("NOMAD"), QStringLiteral("TANK"), QStringLiteral("10"),
                QStringLiteral("1")),
        };
        // unit() would leave ";" as the side; clearing it makes the side truly empty.
        table[1].Side.clear(); // no Side in the unit file
        // Distinct file names let the note list each left-out file.
        table[2].FbiPath = QStringLiteral("/data/units/armpw2.fbi");
        table[4].FbiPath = QStringLiteral("/data/units/zz_armpw.fbi");
        QStringList categories;
        AIScriptWriter writer(table, { QStringLiteral("ARM"), QStringLiteral("CORE") }, categories);
        ExportOptions o = baseOptions();
        o.hard = true;
        const QString text = writer.generateAiText(o);
        QCOMPARE(writer.errors(), QList<ExportError>());

        // The case-insensitive count includes armpw, which is never written.
        QCOMPARE(text.count(QStringLiteral("ARMPW "), Qt::CaseInsensitive), 2); // once per section
        QVERIFY(
            text.contains(QStringLiteral("\r\n// KBOT\r\nweight ARMPW 5.5\r\n\r\n\r\n// CORE\r\n\r\n\r\nplan hard")));
        QVERIFY(text.endsWith(QStringLiteral("\r\n// KBOT\r\nlimit ARMPW 3\r\n\r\n\r\n// CORE\r\n\r\n")));

        const ExportNotes &notes = writer.notes();
        // Each pair is a repeat's index and the first record's index: both 2 and 4 repeat 0.
        QCOMPARE(notes.repeats, (QList<std::pair<int, int>> { { 2, 0 }, { 4, 0 } }));
        // CORY's race NOMAD is not listed; CORNOSIDE, though without a side, is excluded and so
        // not named.
        QCOMPARE(notes.withoutRace, (QList<int> { 1, 7 }));
        QCOMPARE(notes.withoutCategory, QList<int> { 3 });
        QCOMPARE(exportNoteLines(notes, table),
            (QStringList { QStringLiteral("UnitName ARMPW is used by 3 unit files: written once, from armpw.fbi "
                                          "(the first, which the game uses); left out: armpw2.fbi, zz_armpw.fbi."),
                QStringLiteral("Left out, 2 units without a race: ARMX, CORY."),
                QStringLiteral("Left out, 1 unit without a category: ARMNOCAT.") }));

        // Nothing to say: no lines.
        UnitTable plain = workedExample();
        // A clean table with one race makes no notes and so no lines.
        AIScriptWriter quiet(plain, { QStringLiteral("ARM") }, categories);
        quiet.generateAiText(o);
        QVERIFY(quiet.notes().isEmpty());
        QCOMPARE(exportNoteLines(quiet.notes(), plain), QStringList());

        // A failure that ends the weights section before the second race
        // leaves that race's units unnamed: they are not left out for want
        // of a race or category.
        plain.first().Weight = QStringLiteral("x");
        plain.append(unit(QStringLiteral("CORUNIT"), QStringLiteral("CORE"), QStringLiteral("SHIP"),
            QStringLiteral("10"), QStringLiteral("1")));
        categories.clear();
        // The category list is emptied first, so it holds none of the earlier runs' categories.
        AIScriptWriter failing(plain, { QStringLiteral("ARM"), QStringLiteral("CORE") }, categories);
        failing.generateAiText(o);
        // One error, from the weights section; the hard plan writes only limits and does not trip
        // on it.
        QCOMPARE(failing.errors().size(), 1);
        // CORE's units were never reached, so none is named as left out.
        QVERIFY(failing.notes().isEmpty());
    }

    // A weight is the stored tenths times 0.1 in its shortest form, always
    // with "." whatever the user's number format.
    void weightValue_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("written");
        QTest::newRow("55") << QStringLiteral("55") << QStringLiteral("5.5");
        QTest::newRow("7") << QStringLiteral("7") << QStringLiteral("0.7");
        QTest::newRow("33") << QStringLiteral("33") << QStringLiteral("3.3");
        QTest::newRow("100") << QStringLiteral("100") << QStringLiteral("10");
        QTest::newRow("0") << QStringLiteral("0") << QStringLiteral("0");
        // A stored fraction is allowed: 5.5 tenths is 0.55.
        QTest::newRow("fraction") << QStringLiteral("5.5") << QStringLiteral("0.55");
        // Blanks around the stored number are ignored.
        QTest::newRow("blanks") << QStringLiteral(" 12 ") << QStringLiteral("1.2");
    }

    void weightValue()
    {
        QFETCH(QString, stored);
        QFETCH(QString, written);
        // The default locale is kept so it can be restored.
        const QLocale previous;
        // German writes numbers with a decimal comma, so a "." in the output shows the writer
        // ignores the locale.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        UnitTable table{unit(QStringLiteral("U"), QStringLiteral("ARM"), QStringLiteral("KBOT"), stored,
                             QStringLiteral("1"))};
        QStringList categories;
        AIScriptWriter writer(table, {QStringLiteral("ARM")}, categories);
        // Only the weights section is generated, with default options.
        QVERIFY(writer.generateSection(weightsSection(), ExportOptions()));
        // Restored before the check, so a failure cannot leave the German default for later tests.
        QLocale::setDefault(previous);
        QVERIFY2(writer.buffer().endsWith(QStringLiteral("\r\n// KBOT\r\nweight U ") + written + QStringLiteral("\r\n")),
                 qPrintable(writer.buffer()));
    }

    // A unit without a picture counts as not included while such units are
    // locked, whatever its IncludeMe: it is left out, unless it is not to be
    // built (written as 0, as every such unit is). Unlocked, IncludeMe counts.
    void unitWithoutPicture_data()
    {
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<QString>("lines");
        QTest::newRow("locked") << false << "weight PIC 1\r\nweight NOPICDONT 0\r\n";
        QTest::newRow("unlocked") << true << "weight PIC 1\r\nweight NOPIC 2\r\nweight NOPICDONT 0\r\n";
    }

    void unitWithoutPicture()
    {
        QFETCH(bool, unlocked);
        QFETCH(QString, lines);
        const QString arm = QStringLiteral("ARM");
        const QString kbot = QStringLiteral("KBOT");
        UnitTable table { unit(QStringLiteral("PIC"), arm, kbot, QStringLiteral("10"), QStringLiteral("1")),
            unit(QStringLiteral("NOPIC"), arm, kbot, QStringLiteral("20"), QStringLiteral("1")),
            unit(QStringLiteral("NOPICDONT"), arm, kbot, QStringLiteral("30"), QStringLiteral("1"), 0, 1),
            unit(QStringLiteral("NOPICOUT"), arm, kbot, QStringLiteral("40"), QStringLiteral("1"), 1, 0) };
        // Every unit but PIC is marked without a picture.
        for (int i = 1; i < table.size(); ++i)
            table[i].NoPicture = true;
        QStringList categories;
        AIScriptWriter writer(table, { arm }, categories);
        ExportOptions o;
        // With false, NOPIC is left out despite IncludeMe and NOPICOUT stays out; NOPICDONT, not
        // to be built, is written as 0 either way.
        o.unlockUnitsWithoutPicture = unlocked;
        QVERIFY(writer.generateSection(weightsSection(), o));
        QVERIFY2(writer.buffer().endsWith(QStringLiteral("\r\n// KBOT\r\n") + lines), qPrintable(writer.buffer()));
    }

    // A selected unit without a UnitName ends each section after the lines
    // written before it; the next section is generated all the same.
    void unitWithoutName()
    {
        UnitTable table = workedExample();
        // ARMUNIT2, between two named units, loses its UnitName.
        table[1].UnitName.clear();
        QStringList categories;
        AIScriptWriter writer(table, {QStringLiteral("ARM")}, categories);
        QStringList reported;
        writer.reportError = [&](const ExportError &e) { reported.append(e.message()); };
        ExportOptions o = baseOptions();
        o.hard = true;
        const QString text = writer.generateAiText(o);
        // The path is shown in the platform's native form.
        const QString error = QStringLiteral("Error Number: 5\nError Description: Invalid procedure call or argument: "
                                             "the unit of the file \"%1\" has no UnitName.")
                                  .arg(QDir::toNativeSeparators(QStringLiteral("/data/units/armunit2.fbi")));
        // Two reports: one for the weights section and one for the hard plan.
        QCOMPARE(reported, (QStringList{error, error}));
        // Each section keeps ARMUNIT1's line, the one before the nameless unit, and nothing after
        // it.
        QVERIFY(text.contains(QStringLiteral("// KBOT\r\nweight ARMUNIT1 5.5\r\n\r\nplan hard\r\n\r\n\r\n\r\n// ARM\r\n"
                                             "\r\n\r\n// KBOT\r\nlimit ARMUNIT1 3\r\n")));
        QVERIFY(text.endsWith(QStringLiteral("limit ARMUNIT1 3\r\n")));
    }

    // No line of the AI text reaches 100 bytes, whatever its source. A unit or
    // global weight line that would is not written and ends its section, with
    // an error naming it; a heading, only a comment, is cut to fit.
    void longLines_data()
    {
        QTest::addColumn<UnitTable>("table");
        QTest::addColumn<ExportOptions>("options");
        QTest::addColumn<QStringList>("errors");
        QTest::addColumn<QString>("contains");
        QTest::addColumn<QString>("absent");

        // Every error below starts with this text and ends with tooLong.
        const QString invalid = QStringLiteral("Error Number: 5\nError Description: Invalid procedure call or "
                                               "argument: the line of ");
        const QString tooLong = QStringLiteral(" bytes with its line end; the game reads only lines of fewer than "
                                               "100 bytes.");
        // Options for the global weights case, which has all eleven weights set.
        ExportOptions o = baseOptions();
        o.hard = true;
        o.includeAdditionalWeights = true;
        o.weights = allOnes();
        // A 120-character number: "weight CORE " and it make 132 bytes, 134
        // with CR LF. The lines before it stay.
        o.weights.Core = QStringLiteral("1").repeated(118) + QStringLiteral(".5");
        QTest::newRow("global weight of 120 characters")
            << workedExample() << o
            << QStringList{invalid + QStringLiteral("the global weight CORE would take 134") + tooLong}
            << QStringLiteral("// **Global Weights** \\\\\r\nweight ARM 1\r\n\r\nplan hard\r\n")
            << QStringLiteral("weight CORE 1");

        o = baseOptions();
        o.hard = true;
        // "weight " and the name and " 5.5" make 97 characters, 99 bytes with CR LF: just fits, so
        // no error.
        const QString name99 = QStringLiteral("ARM") + QStringLiteral("X").repeated(83); // 86 characters
        UnitTable table = workedExample();
        table[0].UnitName = name99 + QLatin1Char(';');
        QTest::newRow("unit line of 99 bytes")
            << table << o << QStringList() << QStringLiteral("\r\nweight ") + name99 + QStringLiteral(" 5.5\r\n")
            << QString();

        const QString name = QStringLiteral("ARM") + QStringLiteral("X").repeated(87); // 90 characters
        table[0].UnitName = name + QLatin1Char(';');
        // "weight NAME 5.5": 101 characters; "limit NAME 3": 98, 100 bytes.
        QTest::newRow("unit name of 90 characters")
            << table << o
            << QStringList{invalid + QStringLiteral("the unit ") + name + QStringLiteral(" would take 103") + tooLong,
                           invalid + QStringLiteral("the unit ") + name + QStringLiteral(" would take 100") + tooLong}
            << QStringLiteral("// KBOT\r\n\r\nplan hard\r\n") << QStringLiteral(" ") + name + QStringLiteral(" ");

        // A heading of "// " and 94 characters is 97, 99 bytes with CR LF, so the race name is cut
        // to 94.
        const QString race = QStringLiteral("R").repeated(120);
        table = workedExample();
        for (UnitRecord &unit : table)
            unit.Side = race + QLatin1Char(';');
        QTest::newRow("race name of 120 characters")
            << table << o << QStringList()
            << QStringLiteral("\r\n// ") + QStringLiteral("R").repeated(94) + QStringLiteral("\r\n")
            << QStringLiteral("R").repeated(95);

        const QString category = QStringLiteral("C").repeated(120);
        table = workedExample();
        // Only ARMUNIT3 gets the long category; its heading is cut and its unit line still
        // follows.
        table[2].TedClass = category + QLatin1Char(';');
        QTest::newRow("category name of 120 characters")
            << table << o << QStringList()
            << QStringLiteral("\r\n// ") + QStringLiteral("C").repeated(94)
                   + QStringLiteral("\r\nweight ARMUNIT3 0\r\n")
            << QStringLiteral("C").repeated(95);
    }

    void longLines()
    {
        QFETCH(UnitTable, table);
        QFETCH(ExportOptions, options);
        QFETCH(QStringList, errors);
        QFETCH(QString, contains);
        QFETCH(QString, absent);

        // The single race is the first record's side without its ';'.
        const QString race = table.first().Side.chopped(1);
        QStringList categories;
        AIScriptWriter writer(table, {race}, categories);
        QStringList reported;
        writer.reportError = [&](const ExportError &e) { reported.append(e.message()); };
        const QString text = writer.generateAiText(options);

        verifyLines(text);
        QCOMPARE(reported, errors);
        QVERIFY2(text.contains(contains), qPrintable(text));
        // An empty absent means there is nothing that must be missing.
        if (!absent.isEmpty())
            QVERIFY(!text.contains(absent));
    }

    // A written global weight is a number that the text import reads back,
    // or nothing; any other text ends the section with an error naming the
    // weight and its text, and its line is not written. The four boxes that
    // are only stored are not looked at.
    void globalWeightValues_data()
    {
        QTest::addColumn<QString>("energy");
        QTest::addColumn<QString>("ship");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("contains");

        // The heading and the ARM and CORE weights come before ENERGY in every case.
        const QString start = QStringLiteral("// **Global Weights** \\\\\r\nweight ARM 1\r\nweight CORE 1\r\n");
        // On an error the section stops after CORE and the plan follows.
        const QString cut = start + QStringLiteral("\r\nplan hard\r\n");
        const QString mismatch = QStringLiteral("Error Number: 13\nError Description: Type mismatch: the global weight "
                                                "ENERGY is \"%1\", which is not a number.");
        QTest::newRow("letters") << "abc"
                                 << "1" << mismatch.arg("abc") << cut;
        QTest::newRow("decimal comma") << "1,5"
                                       << "1" << mismatch.arg("1,5") << cut;
        QTest::newRow("two numbers") << "1 2"
                                     << "1" << mismatch.arg("1 2") << cut;
        // inf is refused as not a number.
        QTest::newRow("inf") << "inf"
                             << "1" << mismatch.arg("inf") << cut;
        // 1e39 is above the largest float: an overflow, error 6.
        QTest::newRow("beyond a float")
            << "1e39"
            << "1"
            << QStringLiteral("Error Number: 6\nError Description: Overflow: the global weight ENERGY is \"1e39\", "
                              "which is out of range.")
            << cut;
        // Blanks around a valid number are written as typed, leaving two blanks after ENERGY and a
        // tab at the end.
        QTest::newRow("blanks around a number")
            << " 0.5\t"
            << "1" << QString() << start + QStringLiteral("weight ENERGY  0.5\t\r\nweight METAL 1\r\n");
        // An empty value writes "weight ENERGY " with nothing after the blank.
        QTest::newRow("empty") << ""
                               << "1" << QString() << start + QStringLiteral("weight ENERGY \r\nweight METAL 1\r\n");
        // Ship is one of the boxes only stored, so "abc" in it raises nothing.
        QTest::newRow("only stored") << "2"
                                     << "abc" << QString()
                                     << start + QStringLiteral("weight ENERGY 2\r\nweight METAL 1\r\n");
    }

    void globalWeightValues()
    {
        QFETCH(QString, energy);
        QFETCH(QString, ship);
        QFETCH(QString, error);
        QFETCH(QString, contains);
        UnitTable table = workedExample();
        QStringList categories;
        AIScriptWriter writer(table, { QStringLiteral("ARM") }, categories);
        QStringList reported;
        writer.reportError = [&](const ExportError &e) { reported.append(e.message()); };
        ExportOptions o = baseOptions();
        o.hard = true;
        o.includeAdditionalWeights = true;
        o.weights = allOnes();
        o.weights.Energy = energy;
        o.weights.Ship = ship;
        const QString text = writer.generateAiText(o);
        QCOMPARE(reported, error.isEmpty() ? QStringList() : QStringList { error });
        QVERIFY2(text.contains(contains), qPrintable(text));
        // The plan after it is whole.
        QVERIFY(text.endsWith(QStringLiteral("// TANK\r\nlimit ARMUNIT3 5\r\n")));

        // Without global weights the boxes are not written, so not looked at.
        o.includeAdditionalWeights = false;
        // Reports from the first run are cleared before the second is counted.
        reported.clear();
        writer.generateAiText(o);
        QCOMPARE(reported, QStringList());
    }

    void progressReports()
    {
        UnitTable table = workedExample();
        // CORE's one unit brings SHIP into the category list.
        table.append(unit(QStringLiteral("CORUNIT"), QStringLiteral("CORE"), QStringLiteral("SHIP"),
                          QStringLiteral("1"), QStringLiteral("1")));
        QStringList categories;
        AIScriptWriter writer(table, {QStringLiteral("ARM"), QStringLiteral("CORE")}, categories);
        QStringList calls;
        writer.progress = [&](const QString &label, int value, int maximum) {
            calls.append(QStringLiteral("%1 %2/%3").arg(label).arg(value).arg(maximum));
        };
        ExportOptions o;
        o.easy = true;
        writer.generateAiText(o);
        // The maximum is the number of categories listed: 2 for ARM (KBOT, TANK), then 3 once CORE
        // adds SHIP, and 3 for both races in the easy plan.
        QCOMPARE(calls, (QStringList{
                            QStringLiteral("Calculating Weights for all units... (ARM) 0/2"),
                            QStringLiteral("Calculating Weights for all units... (ARM) 1/2"),
                            QStringLiteral("Calculating Weights for all units... (ARM) 2/2"),
                            QStringLiteral("Calculating Weights for all units... (CORE) 0/3"),
                            QStringLiteral("Calculating Weights for all units... (CORE) 1/3"),
                            QStringLiteral("Calculating Weights for all units... (CORE) 2/3"),
                            QStringLiteral("Calculating Weights for all units... (CORE) 3/3"),
                            QStringLiteral("Calculating Weights for all units... (CORE) 0/3"), // stored
                            QStringLiteral("Calculating Weights for all units... (CORE) 0/3"), // global weights
                            QStringLiteral("Calculating plan EASY... (ARM) 0/3"),
                            QStringLiteral("Calculating plan EASY... (ARM) 1/3"),
                            QStringLiteral("Calculating plan EASY... (ARM) 2/3"),
                            QStringLiteral("Calculating plan EASY... (ARM) 3/3"),
                            QStringLiteral("Calculating plan EASY... (CORE) 0/3"),
                            QStringLiteral("Calculating plan EASY... (CORE) 1/3"),
                            QStringLiteral("Calculating plan EASY... (CORE) 2/3"),
                            QStringLiteral("Calculating plan EASY... (CORE) 3/3"),
                            QStringLiteral("Calculating plan EASY... (CORE) 0/3"), // stored
                            QStringLiteral("Calculating plan EASY... (CORE) 0/3"), // medium not ticked
                            QStringLiteral("Calculating plan EASY... (CORE) 0/3"), // before the assembly
                        }));
    }

    void wrapHeaderLine_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("lines");
        const QString author = QStringLiteral("//Author: ");
        const QString bs = QStringLiteral("\\\\");
        // Blanks inside and at the end are kept as typed.
        QTest::newRow("short, as typed") << author << QStringLiteral("Al  B ")
                                          << QStringList{QStringLiteral("//Author: Al  B \\\\")};
        QTest::newRow("empty") << author << QString() << QStringList{QStringLiteral("//Author: \\\\")};
        // CR LF becomes two blanks and a lone LF one, giving "Al  Bo Cy".
        QTest::newRow("line break") << author << QStringLiteral("Al\r\nBo\nCy")
                                    << QStringList{QStringLiteral("//Author: Al  Bo Cy\\\\")};
        // 10 + 85 + 2 = 97 characters, 99 bytes with CR LF: the longest line.
        const QString fits = QStringLiteral("x").repeated(80) + QStringLiteral(" abcd");
        QTest::newRow("longest line") << author << fits << QStringList{author + fits + bs};
        // One character more no longer fits, so the line is cut at the last blank and the rest
        // goes onto a "// " line.
        QTest::newRow("one more")
            << author << fits + QLatin1Char('e')
            << QStringList{author + QStringLiteral("x").repeated(80) + bs, QStringLiteral("// abcde") + bs};
        // 85, 92 and 23 make the 200 characters; the first line is 10 + 85 + 2 and the second 3 +
        // 92 + 2, both 97.
        QTest::newRow("word cut over three lines")
            << author << QStringLiteral("y").repeated(200)
            << QStringList{author + QStringLiteral("y").repeated(85) + bs,
                           QStringLiteral("// ") + QStringLiteral("y").repeated(92) + bs,
                           QStringLiteral("// ") + QStringLiteral("y").repeated(23) + bs};
        // A text of blanks only gives the start and its end mark, as an empty text does.
        QTest::newRow("blanks only") << author << QStringLiteral(" ").repeated(120) << QStringList{author + bs};
    }

    void wrapHeaderLine()
    {
        QFETCH(QString, start);
        QFETCH(QString, text);
        QFETCH(QStringList, lines);
        QCOMPARE(Tactiko::wrapHeaderLine(start, text), lines);
    }

    void fileBytes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        // Every text gets a final CR LF, so an empty one becomes a lone line end.
        QTest::newRow("empty") << QString() << QByteArray("\r\n");
        QTest::newRow("CR LF kept") << QStringLiteral("a\r\nb\r\n") << QByteArray("a\r\nb\r\n\r\n");
        QTest::newRow("LF") << QStringLiteral("a\nb") << QByteArray("a\r\nb\r\n");
        // A lone CR also becomes CR LF.
        QTest::newRow("lone CR") << QStringLiteral("a\rb") << QByteArray("a\r\nb\r\n");
        // Characters within Latin-1 keep their single byte; one outside it becomes '?'.
        QTest::newRow("8-bit") << QString::fromUtf8("Gr\xc3\xbc\xc3\x9f \xe2\x82\xac")
                               << QByteArray("Gr\xfc\xdf ?\r\n");
    }

    void fileBytes()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QCOMPARE(aiFileBytes(text), bytes);
    }

    void globalWeightsStore()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("UnitInfo.dat"));
        // A store with a unit section and an AdvancedWeights section that already holds KBOT and
        // Ship.
        TestSupport::writeFile(path, "[ARMPW;]\r\nWeight=55\r\n[AdvancedWeights]\r\nKBOT=9\r\nShip=old\r\n");
        // The cache is cleared so the write starts from the file now on disk.
        Ini::clearCache();
        GlobalWeights w;
        w.Arm = QStringLiteral("7");
        w.Core = QStringLiteral("0.5");
        // Metal is any text: the store keeps values without checking them.
        w.Metal = QStringLiteral("any text");
        w.Kbot = QStringLiteral("3");
        QString error;
        QVERIFY2(writeGlobalWeights(path, w, &error), qPrintable(error));
        // Existing keys are replaced where they stand, new ones follow in
        // the store's order.
        QCOMPARE(TestSupport::readFile(path),
                 QByteArray("[ARMPW;]\r\nWeight=55\r\n[AdvancedWeights]\r\nKBOT=3\r\nShip=\r\nArm=7\r\nCore=0.5\r\n"
                            "Energy=\r\nmetal=any text\r\nConstr=\r\nFort=\r\nPlant=\r\nVtol=\r\nTank=\r\n"));
        // Cleared again so the read sees the file just written rather than a cached copy.
        Ini::clearCache();
        QCOMPARE(readGlobalWeights(path), w);
        // A missing store reads as default global weights.
        QCOMPARE(readGlobalWeights(dir.filePath(QStringLiteral("missing.dat"))), GlobalWeights());
    }

    void globalWeightsStoreFailure()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("no-folder/UnitInfo.dat"));
        // A file stands where the folder should be, so the store cannot be written.
        TestSupport::writeFile(dir.filePath(QStringLiteral("no-folder")), "a file, not a folder");
        QString error;
        QVERIFY(!writeGlobalWeights(path, GlobalWeights(), &error));
        // The error names the path that failed.
        QVERIFY2(error.contains(QStringLiteral("no-folder")), qPrintable(error));
    }

private:
    // NOWEIGHT builds with nothing stored, NOTBUILT is not built, NOLIMIT has
    // a weight but no limit.
    static UnitTable emptyValues()
    {
        return {unit(QStringLiteral("NOWEIGHT"), QStringLiteral("ARM"), QStringLiteral("KBOT"), QString(), QString()),
                unit(QStringLiteral("NOTBUILT"), QStringLiteral("ARM"), QStringLiteral("KBOT"), QString(), QString(),
                     0, 1),
                unit(QStringLiteral("NOLIMIT"), QStringLiteral("ARM"), QStringLiteral("KBOT"), QStringLiteral("7"),
                     QString())};
    }
};

// No widgets are used, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestAIScriptWriter)
#include "tst_aiscriptwriter.moc"
