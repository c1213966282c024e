// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/core/hpiarchive.h"
#include "extract/core/hpiwriter.h"
#include "support/testsupport.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

using namespace Tactiko;
using Tactiko::HpiWriter;

namespace {

/// The value, or a text that no test expects when there is none.
template <typename T> T valueOf(const std::optional<T> &value)
{
    return value.value_or(T("<none>"));
}

// Encodes a 32-bit header or directory field as four little-endian bytes, ready for patched(); for
// example 0x20000 becomes 00 00 02 00.
QByteArray u32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// Takes the archive by value and overwrites with.size() bytes at the offset, so the result keeps
// its length and every other offset stays valid. For example, patched(base, 4, "BANK") replaces
// bytes 4 to 7 and nothing else.
QByteArray patched(QByteArray bytes, qsizetype at, const QByteArray &with)
{
    bytes.replace(at, with.size(), with);
    return bytes;
}

QByteArray hex(const char *text)
{
    // QByteArray::fromHex skips characters that are not hex digits, so the spaces that group the
    // expected bytes into fields only help the reader.
    return QByteArray::fromHex(text);
}

// Every hand-written archive in the worked examples ends with this fixed text, right after the
// last data byte; the scrambling loop below stops where it begins.
const QByteArray Trailer = "Copyright 1997 Cavedog Entertainment";

/// Test contents that exercise the LZ77 window: words, noise, long runs and
/// copies from up to 5000 bytes back (past the window's 4095).
QByteArray sample(qsizetype size, quint32 seed)
{
    // Lines of a unit file, so that the coders find long repeated matches as they would in real
    // archives.
    static const char *const words[] = { "[UNITINFO]\r\n{\r\n", "\tUnitName=ARMCOM;\r\n", "\tSide=ARM;\r\n",
        "\tBuildCostEnergy=1000;\r\n", "\tTEDClass=KBOT;\r\n", "}\r\n" };
    // Seeded generator: the same size and seed always give the same bytes, so a test can rebuild
    // the contents it wrote and compare them after reading.
    QRandomGenerator rng(seed);
    QByteArray out;
    // One step can overshoot the requested size by at most 299 bytes (the longest run), so size +
    // 400 avoids regrowing before the final truncate.
    out.reserve(size + 400);
    while (out.size() < size) {
        // Four kinds of step, each chosen with equal chance: a word, noise, a run, or a copy of
        // earlier output.
        switch (rng.bounded(4)) {
        case 0:
            out += words[rng.bounded(6)];
            break;
        case 1:
            // 1 to 39 random bytes, which compress poorly and break up matches.
            for (int i = int(rng.bounded(1, 40)); i > 0; --i)
                out += char(rng.bounded(256));
            break;
        case 2:
            // A run of 1 to 299 copies of one random byte.
            out += QByteArray(int(rng.bounded(1, 300)), char(rng.bounded(256)));
            break;
        default:
            // A copy needs earlier output, so the first step that lands here adds nothing and the
            // loop simply draws again.
            if (!out.isEmpty()) {
                // The source lies 1 to min(size, 5000) bytes back from the end; with out.size() =
                // 10, from is between 0 and 9. The reach of 5000 goes past the window, as the
                // comment above says.
                const qsizetype from
                    = out.size() - 1 - qsizetype(rng.bounded(int(std::min<qsizetype>(out.size(), 5000))));
                // Copies 2 to 59 bytes one at a time while out grows. from + i always stays below
                // the current size, and when the source is close to the end, the copy reads bytes
                // it has just appended and makes an overlapping run.
                const qsizetype length = rng.bounded(2, 60);
                for (qsizetype i = 0; i < length; ++i)
                    out += out[from + i];
            }
        }
    }
    // Trims any overshoot so the result is exactly size bytes long.
    out.truncate(size);
    return out;
}

// Renders the directory in archive order, one line per entry: "path -" for a folder, "path size
// method" for a file. Tests compare the whole text at once, so both order and sizes are checked.
QString listing(const HpiArchive &archive)
{
    QStringList lines;
    for (const HpiEntry &e : archive.entries())
        lines << (e.folder ? e.path + " -" : QStringLiteral("%1 %2 %3").arg(e.path).arg(e.size).arg(e.method));
    return lines.join('\n');
}

} // namespace

// Tests HpiArchive against archives from HpiWriter, byte-patched copies of them and optional real
// fixtures, in four areas: listing, lookup, reading into memory, extraction to files, and
// rejection of damaged or hostile input.
class TestHpiArchive : public QObject
{
    Q_OBJECT

private:
    // A single temporary folder for the whole test case; every stored archive and every extraction
    // target lives in it.
    QTemporaryDir m_dir;
    // Numbers the archives that store() writes, so each call gets a new file (archive1.hpi,
    // archive2.hpi, …) and no test reads another test's bytes.
    int m_count = 0;

    QString store(const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("archive%1.hpi").arg(++m_count));
        TestSupport::writeFile(path, bytes);
        return path;
    }

    static QString archivePrefix(const QString &path)
    {
        // The expected start of an error about the archive as a whole. The path appears with
        // native separators, as in the reader's messages.
        return QStringLiteral("Cannot read the archive \"%1\": ").arg(QDir::toNativeSeparators(path));
    }

    static QString entryPrefix(const QString &entry, const QString &path)
    {
        // The expected start of an error about one entry. The entry is shown with its archive
        // path, the archive with native separators.
        return QStringLiteral("Cannot extract \"%1\" from the archive \"%2\": ")
            .arg(entry, QDir::toNativeSeparators(path));
    }

    /// units\x.fbi (zlib, two chunks), units\y.txt (stored), and an empty folder.
    static QByteArray baseArchive(HpiWriter &w)
    {
        // 70000 bytes is one full chunk of 65536 plus 4464 more, so this zlib file spans two
        // chunks.
        w.addFile("units\\x.fbi", sample(70000, 1), HpiWriter::Zlib);
        w.addFile("units\\y.txt", "hello", HpiWriter::Stored);
        // The empty folder gives the hostile rows a second folder entry, one they can point at
        // another folder's node.
        w.addFolder("empty");
        // The writer keeps the offsets it used, so after build() the caller can still ask
        // placement() where each entry, node, record and name sits.
        return w.build();
    }

private slots:
    // Every test stores files in m_dir, so a missing temporary folder is reported once here
    // instead of as scattered failures.
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Each row pairs the writer's output with hand-written bytes for the same archive, plus an
    // entry name and its contents. The test checks the writer and the reader against the same
    // fixed bytes.
    void workedExamples_data()
    {
        QTest::addColumn<QByteArray>("built");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QByteArray>("contents");

        HpiWriter stored;
        stored.addFile("units\\x.fbi", "[UNITINFO]", HpiWriter::Stored);
        const QByteArray plain = hex("48415049 00000100 4B000000 00000000 14000000"
                                     "01000000 1C000000"
                                     "25000000 2B000000 01"
                                     "756E69747300"
                                     "01000000 33000000"
                                     "3C000000 42000000 00"
                                     "782E66626900"
                                     "4B000000 0A000000 00"
                                     "5B554E4954494E464F5D")
            + Trailer;
        QTest::newRow("stored file in a folder")
            << stored.build() << plain << "units\\x.fbi" << QByteArray("[UNITINFO]");

        // The same with key 0x7D: every byte from offset 0x14 to the end of
        // the data is XORed with 0xF5 and the low byte of its offset.
        QByteArray scrambled = plain;
        scrambled[12] = char(0x7D);
        // Bytes 0 to 0x13 stay plain, apart from the key field at offset 12 set above. The 85
        // bytes of hex before the trailer end at 0x54, so the loop stops at 0x55 and the trailer
        // stays plain too.
        for (int p = 0x14; p < 0x55; ++p)
            scrambled[p] = char(uchar(scrambled[p]) ^ 0xF5 ^ p);
        // Checks the hand scrambling itself before the writer is compared with it. For example,
        // the byte 0x01 at offset 0x14 becomes 0x01 ^ 0xF5 ^ 0x14 = 0xE0, the first byte expected
        // here.
        QCOMPARE(scrambled.mid(0x14, 8), hex("E0E0E3E2F1ECEFEE"));
        // The same file written with key 0x7D must come out byte for byte as the hand-scrambled
        // copy.
        HpiWriter keyed(0x7D);
        keyed.addFile("units\\x.fbi", "[UNITINFO]", HpiWriter::Stored);
        QTest::newRow("key 0x7D") << keyed.build() << scrambled << "units\\x.fbi" << QByteArray("[UNITINFO]");

        HpiWriter lz77;
        // The fourth argument also scrambles the chunk, as the row name says; roundTrip passes its
        // scrambleChunks column in the same place.
        lz77.addFile("ab.txt", "ABABABAB", HpiWriter::Lz77, true);
        const QByteArray lzBytes = hex("48415049 00000100 35000000 00000000 14000000"
                                       "01000000 1C000000"
                                       "25000000 2C000000 00"
                                       "61622E74787400"
                                       "35000000 08000000 01"
                                       "1A000000"
                                       "53515348 02 01 01"
                                       "07000000 08000000 C7000000"
                                       "0C41421A080A0C")
            + Trailer;
        QTest::newRow("LZ77 chunk, scrambled") << lz77.build() << lzBytes << "ab.txt" << QByteArray("ABABABAB");
    }

    // Checks the writer first, then opens the hand-written bytes rather than the built ones. The
    // reader is thus tested against bytes that do not depend on the writer.
    void workedExamples()
    {
        QFETCH(QByteArray, built);
        QFETCH(QByteArray, expected);
        QFETCH(QString, entry);
        QFETCH(QByteArray, contents);
        // Compares hex with spaces so that a mismatch shows which byte differs.
        QCOMPARE(built.toHex(' '), expected.toHex(' '));

        HpiArchive archive;
        QString error;
        QVERIFY2(archive.open(store(expected), &error), qPrintable(error));
        // indexOf gives -1 for an unknown name, as lookupIgnoresCase shows, so this fails before
        // read() is reached.
        const qsizetype index = archive.indexOf(entry);
        QVERIFY(index >= 0);
        QCOMPARE(valueOf(archive.read(index)), contents);
    }

    void lz77PayloadByHand_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QByteArray>("expected");
        // Payloads of bare LZ77 data, without any chunk header. The writer wraps them below with
        // the unpacked size each row expects.
        QTest::newRow("the format's example") << hex("0C4142140000 00") << QByteArray("ABABABAB");
        // A distance of 1 repeats one byte: "A" then 17 copies of it.
        QTest::newRow("overlapping run") << hex("06 41 1F00 0000") << QByteArray(18, 'A');
        // Window slot 100 at output 0 was never written in this chunk: zeros.
        QTest::newRow("unwritten slots read as zero") << hex("03 4306 0000") << QByteArray(5, '\0');
    }

    // Wraps each payload as the only chunk of a raw LZ77 file, unscrambled. The reader then has to
    // decode the bytes exactly as written.
    void lz77PayloadByHand()
    {
        QFETCH(QByteArray, payload);
        QFETCH(QByteArray, expected);
        HpiWriter w;
        w.addRawFile("x",
            HpiWriter::chunkedData({ HpiWriter::chunk(HpiWriter::Lz77, false, payload, quint32(expected.size())) }),
            quint32(expected.size()), HpiWriter::Lz77);
        HpiArchive archive;
        QString error;
        QVERIFY2(archive.open(store(w.build()), &error), qPrintable(error));
        // Reads up to 1 << 20 bytes (1 MiB) into memory and fills error on failure; the optional
        // result is empty when the read fails.
        const auto contents = archive.read(0, 1 << 20, &error);
        QVERIFY2(contents, qPrintable(error));
        // Compares as hex, so zero bytes and runs show in the failure message.
        QCOMPARE(contents->toHex(), expected.toHex());
    }

    // Three keys, each with one stored row and two methods × two chunk-scrambling choices: 3 × 5 =
    // 15 rows. Stored data has no chunks, so it has no scrambled variant.
    void roundTrip_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("method");
        QTest::addColumn<bool>("scrambleChunks");
        for (const int key : { 0, 0x7D, 0x2A }) {
            const QByteArray k = "key " + QByteArray::number(key, 16);
            QTest::newRow(k + ", stored") << key << int(HpiWriter::Stored) << false;
            for (const bool scramble : { false, true }) {
                const QByteArray s = scramble ? ", chunks scrambled" : ", chunks plain";
                QTest::newRow(k + ", LZ77" + s) << key << int(HpiWriter::Lz77) << scramble;
                QTest::newRow(k + ", zlib" + s) << key << int(HpiWriter::Zlib) << scramble;
            }
        }
    }

    void roundTrip()
    {
        QFETCH(int, key);
        QFETCH(int, method);
        QFETCH(bool, scrambleChunks);
        // The sizes test chunk boundaries: 0 bytes, 1 byte, exactly 65536 (one full chunk), 65537
        // (one byte into a second chunk) and 200000 (three full chunks and a partial fourth).
        const QList<std::pair<QString, QByteArray>> files = {
            { "empty.fbi", QByteArray() },
            { "units\\one.fbi", "1" },
            { "units\\deep\\er\\exact.bin", sample(65536, 2) },
            { "units\\deep\\plus.bin", sample(65537, 3) },
            { "Multi\\many.bin", sample(200000, 4) },
        };
        // Braces with quint8 narrow the int column to the writer's one-byte key.
        HpiWriter w { quint8(key) };
        for (const auto &[path, contents] : files)
            QVERIFY(w.addFile(path, contents, HpiWriter::Method(method), scrambleChunks));
        const QString path = store(w.build());

        HpiArchive archive;
        QString error;
        QVERIFY2(archive.open(path, &error), qPrintable(error));
        const QString m = QString::number(method);
        // Each folder is listed before its contents, in order of first use, with the root file
        // first. Sizes are the unpacked sizes and methods are the numbers of the row's method.
        QCOMPARE(listing(archive),
            QStringList({ "empty.fbi 0 " + m, "units -", "units\\one.fbi 1 " + m, "units\\deep -", "units\\deep\\er -",
                            "units\\deep\\er\\exact.bin 65536 " + m, "units\\deep\\plus.bin 65537 " + m, "Multi -",
                            "Multi\\many.bin 200000 " + m })
                .join('\n'));
        // A clean archive must open with no refusals and no warnings.
        QVERIFY(archive.refusals().isEmpty());
        QVERIFY(archive.warnings().isEmpty());
        for (const auto &[name, contents] : files) {
            const auto read = archive.read(archive.indexOf(name), 1 << 20, &error);
            QVERIFY2(read, qPrintable(error));
            QVERIFY2(*read == contents, qPrintable(name));
        }
        // Extraction runs twice, with and without the sync flag. The name "multi/MANY.bin" also
        // checks that lookup ignores case and accepts '/' as a separator.
        for (const bool sync : { true, false }) {
            const QString out = m_dir.filePath("out.bin");
            QVERIFY2(archive.extractToFile(archive.indexOf("multi/MANY.bin"), out, &error, sync), qPrintable(error));
            QVERIFY(TestSupport::readFile(out) == files.last().second);
        }
    }

    // Each row must open to the same one-file listing, whatever its key field says.
    void keyVariants_data()
    {
        QTest::addColumn<QByteArray>("archive");
        HpiWriter w(0x7D);
        w.addFile("a\\b.txt", "contents", HpiWriter::Zlib);
        // The writer used key 0x7D; setting the three upper bytes of the field at offset 12 must
        // change nothing, so only the low byte may count.
        QTest::newRow("upper key bytes are ignored") << patched(w.build(), 12, u32(0x1234567D));
        w.setKey(0);
        // The data is unscrambled but the key field claims 0xFF. The reader must still read it,
        // and also the next row, where 0xFF was really used.
        QTest::newRow("0xFF on a plain archive") << patched(w.build(), 12, u32(0xFF));
        w.setKey(0xFF);
        QTest::newRow("0xFF on an archive scrambled with it") << w.build();
    }

    void keyVariants()
    {
        QFETCH(QByteArray, archive);
        HpiArchive a;
        QString error;
        QVERIFY2(a.open(store(archive), &error), qPrintable(error));
        // "contents" is 8 bytes long and 2 is the zlib method; index 0 is folder a.
        QCOMPARE(listing(a), QStringLiteral("a -\na\\b.txt 8 2"));
        QCOMPARE(valueOf(a.read(1)), QByteArray("contents"));
    }

    void lookupIgnoresCase()
    {
        HpiWriter w;
        // Lets the writer add two names that differ only in case, which the reader must then
        // report.
        w.allowCaseVariants(true);
        w.addFile("units\\A.fbi", "first", HpiWriter::Stored);
        w.addFile("units\\a.fbi", "second", HpiWriter::Stored);
        HpiArchive archive;
        const QString path = store(w.build());
        QVERIFY(archive.open(path));
        // Index 0 is the folder. The exact name finds the first file, while "units/a.fbi" and
        // "UNITS/A.FBI" both resolve to the second, later one.
        QCOMPARE(archive.indexOf("units\\A.fbi"), 1);
        QCOMPARE(archive.indexOf("units/a.fbi"), 2);
        QCOMPARE(archive.indexOf("UNITS/A.FBI"), 2); // the later one, as the game does
        QCOMPARE(archive.indexOf("units\\b.fbi"), -1);
        // One warning names both clashing entries. The archive still opens, and both entries are
        // listed.
        QCOMPARE(archive.warnings(),
            QStringList { QStringLiteral(
                "The archive \"%1\": the names \"units\\A.fbi\" and \"units\\a.fbi\" differ only in letter case")
                              .arg(QDir::toNativeSeparators(path)) });
    }

    // Listings of real archives in their stored order, with file sizes and methods, where 1 is
    // LZ77 and 2 is zlib.
    void realFixtures_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("ArmImp") << "ArmImp.ufo" << QStringList { "textures -", "textures\\ArmImp.gaf 46276 1" };
        QTest::newRow("deployablebridgev6")
            << "deployablebridgev6.ufo"
            << QStringList { "Objects3D -", "Objects3D\\DeployableBridge.3do 9445 2",
                   "Objects3D\\DeployableBridge_dead.3do 6181 2", "Anims -",
                   "Anims\\DeployableBridge_gadget.gaf 12440 2", "Download -", "Download\\DeployableBridge.tdf 585 2",
                   "Scripts -", "Scripts\\DeployableBridge.cob 11336 2", "Scripts\\DeployableBridge.bos 18247 2",
                   "UnitPics -", "UnitPics\\DeployableBridge.pcx 9930 2", "Units -",
                   "Units\\DeployableBridge.fbi 1359 2", "Features -", "Features\\Corpses -",
                   "Features\\Corpses\\DeployableBridge_dead.tdf 655 2" };
        QTest::newRow("ArmBani") << "ArmBani.ufo"
                                 << QStringList { "sounds -", "sounds\\LASRFIR2B.WAV 7234 2",
                                        "sounds\\LASRLIT1B.WAV 4934 2", "sounds\\LASHITB.WAV 8270 2",
                                        "sounds\\LASRHIT1B.WAV 7036 2", "download -", "download\\ARMBANI.tdf 117 2",
                                        "objects3d -", "objects3d\\armbani.3do 20064 2",
                                        "objects3d\\banshot.3do 1113 2", "objects3d\\armbani_dead.3do 20056 2",
                                        "objects3d\\3x4A.3do 12097 2", "scripts -", "scripts\\ARMBANI.cob 5308 2",
                                        "anims -", "anims\\ARMBANI_gadget.gaf 12440 2", "unitpics -",
                                        "unitpics\\ARMBANI.pcx 7264 2", "unitpics\\ARMBANI128x128.jpg 6772 2",
                                        "units -", "units\\ARMBANI.fbi 1491 2", "weapons -",
                                        "weapons\\Armbani_weapon.tdf 1423 2", "features -", "features\\corpses -",
                                        "features\\corpses\\armbani_dead.tdf 604 2", "ReadMe.txt 535 2" };
    }

    // Runs only when the shared fixture folder and the file exist. Otherwise the row is skipped,
    // not failed.
    void realFixtures()
    {
        QFETCH(QString, file);
        QFETCH(QStringList, expected);
        const QString shared = TestSupport::sharedDir();
        if (shared.isEmpty() || !QFile::exists(shared + "/fixtures/real/" + file))
            QSKIP("the shared fixtures are not here");
        HpiArchive archive;
        QString error;
        QVERIFY2(archive.open(shared + "/fixtures/real/" + file, &error), qPrintable(error));
        QCOMPARE(listing(archive), expected.join('\n'));
        QVERIFY(archive.refusals().isEmpty());
        QVERIFY(archive.warnings().isEmpty());
        // Every file must read within 1 MiB and unpack to exactly the size its directory record
        // gives.
        for (qsizetype i = 0; i < archive.entries().size(); ++i) {
            const HpiEntry &e = archive.entries()[i];
            if (e.folder)
                continue;
            const auto contents = archive.read(i, 1 << 20, &error);
            QVERIFY2(contents, qPrintable(error));
            QCOMPARE(contents->size(), qsizetype(e.size));
        }
    }

    // The entry names differ from the stored ones in case and separator, to test lookup as well.
    // An empty start matches any contents, because every array starts with the empty one.
    void realFixtureContents_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<int>("size");
        QTest::addColumn<QByteArray>("start");
        QTest::newRow("unit file") << "deployablebridgev6.ufo"
                                   << "UNITS/deployablebridge.FBI" << 1359 << QByteArray("[UNITINFO]");
        QTest::newRow("picture") << "deployablebridgev6.ufo"
                                 << "unitpics\\DeployableBridge.pcx" << 9930 << hex("0A050108");
        QTest::newRow("lower-case folders") << "ArmBani.ufo"
                                            << "Units\\armbani.fbi" << 1491 << QByteArray();
        QTest::newRow("picture, lower-case folder") << "ArmBani.ufo"
                                                    << "UNITPICS\\ARMBANI.PCX" << 7264 << hex("0A05");
        QTest::newRow("scrambled, LZ77") << "ArmImp.ufo"
                                         << "textures\\armimp.gaf" << 46276 << QByteArray();
    }

    // Unlike realFixtures, this goes through extractToFile and checks the file on disk.
    void realFixtureContents()
    {
        QFETCH(QString, file);
        QFETCH(QString, entry);
        QFETCH(int, size);
        QFETCH(QByteArray, start);
        const QString path = TestSupport::sharedDir() + "/fixtures/real/" + file;
        if (TestSupport::sharedDir().isEmpty() || !QFile::exists(path))
            QSKIP("the shared fixtures are not here");
        HpiArchive archive;
        QVERIFY(archive.open(path));
        const QString out = m_dir.filePath("fixture.out");
        QString error;
        QVERIFY2(archive.extractToFile(archive.indexOf(entry), out, &error), qPrintable(error));
        const QByteArray contents = TestSupport::readFile(out);
        QCOMPARE(contents.size(), size);
        QVERIFY(contents.startsWith(start));
    }

    // Each row must fail to open with the given reason. The rows patch the base archive at the
    // offsets that placement() and the header report.
    void hostileArchive_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("reason");

        HpiWriter w;
        const QByteArray base = baseArchive(w);
        // Placements give, for each entry, the offset of its directory entry, its folder node or
        // file record, and its name. The offsets used below are entry + 4 (node or record offset),
        // entry + 8 (kind byte), record + 4 (size) and record + 8 (method).
        const HpiWriter::Placement units = w.placement("units");
        const HpiWriter::Placement x = w.placement("units\\x.fbi");
        const HpiWriter::Placement empty = w.placement("empty");
        // The header holds the end of the directory at offset 8. Rows that need a position just
        // inside the directory's end use this value.
        const quint32 dirEnd = qFromLittleEndian<quint32>(base.constData() + 8);

        // Both rows are shorter than the 20-byte header, whose directory starts at 0x14 at the
        // earliest.
        QTest::newRow("empty file") << QByteArray() << "it is too short to be an archive (0 bytes)";
        QTest::newRow("19 bytes") << base.left(19) << "it is too short to be an archive (19 bytes)";
        QTest::newRow("no marker") << patched(base, 0, "HAPX") << "it is not an HPI archive (no \"HAPI\" marker)";
        // Bytes 4 to 7 are the version field, which the next three rows also change.
        QTest::newRow("saved game") << patched(base, 4, "BANK") << "it is a saved game, not an archive";
        QTest::newRow("Kingdoms") << patched(base, 4, u32(0x20000))
                                  << "it is a TA: Kingdoms archive, which this program cannot read";
        QTest::newRow("unknown version") << patched(base, 4, u32(0x10001)) << "unknown archive version 0x10001";
        // Offset 16 holds the start of the directory; 19 (0x13) would overlap the header.
        QTest::newRow("directory in the header")
            << patched(base, 16, u32(19)) << "its directory starts at 0x13, inside the header";
        // An end of 27 leaves the directory too small for the root folder's count and list offset.
        QTest::newRow("directory too small")
            << patched(base, 8, u32(27)) << "its directory (0x14 to 0x1B) cannot hold the root folder";
        QTest::newRow("directory past the end")
            << patched(base, 8, u32(quint32(base.size()) + 1))
            << QStringLiteral("its directory ends at 0x%1, past the end of the file (%2 bytes)")
                   .arg(QString::number(base.size() + 1, 16).toUpper())
                   .arg(base.size());
        // Offset 24 is the root's entry-list offset. 0xFFFFFFF0 plus two 9-byte entries wraps past
        // 32 bits, so the bounds check must not wrap with it.
        QTest::newRow("entry list wraps around") << patched(
            base, 24, u32(0xFFFFFFF0)) << "the entry list of the root folder (2 entries at 0xFFFFFFF0) does not fit";
        // Offset 20 is the root's entry count; 0xFFFFFFFF entries of 9 bytes each cannot fit
        // anywhere.
        QTest::newRow("huge entry count") << patched(
            base, 20, u32(0xFFFFFFFF)) << "the entry list of the root folder (4294967295 entries at 0x1C) does not fit";
        // Points the name of "units" at offset 4, inside the header and outside the directory.
        QTest::newRow("name outside") << patched(base, units.entry, u32(4))
                                      << "the name of entry 1 of the root folder (at 0x4) lies outside the directory";
        // Points the name at the directory's last byte and makes that byte non-zero, so no
        // terminator comes before the directory ends.
        QTest::newRow("name without end") << patched(patched(base, units.entry, u32(dirEnd - 1)), dirEnd - 1, "z")
                                          << QStringLiteral("the name at 0x%1 has no end inside the directory")
                                                 .arg(QString::number(dirEnd - 1, 16).toUpper());
        QTest::newRow("folder node outside") << patched(base, units.entry + 4,
            u32(0xFFFFFFFF)) << "the node of the folder \"units\" (at 0xFFFFFFFF) lies outside the directory";
        // 20 (0x14) is the root node itself, so following "units" would walk back to the root for
        // ever.
        QTest::newRow("loop back to the root") << patched(base, units.entry + 4,
            u32(20)) << "the folder \"units\" reuses the node at 0x14 (a loop or a shared folder)";
        // Makes "empty" use the same node as "units". The reader refuses a shared node just as it
        // refuses a loop.
        QTest::newRow("shared folder") << patched(base, empty.entry + 4, u32(units.node))
                                       << QStringLiteral("the folder \"empty\" reuses the node at 0x%1")
                                              .arg(QString::number(units.node, 16).toUpper());
        // Turns the file x.fbi into a folder (kind byte 1) whose node is that of its parent
        // "units".
        QTest::newRow("folder that contains itself")
            << patched(patched(base, x.entry + 8, "\x01"), x.entry + 4, u32(units.node))
            << QStringLiteral("the folder \"units\\x.fbi\" reuses the node at 0x%1")
                   .arg(QString::number(units.node, 16).toUpper());
        // Only four bytes of the directory remain after this offset, too few for a file record
        // with fields at +0, +4 and +8.
        QTest::newRow("file record outside")
            << patched(base, x.entry + 4, u32(dirEnd - 4))
            << QStringLiteral("the file record of \"units\\x.fbi\" (at 0x%1) lies outside")
                   .arg(QString::number(dirEnd - 4, 16).toUpper());

        HpiWriter longName;
        // Without this the writer would refuse the long name itself, and the reader's limit could
        // not be reached.
        longName.allowUnsafeNames(true); // the writer refuses what the reader refuses
        longName.addFile(QString(1025, 'n'), "x", HpiWriter::Stored);
        // The root's list starts at 0x1C and holds one 9-byte entry, so the name begins at 0x1C +
        // 9 = 0x25.
        QTest::newRow("name too long") << longName.build() << "the name at 0x25 is longer than 1024 characters";

        HpiWriter deep;
        // 65 nested folders, one more than nestingLimit allows.
        deep.addFile(QStringList(65, "d").join('\\') + "\\x.fbi", "x", HpiWriter::Stored);
        QTest::newRow("too deep") << deep.build() << "folders are nested more than 64 deep";

        // 200 001 entries: the count alone must stop the walk.
        QByteArray many = hex("48415049 00000100") + u32(28 + 200001 * 9) + u32(0) + u32(20) + u32(200001) + u32(28);
        // A header that claims 200001 root entries at 28, in a directory just large enough for
        // them. The entries themselves are not valid, so only the count check can refuse the
        // archive, before any entry is looked at.
        many += QByteArray(200001 * 9, '\0');
        QTest::newRow("too many entries") << many << "it holds more than 200000 entries";
    }

    // A failed open must leave the archive closed with no entries. The error must start with the
    // archive prefix and contain the row's reason; other text may follow.
    void hostileArchive()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QString, reason);
        const QString path = store(archive);
        HpiArchive a;
        QString error;
        QVERIFY(!a.open(path, &error));
        QVERIFY(!a.isOpen());
        QVERIFY(a.entries().isEmpty());
        QVERIFY2(error.startsWith(archivePrefix(path)), qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));
    }

    // Exactly 64 nested folders must open: 64 folders plus the file make the 65 entries. This is
    // the accepted side of the "too deep" row.
    void nestingLimit()
    {
        HpiWriter w;
        w.addFile(QStringList(64, "d").join('\\') + "\\x.fbi", "x", HpiWriter::Stored);
        HpiArchive archive;
        QString error;
        QVERIFY2(archive.open(store(w.build()), &error), qPrintable(error));
        QCOMPARE(archive.entries().size(), 65);
    }

    void directorySizeIsCapped()
    {
        // A sparse file, so that the directory can claim more than 32 MiB.
        const QString path = store(hex("48415049 00000100") + u32(20 + (32u << 20) + 1) + u32(0) + u32(20));
        // Growing the file makes the directory's claimed end lie inside it, so the size cap is the
        // only check left to refuse it. 20 + 33554433 bytes are mostly a hole where the file
        // system allows sparse files.
        QFile file(path);
        QVERIFY(file.resize(20 + (32 << 20) + 1));
        file.close();
        HpiArchive archive;
        QString error;
        QVERIFY(!archive.open(path, &error));
        QVERIFY2(error.contains("its directory (33554433 bytes) is over the limit of 33554432"), qPrintable(error));
    }

    // Each row must open with exactly one refused entry, while units\good.fbi stays listed and
    // readable.
    void refusedEntries_data()
    {
        QTest::addColumn<QByteArray>("archive");
        QTest::addColumn<QString>("refused");
        QTest::addColumn<QString>("reason");

        // Builds a good zlib file plus one stored file with the row's name. It returns the writer,
        // so placement() can still find the name's offset.
        auto with = [](const QString &name, const QByteArray &contents = "bad") {
            HpiWriter w;
            w.allowUnsafeNames(true);
            w.addFile("units\\good.fbi", "good", HpiWriter::Zlib);
            w.addFile("units\\" + name, contents, HpiWriter::Stored);
            return w;
        };
        auto named = [&](const QString &name) { return with(name).build(); };
        // The writer cannot write a separator inside one name, so a placeholder of the same length
        // is written and its bytes are overwritten. For example, "a_b.fbi" and "a\b.fbi" are both
        // 7 bytes.
        auto renamed = [&](const QString &placeholder, const QByteArray &name) {
            HpiWriter w = with(placeholder);
            const QByteArray bytes = w.build();
            return patched(bytes, w.placement("units\\" + placeholder).name, name);
        };

        QTest::newRow("..") << named("..") << "units\\.."
                            << "the name \"..\" points at a folder, not into one";
        QTest::newRow(".") << named(".") << "units\\."
                           << "the name \".\" points at a folder";
        // A single zero byte over "z" ends the name at once, leaving it empty.
        QTest::newRow("empty name") << renamed("z", QByteArray(1, '\0')) << "units\\"
                                    << "an empty name";
        QTest::newRow("backslash") << renamed("a_b.fbi", "a\\b.fbi") << "units\\a\\b.fbi"
                                   << "a folder separator inside the name";
        QTest::newRow("slash") << renamed("a_b.fbi", "a/b.fbi") << "units\\a/b.fbi"
                               << "a folder separator inside the name";
        // The expected path joins the folder and the raw name, so it shows two backslashes after
        // "units".
        QTest::newRow("absolute") << renamed("_etc_x.fbi", "\\etc\\x.fbi") << "units\\\\etc\\x.fbi"
                                  << "a folder separator";
        QTest::newRow("drive letter") << named("C:") << "units\\C:"
                                      << "a drive letter or ':' in the name \"C:\"";
        QTest::newRow("drive letter before a name") << named("C:evil.fbi") << "units\\C:evil.fbi"
                                                    << "a drive letter or ':' in the name \"C:evil.fbi\"";
        QTest::newRow("UNC path") << renamed("__srv_x.fbi", "\\\\srv\\x.fbi") << "units\\\\\\srv\\x.fbi"
                                  << "a folder separator";
        const QString control = QStringLiteral("a") + QChar(1) + QStringLiteral("b");
        // Byte 0x01 inside a name must be refused, just as separators are.
        QTest::newRow("control character") << named(control) << "units\\" + control << "a control character (0x01)";

        HpiWriter up;
        up.allowUnsafeNames(true);
        // A root folder ".." is refused as a whole, so nothing beneath it is listed.
        up.addFile("..\\..\\evil.fbi", "evil", HpiWriter::Stored);
        up.addFile("units\\good.fbi", "good", HpiWriter::Zlib);
        QTest::newRow("folder ..") << up.build() << ".."
                                   << "the name \"..\" points at a folder";

        // One archive is patched four ways through the placement of the stored entry "odd".
        HpiWriter w = with("odd");
        const QByteArray bytes = w.build();
        const HpiWriter::Placement odd = w.placement("units\\odd");
        QTest::newRow("kind 2") << patched(bytes, odd.entry + 8, "\x02") << "units\\odd"
                                << "its kind byte is 2, neither folder (1) nor file (0)";
        QTest::newRow("method 3") << patched(bytes, odd.record + 8, "\x03") << "units\\odd"
                                  << "unknown compression method 3";
        QTest::newRow("size over the limit") << patched(bytes, odd.record + 4, u32(0x10000001)) << "units\\odd"
                                             << "its size (268435457 bytes) is over the limit of 268435456";
        // As a zlib entry, the 4 GiB size must also hit the size limit, and must not wrap in any
        // later arithmetic.
        QTest::newRow("size of 4 GiB") << patched(patched(bytes, odd.record + 8, "\x02"), odd.record + 4,
            u32(0xFFFFFFFF)) << "units\\odd"
                                       << "its size (4294967295 bytes) is over the limit of 268435456";
        // The stored "bad" is 3 bytes long, so data starting 2 bytes before the end runs past it.
        QTest::newRow("stored data past the end")
            << patched(bytes, odd.record, u32(quint32(bytes.size()) - 2)) << "units\\odd"
            << QStringLiteral("its data (3 bytes at 0x%1) runs past the end of the archive")
                   .arg(QString::number(bytes.size() - 2, 16).toUpper());
        // Switched to zlib, the record's offset now points at a chunk table that would start 2
        // bytes before the end.
        QTest::newRow("chunk table past the end")
            << patched(patched(bytes, odd.record + 8, "\x02"), odd.record, u32(quint32(bytes.size()) - 2))
            << "units\\odd"
            << QStringLiteral("its chunk table (at 0x%1) runs past the end of the archive")
                   .arg(QString::number(bytes.size() - 2, 16).toUpper());
    }

    // The refusal must read exactly "…the entry "X" is left out: " up to the reason. If the reason
    // were missing, indexOf would give -1, left(-1) would keep the whole text and the comparison
    // would fail.
    void refusedEntries()
    {
        QFETCH(QByteArray, archive);
        QFETCH(QString, refused);
        QFETCH(QString, reason);
        const QString path = store(archive);
        HpiArchive a;
        QString error;
        QVERIFY2(a.open(path, &error), qPrintable(error));
        QCOMPARE(a.refusals().size(), 1);
        QCOMPARE(a.refusals().first().left(a.refusals().first().indexOf(reason)),
            QStringLiteral("The archive \"%1\": the entry \"%2\" is left out: ")
                .arg(QDir::toNativeSeparators(path), refused));
        // The rest of the archive stays readable.
        QCOMPARE(listing(a), QStringLiteral("units -\nunits\\good.fbi 4 2"));
        QCOMPARE(valueOf(a.read(1)), QByteArray("good"));
    }

    // Raw file data with its declared size and method. The directory stays intact, so these
    // archives open, and the damage shows only when the entry is read.
    void damagedChunks_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("method");
        QTest::addColumn<QString>("reason");

        // A scrambled LZ77 chunk of the format's example, 8 bytes unpacked. The rows below patch
        // it at offset 5 (method), 7 (packed size) and 15 (checksum).
        const QByteArray abab = HpiWriter::chunk(HpiWriter::Lz77, true, hex("0C4142140000 00"), 8);
        auto one = [](const QByteArray &chunk) { return HpiWriter::chunkedData({ chunk }); };
        auto lz = [](const char *payload, quint32 unpacked) {
            return HpiWriter::chunkedData({ HpiWriter::chunk(HpiWriter::Lz77, false, hex(payload), unpacked) });
        };
        auto zl = [](const QByteArray &payload, quint32 unpacked) {
            return HpiWriter::chunkedData({ HpiWriter::chunk(HpiWriter::Zlib, true, payload, unpacked) });
        };

        // Offset 0 of the chunked data is the first chunk-table entry, the chunk's length; 18 is
        // less than the 19-byte chunk header.
        QTest::newRow("chunk table entry under 19") << patched(one(abab), 0,
            u32(18)) << 8 << 1 << "chunk 1 of 1: its length in the chunk table (18) is shorter than a chunk header";
        QTest::newRow("chunk past the end") << patched(one(abab), 0,
            u32(0x10000000)) << 8 << 1 << "chunk 1 of 1: it runs past the end of the archive (268435456 bytes at 0x";
        // A 4 GiB length must be reported as past the end, not wrapped into a small one.
        QTest::newRow("chunk table entry of 4 GiB") << patched(one(abab), 0,
            u32(0xFFFFFFFF)) << 8 << 1 << "chunk 1 of 1: it runs past the end of the archive (4294967295 bytes at 0x";
        QTest::newRow("no SQSH") << one(patched(abab, 0, "X")) << 8 << 1
                                 << "chunk 1 of 1: it does not start with \"SQSH\"";
        // 0x20001 = 131073 packed bytes, one more than the 131072 limit.
        QTest::newRow("packed size over the limit") << one(patched(abab, 7, u32(0x20001))) << 8 << 1
                                                    << "its packed size (131073 bytes) is over the limit of 131072";
        // The table gives 26 bytes, the 19-byte header plus the 7-byte payload; a packed size of 8
        // would need 27.
        QTest::newRow("packed size past its slot")
            << one(patched(abab, 7, u32(8))) << 8 << 1
            << "its packed size (8 bytes) does not fit its length in the chunk table (26)";
        QTest::newRow("checksum wrong") << one(patched(abab, 15, u32(0xC8))) << 8 << 1
                                        << "checksum 0xC7 does not match the stored 0xC8";
        // A stored checksum of zero is not treated as "no checksum" but compared like any other.
        QTest::newRow("checksum zero is checked too")
            << one(patched(abab, 15, u32(0))) << 8 << 1 << "checksum 0xC7 does not match the stored 0x0";
        QTest::newRow("chunk method 3") << one(patched(abab, 5, "\x03")) << 8 << 1 << "unknown compression method 3";
        // A chunk stored without compression must have equal packed and unpacked sizes, here 4 and
        // 5.
        QTest::newRow("stored chunk, sizes differ")
            << one(HpiWriter::chunk(0, false, "ABCD", 5)) << 5 << 1 << "a stored chunk whose packed size (4) differs";

        const QByteArray block = sample(70000, 5);
        // The 4464 bytes past the first 65536 of a 70000-byte file. Placing this short chunk first
        // must fail, because every chunk but the last has to unpack to a full 65536.
        const QByteArray last
            = HpiWriter::chunk(HpiWriter::Zlib, true, HpiWriter::zlibCompress(block.mid(65536)), 4464);
        QTest::newRow("short chunk first") << HpiWriter::chunkedData({ last, last }) << 70000 << 2
                                           << "chunk 1 of 2: it unpacks to 4464 bytes where the entry needs 65536";

        // The LZ77 rows cut the payload short or give it a declared size that is too small or too
        // large. The decoder must stop at the bounds of both its input and its output.
        QTest::newRow("LZ77 empty payload") << lz("", 1) << 1 << 1 << "the LZ77 data ends before its end marker";
        QTest::newRow("LZ77 cut in a literal") << lz("00", 1) << 1 << 1 << "the LZ77 data ends inside a literal";
        QTest::newRow("LZ77 cut in a reference") << lz("01 14", 1) << 1 << 1 << "the LZ77 data ends inside a reference";
        QTest::newRow("LZ77 without end marker")
            << lz("00 4141414141414141", 8) << 8 << 1 << "the LZ77 data ends before its end marker";
        QTest::newRow("LZ77 literal past the size")
            << lz("00 414243", 2) << 2 << 1 << "the LZ77 data unpacks to more than 2 bytes";
        QTest::newRow("LZ77 reference past the size")
            << lz("04 4142 1400", 4) << 4 << 1 << "the LZ77 data unpacks to more than 4 bytes";
        QTest::newRow("LZ77 short at the end marker")
            << lz("04 4142 0000", 3) << 3 << 1 << "the LZ77 data unpacks to 2 bytes instead of 3";

        const QByteArray stream = HpiWriter::zlibCompress(sample(1000, 6));
        // 65536 zero bytes compress to a small stream, but the entry allows only 100. Inflation
        // must stop at the limit instead of producing everything.
        QTest::newRow("zlib bomb") << zl(HpiWriter::zlibCompress(QByteArray(65536, '\0')), 100) << 100 << 2
                                   << "the zlib data unpacks to more than 100 bytes";
        QTest::newRow("zlib cut short") << zl(stream.left(stream.size() / 2), 1000) << 1000 << 2
                                        << "the zlib data ends before its stream does";
        // Flipping the low bit of the last byte damages the Adler-32 check at the end of the zlib
        // stream. zlib's own message then appears in the error.
        QTest::newRow("zlib check wrong")
            << zl(patched(stream, stream.size() - 1, QByteArray(1, char(stream.back() ^ 1))), 1000) << 1000 << 2
            << "bad zlib data (incorrect data check)";
        // A complete stream that ends early, at 50 of the 100 declared bytes.
        QTest::newRow("zlib short") << zl(HpiWriter::zlibCompress(QByteArray(50, 'x')), 100) << 100 << 2
                                    << "the zlib data unpacks to 50 bytes instead of 100";
    }

    // bad.bin is entry 0 and after.txt entry 1. Once an entry fails, the entry after it must still
    // read.
    void damagedChunks()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, size);
        QFETCH(int, method);
        QFETCH(QString, reason);
        HpiWriter w;
        w.addRawFile("bad.bin", data, quint32(size), quint8(method));
        w.addFile("after.txt", "fine", HpiWriter::Lz77);
        const QString path = store(w.build());
        HpiArchive archive;
        QString error;
        QVERIFY2(archive.open(path, &error), qPrintable(error));

        QVERIFY(!archive.read(0, 1 << 20, &error));
        QVERIFY2(error.startsWith(entryPrefix("bad.bin", path)), qPrintable(error));
        QVERIFY2(error.contains(reason), qPrintable(error));

        // A failed extraction leaves the old file as it was, and no temporary
        // file behind, with a sync per file or without.
        const QString out = m_dir.filePath("kept.bin");
        // A file already in place, which a failed extraction must leave untouched.
        TestSupport::writeFile(out, "old");
        for (const bool sync : { true, false }) {
            QVERIFY(!archive.extractToFile(0, out, &error, sync));
            QVERIFY2(error.contains(reason), qPrintable(error));
            QCOMPARE(TestSupport::readFile(out), QByteArray("old"));
            const QStringList files = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
            // Only names starting with "kept" or ".tactiko" are looked at, so other files in the
            // shared test folder do not count. A leftover temporary file would show up as an extra
            // name.
            QCOMPARE(files.filter(QRegularExpression("^(kept|\\.tactiko)")), QStringList { "kept.bin" });
        }

        QCOMPARE(valueOf(archive.read(1)), QByteArray("fine"));
    }

    // Each failure to read an entry has a kind, by which summaries group
    // many of them.
    void faultOfADamagedEntry_data()
    {
        // Each damage maps to one fault kind, whether the chunk points past the file or its
        // contents are bad.
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("fault");

        const QByteArray abab = HpiWriter::chunk(HpiWriter::Lz77, true, hex("0C4142140000 00"), 8);
        auto one = [](const QByteArray &chunk) { return HpiWriter::chunkedData({ chunk }); };
        QTest::newRow("chunk past the end")
            << patched(one(abab), 0, u32(0x10000000)) << 8 << int(HpiFault::DataPastEnd);
        QTest::newRow("checksum wrong") << one(patched(abab, 15, u32(0xC8))) << 8 << int(HpiFault::DamagedData);
        QTest::newRow("no SQSH") << one(patched(abab, 0, "X")) << 8 << int(HpiFault::DamagedData);
        QTest::newRow("chunk table entry under 19")
            << patched(one(abab), 0, u32(18)) << 8 << int(HpiFault::DamagedData);
    }

    // The fault kind must be the same for extraction into a device and for extraction to a file,
    // with or without sync.
    void faultOfADamagedEntry()
    {
        QFETCH(QByteArray, data);
        QFETCH(int, size);
        QFETCH(int, fault);
        HpiWriter w;
        w.addRawFile("bad.bin", data, quint32(size), HpiWriter::Lz77);
        const QString path = store(w.build());
        HpiArchive archive;
        QVERIFY(archive.open(path));
        QString error;
        // Reset before each call, so a kind left over from an earlier call cannot pass the check.
        HpiFault got = HpiFault::None;
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QVERIFY(!archive.extractTo(0, buffer, &error, &got));
        QCOMPARE(int(got), fault);
        for (const bool sync : { true, false }) {
            got = HpiFault::None;
            QVERIFY(!archive.extractToFile(0, m_dir.filePath("out.bin"), &error, sync, &got));
            QCOMPARE(int(got), fault);
        }
    }

    void faultOfARefusedEntry()
    {
        HpiWriter w;
        // One byte over the size limit; the 16 zero bytes are never unpacked, because the entry is
        // refused on opening.
        w.addRawFile("big.bin", QByteArray(16, '\0'), Hpi::kMaxFileSize + 1, HpiWriter::Zlib);
        // Method 7 is none of the known methods.
        w.addRawFile("odd.bin", "x", 1, 7);
        // An empty payload for a 1 MiB zlib entry, so its chunk table lies past the end of the
        // archive.
        w.addRawFile("cut.bin", QByteArray(), 1 << 20, HpiWriter::Zlib);
        HpiArchive archive;
        QVERIFY(archive.open(store(w.build())));
        // The structured refusals and their texts come in equal numbers, and each structured
        // refusal's text must be among the texts.
        QCOMPARE(archive.refusedEntries().size(), 3);
        QCOMPARE(archive.refusals().size(), 3);
        const QList<std::pair<QString, HpiFault>> expected { { "big.bin", HpiFault::TooLarge },
            { "odd.bin", HpiFault::UnknownMethod }, { "cut.bin", HpiFault::DataPastEnd } };
        for (const auto &[path, fault] : expected) {
            const auto refusal = std::find_if(archive.refusedEntries().cbegin(), archive.refusedEntries().cend(),
                [&path](const HpiRefusal &r) { return r.path == path; });
            QVERIFY2(refusal != archive.refusedEntries().cend(), qPrintable(path));
            QCOMPARE(refusal->fault, fault);
            QVERIFY(archive.refusals().contains(refusal->text));
        }
        // The grouped wording for a fault kind, which the test expects in summaries of many
        // failures.
        QCOMPARE(hpiFaultText(HpiFault::TooLarge), QStringLiteral("they are larger than 256 MiB"));
        QCOMPARE(hpiFaultText(HpiFault::DataPastEnd), QStringLiteral("their data runs past the end of the archive"));
    }

    // A destination that fills up (here a limit on the size of the files this
    // process writes) fails with the system's reason, keeps the old file and
    // leaves no temporary file.
    void fullDestinationGivesTheSystemsReason_data()
    {
        // The 4096-byte limit below is smaller than both sizes. The row names tell whether the
        // write is expected to fail while chunks are written or when the whole file is written at
        // the end.
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("sync");
        QTest::newRow("written in chunks, synced") << 200000 << true;
        QTest::newRow("written in chunks, not synced") << 200000 << false;
        QTest::newRow("written at the end, synced") << 6000 << true;
        QTest::newRow("written at the end, not synced") << 6000 << false;
    }

    void fullDestinationGivesTheSystemsReason()
    {
#ifndef Q_OS_UNIX
        QSKIP("a disk that fills up is made with a file size limit, which this system does not have");
#else
        QFETCH(int, size);
        QFETCH(bool, sync);
        HpiWriter w;
        w.addFile("big.bin", sample(size, 9), HpiWriter::Zlib);
        HpiArchive archive;
        QVERIFY(archive.open(store(w.build())));
        const QString out = m_dir.filePath("kept.bin");
        TestSupport::writeFile(out, "old");

        // The old limit and handler are saved for restoring. With SIGXFSZ ignored, a write over
        // RLIMIT_FSIZE fails with EFBIG instead of ending the process.
        struct rlimit saved;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // Only the soft limit is lowered, so the saved values can be set again afterwards.
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QString error;
        HpiFault fault = HpiFault::None;
        const bool ok = archive.extractToFile(0, out, &error, sync, &fault);
        // Restored right after the call, before any check that could return early, so later tests
        // and the test log can write freely again.
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!ok);
        QCOMPARE(fault, HpiFault::Unwritable);
        // The whole message is checked: archive, entry, destination and the system's text for
        // EFBIG, in the local encoding.
        QCOMPARE(error,
            QStringLiteral("Cannot extract \"big.bin\" from the archive \"%1\": cannot write \"%2\": %3")
                .arg(QDir::toNativeSeparators(archive.path()), QDir::toNativeSeparators(out),
                    QString::fromLocal8Bit(std::strerror(EFBIG))));
        QCOMPARE(TestSupport::readFile(out), QByteArray("old"));
        const QStringList files = QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(files.filter(QRegularExpression("^(kept|\\.tactiko)")), QStringList { "kept.bin" });
#endif
    }

    // The directory is read on opening. Cutting the file afterwards is noticed only when the data
    // is read, and no destination file may be created.
    void archiveCutAfterOpening()
    {
        HpiWriter w;
        w.addFile("big.bin", sample(300000, 7), HpiWriter::Zlib);
        const QByteArray bytes = w.build();
        const QString path = store(bytes);
        HpiArchive archive;
        QVERIFY(archive.open(path));
        QFile file(path);
        // Keeps the first half; the directory sits near the start of the archive, so open() has
        // already succeeded and only the chunk data is cut off.
        QVERIFY(file.resize(bytes.size() / 2));
        QString error;
        const QString out = m_dir.filePath("cut.bin");
        QVERIFY(!archive.extractToFile(0, out, &error));
        QVERIFY2(error.contains("runs past the end of the archive"), qPrintable(error));
        QVERIFY(!QFile::exists(out));
    }

    void truncatedAtEveryLength()
    {
        // Every cut of an archive is refused with the reader's own error or
        // opens, and then each entry extracts or fails with its own error.
        HpiWriter w(0x33);
        w.addFile("units\\a.fbi", sample(700, 3), HpiWriter::Lz77);
        w.addFile("units\\b.pcx", sample(900, 4), HpiWriter::Zlib);
        w.addFile("c.txt", "stored", HpiWriter::Stored);
        const QByteArray whole = w.build();
        const QString path = m_dir.filePath("cut.hpi");
        const QString out = m_dir.filePath("cut.out");
        // Every length from 0 up to one byte short of the whole. Each cut either fails to open
        // with the archive prefix, or opens and each file entry either extracts or fails with its
        // own entry prefix.
        for (qsizetype size = 0; size < whole.size(); ++size) {
            TestSupport::writeFile(path, whole.left(size));
            HpiArchive archive;
            QString error;
            if (!archive.open(path, &error)) {
                QVERIFY2(error.startsWith(archivePrefix(path)), qPrintable(error));
                continue;
            }
            for (qsizetype i = 0; i < archive.entries().size(); ++i) {
                const HpiEntry &entry = archive.entries()[i];
                if (!entry.folder && !archive.extractToFile(i, out, &error, false))
                    QVERIFY2(error.startsWith(entryPrefix(entry.path, path)), qPrintable(error));
            }
        }
    }

    void extractingEverythingStaysInside()
    {
        // Hostile names next to good ones: extracting every listed entry
        // under a folder writes nothing outside it.
        HpiWriter w;
        w.allowUnsafeNames(true);
        w.addFile("units\\good.fbi", "good", HpiWriter::Zlib);
        // The names with underscores are placeholders, overwritten below by names of the same
        // length that contain separators. For example, "_etc_passwd" and "\etc\passwd" are both 11
        // bytes.
        const QStringList hostile { "..", "C:", "C:evil.fbi", "_etc_passwd", "__srv_s", "__up__evil" };
        for (const QString &name : hostile)
            w.addFile("units\\" + name, "evil", HpiWriter::Stored);
        w.addFile("..\\..\\evil.fbi", "evil", HpiWriter::Stored);
        QByteArray bytes = w.build();
        bytes = patched(bytes, w.placement("units\\_etc_passwd").name, "\\etc\\passwd");
        bytes = patched(bytes, w.placement("units\\__srv_s").name, "\\\\srv\\s");
        bytes = patched(bytes, w.placement("units\\__up__evil").name, "..\\..\\evil");

        QTemporaryDir sandbox;
        // Extraction goes two levels below the sandbox, so a name that climbed out with ".." would
        // still land inside the sandbox and be found by the scan.
        const QString root = sandbox.path() + "/data";
        const QString target = root + "/extracted";
        QVERIFY(QDir().mkpath(target));
        const QString path = sandbox.path() + "/data/in.hpi";
        TestSupport::writeFile(path, bytes);
        HpiArchive archive;
        QString error;
        QVERIFY2(archive.open(path, &error), qPrintable(error));
        // Six hostile names under units plus the root folder ".." make seven refusals. Only units
        // and units\good.fbi remain listed.
        QCOMPARE(archive.refusals().size(), 7);
        for (qsizetype i = 0; i < archive.entries().size(); ++i) {
            const HpiEntry &entry = archive.entries()[i];
            // Builds each destination from the listed path alone; any refused name would escape
            // here, but refused names are never listed.
            const QString destination = target + "/" + QString(entry.path).replace('\\', '/');
            if (entry.folder) {
                QVERIFY(QDir().mkpath(destination));
                continue;
            }
            QVERIFY2(archive.extractToFile(i, destination, &error), qPrintable(error));
        }
        QStringList found;
        // Scans the whole sandbox, hidden files included. Anything written outside target, or left
        // as a temporary file, would appear in the list.
        QDirIterator it(
            sandbox.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << QDir(sandbox.path()).relativeFilePath(it.next());
        found.sort();
        QCOMPARE(found,
            QStringList(
                { "data", "data/extracted", "data/extracted/units", "data/extracted/units/good.fbi", "data/in.hpi" }));
    }

    void readIsBounded()
    {
        HpiWriter w;
        w.addFile("x.bin", QByteArray(1000, 'x'), HpiWriter::Zlib);
        w.addFolder("f");
        const QString path = store(w.build());
        HpiArchive archive;
        QVERIFY(archive.open(path));
        QString error;
        // The 1000-byte file is one byte over the 999 allowed, so it is refused before any data is
        // read.
        QVERIFY(!archive.read(0, 999, &error));
        QCOMPARE(error, entryPrefix("x.bin", path) + "it is 1000 bytes long, more than the 999 read into memory");
        QVERIFY(!archive.read(1, 999, &error));
        QCOMPARE(error, entryPrefix("f", path) + "it is a folder, not a file");
        // Only entries 0 (x.bin) and 1 (f) exist, so 2 is out of range.
        QVERIFY(!archive.read(2, 999, &error));
        QCOMPARE(error, archivePrefix(path) + "there is no entry number 2");
    }

    void extractFilesOnSeveralThreads()
    {
        HpiWriter w;
        QList<QByteArray> contents;
        // Twelve files of 10000 to 230000 bytes, alternating zlib and LZ77, so the jobs differ in
        // length and in decoder.
        for (int i = 0; i < 12; ++i) {
            contents << sample(10000 + i * 20000, 100 + i);
            w.addFile(QStringLiteral("f%1.bin").arg(i), contents.last(), i % 2 ? HpiWriter::Lz77 : HpiWriter::Zlib);
        }
        HpiArchive archive;
        QVERIFY(archive.open(store(w.build())));
        QList<HpiExtraction> jobs;
        for (int i = 0; i < 12; ++i)
            jobs.append({ i, m_dir.filePath(QStringLiteral("par%1.bin").arg(i)), false, QString() });
        // Index 99 does not exist. Its job must fail on its own while the other twelve still
        // succeed.
        jobs.append({ 99, m_dir.filePath("none.bin"), false, QString() });
        // extractFiles fills in each job's ok and error in place; the test's name says the work is
        // spread over several threads.
        archive.extractFiles(jobs, 2);
        for (int i = 0; i < 12; ++i) {
            QVERIFY2(jobs[i].ok, qPrintable(jobs[i].error));
            QVERIFY(TestSupport::readFile(jobs[i].destination) == contents[i]);
        }
        QVERIFY(!jobs.last().ok);
        QVERIFY(jobs.last().error.contains("there is no entry number 99"));
    }

    void randomCorruption()
    {
        // Damaged archives must give the reader's own error or a result,
        // never a crash (run under the sanitizers in CI).
        HpiWriter w(0x5A);
        w.addFile("units\\a.fbi", sample(3000, 8), HpiWriter::Lz77);
        w.addFile("units\\b.pcx", sample(70000, 9), HpiWriter::Zlib);
        w.addFile("c.txt", "stored", HpiWriter::Stored);
        QList<QByteArray> originals { w.build() };
        const QString fixtures = TestSupport::sharedDir() + "/fixtures/real/";
        for (const char *name : { "ArmImp.ufo", "deployablebridgev6.ufo" }) {
            if (!TestSupport::sharedDir().isEmpty() && QFile::exists(fixtures + name))
                originals << TestSupport::readFile(fixtures + name);
        }
        // A fixed seed, so a round that fails happens again the same way on every run.
        QRandomGenerator rng(20240607);
        const QString path = m_dir.filePath("corrupt.hpi");
        int opened = 0;
        for (int round = 0; round < 600; ++round) {
            // Cycles through the originals: the built archive, plus whichever real fixtures are
            // present.
            QByteArray bytes = originals[round % originals.size()];
            // About one round in eight is also cut to a random length below the full size.
            if (rng.bounded(8) == 0)
                bytes.truncate(rng.bounded(int(bytes.size())));
            // Overwrites 1 to 8 random bytes. The check for an empty array guards against a cut to
            // length 0, where there is no byte left to pick.
            for (int flips = int(rng.bounded(1, 9)); flips > 0 && !bytes.isEmpty(); --flips)
                bytes[rng.bounded(int(bytes.size()))] = char(rng.bounded(256));
            TestSupport::writeFile(path, bytes);
            HpiArchive archive;
            QString error;
            if (!archive.open(path, &error)) {
                QVERIFY2(error.startsWith(archivePrefix(path)), qPrintable(error));
                continue;
            }
            ++opened;
            for (qsizetype i = 0; i < archive.entries().size(); ++i) {
                if (archive.entries()[i].folder)
                    continue;
                if (!archive.read(i, 1 << 20, &error))
                    QVERIFY2(error.startsWith(entryPrefix(archive.entries()[i].path, path)), qPrintable(error));
            }
        }
        // At least one damaged archive must open, so the per-entry reads above actually ran.
        QVERIFY(opened > 0);
    }
};

// Provides main() with a QCoreApplication only, so the test needs no display.
QTEST_GUILESS_MAIN(TestHpiArchive)
#include "tst_hpiarchive.moc"
