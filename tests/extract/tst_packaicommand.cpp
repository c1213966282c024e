// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/cli.h"
#include "extract/core/hpiarchive.h"
#include "extract/core/hpiwriter.h"
#include "support/clirun.h"
#include "support/testsupport.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Tactiko;
using TestSupport::Result;
using TestSupport::runCli;

namespace {

// An AI text as Save writes it: CRLF lines, Latin-1, no final newline.
const QByteArray AiText = "[EASY]\r\n{\r\n  ARMCOM=1;\r\n  \xE9t\xE9=2;\r\n}\r\n[MEDIUM]\r\n{\r\n}";

// Returns true only when the file opens for writing and every byte is written; init checks it so
// that each test starts with the AI text on disk.
bool writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestPackAiCommand : public QObject
{
    Q_OBJECT

private:
    // A fresh temporary folder is made by init before each test and replaces the previous one;
    // every input and output path of a test lies in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->path() + '/' + name; }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        QVERIFY(writeBytes(path("MyAI.txt"), AiText));
    }

    // Without --name the entry takes the input's base name; with --name it takes the given name.
    // Both go under the folder "ai" with ".txt" added and a backslash as separator.
    void packsTheFileUnchanged_data()
    {
        QTest::addColumn<QStringList>("extra");
        QTest::addColumn<QString>("entry");
        QTest::newRow("base name") << QStringList() << "ai\\MyAI.txt";
        QTest::newRow("--name") << QStringList { "--name", "Shared AI" } << "ai\\Shared AI.txt";
    }
    void packsTheFileUnchanged()
    {
        QFETCH(QStringList, extra);
        QFETCH(QString, entry);
        const QString out = path("share.ufo");
        // The rows' extra arguments follow the input and output paths, so --name comes after the
        // positional arguments.
        const Result r = runCli(QStringList { "pack-ai", path("MyAI.txt"), out } + extra);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);

        HpiArchive archive;
        QString error;
        QVERIFY2(archive.open(out, &error), qPrintable(error));
        QVERIFY(archive.refusals().isEmpty());
        QVERIFY(archive.warnings().isEmpty());
        const qsizetype index = archive.indexOf(entry);
        QVERIFY(index >= 0);
        // 16 << 20 is 16777216 bytes, the largest read allowed here, far above the size of the AI
        // text.
        const std::optional<QByteArray> bytes = archive.read(index, 16 << 20, &error);
        QVERIFY2(bytes.has_value(), qPrintable(error));
        QCOMPARE(*bytes, AiText);

        // Shared as the game and archive tools read it: unscrambled, zlib chunks.
        QFile raw(out);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        // Only the first 20 bytes are read; the four bytes from offset 12 must all be zero.
        const QByteArray header = raw.read(20);
        QCOMPARE(header.mid(12, 4), QByteArray(4, '\0'));

        const Result list = runCli({ "hpi", "list", out });
        QCOMPARE(list.code, 0);
        // The listing has one tab-separated line per item: the folder "ai" with "-" and "folder",
        // then the entry with its size in bytes and "zlib".
        QCOMPARE(list.out, QStringLiteral("ai\t-\tfolder\n%1\t%2\tzlib\n").arg(entry).arg(AiText.size()));
    }

    // The first five rows pass a bad --name. The last row passes no option; refusesBadNames then
    // gives it an output file name that holds the control character \x01.
    void refusesBadNames_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("separator") << QStringList { "--name", "x/y" };
        QTest::newRow("backslash") << QStringList { "--name", "x\\y" };
        QTest::newRow("dot dot") << QStringList { "--name", ".." };
        QTest::newRow("control") << QStringList { "--name", "a\tb" };
        QTest::newRow("empty") << QStringList { "--name", "" };
        QTest::newRow("archive control") << QStringList {};
    }
    void refusesBadNames()
    {
        QFETCH(QStringList, args);
        // An empty argument list marks the "archive control" row, so only that row gets the bad
        // output name.
        const QString out = path(args.isEmpty() ? "bad\x01.ufo" : "share.ufo");
        const Result r = runCli(QStringList { "pack-ai", path("MyAI.txt"), out } + args);
        // A refusal is a usage error: exit code 2 and a "tactiko: " message. Because the output
        // file does not exist afterwards, the check must come before anything is written.
        QCOMPARE(r.code, 2);
        QVERIFY(r.err.startsWith("tactiko: "));
        QVERIFY(!QFile::exists(out));
    }

    // The name's length is bound by what the archive's readers take (1024
    // characters a name, "NAME.txt" here): a longer one is refused before
    // anything is written, so that no archive is made that no reader opens.
    void nameWithinTheReadersLimit_data()
    {
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("code");
        // 1020 characters plus the four of ".txt" give exactly 1024, the largest name accepted;
        // 1021 gives 1025 and is refused.
        QTest::newRow("1020 characters: NAME.txt has 1024") << 1020 << 0;
        QTest::newRow("1021 characters") << 1021 << 2;
        QTest::newRow("5000 characters") << 5000 << 2;
    }
    void nameWithinTheReadersLimit()
    {
        QFETCH(int, length);
        QFETCH(int, code);
        const QString out = path("share.ufo");
        const QString name(length, QLatin1Char('n'));
        const Result r = runCli(QStringList { "pack-ai", path("MyAI.txt"), out, "--name", name });
        QVERIFY2(r.code == code, qPrintable(r.err.left(300)));
        if (code != 0) {
            // The message may give the full entry length (length + 4, for example 1025 for 1021)
            // or the bare name length, and it must name the 1024 limit.
            QVERIFY2(r.err.contains(QStringLiteral("%1 characters").arg(length + 4))
                    || r.err.contains(QString::number(length)),
                qPrintable(r.err.left(300)));
            QVERIFY2(r.err.contains("1024"), qPrintable(r.err.left(300)));
            QVERIFY(!QFile::exists(out));
            return;
        }
        HpiArchive archive;
        QString error;
        QVERIFY2(archive.open(out, &error), qPrintable(error));
        const qsizetype index = archive.indexOf("ai\\" + name + ".txt");
        QVERIFY(index >= 0);
        QCOMPARE(archive.read(index, 16 << 20, &error).value_or(QByteArray()), AiText);
    }

    void failures()
    {
        // A missing AI file is a failure (1), a wrong argument count a usage error (2).
        Result r = runCli({ "pack-ai", path("none.txt"), path("x.ufo") });
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains("none.txt"));
        // A failed read leaves no archive behind.
        QVERIFY(!QFile::exists(path("x.ufo")));
        r = runCli({ "pack-ai", path("MyAI.txt") });
        QCOMPARE(r.code, 2);
        // An archive that cannot be written leaves nothing half-made.
        QVERIFY(QDir(m_dir->path()).mkdir("folder.ufo"));
        r = runCli({ "pack-ai", path("MyAI.txt"), path("folder.ufo") });
        QCOMPARE(r.code, 1);
        QVERIFY(r.err.contains("folder.ufo"));
    }

    void writerRefusesUnsafeEntryNames_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::newRow("up") << "..\\x.txt";
        QTest::newRow("dot") << "ai\\.\\x.txt";
        QTest::newRow("control") << "ai\\x\ny.txt";
        QTest::newRow("drive") << "c:\\x.txt";
        // 0xFF is the largest Latin-1 code point, and QChar(0x4E2D) lies above it, so it is not a
        // single Latin-1 byte.
        QTest::newRow("wide") << QString("ai\\x") + QChar(0x4E2D) + ".txt";
    }
    // By default the writer rejects each of these names: addFile returns false and sets an error.
    // The same name is accepted once allowUnsafeNames(true) is set, so the name check is what
    // turned it away.
    void writerRefusesUnsafeEntryNames()
    {
        QFETCH(QString, entry);
        HpiWriter w;
        QVERIFY(!w.addFile(entry, "x"));
        QVERIFY(!w.error().isEmpty());
        HpiWriter hostile;
        hostile.allowUnsafeNames(true);
        QVERIFY(hostile.addFile(entry, "x"));
    }
};

QTEST_GUILESS_MAIN(TestPackAiCommand)
#include "tst_packaicommand.moc"
