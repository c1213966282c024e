// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/cli.h"
#include "support/clirun.h"
#include "support/testsupport.h"
#include "unitdb/core/inifile.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using namespace Tactiko;
using TestSupport::readFile;
using TestSupport::Result;
using TestSupport::runCli;
using TestSupport::writeFile;

namespace {

// Builds the text of a minimal unit definition with CRLF line endings; the categories string goes
// verbatim after Category=, so "ARM KBOT" puts both words on one Category line.
QByteArray unitFile(const char *name, const char *categories)
{
    return QByteArray("[UNITINFO]\r\n{\r\n\tUnitName=") + name
        + ";\r\n\tSide=ARM;\r\n\tTEDClass=KBOT;\r\n\tCategory=" + categories + ";\r\n}\r\n";
}

} // namespace

// Drives the ai-set command through runCli against a fresh data folder per test row, and checks
// the outcome through check-ai's JSON rather than by parsing the AI file itself.
class TestAiSetCli : public QObject
{
    Q_OBJECT

private:
    // One temporary directory serves the whole run; each row gets its own subfolder inside it, set
    // up in init().
    QTemporaryDir m_dir;
    QString m_data;
    QString m_file;

    // Puts --data-dir and the subcommand in front, so callers pass FILE first and then UNIT, the
    // field, the value and options.
    Result aiSet(const QStringList &args)
    {
        return runCli(QStringList { QStringLiteral("--data-dir"), m_data, QStringLiteral("ai-set") } + args);
    }

    // "weight/limit" at easy, medium and hard of a unit, as check-ai gives them.
    QString values(const QString &file, const QString &unitName)
    {
        // check-ai with --json is the reference for what the game uses; if its output does not
        // parse or lacks the unit, the loop finds nothing and an empty string comes back.
        const Result r = runCli(
            { QStringLiteral("--data-dir"), m_data, QStringLiteral("check-ai"), file, QStringLiteral("--json") });
        for (const QJsonValue &unit :
            QJsonDocument::fromJson(r.out.toUtf8()).object().value(QStringLiteral("units")).toArray()) {
            const QJsonObject o = unit.toObject();
            if (o.value(QStringLiteral("name")).toString() != unitName)
                continue;
            QStringList parts;
            for (const char *d : { "easy", "medium", "hard" }) {
                const QJsonObject v = o.value(QString::fromLatin1(d)).toObject();
                // One "weight/limit" pair per difficulty, e.g. weight 25 with limit -1 gives
                // "25/-1".
                parts.append(QStringLiteral("%1/%2")
                                 .arg(v.value(QStringLiteral("weight")).toInt())
                                 .arg(v.value(QStringLiteral("limit")).toInt()));
            }
            return parts.join(QLatin1Char(' '));
        }
        return QString();
    }

private slots:
    // Runs before every test function and every data row, so each row starts from the same three
    // units and the same AI file.
    void init()
    {
        Ini::clearCache();
        // Folder name is the test function plus the data tag with spaces turned into underscores,
        // e.g. "sets-weight_in_place"; distinct rows therefore never share files.
        m_data = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-')
            + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_')));
        writeFile(m_data + QStringLiteral("/units/armpw.fbi"), unitFile("ARMPW", "ARM KBOT"));
        writeFile(m_data + QStringLiteral("/units/corak.fbi"), unitFile("CORAK", "CORE KBOT"));
        writeFile(m_data + QStringLiteral("/units/armlab.fbi"), unitFile("ARMLAB", "ARM PLANT"));
        m_file = m_data + QStringLiteral("/ai/mine.txt");
        // Base AI file: a weight line for ARMPW and one for KBOT, then an ARMLAB limit of 1 under
        // plan easy and of 4 under plan hard.
        writeFile(m_file,
            "// mine\r\nweight ARMPW 0.5\r\nweight KBOT 0.5\r\n\r\nplan easy\r\nlimit ARMLAB 1\r\n"
            "plan hard\r\nlimit ARMLAB 4\r\n");
    }

    // Exit 0 when the game now uses the value; FILE rewritten, or OUT
    // written and FILE left alone.
    void sets_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("unitName");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("changes");
        // Shorthand that turns a Latin-1 literal into a QString for the rows below.
        auto s = [](const char *text) { return QString::fromLatin1(text); };
        // Lower-case "armpw" is accepted; with no difficulty option all three change, and 0.25
        // shows as 25 where the base file gives 50.
        QTest::newRow("weight in place") << QStringList { s("armpw"), s("weight"), s("0.25") } << s("ARMPW")
                                         << s("25/-1 25/-1 25/-1") << true;
        QTest::newRow("one difficulty, scaled by a default")
            << QStringList { s("CORAK"), s("weight"), s("0.2"), s("--hard") } << s("CORAK") << s("50/-1 50/-1 20/-1")
            << true;
        // Only easy and medium take the new limit 2; hard keeps the 4 from the base file.
        QTest::newRow("two difficulties") << QStringList { s("ARMLAB"), s("limit"), s("2"), s("--easy"), s("--medium") }
                                          << s("ARMLAB") << s("100/2 100/2 100/4") << true;
        QTest::newRow("limit -1") << QStringList { s("ARMLAB"), s("limit"), s("-1"), s("--hard") } << s("ARMLAB")
                                  << s("100/1 100/-1 100/-1") << true;
        QTest::newRow("LIMIT in capitals")
            << QStringList { s("ARMLAB"), s("LIMIT"), s("3") } << s("ARMLAB") << s("100/3 100/3 100/3") << true;
        // The value is already 50 at medium, so the file bytes must stay the same and stdout must
        // say "nothing changed".
        QTest::newRow("nothing to change") << QStringList { s("ARMPW"), s("weight"), s("0.5"), s("--medium") }
                                           << s("ARMPW") << s("50/-1 50/-1 50/-1") << false;
    }

    // Each row runs twice: once editing FILE in place, once from the same input with --out, and
    // both runs must produce identical bytes.
    void sets()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, unitName);
        QFETCH(QString, expected);
        QFETCH(bool, changes);
        const QByteArray before = readFile(m_file);
        Result r = aiSet(QStringList { m_file } + args);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        // Success output starts with FILE's path followed by ": the ".
        QVERIFY2(r.out.startsWith(m_file + QStringLiteral(": the ")), qPrintable(r.out));
        QCOMPARE(values(m_file, unitName), expected);
        QCOMPARE(readFile(m_file) != before, changes);
        // The changes column is checked twice: by comparing bytes and by whether the "nothing
        // changed" text appears.
        QVERIFY(r.out.contains(QLatin1String("nothing changed")) != changes);

        // With --out: the same bytes there, FILE as it was.
        const QByteArray after = readFile(m_file);
        // Restores the original bytes so the --out run starts from the same input as the in-place
        // run.
        writeFile(m_file, before);
        const QString out = m_data + QStringLiteral("/out/mine.txt");
        r = aiSet(QStringList { m_file } + args + QStringList { QStringLiteral("--out"), out });
        QCOMPARE(r.code, 0);
        QCOMPARE(readFile(m_file), before);
        QCOMPARE(readFile(out), after);
    }

    // A negative number is an argument, also after an option, and the value
    // of an option that takes one.
    void negativeNumbers()
    {
        // The current folder is switched so that the relative "-1.txt" lands in m_data; it is
        // switched back before any QCOMPARE, because a failing compare returns from the function
        // and would otherwise leave the folder changed.
        const QString cwd = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_data));
        // "-1" after --hard must be read as VALUE, and "-1.txt" as the value of --out, not as
        // options.
        const Result r = aiSet({ m_file, QStringLiteral("ARMLAB"), QStringLiteral("limit"), QStringLiteral("--hard"),
            QStringLiteral("-1"), QStringLiteral("--out"), QStringLiteral("-1.txt") });
        QVERIFY(QDir::setCurrent(cwd));
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        // Same result as the "limit -1" row of sets.
        QCOMPARE(values(m_data + QStringLiteral("/-1.txt"), QStringLiteral("ARMLAB")),
            QStringLiteral("100/1 100/-1 100/-1"));
    }

    // Exit 1 when no edit gives the value: a message naming the file and the
    // line in the way; FILE and OUT untouched.
    void cannot()
    {
        // Replaces the AI file with one whose first line sets the KBOT weight to 0; the error must
        // name that line as the one in the way.
        writeFile(m_file, "weight KBOT 0\nplan easy\nlimit ARMLAB 1\n");
        const QByteArray before = readFile(m_file);
        const QString out = m_data + QStringLiteral("/out.txt");
        const Result r = aiSet({ m_file, QStringLiteral("ARMPW"), QStringLiteral("weight"), QStringLiteral("0.5"),
            QStringLiteral("--easy"), QStringLiteral("--out"), out });
        // Cli::Failure is cast to int to compare with the exit code held in the result.
        QCOMPARE(r.code, int(Cli::Failure));
        QVERIFY2(r.err.startsWith(QStringLiteral("tactiko: ") + m_file + QStringLiteral(": cannot set the weight of")),
            qPrintable(r.err));
        QVERIFY2(r.err.contains(QLatin1String("line 1 (\"weight KBOT 0\")")), qPrintable(r.err));
        QCOMPARE(r.out, QString());
        QCOMPARE(readFile(m_file), before);
        // On failure the --out file must not be created at all.
        QVERIFY(!QFileInfo::exists(out));
    }

    // Files that cannot be read are failures (exit 1) naming the file.
    void unreadable_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << QStringLiteral("/missing.txt");
        // units exists as a folder, so this path names a directory, not a file.
        QTest::newRow("a folder") << QStringLiteral("/units");
    }

    void unreadable()
    {
        QFETCH(QString, path);
        const Result r
            = aiSet({ m_data + path, QStringLiteral("ARMPW"), QStringLiteral("weight"), QStringLiteral("0.5") });
        QCOMPARE(r.code, int(Cli::Failure));
        // Accepts the path either with native separators or as passed in, so the check holds
        // whichever form the message uses.
        QVERIFY2(r.err.contains(QDir::toNativeSeparators(m_data + path)) || r.err.contains(m_data + path),
            qPrintable(r.err));
    }

    // Usage errors: exit 2, FILE untouched.
    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("message");
        auto s = [](const char *text) { return QString::fromLatin1(text); };
        QTest::newRow("too few") << QStringList { s("ARMPW"), s("weight") } << s("use 'ai-set FILE UNIT");
        QTest::newRow("too many") << QStringList { s("ARMPW"), s("weight"), s("0.5"), s("1") }
                                  << s("use 'ai-set FILE UNIT");
        QTest::newRow("not installed") << QStringList { s("ARMPWX"), s("weight"), s("0.5") }
                                       << s("'ARMPWX' is no installed unit");
        // KBOT appears only as a category in the unit files, so it is rejected as a unit name.
        QTest::newRow("a category") << QStringList { s("KBOT"), s("weight"), s("0.5") } << s("is no installed unit");
        QTest::newRow("neither weight nor limit")
            << QStringList { s("ARMPW"), s("wieght"), s("0.5") } << s("not 'wieght'");
        QTest::newRow("weight not a number")
            << QStringList { s("ARMPW"), s("weight"), s("half") } << s("decimal number");
        // -1 is rejected for a weight, though it is accepted as a limit.
        QTest::newRow("negative weight") << QStringList { s("ARMPW"), s("weight"), s("-1") } << s("0 or more");
        QTest::newRow("limit below -1") << QStringList { s("ARMPW"), s("limit"), s("-2") } << s("-1 or more");
        QTest::newRow("limit with a fraction") << QStringList { s("ARMPW"), s("limit"), s("1.5") } << s("whole number");
        // --out as the last argument, with no value after it.
        QTest::newRow("--out without a file")
            << QStringList { s("ARMPW"), s("weight"), s("0.5"), s("--out") } << s("Missing value after '--out'");
    }

    void usage()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, message);
        const QByteArray before = readFile(m_file);
        const Result r = aiSet(QStringList { m_file } + args);
        // UsageError is the exit 2 named in the comment above usage_data.
        QCOMPARE(r.code, int(Cli::UsageError));
        QVERIFY2(r.err.contains(message), qPrintable(r.err));
        QCOMPARE(readFile(m_file), before);
    }

    void help()
    {
        // --help needs no data folder and must list the full ai-set syntax.
        const Result r = runCli({ QStringLiteral("--help") });
        QVERIFY(r.out.contains(
            QLatin1String("ai-set FILE UNIT weight|limit VALUE [--easy] [--medium] [--hard] [--out OUT]")));
    }
};

// Test entry point without a GUI application object.
QTEST_GUILESS_MAIN(TestAiSetCli)
#include "tst_aisetcli.moc"
