// SPDX-License-Identifier: GPL-3.0-or-later
// The set-up the window tests share: every test starts as the first did,
// whatever the test before it left behind, and no timer or dialog watcher of
// a test acts in the next one. The first test leaves things behind, the
// second looks for them; they run in this order.

#include "common/settings.h"
#include "common/widgets/filedialog.h"
#include "common/widgets/messagebox.h"
#include "support/testsupport.h"
#include "support/whenmodal.h"
#include "support/windowtest.h"

#include <QDialog>
#include <QFile>
#include <QTest>
#include <QTimer>

using namespace Tactiko;

class TestWindowTestSetUp : public QObject
{
    Q_OBJECT

private:
    static inline bool s_lateTimerFired = false;
    static inline QStringList s_watcherAnswered;
    // The warnings given after the first test (its cleanup's among them).
    static inline QStringList s_warnings;
    static inline QtMessageHandler s_testHandler = nullptr;
    static void noteWarning(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (type == QtWarningMsg)
            s_warnings.append(message);
        s_testHandler(type, context, message);
    }

private slots:
    void initTestCase() { TestSupport::WindowTest::initTestCase(); }
    void init() { TestSupport::WindowTest::init(); }
    void cleanup() { TestSupport::WindowTest::cleanup(); }

    void leavesThingsBehind()
    {
        QVERIFY(Settings::set(Settings::Key::LastProfile, QStringLiteral("Left")));
        QVERIFY(Settings::set(Settings::Key::DifficultyEasy, QStringLiteral("10")));
        // Message boxes: a log and queued answers; file dialogs: test mode
        // off (which empties the log) and a queued name.
        MessageBox::information(nullptr, QStringLiteral("logged"));
        MessageBox::queueAnswer(QMessageBox::No);
        MessageBox::queueInput(QStringLiteral("typed"));
        FileDialog::setTestMode(false);
        FileDialog::queueFileName(QStringLiteral("chosen.txt"));
        // A dialog awaited in vain, and a timer that has not fired yet.
        TestSupport::whenModal<QDialog>([](QDialog *dialog) {
            s_watcherAnswered.append(dialog->objectName());
            dialog->accept();
        });
        QTimer::singleShot(0, TestSupport::testScope(), [] { s_lateTimerFired = true; });
        s_testHandler = qInstallMessageHandler(noteWarning);
    }

    void startsAfresh()
    {
        qInstallMessageHandler(s_testHandler);
        QCOMPARE(s_warnings, QStringList { "awaited by the test but never came up: QDialog" });
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QString());
        QCOMPARE(Settings::get(Settings::Key::DifficultyEasy), QStringLiteral("50"));
        QVERIFY(!QFile::exists(Settings::storeFile(Settings::executableApplication())));
        QVERIFY(!QFile::exists(Settings::storeFile(Settings::sharedApplication())));
        // In test mode, with nothing queued and nothing logged: each box and
        // dialog takes its default and is logged.
        QCOMPARE(MessageBox::takeLog(), QStringList());
        QCOMPARE(FileDialog::takeLog(), QStringList());
        QCOMPARE(MessageBox::question(nullptr, QStringLiteral("Sure?")), QMessageBox::Yes);
        QCOMPARE(MessageBox::inputText(nullptr, QStringLiteral("Name:"), QStringLiteral("Name")), QString());
        QCOMPARE(FileDialog::getSaveFileName(
                     nullptr, QStringLiteral("Save"), QStringLiteral("f"), QString(), QStringLiteral("txt")),
            QString());
        QCOMPARE(MessageBox::takeLog().size(), 2);
        QCOMPARE(FileDialog::takeLog().size(), 1);

        // A modal dialog of this test: the last test's watcher, had it lived
        // on, would answer it long before this test closes it.
        QDialog dialog;
        dialog.setObjectName(QStringLiteral("startsAfresh"));
        QTimer::singleShot(100, &dialog, [&dialog] { dialog.done(42); });
        QCOMPARE(dialog.exec(), 42);
        QCOMPARE(s_watcherAnswered, QStringList());
        QVERIFY(!s_lateTimerFired);
    }
};

QTEST_MAIN(TestWindowTestSetUp)
#include "tst_windowtestsetup.moc"
