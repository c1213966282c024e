// SPDX-License-Identifier: GPL-3.0-or-later
#include "aiscript/widgets/aipreviewdialog.h"
#include "common/settings.h"
#include "common/widgets/messagebox.h"
#include "support/testsupport.h"
#include "support/windowtest.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace Tactiko;

namespace {

// Two units for the tests, each with a name, a category list, an empty third member and a fourth
// of 0 or 1. The grid rows follow this order, so row 0 is ARMPW and row 1 is CORAK.
QList<GameUnit> units()
{
    return {{QStringLiteral("ARMPW"), {QStringLiteral("ARM"), QStringLiteral("KBOT")}, {}, 0},
            {QStringLiteral("CORAK"), {QStringLiteral("CORE"), QStringLiteral("KBOT")}, {}, 1}};
}

// Looks a control up by its object name. A missing one only logs a warning and returns null, so
// the warning in the test log is what names a renamed control.
template <typename T>
T *child(QWidget *dialog, const char *name)
{
    T *w = dialog->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qWarning("no control %s", name);
    return w;
}

// The row of the units grid: name, then weight and limit per difficulty.
QStringList gridRow(QWidget *dialog, int row)
{
    // Every column is read, so the row's length follows the grid: name plus weight and limit for
    // three difficulties, seven cells. A cell with no item becomes an empty string rather than
    // being skipped, so positions stay aligned.
    auto *grid = child<QTableWidget>(dialog, "grdUnits");
    QStringList cells;
    for (int column = 0; column < grid->columnCount(); ++column)
        cells.append(grid->item(row, column) ? grid->item(row, column)->text() : QString());
    return cells;
}

} // namespace

class TestGameCheckPage : public QObject
{
    Q_OBJECT

private slots:
    // Each test starts and ends through the shared window-test fixture.
    void initTestCase() { TestSupport::WindowTest::initTestCase(); }
    void init() { TestSupport::WindowTest::init(); }
    void cleanup() { TestSupport::WindowTest::cleanup(); }

    // The preview can be resized and opens at the size it was left at; the
    // findings are wrapped, not cut.
    void previewSizeIsRemembered()
    {
        {
            // The inner block destroys this dialog before the second is built, so the second can
            // learn the size only from what the first left behind.
            AIPreviewDialog dialog;
            // Unequal minimum and maximum sizes mean the dialog is not fixed-size.
            QVERIFY(dialog.minimumSize() != dialog.maximumSize());
            QVERIFY(child<QTreeWidget>(&dialog, "lstFindings")->wordWrap());
            QCOMPARE(child<QTreeWidget>(&dialog, "lstFindings")->textElideMode(), Qt::ElideNone);
            dialog.show();
            QVERIFY(QTest::qWaitForWindowExposed(&dialog));
            dialog.resize(810, 620);
            dialog.hide();
        }
        AIPreviewDialog again;
        QCOMPARE(again.size(), QSize(810, 620));
    }

    void pageShowsFindingsAndValues()
    {
        AIPreviewDialog dialog;
        dialog.setUnits(units());
        dialog.setText(QStringLiteral("// test\r\nweight ARMPW 0.5\r\nweight ARMPW 0.2\r\nplan hard\r\nlimit KBOT 3\r\n"));

        auto *summary = child<QPushButton>(&dialog, "cmdGameCheck");
        QCOMPARE(summary->text(), QStringLiteral("1 warning, 1 note"));
        QCOMPARE(child<QLabel>(&dialog, "lblCheckSummary")->text(), summary->text());
        auto *findings = child<QTreeWidget>(&dialog, "lstFindings");
        QCOMPARE(findings->topLevelItemCount(), 2);
        // Column 0 holds the 1-based line number, and column 1 holds the severity.
        QCOMPARE(findings->topLevelItem(0)->text(0), QStringLiteral("3"));
        QCOMPARE(findings->topLevelItem(0)->text(1), QStringLiteral("warning"));
        QCOMPARE(findings->topLevelItem(1)->text(0), QString());
        // No limit line: the game sets no limit, shown as "unlimited".
        QCOMPARE(gridRow(&dialog, 0), (QStringList{QStringLiteral("ARMPW"), QStringLiteral("50"),
                                                   QStringLiteral("unlimited"), QStringLiteral("50"),
                                                   QStringLiteral("unlimited"), QStringLiteral("50"),
                                                   QStringLiteral("3")}));

        // The summary opens the page.
        auto *pages = child<QTabWidget>(&dialog, "tabPages");
        // The text page is current before the click, so the later tab change comes from the click.
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("pageText"));
        dialog.show();
        // The mouse click only reaches the button once the dialog is shown and exposed.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(summary, Qt::LeftButton);
        QCOMPARE(pages->tabText(pages->currentIndex()), QStringLiteral("Game check"));

        // Clicking a finding selects its line in the text.
        const QRect rect = findings->visualItemRect(findings->topLevelItem(0));
        // The item's rectangle is in viewport coordinates, so the click goes to the viewport and
        // not to the tree itself.
        QTest::mouseClick(findings->viewport(), Qt::LeftButton, {}, rect.center());
        QCOMPARE(pages->currentWidget()->objectName(), QStringLiteral("pageText"));
        auto *text = child<QPlainTextEdit>(&dialog, "Text1");
        // The selection is the line's text without its CR LF. blockNumber 2 is zero-based, and it
        // matches the finding's 1-based line "3".
        QCOMPARE(text->textCursor().selectedText(), QStringLiteral("weight ARMPW 0.2"));
        QCOMPARE(text->textCursor().blockNumber(), 2);
    }

    // The check follows the user's edits (the typing delay ends in
    // refreshGameCheck, called here directly).
    void followsEdits()
    {
        AIPreviewDialog dialog;
        dialog.setUnits(units());
        dialog.setText(QStringLiteral("weight CORAK 0.5\n"));
        // One weight line matching CORAK by name gives 0.5, shown as 50.
        QCOMPARE(gridRow(&dialog, 1).value(1), QStringLiteral("50"));
        auto *text = child<QPlainTextEdit>(&dialog, "Text1");
        text->moveCursor(QTextCursor::Start);
        // Typed at the start, the new line comes first, giving "weight KBOT 0.5" then "weight
        // CORAK 0.5".
        QTest::keyClicks(text, QStringLiteral("weight KBOT 0.5"));
        QTest::keyClick(text, Qt::Key_Return);
        // The grid is read right after, so the check is rerun here rather than after the delay.
        dialog.refreshGameCheck();
        // CORAK matches both lines, by category and by name, giving 0.5 × 0.5 = 25. ARMPW matches
        // only the KBOT line, giving 50.
        QCOMPARE(gridRow(&dialog, 1).value(1), QStringLiteral("25"));
        QCOMPARE(gridRow(&dialog, 0).value(1), QStringLiteral("50"));
        QCOMPARE(dialog.gameCheck().summary(), QStringLiteral("1 note"));
    }

    // A file: the window opens on the game check of the file as the game
    // reads it (CR-only line ends included); the import's box offers it.
    void fileWindow()
    {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("rush.txt"));
        // Line ends are CR only, with no LF.
        TestSupport::writeFile(file, "weight ARMPW 0.5\rlimit ARMPW 2\r");
        UnitTable table(1);
        table[0].UnitName = QStringLiteral("ARMPW;");

        QString summary;
        QString page;
        // showGameCheckWindow blocks in a modal loop. A zero-delay timer fires inside that loop,
        // finds the active modal dialog, records what the test needs and rejects the dialog so the
        // call returns. If no modal dialog is found, the strings stay empty and the compares below
        // fail.
        QTimer::singleShot(0, TestSupport::testScope(), [&] {
            auto *dialog = qobject_cast<AIPreviewDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            summary = dialog->gameCheck().summary();
            page = child<QTabWidget>(dialog, "tabPages")->currentWidget()->objectName();
            QCOMPARE(dialog->proposedFileName(), QStringLiteral("rush.txt"));
            dialog->reject();
        });
        showGameCheckWindow(nullptr, file, table);
        // The values are compared only after the modal call has returned.
        QCOMPARE(summary, QStringLiteral("1 misdirection"));
        QCOMPARE(page, QStringLiteral("pageGameCheck"));

        // Emptying the log first leaves only this prompt in the next take.
        MessageBox::takeLog();
        // The queued No answers the prompt, so no timer is needed here.
        MessageBox::queueAnswer(QMessageBox::No);
        offerGameCheck(nullptr, file, table);
        // The prompt repeats the summary found above, after the file's name.
        QCOMPARE(MessageBox::takeLog(),
                 QStringList{QStringLiteral("Game check|rush.txt: 1 misdirection.\nOpen the game check?")});
    }
};

QTEST_MAIN(TestGameCheckPage)
#include "tst_gamecheckpage.moc"
