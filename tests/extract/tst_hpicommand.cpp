// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/cli.h"
#include "extract/core/hpiwriter.h"
#include "support/testsupport.h"
#include "support/clirun.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using namespace Tactiko;
using TestSupport::Result;
using TestSupport::runCli;
using Tactiko::HpiWriter;

namespace {

// Collects every file, hidden ones included, at any depth below root as a path relative to root
// with '/' between names. The list is sorted, so comparisons do not depend on the order
// QDirIterator walks the disk. Folders are never listed, so an empty folder entry leaves no trace
// here.
QStringList filesUnder(const QString &root)
{
    QStringList files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(root).relativeFilePath(it.next());
    files.sort();
    return files;
}

} // namespace

class TestHpiCommand : public QObject
{
    Q_OBJECT

private:
    // A fresh temporary folder for each test; init replaces it, and the previous one is removed
    // with its contents when its QTemporaryDir is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Path of the archive that init builds for every test; several tests extract from it into
    // path("out").
    QString m_archive;

    // Only valid after init has set m_dir.
    QString path(const QString &name) const { return m_dir->path() + '/' + name; }

private slots:
    // Runs before each test. The archive mixes a zlib file inside units, an explicitly added empty
    // folder, a stored file at the root and an lz77 file inside UNITPICS. The listing tests show
    // that the units and UNITPICS folders appear as entries of their own, though only their files
    // were added.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        HpiWriter w(0x7D);
        w.addFile("units\\A.FBI", "abc", HpiWriter::Zlib);
        w.addFolder("empty");
        w.addFile("root.txt", "xy", HpiWriter::Stored);
        w.addFile("UNITPICS\\A.pcx", "p", HpiWriter::Lz77);
        m_archive = path("a.ufo");
        QVERIFY(w.save(m_archive));
    }

    // Each line is name, size and method, separated by tabs; folders show '-' for size and the
    // word folder. Entries come in the order they were added, each folder just before its
    // contents, with stored case and backslashes kept.
    void listText()
    {
        const Result r = runCli({ "hpi", "list", m_archive });
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out,
            QStringLiteral("units\t-\tfolder\n"
                           "units\\A.FBI\t3\tzlib\n"
                           "empty\t-\tfolder\n"
                           "root.txt\t2\tstored\n"
                           "UNITPICS\t-\tfolder\n"
                           "UNITPICS\\A.pcx\t1\tlz77\n"));
    }

    // The same entries as a JSON array; here the method is a number: 0 for stored and for folders,
    // 1 for lz77, 2 for zlib. The documents are parsed before comparing, so spacing and key order
    // in the output do not matter.
    void listJson()
    {
        const Result r = runCli({ "hpi", "list", m_archive, "--json" });
        QCOMPARE(r.code, 0);
        const QByteArray expected = R"([
            {"name": "units", "folder": true, "size": 0, "method": 0},
            {"name": "units\\A.FBI", "folder": false, "size": 3, "method": 2},
            {"name": "empty", "folder": true, "size": 0, "method": 0},
            {"name": "root.txt", "folder": false, "size": 2, "method": 0},
            {"name": "UNITPICS", "folder": true, "size": 0, "method": 0},
            {"name": "UNITPICS\\A.pcx", "folder": false, "size": 1, "method": 1}
        ])";
        QCOMPARE(QJsonDocument::fromJson(r.out.toUtf8()), QJsonDocument::fromJson(expected));
    }

    // Skipped when the shared fixtures folder is unset or lacks the file. Passing --json before
    // the command words shows the option is accepted in that position too.
    void listRealFixture()
    {
        const QString fixture = TestSupport::sharedDir() + "/fixtures/real/ArmImp.ufo";
        if (TestSupport::sharedDir().isEmpty() || !QFile::exists(fixture))
            QSKIP("the shared fixtures are not here");
        const Result r = runCli({ "--json", "hpi", "list", fixture });
        QCOMPARE(r.code, 0);
        const QByteArray expected = R"([
            {"name": "textures", "folder": true, "size": 0, "method": 0},
            {"name": "textures\\ArmImp.gaf", "folder": false, "size": 46276, "method": 1}
        ])";
        QCOMPARE(QJsonDocument::fromJson(r.out.toUtf8()), QJsonDocument::fromJson(expected));
    }

    // With no entries named, everything is extracted. Names match regardless of letter case and
    // with '/' as well as '\', and naming a folder extracts everything below it. The files column
    // is the sorted result on disk: UNITPICS lands as unitpics, while file names keep their stored
    // case. The summary says "file" for one and "files" otherwise.
    void extract_data()
    {
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("summary");
        QTest::newRow("everything") << QStringList {} << QStringList { "root.txt", "unitpics/A.pcx", "units/A.FBI" }
                                    << "3 files extracted";
        QTest::newRow("a folder in another case, and a file")
            << QStringList { "UNITS", "Root.TXT" } << QStringList { "root.txt", "units/A.FBI" } << "2 files extracted";
        QTest::newRow("one file") << QStringList { "unitpics/a.PCX" } << QStringList { "unitpics/A.pcx" }
                                  << "1 file extracted";
    }

    void extract()
    {
        QFETCH(QStringList, entries);
        QFETCH(QStringList, files);
        QFETCH(QString, summary);
        const QString dest = path("out");
        // Entries named on the command line follow the archive and the destination.
        const Result r = runCli(QStringList { "hpi", "extract", m_archive, dest } + entries);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.code, 0);
        // The summary names the destination with the platform's separators.
        QCOMPARE(r.out, summary + " to " + QDir::toNativeSeparators(dest) + "\n");
        QCOMPARE(filesUnder(dest), files);
        // Contents are checked only for the zlib file, and only in rows that extract it.
        if (files.contains("units/A.FBI"))
            QCOMPARE(TestSupport::readFile(dest + "/units/A.FBI"), QByteArray("abc"));
    }

    // A file already on disk under another spelling is overwritten in place: no second,
    // differently cased copy appears beside it.
    void extractOntoExistingSpelling()
    {
        const QString dest = path("out");
        TestSupport::writeFile(dest + "/Units/a.fbi", "old");
        QCOMPARE(runCli({ "hpi", "extract", m_archive, dest, "units\\A.FBI" }).code, 0);
        QCOMPARE(filesUnder(dest), QStringList { "Units/a.fbi" });
        QCOMPARE(TestSupport::readFile(dest + "/Units/a.fbi"), QByteArray("abc"));
    }

    // allowCaseVariants lets the writer store two entries that differ only in case. Extraction
    // warns once on stderr yet still exits with 0. A single file results, named after the first
    // spelling with the second entry's contents.
    void spellingsLandOnOneFile()
    {
        HpiWriter w;
        w.allowCaseVariants(true);
        w.addFile("UNITS\\TANK1.FBI", "first", HpiWriter::Zlib);
        w.addFile("units\\tank1.fbi", "second", HpiWriter::Lz77);
        const QString archive = path("twins.ufo");
        QVERIFY(w.save(archive));
        const Result r = runCli({ "hpi", "extract", archive, path("out") });
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err,
            QStringLiteral(
                "tactiko: The archive \"%1\": the names \"UNITS\" and \"units\" differ only in letter case\n")
                .arg(QDir::toNativeSeparators(archive)));
        QCOMPARE(filesUnder(path("out")), QStringList { "units/TANK1.FBI" });
        QCOMPARE(TestSupport::readFile(path("out/units/TANK1.FBI")), QByteArray("second"));
    }

    // An unknown entry makes the exit code 1, but the other named entries are still extracted.
    void missingEntry()
    {
        const Result r = runCli({ "hpi", "extract", m_archive, path("out"), "nope.fbi", "root.txt" });
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err,
            QStringLiteral("tactiko: The archive \"%1\" holds no entry \"nope.fbi\".\n")
                .arg(QDir::toNativeSeparators(m_archive)));
        QCOMPARE(filesUnder(path("out")), QStringList { "root.txt" });
    }

    void unreadableArchive_data()
    {
        QTest::addColumn<QString>("verb");
        QTest::newRow("list") << "list";
        QTest::newRow("extract") << "extract";
    }

    // A four-byte file is rejected as too short by both verbs. Nothing goes to stdout, and extract
    // does not create its destination.
    void unreadableArchive()
    {
        QFETCH(QString, verb);
        const QString bad = path("bad.hpi");
        TestSupport::writeFile(bad, "HAPI");
        QStringList args { "hpi", verb, bad };
        // Only extract takes a destination argument.
        if (verb == "extract")
            args << path("out");
        const Result r = runCli(args);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.out, QString());
        QCOMPARE(r.err,
            QStringLiteral("tactiko: Cannot read the archive \"%1\": it is too short to be an archive (4 bytes)\n")
                .arg(QDir::toNativeSeparators(bad)));
        QVERIFY(!QFileInfo::exists(path("out")));
    }

    // allowUnsafeNames lets the writer store a name containing "..". The refused entry makes the
    // exit code 1, yet the good entry is still extracted. The whole temporary folder is checked,
    // so a file that climbed out of out would show up here.
    void hostileEntriesAreRefused()
    {
        HpiWriter w;
        w.allowUnsafeNames(true);
        w.addFile("..\\escaped.fbi", "evil", HpiWriter::Stored);
        w.addFile("units\\GOOD.FBI", "good", HpiWriter::Zlib);
        const QString archive = path("evil.ufo");
        QVERIFY(w.save(archive));
        const Result r = runCli({ "hpi", "extract", archive, path("out") });
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err,
            QStringLiteral("tactiko: The archive \"%1\": the entry \"..\" is left out: the name \"..\" points at a "
                           "folder, not into one\n")
                .arg(QDir::toNativeSeparators(archive)));
        QCOMPARE(filesUnder(m_dir->path()), (QStringList { "a.ufo", "evil.ufo", "out/units/GOOD.FBI" }));
    }

    // Each row is a malformed command line: a missing verb, a missing or extra argument, or an
    // unknown verb.
    void usage_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("no verb") << QStringList { "hpi" };
        QTest::newRow("list without archive") << QStringList { "hpi", "list" };
        QTest::newRow("list with two") << QStringList { "hpi", "list", "a", "b" };
        QTest::newRow("extract without destination") << QStringList { "hpi", "extract", "a" };
        QTest::newRow("unknown verb") << QStringList { "hpi", "unpack", "a", "b" };
    }

    void usage()
    {
        QFETCH(QStringList, args);
        const Result r = runCli(args);
        // Usage errors exit with 2, apart from the 1 used for archive and entry failures.
        QCOMPARE(r.code, 2);
        QVERIFY(r.err.startsWith("tactiko: use 'hpi list ARCHIVE [--json]'"));
    }
};

// A class with Q_OBJECT defined in a .cpp file needs the moc output included below.
QTEST_GUILESS_MAIN(TestHpiCommand)
#include "tst_hpicommand.moc"
