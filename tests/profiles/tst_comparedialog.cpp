// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/widgets/messagebox.h"
#include "profiles/widgets/comparedialog.h"
#include "support/testsupport.h"
#include "support/windowtest.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace Tactiko;
using TestSupport::writeFile;

namespace {

// Builds one unit section in UnitInfo.dat form, with the name in brackets, Weight, Limit, BuildMe
// and IncludeMe, and CRLF line ends. Limit defaults to 0.
QByteArray unit(const char *name, const char *weight, const char *limit = "0")
{
    return QByteArray("[") + name + ";]\r\nWeight=" + weight + "\r\nLimit=" + limit
        + "\r\nBuildMe=1\r\nIncludeMe=1\r\n";
}

} // namespace

// Each test gets a fresh folder with three units in UnitInfo.dat and one profile, Rush, that
// changes ARMBULL and leaves out CORAK.
class TestCompareDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    UnitTable m_table;

private slots:
    void initTestCase() { TestSupport::WindowTest::initTestCase(); }
    void init()
    {
        TestSupport::WindowTest::init();
        m_dir = TestSupport::temporaryFolder();
        writeFile(m_dir->path() + "/UnitInfo.dat", unit("ARMBULL", "5") + unit("ARMFLASH", "10") + unit("CORAK", "3"));
        // ARMBULL differs in weight (8 against 5) and limit (2 against 0), ARMFLASH is the same,
        // and CORAK is missing. So exactly 2 units differ.
        writeFile(m_dir->path() + "/profiles/Rush.dat", unit("ARMBULL", "8", "2") + unit("ARMFLASH", "10"));
    }
    void cleanup() { TestSupport::WindowTest::cleanup(); }

    void currentIsTheDefaultLeftSide()
    {
        CompareDialog dialog(DataFolder(m_dir->path()), m_table, {});
        QCOMPARE(dialog.leftSide()->currentText(), QString("current"));
        // Rush is the only profile written, and the right side shows it under the profile: prefix.
        QCOMPARE(dialog.rightSide()->currentText(), QString("profile:Rush"));
    }

    void showsDifferingUnitsSideBySide()
    {
        CompareDialog dialog(DataFolder(m_dir->path()), m_table, {});
        QVERIFY(dialog.compare());
        QTableWidget *t = dialog.table();
        QCOMPARE(t->rowCount(), 2);
        QStringList headers;
        for (int c = 0; c < t->columnCount(); ++c)
            headers << t->horizontalHeaderItem(c)->text();
        QCOMPARE(headers,
            (QStringList { "Unit", "Weight (left)", "Weight (right)", "Limit (left)", "Limit (right)", "Present (left)",
                "Present (right)" }));
        QCOMPARE(t->item(0, 0)->text(), QString("ARMBULL"));
        // Weights are shown divided by 10, so a stored 5 appears as 0.5.
        QCOMPARE(t->item(0, 1)->text(), QString("0.5"));
        QCOMPARE(t->item(0, 2)->text(), QString("0.8"));
        QCOMPARE(t->item(0, 4)->text(), QString("2"));
        // Qt::UserRole is true on a cell whose value differs between the two sides.
        QVERIFY(t->item(0, 1)->data(Qt::UserRole).toBool());
        // The presence cells stay empty for a unit found on both sides.
        QVERIFY(!t->item(0, 5)); // ARMBULL is on both sides
        QCOMPARE(t->item(1, 0)->text(), QString("CORAK"));
        // CORAK is only in UnitInfo.dat, so it is present on the left and absent on the right.
        QCOMPARE(t->item(1, 5)->text(), QString("yes"));
        QCOMPARE(t->item(1, 6)->text(), QString("no"));
        QCOMPARE(dialog.count()->text(), QString("2 units differ"));

        // The filter matches CORAK whatever the case and hides ARMBULL, and the count then shows
        // shown-of-total.
        dialog.filter()->setText("cor");
        QVERIFY(t->isRowHidden(0));
        QVERIFY(!t->isRowHidden(1));
        QCOMPARE(dialog.count()->text(), QString("1 of 2 units differ"));
    }

    void doubleClickAsksForTheTile()
    {
        CompareDialog dialog(DataFolder(m_dir->path()), m_table, {});
        QVERIFY(dialog.compare());
        QSignalSpy spy(&dialog, &CompareDialog::unitActivated);
        // Emitting the table's signal reaches the dialog's handler without a mouse event. Any cell
        // in row 1 gives CORAK.
        emit dialog.table()->cellDoubleClicked(1, 2);
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.first().first().toString(), QString("CORAK"));
    }

    void unreadableSideIsReported()
    {
        CompareDialog dialog(DataFolder(m_dir->path()), m_table, {});
        dialog.rightSide()->setEditText("profile:Nobody");
        // Emptying the log first means the count below covers only what compare() reports.
        MessageBox::takeLog();
        QVERIFY(!dialog.compare());
        QCOMPARE(MessageBox::takeLog().size(), 1);
        // A side that cannot be read leaves the table empty.
        QCOMPARE(dialog.table()->rowCount(), 0);
    }
};

QTEST_MAIN(TestCompareDialog)
#include "tst_comparedialog.moc"
