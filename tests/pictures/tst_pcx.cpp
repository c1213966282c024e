// SPDX-License-Identifier: GPL-3.0-or-later
#include "pcxtestfiles.h"
#include "pictures/core/pcx.h"
#include "support/testsupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace Tactiko;
using PcxTestFiles::depthPcxFile;
using PcxTestFiles::pcxFile;
using PcxTestFiles::planesPcxFile;
using PcxTestFiles::rampPalette;

// Tests decodePcx and readPcx on 8-bit pictures with their palette, on 24-bit pictures in 3 or 4
// planes, on the reasons and short fault names for refused files, and on files written by Pillow.
class TestPcx : public QObject
{
    Q_OBJECT

private slots:
    // Rows of 8-bit files. The header gives the size, the run-length data fills width x height
    // bytes row after row, and the ramp palette follows.
    void decode_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QByteArray>("pixels");

        // 146 runs of 63 and one of 18 (0xD2): 9,216 pixels.
        QTest::newRow("96 x 96 gives 9,216 bytes")
            << pcxFile(0, 0, 95, 95, QByteArray("\xFF\x07").repeated(146) + "\xD2\x07") << 96 << 96
            << QByteArray(9216, '\x07');
        // A byte below 0xC0 is one pixel. 0xC3 is a count of 3 (0xC3 - 0xC0) for the value after
        // it.
        QTest::newRow("0x41 then 0xC3 0x07")
            << pcxFile(0, 0, 3, 0, "\x41\xC3\x07") << 4 << 1 << QByteArray("\x41\x07\x07\x07");
        // 0xC1 is a count of 1, so the 0xC5 that follows is a pixel value, not a count. This is
        // how values of 192 and more are stored.
        QTest::newRow("0xC1 0xC5 is one pixel 0xC5")
            << pcxFile(0, 0, 1, 0, "\xC1\xC5\x10") << 2 << 1 << QByteArray("\xC5\x10");
        // Runs are not cut at row ends. The run of 5 fills the last two pixels of row 0 and the
        // first three of row 1.
        QTest::newRow("run of 5 wraps to the next row")
            << pcxFile(0, 0, 3, 1, "\x01\x02\xC5\x09\x03") << 4 << 2 << QByteArray("\x01\x02\x09\x09\x09\x09\x09\x03");
        // 0xC0 is a count of 0. It stores nothing but still consumes 0x33 as its value, so the
        // pixels are 0x05 and 0x06.
        QTest::newRow("count 0 stores nothing but takes its value byte")
            << pcxFile(0, 0, 1, 0, "\xC0\x33\x05\x06") << 2 << 1 << QByteArray("\x05\x06");
        // Width is Xmax - Xmin + 1 = 0 - (-2) + 1 = 3, and height is 21 - 20 + 1 = 2, whatever the
        // offsets.
        QTest::newRow("size from the edges, not from 0")
            << pcxFile(-2, 20, 0, 21, "\x01\x02\x03\x04\x05\x06") << 3 << 2 << QByteArray("\x01\x02\x03\x04\x05\x06");
        // Once 2 x 1 pixels are stored, the run 0xC3 0x04 is never read, so it does not count as a
        // run past the last pixel.
        QTest::newRow("decoding stops after the last row")
            << pcxFile(0, 0, 1, 0, "\x01\x02\xC3\x04") << 2 << 1 << QByteArray("\x01\x02");
        // A run that fills the picture exactly is accepted: 1 + 2 = 3 pixels.
        QTest::newRow("a run that ends on the last pixel")
            << pcxFile(0, 0, 2, 0, "\x01\xC2\x07") << 3 << 1 << QByteArray("\x01\x07\x07");
        // The data ends after 3 of 6 pixels. The rest stay zero, and the file is still accepted.
        QTest::newRow("short data leaves the rest 0")
            << pcxFile(0, 0, 2, 1, "\x01\xC2\x02") << 3 << 2 << QByteArray("\x01\x02\x02\x00\x00\x00", 6);
        // The data ends where the 769-byte palette block begins, so the marker after 0xC2 is not
        // taken as that run's value.
        QTest::newRow("a run byte without its value ends the data")
            << pcxFile(0, 0, 2, 0, "\x05\xC2") << 3 << 1 << QByteArray("\x05\x00\x00", 3);
        // 200 x 200 = 40,000 pixels, more than a 16-bit size can count:
        // 634 runs of 63 and one of 57 (0xF9) of 0x11, then one 0x22.
        QTest::newRow("over 32,767 pixels")
            << pcxFile(0, 0, 199, 199, QByteArray("\xFF\x11").repeated(634) + "\xF9\x11\x22") << 200 << 200
            << QByteArray(39999, '\x11') + '\x22';
        // 65 x 63 = 4,095, plus a run of one, gives 4,096 pixels, the largest width allowed.
        QTest::newRow("4,096 wide is accepted")
            << pcxFile(0, 0, 4095, 0, QByteArray("\xFF\x05").repeated(65) + "\xC1\x05") << 4096 << 1
            << QByteArray(4096, '\x05');
    }

    // Every accepted 8-bit file must give the stated size and pixels, and the ramp palette as 768
    // bytes of RGB.
    void decode()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QByteArray, pixels);
        PcxPicture picture;
        QString reason;
        QVERIFY2(decodePcx(file, picture, &reason), qPrintable(reason));
        QCOMPARE(picture.width, width);
        QCOMPARE(picture.height, height);
        QCOMPARE(picture.pixels, pixels);
        QCOMPARE(picture.palette, rampPalette());
    }

    void refuse_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");

        // A good 2 x 1 picture with a palette, which the rows below cut or splice to make faults.
        const QByteArray good = pcxFile(0, 0, 1, 0, "\x01\x02");
        QTest::newRow("version 3 with a palette")
            << pcxFile(0, 0, 1, 0, "\x01\x02", rampPalette(), 3) << "not a version 5 PCX file (version 3)";
        QTest::newRow("16 colours, no palette block")
            << pcxFile(0, 0, 1, 0, "\x01\x02", QByteArray()) << "no 256-colour palette at the end of the file";
        QTest::newRow("marker 11") << pcxFile(0, 0, 1, 0, "\x01\x02", rampPalette(), 5, 11)
                                   << "no 256-colour palette at the end of the file";
        // Without its last byte, the palette block is only 768 bytes long.
        QTest::newRow("palette cut short") << good.chopped(1) << "no 256-colour palette at the end of the file";
        // 100 + 1 + 768 = 869 bytes. The last 769 bytes do hold a marker and a palette, but they
        // start at offset 100, inside the 128-byte header, so the file is refused.
        QTest::newRow("palette block inside the header")
            << good.left(100) + char(12) + rampPalette() << "no 256-colour palette at the end of the file";
        // One byte short of the header.
        QTest::newRow("shorter than a header")
            << good.left(127) << "the file is too short for a PCX header (127 bytes)";
        QTest::newRow("empty file") << QByteArray() << "the file is too short for a PCX header (0 bytes)";
        // Xmax 4096 gives 4,097 columns, one over the limit.
        QTest::newRow("4,097 wide") << pcxFile(0, 0, 4096, 0, "\x01")
                                    << "the picture is 4097 x 1 pixels, larger than 4096 x 4096";
        // 4101 - 5 + 1 = 4,097 rows.
        QTest::newRow("4,097 high") << pcxFile(0, 5, 0, 4101, "\x01")
                                    << "the picture is 1 x 4097 pixels, larger than 4096 x 4096";
        // Width 32767 - (-32768) + 1 = 65,536, which the message shows in full rather than
        // wrapped.
        QTest::newRow("the whole 16-bit range")
            << pcxFile(-32768, 0, 32767, 0, "\x01") << "the picture is 65536 x 1 pixels, larger than 4096 x 4096";
        // Xmax below Xmin gives width 3 - 5 + 1 = -1, and the next row's Ymax below Ymin gives
        // height 0. Both are refused with the size in the message.
        QTest::newRow("Xmax left of Xmin") << pcxFile(5, 0, 3, 0, "\x01") << "invalid picture size -1 x 1";
        QTest::newRow("no rows") << pcxFile(0, 1, 0, 0, "\x01") << "invalid picture size 1 x 0";
        // The run starts inside the picture, after one stored pixel, but 5 pixels do not fit where
        // 2 remain. The message gives the count stored before the run.
        QTest::newRow("a run past the last pixel")
            << pcxFile(0, 0, 2, 0, "\x01\xC5\x07") << "a run of 5 pixels goes past the last pixel (1 of 3 stored)";
        // Row 0 takes 1 and 2, and row 1 takes 3. That leaves one place for a run of 2, so 3 of 4
        // pixels are stored.
        QTest::newRow("a run past the last pixel of a later row")
            << pcxFile(0, 0, 1, 1, "\x01\x02\x03\xC2\x07") << "a run of 2 pixels goes past the last pixel (3 of 4 stored)";
        // Other depths, though a 256-colour palette block ends the file.
        QTest::newRow("1 bit in 4 planes (16 colours)") << depthPcxFile(1, 4,
            "\x01\x02") << "a picture of 1 bits per pixel in 4 planes; only 256-colour and 24-bit pictures are read";
        QTest::newRow("2 bits in 1 plane") << depthPcxFile(2, 1, "\x01\x02")
                                           << "a picture of 2 bits per pixel in 1 planes; only 256-colour and "
                                              "24-bit pictures are read";
        QTest::newRow("4 bits in 1 plane") << depthPcxFile(4, 1, "\x01\x02")
                                           << "a picture of 4 bits per pixel in 1 planes; only 256-colour and "
                                              "24-bit pictures are read";
        // 3 planes of BytesPerLine 2 make 6 bytes a row. The 3 bytes given end inside row 0, so 0
        // rows are complete.
        QTest::newRow("24-bit, data ends in the first row")
            << planesPcxFile(2, 1, 3, 2, "\x01\x02\x03") << "the file is truncated: it ends after 0 of 1 rows";
        // Width 1 in 3 planes is 3 bytes a row. The run of 7 fills rows 0 and 1 and one byte of
        // row 2, so 2 of 3 rows are complete.
        QTest::newRow("24-bit, data ends in the last row")
            << planesPcxFile(1, 3, 3, 1, "\xC7\x05") << "the file is truncated: it ends after 2 of 3 rows";
        // The run of 5 starts after 1 byte of a 3-byte row. 24-bit runs are measured in bytes,
        // while 8-bit ones are measured in pixels.
        QTest::newRow("24-bit, a run past the last row") << planesPcxFile(
            1, 1, 3, 1, "\x01\xC5\x02") << "a run of 5 bytes goes past the last row (1 of 3 bytes decoded)";
        // BytesPerLine must be at least the width, and 3 cannot hold 4 pixels.
        QTest::newRow("24-bit, BytesPerLine below the width")
            << planesPcxFile(4, 1, 3, 3, QByteArray(12, '\x01')) << "BytesPerLine 3 does not fit the width 4";
        // A BytesPerLine far above the width is refused as well.
        QTest::newRow("24-bit, BytesPerLine far past the width")
            << planesPcxFile(1, 1, 3, 66, QByteArray(198, '\x01')) << "BytesPerLine 66 does not fit the width 1";
        // The size limit holds for 24-bit files too. Here BytesPerLine fits the width, so the size
        // is the only fault reported.
        QTest::newRow("24-bit, too large")
            << planesPcxFile(4097, 1, 3, 4098, "\x01") << "the picture is 4097 x 1 pixels, larger than 4096 x 4096";
    }

    // A refused file must leave the picture exactly as it was before the call.
    void refuse()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        PcxPicture picture;
        // Non-default values, so that a partly written result would show.
        picture.pixels = "kept";
        picture.width = 2;
        picture.height = 2;
        QString text;
        QVERIFY(!decodePcx(file, picture, &text));
        QCOMPARE(text, reason);
        QCOMPARE(picture.pixels, QByteArray("kept"));
        QCOMPARE(picture.width, 2);
        QCOMPARE(picture.height, 2);
    }

    // Each 24-bit row stores its red plane, then green, then blue, each BytesPerLine bytes long.
    // rgbPixels interleaves them as R, G, B for each pixel.
    void decodeRgb_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QByteArray>("rgb");

        // Planes 10 20 | 30 40 | 50 60 give pixel 0 = 10 30 50 and pixel 1 = 20 40 60.
        QTest::newRow("a row's planes one after another") << planesPcxFile(2, 1, 3, 2, "\x10\x20\x30\x40\x50\x60") << 2
                                                          << 1 << QByteArray("\x10\x30\x50\x20\x40\x60");
        // With BytesPerLine 4 and width 3, the fourth byte of each plane (0x99) is padding and is
        // dropped.
        QTest::newRow("padding of BytesPerLine skipped in every plane")
            << planesPcxFile(3, 1, 3, 4, "\x01\x02\x03\x99\x04\x05\x06\x99\x07\x08\x09\x99") << 3 << 1
            << QByteArray("\x01\x04\x07\x02\x05\x08\x03\x06\x09");
        // Each row is 6 bytes. C5 11 fills 5 bytes and 22 the sixth, then C6 33 fills all of row
        // 1, so runs carry on across planes and rows.
        QTest::newRow("runs across planes and rows") << planesPcxFile(2, 2, 3, 2, "\xC5\x11\x22\xC6\x33") << 2 << 2
                                                     << QByteArray("\x11\x11\x11\x11\x11\x22") + QByteArray(6, '\x33');
        // Each byte of 0xC0 or more is preceded by a count of one, as in 8-bit data.
        QTest::newRow("values of 192 and more as runs of one")
            << planesPcxFile(1, 1, 3, 1, "\xC1\xC0\xC1\xFF\x05") << 1 << 1 << QByteArray("\xC0\xFF\x05");
        // With 4 planes, the fourth plane's bytes (7 and 8) are read past and not kept.
        QTest::newRow("a fourth plane (alpha) ignored") << planesPcxFile(2, 1, 4, 2, "\x01\x02\x03\x04\x05\x06\x07\x08")
                                                        << 2 << 1 << QByteArray("\x01\x03\x05\x02\x04\x06");
        // Decoding stops after the single row's 3 bytes, so the trailing 0xC5 and the palette-like
        // block after it are ignored.
        QTest::newRow("bytes after the last row are not read") << planesPcxFile(1, 1, 3, 1, "\x01\x02\x03\xC5") + '\x0C'
                + QByteArray(768, '\x7F') << 1 << 1 << QByteArray("\x01\x02\x03");
    }

    // A 24-bit result clears any earlier pixels and palette, and holds width x height x 3 bytes in
    // rgbPixels.
    void decodeRgb()
    {
        QFETCH(QByteArray, file);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QByteArray, rgb);
        PcxPicture picture;
        picture.pixels = "stale";
        picture.palette = "stale";
        QString reason;
        QVERIFY2(decodePcx(file, picture, &reason), qPrintable(reason));
        QVERIFY(picture.isRgb());
        QCOMPARE(picture.width, width);
        QCOMPARE(picture.height, height);
        QCOMPARE(picture.rgbPixels, rgb);
        QCOMPARE(picture.pixels, QByteArray());
        QCOMPARE(picture.palette, QByteArray());
    }

    // The short names by which reports count refused pictures.
    void faultNames_data()
    {
        // Each row pairs a faulty file with the short name that decodePcx returns through its
        // fourth argument.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("fault");
        // Twenty bytes, shorter than the 128-byte header.
        QTest::newRow("short") << QByteArray(20, '\x0A') << "too short for a header";
        QTest::newRow("version 3") << pcxFile(0, 0, 1, 0, "\x01\x02", rampPalette(), 3) << "not version 5";
        QTest::newRow("no palette") << pcxFile(0, 0, 1, 0, "\x01\x02", QByteArray()) << "no 256-colour palette";
        QTest::newRow("16 colours") << depthPcxFile(1, 4, "\x01\x02") << "unsupported colour depth";
        QTest::newRow("no rows") << pcxFile(0, 1, 0, 0, "\x01") << "invalid size";
        QTest::newRow("too wide") << pcxFile(0, 0, 4096, 0, "\x01") << "too large";
        QTest::newRow("run") << pcxFile(0, 0, 2, 0, "\x01\xC5\x07") << "run past the last pixel";
        // 8-bit and 24-bit run faults share one short name, so reports count them together.
        QTest::newRow("24-bit run") << planesPcxFile(1, 1, 3, 1, "\x01\xC5\x02") << "run past the last pixel";
        QTest::newRow("24-bit truncated") << planesPcxFile(2, 1, 3, 2, "\x01") << "truncated";
    }

    void faultNames()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, fault);
        PcxPicture picture;
        QString got;
        // The reason pointer is passed as null when only the short fault name is wanted.
        QVERIFY(!decodePcx(file, picture, nullptr, &got));
        QCOMPARE(got, fault);
    }

    // readPcx wraps decodePcx's reason as Cannot read "path": reason., with native separators. A
    // file that cannot be opened gets the same prefix.
    void readPcxNamesTheFile()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("GOOD.PCX"));
        const QString old = dir.filePath(QStringLiteral("OLD.PCX"));
        TestSupport::writeFile(good, pcxFile(0, 0, 1, 0, "\xC2\x09"));
        TestSupport::writeFile(old, pcxFile(0, 0, 1, 0, "\xC2\x09", rampPalette(), 3));

        PcxPicture picture;
        QString error;
        QVERIFY2(readPcx(good, picture, &error), qPrintable(error));
        // 0xC2 0x09 is a run of two 0x09 bytes, which fills both pixels of the 2 x 1 picture.
        QCOMPARE(picture.pixels, QByteArray("\x09\x09"));

        QVERIFY(!readPcx(old, picture, &error));
        QCOMPARE(error,
            QStringLiteral("Cannot read \"%1\": not a version 5 PCX file (version 3).")
                .arg(QDir::toNativeSeparators(old)));
        QVERIFY(!readPcx(dir.filePath(QStringLiteral("MISSING.PCX")), picture, &error));
        QVERIFY2(error.startsWith(QStringLiteral("Cannot read \"%1\": ")
                                      .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("MISSING.PCX"))))),
            qPrintable(error));
    }

    // Files that Pillow wrote, against the pixels and palette Pillow decoded
    // from them (see tests/data/pictures/README.md).
    void pillowFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("96 x 96") << "pillow-96x96" << 96 << 96;
        QTest::newRow("64 x 40") << "pillow-64x40" << 64 << 40;
        QTest::newRow("200 x 180") << "pillow-200x180" << 200 << 180;
    }

    // The sizes of Pillow's outputs are checked first (width x height bytes and 768 bytes), so a
    // damaged data file shows up before the decode is compared.
    void pillowFiles()
    {
        QFETCH(QString, name);
        QFETCH(int, width);
        QFETCH(int, height);
        const QString base = QStringLiteral(TACTIKO_TEST_DATA_DIR "/pictures/") + name;
        const QByteArray pixels = TestSupport::readFile(base + QStringLiteral(".raw"));
        const QByteArray palette = TestSupport::readFile(base + QStringLiteral(".pal"));
        QCOMPARE(pixels.size(), qsizetype(width) * height);
        QCOMPARE(palette.size(), 768);

        PcxPicture picture;
        QString error;
        QVERIFY2(readPcx(base + QStringLiteral(".pcx"), picture, &error), qPrintable(error));
        QCOMPARE(picture.width, width);
        QCOMPARE(picture.height, height);
        QCOMPARE(picture.pixels, pixels);
        QCOMPARE(picture.palette, palette);
    }

    // 24-bit files that Pillow wrote, against the colours Pillow decoded.
    void pillowRgbFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("96 x 96") << "pillow-rgb-96x96" << 96 << 96;
        QTest::newRow("126 x 96") << "pillow-rgb-126x96" << 126 << 96;
        QTest::newRow("37 x 21, BytesPerLine padded to 38") << "pillow-rgb-37x21" << 37 << 21;
    }

    // The same check for 24-bit files: the .rgb file holds 3 bytes a pixel, in the order that
    // rgbPixels uses.
    void pillowRgbFiles()
    {
        QFETCH(QString, name);
        QFETCH(int, width);
        QFETCH(int, height);
        const QString base = QStringLiteral(TACTIKO_TEST_DATA_DIR "/pictures/") + name;
        const QByteArray rgb = TestSupport::readFile(base + QStringLiteral(".rgb"));
        QCOMPARE(rgb.size(), qsizetype(width) * height * 3);

        PcxPicture picture;
        QString error;
        QVERIFY2(readPcx(base + QStringLiteral(".pcx"), picture, &error), qPrintable(error));
        QCOMPARE(picture.width, width);
        QCOMPARE(picture.height, height);
        QCOMPARE(picture.rgbPixels, rgb);
    }

    // Halving a real 24-bit file cuts it inside its rows. The exact row count depends on the data,
    // so only the message's start and end and the fault name are checked.
    void truncatedPillowRgbFile()
    {
        const QByteArray file
            = TestSupport::readFile(QStringLiteral(TACTIKO_TEST_DATA_DIR "/pictures/pillow-rgb-96x96.pcx"));
        QVERIFY(file.size() > 1000);
        PcxPicture picture;
        QString reason, fault;
        QVERIFY(!decodePcx(file.first(file.size() / 2), picture, &reason, &fault));
        QCOMPARE(fault, QStringLiteral("truncated"));
        QVERIFY2(reason.startsWith(QStringLiteral("the file is truncated: it ends after ")), qPrintable(reason));
        QVERIFY(reason.endsWith(QStringLiteral(" of 96 rows")));
        // A failed decode leaves rgbPixels empty.
        QVERIFY(picture.rgbPixels.isEmpty());
    }

    // A 4-plane (RGBA) file with Pillow's colours: the alpha plane is read
    // past and left out.
    void fourPlanesReadAsRgb()
    {
        // The width is odd, and each plane row is padded to 38 bytes.
        const int width = 37, height = 21, bytesPerLine = 38;
        const QByteArray rgb
            = TestSupport::readFile(QStringLiteral(TACTIKO_TEST_DATA_DIR "/pictures/pillow-rgb-37x21.rgb"));
        QCOMPARE(rgb.size(), width * height * 3);
        QByteArray stream;
        for (int y = 0; y < height; ++y) {
            for (int plane = 0; plane < 4; ++plane) {
                for (int x = 0; x < bytesPerLine; ++x)
                    stream += x < width && plane < 3 ? rgb[(y * width + x) * 3 + plane] : char(0xC7 + plane);
            }
        }
        PcxPicture picture;
        QString reason;
        QVERIFY2(
            decodePcx(planesPcxFile(width, height, 4, bytesPerLine, PcxTestFiles::encode(stream)), picture, &reason),
            qPrintable(reason));
        QCOMPARE(picture.rgbPixels, rgb);
    }
};

QTEST_GUILESS_MAIN(TestPcx)
#include "tst_pcx.moc"
