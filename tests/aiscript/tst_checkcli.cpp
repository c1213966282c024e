// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/cli.h"
#include "support/testsupport.h"
#include "support/clirun.h"
#include "unitdb/core/inifile.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Tactiko;
using TestSupport::copyTree;
using TestSupport::Result;
using TestSupport::runCli;

// Each test runs the check-ai command through runCli against its own copy of the fixture data
// folder, then checks the exit status and the text written to standard output and standard error.
class TestCheckCli : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so every copy made by init stays until the run ends and is
    // removed with the directory.
    QTemporaryDir m_dir;
    // Set by init before each test function and data row; the tests write their AI files into it
    // and pass it as --data-dir.
    QString m_data;

private slots:
    void init()
    {
        // Cleared before each test, so none starts with what an earlier test left in the Ini
        // cache.
        Ini::clearCache();
        // Named after the test function and its data tag, for example "exitStatus-crash", so each
        // row gets a fresh folder; with no data tag the name ends in the dash alone, as in
        // "json-".
        m_data = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-')
                                + QString::fromLatin1(QTest::currentDataTag()));
        copyTree(QStringLiteral(TACTIKO_TEST_DATA_DIR "/aiscript/datafolder"), m_data);
    }

    // Exit status 1 only for findings that crash or misdirect the game.
    void exitStatus_data()
    {
        // Each row gives the AI text as raw bytes, the expected exit status and the expected first
        // line of output, where %1 stands for the path of the checked file.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("warning only") << QByteArray("weight ARMPW 5.5\r\n") << 0
                                      << QStringLiteral("%1:1: warning: The weight 5.5 changes nothing");
        // The text is "// " and 130 letters, 133 bytes with no line end: one line that the check
        // rates as a crash, so the status is 1.
        QTest::newRow("crash") << QByteArray("// ").append(QByteArray(130, 'a')) << 1
                               << QStringLiteral("%1:1: crash: The words of this line take 134 bytes");
        QTest::newRow("spawn")
            << QByteArray("\ncorak\n") << 1
            << QStringLiteral(
                   "%1:2: misdirect: \"corak\" is not a command but names 1 unit (CORAK): the game spawns it");
    }

    void exitStatus()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, code);
        QFETCH(QString, firstLine);
        const QString file = m_data + QStringLiteral("/test.txt");
        TestSupport::writeFile(file, text);
        // Here --data-dir follows the file, while json puts it before the command, so both orders
        // are parsed.
        const Result r = runCli({QStringLiteral("check-ai"), file, QStringLiteral("--data-dir"), m_data});
        // Standard error stays empty even with status 1, because findings are written to standard
        // output.
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, code);
        // Only the start of the output is compared; QVERIFY2 prints the whole output when the
        // check fails.
        QVERIFY2(r.out.startsWith(firstLine.arg(file)), qPrintable(r.out));
        // The values per difficulty of every unit of the data folder.
        QVERIFY(r.out.contains(QStringLiteral("\nUnitName\teasy weight\teasy limit\tlines\tmedium weight")));
        // The table is tab-separated, with three columns per difficulty; this row is for a unit
        // that none of the test texts names.
        QVERIFY(r.out.contains(QStringLiteral("\nCORSH\t100\t-1\t-,-\t100\t-1\t-,-\t100\t-1\t-,-\n")));
    }

    void json()
    {
        const QString file = m_data + QStringLiteral("/test.txt");
        TestSupport::writeFile(file, "weight ARMPW 0.5\r\nplan hard\r\nlimit ARMPW 3\r\nweight ARMPW 0.2\r\n");
        const Result r =
            runCli({QStringLiteral("--data-dir"), m_data, QStringLiteral("check-ai"), file, QStringLiteral("--json")});
        QCOMPARE(r.code, 0);
        // Output that is not valid JSON gives an empty object, and the comparisons below then
        // fail.
        const QJsonObject root = QJsonDocument::fromJson(r.out.toUtf8()).object();
        // There are only warnings here, so "errors" is false and the status is 0.
        QCOMPARE(root.value(QStringLiteral("errors")).toBool(), false);
        // The dead line is expected to be the first finding.
        const QJsonObject dead = root.value(QStringLiteral("findings")).toArray().first().toObject();
        QCOMPARE(dead.value(QStringLiteral("line")).toInt(), 4);
        QCOMPARE(dead.value(QStringLiteral("kind")).toString(), QStringLiteral("dead-line"));
        QCOMPARE(dead.value(QStringLiteral("severity")).toString(), QStringLiteral("warning"));
        QJsonObject armpw;
        // Keeps the last unit object named ARMPW; if there is none, armpw stays empty and the
        // comparisons fail.
        for (const QJsonValue &unit : root.value(QStringLiteral("units")).toArray()) {
            if (unit.toObject().value(QStringLiteral("name")).toString() == QLatin1String("ARMPW"))
                armpw = unit.toObject();
        }
        const QJsonObject hard = armpw.value(QStringLiteral("hard")).toObject();
        QCOMPARE(hard.value(QStringLiteral("weight")).toInt(), 50);
        QCOMPARE(hard.value(QStringLiteral("limit")).toInt(), 3);
        QCOMPARE(hard.value(QStringLiteral("limitLine")).toInt(), 3);
        // The easy group, which no plan line selects, keeps -1 as its limit.
        QCOMPARE(armpw.value(QStringLiteral("easy")).toObject().value(QStringLiteral("limit")).toInt(), -1);
    }

    void usage()
    {
        // check-ai without a file is a usage error.
        QCOMPARE(runCli({QStringLiteral("check-ai")}).code, int(Cli::UsageError));
        // A file that does not exist is a failure, reported on standard error after the program
        // name.
        const Result r = runCli({QStringLiteral("check-ai"), m_data + QStringLiteral("/missing.txt"),
                                 QStringLiteral("--data-dir"), m_data});
        QCOMPARE(r.code, int(Cli::Failure));
        QVERIFY(r.err.startsWith(QStringLiteral("tactiko: ")));
    }
};

// A core application without widgets is enough, because every test here only runs the command
// line.
QTEST_GUILESS_MAIN(TestCheckCli)
#include "tst_checkcli.moc"
