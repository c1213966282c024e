// SPDX-License-Identifier: GPL-3.0-or-later
#include "aiscript/widgets/aipreviewdialog.h"
#include "aiscript/widgets/aiprogressdialog.h"
#include "aiscript/widgets/exportoptionsdialog.h"
#include "app/cli/cli.h"
#include "app/widgets/exportcommand.h"
#include "common/datafolder.h"
#include "common/settings.h"
#include "common/widgets/filedialog.h"
#include "common/widgets/messagebox.h"
#include "exchange/core/textaiimport.h"
#include "extract/core/hpiarchive.h"
#include "profiles/widgets/aipropertiesdialog.h"
#include "support/testsupport.h"
#include "support/whenmodal.h"
#include "support/windowtest.h"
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

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace Tactiko;
using TestSupport::copyTree;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

// The fixture data folder, copied afresh by init for each test function and data row.
const QString kFixture = QStringLiteral(TACTIKO_TEST_DATA_DIR "/aiscript/datafolder");
// Each entry of the message box log is the window title, this bar, then the text, so expected
// entries are built as kTitle plus the text.
const QString kTitle = QStringLiteral("Total Annihilation Tactiko|");

using TestSupport::whenModal;

// Finds a control by its object name; when there is none it logs the name and returns null, so a
// misspelt name shows in the test output.
template <typename T>
T *child(QWidget *dialog, const char *name)
{
    T *w = dialog->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qWarning("no control %s", name);
    return w;
}

// QAbstractButton::click does nothing on a disabled button; storedGlobalWeightRefused relies on
// this.
void click(QWidget *dialog, const char *button)
{
    child<QPushButton>(dialog, button)->click();
}

// QLineEdit::setText emits textChanged but not textEdited.
void setText(QWidget *dialog, const char *box, const QString &text)
{
    child<QLineEdit>(dialog, box)->setText(text);
}

#ifdef Q_OS_UNIX
// Limits the size of files this process writes for its lifetime, as a full
// disk would; writes past it fail (SIGXFSZ ignored) instead of ending the
// process.
class FileSizeLimit
{
public:
    // Saves the current limits and the old SIGXFSZ handler, then lowers only the soft limit;
    // m_active is set only when setrlimit succeeds, so otherwise lift restores nothing.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_saved);
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = m_saved;
        small.rlim_cur = bytes;
        m_active = setrlimit(RLIMIT_FSIZE, &small) == 0;
    }
    // Lifting in the destructor ends the limit even when a failed check leaves the test early.
    ~FileSizeLimit() { lift(); }
    // m_active makes a second call do nothing, such as the destructor's call after an explicit
    // lift.
    void lift()
    {
        if (!m_active)
            return;
        setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_handler);
        m_active = false;
    }
    // Copies are refused, because two objects would restore the same saved limit twice.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    // The limits found when the object was made; lift sets them back.
    struct rlimit m_saved;
    // The SIGXFSZ handler that SIG_IGN replaced; lift sets it back.
    void (*m_handler)(int) = nullptr;
    bool m_active = false;
};
#endif

// The bytes of an AI file without its date line.
QByteArray withoutDateLine(QByteArray bytes)
{
    // Removes the second line with its '\n': in "a\nb\nc" the '\n' are at 1 and 3, so remove(2, 2)
    // leaves "a\nc". With fewer than two '\n' the bytes come back unchanged.
    const qsizetype first = bytes.indexOf('\n');
    const qsizetype second = bytes.indexOf('\n', first + 1);
    return first < 0 || second < 0 ? bytes : bytes.remove(first + 1, second - first);
}

// One export through the dialogs: the properties as stored, the easy and
// hard plans with the global weights. A helper, not a test: its watchers end
// with the test that calls it.
void answerExportDialogs()
{
    // The watchers answer in the order the export opens the dialogs: the properties are taken with
    // OK, then the options get easy (Check1), hard (Check3) and global weights (Check5) ticked and
    // medium (Check2) unticked before OK.
    whenModal<AIPropertiesDialog>([](AIPropertiesDialog *d) { click(d, "Command1"); });
    whenModal<ExportOptionsDialog>([](ExportOptionsDialog *d) {
        child<QCheckBox>(d, "Check1")->setChecked(true);
        child<QCheckBox>(d, "Check2")->setChecked(false);
        child<QCheckBox>(d, "Check3")->setChecked(true);
        child<QCheckBox>(d, "Check5")->setChecked(true);
        click(d, "Command1");
    });
}

} // namespace

// Each test drives the export dialogs through watchers that answer them once they are modal, then
// compares what is stored, shown, logged and written.
class TestExportDialogs : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_data;

private slots:
    void initTestCase() { TestSupport::WindowTest::initTestCase(); }

    // Each test function and data row gets its own copy of the fixture.
    void init()
    {
        TestSupport::WindowTest::init();
        m_data = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-')
                                + QString::fromLatin1(QTest::currentDataTag()));
        copyTree(kFixture, m_data);
    }
    void cleanup() { TestSupport::WindowTest::cleanup(); }

    void optionsDialog()
    {
        const QString unitInfo = m_data + QStringLiteral("/UnitInfo.dat");
        QWidget main;
        // The dialog reads the global weights from this UnitInfo.dat and writes them back there.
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
        // These values are only recorded inside the watcher and checked once ask has returned.
        QStringList warnings;
        bool stayedOpen = false;
        // Ticking Check5 enables the weight boxes. OK with no difficulty ticked brings the warning
        // and keeps the dialog open. OK after ticking Check2, the medium plan, closes it.
        whenModal<ExportOptionsDialog>([&](ExportOptionsDialog *d) {
            child<QCheckBox>(d, "Check5")->setChecked(true);
            boxEnabledByCheck5 = child<QLineEdit>(d, "Text1")->isEnabled();
            setText(d, "Text1", QStringLiteral("7"));
            child<QCheckBox>(d, "Check5")->setChecked(false);
            click(d, "Command1");
            // takeLog returns the entries and empties the log, which is why later checks expect an
            // empty list.
            warnings = MessageBox::takeLog();
            stayedOpen = d->isVisible();
            child<QCheckBox>(d, "Check2")->setChecked(true);
            click(d, "Command1");
        });
        // ask returns true when the dialog is closed with OK.
        QVERIFY(dialog.ask());
        QVERIFY(boxEnabledByCheck5);
        QCOMPARE(warnings, QStringList{kTitle + QStringLiteral("You must select at least one difficulty level")});
        QVERIFY(stayedOpen);
        QVERIFY(!dialog.isVisible());
        // The Arm value typed while Check5 was ticked was written, although Check5 ended unticked.
        QCOMPARE(Ini::read(unitInfo, QStringLiteral("AdvancedWeights"), QStringLiteral("Arm")), QStringLiteral("7"));
        const ExportOptions o = dialog.options();
        QVERIFY(!o.easy && o.medium && !o.hard);
        // With Check5 unticked the options leave out the global weights, yet they still carry the
        // typed Arm value.
        QVERIFY(!o.includeAdditionalWeights);
        QCOMPARE(o.weights.Arm, QStringLiteral("7"));

        // The next export finds the ticks as they were; Cancel.
        QList<bool> ticks;
        // The same dialog object is asked again, so it shows the ticks of the last OK.
        whenModal<ExportOptionsDialog>([&ticks](ExportOptionsDialog *d) {
            for (const char *box : {"Check1", "Check2", "Check3", "Check5"})
                ticks.append(child<QCheckBox>(d, box)->isChecked());
            click(d, "Command2");
        });
        QVERIFY(!dialog.ask());
        // In the order Check1, Check2, Check3, Check5: only medium was ticked.
        QCOMPARE(ticks, (QList<bool>{false, true, false, false}));
        QCOMPARE(MessageBox::takeLog(), QStringList());
    }

    void propertiesRefused_data()
    {
        QTest::addColumn<QStringList>("boxes");
        QTest::addColumn<QString>("message");
        // Text1 to Text4 are name, description, author and contact, and each must be filled.
        const QString required = QStringLiteral("You must enter the requested information");
        // %1 is the name as typed and %2 the reason; the AI name is also the file name of the
        // profile under profiles/.
        const QString prefix = QStringLiteral("The AI name \"%1\" cannot be used, because it is also the name of the "
                                              "profile file: %2.");
        QTest::newRow("empty description") << QStringList{QStringLiteral("Blitz"), QString(), QStringLiteral("A"),
                                                          QStringLiteral("C")}
                                           << required;
        QTest::newRow("empty name") << QStringList{QString(), QStringLiteral("D"), QStringLiteral("A"),
                                                   QStringLiteral("C")}
                                    << required;
        // Blanks are trimmed, so a name of blanks counts as empty.
        QTest::newRow("blank name") << QStringList{QStringLiteral("  "), QStringLiteral("D"), QStringLiteral("A"),
                                                   QStringLiteral("C")}
                                    << QStringLiteral("You must enter the requested information"); // trimmed
        QTest::newRow("path") << QStringList{QStringLiteral("../Blitz"), QStringLiteral("D"), QStringLiteral("A"),
                                             QStringLiteral("C")}
                              << prefix.arg(QStringLiteral("../Blitz"),
                                            QStringLiteral("the name holds the character \"/\", which cannot stand "
                                                           "in a file name"));
        QTest::newRow("parent") << QStringList{QStringLiteral(".."), QStringLiteral("D"), QStringLiteral("A"),
                                               QStringLiteral("C")}
                                << prefix.arg(QStringLiteral(".."), QStringLiteral("\"..\" is not a name"));
        // The refused character is shown escaped, as \x01.
        QTest::newRow("control character")
            << QStringList{QStringLiteral("Bl\x01itz"), QStringLiteral("D"), QStringLiteral("A"), QStringLiteral("C")}
            << prefix.arg(QStringLiteral("Bl\x01itz"), QStringLiteral("the name holds the character \"\\x01\", which "
                                                                       "cannot stand in a file name"));
#ifdef Q_OS_WIN
        // Only Windows refuses "?" in a file name.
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
        // Counts calls of profilesChanged; the count must stay 0 when the properties are refused.
        dialog.profilesChanged = [&changed] { ++changed; };
        dialog.show();
        // i from 0 to 3 gives the names Text1 to Text4, in the order of the row's list.
        for (int i = 0; i < 4; ++i)
            setText(&dialog, QStringLiteral("Text%1").arg(i + 1).toLatin1().constData(), boxes[i]);
        click(&dialog, "Command1");
        QCOMPARE(MessageBox::takeLog(), QStringList{kTitle + message});
        QVERIFY(dialog.isVisible());
        // Nothing is stored: UnitInfo.dat keeps its bytes, no profiles folder is made and no last
        // profile is recorded.
        QCOMPARE(readFile(unitInfo), before);
        QCOMPARE(changed, 0);
        QCOMPARE(state.AIName, QString());
        QVERIFY(!QFileInfo::exists(m_data + QStringLiteral("/profiles")));
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QString());
    }

    // The boxes left empty are marked, the first of them takes the focus,
    // and a box loses its mark once something is typed into it.
    void propertiesMarkTheEmptyBoxes()
    {
        AIState state;
        AIPropertiesDialog dialog(DataFolder(m_data), state);
        dialog.show();
        setText(&dialog, "Text1", QStringLiteral("Blitz"));
        setText(&dialog, "Text2", QString());
        setText(&dialog, "Text3", QStringLiteral("A"));
        setText(&dialog, "Text4", QString());
        // A box counts as marked when its dynamic property "missing" is true.
        auto marked = [&dialog] {
            QStringList names;
            for (const char *box : { "Text1", "Text2", "Text3", "Text4" }) {
                if (child<QLineEdit>(&dialog, box)->property("missing").toBool())
                    names.append(QString::fromLatin1(box));
            }
            return names;
        };
        // The base color of the box before any mark, compared with the colors after marking and
        // after unmarking.
        const QColor plain = child<QLineEdit>(&dialog, "Text2")->palette().color(QPalette::Base);
        QCOMPARE(marked(), QStringList());
        click(&dialog, "Command1");
        QCOMPARE(
            MessageBox::takeLog(), QStringList { kTitle + QStringLiteral("You must enter the requested information") });
        QCOMPARE(marked(), (QStringList { "Text2", "Text4" }));
        // Of the two empty boxes, the first, Text2, takes the focus.
        QCOMPARE(dialog.focusWidget(), child<QLineEdit>(&dialog, "Text2"));
        QVERIFY(child<QLineEdit>(&dialog, "Text2")->palette().color(QPalette::Base) != plain);
        // The label of the marked box gets a text color unlike the label of a filled one.
        QVERIFY(child<QLabel>(&dialog, "Label2")->palette().color(QPalette::WindowText)
            != child<QLabel>(&dialog, "Label1")->palette().color(QPalette::WindowText));

        setText(&dialog, "Text2", QStringLiteral("D"));
        QCOMPARE(marked(), QStringList { "Text4" });
        // Unmarking restores the original base color exactly.
        QCOMPARE(child<QLineEdit>(&dialog, "Text2")->palette().color(QPalette::Base), plain);
        setText(&dialog, "Text4", QStringLiteral("C"));
        // With all four boxes filled, OK closes the dialog with no message and sets the AI name.
        click(&dialog, "Command1");
        QCOMPARE(MessageBox::takeLog(), QStringList());
        QCOMPARE(state.AIName, QStringLiteral("Blitz"));
    }

    // Cancel, Esc and the close box leave the dialog without changing
    // anything, and cancel what opened it.
    void propertiesLeftWithoutOK_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("Cancel") << QStringLiteral("Cancel");
        QTest::newRow("Esc") << QStringLiteral("Esc");
        QTest::newRow("close box") << QStringLiteral("close box");
    }

    void propertiesLeftWithoutOK()
    {
        QFETCH(QString, way);
        const QString unitInfo = m_data + QStringLiteral("/UnitInfo.dat");
        const QByteArray before = readFile(unitInfo);
        AIState state;
        AIPropertiesDialog dialog(DataFolder(m_data), state);
        int changed = 0;
        dialog.profilesChanged = [&changed] { ++changed; };
        dialog.show();
        // Waiting until the window is shown lets the key press and the close below reach it as
        // they would for a user.
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        setText(&dialog, "Text1", QStringLiteral("Rush"));
        // Command2 must be the button labelled Cancel.
        auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("Command2"));
        QVERIFY(cancel);
        QCOMPARE(cancel->text(), QStringLiteral("Cancel"));
        // The line edit does not use Escape, so the key reaches the dialog, which QDialog then
        // rejects; close() stands for the close box.
        if (way == QLatin1String("Cancel"))
            cancel->click();
        else if (way == QLatin1String("Esc"))
            QTest::keyClick(child<QLineEdit>(&dialog, "Text1"), Qt::Key_Escape);
        else
            dialog.close();
        QVERIFY(!dialog.isVisible());
        // Leaving without OK marks the state as cancelled.
        QVERIFY(state.cancelled);
        QCOMPARE(state.AIName, QString());
        QCOMPARE(changed, 0);
        QCOMPARE(readFile(unitInfo), before);
        QVERIFY(!QFileInfo::exists(m_data + QStringLiteral("/profiles")));
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QString());
        QCOMPARE(MessageBox::takeLog(), QStringList());
    }

    // The unit database file cannot be written: OK shows why and the dialog
    // stays, to retry with OK once the file can be written, or to cancel.
    void propertiesUnwritableDatabase_data()
    {
        QTest::addColumn<bool>("retry");
        QTest::newRow("then OK again") << true;
        QTest::newRow("then Cancel") << false;
    }

    void propertiesUnwritableDatabase()
    {
#ifndef Q_OS_UNIX
        QSKIP("a write that fails is made with a file size limit, which this system does not have");
#else
        QFETCH(bool, retry);
        const QString unitInfo = m_data + QStringLiteral("/UnitInfo.dat");
        const QByteArray before = readFile(unitInfo);
        // UnitInfo.dat is longer than the 256-byte limit set below, so writing its content again
        // cannot finish under that limit.
        QVERIFY(before.size() > 256);
        AIState state;
        AIPropertiesDialog dialog(DataFolder(m_data), state);
        dialog.show();
        setText(&dialog, "Text1", QStringLiteral("Rush"));
        QStringList log;
        {
            // The limit holds only for the OK click and is lifted before the log is read; the
            // destructor's lift then does nothing.
            FileSizeLimit limit(256);
            click(&dialog, "Command1");
            limit.lift();
            log = MessageBox::takeLog();
        }
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().contains(QStringLiteral("UnitInfo.dat")), qPrintable(log.first()));
        QVERIFY(dialog.isVisible());
        // The failed write left the earlier bytes in place.
        QCOMPARE(readFile(unitInfo), before);
        QCOMPARE(state.AIName, QString());
        QVERIFY(!QFileInfo::exists(m_data + QStringLiteral("/profiles/Rush.dat")));

        auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("Command2"));
        QVERIFY(cancel);
        // The same dialog is confirmed again after the limit is lifted, and this time everything
        // is stored.
        if (retry) {
            click(&dialog, "Command1");
            QCOMPARE(MessageBox::takeLog(), QStringList());
            QVERIFY(!dialog.isVisible());
            QVERIFY(!state.cancelled);
            QCOMPARE(state.AIName, QStringLiteral("Rush"));
            QCOMPARE(Ini::read(unitInfo, QStringLiteral("AIProperties"), QStringLiteral("AIName")),
                     QStringLiteral("Rush"));
            // The profile file is a copy of the whole UnitInfo.dat.
            QCOMPARE(readFile(m_data + QStringLiteral("/profiles/Rush.dat")), readFile(unitInfo));
            QCOMPARE(Settings::get(Settings::Key::LastProfile), QStringLiteral("Rush"));
        } else {
            // Cancel after the failure leaves the store as it was and marks the state cancelled.
            cancel->click();
            QVERIFY(!dialog.isVisible());
            QVERIFY(state.cancelled);
            QCOMPARE(readFile(unitInfo), before);
            QCOMPARE(state.AIName, QString());
            QCOMPARE(Settings::get(Settings::Key::LastProfile), QString());
        }
#endif
    }

    // Cancel in the AI properties ends the export before its options.
    void exportCancelledInProperties()
    {
        const DataFolder data(m_data);
        UnitTable table;
        QVERIFY(buildUnitTable(data, table));
        QStringList categories;
        AIState state;
        QWidget main;
        // The context holds the unit table, the data folder, the race list, the category list and
        // the state, with its last two members left empty.
        ExportContext context{table, data, buildRaceList(table), categories, state, {}, {}};
        bool hadCancel = false;
        bool optionsShown = false;
        // If the properties dialog has no Command2, the watcher goes on with OK and closes the
        // options with Command2, so the export still ends and the failure shows in hadCancel.
        whenModal<AIPropertiesDialog>([&](AIPropertiesDialog *d) {
            if (auto *cancel = d->findChild<QPushButton *>(QStringLiteral("Command2"))) {
                hadCancel = true;
                cancel->click();
                return;
            }
            // Without a Cancel the export goes on; leave it at its options.
            whenModal<ExportOptionsDialog>([&optionsShown](ExportOptionsDialog *o) {
                optionsShown = true;
                click(o, "Command2");
            });
            click(d, "Command1");
        });
        // Returns once the export is over; the watchers above answer each dialog it opens.
        runExportCommand(&main, context);
        QVERIFY(hadCancel);
        QVERIFY(!optionsShown);
        QVERIFY(state.cancelled);
        // No options dialog was ever made under the main window, and the main window is enabled
        // again.
        QVERIFY(!main.findChild<ExportOptionsDialog *>());
        QVERIFY(main.isEnabled());
        QCOMPARE(state.AIName, QString());
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QString());
    }

    // A global weight box takes nothing, or a number that the text import
    // reads back and that fits the line; anything else is shown at the box
    // and blocks OK, so it is neither stored nor exported.
    void globalWeightBoxes_data()
    {
        // text is typed into the Core box. accepted says whether the box takes it and OK closes
        // the dialog. importReads is what importTextAi returns for a file with the line "weight
        // CORE" and this text.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<bool>("importReads");
        QTest::newRow("letters") << QStringLiteral("abc") << false << false;
        // Letters are refused whatever their length.
        QTest::newRow("120 letters") << QStringLiteral("x").repeated(120) << false << false;
        // A number the game's float cannot hold is refused by the import too.
        QTest::newRow("beyond a float") << QStringLiteral("1").repeated(40) << false << false;
        // "0." and 118 1s make 120 characters; the import reads them, but the box refuses them.
        QTest::newRow("120 digits") << QStringLiteral("0.") + QStringLiteral("1").repeated(118) << false << true;
        QTest::newRow("84 digits") << QStringLiteral("0.") + QStringLiteral("1").repeated(82) << false << true;
        // 83 characters are taken and 84 refused, so the box's length limit lies between them; the
        // import reads both.
        QTest::newRow("83 digits") << QStringLiteral("0.") + QStringLiteral("1").repeated(81) << true << true;
        QTest::newRow("decimal comma") << QStringLiteral("1,5") << false << false;
        // The import passes over blanks between the words; the box takes
        // none.
        QTest::newRow("leading blank") << QStringLiteral(" 1") << false << true;
        // A lone blank is refused by the box, though the import reads the line.
        QTest::newRow("blank") << QStringLiteral(" ") << false << true;
        // An "e" must be followed by digits.
        QTest::newRow("exponent without digits") << QStringLiteral("1e") << false << false;
        QTest::newRow("inf") << QStringLiteral("inf") << false << false;
        // An empty box is accepted.
        QTest::newRow("empty") << QString() << true << true;
        QTest::newRow("whole") << QStringLiteral("2") << true << true;
        QTest::newRow("fraction") << QStringLiteral("0.5") << true << true;
        QTest::newRow("point first") << QStringLiteral(".5") << true << true;
        QTest::newRow("exponent") << QStringLiteral("1.5e2") << true << true;
        // A sign may stand before the number and before the exponent.
        QTest::newRow("signs") << QStringLiteral("-2E-1") << true << true;
    }

    void globalWeightBoxes()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        QFETCH(bool, importReads);
        const QString unitInfo = m_data + QStringLiteral("/UnitInfo.dat");
        QWidget main;
        ExportOptionsDialog dialog(unitInfo, &main);
        bool okEnabled = false;
        bool closedByOK = false;
        QString shown;
        QString boxTip;
        // Check5 enables the weight boxes and Check2 selects medium, so only the weight can block
        // OK. The problem label is read only when it is visible. If OK left the dialog open,
        // Cancel closes it, so ask returns in every row.
        whenModal<ExportOptionsDialog>([&](ExportOptionsDialog *d) {
            child<QCheckBox>(d, "Check5")->setChecked(true);
            child<QCheckBox>(d, "Check2")->setChecked(true);
            setText(d, "Text2", text); // Core
            okEnabled = child<QPushButton>(d, "Command1")->isEnabled();
            auto *problem = d->findChild<QLabel *>(QStringLiteral("lblWeightProblem"));
            shown = problem && problem->isVisible() ? problem->text() : QString();
            boxTip = child<QLineEdit>(d, "Text2")->toolTip();
            click(d, "Command1");
            closedByOK = !d->isVisible();
            if (!closedByOK)
                click(d, "Command2");
        });
        dialog.ask();
        QCOMPARE(okEnabled, accepted);
        QCOMPARE(closedByOK, accepted);
        // An accepted text is stored under Core; a refused one leaves the fixture's 0.8.
        QCOMPARE(Ini::read(unitInfo, QStringLiteral("AdvancedWeights"), QStringLiteral("Core")),
                 accepted ? text : QStringLiteral("0.8"));
        if (accepted) {
            QCOMPARE(shown, QString());
            QCOMPARE(boxTip, QString());
        } else {
            // A refused text is named at the problem label, which starts with the box's name, and
            // in the box's tool tip.
            QVERIFY2(shown.startsWith(QStringLiteral("Core: ")), qPrintable(shown));
            QVERIFY(!boxTip.isEmpty());
        }
        QCOMPARE(MessageBox::takeLog(), QStringList());

        // The import's own verdict on the line that the box would give, in a
        // file that a unit line makes an AI text.
        const QString aiFile =
            m_dir.filePath(QStringLiteral("weights-") + QString::fromLatin1(QTest::currentDataTag()));
        // The file lies in the temporary directory, outside the copied data folder, is named after
        // the data row, and holds the same text that was typed into the box.
        writeFile(aiFile, "weight ARMPW 1\r\nweight CORE " + text.toLatin1() + "\r\n");
        // The import goes into a new, empty folder next to the copy, so its result does not depend
        // on the data folder.
        const QString importData = m_data + QStringLiteral("-import");
        QVERIFY(QDir().mkpath(importData));
        // importTextAi returns whether it accepted the file.
        QCOMPARE(importTextAi(DataFolder(importData), aiFile), importReads);
    }

    // A global weight stored by another program as text that the import
    // refuses is shown at its box when the export asks for its options, and
    // OK stays disabled, ticked or not: it cannot reach the AI text.
    void storedGlobalWeightRefused()
    {
        const DataFolder data(m_data);
        // The value is written before the unit table is built and before the options dialog opens.
        QVERIFY(Ini::write(
            data.unitInfoPath(), QStringLiteral("AdvancedWeights"), QStringLiteral("metal"), QStringLiteral("abc")));
        UnitTable table;
        QVERIFY(buildUnitTable(data, table));
        QStringList categories;
        AIState state;
        QWidget main;
        ExportContext context { table, data, buildRaceList(table), categories, state, {}, {} };
        QStringList shown;
        QList<bool> okEnabled;
        whenModal<AIPropertiesDialog>([](AIPropertiesDialog *d) { click(d, "Command1"); });
        whenModal<ExportOptionsDialog>([&](ExportOptionsDialog *d) {
            child<QCheckBox>(d, "Check3")->setChecked(true);
            // The label and the state of OK are read with the global weights unticked, then
            // ticked.
            for (const bool tick : { false, true }) {
                child<QCheckBox>(d, "Check5")->setChecked(tick);
                shown.append(child<QLabel>(d, "lblWeightProblem")->text());
                okEnabled.append(child<QPushButton>(d, "Command1")->isEnabled());
            }
            click(d, "Command1"); // disabled: nothing happens
            click(d, "Command2");
        });
        runExportCommand(&main, context);
        // Cancel in the options cancels the export.
        QVERIFY(state.cancelled);
        QCOMPARE(okEnabled, (QList<bool> { false, false }));
        QCOMPARE(shown.size(), 2);
        // Both readings name Metal and say that "abc" is not a number; the stored key "metal" is
        // shown with a capital.
        for (const QString &text : std::as_const(shown))
            QVERIFY2(text.startsWith(QStringLiteral("Metal: \"abc\" is not a number")), qPrintable(text));
        QCOMPARE(MessageBox::takeLog(), QStringList());
    }

    // Edits typed into the preview are not lost without a question.
    void previewAsksBeforeDroppingEdits_data()
    {
        // Columns: how the preview is left, whether text is typed, the queued answer to the
        // question, the name queued for the save dialog, whether the preview closes and whether a
        // file is written.
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("edit");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("closed");
        QTest::addColumn<bool>("written");
        // NoButton marks the rows that expect no question, so no answer is queued for them.
        const int none = QMessageBox::NoButton;
        QTest::newRow("Close, unedited") << "Close" << false << none << QString() << true << false;
        QTest::newRow("Esc, unedited") << "Esc" << false << none << QString() << true << false;
        QTest::newRow("Close, Discard") << "Close" << true << int(QMessageBox::Discard) << QString() << true << false;
        QTest::newRow("Esc, Cancel") << "Esc" << true << int(QMessageBox::Cancel) << QString() << false << false;
        QTest::newRow("close box, Cancel") << "close box" << true << int(QMessageBox::Cancel) << QString() << false
                                           << false;
        // Save with a file name writes the file and then closes the preview.
        QTest::newRow("close box, Save") << "close box" << true << int(QMessageBox::Save) << "edited.txt" << true
                                         << true;
        // Save whose file dialog gives no name writes nothing and leaves the preview open.
        QTest::newRow("Esc, Save, no file name") << "Esc" << true << int(QMessageBox::Save) << QString() << false
                                                 << false;
    }

    void previewAsksBeforeDroppingEdits()
    {
        QFETCH(QString, way);
        QFETCH(bool, edit);
        QFETCH(int, answer);
        QFETCH(QString, fileName);
        QFETCH(bool, closed);
        QFETCH(bool, written);
        AIPreviewDialog preview;
        // The text is given with CRLF line ends; the edit shows them as '\n'.
        preview.setText(QStringLiteral("// head\r\nweight A 1\r\n"));
        preview.setSaveTarget(m_data, QStringLiteral("Blitz"));
        preview.show();
        auto *text = child<QPlainTextEdit>(&preview, "Text1");
        if (edit) {
            text->moveCursor(QTextCursor::End);
            // Types at the end, after the last line end, so the text gains a third line.
            QTest::keyClicks(text, QStringLiteral("weight B 2"));
        }
        // Queued before the close, so the question, when asked, takes this answer.
        if (answer != QMessageBox::NoButton)
            MessageBox::queueAnswer(QMessageBox::StandardButton(answer));
        // An empty path queued for the file dialog stands for no file chosen.
        const QString path = fileName.isEmpty() ? QString() : m_data + QLatin1Char('/') + fileName;
        if (answer == QMessageBox::Save)
            FileDialog::queueFileName(path);
        if (way == QLatin1String("Close"))
            click(&preview, "cmdclose");
        else if (way == QLatin1String("Esc"))
            QTest::keyClick(text, Qt::Key_Escape);
        else
            preview.close();

        // The question comes only when the text was edited.
        QCOMPARE(MessageBox::takeLog(),
                 edit ? QStringList{kTitle + QStringLiteral("The AI text was edited here. Save it before closing?")}
                      : QStringList());
        QCOMPARE(!preview.isVisible(), closed);
        if (!closed)
            QCOMPARE(text->toPlainText(), QStringLiteral("// head\nweight A 1\nweight B 2"));
        // The saved file has CRLF line ends and a final line end, though the typed line had none.
        if (written)
            QCOMPARE(readFile(path), QByteArray("// head\r\nweight A 1\r\nweight B 2\r\n"));
        // The data folder holds no .txt file except the one saved here.
        QCOMPARE(QDir(m_data).entryList({QStringLiteral("*.txt")}, QDir::Files),
                 written ? QStringList{fileName} : QStringList());
        // The file dialog log is emptied so that nothing in it reaches the next test.
        FileDialog::takeLog();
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
        // A 100-character description ("word " 20 times) shows the wrap hint; a short one hides it
        // again.
        setText(&dialog, "Text2", QStringLiteral("word ").repeated(20));
        QVERIFY(child<QLabel>(&dialog, "lblWrapHint")->isVisible());
        // Blanks at the ends are not stored, and the boxes show what is.
        setText(&dialog, "Text1", QStringLiteral(" Rush "));
        // The tab and blank at the end are trimmed, like the blanks around the name.
        setText(&dialog, "Text2", QStringLiteral("Early rush\t "));
        QVERIFY(!child<QLabel>(&dialog, "lblWrapHint")->isVisible());

        click(&dialog, "Command1");
        QCOMPARE(MessageBox::takeLog(), QStringList());
        QVERIFY(!dialog.isVisible());
        QCOMPARE(child<QLineEdit>(&dialog, "Text1")->text(), QStringLiteral("Rush"));
        QCOMPARE(child<QLineEdit>(&dialog, "Text2")->text(), QStringLiteral("Early rush"));
        // UnitInfo.dat ends with the [AIProperties] section holding the trimmed values, followed
        // by the section of global weights.
        QVERIFY(readFile(unitInfo).endsWith("[AIProperties]\r\nAIName=Rush\r\nDescription=Early rush\r\nAuthor=Alice\r\n"
                                            "Contact=alice@example.org\r\n[AdvancedWeights]\r\nArm=1\r\nCore=0.8\r\n"
                                            "Energy=1.2\r\nmetal=1.1\r\nConstr=0.9\r\nFort=0.5\r\nPlant=1\r\n"
                                            "Ship=2\r\nVtol=3\r\nTank=4\r\nKbot=5\r\n"));
        // The profile under profiles/ is named after the AI name and is a copy of UnitInfo.dat.
        QCOMPARE(readFile(m_data + QStringLiteral("/profiles/Rush.dat")), readFile(unitInfo));
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QStringLiteral("Rush"));
        // profilesChanged is called once for the confirmed properties.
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
        // The proposed name is the AI name with ".txt".
        QCOMPARE(preview.proposedFileName(), QStringLiteral("Blitz.txt"));
        preview.show();
        auto *text = child<QPlainTextEdit>(&preview, "Text1");
        // The CRLF line ends are shown as '\n'.
        QCOMPARE(text->toPlainText(), QStringLiteral("// head\nweight A 1\n"));
        text->moveCursor(QTextCursor::End);
        // é and a no-break space become the single bytes 0xE9 and 0xA0 in the saved file, so the
        // text is written as Latin-1.
        text->insertPlainText(QString::fromUtf8("// edited \xc3\xa9\xc2\xa0!"));

        // A name without extension is used as typed.
        const QString path = m_data + QStringLiteral("/MyAI");
        FileDialog::queueFileName(path);
        click(&preview, "cmdSave");
        // Each file dialog log entry holds the title, the start folder, the filter text and the
        // pattern, joined by bars.
        QCOMPARE(FileDialog::takeLog(), QStringList{QStringLiteral("Save AI|") + m_data + QStringLiteral("|Text (*.txt)|*.txt")});
        // The file has CRLF line ends, with one added after the typed line.
        QCOMPARE(readFile(path), QByteArray("// head\r\nweight A 1\r\n// edited \xe9\xa0!\r\n"));
        QVERIFY(preview.isVisible());

        // Cancelled: nothing written, still open.
        QFile::remove(path);
        // No name is queued this time, so the save dialog gives none.
        click(&preview, "cmdSave");
        QVERIFY(!QFile::exists(path));
        QVERIFY(preview.isVisible());

        click(&preview, "cmdclose");
        QVERIFY(!preview.isVisible());
        // Closing empties the text.
        QCOMPARE(text->toPlainText(), QString());
    }

    void saveFolder()
    {
        const DataFolder data(m_data);
        // A game folder without an AI folder, such as "C:\" here or the new empty folder, gives
        // the root of the data folder.
        QCOMPARE(aiSaveFolder(QStringLiteral("C:\\"), data), data.root());
        const QString game = m_dir.filePath(QStringLiteral("game"));
        QVERIFY(QDir().mkpath(game));
        QCOMPARE(aiSaveFolder(game, data), data.root());
        QVERIFY(QDir().mkpath(game + QStringLiteral("/AI")));
#ifdef Q_OS_WIN
        // The file system tells no cases apart: an "ai" folder made before serves.
        QCOMPARE(aiSaveFolder(game, data).toLower(), (game + QStringLiteral("/AI")).toLower());
#else
        // Once game/AI exists, it is the save folder.
        QCOMPARE(aiSaveFolder(game, data), game + QStringLiteral("/AI"));
#endif
    }

    // The export from the window writes what the command line writes.
    void exportMatchesCommandLine()
    {
        const DataFolder data(m_data);
        UnitTable table;
        QVERIFY(buildUnitTable(data, table));
        // The first race seeds the category list before the export.
        const QStringList races = buildRaceList(table);
        QStringList categories;
        collectCategories(table, races.first(), categories);
        AIState state;
        QWidget main;
        main.show();
        int changed = 0;
        // The sixth member is called when the profiles change; the count shows a single call.
        ExportContext context{table, data, races, categories, state, [&changed] { ++changed; }, {}};

        const QString guiFile = m_dir.filePath(QStringLiteral("gui.txt"));
        // Observed while the dialogs are up, checked once the export is over,
        // so that a failed check cannot leave a dialog open.
        bool optionsButton = true;
        // Each default is the opposite of the expected value, so a preview that never shows fails
        // the checks.
        bool previewSeen = false;
        bool mainEnabled = true;
        bool previewEnabled = false;
        bool progressLeft = true;
        QString folder;
        QString proposed;
        whenModal<AIPropertiesDialog>([](AIPropertiesDialog *d) { click(d, "Command1"); });
        whenModal<ExportOptionsDialog>([&](ExportOptionsDialog *d) {
            // Command3 is read before any box is ticked.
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
            // The progress dialog must be gone from the main window once the preview is up.
            progressLeft = main.findChild<AIProgressDialog *>() != nullptr;
            folder = d->saveFolder();
            proposed = d->proposedFileName();
            // The save path is queued just before Save, and the preview is closed after it.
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
        // The preview offers the data folder, and the AI name with .txt as the file name.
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
        // Cli::run takes the program name as its first argument and writes into the two string
        // streams; it returns status 0.
        QCOMPARE(Cli::run({QStringLiteral("tactiko"), QStringLiteral("export-ai"), cliFile, QStringLiteral("--easy"),
                           QStringLiteral("--hard"), QStringLiteral("--global-weights"), QStringLiteral("--data-dir"),
                           m_data},
                          outStream, errStream),
                 0);
        const QByteArray gui = readFile(guiFile);
        QVERIFY(!gui.isEmpty());
        // With the date lines dropped, the window's text equals both the command line's text and
        // the expected text.
        QCOMPARE(withoutDateLine(gui), withoutDateLine(readFile(cliFile)));
        QCOMPARE(withoutDateLine(gui),
                 withoutDateLine(readFile(QStringLiteral(TACTIKO_TEST_DATA_DIR "/aiscript/datafolder-expected.txt"))));
    }

    // "Export AI as Archive..." stores, as ai/<AIName>.txt in an archive in
    // the game folder, the bytes that "Save .txt file" writes.
    void exportArchiveHoldsWhatSaveWrites()
    {
        const DataFolder data(m_data);
        UnitTable table;
        QVERIFY(buildUnitTable(data, table));
        const QStringList races = buildRaceList(table);
        QStringList categories;
        AIState state;
        QWidget main;
        main.show();
        const QString game = m_dir.filePath(QStringLiteral("archive-game"));
        QVERIFY(QDir().mkpath(game));
        // The game folder is stored with native separators, as a user would set it.
        QVERIFY(Settings::set(Settings::Key::PreferencesTADir, QDir::toNativeSeparators(game)));
        ExportContext context{table, data, races, categories, state, {}, {}};

        // The first export saves the text as .txt from the preview.
        const QString txt = m_dir.filePath(QStringLiteral("saved.txt"));
        answerExportDialogs();
        whenModal<AIPreviewDialog>([&txt](AIPreviewDialog *d) {
            FileDialog::queueFileName(txt);
            click(d, "cmdSave");
            click(d, "cmdclose");
        });
        runExportCommand(&main, context);
        // The log is emptied so that the check below sees only the archive's file dialog.
        FileDialog::takeLog();

        // The same values: the export grows the category list it is given,
        // so the second one starts from the same list as the first.
        QStringList sameCategories;
        ExportContext sameContext{table, data, races, sameCategories, state, {}, {}};
        const QString ufo = game + QStringLiteral("/Blitz.ufo");
        answerExportDialogs();
        FileDialog::queueFileName(ufo);
        // runExportArchiveCommand returns the path of the written archive, or an empty string when
        // nothing was written.
        QCOMPARE(runExportArchiveCommand(&main, sameContext), ufo);
        QCOMPARE(sameCategories, categories);
        QCOMPARE(FileDialog::takeLog(),
                 QStringList{QStringLiteral("Export AI as Archive|") + game + QStringLiteral("|Game archive (*.ufo)|*.ufo")});
        // archiveProposal gives the AI name with .ufo in the game folder, or in the data folder
        // when the game folder does not exist.
        QCOMPARE(archiveProposal(game, data, state.AIName), ufo);
        QCOMPARE(archiveProposal(m_dir.filePath(QStringLiteral("no-game")), data, QStringLiteral("Blitz")),
                 m_data + QStringLiteral("/Blitz.ufo"));
        QCOMPARE(MessageBox::takeLog(), QStringList());
        QVERIFY(main.isEnabled());

        HpiArchive archive;
        QString error;
        QVERIFY2(archive.open(ufo, &error), qPrintable(error));
        QCOMPARE(archive.entries().size(), 2); // the folder and the file
        // Paths inside the archive use backslashes.
        const qsizetype index = archive.indexOf(QStringLiteral("ai\\Blitz.txt"));
        QVERIFY(index >= 0);
        QCOMPARE(archive.entries().at(index).path, QStringLiteral("ai\\Blitz.txt"));
        // 16 << 20 is 16,777,216 bytes, 16 MiB, the most that read takes here.
        const std::optional<QByteArray> stored = archive.read(index, 16 << 20, &error);
        QVERIFY2(stored.has_value(), qPrintable(error));
        const QByteArray saved = readFile(txt);
        QVERIFY(saved.endsWith("\r\n"));
        // The same but for the date of the header line, should midnight pass.
        QCOMPARE(withoutDateLine(*stored), withoutDateLine(saved));
        // The sizes agree as well, so the date lines are the same length in both.
        QCOMPARE(stored->size(), saved.size());
    }

    // Without a preview, the archive export names what the text leaves out
    // in a box once the archive is written.
    void exportArchiveNamesLeftOutUnits()
    {
        // A unit file with an empty race, which the export leaves out.
        writeFile(m_data + QStringLiteral("/units/nomad.fbi"),
            TestSupport::unitFileText(QStringLiteral("NOMAD"), QStringLiteral("Nomad"), QString(),
                QStringLiteral("KBOT"), QStringLiteral("d")));
        // With a picture: a unit without one is not included, and so not named.
        writeFile(m_data + QStringLiteral("/unitpics/converted/nomad.bmp"), QByteArray("BM"));
        const DataFolder data(m_data);
        UnitTable table;
        QVERIFY(buildUnitTable(data, table));
        QStringList categories;
        AIState state;
        QWidget main;
        ExportContext context { table, data, buildRaceList(table), categories, state, {}, {} };
        const QString ufo = m_data + QStringLiteral("/Blitz.ufo");
        answerExportDialogs();
        FileDialog::queueFileName(ufo);
        QCOMPARE(runExportArchiveCommand(&main, context), ufo);
        // The box comes once the archive is written and names its path with native separators.
        QCOMPARE(MessageBox::takeLog(),
            QStringList { kTitle + QStringLiteral("The AI archive \"") + QDir::toNativeSeparators(ufo)
                + QStringLiteral("\" was written.\n\nLeft out, 1 unit without a race: NOMAD.") });
        FileDialog::takeLog();
    }

    // A name the archive reader would refuse, or a target that cannot be
    // written: a message box naming the file and why, nothing written.
    void exportArchiveRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason");
        // Each row gives the archive name and a word that the message must contain.
        QTest::newRow("control character") << QStringLiteral("Bl\x01itz.ufo") << QStringLiteral("the archive cannot be named so");
        QTest::newRow("folder in the way") << QStringLiteral("folder.ufo") << QStringLiteral("folder");
    }
    void exportArchiveRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        const DataFolder data(m_data);
        UnitTable table;
        QVERIFY(buildUnitTable(data, table));
        QStringList categories;
        AIState state;
        QWidget main;
        ExportContext context{table, data, buildRaceList(table), categories, state, {}, {}};
        // folder.ufo is made a directory in every row, so the second row's target is a folder.
        QVERIFY(QDir().mkpath(m_data + QStringLiteral("/folder.ufo")));
        const QString target = m_data + QLatin1Char('/') + name;
        answerExportDialogs();
        FileDialog::queueFileName(target);
        // Refused: the path returned is empty and a single message box names the target and the
        // reason.
        QCOMPARE(runExportArchiveCommand(&main, context), QString());
        const QStringList log = MessageBox::takeLog();
        QCOMPARE(log.size(), 1);
        QVERIFY2(log.first().contains(QDir::toNativeSeparators(target)) && log.first().contains(reason),
                 qPrintable(log.first()));
        // The folder stays, and no file with the refused name is made.
        QVERIFY(QFileInfo(m_data + QStringLiteral("/folder.ufo")).isDir());
        QVERIFY(!QFileInfo::exists(m_data + QStringLiteral("/Bl\x01itz.ufo")));
        QVERIFY(main.isEnabled());
    }

    // Cancelled in the file dialog: nothing written, nothing shown.
    void exportArchiveCancelled()
    {
        // No game folder known: the archive is proposed in the data folder.
        QVERIFY(Settings::set(Settings::Key::PreferencesTADir, m_data + QStringLiteral("/no such folder")));
        const DataFolder data(m_data);
        UnitTable table;
        QVERIFY(buildUnitTable(data, table));
        QStringList categories;
        AIState state;
        QWidget main;
        ExportContext context{table, data, buildRaceList(table), categories, state, {}, {}};
        answerExportDialogs();
        // No name is queued, so the file dialog counts as cancelled and an empty path is returned.
        QCOMPARE(runExportArchiveCommand(&main, context), QString());
        // The file dialog started in the data folder.
        QCOMPARE(FileDialog::takeLog(),
                 QStringList{QStringLiteral("Export AI as Archive|") + m_data + QStringLiteral("|Game archive (*.ufo)|*.ufo")});
        QCOMPARE(MessageBox::takeLog(), QStringList());
        QVERIFY(!QFileInfo::exists(m_data + QStringLiteral("/Blitz.ufo")));
    }

    // A section that fails is reported in a message box; the export goes on
    // to the preview.
    void sectionFailureShown()
    {
        const DataFolder data(m_data);
        UnitTable table;
        QVERIFY(buildUnitTable(data, table));
        // A weight that is not a number makes this unit's section fail.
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
        // In the box, the error number and description stand on two lines, whereas the command
        // line writes them on one.
        QCOMPARE(MessageBox::takeLog(),
                 QStringList{kTitle + QStringLiteral("Error Number: 13\nError Description: Type mismatch: the Weight "
                                                     "of the unit ARMPW is \"x\", which is not a number.")});
        // The preview still holds the hard plan, up to its last limit.
        QVERIFY(previewText.contains(QStringLiteral("// TANK\nweight ARMFAV 3\n\nplan hard\n")));
        QVERIFY(previewText.endsWith(QStringLiteral("limit CORSH 1\n")));
    }

    void cancelledInOptions()
    {
        const DataFolder data(m_data);
        UnitTable table;
        QVERIFY(buildUnitTable(data, table));
        // A copy, to show that the cancelled export leaves the table unchanged.
        const UnitTable before = table;
        // The category list starts with TANK and must come back unchanged.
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
        QVERIFY(state.cancelled);
        QVERIFY(main.isEnabled());
        QVERIFY(!main.findChild<AIProgressDialog *>());
        QCOMPARE(context.categories, QStringList{QStringLiteral("TANK")});
        QCOMPARE(table, before);
    }
};

// QTEST_MAIN makes a QApplication, which the dialogs need.
QTEST_MAIN(TestExportDialogs)
#include "tst_exportdialogs.moc"
