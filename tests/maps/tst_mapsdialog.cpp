// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/widgets/filedialog.h"
#include "mapfixture.h"
#include "maps/widgets/mapsdialog.h"
#include "support/testsupport.h"
#include "support/windowtest.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace Tactiko;

// Drives MapsDialog over the fixture folder: the table it shows, its filter, its sorting, the
// profile label and list, choosing another folder, and the soundness of its models. WindowTest's
// hooks wrap the run and each test function.
class TestMapsDialog : public QObject
{
    Q_OBJECT

private:
    // Built once in initTestCase and shared by every test function, each of which makes its own
    // dialog.
    QTemporaryDir m_dir;
    QString game() const { return m_dir.filePath("game"); }

    // Reads the display text through tableModel(), the model the view shows, so the result follows
    // the current filter and sort.
    static QStringList column(const MapsDialog &dialog, int column)
    {
        QStringList values;
        const QAbstractItemModel *model = dialog.tableModel();
        for (int r = 0; r < model->rowCount(); ++r)
            values.append(model->index(r, column).data().toString());
        return values;
    }

    // Selects the first shown row whose map and schema are as given.
    static bool select(MapsDialog &dialog, const QString &map, const QString &schema)
    {
        // Rows are searched in the shown, filtered and sorted model, so the index chosen is the
        // one the view holds. Setting it as the view's current index selects the row as a user
        // would.
        const QAbstractItemModel *model = dialog.tableModel();
        for (int r = 0; r < model->rowCount(); ++r) {
            if (model->index(r, MapsDialog::MapColumn).data() == map
                && model->index(r, MapsDialog::SchemaColumn).data() == schema) {
                dialog.findChild<QTableView *>("tblMaps")->setCurrentIndex(model->index(r, 0));
                return true;
            }
        }
        return false;
    }

private slots:
    void initTestCase()
    {
        // WindowTest's setup runs before the fixture is built; init and cleanup just forward to
        // its per-test hooks.
        TestSupport::WindowTest::initTestCase();
        MapFixture::build(game());
    }
    void init() { TestSupport::WindowTest::init(); }
    void cleanup() { TestSupport::WindowTest::cleanup(); }

    void showsTheScan()
    {
        MapsDialog dialog;
        // Setting the folder fills the table at once. Rows come in the scan's order, and map names
        // carry the same archive or "loose, wins" note as the command-line text.
        dialog.setGameFolder(game());
        QCOMPARE(column(dialog, MapsDialog::MapColumn),
            (QStringList { "Island", "Island", "Lost", "Metal Heck (totala1.hpi)", "Metal Heck (totala1.hpi)",
                "Metal Heck (rev31.gp3)", "metal heck (loose, wins)" }));
        QCOMPARE(column(dialog, MapsDialog::ProfileColumn),
            (QStringList { "loose", "(none)", "Missng", "default", "Metal", "DEFAULT", "default" }));
        QCOMPARE(column(dialog, MapsDialog::FoundColumn),
            (QStringList { "loose", "none, falls back to default", "none, falls back to default", "rev31.gp3", "aa.ufo",
                "rev31.gp3", "rev31.gp3" }));
        // A missing profile stands out.
        const QModelIndex lost = dialog.tableModel()->index(2, MapsDialog::FoundColumn);
        // Only a found cell whose profile is missing turns red and gets an icon. Row 0 (Island,
        // found loose) has no foreground colour at all.
        QCOMPARE(lost.data(Qt::ForegroundRole).value<QBrush>().color(), QColor(Qt::red));
        QVERIFY(!lost.data(Qt::DecorationRole).isNull());
        QVERIFY(dialog.tableModel()->index(0, MapsDialog::FoundColumn).data(Qt::ForegroundRole).isNull());
        const QString summary = dialog.findChild<QLabel *>("lblSummary")->text();
        // The summary counts maps by name regardless of case: Island, Lost and Metal Heck make 3.
        // The 7 schemas are the 7 rows, and 2 of them fall back (Island's Network 2 and Lost). It
        // then lists the two files that could not be read.
        QVERIFY2(summary.startsWith("3 maps, 7 schemas; 2 fall back to default.\nNot read (2):\nCannot read "),
            qPrintable(summary));
    }

    void filter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("maps");
        // The filter ignores case and matches the map, profile and found columns. "METAL HECK"
        // catches all four copies, including the lower-case loose one.
        QTest::newRow("map, any case") << "METAL HECK"
                                       << QStringList { "Metal Heck (totala1.hpi)", "Metal Heck (totala1.hpi)",
                                              "Metal Heck (rev31.gp3)", "metal heck (loose, wins)" };
        QTest::newRow("profile") << "missng" << QStringList { "Lost" };
        QTest::newRow("where found") << "aa.ufo" << QStringList { "Metal Heck (totala1.hpi)" };
        // "falls back" matches the shown found text, not the null value behind it, and so picks
        // Island and Lost.
        QTest::newRow("falls back") << "falls back" << QStringList { "Island", "Lost" };
        QTest::newRow("nothing") << "xyz" << QStringList {};
    }
    void filter()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, maps);
        MapsDialog dialog;
        dialog.setGameFolder(game());
        // keyClicks types one character at a time, so the filter is applied after each key; only
        // the result after the last key is checked.
        QTest::keyClicks(dialog.findChild<QLineEdit *>("txtFilter"), text);
        QCOMPARE(column(dialog, MapsDialog::MapColumn), maps);
    }

    void sortsByProfile()
    {
        MapsDialog dialog;
        dialog.setGameFolder(game());
        // Profiles are compared lower-cased because the sort ignores case, which leaves the order
        // of "default" and "DEFAULT" among themselves open.
        dialog.findChild<QTableView *>("tblMaps")->sortByColumn(MapsDialog::ProfileColumn, Qt::AscendingOrder);
        QStringList profiles = column(dialog, MapsDialog::ProfileColumn);
        for (QString &p : profiles)
            p = p.toLower();
        // "(none)" sorts first because "(" comes before any letter.
        QCOMPARE(profiles, (QStringList { "(none)", "default", "default", "default", "loose", "metal", "missng" }));
        dialog.findChild<QTableView *>("tblMaps")->sortByColumn(MapsDialog::MapColumn, Qt::DescendingOrder);
        const QStringList maps = column(dialog, MapsDialog::MapColumn);
        // This also shows the map sort ignores case. Sorted without regard to case, "metal heck
        // (loose" comes before "metal heck (totala1", so descending puts totala1 first. A
        // case-sensitive sort would put the lower-case "metal heck" first.
        QCOMPARE(maps.first(), QStringLiteral("Metal Heck (totala1.hpi)"));
        QCOMPARE(maps.last(), QStringLiteral("Island"));
    }

    void profilesMaps_data()
    {
        QTest::addColumn<QString>("map");
        QTest::addColumn<QString>("schema");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("lines");
        // The label names the profile as the selected row writes it and where it was found. The
        // list holds every schema whose profile matches without regard to case, so "default" and
        // "DEFAULT" come together.
        QTest::newRow("default, any case")
            << "Metal Heck (totala1.hpi)"
            << "Network 1"
            << "Maps that use the profile default (rev31.gp3):"
            << QStringList { "Metal Heck (totala1.hpi): Network 1", "Metal Heck (rev31.gp3): Network 1",
                   "metal heck (loose, wins): Network 1" };
        QTest::newRow("missing") << "Lost"
                                 << "Network 1"
                                 << "Maps that use the profile Missng (none, falls back to default):"
                                 << QStringList { "Lost: Network 1" };
        // A schema naming no profile is grouped with the other schemas naming none, all shown as
        // "(none)".
        QTest::newRow("none named") << "Island"
                                    << "Network 2"
                                    << "Maps that use the profile (none) (none, falls back to default):"
                                    << QStringList { "Island: Network 2" };
    }
    void profilesMaps()
    {
        QFETCH(QString, map);
        QFETCH(QString, schema);
        QFETCH(QString, label);
        QFETCH(QStringList, lines);
        MapsDialog dialog;
        dialog.setGameFolder(game());
        // With no row selected the list is empty.
        QVERIFY(dialog.profileMaps().isEmpty());
        // Sorted otherwise, the list is the same.
        dialog.findChild<QTableView *>("tblMaps")->sortByColumn(MapsDialog::FoundColumn, Qt::DescendingOrder);
        QVERIFY(select(dialog, map, schema));
        QCOMPARE(dialog.findChild<QLabel *>("lblProfile")->text(), label);
        QCOMPARE(dialog.profileMaps(), lines);
    }

    void choosesAnotherFolder()
    {
        MapsDialog dialog;
        dialog.setGameFolder(game());
        // Empties FileDialog's log of any earlier entries, so the next takeLog holds only the
        // prompt chooseFolder shows.
        FileDialog::takeLog();
        // Cancelled: the same folder.
        dialog.chooseFolder();
        // The logged prompt starts in the current game folder. Nothing was queued, so the dialog
        // gets no answer and keeps its folder.
        QCOMPARE(FileDialog::takeLog(), QStringList { "Choose the game folder|" + game() + "|" });
        QCOMPARE(dialog.gameFolder(), game());

        const QString other = m_dir.filePath("other");
        // The new folder holds one loose map whose profile "missions" exists nowhere, so its
        // schema falls back.
        TestSupport::writeFile(other + "/maps/Solo.ota", MapFixture::ota("Solo", { "Easy=missions" }));
        // The queued name answers the next folder prompt; clicking cmdChoose then asks, gets this
        // folder and rescans.
        FileDialog::queueFileName(other);
        dialog.findChild<QPushButton *>("cmdChoose")->click();
        QCOMPARE(dialog.gameFolder(), other);
        QCOMPARE(dialog.findChild<QLabel *>("lblGameFolder")->text(), QDir::toNativeSeparators(other));
        QCOMPARE(column(dialog, MapsDialog::MapColumn), QStringList { "Solo" });
        QCOMPARE(column(dialog, MapsDialog::FoundColumn), QStringList { "none, falls back to default" });
    }

    // The table's model and its filter stay sound through scans, filtering,
    // sorting and a scan that finds nothing.
    void modelsPassTheModelTester()
    {
        MapsDialog dialog;
        // The tester is attached to both the source model and the filter before the first scan, so
        // each change below is checked as it happens.
        TestSupport::testModel(dialog.tableModel()->sourceModel());
        TestSupport::testModel(dialog.tableModel());
        dialog.setGameFolder(game());
        QCOMPARE(dialog.tableModel()->rowCount(), 7);
        auto *filter = dialog.findChild<QLineEdit *>("txtFilter");
        QTest::keyClicks(filter, "METAL HECK");
        QCOMPARE(dialog.tableModel()->rowCount(), 4);
        dialog.findChild<QTableView *>("tblMaps")->sortByColumn(MapsDialog::ProfileColumn, Qt::DescendingOrder);
        // A selection is held while the filter is cleared and the folder is scanned again.
        QVERIFY(select(dialog, "Metal Heck (rev31.gp3)", "Network 1"));
        filter->clear();
        QCOMPARE(dialog.tableModel()->rowCount(), 7);
        // Scanning the same folder again replaces the rows, and the count stays at 7.
        dialog.setGameFolder(game());
        QCOMPARE(dialog.tableModel()->rowCount(), 7);
        const QString empty = m_dir.filePath("empty");
        QVERIFY(QDir().mkpath(empty));
        // A folder with no files empties the table; the scan after it fills the table again.
        dialog.setGameFolder(empty);
        QCOMPARE(dialog.tableModel()->rowCount(), 0);
        dialog.setGameFolder(game());
        QCOMPARE(dialog.tableModel()->rowCount(), 7);
    }
};

QTEST_MAIN(TestMapsDialog)
#include "tst_mapsdialog.moc"
