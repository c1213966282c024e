// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/datafolder.h"
#include "editor/core/undohistory.h"
#include "editor/core/unitcommands.h"
#include "support/testsupport.h"
#include "unitdb/core/inifile.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

using namespace Tactiko;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// Exercises UndoHistory, which keeps a QUndoStack of steps that write to UnitInfo.dat and unit
// files, and keeps the UnitTable it is given in step with them. Each test starts from a temporary
// data folder holding the two-unit database below, with a table that mirrors it. Steps are pushed
// through single value commands, a bulk SetUnitValuesCommand, writeSectionKeys, MoveUnitCommand or
// recordUnitDatabaseChange, and undo is checked against the file bytes and the table. When the
// disk changed since a step, confirmOverwrite is asked, and a refusal stops the undo and emits
// stopped. kDatabase is the exact starting file, CRLF line ends included, so a full undo can be
// compared byte for byte.
const QByteArray kDatabase = "[ARMA;]\r\nWeight=5\r\nLimit=2\r\nBuildMe=1\r\nIncludeMe=1\r\n"
                             "[ARMB;]\r\nWeight=10\r\nLimit=3\r\nBuildMe=1\r\nIncludeMe=1\r\n";

// Builds a table row that matches a kDatabase section: built and included, with weight and limit
// as the stored strings.
UnitRecord record(const QString &unitName, const QString &weight, const QString &limit)
{
    UnitRecord r;
    r.UnitName = unitName;
    r.Weight = weight;
    r.Limit = limit;
    r.BuildMe = 1;
    r.IncludeMe = 1;
    return r;
}

} // namespace

class TestUndoHistory : public QObject
{
    Q_OBJECT

private:
    // Held by a pointer so that init can make a fresh folder for every test.
    std::unique_ptr<QTemporaryDir> m_dir;
    DataFolder m_data;
    // Passed to UndoHistory in init; tests edit it directly and check that undo writes back into
    // it.
    UnitTable m_table;
    std::unique_ptr<UndoHistory> m_history;

    QString stored(const QString &section, const QString &key) const
    {
        // Reads one key through Ini, giving what the file now holds rather than what the table
        // says.
        return Ini::read(m_data.unitInfoPath(), section, key);
    }
    // Pushes a weight step in tenths for one unit. A mergeable step joins the previous one for the
    // same unit and field unless merging was closed, and a failed push fails the test with the
    // error text.
    void weight(int unit, int tenths, bool mergeable = true)
    {
        QString error;
        QVERIFY2(m_history->push(SetUnitValuesCommand::single(
                                     *m_history, unit, UnitField::Weight, QString::number(tenths), mergeable),
                     &error),
            qPrintable(error));
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_data = DataFolder(m_dir->path());
        // The file is written before Ini's cache is cleared, so later reads start from these
        // bytes.
        writeFile(m_data.unitInfoPath(), kDatabase);
        Ini::clearCache();
        m_table = { record(QStringLiteral("ARMA;"), QStringLiteral("5"), QStringLiteral("2")),
            record(QStringLiteral("ARMB;"), QStringLiteral("10"), QStringLiteral("3")) };
        // Made last, after the folder and the table it works on.
        m_history = std::make_unique<UndoHistory>(m_table, m_data);
    }
    void cleanup() { m_history.reset(); }

    // A drag (or a run of key presses) on one slider is one step; a new drag,
    // another unit or another field starts the next one.
    void sliderStepsMerge()
    {
        QUndoStack *stack = m_history->stack();
        weight(0, 6);
        weight(0, 7);
        weight(0, 9);
        // Three mergeable steps on ARMA's weight make one step, and the file already holds the
        // latest value.
        QCOMPARE(stack->count(), 1);
        QCOMPARE(stack->undoText(), QStringLiteral("weight of ARMA"));
        QCOMPARE(stored("ARMA;", "Weight"), QStringLiteral("9"));

        weight(1, 20); // another unit
        QCOMPARE(stack->count(), 2);
        m_history->closeMerging(); // a new drag of the same slider
        weight(1, 30);
        QCOMPARE(stack->count(), 3);

        // Undo goes back one step at a time: ARMB to 20, then to 10, then ARMA's whole drag at
        // once.
        stack->undo();
        QCOMPARE(stored("ARMB;", "Weight"), QStringLiteral("20"));
        stack->undo();
        QCOMPARE(stored("ARMB;", "Weight"), QStringLiteral("10"));
        QCOMPARE(m_table.at(1).Weight, QStringLiteral("10"));
        stack->undo();
        // After the last undo the file is byte for byte the starting database.
        QCOMPARE(readFile(m_data.unitInfoPath()), kDatabase);
        QCOMPARE(m_table.at(0).Weight, QStringLiteral("5"));
        // Redo of the merged step gives its final value, 9, not an intermediate one.
        stack->redo();
        QCOMPARE(stored("ARMA;", "Weight"), QStringLiteral("9"));
    }

    void dragBackToTheStartLeavesNoStep()
    {
        // 8 and then back to the starting 5 merge into no change, which leaves no step, and the
        // file ends as it began.
        weight(0, 8);
        weight(0, 5);
        QCOMPARE(m_history->stack()->count(), 0);
        QCOMPARE(readFile(m_data.unitInfoPath()), kDatabase);
    }

    // Steps name their unit without the ";" and say what they did.
    void stepTexts_data()
    {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        // Texts use the unit name without ';', a lower-case field name for weight and limit, and
        // the action itself for the flags.
        QTest::newRow("limit") << int(UnitField::Limit) << "4"
                               << "limit of ARMB";
        QTest::newRow("don't build") << int(UnitField::BuildMe) << "0"
                                     << "Don't Build ARMB";
        QTest::newRow("build") << int(UnitField::BuildMe) << "1"
                               << "Build ARMB";
        QTest::newRow("exclude") << int(UnitField::IncludeMe) << "0"
                                 << "exclude ARMB";
    }
    void stepTexts()
    {
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(QString, text);
        // The command is made but never pushed, and the unique_ptr deletes it.
        std::unique_ptr<SetUnitValuesCommand> step(
            SetUnitValuesCommand::single(*m_history, 1, UnitField(field), value));
        QCOMPARE(step->text(), text);
    }

    // A value changed on disk since the step was made is not overwritten
    // without asking; declining stops the undo there.
    void changeOnDiskIsAskedAbout()
    {
        // Two separate steps: ARMA to 9, then, after closeMerging, ARMB to 40.
        weight(0, 9);
        m_history->closeMerging();
        weight(1, 40);
        QStringList asked;
        bool answer = false;
        // Records each question and answers with the current value of answer, which starts as
        // false.
        m_history->confirmOverwrite = [&](const QString &question) {
            asked.append(question);
            return answer;
        };
        // Another writer changes ARMB's weight after the step wrote 40.
        Ini::write(m_data.unitInfoPath(), QStringLiteral("ARMB;"), QStringLiteral("Weight"), QStringLiteral("77"));

        // setIndex(0) asks to undo both steps, newest first, and ARMB's changed value raises the
        // question.
        m_history->stack()->setIndex(0); // as a click on the history's first line does
        QCOMPARE(asked.size(), 1);
        QVERIFY2(
            asked.first().contains(QStringLiteral("Weight of ARMB is \"77\", not \"40\"")), qPrintable(asked.first()));
        // Declining stops before anything is undone, so the older ARMA step stays done too.
        QCOMPARE(m_history->stack()->index(), 2); // nothing undone
        QCOMPARE(stored("ARMB;", "Weight"), QStringLiteral("77"));
        QCOMPARE(stored("ARMA;", "Weight"), QStringLiteral("9"));

        answer = true;
        // Accepting overwrites the outside 77 with ARMB's value from before the step.
        m_history->stack()->undo();
        QCOMPARE(m_history->stack()->index(), 1);
        QCOMPARE(stored("ARMB;", "Weight"), QStringLiteral("10"));
        m_history->stack()->undo();
        // ARMA's value on disk still matches what its step wrote, so its undo asks nothing.
        QCOMPARE(asked.size(), 2); // only the changed step asked
        QCOMPARE(readFile(m_data.unitInfoPath()), kDatabase);
    }

    void bulkChangeIsOneStep()
    {
        // Two changes, one per unit, pushed as one command with its own text.
        const QList<UnitValueChange> changes { UnitValueChange::of(m_table, 0, UnitField::BuildMe, QStringLiteral("0")),
            UnitValueChange::of(m_table, 1, UnitField::BuildMe, QStringLiteral("0")) };
        QVERIFY(m_history->push(
            new SetUnitValuesCommand(*m_history, changes, QStringLiteral("Don't Build all (2 units)"))));
        QCOMPARE(stored("ARMA;", "BuildMe"), QStringLiteral("0"));
        QCOMPARE(stored("ARMB;", "BuildMe"), QStringLiteral("0"));
        // Both writes make a single step, and one undo restores both units on disk and in the
        // table.
        QCOMPARE(m_history->stack()->count(), 1);
        m_history->stack()->undo();
        QCOMPARE(readFile(m_data.unitInfoPath()), kDatabase);
        QCOMPARE(m_table.at(0).BuildMe, 1);
    }

    // A step found after a rebuild of the table: the unit is looked up by its
    // name when its position changed.
    void unitFoundByNameAfterARebuild()
    {
        weight(1, 15);
        // Reorders the rows as a rebuild would, so ARMB now sits at index 0.
        m_table.swapItemsAt(0, 1);
        // The step was made for index 1, which now holds ARMA, yet undo still reaches ARMB.
        m_history->stack()->undo();
        QCOMPARE(stored("ARMB;", "Weight"), QStringLiteral("10"));
        QCOMPARE(m_table.at(0).Weight, QStringLiteral("10"));
        // ARMA, now at index 1, keeps its 5.
        QCOMPARE(m_table.at(1).Weight, QStringLiteral("5"));
    }

    void sectionKeys()
    {
        // Two keys for a section that the database does not have.
        const SectionKeysCommand::KeyValues keys { { QStringLiteral("AIName"), QStringLiteral("Rush") },
            { QStringLiteral("Author"), QStringLiteral("Me") } };
        QString error;
        QVERIFY(writeSectionKeys(m_history.get(), m_data.unitInfoPath(), QStringLiteral("AIProperties"), keys,
            QStringLiteral("AI properties"), &error));
        QCOMPARE(stored("AIProperties", "AIName"), QStringLiteral("Rush"));
        // The first write makes a step.
        QCOMPARE(m_history->stack()->count(), 1);
        // The same values again: written, but nothing to undo.
        QVERIFY(writeSectionKeys(m_history.get(), m_data.unitInfoPath(), QStringLiteral("AIProperties"), keys,
            QStringLiteral("AI properties"), &error));
        // Writing identical values leaves the count at 1.
        QCOMPARE(m_history->stack()->count(), 1);
        // Counts the sectionChanged signals that the history's change notifier emits during the
        // undo.
        QSignalSpy sections(m_history->changes(), &UnitChanges::sectionChanged);
        m_history->stack()->undo();
        // The section did not exist before, so undo removes the key and reading it gives an empty
        // string.
        QCOMPARE(stored("AIProperties", "AIName"), QString());
        // One undo of two keys emits sectionChanged once.
        QCOMPARE(sections.count(), 1);
    }

    // A command that replaced the whole file: undo gives back its bytes, the
    // profile that was current, and restarts the window.
    void wholeFileStep()
    {
        // The history reads and sets the profile and restarts the window only through these
        // callbacks, which the test backs with locals.
        QString profile = QStringLiteral("Old");
        int restarts = 0;
        m_history->currentProfile = [&] { return profile; };
        m_history->setCurrentProfile = [&](const QString &name) { profile = name; };
        m_history->restartWindow = [&] { ++restarts; };
        const QByteArray loaded = "[ARMA;]\r\nWeight=50\r\n";
        // The lambda makes the whole change, new file bytes and a new profile, and returning true
        // records it as a step.
        QVERIFY(recordUnitDatabaseChange(m_history.get(), QStringLiteral("load of profile New"), [&] {
            writeFile(m_data.unitInfoPath(), loaded);
            profile = QStringLiteral("New");
            return true;
        }));
        QCOMPARE(m_history->stack()->undoText(), QStringLiteral("load of profile New"));
        // Recording a change does not restart; only undo and redo of the step do.
        QCOMPARE(restarts, 0); // the command itself restarts

        // Undo restores the earlier bytes and the profile Old, and restarts once.
        m_history->stack()->undo();
        QCOMPARE(readFile(m_data.unitInfoPath()), kDatabase);
        QCOMPARE(profile, QStringLiteral("Old"));
        QCOMPARE(restarts, 1);
        // Redo brings back the loaded bytes and the profile New.
        m_history->stack()->redo();
        QCOMPARE(readFile(m_data.unitInfoPath()), loaded);
        QCOMPARE(profile, QStringLiteral("New"));

        // The rebuild after the restart writes the file again: that is the
        // state the step gives, not a change made elsewhere.
        const QByteArray rebuilt = loaded + "Limit=0\r\n";
        // Stands for a rewrite after the restart: a line added to the file after redo.
        writeFile(m_data.unitInfoPath(), rebuilt);
        // settle takes the file as it now is as the step's own state, so the added line is not
        // treated as another program's change.
        m_history->settle();
        bool asked = false;
        m_history->confirmOverwrite = [&](const QString &) { return asked = true; };
        m_history->stack()->undo();
        // No question, although the bytes differ from what redo wrote.
        QVERIFY(!asked);
        QCOMPARE(readFile(m_data.unitInfoPath()), kDatabase);

        // A failed command is no step.
        QVERIFY(!recordUnitDatabaseChange(m_history.get(), QStringLiteral("x"), [] { return false; }));
        // The lambda returned false, so the count stays at the one earlier step.
        QCOMPARE(m_history->stack()->count(), 1);
    }

    // Before an undo each kind of step compares what it wrote with the file
    // on disk: a question names the values changed since, and a change of
    // bytes that leaves every value the step wrote as it was asks nothing.
    void changesSinceTheStep_data()
    {
        // The kind of step: whole (recordUnitDatabaseChange), move (MoveUnitCommand on a unit
        // file) or keys (writeSectionKeys).
        QTest::addColumn<QString>("step");
        QTest::addColumn<QByteArray>("from"); // "" appends `to` to the file
        QTest::addColumn<QByteArray>("to");
        QTest::addColumn<QString>("question"); // "" for none

        // These four rows change bytes but no value the step wrote: empty keys added, a number
        // spelt anew, a new unit with defaults, a version line.
        QTest::newRow("whole file, empty global weights added")
            << "whole" << QByteArray() << QByteArray("[AdvancedWeights]\r\nArm=\r\nCore=\r\nKbot=\r\n") << "";
        QTest::newRow("whole file, a number spelt anew")
            << "whole" << QByteArray("Weight=50\r\n") << QByteArray("Weight = 50.0\r\n") << "";
        QTest::newRow("whole file, a unit added with the defaults")
            << "whole" << QByteArray() << QByteArray("[ARMZ;]\r\nWeight=0\r\nLimit=\r\nBuildMe=1\r\n") << "";
        QTest::newRow("whole file, the version line")
            << "whole" << QByteArray() << QByteArray("[Info]\r\nVersion=2.0\r\n") << "";
        QTest::newRow("whole file, a weight")
            << "whole" << QByteArray("Weight=50") << QByteArray("Weight=70")
            << "UnitInfo.dat was changed since: Weight of ARMA is \"70\", not \"50\".";
        // A key the step did not have is compared with its default: the new unit's Limit against
        // 0.
        QTest::newRow("whole file, a unit added")
            << "whole" << QByteArray() << QByteArray("[ARMZ;]\r\nLimit=4\r\n")
            << "UnitInfo.dat was changed since: Limit of ARMZ is \"4\", not \"0\".";
        // A missing AIName is compared against the empty string.
        QTest::newRow("whole file, the AI name")
            << "whole" << QByteArray() << QByteArray("[AIProperties]\r\nAIName=Rush\r\n")
            << "UnitInfo.dat was changed since: AIName of AIProperties is \"Rush\", "
               "not \"\".";
        // Four values changed, but the question names three and then ends with dots.
        QTest::newRow("whole file, many values")
            << "whole" << QByteArray("Weight=50\r\nLimit=2\r\n")
            << QByteArray("Weight=1\r\nLimit=3\r\nBuildMe=0\r\nIncludeMe=0\r\n")
            << "UnitInfo.dat was changed since: Weight of ARMA is \"1\", not \"50\"; "
               "Limit of ARMA is \"3\", not \"2\"; BuildMe of ARMA is \"0\", not "
               "\"1\"; ....";
        // A changed Description in the unit file is not asked about; the move's question concerns
        // TEDClass.
        QTest::newRow("move, another key of the unit file")
            << "move" << QByteArray("Description=d;") << QByteArray("Description=e;") << "";
        // Here the category the move wrote, SHIP;, was changed again to TANK;.
        QTest::newRow("move, the category") << "move" << QByteArray("TEDClass=SHIP;") << QByteArray("TEDClass=TANK;")
                                            << "a.fbi was changed since: TEDClass of ARMA is \"TANK;\", not \"SHIP;\".";
        // 5.0 equals 5 as a number, so there is no question.
        QTest::newRow("global weights, a number spelt anew")
            << "keys" << QByteArray("Arm=5") << QByteArray("Arm=5.0") << "";
        QTest::newRow("global weights, a weight") << "keys" << QByteArray("Arm=5") << QByteArray("Arm=6")
                                                  << "UnitInfo.dat was changed since: Arm of AdvancedWeights is \"6\", "
                                                     "not \"5\".";
    }
    void changesSinceTheStep()
    {
        QFETCH(QString, step);
        QFETCH(QByteArray, from);
        QFETCH(QByteArray, to);
        QFETCH(QString, question);
        // A unit file in the folder's units directory, giving ARMA the category KBOT;.
        const QString unitFile = m_dir->path() + QStringLiteral("/units/a.fbi");
        const QByteArray unitBytes
            = "[UNITINFO]\r\n{\r\n\tUnitName=ARMA;\r\n\tTEDClass=KBOT;\r\n\tDescription=d;\r\n}\r\n";
        writeFile(unitFile, unitBytes);
        // The table points ARMA at that file and holds its current category.
        m_table[0].FbiPath = unitFile;
        m_table[0].TedClass = QStringLiteral("KBOT;");

        // The file this kind of step wrote, which is then changed behind its back.
        QString changed = m_data.unitInfoPath();
        if (step == QLatin1String("whole")) {
            QVERIFY(recordUnitDatabaseChange(m_history.get(), QStringLiteral("load of profile New"), [&] {
                writeFile(m_data.unitInfoPath(), "[ARMA;]\r\nWeight=50\r\nLimit=2\r\n[ARMB;]\r\nWeight=10\r\n");
                return true;
            }));
        } else if (step == QLatin1String("move")) {
            // Moves ARMA to category SHIP, which writes TEDClass=SHIP; into a.fbi.
            QVERIFY(m_history->push(new MoveUnitCommand(*m_history, 0, QStringLiteral("SHIP"))));
            changed = unitFile;
        } else {
            QVERIFY(writeSectionKeys(m_history.get(), m_data.unitInfoPath(), QStringLiteral("AdvancedWeights"),
                { { QStringLiteral("Arm"), QStringLiteral("5") } }, QStringLiteral("global weights"), nullptr));
        }
        QByteArray bytes = readFile(changed);
        // The text to replace must be present, or the row would test nothing; the file contents
        // are printed on failure.
        QVERIFY2(from.isEmpty() || bytes.contains(from), bytes.constData());
        // An empty from appends to instead.
        if (from.isEmpty())
            bytes += to;
        else
            bytes.replace(from, to);
        writeFile(changed, bytes);
        // Another program's write, which may fall within the file time's grain.
        Ini::clearCache();

        // Every question is answered no.
        QStringList asked;
        m_history->confirmOverwrite = [&](const QString &text) {
            asked.append(text);
            return false;
        };
        // stopped carries a message when an undo is refused.
        QSignalSpy stopped(m_history.get(), &UndoHistory::stopped);
        m_history->stack()->undo();
        if (question.isEmpty()) {
            QCOMPARE(asked, QStringList());
            // Without a question the undo goes through to index 0.
            QCOMPARE(m_history->stack()->index(), 0);
            if (step == QLatin1String("whole")) {
                QCOMPARE(readFile(m_data.unitInfoPath()), kDatabase);
            } else if (step == QLatin1String("move")) {
                // Only the category goes back; the other change stays.
                QCOMPARE(readFile(unitFile), QByteArray(unitBytes).replace(from, to));
                // Undo of the move sets ARMA's category in the table back to KBOT;.
                QCOMPARE(m_table.at(0).TedClass, QStringLiteral("KBOT;"));
            } else {
                QCOMPARE(stored("AdvancedWeights", "Arm"), QString());
            }
            return;
        }
        QCOMPARE(asked.size(), 1);
        // The question's first line starts with the native absolute folder of the changed file and
        // a separator, followed by the expected text.
        QCOMPARE(asked.first().section(QLatin1Char('\n'), 0, 0),
            QDir::toNativeSeparators(QFileInfo(changed).absolutePath() + QLatin1Char('/')) + question);
        // No keeps the other change, and says that the step was not done.
        QCOMPARE(readFile(changed), bytes);
        // Refusing leaves the index at 1, and the file keeps the other writer's bytes.
        QCOMPARE(m_history->stack()->index(), 1);
        // Exactly one stopped signal, whose text begins with Undo and the quoted step.
        QCOMPARE(stopped.count(), 1);
        QVERIFY2(stopped.first().first().toString().startsWith(QStringLiteral("Undo \"")),
            qPrintable(stopped.first().first().toString()));
    }

    // Saved contents are bounded: the oldest steps give theirs up and can no
    // longer be undone; an undo stops above them with a message.
    void savedContentsAreBounded()
    {
        // Room for three steps of two copies each (and the lines they add).
        const qint64 limit = 3 * 2 * kDatabase.size() + 200;
        // Limits how many bytes of file contents the history keeps for undo.
        m_history->setSavedBytesLimit(limit);
        QByteArray bytes = kDatabase;
        // Four imports, each appending a line so that every step saves different contents.
        for (int i = 0; i < 4; ++i) {
            recordUnitDatabaseChange(m_history.get(), QStringLiteral("import %1").arg(i), [&] {
                bytes += "; more\r\n";
                writeFile(m_data.unitInfoPath(), bytes);
                return true;
            });
        }
        // Dropping the oldest step's contents keeps the total within the limit.
        QVERIFY(m_history->savedBytes() <= limit);
        // The oldest step stays in the list, with too old to undo added to its text.
        QCOMPARE(m_history->stack()->text(0), QStringLiteral("import 0 (too old to undo)"));
        QCOMPARE(m_history->stack()->text(1), QStringLiteral("import 1"));

        QSignalSpy failed(m_history.get(), &UndoHistory::failed);
        // Undoing back to the start stops at index 1, above the step with no contents, and emits
        // failed once with a cannot be undone message.
        m_history->stack()->setIndex(0);
        QCOMPARE(m_history->stack()->index(), 1);
        QCOMPARE(failed.count(), 1);
        QVERIFY(failed.first().first().toString().contains(QStringLiteral("cannot be undone")));
    }

    void stepsAreBounded()
    {
        // The steps are not mergeable and every weight differs, so each push is its own step.
        for (int i = 0; i < UndoHistory::kMaxSteps + 5; ++i)
            weight(0, 20 + i, false);
        // Pushing five more than kMaxSteps leaves exactly kMaxSteps steps.
        QCOMPARE(m_history->stack()->count(), UndoHistory::kMaxSteps);
    }
};

QTEST_GUILESS_MAIN(TestUndoHistory)
#include "tst_undohistory.moc"
