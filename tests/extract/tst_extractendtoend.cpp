// SPDX-License-Identifier: GPL-3.0-or-later
// From the game's archive to the AI file: the extraction window loads three
// units with their pictures, the main window restarts on them, the tiles show
// the 256-colour pictures in the archive's palette and a 24-bit one in its own
// colours, and the AI file lists the units.

#include "../pictures/pcxtestfiles.h"
#include "app/cli/cli.h"
#include "app/widgets/mainwindow.h"
#include "app/widgets/shell.h"
#include "common/settings.h"
#include "common/widgets/messagebox.h"
#include "editor/widgets/categoryview.h"
#include "editor/widgets/unittile.h"
#include "extract/core/hpiwriter.h"
#include "extract/widgets/unitextractdialog.h"
#include "support/testsupport.h"
#include "support/windowtest.h"
#include "unitdb/core/inifile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Tactiko;
using Tactiko::HpiWriter;
using TestSupport::readFile;
using TestSupport::unitFileText;

namespace {

struct GameUnit
{
    QString unitName, name, side, tedClass, description;
    int width, height; // of its picture
    QString rgbPicture = {}; // a 24-bit picture of tests/data/pictures instead of the pattern
};

const QList<GameUnit> kUnits = {
    { "ARMTANK", "Flash", "ARM", "TANK", "Fast Assault Tank", 6, 3 },
    { "CORTANK", "Instigator", "CORE", "TANK", "Light Assault Tank", 37, 21, "pillow-rgb-37x21" },
    { "ARMKBOT", "Peewee", "ARM", "KBOT", "Infantry Kbot", 5, 4 },
};

QString picturesData(const QString &name)
{
    return QStringLiteral(TACTIKO_TEST_DATA_DIR "/pictures/") + name;
}

/// The archive's palette: colour i is red i, green 3i mod 256, blue 255 - i,
/// unlike the palette each test picture carries itself.
QRgb paletteColour(int i)
{
    return qRgb(i, (3 * i) % 256, 255 - i);
}

QByteArray paletteFile()
{
    QByteArray pal;
    for (int i = 0; i < 256; ++i) {
        const QRgb c = paletteColour(i);
        pal += char(qRed(c));
        pal += char(qGreen(c));
        pal += char(qBlue(c));
        pal += char(0);
    }
    return pal;
}

} // namespace

class TestExtractEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { TestSupport::WindowTest::initTestCase(); }
    void init() { TestSupport::WindowTest::init(); }
    void cleanup() { TestSupport::WindowTest::cleanup(); }

    void gameToAiFile()
    {
        // The temporary folder and everything the test writes under it are removed when the test
        // returns.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The game folder is created here; the data folder is not, so the shell starts on a data
        // folder with no units.
        const QString game = dir.path() + "/Total Annihilation";
        const QString data = dir.path() + "/data";
        QDir().mkpath(game);

        // The unit files are stored with the writer's default compression and the unit pictures
        // with Lz77, so the extraction reads both kinds of entry.
        HpiWriter w;
        for (const GameUnit &u : kUnits) {
            QVERIFY(w.addFile(
                "units\\" + u.unitName + ".FBI", unitFileText(u.unitName, u.name, u.side, u.tedClass, u.description)));
            // A unit with no 24-bit picture gets the pattern picture of its own width and height;
            // the other unit gets the named .pcx file read from the test data.
            const QByteArray picture = u.rgbPicture.isEmpty() ? PcxTestFiles::patternPcx(u.width, u.height)
                                                              : readFile(picturesData(u.rgbPicture + ".pcx"));
            QVERIFY(w.addFile("unitpics\\" + u.unitName + ".PCX", picture, HpiWriter::Lz77));
        }
        // Besides the units, the archive holds the palette, a picture under bitmaps that shares
        // ARMKBOT's name but lies outside unitpics, and an animation file.
        QVERIFY(w.addFile("palettes\\PALETTE.PAL", paletteFile()));
        QVERIFY(w.addFile("bitmaps\\ARMKBOT.PCX", PcxTestFiles::patternPcx(9, 9)));
        QVERIFY(w.addFile("anims\\ARMTANK.GAF", "gaf"));
        // The archive is saved as TOTALA1.HPI, the name the dialog's original tick picks.
        QVERIFY(w.save(game + "/TOTALA1.HPI"));

        // No last profile, and a game folder preference that points at the temporary folder's root
        // rather than the game folder, so the check after the run shows that the extraction stored
        // the folder it actually used. The Ini cache is cleared so nothing read by an earlier test
        // is reused.
        Settings::set(Settings::Key::LastProfile, QString());
        Settings::set(Settings::Key::PreferencesTADir, QDir::toNativeSeparators(dir.path()));
        Ini::clearCache();

        // The program starts on an empty data folder, offers the extraction,
        // and the user loads the original units from the game folder.
        Shell shell { DataFolder(data) };
        QStringList calls;
        // Each hook stands in for a dialog and records its call in calls, so the order of the
        // calls can be checked after both starts.
        shell.hooks().startupChooser = [&calls](MainWindow &) {
            calls << "chooser";
            return true;
        };
        shell.hooks().aiProperties = [&calls](MainWindow &) { calls << "properties"; };
        // The extraction hook schedules the user's clicks before it shows the dialog. A zero-delay
        // timer fires only once an event loop runs, and by then the dialog shown below is the
        // active modal widget. The restart callback makes the shell start its main window a second
        // time.
        shell.hooks().unitExtraction = [&shell, &calls, game](MainWindow &window) {
            calls << "extraction";
            QTimer::singleShot(0, TestSupport::testScope(), [game] {
                auto *dialog = qobject_cast<UnitExtractDialog *>(QApplication::activeModalWidget());
                QVERIFY(dialog);
                QVERIFY(dialog->chooseFolder(game));
                dialog->findChild<QCheckBox *>("chkOriginal")->setChecked(true);
                dialog->findChild<QAction *>("Toolbar1Extract")->trigger();
            });
            showUnitExtraction(&window, shell.data(), [&shell] { shell.restart(); });
        };
        // The spy counts the first start and the start after the restart.
        QSignalSpy started(&shell, &Shell::mainWindowStarted);
        // This answer goes to the question about loading units, which the first start asks because
        // the data folder is empty.
        MessageBox::queueAnswer(QMessageBox::Yes);
        shell.start();
        // Events are pumped for at most 20 rounds until both starts are seen. Deferred deletes are
        // sent explicitly in each round because processEvents does not deliver them, so windows
        // closed with deleteLater are destroyed between rounds.
        for (int i = 0; i < 20 && started.count() < 2; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QCOMPARE(started.count(), 2);
        // The message log holds exactly the question and then the extraction summary, in that
        // order.
        const QStringList log = MessageBox::takeLog();
        QCOMPARE(log.value(0),
            QStringLiteral("Total Annihilation Tactiko|There were no units found. Would you like to load some "
                           "now ? "));
        QCOMPARE(log.size(), 2);
        QVERIFY2(log.at(1).startsWith("Extraction summary|Archives opened: 1 of 1\n"), qPrintable(log.at(1)));
        // The restarted window skips the chooser and asks for the AI's
        // properties, once: with no units the first start did not.
        QCOMPARE(calls, (QStringList { "chooser", "extraction", "properties" }));
        // After the run the preference holds the game folder itself, written with native
        // separators.
        QCOMPARE(Settings::get(Settings::Key::PreferencesTADir), QDir::toNativeSeparators(game));

        // The unit table of the restarted window.
        const QString units = data + "/units/";
        const QString pictures = data + "/unitpics/converted/";
        const UnitTable expected = {
            { 0, "0", "0", "KBOT;", "ARM;", 1, 1, "ARMKBOT;", pictures + "ARMKBOT.bmp", units + "ARMKBOT.FBI",
                "Infantry Kbot", "Peewee" },
            { 1, "0", "0", "TANK;", "ARM;", 1, 1, "ARMTANK;", pictures + "ARMTANK.bmp", units + "ARMTANK.FBI",
                "Fast Assault Tank", "Flash" },
            { 2, "0", "0", "TANK;", "CORE;", 1, 1, "CORTANK;", pictures + "CORTANK.bmp", units + "CORTANK.FBI",
                "Light Assault Tank", "Instigator" },
        };
        QCOMPARE(shell.table(), expected);
        MainWindow *window = shell.mainWindow();
        QVERIFY(window);
        // Two sides, ARM and CORE, come from the three units.
        QCOMPARE(window->raceList()->count(), 2);
        // After the conversion the unitpics folder holds no file at all: the extracted PCX
        // pictures are gone and only the converted subfolder remains.
        QVERIFY(!QFileInfo::exists(data + "/unitpics/ARMKBOT.PCX"));
        QCOMPARE(QDir(data + "/unitpics").entryList(QDir::Files), QStringList());

        // Each unit's tile shows its picture in the archive's colours.
        CategoryView *view = window->categoryView();
        for (const GameUnit &u : kUnits) {
            QCOMPARE(view->chooseCategory(u.side, u.tedClass), 1);
            QCOMPARE(view->tile(0)->unitName, u.unitName + ";");
            QVERIFY(view->tile(0)->hasPicture);
            // The picture area is compared pixel by pixel over the unit's width and height only.
            const QImage image = view->pictureAreaImage(0);
            const QByteArray rgb
                = u.rgbPicture.isEmpty() ? QByteArray() : readFile(picturesData(u.rgbPicture + ".rgb"));
            for (int y = 0; y < u.height; ++y) {
                for (int x = 0; x < u.width; ++x) {
                    // Three bytes per pixel in row order; for CORTANK, x 2 and y 1 gives (1 × 37 +
                    // 2) × 3 = 117.
                    const qsizetype at = (qsizetype(y) * u.width + x) * 3;
                    // A pattern picture is expected in the archive's palette, not in the palette
                    // the PCX carries. The 24-bit picture is expected in the colours of its .rgb
                    // file.
                    const QRgb expected = rgb.isEmpty() ? paletteColour(PcxTestFiles::patternPixel(x, y))
                                                        : qRgb(uchar(rgb[at]), uchar(rgb[at + 1]), uchar(rgb[at + 2]));
                    QVERIFY2(image.pixel(x, y) == expected,
                        qPrintable(QStringLiteral("%1 at %2,%3").arg(u.unitName).arg(x).arg(y)));
                }
            }
        }

        // The AI file of the new units.
        const QString aiFile = dir.path() + "/mine.txt";
        // The command-line export runs on the same data folder. It must return 0 and write nothing
        // to the error stream.
        QString out, err;
        QTextStream outStream(&out), errStream(&err);
        QCOMPARE(Cli::run({ "tactiko", "--data-dir", data, "export-ai", aiFile, "--easy" }, outStream, errStream), 0);
        QCOMPARE(err, QString());
        const QByteArray text = readFile(aiFile);
        QVERIFY(text.startsWith("// ---Created By Tactiko 2.5--- \\\\\r\n"));
        // CORE has no KBOT: no heading for it there.
        const QByteArray blocks = "\r\n\r\n// ARM\r\n\r\n"
                                  "\r\n// KBOT\r\nKEY ARMKBOT 0\r\n"
                                  "\r\n// TANK\r\nKEY ARMTANK 0\r\n"
                                  "\r\n\r\n// CORE\r\n\r\n"
                                  "\r\n// TANK\r\nKEY CORTANK 0\r\n";
        // The file ends with the weights section, then a plan line set by --easy, then the limits
        // section. Both sections are the same blocks with KEY replaced by weight or limit.
        const QByteArray sections = "// **Weights for all units** \\\\\r\n\r\n"
            + QByteArray(blocks).replace("KEY", "weight") + "\r\nplan easy\r\n\r\n"
            + QByteArray(blocks).replace("KEY", "limit") + "\r\n";
        // The sections must come after the header, so their start index is above 0; everything
        // from there to the end of the file must match exactly.
        const qsizetype start = text.indexOf("// **Weights");
        QVERIFY(start > 0);
        QCOMPARE(text.mid(start), sections);
    }
};

QTEST_MAIN(TestExtractEndToEnd)
#include "tst_extractendtoend.moc"
