// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/cli.h"
#include "common/settings.h"
#include "support/testsupport.h"
#include "support/clirun.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace Tactiko;
using TestSupport::copyTree;
using TestSupport::Result;
using TestSupport::runCli;

class TestCli : public QObject
{
    Q_OBJECT

private slots:
    // Test mode moves the standard paths to test locations. Removing the store file gives each run
    // an empty start, which the first compare in settingsGetSet relies on.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QFile::remove(Settings::storeFile(Settings::executableApplication()));
    }

    void unitsJson()
    {
        QTemporaryDir dir;
        // The command works on a copy, so the checked-in data stays as it was.
        copyTree(QStringLiteral(TACTIKO_TEST_DATA_DIR "/cli"), dir.path());
        // --data-dir after the command works as well as before it.
        const Result r = runCli({QStringLiteral("units"), QStringLiteral("--json"), QStringLiteral("--data-dir"), dir.path()});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());

        QString expectedText = QString::fromUtf8(TestSupport::readFile(QStringLiteral(TACTIKO_TEST_DATA_DIR "/cli/units-expected.json")));
        // The expected JSON marks the data folder with @DATA@ because the temporary path differs
        // on each run.
        expectedText.replace(QStringLiteral("@DATA@"), dir.path());
        const QJsonDocument expected = QJsonDocument::fromJson(expectedText.toUtf8());
        QVERIFY(!expected.isNull());
        QString out = r.out;
#ifdef Q_OS_WIN
        // JSON text doubles each backslash, so a pair of them becomes one slash to match the
        // expected file.
        out.replace(QStringLiteral("\\\\"), QStringLiteral("/")); // paths come with native separators
#endif
        // Parsed documents are compared rather than text, so key order and whitespace do not
        // matter.
        QCOMPARE(QJsonDocument::fromJson(out.toUtf8()), expected);
    }

    void unitsJsonStats()
    {
        QTemporaryDir dir;
        copyTree(QStringLiteral(TACTIKO_TEST_DATA_DIR "/clistats"), dir.path());
        const Result r = runCli({QStringLiteral("units"), QStringLiteral("--json"), QStringLiteral("--stats"),
                                 QStringLiteral("--data-dir"), dir.path()});
        QCOMPARE(r.code, 0);
        const QJsonArray units = QJsonDocument::fromJson(r.out.toUtf8()).object().value(QStringLiteral("units")).toArray();
        // Two units come out of the stats folder: the first with every stat, the second with few.
        QCOMPARE(units.size(), 2);
        const QJsonObject commander = QJsonDocument::fromJson(R"({
            "BuildCostMetal": 2500, "BuildCostEnergy": 25000, "BuildTime": 75000, "MaxDamage": 3000,
            "WorkerTime": 300, "Builder": true, "Commander": true,
            "Weapons": ["ARM_LIGHTLASER", "ARM_DISINTEGRATOR"], "Category": ["ARM", "COMMANDER", "WEAPON"],
            "Domain": "land"})").object();
        // A stat without a value comes out as JSON null rather than being left out, and an empty
        // category list comes out as [].
        const QJsonObject sub = QJsonDocument::fromJson(R"({
            "BuildCostMetal": null, "BuildCostEnergy": null, "BuildTime": null, "MaxDamage": 1200,
            "WorkerTime": null, "Builder": false, "Commander": false,
            "Weapons": ["CORSUB_TORPEDO"], "Category": [], "Domain": "sea"})").object();
        QCOMPARE(units.at(0).toObject().value(QStringLiteral("Stats")).toObject(), commander);
        QCOMPARE(units.at(1).toObject().value(QStringLiteral("Stats")).toObject(), sub);

        // Without --stats the units carry no "Stats".
        const Result plain = runCli({QStringLiteral("units"), QStringLiteral("--json"), QStringLiteral("--data-dir"), dir.path()});
        const QJsonArray plainUnits = QJsonDocument::fromJson(plain.out.toUtf8()).object().value(QStringLiteral("units")).toArray();
        QVERIFY(!plainUnits.at(0).toObject().contains(QStringLiteral("Stats")));

        // --stats alone is a usage error, not quietly ignored.
        const Result alone = runCli({QStringLiteral("units"), QStringLiteral("--stats"), QStringLiteral("--data-dir"), dir.path()});
        // Exit code 2 marks usage errors, as in usageErrors. Code 1 marks failures while running,
        // as in settingsSetFailures.
        QCOMPARE(alone.code, 2);
        QVERIFY2(alone.err.contains(QStringLiteral("--json")), qPrintable(alone.err));
    }

    void unitsInEmptyDataFolderCreatesUnitsFolder()
    {
        QTemporaryDir dir;
        // The folder "new" does not exist yet, so the command must create it along with its units
        // folder.
        const QString data = dir.path() + QStringLiteral("/new");
        const Result r = runCli({QStringLiteral("--data-dir"), data, QStringLiteral("units")});
        QCOMPARE(r.code, 0);
        QVERIFY(QFileInfo(data + QStringLiteral("/units")).isDir());
        // With no units the race list after "Races: " is empty.
        QVERIFY(r.out.startsWith(QStringLiteral("Races: \n")));
    }

    // A unit file whose name is not valid UTF-8 gets no record: the listing
    // names it, with its odd bytes, instead of passing over it in silence.
    void unitsNamesUnlistableUnitFile()
    {
#ifndef Q_OS_UNIX
        QSKIP("file names here are UTF-16: none can be invalid UTF-8");
#else
        QTemporaryDir dir;
        const QString units = dir.path() + QStringLiteral("/units");
        QVERIFY(QDir().mkpath(units));
        // The odd byte cannot come from a QString, so the raw path is built from bytes and created
        // with open(2). O_EXCL makes the call fail if such a file already exists.
        const QByteArray raw = QFile::encodeName(units) + "/ARMB\xe9.FBI";
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        ::close(fd);
        const Result r = runCli({QStringLiteral("--data-dir"), dir.path(), QStringLiteral("units")});
        ::unlink(raw.constData()); // the temporary folder's removal cannot name it
        QCOMPARE(r.code, 0);
        // In the message the odd byte is written as an escape, and the path uses native
        // separators.
        QCOMPARE(r.err, QStringLiteral("tactiko: Cannot read \"%1\": its name is not valid UTF-8; give it a plain name.\n")
                            .arg(QDir::toNativeSeparators(units + QStringLiteral("/ARMB\\xE9.FBI"))));
#endif
    }

    void settingsGetSet()
    {
        // Before any set, get prints nothing. This relies on the store removed in initTestCase.
        QCOMPARE(runCli({QStringLiteral("settings"), QStringLiteral("get"), QStringLiteral("tactiko"),
                         QStringLiteral("settings"), QStringLiteral("lastprofile")}).out,
                 QString());
        // It is set with other letter case than it is read, so application, section and key are
        // matched without regard to case.
        QCOMPARE(runCli({QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("Tactiko"),
                         QStringLiteral("SETTINGS"), QStringLiteral("LastProfile"), QStringLiteral("My AI")}).code,
                 0);
        const Result r = runCli({QStringLiteral("settings"), QStringLiteral("get"), QStringLiteral("tactiko"),
                                 QStringLiteral("settings"), QStringLiteral("lastprofile")});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringLiteral("My AI\n"));
        // The value the command line stored is the one the library's Settings::get reads.
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QStringLiteral("My AI"));
    }

    // "settings set" succeeds only when the value was stored and reads back.
    void settingsSetFailures_data()
    {
        QTest::addColumn<QString>("home"); // FILE: a regular file; "" keeps the home folder
        QTest::addColumn<QString>("application");
        // The tests run as root, whom a read-only folder does not stop: a
        // configuration folder below a regular file cannot be written by anyone.
        QTest::newRow("settings folder not writable") << QStringLiteral("FILE/home") << QStringLiteral("tactiko");
        // An overlong application name must also fail rather than report success.
        QTest::newRow("300-character application name") << QString() << QString(300, QLatin1Char('a'));
    }

    void settingsSetFailures()
    {
        QFETCH(QString, home);
        QFETCH(QString, application);
#ifdef Q_OS_WIN
        if (!home.isEmpty())
            QSKIP("the configuration folder follows HOME only on Unix");
#endif
        QTemporaryDir dir;
        TestSupport::writeFile(dir.path() + QStringLiteral("/FILE"), "not a folder");
        const QByteArray oldHome = qgetenv("HOME");
        if (!home.isEmpty())
            qputenv("HOME", QFile::encodeName(home.replace(QLatin1String("FILE"), dir.path() + QStringLiteral("/FILE"))));
        const Result r = runCli({QStringLiteral("settings"), QStringLiteral("set"), application,
                                 QStringLiteral("settings"), QStringLiteral("key"), QStringLiteral("value")});
        const Result back = runCli({QStringLiteral("settings"), QStringLiteral("get"), application,
                                    QStringLiteral("settings"), QStringLiteral("key")});
        // HOME is restored before any compare, because a failing QCOMPARE returns and would leave
        // it changed for later tests.
        qputenv("HOME", oldHome);
        // The get prints nothing, so the failed set left no value that can be read back.
        QCOMPARE(back.out, QString());
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.startsWith(QStringLiteral("tactiko: Cannot store the setting")), qPrintable(r.err));
    }

    // Any section name reads back, "General" too (QSettings keeps one of its own).
    void settingsAnySectionReadsBack_data()
    {
        QTest::addColumn<QString>("section");
        QTest::newRow("General") << QStringLiteral("General");
        QTest::newRow("general") << QStringLiteral("general");
        QTest::newRow("%General") << QStringLiteral("%General");
        // The empty section name must work as well.
        QTest::newRow("empty") << QString();
    }

    void settingsAnySectionReadsBack()
    {
        QFETCH(QString, section);
        // Each row stores its own section name in the value, so a value read from the wrong
        // section would not match.
        QCOMPARE(runCli({QStringLiteral("settings"), QStringLiteral("set"), QStringLiteral("sections"), section,
                         QStringLiteral("key"), QStringLiteral("v ") + section}).code,
                 0);
        // The key is read as "KEY" after being set as "key".
        QCOMPARE(runCli({QStringLiteral("settings"), QStringLiteral("get"), QStringLiteral("sections"), section,
                         QStringLiteral("KEY")}).out,
                 QStringLiteral("v ") + section + QLatin1Char('\n'));
    }

    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("args");
        // An option alone is not a command.
        QTest::newRow("no command") << QStringList{QStringLiteral("--json")};
        QTest::newRow("unknown command") << QStringList{QStringLiteral("frobnicate")};
        QTest::newRow("unknown option") << QStringList{QStringLiteral("units"), QStringLiteral("--frob")};
        QTest::newRow("settings without verb") << QStringList{QStringLiteral("settings")};
        QTest::newRow("settings get short") << QStringList{QStringLiteral("settings"), QStringLiteral("get"), QStringLiteral("a")};
        QTest::newRow("units with argument") << QStringList{QStringLiteral("units"), QStringLiteral("extra")};
    }

    void usageErrors()
    {
        QFETCH(QStringList, args);
        const Result r = runCli(args);
        // Every usage error exits with 2, writes a message prefixed with the program's name and
        // prints nothing on standard output.
        QCOMPARE(r.code, 2);
        QVERIFY(r.err.startsWith(QStringLiteral("tactiko: ")));
        QCOMPARE(r.out, QString());
    }

    void helpAndVersion()
    {
        const Result help = runCli({QStringLiteral("--help")});
        QCOMPARE(help.code, 0);
        QVERIFY(help.out.contains(QStringLiteral("units [--json]")));
        QCOMPARE(runCli({QStringLiteral("--version")}).out, QStringLiteral("tactiko 2.5a\n"));
    }

    void unreadableDataFolderFails()
    {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/plainfile");
        TestSupport::writeFile(file, "x");
        // The data folder given is a regular file.
        const Result r = runCli({QStringLiteral("units"), QStringLiteral("--data-dir"), file});
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QStringLiteral("plainfile")), qPrintable(r.err));
        // The failure is reported as a single line.
        QCOMPARE(r.err.count(QLatin1Char('\n')), 1);
    }

    void commandLineIsChosenByArguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("cli");
        // Only options and no command mean the windowed program. A command or --help chooses the
        // command line.
        QTest::newRow("none") << QStringList{} << false;
        QTest::newRow("data dir only") << QStringList{QStringLiteral("--data-dir"), QStringLiteral("x")} << false;
        QTest::newRow("command") << QStringList{QStringLiteral("--data-dir"), QStringLiteral("x"), QStringLiteral("units")} << true;
        QTest::newRow("help") << QStringList{QStringLiteral("--help")} << true;
    }

    void commandLineIsChosenByArguments()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, cli);
        QCOMPARE(Cli::wantsCommandLine(args), cli);
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
