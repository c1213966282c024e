// SPDX-License-Identifier: GPL-3.0-or-later
// Several programs at once on one data folder and one settings store: child
// processes (this test program started again with "--cli" or "--build") run
// the command line or a unit table build side by side; whatever one of them
// stored must not be undone or lost by another, and a lock that cannot be had
// ends in a bounded wait with a message. Every child is bounded by a timeout
// of the harness.

#include "app/cli/cli.h"
#include "common/datafolder.h"
#include "common/folderlock.h"
#include "common/savefile.h"
#include "common/settings.h"
#include "profiles/core/profilestore.h"
#include "support/testsupport.h"
#include "unitdb/core/inifile.h"
#include "unitdb/core/unittable.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>

#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace {

// Wine passes for Windows, but its file system and processes are Linux's.
bool underWine()
{
#ifdef Q_OS_WIN
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

} // namespace

using namespace Tactiko;
using TestSupport::readFile;
using TestSupport::unitFileText;
using TestSupport::writeFile;

namespace {

constexpr int ChildTimeoutMs = 120000;
constexpr int Units = 10;

QString unitName(int i)
{
    return QStringLiteral("ARMU%1").arg(i);
}

/// "--cli N ARGS...": runs the command line N times, "%1" in ARGS standing
/// for the run's number; exits with the first failing run's code.
int runCliChild(int times, const QStringList &args)
{
    QTextStream out(stdout), err(stderr);
    for (int i = 0; i < times; ++i) {
        QStringList a = args;
        a.replaceInStrings(QStringLiteral("%1"), QString::number(i));
        const int code = Cli::run(QStringList { QStringLiteral("tactiko") } + a, out, err);
        if (code != 0)
            return code;
    }
    return 0;
}

/// "--build ROOT": builds the unit table; once the unit database file has
/// been read (at the sixth unit) says "ready" and waits for a line on its
/// standard input before it goes on.
int runBuildChild(const QString &root)
{
    UnitTable table;
    QString error;
    const bool ok = buildUnitTable(
        DataFolder(root), table,
        [](int i, int) {
            if (i != 5)
                return;
            std::fputs("ready\n", stdout);
            std::fflush(stdout);
            char line[16];
            if (!std::fgets(line, sizeof line, stdin))
                return;
        },
        &error);
    if (!ok)
        std::fprintf(stderr, "build failed: %s\n", qPrintable(error));
    return ok ? 0 : 1;
}

} // namespace

class TestConcurrency : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString root() const { return m_dir->path() + QStringLiteral("/data"); }

    std::unique_ptr<QProcess> start(const QStringList &args, const QProcessEnvironment &env = {})
    {
        auto child = std::make_unique<QProcess>();
        child->setProgram(QCoreApplication::applicationFilePath());
        child->setArguments(args);
        child->setProcessEnvironment(env.isEmpty() ? QProcessEnvironment::systemEnvironment() : env);
        child->start();
        return child;
    }
    std::unique_ptr<QProcess> startCli(int times, const QStringList &args, const QProcessEnvironment &env = {})
    {
        return start(QStringList { QStringLiteral("--cli"), QString::number(times) } + args, env);
    }
    /// Waits for a child and fails the test when it did not end in time.
    static void finish(QProcess &child)
    {
        if (child.state() != QProcess::NotRunning && !child.waitForFinished(ChildTimeoutMs)) {
            child.kill();
            child.waitForFinished();
            QFAIL("a child process did not finish in time: it hangs");
        }
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        // The children and this process share a settings store of their own.
        static QTemporaryDir home;
        QVERIFY(home.isValid());
        qputenv("HOME", QFile::encodeName(home.path()));
        qunsetenv("TACTIKO_LOCK_WAIT");
    }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        Ini::clearCache();
    }

    // Two programs loading profiles at once: whenever no writer holds the
    // data folder, the current profile is none or the one whose values the
    // unit database file holds.
    void concurrentLoadsKeepThePair()
    {
        if (underWine())
            QSKIP("under Wine a reader holding the data folder's lock now and then sees the pair half-written; "
                  "not seen on Windows itself, where this runs");
        const DataFolder data(root());
        const ProfileStore store(data);
        const QByteArray alpha = "[ARMU0;]\r\nWeight=11\r\n", beta = "[ARMU0;]\r\nWeight=22\r\n";
        writeFile(store.pathOf(QStringLiteral("Alpha")), alpha);
        writeFile(store.pathOf(QStringLiteral("Beta")), beta);
        auto a = startCli(20,
            { QStringLiteral("--data-dir"), root(), QStringLiteral("profile"), QStringLiteral("load"),
                QStringLiteral("Alpha") });
        auto b = startCli(20,
            { QStringLiteral("--data-dir"), root(), QStringLiteral("profile"), QStringLiteral("load"),
                QStringLiteral("Beta") });
        QStringList disagreements;
        const QDeadlineTimer deadline(ChildTimeoutMs);
        while ((a->state() != QProcess::NotRunning || b->state() != QProcess::NotRunning) && !deadline.hasExpired()) {
            {
                const FolderLock lock(root());
                QVERIFY2(lock.isLocked(), qPrintable(lock.errorString()));
                const QString current = Settings::get(Settings::Key::LastProfile);
                if (!current.isEmpty() && readFile(data.unitInfoPath()) != readFile(store.pathOf(current)))
                    disagreements << current;
            }
            // Gives the children the lock for a while (an event wait, no sleep).
            (a->state() != QProcess::NotRunning ? a : b)->waitForFinished(20);
        }
        finish(*a);
        finish(*b);
        QVERIFY2(a->exitCode() == 0, a->readAllStandardError().constData());
        QVERIFY2(b->exitCode() == 0, b->readAllStandardError().constData());
        QVERIFY2(disagreements.isEmpty(),
            qPrintable(QStringLiteral("%1 times the current profile named other values than the unit database "
                                      "file held")
                           .arg(disagreements.size())));
    }

    // "profile add X" racing "profile load": the copy of the unit database
    // file into X and X becoming current go together, so that whenever no
    // writer holds the data folder the current profile holds the values of
    // the unit database file; a load in between would leave X current over
    // another profile's values, for the next Save to write over X.
    void addRacingLoads()
    {
        if (underWine())
            QSKIP("under Wine a reader holding the data folder's lock now and then sees the pair half-written; "
                  "not seen on Windows itself, where this runs");
        constexpr int Rounds = 30;
        const DataFolder data(root());
        const ProfileStore store(data);
        for (int i = 0; i < Rounds; ++i)
            writeFile(
                store.pathOf(QStringLiteral("P%1").arg(i)), "[ARMU0;]\r\nWeight=" + QByteArray::number(i) + "\r\n");
        writeFile(data.unitInfoPath(), "[ARMU0;]\r\nWeight=100\r\n");
        QVERIFY(Settings::set(Settings::Key::LastProfile, QString()));
        auto add = startCli(Rounds,
            { QStringLiteral("--data-dir"), root(), QStringLiteral("profile"), QStringLiteral("add"),
                QStringLiteral("X") });
        auto load = startCli(Rounds,
            { QStringLiteral("--data-dir"), root(), QStringLiteral("profile"), QStringLiteral("load"),
                QStringLiteral("P%1") });
        QStringList disagreements;
        auto check = [&] {
            const FolderLock lock(root());
            QVERIFY2(lock.isLocked(), qPrintable(lock.errorString()));
            const QString current = Settings::get(Settings::Key::LastProfile);
            if (!current.isEmpty() && readFile(data.unitInfoPath()) != readFile(store.pathOf(current)))
                disagreements << current;
        };
        const QDeadlineTimer deadline(ChildTimeoutMs);
        while (
            (add->state() != QProcess::NotRunning || load->state() != QProcess::NotRunning) && !deadline.hasExpired()) {
            check();
            // Gives the children the lock for a while (an event wait, no sleep).
            (add->state() != QProcess::NotRunning ? add : load)->waitForFinished(5);
        }
        finish(*add);
        finish(*load);
        QVERIFY2(add->exitCode() == 0, add->readAllStandardError().constData());
        QVERIFY2(load->exitCode() == 0, load->readAllStandardError().constData());
        check();
        QVERIFY2(disagreements.isEmpty(),
            qPrintable(QStringLiteral("%1 times the current profile (%2) named other values than the unit database "
                                      "file held")
                           .arg(disagreements.size())
                           .arg(disagreements.join(QLatin1String(", ")))));
    }

    // A unit table build (as at start-up or "tactiko units") that has read the
    // unit database file while another program replaces it: the other
    // program's values survive.
    void batchRacingALoad_data()
    {
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<QString>("weight"); // every unit's weight afterwards
        QTest::newRow("import-ai") << QStringList { QStringLiteral("import-ai"), QStringLiteral("IN/ai.txt") }
                                   << QStringLiteral("55");
        QTest::newRow("profile load") << QStringList { QStringLiteral("profile"), QStringLiteral("load"),
            QStringLiteral("Alpha") } << QStringLiteral("77");
        QTest::newRow("profile import") << QStringList { QStringLiteral("profile"), QStringLiteral("import"),
            QStringLiteral("IN/Alpha.aip") }
                                        << QStringLiteral("77");
    }

    void batchRacingALoad()
    {
        QFETCH(QStringList, command);
        QFETCH(QString, weight);
        const DataFolder data(root());
        QByteArray ai, profile;
        for (int i = 0; i < Units; ++i) {
            writeFile(root() + QStringLiteral("/units/%1.FBI").arg(unitName(i)),
                unitFileText(unitName(i), QStringLiteral("n"), QStringLiteral("ARM"), QStringLiteral("KBOT"),
                    QStringLiteral("d")));
            ai += "weight " + unitName(i).toLatin1() + " 5.5\r\n";
            profile += "[" + unitName(i).toLatin1() + ";]\r\nWeight=77\r\n";
        }
        writeFile(m_dir->path() + QStringLiteral("/in/ai.txt"), ai);
        writeFile(m_dir->path() + QStringLiteral("/in/Alpha.aip"), profile);
        writeFile(ProfileStore(data).pathOf(QStringLiteral("Alpha")), profile);
        command.replaceInStrings(QStringLiteral("IN"), m_dir->path() + QStringLiteral("/in"));

        auto build = start({ QStringLiteral("--build"), root() });
        while (!build->canReadLine()) {
            if (!build->waitForReadyRead(ChildTimeoutMs)) {
                build->kill();
                QFAIL("the build never read the unit database file");
            }
        }
        // The other program either waits for the build, saying so, or (were
        // nothing serialised) finishes at once; then the build goes on.
        auto other = startCli(1, QStringList { QStringLiteral("--data-dir"), root() } + command);
        other->setReadChannel(QProcess::StandardError);
        QString otherErr;
        const QDeadlineTimer deadline(ChildTimeoutMs);
        while (!otherErr.contains(QLatin1String("waiting for")) && other->state() != QProcess::NotRunning
            && !deadline.hasExpired()) {
            other->waitForReadyRead(1000);
            otherErr += QString::fromLocal8Bit(other->readAllStandardError());
        }
        build->write("go\n");
        build->closeWriteChannel();
        finish(*build);
        finish(*other);
        QCOMPARE(build->exitCode(), 0);
        QVERIFY2(other->exitCode() == 0, qPrintable(otherErr + QString::fromLocal8Bit(other->readAllStandardError())));

        const IniDocument db = IniDocument::fromBytes(readFile(data.unitInfoPath()));
        int kept = 0;
        for (int i = 0; i < Units; ++i)
            kept += db.value(unitName(i) + QLatin1Char(';'), QStringLiteral("Weight")) == weight ? 1 : 0;
        QCOMPARE(kept, Units);
    }

    // Eight "settings set" commands at once, 40 values each: all 320 stored.
    void concurrentSettingsLoseNothing()
    {
        if (underWine())
            QSKIP("under Wine the eight writers' synced writes in turn outlast the store's wait for its lock");
        const QString app = QStringLiteral("concurrent test");
        QFile::remove(Settings::storeFile(app));
        constexpr int Children = 8, Values = 40;
        std::vector<std::unique_ptr<QProcess>> children;
        for (int c = 0; c < Children; ++c)
            children.push_back(startCli(Values,
                { QStringLiteral("settings"), QStringLiteral("set"), app, QStringLiteral("section"),
                    QStringLiteral("c%1-%2").arg(c).arg(QStringLiteral("%1")), QStringLiteral("v%1") }));
        for (auto &child : children) {
            finish(*child);
            QVERIFY2(child->exitCode() == 0, child->readAllStandardError().constData());
        }
        QStringList lost;
        for (int c = 0; c < Children; ++c) {
            for (int i = 0; i < Values; ++i) {
                if (Settings::get(app, QStringLiteral("section"), QStringLiteral("c%1-%2").arg(c).arg(i))
                    != QStringLiteral("v%1").arg(i))
                    lost << QStringLiteral("c%1-%2").arg(c).arg(i);
            }
        }
        QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("lost: ") + lost.join(QLatin1Char(' '))));
    }

    // A lock in the way: the command says what it waits for and waits a
    // bounded time; a folder in the lock file's place, or another host's data
    // folder lock younger than its stale time, then fails with a message
    // naming the lock file; another host's settings lock is taken over once it
    // is older than a settings write could take.
    void lockInTheWay_data()
    {
        QTest::addColumn<QString>("lockFile"); // STORE: the settings store, DATA: the data folder
        QTest::addColumn<bool>("folder"); // a folder of that name, else another host's lock file
        QTest::addColumn<QStringList>("command");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("age"); // of another host's lock file, in seconds
        const QStringList settingsSet { QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("lock test"),
            QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v") };
        const QStringList units { QStringLiteral("--data-dir"), QStringLiteral("DATA"), QStringLiteral("units") };
        QTest::newRow("settings lock is a folder") << QStringLiteral("STORE.lock") << true << settingsSet << 1 << 0;
        QTest::newRow("settings lock of another host")
            << QStringLiteral("STORE.lock") << false << settingsSet << 0 << 0;
        QTest::newRow("data folder lock is a folder")
            << QStringLiteral("DATA/.tactiko.lock") << true << units << 1 << 0;
        QTest::newRow("data folder lock of another host")
            << QStringLiteral("DATA/.tactiko.lock") << false << units << 1 << 0;
        // Its owner may be at work there still, however long ago it began.
        QTest::newRow("data folder lock of another host, a minute old")
            << QStringLiteral("DATA/.tactiko.lock") << false << units << 1 << 60;
    }

    void lockInTheWay()
    {
        QFETCH(QString, lockFile);
        QFETCH(bool, folder);
        QFETCH(QStringList, command);
        QFETCH(int, code);
        QFETCH(int, age);
        const QString store = Settings::storeFile(QStringLiteral("lock test"));
        lockFile.replace(QLatin1String("STORE"), store).replace(QLatin1String("DATA"), root());
        command.replaceInStrings(QStringLiteral("DATA"), root());
        writeFile(root() + QStringLiteral("/units/ARMU0.FBI"),
            unitFileText(QStringLiteral("ARMU0"), QStringLiteral("n"), QStringLiteral("ARM"), QStringLiteral("KBOT"),
                QStringLiteral("d")));
        QDir().mkpath(QFileInfo(lockFile).path());
        if (folder)
            QVERIFY(QDir().mkpath(lockFile));
        else
            writeFile(lockFile, "4242\ntactiko\nsome-other-host-" + QSysInfo::machineHostName().toLatin1() + "\n");
        if (age > 0)
            QVERIFY(setAge(lockFile, age));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TACTIKO_LOCK_WAIT"), QStringLiteral("1"));
        auto child = startCli(1, command, env);
        finish(*child);
        const QString err = QString::fromLocal8Bit(child->readAllStandardError());
        QVERIFY2(child->exitCode() == code, qPrintable(err));
        QVERIFY2(err.contains(QDir::toNativeSeparators(lockFile)), qPrintable(err));
        if (!folder)
            QVERIFY2(err.contains(QLatin1String("waiting for")) && err.contains(QLatin1String("some-other-host")),
                qPrintable(err));
        QDir(lockFile).removeRecursively();
        QFile::remove(lockFile);
    }

    // A lock file that names no owner, as a kill between its creation and its
    // write leaves it, or that cannot be read as a lock: abandoned at once,
    // not blamed on "another program" for the stale time (20 s) or more. The
    // wait allowed is 1 s; the lock file is a few seconds old, as after a kill.
    void lockNamingNoOwner_data()
    {
        QTest::addColumn<QString>("lockFile");
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QStringList>("command");
        const QStringList settingsSet { QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("lock test"),
            QStringLiteral("s"), QStringLiteral("k"), QStringLiteral("v") };
        const QStringList units { QStringLiteral("--data-dir"), QStringLiteral("DATA"), QStringLiteral("units") };
        QTest::newRow("empty data folder lock") << QStringLiteral("DATA/.tactiko.lock") << QByteArray() << units;
        QTest::newRow("data folder lock of no lock's form")
            << QStringLiteral("DATA/.tactiko.lock") << QByteArray("not a lock\n") << units;
        QTest::newRow("empty settings lock") << QStringLiteral("STORE.lock") << QByteArray() << settingsSet;
    }

    void lockNamingNoOwner()
    {
        QFETCH(QString, lockFile);
        QFETCH(QByteArray, contents);
        QFETCH(QStringList, command);
        const QString store = Settings::storeFile(QStringLiteral("lock test"));
        lockFile.replace(QLatin1String("STORE"), store).replace(QLatin1String("DATA"), root());
        command.replaceInStrings(QStringLiteral("DATA"), root());
        writeFile(root() + QStringLiteral("/units/ARMU0.FBI"),
            unitFileText(QStringLiteral("ARMU0"), QStringLiteral("n"), QStringLiteral("ARM"), QStringLiteral("KBOT"),
                QStringLiteral("d")));
        writeFile(lockFile, contents);
        QVERIFY(setAge(lockFile, 3));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TACTIKO_LOCK_WAIT"), QStringLiteral("1"));
        auto child = startCli(1, command, env);
        finish(*child);
        const QString err = QString::fromLocal8Bit(child->readAllStandardError());
        QVERIFY2(child->exitCode() == 0, qPrintable(err));
        QVERIFY2(!err.contains(QLatin1String("another program")), qPrintable(err));
        QVERIFY(!QFileInfo::exists(lockFile));
    }

private:
    // Sets the file's modification time `seconds` into the past.
    static bool setAge(const QString &path, int seconds)
    {
        QFile file(path);
        return file.open(QIODevice::ReadWrite)
            && file.setFileTime(QDateTime::currentDateTime().addSecs(-seconds), QFileDevice::FileModificationTime);
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 3 && args.at(1) == QLatin1String("--cli")) {
        QStandardPaths::setTestModeEnabled(true);
        return runCliChild(args.at(2).toInt(), args.mid(3));
    }
    if (args.size() == 3 && args.at(1) == QLatin1String("--build")) {
        QStandardPaths::setTestModeEnabled(true);
        return runBuildChild(args.at(2));
    }
    TestConcurrency test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_concurrency.moc"
