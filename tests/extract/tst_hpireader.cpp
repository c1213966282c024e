// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/filenames.h"
#include "extract/core/hpireader.h"
#include "extract/core/hpiwriter.h"
#include "support/testsupport.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <QTest>

using namespace Tactiko;
using Tactiko::HpiWriter;

namespace {

/// The value, or a text that no test expects when there is none.
template <typename T> T valueOf(const std::optional<T> &value)
{
    return value.value_or(T("<none>"));
}

using Files = QMap<QString, QByteArray>;

/// Every file under `root`, by path relative to it ('/' between names).
Files filesUnder(const QString &root)
{
    // Maps each relative path to the file's contents; QMap keeps the keys sorted, so comparisons
    // do not depend on the order of the disk walk.
    Files files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files.insert(QDir(root).relativeFilePath(path), TestSupport::readFile(path));
    }
    return files;
}

/// A window that writes down what the reader asks of it.
struct WindowLog
{
    // One entry per showMessage call, title first.
    QStringList messages; // "title: text"
    // One value per archiveOpened call: whether that open succeeded.
    QList<bool> opened;
    // Range and value calls, in the order the reader makes them.
    QStringList progress; // "range 0..3", "value 2"
    // The texts passed to reportProblem.
    QStringList problems;
    // How many times the reader called processEvents.
    int events = 0;

    // The callbacks capture this, so the log must outlive the window and any reader built with it,
    // and must not be copied or moved while they are in use.
    HpiReaderWindow window()
    {
        HpiReaderWindow w;
        w.processEvents = [this] { ++events; };
        w.archiveOpened = [this](bool ok) { opened.append(ok); };
        w.showMessage = [this](const QString &text, const QString &title) { messages.append(title + ": " + text); };
        w.setProgressRange
            = [this](int min, int max) { progress.append(QStringLiteral("range %1..%2").arg(min).arg(max)); };
        w.setProgressValue = [this](int value) { progress.append(QStringLiteral("value %1").arg(value)); };
        w.reportProblem = [this](const QString &text) { problems.append(text); };
        return w;
    }
};

// Folders are added before files, and every file is zlib compressed. Case variants are allowed, so
// rows can store clashing spellings. The archive is returned as bytes and not written to disk.
QByteArray archiveOf(const QList<std::pair<QString, QByteArray>> &files, const QStringList &folders = {})
{
    HpiWriter w;
    w.allowCaseVariants(true);
    for (const QString &folder : folders)
        w.addFolder(folder);
    for (const auto &[path, contents] : files)
        w.addFile(path, contents, HpiWriter::Zlib);
    return w.build();
}

/// An entry as the reader lists it: its path, and whether it is a folder.
struct Listed
{
    QString path;
    bool folder = false;

    // The defaulted equality lets whole listings be compared with QCOMPARE.
    bool operator==(const Listed &) const = default;
};

// Keeps only the path and folder flag of each entry, in the reader's order.
QList<Listed> listing(const HpiReader &reader)
{
    QList<Listed> entries;
    for (const HpiEntry &entry : reader.listedEntries())
        entries.append({ entry.path, entry.folder });
    return entries;
}

} // namespace

class TestHpiReader : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    // The test never creates this folder itself; openFailure checks that a failed open leaves it
    // missing.
    QString dataDir() const { return m_dir->path() + "/data"; }
    // Archives live under archives/, apart from data, so filesUnder(dataDir()) sees only what the
    // reader extracted.
    QString store(const QString &name, const QByteArray &bytes)
    {
        const QString path = m_dir->path() + "/archives/" + name;
        TestSupport::writeFile(path, bytes);
        return path;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void listsEveryEntryOnce()
    {
        // Every entry of every folder once, a folder before its contents, by
        // its whole path however long.
        const QString longPath = QString(150, 'f') + "\\" + QString(150, 'g');
        // The long path is 150 + 1 + 150 = 301 characters and is listed after its implied folder
        // of 150 'f's.
        HpiWriter w;
        w.addFile("units\\A.FBI", "12345", HpiWriter::Lz77);
        w.addFolder("empty");
        w.addFile("root.txt", "xy", HpiWriter::Stored);
        w.addFile(longPath, "long", HpiWriter::Stored);
        HpiReader reader { DataFolder(dataDir()) };
        QVERIFY(reader.open(store("a.hpi", w.build())));
        QCOMPARE(listing(reader),
            (QList<Listed> { { "units", true }, { "units\\A.FBI", false }, { "empty", true }, { "root.txt", false },
                { QString(150, 'f'), true }, { longPath, false } }));
        // Only units\A.FBI passes the selection rule, so 5 is its size alone; root.txt and the
        // long file are not counted.
        QCOMPARE(reader.selectedBytes(), 5);
        QCOMPARE(valueOf(reader.readEntry(longPath)), QByteArray("long"));
        // Lookup ignores letter case and takes '/' as a separator.
        QCOMPARE(valueOf(reader.readEntry("UNITS/a.fbi")), QByteArray("12345"));
        reader.close();
        QVERIFY(!reader.isOpen());
        // close empties the listing as well as closing the archive.
        QVERIFY(reader.listedEntries().isEmpty());
    }

    // From the rows: a name ending in .fbi is selected in any folder. A .pcx is selected unless it
    // lies directly in bitmaps or palettes, in any case, or is bitmap.pcx at the root; palettesX
    // is a different folder. The ending must end the name, and folders are never selected.
    void selectionRule_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("selected");
        QTest::newRow("unit file") << "units\\TANK1.FBI" << true;
        QTest::newRow("unit file, lower case") << "units\\tank1.fbi" << true;
        QTest::newRow("unit file in bitmaps") << "bitmaps\\X.FBI" << true;
        QTest::newRow("unit file in palettes") << "palettes\\x.Fbi" << true;
        QTest::newRow("unit picture") << "unitpics\\TANK1.PCX" << true;
        QTest::newRow("picture in anims") << "anims\\X.PCX" << true;
        QTest::newRow("picture at the root") << "X.pcx" << true;
        QTest::newRow("picture in bitmaps") << "bitmaps\\X.PCX" << false;
        QTest::newRow("picture in BITMAPS") << "BITMAPS\\X.pcx" << false;
        QTest::newRow("bitmap.pcx at the root") << "bitmap.pcx" << false;
        QTest::newRow("picture in palettes") << "palettes\\X.pcx" << false;
        QTest::newRow("picture in PALETTES") << "PALETTES\\X.PCX" << false;
        QTest::newRow("picture in palettesX") << "palettesX\\a.pcx" << true;
        QTest::newRow("other ending") << "units\\TANK1.TXT" << false;
        QTest::newRow("fbi inside the name") << "units\\x.fbi.bak" << false;
        QTest::newRow("folder") << "units" << false;
    }

    void selectionRule()
    {
        QFETCH(QString, name);
        QFETCH(bool, selected);
        QCOMPARE(HpiReader::isSelected(name), selected);
    }

    void edgeCases_data()
    {
        // Several archives per row are opened, extracted and closed in turn by one reader.
        QTest::addColumn<QList<QByteArray>>("archives");
        QTest::addColumn<Files>("expected");
        QTest::addColumn<QStringList>("messages");
        // Only the ending of each problem is given; edgeCases compares with endsWith, because the
        // start names the archive's temporary path.
        QTest::addColumn<QStringList>("reports"); // how the problems passed over end

        const QStringList none;
        QTest::newRow("no entries") << QList<QByteArray> { archiveOf({}) } << Files {} << none << none;
        // The later entry's contents win, written under the first file spelling and the folder
        // spelled units.
        QTest::newRow("two spellings, one folder and file")
            << QList<QByteArray> { archiveOf({ { "UNITS\\TANK1.FBI", "first" }, { "units\\tank1.fbi", "second" } }) }
            << Files { { "units/TANK1.FBI", "second" } } << none
            << QStringList { "the names \"UNITS\" and \"units\" differ only in letter case" };
        QTest::newRow("unit files in bitmaps and palettes")
            << QList<QByteArray> { archiveOf({ { "bitmaps\\X.FBI", "b" }, { "palettes\\Y.fbi", "p" } }) }
            << Files { { "bitmaps/X.FBI", "b" }, { "palettes/Y.fbi", "p" } } << none << none;
        // The bitmaps and BITMAPS clash is reported though neither of those files is selected.
        const QByteArray pictures = archiveOf(
            { { "unitpics\\TANK1.PCX", "u" }, { "anims\\X.PCX", "a" }, { "X.pcx", "r" }, { "bitmaps\\X.PCX", "-" },
                { "BITMAPS\\Y.pcx", "-" }, { "bitmap.pcx", "-" }, { "palettes\\X.pcx", "-" } });
        QTest::newRow("pictures") << QList<QByteArray> { pictures }
                                  << Files { { "unitpics/TANK1.PCX", "u" }, { "anims/X.PCX", "a" }, { "X.pcx", "r" } }
                                  << none
                                  << QStringList { "the names \"bitmaps\" and \"BITMAPS\" differ only in letter case" };
        QTest::newRow("unit file at the root") << QList<QByteArray> { archiveOf({ { "TANK1.FBI", "t" } }) }
                                               << Files { { "TANK1.FBI", "t" } } << none << none;
        const QByteArray others
            = archiveOf({ { "units\\TANK1.TXT", "-" }, { "gamedata\\sidedata.tdf", "-" } }, { "pics", "units.dir" });
        QTest::newRow("other entries") << QList<QByteArray> { others } << Files {} << none << none;
        // A folder whose name ends in .FBI ends up as a showMessage text rather than a problem,
        // and no file is written for it.
        QTest::newRow("folder named OLD.FBI")
            << QList<QByteArray> { archiveOf({ { "units\\A.FBI", "a" } }, { "OLD.FBI", "OLD.FBI\\inner" }) }
            << Files { { "units/A.FBI", "a" } }
            << QStringList { "Total Annihilation Tactiko: That's a directory, not a file" } << none;
        // The second archive overwrites units/X.FBI through its existing spelling, and files from
        // the first archive stay.
        QTest::newRow("a later archive wins")
            << QList<QByteArray> { archiveOf({ { "units\\X.FBI", "one" }, { "unitpics\\X.PCX", "one" } }),
                   archiveOf({ { "Units\\x.fbi", "two" } }) }
            << Files { { "units/X.FBI", "two" }, { "unitpics/X.PCX", "one" } } << none << none;
    }

    void edgeCases()
    {
        QFETCH(QList<QByteArray>, archives);
        QFETCH(Files, expected);
        QFETCH(QStringList, messages);
        QFETCH(QStringList, reports);
        WindowLog log;
        HpiReader reader(DataFolder(dataDir()), log.window());
        // Each archive is extracted and closed before the next opens, so the reader is reused
        // across archives in one row.
        for (qsizetype i = 0; i < archives.size(); ++i) {
            QVERIFY(reader.open(store(QStringLiteral("%1.ufo").arg(i), archives[i])));
            reader.extractSelected();
            reader.close();
            QVERIFY(!reader.isOpen());
            QVERIFY(reader.listedEntries().isEmpty());
        }
        QCOMPARE(filesUnder(dataDir()), expected);
        QCOMPARE(log.messages, messages);
        QCOMPARE(log.problems.size(), reports.size());
        for (qsizetype i = 0; i < reports.size(); ++i)
            QVERIFY2(log.problems[i].endsWith(reports[i]), qPrintable(log.problems[i]));
        // One successful open reported per archive, and no failed ones.
        QCOMPARE(log.opened, QList<bool>(archives.size(), true));
    }

    // With the channel for failed entries set, the wanted entries that could
    // not be had go there with their faults; unwanted ones are not told, and
    // other problems still go to reportProblem.
    void entryFailuresTold()
    {
        // The last byte of a valid zlib chunk is flipped with 0x55, so BAD.FBI's stored data is
        // damaged while the archive still reads.
        const QByteArray text = "[UNITINFO]\r\n";
        QByteArray chunk = HpiWriter::chunk(HpiWriter::Zlib, false, HpiWriter::zlibCompress(text), text.size());
        chunk[chunk.size() - 1] = char(chunk[chunk.size() - 1] ^ 0x55);
        HpiWriter w;
        w.allowCaseVariants(true);
        w.addFile("units\\GOOD.FBI", "good");
        w.addRawFile("units\\BAD.FBI", HpiWriter::chunkedData({ chunk }), quint32(text.size()), HpiWriter::Zlib);
        // Method 7 is expected to be reported as unknown.
        w.addRawFile("units\\ODD.FBI", "x", 1, 7);
        // The same unknown method on a .wav: it is not selected, so no failure is expected for it.
        w.addRawFile("sounds\\ODD.WAV", "x", 1, 7);
        // Sounds against sounds gives the case clash that must still go to reportProblem.
        w.addFile("Sounds\\x.wav", "x");
        const QString archive = store("a.ufo", w.build());

        WindowLog log;
        QList<HpiEntryFailure> failures;
        HpiReaderWindow window = log.window();
        window.entryFailed = [&failures](const HpiEntryFailure &f) { failures.append(f); };
        HpiReader reader(DataFolder(dataDir()), window);
        QVERIFY(reader.open(archive));
        // Only GOOD.FBI is extracted.
        QCOMPARE(reader.extractSelected(), 1);
        // ODD.FBI is expected before BAD.FBI, though BAD.FBI was added first.
        QCOMPARE(failures.size(), 2);
        QCOMPARE(failures[0].entry, QStringLiteral("units\\ODD.FBI"));
        QCOMPARE(failures[0].fault, HpiFault::UnknownMethod);
        QVERIFY2(failures[0].text.endsWith("is left out: unknown compression method 7"), qPrintable(failures[0].text));
        QCOMPARE(failures[1].entry, QStringLiteral("units\\BAD.FBI"));
        QCOMPARE(failures[1].fault, HpiFault::DamagedData);
        QVERIFY2(
            failures[1].text.startsWith(QStringLiteral("Cannot extract \"units\\BAD.FBI\" from the archive \"%1\": ")
                                            .arg(QDir::toNativeSeparators(archive))),
            qPrintable(failures[1].text));
        QCOMPARE(log.problems.size(), 1);
        QVERIFY2(log.problems[0].endsWith("differ only in letter case"), qPrintable(log.problems[0]));
    }

    void listAndProgress()
    {
        WindowLog log;
        HpiReader reader(DataFolder(dataDir()), log.window());
        QVERIFY(reader.open(
            store("a.hpi", archiveOf({ { "units\\A.FBI", "a" }, { "readme.txt", "r" }, { "B.pcx", "b" } }))));
        QCOMPARE(listing(reader),
            (QList<Listed> {
                { "units", true }, { "units\\A.FBI", false }, { "readme.txt", false }, { "B.pcx", false } }));
        QCOMPARE(reader.extractSelected(), 2);
        // The range is 0 to the last index of the four listed entries. The values are the indexes
        // of the two selected entries, 1 and 3, then 0 once the work ends.
        QCOMPARE(log.progress, QStringList({ "range 0..3", "value 1", "value 3", "value 0" }));
        QCOMPARE(log.events, 1 + 4); // before the open, and before each entry
        QCOMPARE(valueOf(reader.readEntry("README.TXT")), QByteArray("r"));

        // An index out of range fails without any message.
        QVERIFY(!reader.extractEntry(-1));
        QVERIFY(!reader.extractEntry(0)); // a folder
        QCOMPARE(log.messages, QStringList { "Total Annihilation Tactiko: That's a directory, not a file" });
        // extractEntry writes an entry that the selection rule skips.
        QVERIFY(reader.extractEntry(2));
        QCOMPARE(TestSupport::readFile(dataDir() + "/readme.txt"), QByteArray("r"));
    }

    // A missing file gives a message titled Error, a failed archiveOpened and one problem naming
    // the archive. Afterwards the reader stays closed, extracts nothing, accepts close, and the
    // data folder is still not created.
    void openFailure()
    {
        WindowLog log;
        HpiReader reader(DataFolder(dataDir()), log.window());
        const QString missing = m_dir->path() + "/archives/missing.hpi";
        QVERIFY(!reader.open(missing));
        QCOMPARE(log.messages, QStringList { "Error: Error opening " + missing });
        QCOMPARE(log.opened, QList<bool> { false });
        QCOMPARE(log.problems.size(), 1);
        QVERIFY(log.problems.first().startsWith(
            QStringLiteral("Cannot read the archive \"%1\": ").arg(QDir::toNativeSeparators(missing))));
        QVERIFY(!reader.isOpen());
        QCOMPARE(reader.extractSelected(), 0);
        reader.close();
        QVERIFY(!QFileInfo::exists(dataDir()));

        QVERIFY(reader.open(store("good.hpi", archiveOf({ { "units\\A.FBI", "a" } }))));
        QCOMPARE(log.opened, (QList<bool> { false, true }));

        // Opened again without a close: the second archive takes the place of
        // the first.
        QVERIFY(reader.open(store("second.hpi", archiveOf({ { "B.FBI", "b" } }))));
        QCOMPARE(listing(reader), (QList<Listed> { { "B.FBI", false } }));
    }

    void withoutDataFolderNothingIsWritten()
    {
        WindowLog log;
        // With no data folder the archive still opens and lists; each selected entry fails as a
        // problem.
        HpiReader reader(DataFolder(QString()), log.window());
        const QString archive = store("a.hpi", archiveOf({ { "units\\A.FBI", "a" } }));
        QVERIFY(reader.open(archive));
        QCOMPARE(reader.extractSelected(), 0);
        QCOMPARE(log.problems,
            QStringList { QStringLiteral(
                "Cannot extract \"units\\A.FBI\" from the archive \"%1\": there is no destination folder")
                              .arg(QDir::toNativeSeparators(archive)) });
        // Only the archive itself exists; nothing was extracted anywhere.
        QCOMPARE(filesUnder(m_dir->path()).keys(), QStringList { "archives/a.hpi" });
    }

    void paletteIntoMemory()
    {
        HpiReader reader { DataFolder(dataDir()) };
        QVERIFY(reader.open(store("a.hpi", archiveOf({ { "PALETTES\\palette.pal", QByteArray(1024, 'p') } }))));
        QString error;
        // readEntry returns the bytes in memory; the lookup ignores case.
        QCOMPARE(valueOf(reader.readEntry("palettes\\PALETTE.PAL", &error)), QByteArray(1024, 'p'));
        // A name not in the archive yields no value and sets the error text.
        QVERIFY(!reader.readEntry("palettes\\other.pal", &error));
        QVERIFY(error.endsWith("there is no such entry"));
    }

    void hostileNamesStayInside()
    {
        // Names that would climb out of the data folder, or name an absolute
        // path, are never listed, and nothing lands outside the data folder.
        HpiWriter w;
        w.allowUnsafeNames(true);
        w.addFile("..\\..\\evil.fbi", "evil", HpiWriter::Stored);
        w.addFile("units\\..", "evil", HpiWriter::Stored);
        w.addFile("units\\C:evil.fbi", "evil", HpiWriter::Stored);
        w.addFile("units\\_tmp_evil.fbi", "evil", HpiWriter::Stored);
        w.addFile("units\\GOOD.FBI", "good", HpiWriter::Zlib);
        QByteArray bytes = w.build();
        // "_tmp_evil.fbi" and "/tmp/evil.fbi" are both 13 characters long, so the stored name is
        // overwritten in place at its recorded offset and nothing else in the archive moves.
        bytes = bytes.replace(w.placement("units\\_tmp_evil.fbi").name, 13, "/tmp/evil.fbi");
        const QString archive = store("evil.ufo", bytes);

        WindowLog log;
        HpiReader reader(DataFolder(dataDir()), log.window());
        QVERIFY(reader.open(archive));
        // None of the four hostile names is listed, and neither is a folder for them.
        QCOMPARE(listing(reader), (QList<Listed> { { "units", true }, { "units\\GOOD.FBI", false } }));
        QCOMPARE(reader.extractSelected(), 1);
        // One problem per hostile entry, each naming the archive and the entry.
        QCOMPARE(log.problems.size(), 4);
        for (const QString &problem : std::as_const(log.problems))
            QVERIFY2(problem.startsWith(
                         QStringLiteral("The archive \"%1\": the entry ").arg(QDir::toNativeSeparators(archive))),
                qPrintable(problem));
        QCOMPARE(filesUnder(m_dir->path()),
            (Files { { "data/units/GOOD.FBI", "good" }, { "archives/evil.ufo", TestSupport::readFile(archive) } }));
    }

    // The root holds Units/armcom.FBI, and the known folders are units and unitpics. An existing
    // folder or file keeps its spelling on disk. A missing known folder takes the list's spelling,
    // and any other missing folder keeps the archive's.
    void destinations_data()
    {
        QTest::addColumn<QString>("path");
        // For a refusal, only the start of the reason need be given.
        QTest::addColumn<QString>("expected"); // relative to the root, or the reason of a refusal
        QTest::newRow("existing folder in another case") << "UNITS\\x.fbi"
                                                         << "Units/x.fbi";
        QTest::newRow("existing file in another case") << "units\\ARMCOM.fbi"
                                                       << "Units/armcom.FBI";
        QTest::newRow("missing own folder") << "UNITPICS\\A.PCX"
                                            << "unitpics/A.PCX";
        QTest::newRow("missing other folder") << "Anims\\A.PCX"
                                              << "Anims/A.PCX";
        QTest::newRow("slashes") << "units/x.fbi"
                                 << "Units/x.fbi";
        QTest::newRow("parent") << "..\\x.fbi"
                                << "refused: the name \"..\" points at a folder, not into one";
        QTest::newRow("parent inside") << "units\\..\\..\\x.fbi"
                                       << "refused: the name \"..\" points at a folder";
        QTest::newRow("dot") << "units\\.\\x.fbi"
                             << "refused: the name \".\" points at a folder";
        // A leading separator leaves an empty first name, so absolute paths are refused as empty
        // names.
        QTest::newRow("absolute, backslash") << "\\etc\\x.fbi"
                                             << "refused: an empty name";
        QTest::newRow("absolute, slash") << "/etc/x.fbi"
                                         << "refused: an empty name";
        QTest::newRow("drive") << "C:\\x.fbi"
                               << "refused: a drive letter or ':' in the name \"C:\"";
        QTest::newRow("drive-relative") << "C:x.fbi"
                                        << "refused: a drive letter or ':'";
        QTest::newRow("doubled separator") << "units\\\\x.fbi"
                                           << "refused: an empty name";
        QTest::newRow("trailing separator") << "units\\"
                                            << "refused: an empty name";
        QTest::newRow("empty") << ""
                               << "refused: an empty name";
        // The control character is reported by its code in hex.
        QTest::newRow("control character") << "units\\a\tb"
                                           << "refused: a control character (0x09) in the name";
    }

    void destinations()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        const QString root = m_dir->path() + "/root";
        // This file supplies the existing spellings Units and armcom.FBI.
        TestSupport::writeFile(root + "/Units/armcom.FBI", "x");
        NoCaseDestination destination(root, { "units", "unitpics" });
        QString reason;
        const std::optional<QString> mapped = destination.map(path, &reason);
        // "refused: " is 9 characters, so the reason is cut to the length the row expects. A
        // mapped path loses the root and its '/'.
        QCOMPARE(mapped ? mapped->mid(root.size() + 1) : "refused: " + reason.left(expected.size() - 9), expected);
    }

    // map creates nothing on disk, yet remembers the first spelling of a new name: TANK1.fbi later
    // maps to Tank1.FBI. The known folder units is used for UNITS and Units alike.
    void destinationRemembersNewNames()
    {
        const QString root = m_dir->path() + "/root";
        NoCaseDestination destination(root, { "units" });
        QCOMPARE(valueOf(destination.map("UNITS\\Tank1.FBI")), root + "/units/Tank1.FBI");
        QCOMPARE(valueOf(destination.map("units\\TANK1.fbi")), root + "/units/Tank1.FBI");
        QCOMPARE(valueOf(destination.map("Units\\other.fbi")), root + "/units/other.fbi");
        QVERIFY(!QFileInfo::exists(root)); // nothing is created

        QString reason;
        // An empty root refuses every name with its own reason.
        QVERIFY(!NoCaseDestination(QString()).map("units\\x.fbi", &reason));
        QCOMPARE(reason, QStringLiteral("there is no destination folder"));
    }
};

QTEST_GUILESS_MAIN(TestHpiReader)
#include "tst_hpireader.moc"
