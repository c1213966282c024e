// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/cli.h"
#include "common/settings.h"
#include "support/testsupport.h"
#include "support/clirun.h"
#include "unitdb/core/inifile.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Tactiko;
using TestSupport::copyTree;
using TestSupport::Result;
using TestSupport::runCli;

namespace {

// Copied into a fresh folder by init; datafolder-expected.txt next to it holds the text that
// exporting it with easy, hard and global weights gives.
const QString kFixture = QStringLiteral(TACTIKO_TEST_DATA_DIR "/aiscript/datafolder");

// The AI file with its date line (the second) set to the one of the
// expected texts, after checking its form.
QByteArray withFixedDate(const QByteArray &bytes)
{
    // Splits on '\n' and returns the bytes unchanged when there are fewer than two lines or the
    // second line lacks the expected form, so a malformed date line still makes the comparison
    // fail. The form is "//Date: ", any text, " - ", a time as hh:mm:ss, two backslashes and a
    // carriage return.
    QList<QByteArray> lines = bytes.split('\n');
    if (lines.size() < 2)
        return bytes;
    // Static, so the expression is compiled once; the doubled escaping makes the regex match two
    // literal backslashes.
    static const QRegularExpression form(QStringLiteral("^//Date: .+ - \\d\\d:\\d\\d:\\d\\d\\\\\\\\\r$"));
    if (!form.match(QString::fromLatin1(lines[1])).hasMatch())
        return bytes;
    // The replacement keeps the two backslashes and the '\r', so the rejoined bytes differ from
    // the written ones only in the date.
    lines[1] = "//Date: 05/03/2024 - 07:08:09\\\\\r";
    return lines.join('\n');
}

} // namespace

// Each test runs export-ai on a fresh copy of the fixture, with the settings store removed first,
// and checks the written text, standard error and exit status.
class TestExportCli : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_data;

private slots:
    void initTestCase()
    {
        // Test mode makes QStandardPaths give writable locations under a test folder, so the
        // settings written here stay apart from the user's own.
        QStandardPaths::setTestModeEnabled(true);
    }

    void init()
    {
        // The settings store is deleted before each test, so a value that one test sets, such as
        // the medium percentage, does not reach the next.
        QFile::remove(Settings::storeFile(Settings::sharedApplication()));
        Ini::clearCache();
        m_data = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-')
                                + QString::fromLatin1(QTest::currentDataTag()));
        copyTree(kFixture, m_data);
    }

    void exportToFile()
    {
        // The target has no extension and is written under exactly this name.
        const QString out = m_data + QStringLiteral("/Blitz");
        // These are the same options that exportMatchesCommandLine chooses in the dialogs.
        const Result r = runCli({QStringLiteral("export-ai"), out, QStringLiteral("--easy"), QStringLiteral("--hard"),
                                 QStringLiteral("--global-weights"), QStringLiteral("--data-dir"), m_data});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        // Only the date line is set to that of the expected text before the bytes are compared.
        QCOMPARE(withFixedDate(TestSupport::readFile(out)),
                 TestSupport::readFile(QStringLiteral(TACTIKO_TEST_DATA_DIR "/aiscript/datafolder-expected.txt")));
    }

    // Standard output carries the same bytes; texts given on the command line
    // replace the stored ones; the percentages come from the settings store.
    void standardOutputAndOptions()
    {
        Settings::set(Settings::Key::DifficultyMedium, QStringLiteral("200"));
        // "-" as the target writes the text to standard output; the author and the empty
        // description given here replace the stored ones, while the contact comes from the store.
        const Result r = runCli({QStringLiteral("--data-dir"), m_data, QStringLiteral("export-ai"), QStringLiteral("-"),
                                 QStringLiteral("--medium"), QStringLiteral("--author"), QString::fromUtf8("Bj\xc3\xb6rn"),
                                 QStringLiteral("--description"), QString()});
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        // The output is split on CRLF; indexes 2 to 4 are author, contact and description, after
        // the first two lines, the second of which is the date.
        const QStringList lines = r.out.split(QStringLiteral("\r\n"));
        QCOMPARE(lines.mid(2, 3), (QStringList{QString::fromUtf8("//Author: Bj\xc3\xb6rn\\\\"),
                                               QStringLiteral("//Contact: alice@example.org\\\\"),
                                               QStringLiteral("//Description: \\\\")}));
        QVERIFY(r.out.contains(QStringLiteral("weight CORSH 0.7\r\n\r\nplan medium\r\n")));
        // The text ends with an empty line.
        QVERIFY(r.out.endsWith(QStringLiteral("// SHIP\r\nlimit CORSH 2\r\n\r\n")));
        QVERIFY(r.out.contains(QStringLiteral("limit ARMPW 20\r\n")));
        // Without --global-weights, no section of global weights is written.
        QVERIFY(!r.out.contains(QStringLiteral("Global Weights")));
    }

    // A UnitName of two unit files is written once, from the first; the
    // duplicate and a unit without a race are named on standard error, and
    // the export succeeds.
    void repeatedAndLeftOutUnits()
    {
        // A second unit file with the UnitName ARMPW, which the fixture's armpw.fbi already uses.
        TestSupport::writeFile(m_data + QStringLiteral("/units/armpw2.fbi"),
            TestSupport::unitFileText(QStringLiteral("ARMPW"), QStringLiteral("Peewee 2"), QStringLiteral("ARM"),
                QStringLiteral("KBOT"), QStringLiteral("d")));
        // An empty race makes this one of the units that the export leaves out.
        TestSupport::writeFile(m_data + QStringLiteral("/units/nomad.fbi"),
            TestSupport::unitFileText(QStringLiteral("NOMAD"), QStringLiteral("Nomad"), QString(),
                QStringLiteral("KBOT"), QStringLiteral("d")));
        // With a picture: a unit without one is not included, and so not named.
        TestSupport::writeFile(m_data + QStringLiteral("/unitpics/converted/nomad.bmp"), QByteArray("BM"));
        const QString out = m_data + QStringLiteral("/Blitz");
        const Result r = runCli(
            { QStringLiteral("export-ai"), out, QStringLiteral("--hard"), QStringLiteral("--data-dir"), m_data });
        // Both notes go to standard error, each after the program name, and the exit status stays
        // 0.
        QCOMPARE(r.err,
            QStringLiteral("tactiko: UnitName ARMPW is used by 2 unit files: written once, from armpw.fbi "
                           "(the first, which the game uses); left out: armpw2.fbi.\n"
                           "tactiko: Left out, 1 unit without a race: NOMAD.\n"));
        QCOMPARE(r.code, 0);
        const QByteArray text = TestSupport::readFile(out);
        // Each ARMPW line appears once, with the values of the first file.
        QCOMPARE(text.count("weight ARMPW 5.5\r\n"), 1);
        QCOMPARE(text.count("limit ARMPW 10\r\n"), 1);
        QVERIFY(!text.contains("NOMAD"));
    }

    // A failed export leaves the file it would have written as it was.
    void failures_data()
    {
        // Besides options, args may hold a marker, "bad-weight" or "bad-global", which failures
        // removes and acts on before it runs the command.
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("err");
        // Global weights alone select no difficulty.
        QTest::newRow("no plan") << QStringList{QStringLiteral("--global-weights")} << 1
                                 << QStringLiteral("tactiko: You must select at least one difficulty level\n");
        // "5,5" uses a decimal comma, which the export does not read as a number.
        QTest::newRow("bad weight")
            << QStringList{QStringLiteral("--hard"), QStringLiteral("bad-weight")} << 1
            << QStringLiteral("tactiko: Error Number: 13 Error Description: Type mismatch: the Weight of the unit "
                              "ARMPW is \"5,5\", which is not a number.\n");
        // Stored by another program: the import would refuse the file.
        QTest::newRow("bad global weight")
            << QStringList { QStringLiteral("--hard"), QStringLiteral("--global-weights"),
                   QStringLiteral("bad-global") }
            << 1
            << QStringLiteral("tactiko: Error Number: 13 Error Description: Type mismatch: the global weight "
                              "METAL is \"abc\", which is not a number.\n");
    }

    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, err);
        // removeAll returns how many markers it took out, so the store is changed only for rows
        // that carry one; the section name "ARMPW;" is used as it stands.
        if (args.removeAll(QStringLiteral("bad-weight")) > 0)
            QVERIFY(Ini::write(m_data + QStringLiteral("/UnitInfo.dat"), QStringLiteral("ARMPW;"),
                               QStringLiteral("Weight"), QStringLiteral("5,5")));
        // The key is written as "metal"; the expected message reports it as METAL.
        if (args.removeAll(QStringLiteral("bad-global")) > 0)
            QVERIFY(Ini::write(m_data + QStringLiteral("/UnitInfo.dat"), QStringLiteral("AdvancedWeights"),
                QStringLiteral("metal"), QStringLiteral("abc")));
        const QString out = m_data + QStringLiteral("/BLITZ.TXT");
        // The file already holds a text, so the last check shows that a failed export leaves it
        // byte for byte.
        const QByteArray before = "weight ARMPW 0.5\r\nplan easy\r\nlimit ARMPW 3\r\n";
        TestSupport::writeFile(out, before);
        // The row's options follow --data-dir.
        const Result r =
            runCli(QStringList{QStringLiteral("export-ai"), out, QStringLiteral("--data-dir"), m_data} + args);
        QCOMPARE(r.err, err);
        QCOMPARE(r.code, code);
        QCOMPARE(TestSupport::readFile(out), before);
    }

    void usage()
    {
        // With no target path the command ends with exit status 2 and the usage message.
        const Result r = runCli({QStringLiteral("export-ai"), QStringLiteral("--easy"), QStringLiteral("--data-dir"), m_data});
        QCOMPARE(r.code, 2);
        QVERIFY(r.err.startsWith(QStringLiteral("tactiko: 'export-ai' takes one argument")));
    }
};

// No widgets are needed, because only the command line runs.
QTEST_GUILESS_MAIN(TestExportCli)
#include "tst_exportcli.moc"
