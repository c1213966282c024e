// SPDX-License-Identifier: GPL-3.0-or-later

#include "aiscript/core/aifileeditor.h"
#include "aiscript/core/aifilesource.h"
#include "aiscript/core/aiunitmodel.h"
#include "aiscript/core/gamecheck.h"
#include "extract/core/hpiwriter.h"
#include "support/testsupport.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

using namespace Tactiko;

namespace {

// Builds an installed unit from its name and a space-separated category string, so "ARM KBOT
// LEVEL1" gives three categories. The last two fields are always an empty string and -1.
GameUnit unit(const char *name, const char *categories)
{
    return { QString::fromLatin1(name), QString::fromLatin1(categories).split(QLatin1Char(' ')), QString(), -1 };
}

// Two ARM kbots, a CORE kbot and two plants.
QList<GameUnit> units()
{
    // The order here is the order of the installed rows in the model and of `GameCheck::units`.
    // editACell pairs `before.units` and `after.units` by index, so both checks must see this same
    // list.
    return { unit("ARMPW", "ARM KBOT LEVEL1"), unit("ARMROCK", "ARM KBOT LEVEL1"), unit("CORAK", "CORE KBOT LEVEL1"),
        unit("ARMLAB", "ARM PLANT LEVEL1"), unit("CORLAB", "CORE PLANT LEVEL1") };
}

// A player's file: unit lines, a name of a pack not installed, a category
// default after the unit lines, and plans for easy and hard only.
const QByteArray kFile = "// my AI\n"
                         "weight ARMPW 0.5\n"
                         "weight XXTANK 0.4\n"
                         "limit ARMLAB 2\n"
                         "weight KBOT 0.5\n"
                         "plan easy\n"
                         "limit ARMPW 1\n"
                         "plan hard\n"
                         "limit ARMPW 3\n";

// Header texts in column order. rowsAsTheGameReadsThem turns each header's line breaks into blanks
// before comparing, so an entry here must list exactly as many columns as AiUnitModel has, in its
// order.
const char *const kColumns[] = { "Unit", "Weight easy", "Weight medium", "Weight hard", "Limit easy", "Limit medium",
    "Limit hard", "Lines", "Note" };

// A row as the table shows it, "|" between the cells.
QString rowText(const QAbstractItemModel &model, int row)
{
    QStringList cells;
    // Takes every column, Note included. An empty cell still adds its separator, which is why rows
    // read "||not named".
    for (int c = 0; c < model.columnCount(); ++c)
        cells.append(model.index(row, c).data().toString());
    return cells.join(QLatin1Char('|'));
}

// Reads the Unit column in the model's own row order. For a filter model the names therefore come
// out already filtered and sorted.
QStringList namesOf(const QAbstractItemModel &model)
{
    QStringList names;
    for (int r = 0; r < model.rowCount(); ++r)
        names.append(model.index(r, AiUnitModel::Unit).data().toString());
    return names;
}

// What the game reads of `unit` in `text`, "weight/limit" per difficulty.
QString gameValues(const QByteArray &text, const QString &name)
{
    // Checks the text against the five units of units() only. A name outside that list has no
    // effect and gives "(none)".
    const GameCheck check = checkAiText(QString::fromLatin1(text), units());
    const UnitEffect *effect = check.unit(name);
    if (!effect)
        return QStringLiteral("(none)");
    QStringList values;
    // One "weight/limit" pair per difficulty, in difficulty order. ARMPW in kFile, for example,
    // gives "50/1 50/-1 50/3".
    for (const EffectiveValues &v : effect->values)
        values.append(QStringLiteral("%1/%2").arg(v.weight).arg(v.limit));
    return values.join(QLatin1Char(' '));
}

// UnitName, Side and TedClass each get a ';' appended. Weight and limit stay text, so an empty
// limit can be given.
UnitRecord record(const char *name, const char *side, const char *category, const char *weight, const char *limit,
    int buildMe, int includeMe)
{
    UnitRecord r;
    r.UnitName = QString::fromLatin1(name) + QLatin1Char(';');
    r.Side = QString::fromLatin1(side) + QLatin1Char(';');
    r.TedClass = QString::fromLatin1(category) + QLatin1Char(';');
    r.Weight = QString::fromLatin1(weight);
    r.Limit = QString::fromLatin1(limit);
    r.BuildMe = buildMe;
    r.IncludeMe = includeMe;
    return r;
}

// The working values: weights in tenths, limits before the difficulty's
// percentage.
UnitTable workingTable()
{
    // ARMPW is 5 tenths with limit 4 and CORAK has IncludeMe 0. ARMLAB has BuildMe 0, and CORLAB
    // has no limit text. applyWorkingValues traces each of these.
    UnitTable table { record("ARMPW", "ARM", "KBOT", "5", "4", 1, 1), record("ARMROCK", "ARM", "KBOT", "10", "6", 1, 1),
        record("CORAK", "CORE", "KBOT", "2", "9", 1, 0), record("ARMLAB", "ARM", "PLANT", "7", "3", 0, 1),
        record("CORLAB", "CORE", "PLANT", "8", "", 1, 1) };
    // record() leaves Index unset, so each record gets its position, 0 to 4.
    for (int i = 0; i < table.size(); ++i)
        table[i].Index = i;
    return table;
}

} // namespace

// Each slot builds its own editor from kFile and units(), so no test depends on another's edits.
class TestAiFileEditor : public QObject
{
    Q_OBJECT

private slots:
    // Every installed unit, then the name not installed; the values as the
    // game reads them, each cell's tooltip naming where it comes from.
    void rowsAsTheGameReadsThem()
    {
        // The editor takes the file's bytes and the installed units. The model reads and writes
        // through the editor's pointer.
        AiFileEditor editor(kFile, units());
        AiUnitModel model(&editor);
        // The tester watches the model for the whole slot and reports any inconsistency as a
        // QtTest failure.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        for (int c = 0; c < AiUnitModel::ColumnCount; ++c)
            QCOMPARE(model.headerData(c, Qt::Horizontal).toString().replace(QLatin1Char('\n'), QLatin1Char(' ')),
                QString::fromLatin1(kColumns[c]));
        const QStringList expected {
            "ARMPW|50|50|50|1|unlimited|3|2, 7, 9|",
            "ARMROCK|50|50|50|unlimited|unlimited|unlimited||not named",
            "CORAK|50|50|50|unlimited|unlimited|unlimited||not named",
            "ARMLAB|100|100|100|2|2|2|4|",
            "CORLAB|100|100|100|unlimited|unlimited|unlimited||not named",
            "XXTANK|40|40|40|unlimited|unlimited|unlimited|3|not installed",
        };
        QStringList rows;
        for (int r = 0; r < model.rowCount(); ++r)
            rows.append(rowText(model, r));
        QCOMPARE(rows, expected);

        // The tooltip names the line a value comes from, marks category lines as such, or says
        // "default".
        auto tip = [&model](int row, int column) { return model.index(row, column).data(Qt::ToolTipRole).toString(); };
        QCOMPARE(tip(0, AiUnitModel::WeightMedium), QStringLiteral("line 2: weight ARMPW 0.5"));
        QCOMPARE(tip(0, AiUnitModel::LimitEasy), QStringLiteral("line 7: limit ARMPW 1"));
        QCOMPARE(tip(0, AiUnitModel::LimitMedium), QStringLiteral("default"));
        QCOMPARE(tip(1, AiUnitModel::WeightHard), QStringLiteral("category line 5: weight KBOT 0.5"));
        QCOMPARE(tip(4, AiUnitModel::WeightEasy), QStringLiteral("default"));
        QCOMPARE(tip(5, AiUnitModel::WeightEasy), QStringLiteral("line 3: weight XXTANK 0.4"));
        // The edit role gives -1 where the display shows "unlimited".
        QCOMPARE(model.index(0, AiUnitModel::LimitMedium).data(Qt::EditRole).toInt(), -1);

        // Values of installed units edit; names not installed and the other
        // columns do not.
        QVERIFY(model.flags(model.index(0, AiUnitModel::WeightEasy)) & Qt::ItemIsEditable);
        // CORLAB is named by no line yet is installed, so its values still edit.
        QVERIFY(model.flags(model.index(4, AiUnitModel::LimitHard)) & Qt::ItemIsEditable);
        // XXTANK is not installed, so none of its values edit.
        QVERIFY(!(model.flags(model.index(5, AiUnitModel::WeightEasy)) & Qt::ItemIsEditable));
        QVERIFY(!(model.flags(model.index(0, AiUnitModel::Unit)) & Qt::ItemIsEditable));
        QVERIFY(!(model.flags(model.index(0, AiUnitModel::Lines)) & Qt::ItemIsEditable));
        // rowOf matches regardless of case: "xxtank" finds XXTANK's row.
        QCOMPARE(model.rowOf(QStringLiteral("xxtank")), 5);
        QCOMPARE(model.categories(2), (QStringList { "CORE", "KBOT", "LEVEL1" }));
        // A unit that is not installed has no categories.
        QCOMPARE(model.categories(5), QStringList());
        // The distinct category words of all installed units, sorted.
        QCOMPARE(model.categoryWords(), (QStringList { "ARM", "CORE", "KBOT", "LEVEL1", "PLANT" }));
    }

    // Editing a cell sets that value at that difficulty: the game then reads
    // it there, and every other value of every unit as before. Each edit is
    // one step of the history, and its undo gives the file back byte for byte.
    void editACell_data()
    {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("value");
        // asked is the number the cell should then give in the edit role, and the number the game
        // should then read. It differs from value only where value is text.
        QTest::addColumn<int>("asked");
        QTest::newRow("weight at one difficulty of an all-difficulty line")
            << "ARMPW" << int(AiUnitModel::WeightEasy) << QVariant(30) << 30;
        QTest::newRow("limit on its own plan line") << "ARMPW" << int(AiUnitModel::LimitHard) << QVariant(5) << 5;
        QTest::newRow("weight of a unit a category default scales")
            << "ARMROCK" << int(AiUnitModel::WeightHard) << QVariant(20) << 20;
        QTest::newRow("limit back to unlimited") << "ARMLAB" << int(AiUnitModel::LimitMedium) << QVariant(-1) << -1;
        // Typed text is read too: "unlimited" means -1.
        QTest::newRow("limit as typed") << "ARMLAB" << int(AiUnitModel::LimitEasy) << QVariant("unlimited") << -1;
        // kFile has plans for easy and hard only, so setting a medium value needs a place the file
        // does not yet have.
        QTest::newRow("a difficulty without a plan block")
            << "CORLAB" << int(AiUnitModel::LimitMedium) << QVariant(4) << 4;
        QTest::newRow("weight 0") << "CORAK" << int(AiUnitModel::WeightMedium) << QVariant(0) << 0;
        QTest::newRow("weight 100 after a category default")
            << "CORAK" << int(AiUnitModel::WeightEasy) << QVariant(100) << 100;
    }
    void editACell()
    {
        QFETCH(QString, unit);
        QFETCH(int, column);
        QFETCH(QVariant, value);
        QFETCH(int, asked);
        AiFileEditor editor(kFile, units());
        AiUnitModel model(&editor);
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // editRefused must stay silent for every row here. modifiedChanged counts the switches
        // between modified and not modified.
        QSignalSpy refused(&model, &AiUnitModel::editRefused);
        QSignalSpy modified(&editor, &AiFileEditor::modifiedChanged);
        const int row = model.rowOf(unit);
        QVERIFY(model.setData(model.index(row, column), value));
        QCOMPARE(refused.size(), 0);

        // valueColumn splits a value column into weight or limit and a difficulty index. It fails
        // for Unit, Lines and Note.
        AiValue what = AiValue::Weight;
        int d = 0;
        QVERIFY(AiUnitModel::valueColumn(column, &what, &d));
        // Both checks list the same units in the same order, so index u names the same unit before
        // and after.
        const GameCheck before = checkAiText(QString::fromLatin1(kFile), units());
        const GameCheck after = checkAiText(QString::fromLatin1(editor.text()), units());
        for (int u = 0; u < units().size(); ++u) {
            for (int e = 0; e < kGameDifficultyCount; ++e) {
                EffectiveValues want = before.units.at(u).values[e];
                // Only the edited unit at the edited difficulty and value kind should differ, and
                // only to asked. Every other weight and limit must read as it did before the edit.
                if (before.units.at(u).name == unit && e == d)
                    (what == AiValue::Weight ? want.weight : want.limit) = asked;
                const EffectiveValues &got = after.units.at(u).values[e];
                QVERIFY2(got.weight == want.weight && got.limit == want.limit,
                    qPrintable(QStringLiteral("%1 at %2").arg(before.units.at(u).name, gameDifficultyName(e))));
            }
        }
        QCOMPARE(model.index(row, column).data(Qt::EditRole).toInt(), asked);
        // XXTANK's line is kept.
        QVERIFY(editor.text().contains("weight XXTANK 0.4\n"));
        // A single cell edit is exactly one undo step.
        QCOMPARE(editor.undoStack()->count(), 1);
        QVERIFY(editor.isModified());
        QCOMPARE(modified.size(), 1);
        QVERIFY(!editor.changedLines().isEmpty());
        // Nothing has been saved yet, so the lines changed since loading are also the unsaved
        // lines.
        QCOMPARE(editor.changedLines(), editor.unsavedLines());

        // Undo gives kFile back byte for byte and flips the modified state back. That is the
        // second modifiedChanged.
        editor.undoStack()->undo();
        QCOMPARE(editor.text(), kFile);
        QVERIFY(!editor.isModified());
        QCOMPARE(modified.size(), 2);
        QVERIFY(editor.changedLines().isEmpty());
        // After undo the cell again shows what the original file gave.
        QCOMPARE(model.index(row, column).data(Qt::EditRole).toInt(),
            what == AiValue::Weight ? before.unit(unit)->values[d].weight : before.unit(unit)->values[d].limit);
        editor.undoStack()->redo();
        // Redo restores the edited value.
        QCOMPARE(model.index(row, column).data(Qt::EditRole).toInt(), asked);
    }

    // The value a cell already shows changes nothing, and no step is made.
    void sameValueIsNoStep()
    {
        AiFileEditor editor(kFile, units());
        AiUnitModel model(&editor);
        // ARMPW already shows 50 at easy, and ARMLAB already shows limit 2 at hard. setData still
        // reports success.
        QVERIFY(model.setData(model.index(0, AiUnitModel::WeightEasy), 50));
        QVERIFY(model.setData(model.index(3, AiUnitModel::LimitHard), 2));
        QCOMPARE(editor.text(), kFile);
        QCOMPARE(editor.undoStack()->count(), 0);
        QVERIFY(!editor.isModified());
    }

    // A refusal changes nothing and tells why: the line that makes the value
    // impossible, or the value that is none.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("unit");
        QTest::addColumn<int>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("reason");
        // The file's first line, a category weight of 0, sets ARMPW's easy weight. The refusal
        // must quote that line.
        QTest::newRow("a category line zeroes it before any place")
            << QByteArray("weight KBOT 0\nplan easy\nlimit ARMLAB 1\nplan hard\n") << "ARMPW"
            << int(AiUnitModel::WeightEasy) << QVariant(50) << "line 1 (\"weight KBOT 0\")";
        // Weights are whole numbers from 0 to 100, so 101 is refused with the range as the reason.
        QTest::newRow("weight above 100") << kFile << "ARMPW" << int(AiUnitModel::WeightHard) << QVariant(101)
                                          << "a weight is a whole number from 0 to 100";
        QTest::newRow("limit below -1") << kFile << "ARMPW" << int(AiUnitModel::LimitHard) << QVariant(-2)
                                        << "a limit is a whole number of -1 (unlimited) or more";
        // Text that is not a number is quoted back in the reason.
        QTest::newRow("no number") << kFile << "ARMPW" << int(AiUnitModel::LimitHard) << QVariant("many")
                                   << "not \"many\"";
    }
    void refusals()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, unit);
        QFETCH(int, column);
        QFETCH(QVariant, value);
        QFETCH(QString, reason);
        AiFileEditor editor(text, units());
        AiUnitModel model(&editor);
        QSignalSpy refused(&model, &AiUnitModel::editRefused);
        // A refused edit returns false and emits editRefused once with the unit name and the
        // reason. The reason is matched by containment, so it may say more.
        QVERIFY(!model.setData(model.index(model.rowOf(unit), column), value));
        QCOMPARE(refused.size(), 1);
        QCOMPARE(refused.first().at(0).toString(), unit);
        QVERIFY2(refused.first().at(1).toString().contains(reason), qPrintable(refused.first().at(1).toString()));
        // A refusal leaves the text, the history and the modified state untouched.
        QCOMPARE(editor.text(), text);
        QCOMPARE(editor.undoStack()->count(), 0);
        QVERIFY(!editor.isModified());
    }

    // Search, filters and number sorting, as in All Units.
    void searchFilterSort()
    {
        AiFileEditor editor(kFile, units());
        AiUnitModel model(&editor);
        AiUnitFilterModel filter;
        // The filter sits on top of the unit model. Search, category and state filters combine, so
        // each one is cleared before the next is set.
        filter.setUnitModel(&model);
        QAbstractItemModelTester tester(&filter, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // The search matches unit names regardless of case.
        filter.setSearchText(QStringLiteral("arm"));
        QCOMPARE(namesOf(filter), (QStringList { "ARMPW", "ARMROCK", "ARMLAB" }));
        filter.setSearchText(QString());
        filter.setCategory(QStringLiteral("CORE"));
        QCOMPARE(namesOf(filter), (QStringList { "CORAK", "CORLAB" }));
        filter.setCategory(QString());
        // Named means some line names the unit, XXTANK included. ByDifficulty holds only ARMPW,
        // whose limits are 1, unlimited and 3.
        const QList<std::pair<AiUnitFilterModel::State, QStringList>> states {
            { AiUnitFilterModel::NotInstalled, { "XXTANK" } },
            { AiUnitFilterModel::Named, { "ARMPW", "ARMLAB", "XXTANK" } },
            { AiUnitFilterModel::NotNamed, { "ARMROCK", "CORAK", "CORLAB" } },
            { AiUnitFilterModel::ByDifficulty, { "ARMPW" } },
        };
        for (const auto &[state, names] : states) {
            filter.setState(state);
            QCOMPARE(namesOf(filter), names);
        }
        filter.setState(AiUnitFilterModel::AnyState);
        // Numbers as numbers: 40 < 50 < 100 (as text "100" would come first).
        filter.sort(AiUnitModel::WeightEasy, Qt::AscendingOrder);
        // XXTANK has 40. ARMPW, ARMROCK and CORAK have 50, and the plants 100. Equal values stay
        // in the model's row order.
        QCOMPARE(namesOf(filter), (QStringList { "XXTANK", "ARMPW", "ARMROCK", "CORAK", "ARMLAB", "CORLAB" }));
        filter.sort(AiUnitModel::LimitHard, Qt::DescendingOrder);
        // Only the first two are checked: limits 3 and 2 come before the unlimited ones.
        QCOMPARE(namesOf(filter).mid(0, 2), (QStringList { "ARMPW", "ARMLAB" }));
        // An edit that makes a unit never built moves it into that filter.
        filter.setState(AiUnitFilterModel::NeverBuilt);
        QCOMPARE(namesOf(filter), QStringList());
        // A limit of 0 at easy makes CORLAB never built, and the filter picks it up from the
        // model's change without being reset.
        QVERIFY(model.setData(model.index(model.rowOf(QStringLiteral("CORLAB")), AiUnitModel::LimitEasy), 0));
        QCOMPARE(namesOf(filter), QStringList { "CORLAB" });
    }

    // The lines a change made new or changed, whatever moved around them.
    void changedLines_data()
    {
        QTest::addColumn<QByteArray>("from");
        QTest::addColumn<QByteArray>("to");
        // 1-based numbers of lines in `to` that are new or changed.
        QTest::addColumn<QList<int>>("lines");
        QTest::newRow("same") << QByteArray("a\nb\n") << QByteArray("a\nb\n") << QList<int> {};
        QTest::newRow("one changed") << QByteArray("a\nb\nc\n") << QByteArray("a\nB\nc\n") << QList<int> { 2 };
        QTest::newRow("one inserted") << QByteArray("a\nc\n") << QByteArray("a\nb\nc\n") << QList<int> { 2 };
        // Only lines present in `to` are reported, so a deletion reports nothing.
        QTest::newRow("one deleted") << QByteArray("a\nb\nc\n") << QByteArray("a\nc\n") << QList<int> {};
        QTest::newRow("added after the last line end") << QByteArray("a\n") << QByteArray("a\nb\n") << QList<int> { 2 };
        QTest::newRow("added to a last line without one")
            << QByteArray("a\nb") << QByteArray("a\nb\nc") << QList<int> { 3 };
        // The line end is part of the line: "a\r\n" and "a\n" differ.
        QTest::newRow("line end changed") << QByteArray("a\r\nb\r\n") << QByteArray("a\nb\r\n") << QList<int> { 1 };
        QTest::newRow("two apart") << QByteArray("1\n2\n3\n4\n5\n") << QByteArray("1\nX\n3\n4\nY\n5\n")
                                   << QList<int> { 2, 5 };
        // Among identical lines, only the one inserted "y" counts as new.
        QTest::newRow("among equal lines") << QByteArray("x\nx\nx\n") << QByteArray("x\ny\nx\nx\n") << QList<int> { 2 };
        // From empty text, every line is new.
        QTest::newRow("from nothing") << QByteArray() << QByteArray("a\r\nb\r\n") << QList<int> { 1, 2 };
    }
    void changedLines()
    {
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QList<int>, lines);
        QCOMPARE(changedLineNumbers(from, to), lines);
    }

    // Many lines apart still give every new line, and only those.
    void changedLinesOfALargeText()
    {
        QByteArray from;
        for (int i = 0; i < 5000; ++i)
            from += "weight U" + QByteArray::number(i) + " 0.5\r\n";
        // Splitting on '\n' leaves the '\r' on each piece, plus an empty piece after the final
        // line end. The inserted lines therefore carry their own '\r'.
        QList<QByteArray> lines = from.split('\n');
        QList<int> expected;
        // Inserts at 4900, 4200, ..., 700 and 0: eight lines. Going from the end keeps each
        // original index valid. Prepending keeps the expected list ascending: 1, 701, ..., 4901.
        for (int i = 4900; i >= 0; i -= 700) {
            lines.insert(i, "limit NEW" + QByteArray::number(i) + " 1\r");
            expected.prepend(i + 1);
        }
        // Positions of the later insertions shift by those before them.
        for (int k = 0; k < expected.size(); ++k)
            expected[k] += k;
        QCOMPARE(changedLineNumbers(from, lines.join('\n')), expected);
    }

    // The decimal a game weight is written as: the shortest one that gives it.
    void weightValues_data()
    {
        QTest::addColumn<int>("weight");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0 << "0";
        QTest::newRow("50") << 50 << "0.5";
        // "0.7" is the shortest text that reads back as 69. everyWeightHasAValue confirms that
        // readAiSetValue maps it to 69.
        QTest::newRow("69: 0.7, as the game reads it") << 69 << "0.7";
        QTest::newRow("100") << 100 << "1";
    }
    void weightValues()
    {
        QFETCH(int, weight);
        QFETCH(QString, text);
        QCOMPARE(aiWeightValueFor(weight), text);
    }
    void everyWeightHasAValue()
    {
        // Every weight from 0 to 100 must read back from its own text.
        for (int weight = 0; weight <= 100; ++weight) {
            const QString text = aiWeightValueFor(weight);
            int target = -1;
            QVERIFY2(readAiSetValue(AiValue::Weight, text, &target), qPrintable(text));
            QCOMPARE(target, weight);
            // No decimal with fewer places gives it.
            const int places
                = text.contains(QLatin1Char('.')) ? int(text.size() - text.indexOf(QLatin1Char('.')) - 1) : 0;
            int scale = 1;
            // For each shorter place count p, with scale 10^p, this tries every decimal from 0 to
            // 1. For "0.7" only p = 0 is tried, giving 0 and 1, that is weights 0 and 100. Neither
            // may equal the weight.
            for (int p = 0; p < places; ++p, scale *= 10) {
                for (int digits = 0; digits <= scale; ++digits) {
                    int other = -1;
                    QVERIFY(readAiSetValue(AiValue::Weight, QString::number(double(digits) / scale), &other));
                    QVERIFY2(other != weight, qPrintable(QStringLiteral("%1 has a shorter value").arg(weight)));
                }
            }
        }
    }

    // "Apply working values": each unit the export writes gets what the
    // export would write (the weight, and the limit scaled by each
    // difficulty's percentage), in one step; the units it leaves out keep
    // what the file gives them.
    void applyWorkingValues()
    {
        QList<ExportedUnitValues> values;
        QString error;
        // Default percents. CORAK has IncludeMe 0, so the export leaves it out.
        QVERIFY2(exportedValues(workingTable(), {}, units(), &values, &error), qPrintable(error));
        QStringList exported;
        for (const ExportedUnitValues &v : values)
            exported.append(v.unit);
        QCOMPARE(exported, (QStringList { "ARMPW", "ARMROCK", "ARMLAB", "CORLAB" }));

        AiFileEditor editor(kFile, units());
        // The report lists the units whose text changed and the units refused, each with a reason.
        const WorkingValuesReport report = editor.applyWorkingValues(values);
        QCOMPARE(report.changedUnits, (QStringList { "ARMPW", "ARMROCK", "ARMLAB", "CORLAB" }));
        QVERIFY(report.refused.isEmpty());
        QCOMPARE(editor.undoStack()->count(), 1);
        // All units are set in a single undo step with this label.
        QCOMPARE(editor.undoStack()->text(0), QStringLiteral("Apply working values"));
        const QByteArray text = editor.text();
        // 5 tenths is 0.5: 50; limit 4 at 50, 75 and 100 per cent: 2, 3, 4.
        QCOMPARE(gameValues(text, "ARMPW"), QStringLiteral("50/2 50/3 50/4"));
        // 10 tenths: 100; 6 at 75 per cent is 4.5, to the even 4.
        QCOMPARE(gameValues(text, "ARMROCK"), QStringLiteral("100/3 100/4 100/6"));
        // Not included: as the file had it.
        QCOMPARE(gameValues(text, "CORAK"), gameValues(kFile, "CORAK"));
        // Don't Build: weight 0 and limit 0.
        QCOMPARE(gameValues(text, "ARMLAB"), QStringLiteral("0/0 0/0 0/0"));
        // No limit stored: 0.
        QCOMPARE(gameValues(text, "CORLAB"), QStringLiteral("80/0 80/0 80/0"));
        // Lines for other units and the comment line are kept.
        QVERIFY(text.contains("weight XXTANK 0.4\n"));
        QVERIFY(text.startsWith("// my AI\n"));

        // Once applied, again changes nothing.
        const WorkingValuesReport again = editor.applyWorkingValues(values);
        QVERIFY(again.changedUnits.isEmpty());
        QVERIFY(again.refused.isEmpty());
        QCOMPARE(editor.text(), text);
        QCOMPARE(editor.undoStack()->count(), 1);
        editor.undoStack()->undo();
        QCOMPARE(editor.text(), kFile);
    }

    // A unit that cannot be set is listed with the reason; the others are set.
    void applyWorkingValuesRefused()
    {
        QList<ExportedUnitValues> values;
        QVERIFY(exportedValues(workingTable(), {}, units(), &values));
        // Lines end in '\r' only.
        const QByteArray crOnly = "weight ARMPW 0.5\rweight CORAK 0.5\r";
        AiFileEditor editor(crOnly, units());
        const WorkingValuesReport report = editor.applyWorkingValues(values);
        QVERIFY(report.changedUnits.isEmpty());
        // All four exported units are refused, in export order, and the reason names CR-only line
        // ends. The text stays as it was and no step is made.
        QCOMPARE(report.refused.size(), 4);
        QCOMPARE(report.refused.first().first, QStringLiteral("ARMPW"));
        QVERIFY2(report.refused.first().second.contains(QStringLiteral("CR only")),
            qPrintable(report.refused.first().second));
        QCOMPARE(editor.text(), crOnly);
        QCOMPARE(editor.undoStack()->count(), 0);
    }

    // A unit without a picture is left out as the export leaves it out, and
    // written as the export writes it when such units are unlocked.
    void unitWithoutPictureFollowsTheExport()
    {
        UnitTable table = workingTable();
        // ARMPW has no picture. The loop exports with that picture rule off and on.
        table[0].NoPicture = true; // ARMPW
        for (const bool unlock : { false, true }) {
            ExportPercents percents;
            percents.unlockUnitsWithoutPicture = unlock;
            QList<ExportedUnitValues> values;
            QVERIFY(exportedValues(table, percents, units(), &values));
            QStringList exported;
            for (const ExportedUnitValues &v : values)
                exported.append(v.unit);
            // ARMPW is exported only when such units are unlocked.
            QCOMPARE(exported.contains(QStringLiteral("ARMPW")), unlock);
        }
    }

    // The export's own failures stop it: nothing to apply.
    void exportFailureIsReported()
    {
        ExportPercents percents;
        // A percentage that is not a number makes the export fail. The error quotes the text.
        percents.medium = QStringLiteral("most");
        QList<ExportedUnitValues> values;
        QString error;
        QVERIFY(!exportedValues(workingTable(), percents, units(), &values, &error));
        QVERIFY2(error.contains(QStringLiteral("most")), qPrintable(error));
    }

    // Several edits as one step; saved marks the text as it stands.
    void stepsAndSaving()
    {
        AiFileEditor editor(kFile, units());
        QSignalSpy changed(&editor, &AiFileEditor::textChanged);
        // Both requests apply to all three difficulties. They are made in one step named "two",
        // with one result per request.
        const QList<AiSetResult> results = editor.setAll(
            { AiUnitModel::request(QStringLiteral("ARMPW"), AiValue::Limit, 7, { true, true, true }),
                AiUnitModel::request(QStringLiteral("CORAK"), AiValue::Weight, 10, { true, true, true }) },
            QStringLiteral("two"));
        QCOMPARE(results.size(), 2);
        QVERIFY(results.at(0).ok && results.at(1).ok);
        QCOMPARE(editor.undoStack()->count(), 1);
        QCOMPARE(gameValues(editor.text(), "ARMPW"), QStringLiteral("50/7 50/7 50/7"));
        // Only the weight was set, so CORAK's limit stays unlimited.
        QCOMPARE(gameValues(editor.text(), "CORAK"), QStringLiteral("10/-1 10/-1 10/-1"));
        QVERIFY(changed.size() >= 1);
        // markSaved clears the modified state and the unsaved lines. changedLines still compares
        // with the text as loaded, so it stays non-empty.
        editor.markSaved();
        QVERIFY(!editor.isModified());
        QVERIFY(editor.unsavedLines().isEmpty());
        QVERIFY(!editor.changedLines().isEmpty());
        QCOMPARE(editor.savedText(), editor.text());
        // Undoing past the save point makes the editor modified again.
        editor.undoStack()->undo();
        QVERIFY(editor.isModified());
        QCOMPARE(editor.text(), kFile);
    }

    // One UnitName of several unit files is one unit, the first.
    void distinctUnits()
    {
        // "ARMPW" and "armpw" differ only in case, so they count as one unit. The first one is
        // kept with its ARM category, and order is otherwise preserved.
        const QList<GameUnit> distinct
            = distinctGameUnits({ unit("ARMPW", "ARM"), unit("armpw", "CORE"), unit("CORAK", "CORE") });
        QCOMPARE(distinct.size(), 2);
        QCOMPARE(distinct.at(0).categories, QStringList { "ARM" });
        QCOMPARE(distinct.at(1).name, QStringLiteral("CORAK"));
    }

    // A copy inside an archive reads out of it, and is saved loose into the
    // game folder's "ai" folder, whose spelling is kept.
    void archiveSource()
    {
        QTemporaryDir dir;
        const QString game = dir.filePath(QStringLiteral("game"));
        // Writes an archive with one AI file, which the source then reads through its entry.
        HpiWriter writer;
        QVERIFY(writer.addFile(QStringLiteral("ai/Blitz.txt"), kFile));
        QVERIFY(writer.save(game + QStringLiteral("/blitz.ufo")));
        // The archive path, the entry in backslash form, and the game folder. place() is the
        // archive's file name and label() joins the two names.
        AiFileSource source { game + QStringLiteral("/blitz.ufo"), QStringLiteral("ai\\Blitz.txt"), game, true };
        QVERIFY(source.inArchive());
        QCOMPARE(source.fileName(), QStringLiteral("Blitz.txt"));
        QCOMPARE(source.place(), QStringLiteral("blitz.ufo"));
        QCOMPARE(source.label(), QStringLiteral("Blitz.txt (blitz.ufo)"));
        QByteArray bytes;
        QString error;
        QVERIFY2(readAiFileSource(source, &bytes, &error), qPrintable(error));
        QCOMPARE(bytes, kFile);
        // No loose "ai" folder exists yet, so the path is built as "ai/Blitz.txt" under the game
        // folder.
        QCOMPARE(looseAiFilePath(source), game + QStringLiteral("/ai/Blitz.txt"));
        // Once "AI/BLITZ.TXT" exists, its spelling is used rather than the entry's.
        TestSupport::writeFile(game + QStringLiteral("/AI/BLITZ.TXT"), "x");
#ifdef Q_OS_WIN // one file whatever the case of its name: the name it was first given stays
        QCOMPARE(looseAiFilePath(source).toLower(), (game + QStringLiteral("/AI/BLITZ.TXT")).toLower());
#else
        // Here names differ by case, so the match must come from the existing spelling.
        QCOMPARE(looseAiFilePath(source), game + QStringLiteral("/AI/BLITZ.TXT"));
#endif

        AiFileSource missing = source;
        missing.entry = QStringLiteral("ai\\none.txt");
        // A missing entry fails, and the error names the entry.
        QVERIFY(!readAiFileSource(missing, &bytes, &error));
        QVERIFY2(error.contains(QStringLiteral("none.txt")), qPrintable(error));

        // An empty entry means a loose file. Its place is "loose", its loose path is its own path,
        // and it is read directly.
        const AiFileSource loose { game + QStringLiteral("/AI/BLITZ.TXT"), QString(), game, true };
        QCOMPARE(loose.place(), QStringLiteral("loose"));
        QCOMPARE(looseAiFilePath(loose), loose.path);
        QVERIFY(readAiFileSource(loose, &bytes));
        QCOMPARE(bytes, QByteArray("x"));
    }
};

// Runs the slots under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestAiFileEditor)
#include "tst_aifileeditor.moc"
