// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/cli.h"
#include "app/core/demo.h"
#include "app/widgets/mainwindow.h"
#include "app/widgets/shell.h"
#include "common/settings.h"
#include "common/widgets/messagebox.h"
#include "editor/widgets/categoryview.h"
#include "editor/widgets/unittile.h"
#include "support/testsupport.h"
#include "support/windowtest.h"

#include <QComboBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

using namespace Tactiko;

// Qt Test case that unpacks the bundled demo archive into a temporary folder and checks it three
// ways: the window, the command-line export, and the packaging files.
class TestDemo : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::WindowTest::initTestCase(); }
    void init() { TestSupport::WindowTest::init(); }
    void cleanup() { TestSupport::WindowTest::cleanup(); }

    void demoFolderOpensEveryCategoryAndExports()
    {
        QTemporaryDir dir;
        QString error;
        // prepareDemo unpacks the archive bytes under dir. When the returned folder is invalid,
        // error holds the reason and is printed by QVERIFY2.
        const DataFolder data = prepareDemo(dir.path(), TestSupport::readFile(TACTIKO_DEMO_ARCHIVE), &error);
        QVERIFY2(data.isValid(), qPrintable(error));

        Shell shell(data);
        shell.hooks().startupChooser = [](MainWindow &) { return true; };
        shell.start();
        MainWindow *w = shell.mainWindow();
        // The demo holds two races and 30 units in total.
        QCOMPARE(w->raceList()->count(), 2);
        QCOMPARE(shell.table().size(), 30);

        int tiles = 0, withPicture = 0, categories = 0;
        QStringList names;
        // Each race is chosen and raceChosen is called explicitly, then each category is selected
        // in turn and its tiles are counted. A total of 30 tiles against a 30-unit table means
        // each unit is shown in exactly one category.
        for (int r = 0; r < w->raceList()->count(); ++r) {
            w->raceList()->setCurrentIndex(r);
            w->raceChosen();
            QTreeWidget *list = w->categoryList();
            for (int c = 0; c < list->topLevelItemCount(); ++c) {
                list->setCurrentItem(list->topLevelItem(c));
                ++categories;
                CategoryView *view = w->categoryView();
                for (int t = 0; t < view->tileCount(); ++t) {
                    ++tiles;
                    withPicture += view->tile(t)->hasPicture ? 1 : 0;
                    names.append(view->tile(t)->unitName);
                }
            }
        }
        QVERIFY(categories >= 6);
        QCOMPARE(tiles, 30);
        QCOMPARE(withPicture, 29); // one demo unit ships without a picture
        QVERIFY(names.contains("BRUGNAT;"));
        // The demo unit written without a description got the stand-in text.
        for (const UnitRecord &r : shell.table()) {
            if (r.UnitName == QLatin1String("BRUGNAT;"))
                QCOMPARE(r.Description, QStringLiteral("No Description Found"));
        }
    }

    // Every demo unit that counts as included: BRUTOWER, without a picture,
    // only when such units are unlocked.
    void exportListsEveryDemoUnit_data()
    {
        QTest::addColumn<bool>("unlocked");
        QTest::addColumn<int>("lines");
        QTest::newRow("locked") << false << 29;
        QTest::newRow("unlocked") << true << 30;
    }

    void exportListsEveryDemoUnit()
    {
        QFETCH(bool, unlocked);
        QFETCH(int, lines);
        QTemporaryDir dir;
        const DataFolder data = prepareDemo(dir.path(), TestSupport::readFile(TACTIKO_DEMO_ARCHIVE));
        QVERIFY(data.isValid());
        // This setting decides whether unselectable units such as BRUTOWER are exported. With it
        // locked the export has 29 unit lines, and unlocked it has 30.
        QVERIFY(Settings::set(Settings::Key::OverrideUnselectable, unlocked ? "1" : "0"));
        QString out, err;
        QTextStream os(&out), es(&err);
        // "-" as the output target sends the export to the os stream, so the text is read from
        // out.
        const int code = Cli::run({ "tactiko", "--data-dir", data.root(), "export-ai", "-", "--easy", "--author", "a",
                                      "--contact", "c", "--description", "d" },
            os, es);
        // The setting is reset before the checks, because a failing QCOMPARE returns at once and
        // would otherwise leave it set for later tests.
        Settings::set(Settings::Key::OverrideUnselectable, "0");
        QCOMPARE(code, 0);
        os.flush();
        int unitLines = 0;
        // The export lines end in "\r\n". Only lines starting with "weight AUR" or "weight BRU"
        // are counted as unit lines.
        for (const QString &line : out.split("\r\n")) {
            if (line.startsWith("weight AUR") || line.startsWith("weight BRU"))
                ++unitLines;
        }
        QCOMPARE(unitLines, lines);
        // The trailing space limits the match to BRUTOWER itself rather than any longer name
        // starting with it.
        QCOMPARE(out.contains("weight BRUTOWER "), unlocked);
        QVERIFY(out.contains("weight AURSTEP 0"));
    }

    // Runs whichever of the two validators is found on PATH and skips only when neither is. Each
    // must exit with 0, and its standard output is shown on failure.
    void desktopFilesValidate()
    {
        const QString desktop = QStringLiteral(TACTIKO_SOURCE_DIR "/src/app/packaging/io.github.tactiko.Tactiko.desktop");
        const QString metainfo = QStringLiteral(TACTIKO_SOURCE_DIR "/src/app/packaging/io.github.tactiko.Tactiko.metainfo.xml");
        const QString validate = QStandardPaths::findExecutable("desktop-file-validate");
        const QString appstream = QStandardPaths::findExecutable("appstreamcli");
        if (validate.isEmpty() && appstream.isEmpty())
            QSKIP("desktop-file-validate and appstreamcli are not installed");
        if (!validate.isEmpty()) {
            QProcess p;
            p.start(validate, {desktop});
            QVERIFY(p.waitForFinished());
            QVERIFY2(p.exitCode() == 0, p.readAllStandardOutput().constData());
        }
        if (!appstream.isEmpty()) {
            QProcess p;
            p.start(appstream, {"validate", "--no-net", metainfo});
            QVERIFY(p.waitForFinished());
            QVERIFY2(p.exitCode() == 0, p.readAllStandardOutput().constData());
        }
    }
};

// Creates the application and runs each private slot as a test, with init and cleanup around each.
QTEST_MAIN(TestDemo)
#include "tst_demo.moc"
