// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/filenames.h"
#include "extract/core/hpireader.h"
#include "extract/core/hpiutil.h"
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
    QStringList messages; // "title: text"
    QList<bool> check1;
    QStringList progress; // "range 0..3", "value 2"
    QStringList problems;
    int events = 0;

    HpiReaderWindow window()
    {
        HpiReaderWindow w;
        w.processEvents = [this] { ++events; };
        w.setCheck1 = [this](bool checked) { check1.append(checked); };
        w.showMessage = [this](const QString &text, const QString &title) { messages.append(title + ": " + text); };
        w.setProgressRange
            = [this](int min, int max) { progress.append(QStringLiteral("range %1..%2").arg(min).arg(max)); };
        w.setProgressValue = [this](int value) { progress.append(QStringLiteral("value %1").arg(value)); };
        w.reportProblem = [this](const QString &text) { problems.append(text); };
        return w;
    }
};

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

} // namespace

class TestHpiReader : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString dataDir() const { return m_dir->path() + "/data"; }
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

    void trimAtNull_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("up to the NUL") << QString("units\\A.FBI" + QString(QChar(0)) + "junk  ") << "units\\A.FBI";
        QTest::newRow("NUL first") << QString(QChar(0)) + "abc"
                                   << "";
        QTest::newRow("blanks after the NUL stay out") << QString("ab" + QString(QChar(0)) + "   ") << "ab";
        QTest::newRow("no NUL: trailing blanks go") << "  a b   "
                                                    << "  a b";
        QTest::newRow("no NUL, no blanks") << "abc"
                                           << "abc";
        QTest::newRow("empty") << ""
                               << "";
    }

    void trimAtNull()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(TrimAtNull(text), expected);
    }

    void getFilesDeliversEveryEntryOnce()
    {
        HpiWriter w;
        w.addFile("units\\A.FBI", "12345", HpiWriter::Lz77);
        w.addFolder("empty");
        w.addFile("root.txt", "xy", HpiWriter::Stored);
        w.addFile(QString(150, 'f') + "\\" + QString(150, 'g'), "long", HpiWriter::Stored);
        const QString path = store("a.hpi", w.build());

        const HpiHandle handle = HPIOpen(path);
        QVERIFY(handle != 0);
        QStringList delivered;
        quint32 position = 0;
        for (;;) {
            HpiNameBuffer name;
            name.fill('#');
            qint32 type = -1;
            qint32 size = -1;
            const quint32 next = HPIGetFiles(handle, position, name, type, size);
            if (next == 0)
                break;
            QCOMPARE(next, position + 1);
            position = next;
            const auto nul = std::find(name.begin(), name.end(), '\0');
            QVERIFY(nul != name.end());
            delivered << QStringLiteral("%1 %2 %3")
                             .arg(QString::fromLatin1(name.data(), nul - name.begin()))
                             .arg(type)
                             .arg(size);
        }
        // A path longer than the 254 characters of the buffer is cut there.
        const QString cut = (QString(150, 'f') + "\\" + QString(150, 'g')).left(254);
        QCOMPARE(delivered,
            QStringList({ "units 1 0", "units\\A.FBI 0 5", "empty 1 0", "root.txt 0 2", QString(150, 'f') + " 1 0",
                cut + " 0 4" }));

        const QString out = m_dir->path() + "/a.out";
        QString error;
        QCOMPARE(HPIExtractFile(handle, "UNITS/a.fbi", out, &error), 1);
        QCOMPARE(TestSupport::readFile(out), QByteArray("12345"));
        QCOMPARE(HPIExtractFile(handle, cut, out, &error), 0);
        QCOMPARE(error,
            QStringLiteral("Cannot extract \"%1\" from the archive \"%2\": there is no such entry")
                .arg(cut, QDir::toNativeSeparators(path)));
        QCOMPARE(valueOf(HPIReadFile(handle, "root.txt")), QByteArray("xy"));

        QCOMPARE(HPIClose(handle), 1);
        QCOMPARE(HPIClose(handle), 0);
        HpiNameBuffer name;
        qint32 type = 0;
        qint32 size = 0;
        QCOMPARE(HPIGetFiles(handle, 0, name, type, size), 0u);
        QCOMPARE(HPIExtractFile(handle, "root.txt", out, &error), 0);
        QCOMPARE(error, QStringLiteral("No archive is open under the handle %1.").arg(handle));
    }

    void openFailsWithZero()
    {
        QString error;
        const QString path = store("bad.hpi", "not an archive at all");
        QCOMPARE(HPIOpen(path, &error), 0u);
        QVERIFY(error.contains("no \"HAPI\" marker"));
        const HpiHandle a = HPIOpen(store("a.hpi", archiveOf({})));
        const HpiHandle b = HPIOpen(store("b.hpi", archiveOf({})));
        QVERIFY(a != 0 && b != 0 && a != b);
        HPIClose(a);
        HPIClose(b);
    }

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
        QTest::addColumn<QList<QByteArray>>("archives");
        QTest::addColumn<Files>("expected");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QStringList>("reports"); // how the problems passed over end

        const QStringList none;
        QTest::newRow("no entries") << QList<QByteArray> { archiveOf({}) } << Files {} << none << none;
        QTest::newRow("two spellings, one folder and file")
            << QList<QByteArray> { archiveOf({ { "UNITS\\TANK1.FBI", "first" }, { "units\\tank1.fbi", "second" } }) }
            << Files { { "units/TANK1.FBI", "second" } } << none
            << QStringList { "the names \"UNITS\" and \"units\" differ only in letter case" };
        QTest::newRow("unit files in bitmaps and palettes")
            << QList<QByteArray> { archiveOf({ { "bitmaps\\X.FBI", "b" }, { "palettes\\Y.fbi", "p" } }) }
            << Files { { "bitmaps/X.FBI", "b" }, { "palettes/Y.fbi", "p" } } << none << none;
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
        QTest::newRow("folder named OLD.FBI")
            << QList<QByteArray> { archiveOf({ { "units\\A.FBI", "a" } }, { "OLD.FBI", "OLD.FBI\\inner" }) }
            << Files { { "units/A.FBI", "a" } }
            << QStringList { "Total Annihilation Tactiko: That's a directory, not a file" } << none;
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
        for (qsizetype i = 0; i < archives.size(); ++i) {
            QVERIFY(reader.OpenHPI(store(QStringLiteral("%1.ufo").arg(i), archives[i])));
            reader.ExtractAIINfo();
            reader.CloseHPIFile();
            QCOMPARE(reader.ArchiveHandle(), 0u);
            QVERIFY(reader.HPIList().isEmpty());
        }
        QCOMPARE(filesUnder(dataDir()), expected);
        QCOMPARE(log.messages, messages);
        QCOMPARE(log.problems.size(), reports.size());
        for (qsizetype i = 0; i < reports.size(); ++i)
            QVERIFY2(log.problems[i].endsWith(reports[i]), qPrintable(log.problems[i]));
        QCOMPARE(log.check1, QList<bool>(archives.size(), false));
    }

    // With the channel for failed entries set, the wanted entries that could
    // not be had go there with their faults; unwanted ones are not told, and
    // other problems still go to reportProblem.
    void entryFailuresTold()
    {
        const QByteArray text = "[UNITINFO]\r\n";
        QByteArray chunk = HpiWriter::chunk(HpiWriter::Zlib, false, HpiWriter::zlibCompress(text), text.size());
        chunk[chunk.size() - 1] = char(chunk[chunk.size() - 1] ^ 0x55);
        HpiWriter w;
        w.allowCaseVariants(true);
        w.addFile("units\\GOOD.FBI", "good");
        w.addRawFile("units\\BAD.FBI", HpiWriter::chunkedData({ chunk }), quint32(text.size()), HpiWriter::Zlib);
        w.addRawFile("units\\ODD.FBI", "x", 1, 7);
        w.addRawFile("sounds\\ODD.WAV", "x", 1, 7);
        w.addFile("Sounds\\x.wav", "x");
        const QString archive = store("a.ufo", w.build());

        WindowLog log;
        QList<HpiEntryFailure> failures;
        HpiReaderWindow window = log.window();
        window.entryFailed = [&failures](const HpiEntryFailure &f) { failures.append(f); };
        HpiReader reader(DataFolder(dataDir()), window);
        QVERIFY(reader.OpenHPI(archive));
        QCOMPARE(reader.ExtractAIINfo(), 1);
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
        QVERIFY(reader.OpenHPI(
            store("a.hpi", archiveOf({ { "units\\A.FBI", "a" }, { "readme.txt", "r" }, { "B.pcx", "b" } }))));
        QCOMPARE(reader.HPIList(),
            (QList<HpiListEntry> { { "units", 1 }, { "units\\A.FBI", 0 }, { "readme.txt", 0 }, { "B.pcx", 0 } }));
        QCOMPARE(reader.ExtractAIINfo(), 2);
        QCOMPARE(log.progress, QStringList({ "range 0..3", "value 1", "value 3", "value 0" }));
        QCOMPARE(log.events, 1 + 4); // before the open, and before each entry
        QCOMPARE(valueOf(reader.ReadEntry("README.TXT")), QByteArray("r"));

        QVERIFY(!reader.Extract(-1));
        QVERIFY(!reader.Extract(0)); // a folder
        QCOMPARE(log.messages, QStringList { "Total Annihilation Tactiko: That's a directory, not a file" });
        QVERIFY(reader.Extract(2));
        QCOMPARE(TestSupport::readFile(dataDir() + "/readme.txt"), QByteArray("r"));
    }

    void openFailure()
    {
        WindowLog log;
        HpiReader reader(DataFolder(dataDir()), log.window());
        const QString missing = m_dir->path() + "/archives/missing.hpi";
        QVERIFY(!reader.OpenHPI(missing));
        QCOMPARE(log.messages, QStringList { "Error: Error opening " + missing });
        QCOMPARE(log.check1, QList<bool> { true });
        QCOMPARE(log.problems.size(), 1);
        QVERIFY(log.problems.first().startsWith(
            QStringLiteral("Cannot read the archive \"%1\": ").arg(QDir::toNativeSeparators(missing))));
        QCOMPARE(reader.ArchiveHandle(), 0u);
        QCOMPARE(reader.ExtractAIINfo(), 0);
        reader.CloseHPIFile();
        QVERIFY(!QFileInfo::exists(dataDir()));

        QVERIFY(reader.OpenHPI(store("good.hpi", archiveOf({ { "units\\A.FBI", "a" } }))));
        QCOMPARE(log.check1, (QList<bool> { true, false }));

        // Opened again without a close: the first handle is released.
        const HpiHandle first = reader.ArchiveHandle();
        QVERIFY(reader.OpenHPI(store("second.hpi", archiveOf({}))));
        QVERIFY(reader.ArchiveHandle() != first);
        QCOMPARE(HPIClose(first), 0);
    }

    void withoutDataFolderNothingIsWritten()
    {
        WindowLog log;
        HpiReader reader(DataFolder(QString()), log.window());
        const QString archive = store("a.hpi", archiveOf({ { "units\\A.FBI", "a" } }));
        QVERIFY(reader.OpenHPI(archive));
        QCOMPARE(reader.ExtractAIINfo(), 0);
        QCOMPARE(log.problems,
            QStringList { QStringLiteral(
                "Cannot extract \"units\\A.FBI\" from the archive \"%1\": there is no destination folder")
                              .arg(QDir::toNativeSeparators(archive)) });
        QCOMPARE(filesUnder(m_dir->path()).keys(), QStringList { "archives/a.hpi" });
    }

    void paletteIntoMemory()
    {
        HpiReader reader { DataFolder(dataDir()) };
        QVERIFY(reader.OpenHPI(store("a.hpi", archiveOf({ { "PALETTES\\palette.pal", QByteArray(1024, 'p') } }))));
        QString error;
        QCOMPARE(valueOf(reader.ReadEntry("palettes\\PALETTE.PAL", &error)), QByteArray(1024, 'p'));
        QVERIFY(!reader.ReadEntry("palettes\\other.pal", &error));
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
        bytes = bytes.replace(w.placement("units\\_tmp_evil.fbi").name, 13, "/tmp/evil.fbi");
        const QString archive = store("evil.ufo", bytes);

        WindowLog log;
        HpiReader reader(DataFolder(dataDir()), log.window());
        QVERIFY(reader.OpenHPI(archive));
        QCOMPARE(reader.HPIList(), (QList<HpiListEntry> { { "units", 1 }, { "units\\GOOD.FBI", 0 } }));
        QCOMPARE(reader.ExtractAIINfo(), 1);
        QCOMPARE(log.problems.size(), 4);
        for (const QString &problem : std::as_const(log.problems))
            QVERIFY2(problem.startsWith(
                         QStringLiteral("The archive \"%1\": the entry ").arg(QDir::toNativeSeparators(archive))),
                qPrintable(problem));
        QCOMPARE(filesUnder(m_dir->path()),
            (Files { { "data/units/GOOD.FBI", "good" }, { "archives/evil.ufo", TestSupport::readFile(archive) } }));
    }

    void destinations_data()
    {
        QTest::addColumn<QString>("path");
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
        QTest::newRow("control character") << "units\\a\tb"
                                           << "refused: a control character (0x09) in the name";
    }

    void destinations()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        const QString root = m_dir->path() + "/root";
        TestSupport::writeFile(root + "/Units/armcom.FBI", "x");
        NoCaseDestination destination(root, { "units", "unitpics" });
        QString reason;
        const std::optional<QString> mapped = destination.map(path, &reason);
        QCOMPARE(mapped ? mapped->mid(root.size() + 1) : "refused: " + reason.left(expected.size() - 9), expected);
    }

    void destinationRemembersNewNames()
    {
        const QString root = m_dir->path() + "/root";
        NoCaseDestination destination(root, { "units" });
        QCOMPARE(valueOf(destination.map("UNITS\\Tank1.FBI")), root + "/units/Tank1.FBI");
        QCOMPARE(valueOf(destination.map("units\\TANK1.fbi")), root + "/units/Tank1.FBI");
        QCOMPARE(valueOf(destination.map("Units\\other.fbi")), root + "/units/other.fbi");
        QVERIFY(!QFileInfo::exists(root)); // nothing is created

        QString reason;
        QVERIFY(!NoCaseDestination(QString()).map("units\\x.fbi", &reason));
        QCOMPARE(reason, QStringLiteral("there is no destination folder"));
    }
};

QTEST_GUILESS_MAIN(TestHpiReader)
#include "tst_hpireader.moc"
