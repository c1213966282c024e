// SPDX-License-Identifier: GPL-3.0-or-later
#include "aiscript/core/aiarchive.h"
#include "extract/core/hpiarchive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Tactiko;

namespace {

const QByteArray AiText = "// Blitz\r\nweight ARMPW 5.5\r\n\r\nplan hard\r\nlimit ARMPW 20\r\n";

} // namespace

// Packing an AI text file into a game archive, as "Export AI as Archive..."
// and the "pack-ai" command do: which names are refused, and what a packed
// archive holds.
class TestAiArchive : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void packs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("entry");
        QTest::newRow("plain") << "Blitz"
                               << "ai\\Blitz.txt";
        QTest::newRow("blank and dot") << "Rush 2.0"
                                       << "ai\\Rush 2.0.txt";
        QTest::newRow("Latin-1") << QString::fromUtf8("\xc3\xa9t\xc3\xa9")
                                 << QString::fromUtf8("ai\\\xc3\xa9t\xc3\xa9.txt");
        const QString longest(1020, QLatin1Char('n'));
        QTest::newRow("1020 characters: the entry's name has 1024") << longest << "ai\\" + longest + ".txt";
    }
    void packs()
    {
        QFETCH(QString, name);
        QFETCH(QString, entry);
        const QString out = path("share.ufo");
        QString reason;
        QCOMPARE(packAiArchive(out, name, AiText, &reason), AiArchiveFailure::None);
        QCOMPARE(reason, QString());
        QCOMPARE(aiArchiveEntry(name), QStringLiteral("ai/") + name + QStringLiteral(".txt"));

        HpiArchive archive;
        QString error;
        QVERIFY2(archive.open(out, &error), qPrintable(error));
        QVERIFY(archive.refusals().isEmpty());
        QStringList paths;
        for (const HpiEntry &e : archive.entries())
            paths.append(e.path);
        QCOMPARE(paths, (QStringList { "ai", entry }));
        const std::optional<QByteArray> bytes = archive.read(archive.indexOf(entry), 1 << 20, &error);
        QVERIFY2(bytes.has_value(), qPrintable(error));
        QCOMPARE(*bytes, AiText);
        // Unscrambled (key 0 in the header's fourth word), zlib chunks.
        QFile raw(out);
        QVERIFY(raw.open(QIODevice::ReadOnly));
        QCOMPARE(raw.read(16).mid(12, 4), QByteArray(4, '\0'));
        QCOMPARE(archive.entries().at(archive.indexOf(entry)).method, quint8(2));
    }

    // The AI name is checked itself, not only as "<name>.txt": "..", "." and
    // "" pass as the entry names "...txt", "..txt" and ".txt", but name no AI.
    void refusesAiName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("dot") << ".";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("slash") << "ai/Blitz";
        QTest::newRow("backslash") << "..\\Blitz";
        QTest::newRow("drive") << "C:Blitz";
        QTest::newRow("control character") << "Bl\titz";
        QTest::newRow("beyond Latin-1") << QString::fromUtf8("Blitz\xe2\x82\xac");
        // "<name>.txt" would be longer than the 1024 characters a reader takes.
        QTest::newRow("1021 characters") << QString(1021, QLatin1Char('n'));
    }
    void refusesAiName()
    {
        QFETCH(QString, name);
        QVERIFY(!aiNameProblem(name).isEmpty());
        QString reason;
        QCOMPARE(packAiArchive(path("share.ufo"), name, AiText, &reason), AiArchiveFailure::AiName);
        QCOMPARE(reason, aiNameProblem(name));
        QVERIFY(!QFileInfo::exists(path("share.ufo")));
    }

    void refusesArchiveName_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("control character") << "sha\x01re.ufo";
        QTest::newRow("beyond Latin-1") << QString::fromUtf8("share\xe2\x82\xac.ufo");
    }
    void refusesArchiveName()
    {
        QFETCH(QString, fileName);
        const QString out = path(fileName);
        QVERIFY(!aiArchiveNameProblem(out).isEmpty());
        QCOMPARE(aiArchiveNameProblem(path("share.ufo")), QString());
        QString reason;
        QCOMPARE(packAiArchive(out, QStringLiteral("Blitz"), AiText, &reason), AiArchiveFailure::ArchiveName);
        QCOMPARE(reason, aiArchiveNameProblem(out));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

    // A file that cannot be written: the reason names it, and an old file
    // there stays as it was.
    void writeFailure()
    {
        QVERIFY(QDir().mkpath(path("share.ufo")));
        QString reason;
        QCOMPARE(packAiArchive(path("share.ufo"), QStringLiteral("Blitz"), AiText, &reason), AiArchiveFailure::Write);
        QVERIFY2(reason.contains(QDir::toNativeSeparators(path("share.ufo"))) || reason.contains(path("share.ufo")),
            qPrintable(reason));
        QVERIFY(QFileInfo(path("share.ufo")).isDir());
    }
};

QTEST_GUILESS_MAIN(TestAiArchive)
#include "tst_aiarchive.moc"
