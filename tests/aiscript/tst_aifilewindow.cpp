// SPDX-License-Identifier: GPL-3.0-or-later

#include "aiscript/core/gamecheck.h"
#include "aiscript/widgets/aifilechooser.h"
#include "aiscript/widgets/aifilewindow.h"
#include "aiscript/widgets/aitextview.h"
#include "common/settings.h"
#include "common/widgets/filedialog.h"
#include "common/widgets/messagebox.h"
#include "extract/core/hpiwriter.h"
#include "support/testsupport.h"
#include "support/whenmodal.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUndoStack>

using namespace Tactiko;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// Tests the AI file window and its file chooser. Each window is opened on a player's CR LF file
// against four known units, and its cells are edited through the real spin-box editor. What the
// game would then read is checked by passing the text through checkAiText. A
// QAbstractItemModelTester is parented to every window, so any breach of the model contract fails
// the running test. Message boxes and file dialogs run in test mode: answers are queued before the
// action that asks, and init empties the log so each test counts only its own boxes. Every test
// writes a differently named file into the one shared game folder.
GameUnit unit(const char *name, const char *categories)
{
    // Categories are split on single blanks, so "ARM KBOT LEVEL1" gives three entries; the last
    // two fields are left empty and -1.
    return { QString::fromLatin1(name), QString::fromLatin1(categories).split(QLatin1Char(' ')), QString(), -1 };
}

QList<GameUnit> units()
{
    // NOSUCH in kFile is not among these four, so the window shows it as a fifth row, as
    // openEditSaveUndo counts.
    return { unit("ARMPW", "ARM KBOT LEVEL1"), unit("ARMROCK", "ARM KBOT LEVEL1"), unit("CORAK", "CORE KBOT LEVEL1"),
        unit("ARMLAB", "ARM PLANT LEVEL1") };
}

// A player's file, CR LF: a header, unit lines, a category default, plans.
const QByteArray kFile = "// BLITZ by someone\r\n"
                         "\r\n"
                         "weight ARMPW 0.5\r\n"
                         "weight NOSUCH 0.5\r\n"
                         "limit ARMLAB 2\r\n"
                         "weight KBOT 0.5\r\n"
                         "plan easy\r\n"
                         "limit ARMPW 1\r\n"
                         "plan hard\r\n"
                         "limit ARMPW 3\r\n";

// What the game reads of a unit: "weight/limit" per difficulty.
QString gameValues(const QByteArray &text, const QString &name)
{
    // The text is checked against the same units the window is given, so the values compared are
    // those the window works from.
    const GameCheck check = checkAiText(QString::fromLatin1(text), units());
    const UnitEffect *effect = check.unit(name);
    // A unit the check has no effect for gives "(none)", so a comparison fails with a readable
    // value instead of crashing.
    if (!effect)
        return QStringLiteral("(none)");
    QStringList values;
    // One "weight/limit" pair per difficulty in the order of effect->values; ARMPW after the easy
    // weight is typed as 30 reads "30/1 50/-1 50/3".
    for (const EffectiveValues &v : effect->values)
        values.append(QStringLiteral("%1/%2").arg(v.weight).arg(v.limit));
    return values.join(QLatin1Char(' '));
}

template <typename T> T *child(QWidget *window, const char *name)
{
    T *w = window->findChild<T *>(QString::fromLatin1(name));
    // A missing child only warns and yields null, so the caller's next use of it fails loudly.
    if (!w)
        qWarning("no child %s", name);
    return w;
}

// The table's index of a unit's value cell.
QModelIndex cell(AiFileWindow &window, const QString &unit, int column)
{
    const QAbstractItemModel *model = window.tableView()->model();
    for (int r = 0; r < model->rowCount(); ++r) {
        // Rows are matched by the text of the Unit column, not by position; an unknown unit gives
        // an invalid index, which typeIntoCell rejects.
        if (model->index(r, AiUnitModel::Unit).data().toString() == unit)
            return model->index(r, column);
    }
    return {};
}

// Edits a value cell as a user does: the editor opens, the value is typed,
// Return ends the edit.
void typeIntoCell(AiFileWindow &window, const QString &unit, int column, const QString &text)
{
    QTableView *view = window.tableView();
    const QModelIndex index = cell(window, unit, column);
    // A failed QVERIFY returns from this helper only; the calling test records the failure but
    // carries on past the call.
    QVERIFY(index.isValid());
    view->setCurrentIndex(index);
    view->edit(index);
    // The view places its editor under the viewport, found by object name; the QPointer lets the
    // wait below see it deleted.
    QPointer<QSpinBox> editor = view->viewport()->findChild<QSpinBox *>(QStringLiteral("valueEditor"));
    QVERIFY(editor);
    // Selecting first makes the typed digits replace the old value instead of being added to it.
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits the value and closes the editor once the key has
    // been handled.
    QTRY_VERIFY(!editor);
}

} // namespace

class TestAiFileWindow : public QObject
{
    Q_OBJECT

private:
    // Removed with the test object; files written in one test stay for the later ones, hence a
    // distinct file name per test.
    QTemporaryDir m_dir;
    // The game folder inside m_dir; looseFile puts files in its ai subfolder.
    QString m_game;

    // The bytes are passed alongside the source; every test passes the same bytes it wrote to
    // source.path.
    std::unique_ptr<AiFileWindow> open(const AiFileSource &source, const QByteArray &bytes)
    {
        auto window = std::make_unique<AiFileWindow>(source, bytes, units());
        // Parented to the window, the tester checks the unit model for as long as the window
        // lives.
        new QAbstractItemModelTester(
            window->unitModel(), QAbstractItemModelTester::FailureReportingMode::QtTest, window.get());
        window->show();
        return window;
    }

    AiFileSource looseFile(const QString &name, const QByteArray &bytes)
    {
        // Files go into the ai folder of the game folder, which is also the source's game folder.
        const QString path = m_game + QStringLiteral("/ai/") + name;
        writeFile(path, bytes);
        // An empty second field marks a file outside any archive, as inArchive() is false for it
        // in the chooser test.
        return { path, QString(), m_game, true };
    }

private slots:
    void initTestCase()
    {
        // Test mode points the standard locations at test folders, so the two stores removed next
        // are test stores and stored settings such as window geometry start empty.
        QStandardPaths::setTestModeEnabled(true);
        QFile::remove(Settings::storeFile(Settings::executableApplication()));
        QFile::remove(Settings::storeFile(Settings::sharedApplication()));
        // Boxes and dialogs then take queued answers and log what they would show instead of
        // waiting for a user.
        MessageBox::setTestMode(true);
        FileDialog::setTestMode(true);
        // Only the path is set; the folder itself appears when looseFile writes the first file.
        m_game = m_dir.filePath(QStringLiteral("game"));
    }

    // Drops whatever an earlier test left in the log, so each test's counts start at zero.
    void init() { MessageBox::takeLog(); }

    // Open, edit a cell, save, undo: the saved file gives the game the value
    // asked for at that difficulty and every other value as before; undo
    // gives back the text as opened, which is then unsaved.
    void openEditSaveUndo()
    {
        const AiFileSource source = looseFile(QStringLiteral("BLITZ.TXT"), kFile);
        std::unique_ptr<AiFileWindow> window = open(source, kFile);
        // Exposure is awaited so the title and the later key and mouse events act on a shown
        // window.
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QVERIFY(window->windowTitle().startsWith(QStringLiteral("BLITZ.TXT")));
        QVERIFY(!window->isWindowModified());
        QCOMPARE(window->unitModel()->rowCount(), 5); // four units and NOSUCH

        // The typed 30 goes into ARMPW's easy weight, read back next through the edit role.
        typeIntoCell(*window, QStringLiteral("ARMPW"), AiUnitModel::WeightEasy, QStringLiteral("30"));
        QCOMPARE(cell(*window, QStringLiteral("ARMPW"), AiUnitModel::WeightEasy).data(Qt::EditRole).toInt(), 30);
        QVERIFY(window->isWindowModified());
        // Until a save, every changed line is also unsaved, so the two mark sets are equal.
        QVERIFY(!window->textView()->unsavedMarks().isEmpty());
        QCOMPARE(window->textView()->changedMarks(), window->textView()->unsavedMarks());
        // The edit is one command on the undo stack.
        QCOMPARE(window->editor()->undoStack()->count(), 1);

        child<QAction>(window.get(), "actSave")->trigger();
        QVERIFY(MessageBox::takeLog().isEmpty()); // a loose file is saved without a question
        const QByteArray saved = readFile(source.path);
        // Only the easy weight moves, from 50 to 30; the easy limit 1 and the medium and hard
        // pairs stay as kFile gives them.
        QCOMPARE(gameValues(saved, QStringLiteral("ARMPW")), QStringLiteral("30/1 50/-1 50/3"));
        // The other units' values are compared against those of the text as opened, not against
        // fixed strings.
        for (const char *other : { "ARMROCK", "CORAK", "ARMLAB" })
            QCOMPARE(gameValues(saved, QString::fromLatin1(other)), gameValues(kFile, QString::fromLatin1(other)));
        // The line of the unknown unit survives byte for byte, its CR LF included.
        QVERIFY(saved.contains("weight NOSUCH 0.5\r\n"));
        QVERIFY(!window->isWindowModified());
        // A save clears the unsaved marks but keeps the changed ones, which are measured from the
        // text as opened.
        QVERIFY(window->textView()->unsavedMarks().isEmpty());
        QVERIFY(!window->textView()->changedMarks().isEmpty());

        // Ctrl+Z in the window.
        window->activateWindow();
        // The shortcut reaches the window's undo action only while the window is active and the
        // table has focus.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        window->tableView()->setFocus();
        QTest::keyClick(window->tableView(), Qt::Key_Z, Qt::ControlModifier);
        // Undo restores the opened bytes exactly; as these differ from the file now on disk, the
        // window counts as modified again.
        QCOMPARE(window->editor()->text(), kFile);
        QCOMPARE(cell(*window, QStringLiteral("ARMPW"), AiUnitModel::WeightEasy).data(Qt::EditRole).toInt(), 50);
        QVERIFY(window->isWindowModified());
        QVERIFY(window->textView()->changedMarks().isEmpty());
        // Ctrl+Shift+Z redoes.
        QTest::keyClick(window->tableView(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
        // Redo brings back the saved bytes, so the window matches the file and is unmodified.
        QCOMPARE(window->editor()->text(), saved);
        QVERIFY(!window->isWindowModified());
        // One undone step leaves the window modified for the close questions below.
        window->editor()->undoStack()->undo();

        // Closing with unsaved changes asks; Cancel keeps the window, Discard
        // closes it and leaves the file as saved.
        MessageBox::queueAnswer(QMessageBox::Cancel);
        // With Cancel, close() returns false and the window stays shown.
        QVERIFY(!window->close());
        QVERIFY(window->isVisible());
        const QStringList asked = MessageBox::takeLog();
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().contains(QStringLiteral("BLITZ.TXT has unsaved changes")), qPrintable(asked.first()));
        MessageBox::queueAnswer(QMessageBox::Discard);
        // Discard closes without writing, so the file on disk still holds the saved text.
        QVERIFY(window->close());
        QCOMPARE(readFile(source.path), saved);
    }

    // A value still being typed when the window closes is a change: the
    // question comes. A window destroyed meanwhile drops it.
    void closeWhileTyping()
    {
        // Both passes open the same file, and neither writes it.
        const AiFileSource source = looseFile(QStringLiteral("TYPING.TXT"), kFile);
        // With true the window is closed while the editor is open; with false it is destroyed at
        // the end of the pass, still editing and with no answer queued.
        for (const bool close : { true, false }) {
            std::unique_ptr<AiFileWindow> window = open(source, kFile);
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            window->activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(window.get()));
            QTableView *view = window->tableView();
            const QModelIndex index = cell(*window, QStringLiteral("ARMPW"), AiUnitModel::WeightEasy);
            view->setCurrentIndex(index);
            view->edit(index);
            auto *editor = view->viewport()->findChild<QSpinBox *>(QStringLiteral("valueEditor"));
            QVERIFY(editor);
            editor->selectAll();
            // No Return is sent, so the 30 stays in the open editor and is never committed to the
            // model.
            QTest::keyClicks(editor, QStringLiteral("30"));
            if (close) {
                MessageBox::queueAnswer(QMessageBox::Discard);
                QVERIFY(window->close());
                const QStringList asked = MessageBox::takeLog();
                QCOMPARE(asked.size(), 1);
                QVERIFY2(asked.first().contains(QStringLiteral("TYPING.TXT has unsaved changes")),
                    qPrintable(asked.first()));
            }
        }
        // The Discard in one pass and the destruction in the other both leave the file as written.
        QCOMPARE(readFile(source.path), kFile);
    }

    // Save in the close question writes the file before the window closes.
    void closeAsksToSave()
    {
        const AiFileSource source = looseFile(QStringLiteral("SAVEME.TXT"), kFile);
        std::unique_ptr<AiFileWindow> window = open(source, kFile);
        // The typed 7 goes into the hard limit of the only PLANT unit.
        typeIntoCell(*window, QStringLiteral("ARMLAB"), AiUnitModel::LimitHard, QStringLiteral("7"));
        MessageBox::queueAnswer(QMessageBox::Save);
        QVERIFY(window->close());
        // Only the hard limit changes to 7; easy and medium keep ARMLAB's limit 2.
        QCOMPARE(gameValues(readFile(source.path), QStringLiteral("ARMLAB")), QStringLiteral("100/2 100/2 100/7"));
    }

    // A copy from inside an archive is saved loose into the game folder after
    // asking; the archive stays as it was.
    void archiveCopyIsSavedLoose()
    {
        // An archive holding only ai/Packed.txt is built in the game folder; its bytes are kept to
        // prove later saves leave it untouched.
        const QString archive = m_game + QStringLiteral("/packed.ufo");
        HpiWriter writer;
        QVERIFY(writer.addFile(QStringLiteral("ai/Packed.txt"), kFile));
        QVERIFY(writer.save(archive));
        const QByteArray archiveBytes = readFile(archive);
        // The entry is named with a backslash, while the archive was written with a slash.
        const AiFileSource source { archive, QStringLiteral("ai\\Packed.txt"), m_game, true };
        std::unique_ptr<AiFileWindow> window = open(source, kFile);
        // The title names the entry and then its archive in brackets.
        QVERIFY(window->windowTitle().startsWith(QStringLiteral("Packed.txt (packed.ufo)")));
        typeIntoCell(*window, QStringLiteral("CORAK"), AiUnitModel::WeightHard, QStringLiteral("20"));
        const QString loose = m_game + QStringLiteral("/ai/Packed.txt");

        // Refusing the question makes save() return false and writes no loose copy.
        MessageBox::queueAnswer(QMessageBox::No);
        QVERIFY(!window->save());
        QVERIFY(!QFile::exists(loose));
        QStringList asked = MessageBox::takeLog();
        QCOMPARE(asked.size(), 1);
        QVERIFY2(asked.first().contains(QStringLiteral("Packed.txt comes from the archive packed.ufo")),
            qPrintable(asked.first()));

        // Agreeing writes the loose copy; only CORAK's hard weight becomes 20.
        MessageBox::queueAnswer(QMessageBox::Yes);
        QVERIFY(window->save());
        QCOMPARE(gameValues(readFile(loose), QStringLiteral("CORAK")), QStringLiteral("50/-1 50/-1 20/-1"));
        QCOMPARE(readFile(archive), archiveBytes);
        // The window now edits the loose file, so the next save asks nothing.
        QVERIFY(!window->source().inArchive());
        QCOMPARE(window->source().path, loose);
        // The question just answered is dropped so the check below sees only new boxes.
        MessageBox::takeLog();

        // From now on the loose file is saved without a question.
        typeIntoCell(*window, QStringLiteral("CORAK"), AiUnitModel::WeightHard, QStringLiteral("10"));
        QVERIFY(window->save());
        QVERIFY(MessageBox::takeLog().isEmpty());
        // The second edit replaces the 20 with 10 in the loose file.
        QCOMPARE(gameValues(readFile(loose), QStringLiteral("CORAK")), QStringLiteral("50/-1 50/-1 10/-1"));
    }

    // Save As writes where the user says; the window then edits that file.
    void saveAs()
    {
        const AiFileSource source = looseFile(QStringLiteral("ORIG.TXT"), kFile);
        std::unique_ptr<AiFileWindow> window = open(source, kFile);
        // The typed 4 goes into ARMROCK's easy limit.
        typeIntoCell(*window, QStringLiteral("ARMROCK"), AiUnitModel::LimitEasy, QStringLiteral("4"));
        // Nothing in the test creates the elsewhere folder beforehand; a path outside the game
        // folder.
        const QString other = m_dir.filePath(QStringLiteral("elsewhere/copy.txt"));
        FileDialog::queueFileName(other);
        QVERIFY(window->saveAs());
        // The file opened stays as it was; only the chosen path is written.
        QCOMPARE(readFile(source.path), kFile);
        QCOMPARE(gameValues(readFile(other), QStringLiteral("ARMROCK")), QStringLiteral("50/4 50/-1 50/-1"));
        // The window's source follows the new file, and the save leaves it unmodified.
        QCOMPARE(window->source().path, other);
        QVERIFY(!window->isWindowModified());
    }

    // A refused edit says why and changes nothing.
    void refusalShowsTheReason()
    {
        const QByteArray text = "weight KBOT 0\nplan easy\nlimit ARMLAB 1\nplan hard\n";
        std::unique_ptr<AiFileWindow> window = open(looseFile(QStringLiteral("ZERO.TXT"), text), text);
        // Typing 50 into ARMPW's easy weight is refused.
        typeIntoCell(*window, QStringLiteral("ARMPW"), AiUnitModel::WeightEasy, QStringLiteral("50"));
        // The box comes once the edit has returned.
        QStringList said;
        // The comma expression adds each poll's log to said before testing it, so a box logged in
        // any poll is kept.
        QTRY_VERIFY((said += MessageBox::takeLog(), !said.isEmpty()));
        QCOMPARE(said.size(), 1);
        QVERIFY2(said.first().contains(QStringLiteral("The value of ARMPW was not set: line 1 (\"weight KBOT 0\")")),
            qPrintable(said.first()));
        // A refused edit leaves the text, the undo stack and the modified flag as they were.
        QCOMPARE(window->editor()->text(), text);
        QCOMPARE(window->editor()->undoStack()->count(), 0);
        QVERIFY(!window->isWindowModified());
    }

    // Activating a finding selects its line in the text.
    void findingSelectsItsLine()
    {
        std::unique_ptr<AiFileWindow> window = open(looseFile(QStringLiteral("FIND.TXT"), kFile), kFile);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTreeWidget *findings = window->findingsList();
        QTreeWidgetItem *nosuch = nullptr;
        for (int i = 0; i < findings->topLevelItemCount(); ++i) {
            // Column 2 holds a finding's text, column 0 its line number.
            if (findings->topLevelItem(i)->text(2).contains(QStringLiteral("NOSUCH")))
                nosuch = findings->topLevelItem(i);
        }
        QVERIFY(nosuch);
        QCOMPARE(nosuch->text(0), QStringLiteral("4"));
        // Its whole text shows, wrapped within a narrow column.
        findings->header()->setStretchLastSection(false);
        // A third of the text's width forces it onto at least three lines, which is awaited next.
        findings->setColumnWidth(2, findings->fontMetrics().horizontalAdvance(nosuch->text(2)) / 3);
        QTRY_VERIFY(findings->visualItemRect(nosuch).height() >= 3 * findings->fontMetrics().height());
        // Scrolling brings the tall item into view so its centre is a point on the viewport.
        findings->scrollToItem(nosuch);
        const QPoint at = findings->visualItemRect(nosuch).center();
        // A double-click: its first click, then the second.
        QTest::mouseClick(findings->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(findings->viewport(), Qt::LeftButton, {}, at);
        QCOMPARE(window->textView()->currentLine(), 4);
        // The whole line is selected, without its CR LF.
        QCOMPARE(window->textView()->textCursor().selectedText(), QStringLiteral("weight NOSUCH 0.5"));

        // Return on the current finding does the same.
        window->textView()->showLine(1);
        findings->setCurrentItem(nosuch);
        QTest::keyClick(findings, Qt::Key_Return);
        QCOMPARE(window->textView()->currentLine(), 4);
    }

    // "All difficulties..." sets the three at once, as one step.
    void allDifficulties()
    {
        std::unique_ptr<AiFileWindow> window = open(looseFile(QStringLiteral("ALL.TXT"), kFile), kFile);
        // The current cell's column picks what the action sets: a limit column here.
        window->tableView()->setCurrentIndex(cell(*window, QStringLiteral("ARMLAB"), AiUnitModel::LimitMedium));
        // The queued text answers the action's input box.
        MessageBox::queueInput(QStringLiteral("5"));
        child<QAction>(window.get(), "actAllDifficulties")->trigger();
        // One answer gives ARMLAB the limit 5 at all three difficulties, its weights unchanged.
        QCOMPARE(gameValues(window->editor()->text(), QStringLiteral("ARMLAB")), QStringLiteral("100/5 100/5 100/5"));
        // The three values are one undo step.
        QCOMPARE(window->editor()->undoStack()->count(), 1);
        // On a weight column, the weight.
        window->tableView()->setCurrentIndex(cell(*window, QStringLiteral("CORAK"), AiUnitModel::WeightHard));
        MessageBox::queueInput(QStringLiteral("25"));
        child<QAction>(window.get(), "actAllDifficulties")->trigger();
        QCOMPARE(gameValues(window->editor()->text(), QStringLiteral("CORAK")), QStringLiteral("25/-1 25/-1 25/-1"));
        // The second use is a step of its own.
        QCOMPARE(window->editor()->undoStack()->count(), 2);
    }

    // "Apply working values" gives each unit what the export would write.
    void applyWorkingValues()
    {
        std::unique_ptr<AiFileWindow> window = open(looseFile(QStringLiteral("WORK.TXT"), kFile), kFile);
        QAction *apply = child<QAction>(window.get(), "actApplyWorking");
        // The action stays off until the window has working values.
        QVERIFY(!apply->isEnabled());
        UnitTable table;
        for (const char *name : { "ARMPW", "ARMROCK", "CORAK", "ARMLAB" }) {
            UnitRecord r;
            r.Index = int(table.size());
            // Names and classes carry the trailing ';' the unit table stores.
            r.UnitName = QString::fromLatin1(name) + QLatin1Char(';');
            // Every record is given ARM and KBOT, CORAK and ARMLAB included.
            r.Side = QStringLiteral("ARM;");
            r.TedClass = QStringLiteral("KBOT;");
            r.Weight = QStringLiteral("3");
            r.Limit = QStringLiteral("8");
            r.BuildMe = 1;
            r.IncludeMe = 1;
            table.append(r);
        }
        // The window gets a function that returns a copy of the table held in the lambda.
        window->setWorkingValues([table] { return table; });
        QVERIFY(apply->isEnabled());
        apply->trigger();
        // 3 tenths: 0.3 gives 30; limit 8 at 50, 75 and 100 per cent.
        for (const char *name : { "ARMPW", "ARMROCK", "CORAK", "ARMLAB" }) {
            // Every unit gets the same triple, whatever its values in kFile.
            QCOMPARE(gameValues(window->editor()->text(), QString::fromLatin1(name)), QStringLiteral("30/4 30/6 30/8"));
        }
        const QStringList said = MessageBox::takeLog();
        QCOMPARE(said.size(), 1);
        QVERIFY2(
            said.first().contains(QStringLiteral("4 units were given the working values")), qPrintable(said.first()));
        // All four units change in one undo step.
        QCOMPARE(window->editor()->undoStack()->count(), 1);
    }

    // The window opens at the size it was left at.
    // At its first size the table shows whole beside the text: every column
    // in view, none scrolled off, the notes and line lists not cut.
    void tableShowsWhole()
    {
#ifdef Q_OS_WIN
        QSKIP("the widths are those of the Linux fonts; under Wine the substitute fonts are wider");
#endif
        // With both stored values empty, the window opens at its first size.
        Settings::set(Settings::Key::WindowAiFileGeometry, QString());
        Settings::set(Settings::Key::WindowAiFileSplitters, QString());
        // Rows enough to need the vertical scroll bar.
        QByteArray text = kFile + "plan medium\r\nlimit ARMPW 2\r\n";
        for (int i = 0; i < 60; ++i)
            text += "limit OTHER" + QByteArray::number(i) + " 1\r\n";
        std::unique_ptr<AiFileWindow> window = open(looseFile(QStringLiteral("WHOLE.TXT"), text), text);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QTableView *table = window->tableView();
        // The header's length, the sum of its sections, must fit the viewport; the message shows
        // both widths.
        QTRY_VERIFY2(table->horizontalHeader()->length() <= table->viewport()->width(),
            qPrintable(
                QStringLiteral("%1 > %2").arg(table->horizontalHeader()->length()).arg(table->viewport()->width())));
        QVERIFY(table->verticalScrollBar()->isVisible());
        QVERIFY(!table->horizontalScrollBar()->isVisible());
        const QFontMetrics metrics = table->fontMetrics();
        for (const auto &[unit, column] : { std::pair { QStringLiteral("NOSUCH"), AiUnitModel::Note },
                 std::pair { QStringLiteral("ARMPW"), AiUnitModel::Lines } }) {
            const QString shown = cell(*window, unit, column).data().toString();
            // Each cell is wider than its text, so neither the note of NOSUCH nor ARMPW's lines
            // are cut.
            QVERIFY2(table->visualRect(cell(*window, unit, column)).width() > metrics.horizontalAdvance(shown),
                qPrintable(shown));
        }
    }

    // The first window's size is stored when it closes; the second, built without open() and never
    // shown, must already have it.
    void geometryIsRemembered()
    {
        {
            std::unique_ptr<AiFileWindow> window = open(looseFile(QStringLiteral("SIZE.TXT"), kFile), kFile);
            QVERIFY(QTest::qWaitForWindowExposed(window.get()));
            window->resize(900, 560);
            QVERIFY(window->close());
        }
        // Built directly, never shown: the size can come only from construction.
        AiFileWindow again({ m_game + QStringLiteral("/ai/SIZE.TXT"), QString(), m_game, true }, kFile, units());
        QCOMPARE(again.size(), QSize(900, 560));
    }

    // The chooser lists every copy with where it is and which one the game
    // reads; the filter narrows it; Open takes the selected line, Browse a
    // loose file.
    void chooser()
    {
        // Three copies: one in an archive with false, a loose one, and one in a second archive.
        const QList<AiFileSource> files { { m_game + QStringLiteral("/totala1.hpi"), QStringLiteral("ai\\DEFAULT.TXT"),
                                              m_game, false },
            { m_game + QStringLiteral("/ai/DEFAULT.TXT"), QString(), m_game, true },
            { m_game + QStringLiteral("/rev31.gp3"), QStringLiteral("ai\\metal.txt"), m_game, true } };
        QString listed;
        // The lister runs while the dialog is built, with the game folder, and reports one problem
        // file.
        AiFileChooserDialog dialog(
            m_game,
            [&files, &listed](const QString &folder, QStringList *problems) {
                listed = folder;
                *problems = QStringList { QStringLiteral("bad.ufo cannot be read") };
                return files;
            },
            nullptr);
        // The folder passed at construction reaches the lister unchanged.
        QCOMPARE(listed, m_game);
        QTreeWidget *list = dialog.list();
        QCOMPARE(list->topLevelItemCount(), 3);
        QCOMPARE(list->topLevelItem(0)->text(0), QStringLiteral("DEFAULT.TXT"));
        QCOMPARE(list->topLevelItem(0)->text(1), QStringLiteral("totala1.hpi"));
        // Column 1 names the archive or "loose"; column 2 reads "wins" for the loose DEFAULT.TXT
        // and is empty for the archive copy.
        QCOMPARE(list->topLevelItem(0)->text(2), QString());
        QCOMPARE(list->topLevelItem(1)->text(1), QStringLiteral("loose"));
        QCOMPARE(list->topLevelItem(1)->text(2), QStringLiteral("wins"));
        // Only metal.txt matches the filter.
        dialog.filterBox()->setText(QStringLiteral("metal"));
        QCOMPARE(list->topLevelItemCount(), 1);
        // The click runs once choose() has made the dialog modal.
        TestSupport::whenModal<AiFileChooserDialog>(
            [](AiFileChooserDialog *d) { d->findChild<QPushButton *>(QStringLiteral("cmdOpen"))->click(); });
        std::optional<AiFileSource> chosen = dialog.choose();
        QVERIFY(chosen);
        // The only line shown, and so the one opened, is the third source.
        QCOMPARE(*chosen, files.at(2));

        // Browse takes this queued name instead of a user's choice.
        FileDialog::queueFileName(m_game + QStringLiteral("/ai/DEFAULT.TXT"));
        TestSupport::whenModal<AiFileChooserDialog>(
            [](AiFileChooserDialog *d) { d->findChild<QPushButton *>(QStringLiteral("cmdBrowse"))->click(); });
        // The file is written before choose() runs, so the browsed path exists when it is taken.
        writeFile(m_game + QStringLiteral("/ai/DEFAULT.TXT"), "x");
        chosen = dialog.choose();
        QVERIFY(chosen);
        QCOMPARE(chosen->path, m_game + QStringLiteral("/ai/DEFAULT.TXT"));
        // A browsed file is loose and gets the chooser's game folder.
        QVERIFY(!chosen->inArchive());
        QCOMPARE(chosen->gameFolder, m_game);
    }
};

// A full QApplication is needed, as the windows are shown and given input.
QTEST_MAIN(TestAiFileWindow)
#include "tst_aifilewindow.moc"
