// SPDX-License-Identifier: GPL-3.0-or-later
#include "mapfixture.h"
#include "support/clirun.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using TestSupport::Result;
using TestSupport::runCli;

namespace {

// Builds the JSON object that one scan row is expected to print as under --json. The found value
// is a string naming where the profile was found, or JSON null when it was found nowhere.
QJsonObject row(
    const QString &map, const QString &archive, const QString &schema, const QString &profile, const QJsonValue &found)
{
    return QJsonObject { { "map", map }, { "archive", archive }, { "schema", schema }, { "profile", profile },
        { "found", found } };
}

} // namespace

// Runs the command-line "maps" command over the fixture game folder and checks its text output,
// its JSON output and its exit codes.
class TestMapsCli : public QObject
{
    Q_OBJECT

private:
    // Held as a member, so the folder lives as long as the test object and every test function
    // reads the same tree.
    QTemporaryDir m_dir;
    QString game() const { return m_dir.filePath("game"); }

private slots:
    // Built once before the first test function, since no test changes the folder.
    void initTestCase() { MapFixture::build(game()); }

    void text()
    {
        const Result r = runCli({ "maps", game() });
        QCOMPARE(r.code, 0);
        // Each line reads map | schema | profile | where found. In this output a map with several
        // copies names where each copy lies, and a map with one copy shows its name alone.
        QCOMPARE(r.out,
            QString("Island | Network 1 | loose | loose\n"
                    "Island | Network 2 | (none) | none, falls back to default\n"
                    "Lost | Network 1 | Missng | none, falls back to default\n"
                    "Metal Heck (totala1.hpi) | Network 1 | default | rev31.gp3\n"
                    "Metal Heck (totala1.hpi) | Network 2 | Metal | aa.ufo\n"
                    "Metal Heck (rev31.gp3) | Network 1 | DEFAULT | rev31.gp3\n"
                    "metal heck (loose, wins) | Network 1 | default | rev31.gp3\n"));
        // The broken map and the archive that is none, as warnings.
        const QStringList err = r.err.split('\n', Qt::SkipEmptyParts);
        // Two warnings, one per problem the scan reports, in the order the scan read them.
        QCOMPARE(err.size(), 2);
        QVERIFY2(err[0].startsWith("tactiko: warning: ") && err[0].contains("Broken.ota"), qPrintable(err[0]));
        QVERIFY2(err[1].startsWith("tactiko: warning: ") && err[1].contains("bad.ufo"), qPrintable(err[1]));
    }

    void json()
    {
        const Result r = runCli({ "maps", game(), "--json" });
        QCOMPARE(r.code, 0);
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(r.out.toUtf8(), &error);
        QCOMPARE(error.error, QJsonParseError::NoError);
        const QJsonValue null(QJsonValue::Null);
        const QJsonArray expected {
            row("Island", "", "Network 1", "loose", "loose"),
            row("Island", "", "Network 2", "", null),
            row("Lost", "zz.ufo", "Network 1", "Missng", null),
            row("Metal Heck", "totala1.hpi", "Network 1", "default", "rev31.gp3"),
            row("Metal Heck", "totala1.hpi", "Network 2", "Metal", "aa.ufo"),
            row("Metal Heck", "rev31.gp3", "Network 1", "DEFAULT", "rev31.gp3"),
            row("metal heck", "", "Network 1", "default", "rev31.gp3"),
        };
        // These are the same rows in the same order as the text output, but with raw values: the
        // archive is empty for a loose map, the profile is empty, and found is null where the text
        // writes "(none)" and "none, falls back to default".
        QCOMPARE(doc.array(), expected);
    }

    // Wrong arguments exit with 2; a folder that cannot be scanned exits with 1.
    void errors_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::newRow("no folder given") << QStringList { "maps" } << 2;
        QTest::newRow("two folders") << QStringList { "maps", "a", "b" } << 2;
        QTest::newRow("not a folder") << QStringList { "maps", "/nonexistent/game" } << 1;
    }
    void errors()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        const Result r = runCli(args);
        QCOMPARE(r.code, code);
        // A failure prints nothing on standard output; the message goes to standard error with the
        // program's prefix.
        QCOMPARE(r.out, QString());
        QVERIFY(r.err.startsWith("tactiko: "));
    }
};

QTEST_GUILESS_MAIN(TestMapsCli)
#include "tst_mapscli.moc"
