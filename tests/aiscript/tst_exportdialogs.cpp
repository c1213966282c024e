#include "aiscript/widgets/aipreviewdialog.h"
#include "aiscript/widgets/aiprogressdialog.h"
#include "aiscript/widgets/exportcommand.h"
#include "aiscript/widgets/exportoptionsdialog.h"
#include "app/cli/cli.h"
#include "common/settings.h"
#include "common/widgets/filedialog.h"
#include "common/widgets/messagebox.h"
#include "profiles/widgets/aipropertiesdialog.h"
#include "support/testsupport.h"
#include "unitdb/core/categories.h"
#include "unitdb/core/inifile.h"
#include "unitdb/core/races.h"
#include "unitdb/core/unittable.h"

#include <QApplication>
#include <QCheckBox>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Tactiko;
using TestSupport::copyTree;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

const QString kFixture = QStringLiteral(TACTIKO_TEST_DATA_DIR "/aiscript/datafolder");
const QString kTitle = QStringLiteral("Total Annihilation Tactiko|");

// Runs `act` on the modal dialog of type T as soon as it is the active modal
// window; until then it looks again whenever the event loop runs.
template <typename T>
void whenModal(std::function<void(T *)> act, int attemptsLeft = 100000)
{
    QTimer::singleShot(0, [act, attemptsLeft] {
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget()))
            act(dialog);
        else if (attemptsLeft > 0)
            whenModal<T>(act, attemptsLeft - 1);
        else
            qWarning("the expected dialog never came up");
    });
}

template <typename T>
T *child(QWidget *dialog, const char *name)
{
    T *w = dialog->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qWarning("no control %s", name);
    return w;
}

void click(QWidget *dialog, const char *button)
{
    child<QPushButton>(dialog, button)->click();
}

void setText(QWidget *dialog, const char *box, const QString &text)
{
    child<QLineEdit>(dialog, box)->setText(text);
}

// The bytes of an AI file without its date line.
QByteArray withoutDateLine(QByteArray bytes)
{
    const qsizetype first = bytes.indexOf('\n');
    const qsizetype second = bytes.indexOf('\n', first + 1);
    return first < 0 || second < 0 ? bytes : bytes.remove(first + 1, second - first);
}

} // namespace

class TestExportDialogs : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_data;

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        MessageBox::setTestMode(true);
        FileDialog::setTestMode(true);
    }

    void init()
    {
        QFile::remove(Settings::storeFile(Settings::sharedApplication()));
        QFile::remove(Settings::storeFile(Settings::executableApplication()));
        Ini::clearCache();
        MessageBox::setTestMode(true);
        FileDialog::setTestMode(true);
        m_data = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-')
                                + QString::fromLatin1(QTest::currentDataTag()));
        copyTree(kFixture, m_data);
    }

    void optionsDialog()
    {
        const QString unitInfo = m_data + QStringLiteral("/UnitInfo.dat");
        QWidget main;
        ExportOptionsDialog dialog(unitInfo, &main);
        // Created with the stored global weights, unticked, boxes disabled.
        QCOMPARE(child<QLineEdit>(&dialog, "Text1")->text(), QStringLiteral("1"));
        QCOMPARE(child<QLineEdit>(&dialog, "Text11")->text(), QStringLiteral("5"));
        QVERIFY(!child<QLineEdit>(&dialog, "Text1")->isEnabled());
        QVERIFY(child<QCheckBox>(&dialog, "Check4")->isChecked());
        QVERIFY(!child<QCheckBox>(&dialog, "Check4")->isEnabled());

        // OK with no plan: the warning, the dialog stays, the weights are
        // stored all the same (Arm typed while Check5 was ticked). What the
        // dialog shows is checked once it has closed, so that a failed check
        // cannot leave it open.
        bool boxEnabledByCheck5 = false;
        QStringList warnings;
        bool stayedOpen = false;
        whenModal<ExportOptionsDialog>([&](ExportOptionsDialog *d) {
            child<QCheckBox>(d, "Check5")->setChecked(true);
            boxEnabledByCheck5 = child<QLineEdit>(d, "Text1")->isEnabled();
            setText(d, "Text1", QStringLiteral("7"));
            child<QCheckBox>(d, "Check5")->setChecked(false);
            click(d, "Command1");
            warnings = MessageBox::takeLog();
            stayedOpen = d->isVisible();
            child<QCheckBox>(d, "Check2")->setChecked(true);
            click(d, "Command1");
        });
        QVERIFY(dialog.ask());
        QVERIFY(boxEnabledByCheck5);
        QCOMPARE(warnings, QStringList{kTitle + QStringLiteral("You must select at least one difficulty level")});
        QVERIFY(stayedOpen);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(Ini::read(unitInfo, QStringLiteral("AdvancedWeights"), QStringLiteral("Arm")), QStringLiteral("7"));
        const ExportOptions o = dialog.options();
        QVERIFY(!o.Easy && o.Medium && !o.Hard);
        QVERIFY(!o.IncludeAdditionalWeights);
        QCOMPARE(o.weights.Arm, QStringLiteral("7"));

        // The next export finds the ticks as they were; Cancel.
        QList<bool> ticks;
        whenModal<ExportOptionsDialog>([&ticks](ExportOptionsDialog *d) {
            for (const char *box : {"Check1", "Check2", "Check3", "Check5"})
                ticks.append(child<QCheckBox>(d, box)->isChecked());
            click(d, "Command2");
        });
        QVERIFY(!dialog.ask());
        QCOMPARE(ticks, (QList<bool>{false, true, false, false}));
        QCOMPARE(MessageBox::takeLog(), QStringList());
    }

    void propertiesRefused_data()
    {
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("message");
        const QString required = QStringLiteral("You must enter the requested information");
        const QString prefix = QStringLiteral("The AI name \"%1\" cannot be used, because it is also the name of the "
                                              "profile file: %2.");
        QTest::newRow("empty description") << QStringList{QStringLiteral("Blitz"), QString(), QStringLiteral("A"),
                                                          QStringLiteral("C")}
                                           << required;
        QTest::newRow("empty name") << QStringList{QString(), QStringLiteral("D"), QStringLiteral("A"),
                                                   QStringLiteral("C")}
                                    << required;
        QTest::newRow("blank name") << QStringList{QStringLiteral("  "), QStringLiteral("D"), QStringLiteral("A"),
                                                   QStringLiteral("C")}
                                    << prefix.arg(QStringLiteral("  "), QStringLiteral("the name is empty"));
        QTest::newRow("path") << QStringList{QStringLiteral("../Blitz"), QStringLiteral("D"), QStringLiteral("A"),
                                             QStringLiteral("C")}
                              << prefix.arg(QStringLiteral("../Blitz"),
                                            QStringLiteral("the name holds the character \"/\", which cannot stand "
                                                           "in a file name"));
        QTest::newRow("parent") << QStringList{QStringLiteral(".."), QStringLiteral("D"), QStringLiteral("A"),
                                               QStringLiteral("C")}
                                << prefix.arg(QStringLiteral(".."), QStringLiteral("\"..\" is not a name"));
        QTest::newRow("control character")
            << QStringList{QStringLiteral("Bl\x01itz"), QStringLiteral("D"), QStringLiteral("A"), QStringLiteral("C")}
            << prefix.arg(QStringLiteral("Bl\x01itz"), QStringLiteral("the name holds the character \"\\x01\", which "
                                                                       "cannot stand in a file name"));
#ifdef Q_OS_WIN
        QTest::newRow("refused character")
            << QStringList{QStringLiteral("Blitz?"), QStringLiteral("D"), QStringLiteral("A"), QStringLiteral("C")}
            << prefix.arg(QStringLiteral("Blitz?"), QStringLiteral("the name holds the character \"?\", which "
                                                                   "cannot stand in a file name"));
#endif
    }

    // Nothing is stored and the dialog stays open.
    void propertiesRefused()
    {
        QFETCH(QStringList, boxes);
        QFETCH(QString, message);
        const QString unitInfo = m_data + QStringLiteral("/UnitInfo.dat");
        const QByteArray before = readFile(unitInfo);
        AIState state;
        AIPropertiesDialog dialog(DataFolder(m_data), state);
        int changed = 0;
        dialog.profilesChanged = [&changed] { ++changed; };
        dialog.show();
        for (int i = 0; i < 4; ++i)
            setText(&dialog, QStringLiteral("Text%1").arg(i + 1).toLatin1().constData(), boxes[i]);
        click(&dialog, "Command1");
        QCOMPARE(MessageBox::takeLog(), QStringList{kTitle + message});
        QVERIFY(dialog.isVisible());
        QCOMPARE(readFile(unitInfo), before);
        QCOMPARE(changed, 0);
        QCOMPARE(state.AIName, QString());
        QVERIFY(!QFileInfo::exists(m_data + QStringLiteral("/profiles")));
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QString());
        // Esc does not close it either.
        dialog.reject();
        QVERIFY(dialog.isVisible());
    }

    void propertiesConfirmed()
    {
        const QString unitInfo = m_data + QStringLiteral("/UnitInfo.dat");
        AIState state;
        AIPropertiesDialog dialog(DataFolder(m_data), state);
        int changed = 0;
        dialog.profilesChanged = [&changed] { ++changed; };
        dialog.show();
        // Filled from the store.
        QCOMPARE(child<QLineEdit>(&dialog, "Text1")->text(), QStringLiteral("Blitz"));
        QCOMPARE(child<QLineEdit>(&dialog, "Text4")->text(), QStringLiteral("alice@example.org"));
        QVERIFY(!child<QLabel>(&dialog, "lblWrapHint")->isVisible());
        setText(&dialog, "Text2", QStringLiteral("word ").repeated(20));
        QVERIFY(child<QLabel>(&dialog, "lblWrapHint")->isVisible());
        setText(&dialog, "Text1", QStringLiteral("Rush"));
        setText(&dialog, "Text2", QStringLiteral("Early rush"));
        QVERIFY(!child<QLabel>(&dialog, "lblWrapHint")->isVisible());

        click(&dialog, "Command1");
        QCOMPARE(MessageBox::takeLog(), QStringList());
        QVERIFY(!dialog.isVisible());
        QVERIFY(readFile(unitInfo).endsWith("[AIProperties]\r\nAIName=Rush\r\nDescription=Early rush\r\nAuthor=Alice\r\n"
                                            "Contact=alice@example.org\r\n[AdvancedWeights]\r\nArm=1\r\nCore=0.8\r\n"
                                            "Energy=1.2\r\nmetal=1.1\r\nConstr=0.9\r\nFort=0.5\r\nPlant=1\r\n"
                                            "Ship=2\r\nVtol=3\r\nTank=4\r\nKbot=5\r\n"));
        QCOMPARE(readFile(m_data + QStringLiteral("/profiles/Rush.dat")), readFile(unitInfo));
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QStringLiteral("Rush"));
        QCOMPARE(changed, 1);
        QCOMPARE(state.AIName, QStringLiteral("Rush"));
        QCOMPARE(state.AIDes, QStringLiteral("Early rush"));
        QCOMPARE(state.Username, QStringLiteral("Alice"));
        QCOMPARE(state.Usercontact, QStringLiteral("alice@example.org"));
    }

    void previewSave()
    {
        AIPreviewDialog preview;
        preview.setText(QStringLiteral("// head\r\nweight A 1\r\n"));
        preview.setSaveTarget(m_data, QStringLiteral("Blitz"));
        QCOMPARE(preview.proposedFileName(), QStringLiteral("Blitz.txt"));
        preview.show();
        auto *text = child<QPlainTextEdit>(&preview, "Text1");
        QCOMPARE(text->toPlainText(), QStringLiteral("// head\nweight A 1\n"));
        text->moveCursor(QTextCursor::End);
        text->insertPlainText(QString::fromUtf8("// edited \xc3\xa9\xc2\xa0!"));

        // A name without extension is used as typed.
        const QString path = m_data + QStringLiteral("/MyAI");
        FileDialog::queueFileName(path);
        click(&preview, "cmdSave");
        QCOMPARE(FileDialog::takeLog(), QStringList{QStringLiteral("Save AI|") + m_data + QStringLiteral("|Text (*.txt)|*.txt")});
        QCOMPARE(readFile(path), QByteArray("// head\r\nweight A 1\r\n// edited \xe9\xa0!\r\n"));
        QVERIFY(preview.isVisible());

        // Cancelled: nothing written, still open.
        QFile::remove(path);
        click(&preview, "cmdSave");
        QVERIFY(!QFile::exists(path));
        QVERIFY(preview.isVisible());

        click(&preview, "cmdclose");
        QVERIFY(!preview.isVisible());
        QCOMPARE(text->toPlainText(), QString());
    }

    void saveFolder()
    {
        const DataFolder data(m_data);
        QCOMPARE(aiSaveFolder(QStringLiteral("C:\\"), data), data.root());
        const QString game = m_dir.filePath(QStringLiteral("game"));
        QVERIFY(QDir().mkpath(game));
        QCOMPARE(aiSaveFolder(game, data), data.root());
        QVERIFY(QDir().mkpath(game + QStringLiteral("/AI")));
        QCOMPARE(aiSaveFolder(game, data), game + QStringLiteral("/AI"));
    }

    // The export from the window writes what the command line writes.
    void exportMatchesCommandLine()
    {
        const DataFolder data(m_data);
        UnitTable table;
        QVERIFY(BuildUnitCollection(data, table));
        const QStringList races = buildRaceList(table);
        QStringList categories;
        GenerateCategoryList(table, races.first(), categories);
        AIState state;
        QWidget main;
        main.show();
        int changed = 0;
        ExportContext context{table, data, races, categories, state, [&changed] { ++changed; }, {}};

        const QString guiFile = m_dir.filePath(QStringLiteral("gui.txt"));
        // Observed while the dialogs are up, checked once the export is over,
        // so that a failed check cannot leave a dialog open.
        bool optionsButton = true;
        bool previewSeen = false;
        bool mainEnabled = true;
        bool previewEnabled = false;
        bool progressLeft = true;
        QString folder;
        QString proposed;
        whenModal<AIPropertiesDialog>([](AIPropertiesDialog *d) { click(d, "Command1"); });
        whenModal<ExportOptionsDialog>([&](ExportOptionsDialog *d) {
            optionsButton = child<QPushButton>(d, "Command3")->isEnabled();
            child<QCheckBox>(d, "Check1")->setChecked(true);
            child<QCheckBox>(d, "Check3")->setChecked(true);
            child<QCheckBox>(d, "Check5")->setChecked(true);
            click(d, "Command1");
        });
        whenModal<AIPreviewDialog>([&](AIPreviewDialog *d) {
            previewSeen = true;
            mainEnabled = main.isEnabled();
            previewEnabled = d->isEnabled();
            progressLeft = main.findChild<AIProgressDialog *>() != nullptr;
            folder = d->saveFolder();
            proposed = d->proposedFileName();
            FileDialog::queueFileName(guiFile);
            click(d, "cmdSave");
            click(d, "cmdclose");
        });
        runExportCommand(&main, context);
        QVERIFY(previewSeen);
        QVERIFY(!optionsButton); // no options dialog given
        QVERIFY(!mainEnabled);
        QVERIFY(previewEnabled);
        QVERIFY(!progressLeft);
        QCOMPARE(folder, m_data);
        QCOMPARE(proposed, QStringLiteral("Blitz.txt"));
        QVERIFY(main.isEnabled());
        QCOMPARE(MessageBox::takeLog(), QStringList());
        QCOMPARE(changed, 1);
        QCOMPARE(state.Username, QStringLiteral("Alice"));
        QCOMPARE(context.categories,
                 (QStringList{QStringLiteral("TANK"), QStringLiteral("KBOT"), QStringLiteral("SHIP")}));
        // Kept, hidden, for the next export.
        QVERIFY(main.findChild<ExportOptionsDialog *>());

        const QString cliFile = m_dir.filePath(QStringLiteral("cli.txt"));
        QString out;
        QString err;
        QTextStream outStream(&out);
        QTextStream errStream(&err);
        QCOMPARE(Cli::run({QStringLiteral("tactiko"), QStringLiteral("export-ai"), cliFile, QStringLiteral("--easy"),
                           QStringLiteral("--hard"), QStringLiteral("--global-weights"), QStringLiteral("--data-dir"),
                           m_data},
                          outStream, errStream),
                 0);
        const QByteArray gui = readFile(guiFile);
        QVERIFY(!gui.isEmpty());
        QCOMPARE(withoutDateLine(gui), withoutDateLine(readFile(cliFile)));
        QCOMPARE(withoutDateLine(gui),
                 withoutDateLine(readFile(QStringLiteral(TACTIKO_TEST_DATA_DIR "/aiscript/datafolder-expected.txt"))));
    }

    // A section that fails is reported in a message box; the export goes on
    // to the preview.
    void sectionFailureShown()
    {
        const DataFolder data(m_data);
        UnitTable table;
        QVERIFY(BuildUnitCollection(data, table));
        table[1].Weight = QStringLiteral("x"); // ARMPW
        QStringList categories;
        AIState state;
        QWidget main;
        ExportContext context{table, data, buildRaceList(table), categories, state, {}, {}};
        QString previewText;
        whenModal<AIPropertiesDialog>([](AIPropertiesDialog *d) { click(d, "Command1"); });
        whenModal<ExportOptionsDialog>([](ExportOptionsDialog *d) {
            child<QCheckBox>(d, "Check3")->setChecked(true);
            click(d, "Command1");
        });
        whenModal<AIPreviewDialog>([&previewText](AIPreviewDialog *d) {
            previewText = d->text();
            click(d, "cmdclose");
        });
        runExportCommand(&main, context);
        QCOMPARE(MessageBox::takeLog(),
                 QStringList{kTitle + QStringLiteral("Error Number: 13\nError Description: Type mismatch: the Weight "
                                                     "of the unit ARMPW is \"x\", which is not a number.")});
        QVERIFY(previewText.contains(QStringLiteral("// TANK\nweight ARMFAV 3\n\nplan hard\n")));
        QVERIFY(previewText.endsWith(QStringLiteral("limit CORSH 1\n")));
    }

    void cancelledInOptions()
    {
        const DataFolder data(m_data);
        UnitTable table;
        QVERIFY(BuildUnitCollection(data, table));
        const UnitTable before = table;
        QStringList categories{QStringLiteral("TANK")};
        AIState state;
        QWidget main;
        ExportContext context{table, data, buildRaceList(table), categories, state, {}, {}};
        whenModal<AIPropertiesDialog>([](AIPropertiesDialog *d) { click(d, "Command1"); });
        whenModal<ExportOptionsDialog>([](ExportOptionsDialog *d) {
            child<QCheckBox>(d, "Check1")->setChecked(true);
            click(d, "Command2");
        });
        // Returns without a preview (nothing here would close one).
        runExportCommand(&main, context);
        QVERIFY(state.IsCancel);
        QVERIFY(main.isEnabled());
        QVERIFY(!main.findChild<AIProgressDialog *>());
        QCOMPARE(context.categories, QStringList{QStringLiteral("TANK")});
        QCOMPARE(table, before);
    }
};

QTEST_MAIN(TestExportDialogs)
#include "tst_exportdialogs.moc"
