// SPDX-License-Identifier: GPL-3.0-or-later
#include "pcxtestfiles.h"
#include "pictures/core/indexedsurface.h"
#include "pictures/core/pcx.h"
#include "pictures/core/pictureconversion.h"
#include "pictures/core/unitpicturedrawer.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstring>

#include <tuple>

using namespace Tactiko;
using PcxTestFiles::patternPcx;
using PcxTestFiles::patternPixel;
using TestSupport::readFile;
using TestSupport::writeFile;

namespace {

/// palette.dat bytes: colour i is red 255 - i, green i, blue 3i mod 256.
QByteArray paletteDat()
{
    // Builds 768 bytes in the palette.dat layout, one red-green-blue triple for each of the 256
    // colours; for example, colour 100 gives 155, 100 and 300 mod 256 = 44.
    QByteArray rgb;
    for (int i = 0; i < 256; ++i)
        rgb += char(255 - i), rgb += char(i), rgb += char(3 * i % 256);
    return rgb;
}

// Returns the colour that index `i` must have once a palette is built from paletteDat(); for
// example, i = 200 gives qRgb(55, 200, 88).
QRgb paletteDatColour(int i)
{
    return qRgb(255 - i, i, 3 * i % 256);
}

/// Checks that `image` shows the pattern in its top-left `width` x `height`
/// pixels and `other` everywhere else.
void verifyPattern(const QImage &image, int width, int height, int other)
{
    // Walks the whole image rather than only the pattern rectangle, so pixels outside it are
    // checked as well. QFAIL returns from this helper at the first wrong index.
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const int expected = x < width && y < height ? patternPixel(x, y) : other;
            if (image.pixelIndex(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, not %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(image.pixelIndex(x, y))
                                     .arg(expected)));
        }
    }
}

/// Checks that `image` shows the RGB colours `rgb` of a `width` x `height`
/// picture in its top-left part, cut at its edges, and `other` elsewhere.
void verifyRgb(const QImage &image, const QByteArray &rgb, int width, int height, QRgb other)
{
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Offset of (x, y) in the row-major reference bytes, using the picture's width and 3
            // bytes per pixel; for example, width 37 and pixel (2, 1) give (37 + 2) * 3 = 117. It
            // is only read when the pixel lies inside the picture.
            const qsizetype at = (qsizetype(y) * width + x) * 3;
            const QRgb expected
                = x < width && y < height ? qRgb(uchar(rgb[at]), uchar(rgb[at + 1]), uchar(rgb[at + 2])) : other;
            if (image.pixel(x, y) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2) is %3, not %4")
                                     .arg(x)
                                     .arg(y)
                                     .arg(image.pixel(x, y), 8, 16)
                                     .arg(expected, 8, 16)));
        }
    }
}

QString pillowFile(const QString &name)
{
    return QStringLiteral(TACTIKO_TEST_DATA_DIR "/pictures/") + name;
}

} // namespace

// Each test function runs in its own empty temporary folder, which init() creates. m_data points
// the conversion code at that folder.
class TestUnitPics : public QObject
{
    Q_OBJECT

private:
    // Resolves `relative` inside the current test's temporary folder. It is only valid after
    // init() has run.
    QString path(const QString &relative) const { return m_dir->filePath(relative); }

private slots:
    void init()
    {
        // QtTest calls init() before every test function. Resetting the pointer deletes the
        // previous folder, and with it that test's files, so no test sees another's files.
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        // Rebuilt for each test so that convertPicturesToBitmaps works on this test's folder.
        m_data = DataFolder(m_dir->path());
    }

    // initializeDrawingSurface must give a 96 x 96 indexed surface that takes over the game
    // palette.
    void initializeGraphics()
    {
        IndexedSurface surface;
        QString error;
        QVERIFY2(initializeDrawingSurface(surface, GamePalette::fromRgb(paletteDat()), &error), qPrintable(error));
        QCOMPARE(surface.width(), 96);
        QCOMPARE(surface.height(), 96);
        QCOMPARE(surface.image().format(), QImage::Format_Indexed8);
        QCOMPARE(surface.image().colorCount(), 256);
        QCOMPARE(surface.image().color(0), paletteDatColour(0));
        QCOMPARE(surface.image().color(200), paletteDatColour(200));
        // The last pixel is index 0, so a new surface starts filled with colour 0.
        QCOMPARE(surface.image().pixelIndex(95, 95), 0);

        // A zero width is refused, and afterwards the surface reports that it is not initialised.
        QVERIFY(!surface.initialize(0, 96, GamePalette()));
        QVERIFY(!surface.isInitialized());
    }

    void show_data()
    {
        // Surface pixel (x, y) holds the pattern; the 10 x 10 target holds
        // 0xEE. Expected: the target rectangle that changes, and where its
        // top-left pixel comes from in the surface.
        QTest::addColumn<QRect>("dest");
        // `dest` is the rectangle asked for in the target and `src` is the surface pixel meant for
        // its top-left corner. `changed` and `from` are what actually happens after clipping.
        QTest::addColumn<QPoint>("src");
        QTest::addColumn<QRect>("changed");
        QTest::addColumn<QPoint>("from");
        // Nothing needs clipping, so the request is carried out as given.
        QTest::newRow("inside both") << QRect(1, 2, 3, 2) << QPoint(4, 5) << QRect(1, 2, 3, 2) << QPoint(4, 5);
        // The target ends at 10, so from x = 8 only 2 columns fit, and from y = 7 only 3 rows.
        QTest::newRow("cut at the target's edges")
            << QRect(8, 7, 5, 5) << QPoint(0, 0) << QRect(8, 7, 2, 3) << QPoint(0, 0);
        // The surface ends at 96, so 94 and 95 give 2 columns and 93 to 95 give 3 rows.
        QTest::newRow("cut at the surface's edges")
            << QRect(0, 0, 5, 5) << QPoint(94, 93) << QRect(0, 0, 2, 3) << QPoint(94, 93);
        // The 2 columns and 1 row before the target's origin are dropped. The source start moves
        // by the same amount, to (2, 1), leaving a 2 x 2 rectangle.
        QTest::newRow("starting left of the target")
            << QRect(-2, -1, 4, 3) << QPoint(0, 0) << QRect(0, 0, 2, 2) << QPoint(2, 1);
        // Source column -1 and rows -2 and -1 are off the surface. The target start moves by (1,
        // 2) and surface (0, 0) lands there, leaving 3 x 1.
        QTest::newRow("starting left of the surface")
            << QRect(0, 0, 4, 3) << QPoint(-1, -2) << QRect(1, 2, 3, 1) << QPoint(0, 0);
        // The target's columns end at 9, so nothing changes. An empty QRect contains no point, so
        // every pixel is expected to keep 0xEE.
        QTest::newRow("wholly outside") << QRect(10, 0, 5, 5) << QPoint(0, 0) << QRect() << QPoint();
    }

    void show()
    {
        QFETCH(QRect, dest);
        QFETCH(QPoint, src);
        QFETCH(QRect, changed);
        QFETCH(QPoint, from);
        IndexedSurface surface;
        QVERIFY(surface.initialize(96, 96, GamePalette::fromRgb(paletteDat())));
        PcxPicture picture;
        // Makes surface pixel (x, y) equal to patternPixel(x, y) over the whole 96 x 96 surface.
        QVERIFY(decodePcx(patternPcx(96, 96), picture));
        surface.placePicture(picture);

        QImage target(10, 10, QImage::Format_Indexed8);
        // 0xEE marks pixels that copyTo must leave alone.
        target.fill(0xEE);
        surface.copyTo(target, dest.left(), dest.top(), dest.width(), dest.height(), src.x(), src.y());
        // copyTo also hands the surface's colour table to the target.
        QCOMPARE(target.colorTable(), surface.image().colorTable());
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                // A changed pixel's offset from the corner of `changed` is added to `from` to find
                // its surface pixel; any other pixel must still be 0xEE.
                const int expected = changed.contains(x, y)
                    ? patternPixel(x - changed.left() + from.x(), y - changed.top() + from.y())
                    : 0xEE;
                QCOMPARE(target.pixelIndex(x, y), expected);
            }
        }
    }

    void drawPcxFile_data()
    {
        // The picture area is 91 x 95; the surface 96 x 96.
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<QSize>("inSurface");
        QTest::addColumn<QSize>("inArea");
        // `inSurface` is how much of the picture the surface holds, and `inArea` is how much of it
        // reaches the 91 x 95 area.
        QTest::newRow("96 x 96") << 96 << 96 << QSize(96, 96) << QSize(91, 95);
        QTest::newRow("10 x 4 placed row by row") << 10 << 4 << QSize(10, 4) << QSize(10, 4);
        QTest::newRow("64 x 64") << 64 << 64 << QSize(64, 64) << QSize(64, 64);
        // Both limits cut here: the surface at 96 x 96 and the area at 91 x 95.
        QTest::newRow("130 x 100 cut at the surface") << 130 << 100 << QSize(96, 96) << QSize(91, 95);
        QTest::newRow("1 x 1") << 1 << 1 << QSize(1, 1) << QSize(1, 1);
    }

    void drawPcxFile()
    {
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(QSize, inSurface);
        QFETCH(QSize, inArea);
        IndexedSurface surface;
        QVERIFY(initializeDrawingSurface(surface, GamePalette::fromRgb(paletteDat())));
        // An earlier picture of 0xAB everywhere: what the new one does not
        // cover stays in the surface but never reaches the area.
        PcxPicture earlier;
        // Fills all 96 x 96 surface pixels with 0xAB before the new picture is drawn.
        earlier.pixels = QByteArray(96 * 96, '\xAB');
        earlier.width = earlier.height = 96;
        surface.placePicture(earlier);

        const QString file = path(QStringLiteral("PIC.PCX"));
        writeFile(file, patternPcx(width, height));
        UnitPictureDrawer drawer(surface);
        QString error;
        // Returns a null image on failure, with the reason in `error`.
        const QImage area = drawer.drawPcxFile(file, &error);
        QVERIFY2(!area.isNull(), qPrintable(error));
        QCOMPARE(area.size(), QSize(91, 95));
        QCOMPARE(area.format(), QImage::Format_Indexed8);
        QCOMPARE(area.colorTable(), GamePalette::fromRgb(paletteDat()).colorTable());
        // Outside the new picture the area holds kBlankIndex, even where the surface still holds
        // 0xAB.
        verifyPattern(area, inArea.width(), inArea.height(), kBlankIndex);
        // The surface keeps the earlier 0xAB wherever the new picture does not reach.
        verifyPattern(surface.image(), inSurface.width(), inSurface.height(), 0xAB);
    }

    void drawPcxFileWithOwnPalette()
    {
        IndexedSurface surface;
        // No game palette here; the drawer is told to use each file's own palette instead.
        QVERIFY(initializeDrawingSurface(surface, GamePalette()));
        const QString file = path(QStringLiteral("PIC.PCX"));
        writeFile(file, patternPcx(4, 4)); // colour i: red i, green 255 - i, blue i / 2
        UnitPictureDrawer drawer(surface);
        drawer.setOwnPalettes(true);
        const QImage area = drawer.drawPcxFile(file);
        QCOMPARE(area.color(0), qRgb(0, 255, 0));
        // Following the ramp described above, colour 201 is red 201, green 255 - 201 = 54 and blue
        // 201 / 2 = 100.
        QCOMPARE(area.color(201), qRgb(201, 54, 100));
        verifyPattern(area, 4, 4, kBlankIndex);
    }

    // A 24-bit picture keeps its own colours; the game palette gives only
    // the colour of the area the picture does not cover.
    void drawRgbPcxFile_data()
    {
        // Each name refers to a .pcx file and a .rgb file in the test data folder; width and
        // height give the picture's size.
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::newRow("96 x 96, cut to the area") << "pillow-rgb-96x96" << 96 << 96;
        // 126 columns is more than the area's 91, so the right part is cut off.
        QTest::newRow("126 x 96, cut to the area") << "pillow-rgb-126x96" << 126 << 96;
        // An odd width, so the lines in the file carry padding that must not show up as pixels.
        QTest::newRow("37 x 21, padded rows") << "pillow-rgb-37x21" << 37 << 21;
    }

    void drawRgbPcxFile()
    {
        QFETCH(QString, name);
        QFETCH(int, width);
        QFETCH(int, height);
        IndexedSurface surface;
        QVERIFY(initializeDrawingSurface(surface, GamePalette::fromRgb(paletteDat())));
        UnitPictureDrawer drawer(surface);
        QString error;
        const QImage area = drawer.drawPcxFile(pillowFile(name + QStringLiteral(".pcx")), &error);
        QVERIFY2(!area.isNull(), qPrintable(error));
        QCOMPARE(area.size(), QSize(91, 95));
        // The area outside the picture must be game colour 0, which is qRgb(255, 0, 0) under
        // paletteDat().
        verifyRgb(area, readFile(pillowFile(name + QStringLiteral(".rgb"))), width, height, paletteDatColour(0));
    }

    // Without the game palette an earlier 256-colour picture's palette is
    // no colour of a 24-bit picture: the uncovered rest is black.
    void drawRgbPcxFileWithOwnPalettes()
    {
        IndexedSurface surface;
        QVERIFY(initializeDrawingSurface(surface, GamePalette()));
        UnitPictureDrawer drawer(surface);
        drawer.setOwnPalettes(true);
        // A 256-colour palette that is all black except colour 0.
        QByteArray own(768, '\0');
        own[0] = char(0xFF); // colour 0 red
        writeFile(path(QStringLiteral("A.PCX")), PcxTestFiles::pcxFile(0, 0, 1, 0, "\x07\x07", own));
        // Drawing this picture first leaves its red palette with the drawer. The next drawing
        // shows that it does not carry over.
        QVERIFY(!drawer.drawPcxFile(path(QStringLiteral("A.PCX"))).isNull());
        const QImage area = drawer.drawPcxFile(pillowFile(QStringLiteral("pillow-rgb-37x21.pcx")));
        QVERIFY(!area.isNull());
        verifyRgb(area, readFile(pillowFile(QStringLiteral("pillow-rgb-37x21.rgb"))), 37, 21, qRgb(0, 0, 0));
    }

    void unreadablePictureLeavesTheAreaBlank()
    {
        IndexedSurface surface;
        QVERIFY(initializeDrawingSurface(surface, GamePalette()));
        UnitPictureDrawer drawer(surface);
        const QString file = path(QStringLiteral("OLD.PCX"));
        // The same bytes as OLD.pcx in unreadablePicturesByReason, which are reported there as not
        // version 5.
        writeFile(file, PcxTestFiles::pcxFile(0, 0, 1, 0, "\x01\x02", PcxTestFiles::rampPalette(), 3));
        QString error;
        QVERIFY(drawer.drawPcxFile(file, &error).isNull());
        // The error names the file in the platform's native path form.
        QVERIFY2(error.contains(QDir::toNativeSeparators(file)), qPrintable(error));

        IndexedSurface none;
        // A surface that was never initialised: drawing fails even though the file below is
        // readable.
        UnitPictureDrawer withoutSurface(none);
        writeFile(file, patternPcx(4, 4));
        QVERIFY(withoutSurface.drawPcxFile(file, &error).isNull());
        QVERIFY2(error.contains(QDir::toNativeSeparators(file)), qPrintable(error));
    }

    void convertToBitmaps()
    {
        // With palette.dat present, every picture is drawn with the game palette.
        writeFile(path(QStringLiteral("palette.dat")), paletteDat());
        writeFile(path(QStringLiteral("unitpics/TANK1.PCX")), patternPcx(96, 96));
        writeFile(path(QStringLiteral("unitpics/small.pcx")), patternPcx(10, 4));
        // Dropping the last byte damages the palette at the end of the file, and the report gives
        // that as the reason.
        writeFile(path(QStringLiteral("unitpics/BAD.PCX")), patternPcx(4, 4).chopped(1));
        // These files are not PCX pictures; they must be counted for progress but otherwise left
        // alone.
        writeFile(path(QStringLiteral("unitpics/notes.txt")), "keep");
        writeFile(path(QStringLiteral("unitpics/TANK1.fbi")), "keep");
        // Old bitmaps that already exist. SMALL.BMP differs from the new small.bmp only in case.
        writeFile(path(QStringLiteral("unitpics/converted/TANK1.bmp")), "old");
        writeFile(path(QStringLiteral("unitpics/converted/SMALL.BMP")), "old");
        writeFile(path(QStringLiteral("unitpics/converted/BAD.bmp")), "old");

        QList<QPair<int, int>> steps;
        ConversionReport report;
        QString error;
        // The callback gets (value, maximum). The steps recorded below show one call before each
        // of the 5 files in unitpics and no final call with value 5.
        QVERIFY2(convertPicturesToBitmaps(
                     m_data, report,
                     [&](int value, int maximum) {
                         steps.append({ value, maximum });
                     },
                     &error),
            qPrintable(error));
        // TANK1.PCX and small.pcx are converted, and BAD.PCX goes to `unreadable` instead.
        QCOMPARE(report.converted, 2);
        QCOMPARE(report.unreadable,
            QStringList { QStringLiteral("Cannot read \"%1\": no 256-colour palette at the end of the file.")
                              .arg(QDir::toNativeSeparators(path(QStringLiteral("unitpics/BAD.PCX")))) });
        QCOMPARE(report.problems, QStringList());
        // palette.dat was found, so the game palette was used instead of each picture's own.
        QVERIFY(!report.ownPalettes);
        // BAD.PCX, notes.txt, small.pcx, TANK1.fbi, TANK1.PCX
        QCOMPARE(steps, (QList<QPair<int, int>> { { 0, 5 }, { 1, 5 }, { 2, 5 }, { 3, 5 }, { 4, 5 } }));

        // Every picture is gone, converted or not; other files stay.
        QCOMPARE(QDir(path(QStringLiteral("unitpics"))).entryList(QDir::Files, QDir::Name),
            (QStringList { QStringLiteral("TANK1.fbi"), QStringLiteral("notes.txt") }));
        // SMALL.BMP gave way to small.bmp; an old bitmap of an unreadable picture stays.
        QStringList bitmaps = QDir(path(QStringLiteral("unitpics/converted"))).entryList(QDir::Files, QDir::Name);
#ifdef Q_OS_WIN
        // The file system tells no cases apart: the new bitmap may keep the old spelling.
        bitmaps.replaceInStrings(QStringLiteral("SMALL.BMP"), QStringLiteral("small.bmp"));
        bitmaps.sort(); // the listing's order by name ignores case there
#endif
        QCOMPARE(bitmaps,
            (QStringList { QStringLiteral("BAD.bmp"), QStringLiteral("TANK1.bmp"), QStringLiteral("small.bmp") }));

        // The BMP file header takes 14 bytes, and the bit count lies 14 bytes into the info header
        // that follows it, which is offset 28.
        const QByteArray bmp = readFile(path(QStringLiteral("unitpics/converted/TANK1.bmp")));
        QVERIFY(bmp.startsWith("BM"));
        QCOMPARE(int(bmp[28]), 8); // bits per pixel: an 8-bit bitmap with a colour table
        for (const auto &[name, width, height] :
            { std::tuple { "TANK1.bmp", 91, 95 }, std::tuple { "small.bmp", 10, 4 } }) {
            const QImage image(path(QStringLiteral("unitpics/converted/") + QLatin1String(name)));
            // Every bitmap is the full picture area, whatever the size of its picture; small.bmp
            // keeps the pattern in its top-left 10 x 4 pixels only.
            QCOMPARE(image.size(), QSize(91, 95));
            QCOMPARE(image.format(), QImage::Format_Indexed8);
            QCOMPARE(image.color(0), paletteDatColour(0));
            QCOMPARE(image.color(171), paletteDatColour(171));
            verifyPattern(image, width, height, kBlankIndex);
        }
    }

    // 24-bit pictures are converted too, and each keeps its own colours in the bitmap.
    void convertToBitmapsOfRgbPictures()
    {
        writeFile(path(QStringLiteral("palette.dat")), paletteDat());
        writeFile(
            path(QStringLiteral("unitpics/ARMFFF.PCX")), readFile(pillowFile(QStringLiteral("pillow-rgb-126x96.pcx"))));
        writeFile(
            path(QStringLiteral("unitpics/odd.pcx")), readFile(pillowFile(QStringLiteral("pillow-rgb-37x21.pcx"))));
        ConversionReport report;
        QString error;
        QVERIFY2(convertPicturesToBitmaps(m_data, report, {}, &error), qPrintable(error));
        QCOMPARE(report.converted, 2);
        QCOMPARE(report.unreadable, QStringList());
        // Both pictures were converted, so neither is left in unitpics.
        QCOMPARE(QDir(path(QStringLiteral("unitpics"))).entryList(QDir::Files), QStringList());

        const QByteArray bmp = readFile(path(QStringLiteral("unitpics/converted/ARMFFF.bmp")));
        QVERIFY(bmp.startsWith("BM"));
        // Checks only a lower bound, since either 24 or 32 bits per pixel is accepted here.
        QVERIFY2(int(bmp[28]) >= 24, "a 24- or 32-bit bitmap without a colour table");
        for (const auto &[name, source, width, height] :
            { std::tuple { "ARMFFF.bmp", "pillow-rgb-126x96.rgb", 126, 96 },
                std::tuple { "odd.bmp", "pillow-rgb-37x21.rgb", 37, 21 } }) {
            const QImage image(path(QStringLiteral("unitpics/converted/") + QLatin1String(name)));
            QCOMPARE(image.size(), QSize(91, 95));
            // The part of the area not covered by the picture takes game colour 0, as in
            // drawRgbPcxFile.
            verifyRgb(image, readFile(pillowFile(QLatin1String(source))), width, height, paletteDatColour(0));
        }
    }

    // The run names each picture it could not read with the reason's short
    // name, in listing order, for the one-line summary.
    void unreadablePicturesByReason()
    {
        writeFile(path(QStringLiteral("palette.dat")), paletteDat());
        const QByteArray rgb = readFile(pillowFile(QStringLiteral("pillow-rgb-96x96.pcx")));
        // a24 and b8 are readable, which makes the 2 converted pictures.
        writeFile(path(QStringLiteral("unitpics/a24.pcx")), rgb);
        writeFile(path(QStringLiteral("unitpics/b8.PCX")), patternPcx(96, 96));
        // CUT1 and cut2 are cut short, one at half its length and one at 200 bytes; both are
        // reported as truncated.
        writeFile(path(QStringLiteral("unitpics/CUT1.pcx")), rgb.first(rgb.size() / 2));
        writeFile(path(QStringLiteral("unitpics/cut2.pcx")), rgb.first(200));
        writeFile(path(QStringLiteral("unitpics/OLD.pcx")),
            PcxTestFiles::pcxFile(0, 0, 1, 0, "\x01\x02", PcxTestFiles::rampPalette(), 3));
        // This picture's colour depth is not supported, so it is refused for that reason.
        writeFile(path(QStringLiteral("unitpics/sixteen.pcx")), PcxTestFiles::depthPcxFile(1, 4, "\x01\x02"));
        ConversionReport report;
        QVERIFY(convertPicturesToBitmaps(m_data, report));
        QCOMPARE(report.converted, 2);
        QCOMPARE(report.unreadable.size(), 4);
        QCOMPARE(report.unreadableFiles.size(), 4);
        // The listing order here is a24, b8, CUT1, cut2, OLD, sixteen. So the unreadable ones are
        // CUT1, cut2, OLD and sixteen, at indexes 0 to 3.
        QCOMPARE(report.unreadableFiles[0].fileName, QStringLiteral("CUT1.pcx"));
        QCOMPARE(report.unreadableFiles[0].fault, QStringLiteral("truncated"));
        QCOMPARE(report.unreadableFiles[2].fileName, QStringLiteral("OLD.pcx"));
        QCOMPARE(report.unreadableFiles[2].fault, QStringLiteral("not version 5"));
        // Reasons are counted and the first unreadable file is named under unitpics/, with
        // separators in native form.
        QCOMPARE(unreadablePicturesSummary(report),
            QDir::toNativeSeparators(
                QStringLiteral("4 pictures could not be read: 2 x truncated, 1 x not version 5, 1 x unsupported colour "
                               "depth; first: unitpics/CUT1.pcx")));
    }

    void summary_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("faults");
        QTest::addColumn<QString>("summary");
        // No unreadable pictures give an empty summary.
        QTest::newRow("none") << QStringList() << QStringList() << QString();
        // A single picture uses the singular "picture".
        QTest::newRow("one") << QStringList { "A.PCX" } << QStringList { "truncated" }
                             << "1 picture could not be read: 1 x truncated; first: unitpics/A.PCX";
        // Both reasons have 2 files. The tie keeps the order in which they first appear, so
        // truncated comes first.
        QTest::newRow("most frequent first")
            << QStringList { "ARMFFF.pcx", "B.pcx", "C.pcx", "D.pcx" }
            << QStringList { "truncated", "no 256-colour palette", "no 256-colour palette", "truncated" }
            << "4 pictures could not be read: 2 x truncated, 2 x no 256-colour palette; first: unitpics/ARMFFF.pcx";
        // no 256-colour palette has 2 files and truncated has 1, so the larger count leads even
        // though truncated was seen first.
        QTest::newRow("larger count ahead of an earlier reason")
            << QStringList { "A.pcx", "B.pcx", "C.pcx" }
            << QStringList { "truncated", "no 256-colour palette", "no 256-colour palette" }
            << "3 pictures could not be read: 2 x no 256-colour palette, 1 x truncated; first: unitpics/A.pcx";
    }

    void summary()
    {
        QFETCH(QStringList, files);
        QFETCH(QStringList, faults);
        QFETCH(QString, summary);
        ConversionReport report;
        for (qsizetype i = 0; i < files.size(); ++i) {
            // Adds one message for each file so that `unreadable` and `unreadableFiles` have the
            // same size, as after a real run.
            report.unreadable.append(QStringLiteral("Cannot read ..."));
            report.unreadableFiles.append({ files[i], faults[i] });
        }
        QCOMPARE(unreadablePicturesSummary(report), QDir::toNativeSeparators(summary));
    }

    void convertToBitmapsWithoutPaletteUsesEachPicturesOwn()
    {
        // A palette that is black except colour 7, which is set to 0x12, 0x34, 0x56.
        QByteArray own(768, '\0');
        own[3 * 7] = char(0x12), own[3 * 7 + 1] = char(0x34), own[3 * 7 + 2] = char(0x56);
        // The folder is spelled UnitPics here, and the converted folder is created under that same
        // spelling. There is no palette.dat, so each picture's own palette is used.
        writeFile(path(QStringLiteral("UnitPics/A.PCX")), PcxTestFiles::pcxFile(0, 0, 1, 0, "\x07\x07", own));
        writeFile(path(QStringLiteral("UnitPics/B.PCX")), patternPcx(2, 1));
        ConversionReport report;
        QVERIFY(convertPicturesToBitmaps(m_data, report));
        QVERIFY(report.ownPalettes);
        QCOMPARE(report.converted, 2);
        const QImage a(path(QStringLiteral("UnitPics/converted/A.bmp")));
        const QImage b(path(QStringLiteral("UnitPics/converted/B.bmp")));
        QCOMPARE(a.color(7), qRgb(0x12, 0x34, 0x56));
        // The ramp gives colour 7 as red 7, green 255 - 7 = 248 and blue 7 / 2 = 3.
        QCOMPARE(b.color(7), qRgb(7, 248, 3)); // the ramp palette of patternPcx
        // The second data byte is 7, so pixel (1, 0) keeps index 7 from the picture.
        QCOMPARE(a.pixelIndex(1, 0), 7);
    }

    void convertToBitmapsWithoutPictures()
    {
        ConversionReport report;
        QString error;
        // An empty data folder still counts as a successful run. It converts nothing but still
        // creates unitpics/converted.
        QVERIFY2(convertPicturesToBitmaps(m_data, report, {}, &error), qPrintable(error));
        QCOMPARE(report.converted, 0);
        QVERIFY(QFileInfo(path(QStringLiteral("unitpics/converted"))).isDir());

        // A file where the folder should be: the run cannot start.
        QTemporaryDir other;
        // A plain file named unitpics stops the converted folder from being made, so the run fails
        // before any picture is read.
        writeFile(other.filePath(QStringLiteral("unitpics")), "a file");
        QVERIFY(!convertPicturesToBitmaps(DataFolder(other.path()), report, {}, &error));
        QVERIFY2(error.contains(QStringLiteral("converted")), qPrintable(error));
    }

    void pictureKeptWhenItsBitmapCannotBeWritten()
    {
        writeFile(path(QStringLiteral("unitpics/TANK1.PCX")), patternPcx(96, 96));
        writeFile(path(QStringLiteral("unitpics/TANK2.PCX")), patternPcx(96, 96));
        // A folder where TANK1's bitmap should go: that write fails.
        QVERIFY(QDir().mkpath(path(QStringLiteral("unitpics/converted/TANK1.bmp"))));
        ConversionReport report;
        QString error;
        QVERIFY2(convertPicturesToBitmaps(m_data, report, {}, &error), qPrintable(error));
        // A failed write counts as a problem, not as unreadable. TANK1.PCX is kept, while TANK2 is
        // converted and its picture removed.
        QCOMPARE(report.converted, 1);
        QCOMPARE(report.problems.size(), 1);
        QVERIFY2(report.problems.first().contains(QStringLiteral("TANK1.bmp")), qPrintable(report.problems.first()));
        QVERIFY(QFile::exists(path(QStringLiteral("unitpics/TANK1.PCX"))));
        QVERIFY(!QFile::exists(path(QStringLiteral("unitpics/TANK2.PCX"))));
        QVERIFY(QFileInfo(path(QStringLiteral("unitpics/converted/TANK2.bmp"))).isFile());
    }

    void bitmapName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isPcx");
        QTest::addColumn<QString>("bitmap");
        // The ending is matched whatever its case; the stem keeps its spelling and the ending
        // becomes lower-case .bmp.
        QTest::newRow("upper case") << "TANK1.PCX" << true << "TANK1.bmp";
        QTest::newRow("lower case") << "tank1.pcx" << true << "tank1.bmp";
        QTest::newRow("mixed") << "Arm.PcX" << true << "Arm.bmp";
        // Only the last ending counts, so a .pcx before .txt does not make it a picture.
        QTest::newRow("other ending") << "TANK1.pcx.txt" << false << QString();
    }

    void bitmapName()
    {
        QFETCH(QString, name);
        QFETCH(bool, isPcx);
        QFETCH(QString, bitmap);
        QCOMPARE(isPcxFileName(name), isPcx);
        if (isPcx)
            QCOMPARE(convertedBitmapName(name), bitmap);
    }

    void exportPicture()
    {
        QImage area(91, 95, QImage::Format_Indexed8);
        area.setColorTable(GamePalette::fromRgb(paletteDat()).colorTable());
        for (int y = 0; y < 95; ++y)
            for (int x = 0; x < 91; ++x)
                area.setPixel(x, y, patternPixel(x, y));
        const QString file = path(QStringLiteral("export/unit.bmp"));
        QString error;
        // The export folder does not exist yet, so this success shows that saveBitmapFile creates
        // missing folders.
        QVERIFY2(saveBitmapFile(area, file, &error), qPrintable(error));
        const QImage saved(file);
        QCOMPARE(saved.format(), QImage::Format_Indexed8);
        QCOMPARE(saved.colorTable(), area.colorTable());
        // -1 can never match, but width and height cover the whole 91 x 95 image, so it is never
        // used.
        verifyPattern(saved, 91, 95, -1);

        // A null image is refused with this exact message, and no file is created.
        QVERIFY(!saveBitmapFile(QImage(), path(QStringLiteral("none.bmp")), &error));
        QCOMPARE(error,
            QStringLiteral("Cannot write \"%1\": there is no picture to save.")
                .arg(QDir::toNativeSeparators(path(QStringLiteral("none.bmp")))));
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("none.bmp"))));

        // A file named afile stands where a folder is needed, so the save fails and the error
        // names it.
        writeFile(path(QStringLiteral("afile")), "x");
        const QString blocked = path(QStringLiteral("afile/unit.bmp"));
        QVERIFY(!saveBitmapFile(area, blocked, &error));
        QVERIFY2(error.contains(QStringLiteral("afile")), qPrintable(error));
    }

    // The bytes that pad each row of a bitmap file to 4 bytes are 0, whatever
    // the image's own padding holds: the same picture gives the same file.
    void bitmapRowPaddingIsZero_data()
    {
        // The format is kept as an int and turned back into QImage::Format when the image is
        // built.
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("bitsPerPixel");
        QTest::newRow("8-bit, as converted") << int(QImage::Format_Indexed8) << 8;
        QTest::newRow("24-bit, as converted") << int(QImage::Format_RGB888) << 24;
    }

    void bitmapRowPaddingIsZero()
    {
        QFETCH(int, format);
        QFETCH(int, bitsPerPixel);
        QImage area(kPictureAreaWidth, kPictureAreaHeight, QImage::Format(format));
        if (area.format() == QImage::Format_Indexed8)
            area.setColorTable(GamePalette::fromRgb(paletteDat()).colorTable());
        // Every byte of the image's memory, its row padding included, is 0xAB;
        // then the pixels get the pattern.
        std::memset(area.bits(), 0xAB, size_t(area.sizeInBytes()));
        for (int y = 0; y < area.height(); ++y)
            for (int x = 0; x < area.width(); ++x)
                area.setPixel(x, y, area.depth() == 8 ? uint(patternPixel(x, y)) : qRgb(patternPixel(x, y), 1, 2));
        const QString file = path(QStringLiteral("padding.bmp"));
        QString error;
        QVERIFY2(saveBitmapFile(area, file, &error), qPrintable(error));

        const QByteArray bmp = readFile(file);
        QCOMPARE(int(bmp[28]), bitsPerPixel);
        // Reads a little-endian 32-bit value at `at`; offset 10 holds where the pixel rows start.
        const auto u32 = [&bmp](int at) { return qFromLittleEndian<quint32>(bmp.constData() + at); };
        // BMP rows are rounded up to 4 bytes. For example, a width of 91 gives 92 bytes at 8 bits
        // (1 padding byte) and 276 bytes at 24 bits (273 used, 3 padding).
        const qsizetype rowBytes = (qsizetype(kPictureAreaWidth) * bitsPerPixel + 31) / 32 * 4;
        const qsizetype used = qsizetype(kPictureAreaWidth) * bitsPerPixel / 8;
        QVERIFY(used < rowBytes); // there is padding to look at
        // The rows must run exactly to the end of the file, so each row starts at a fixed stride
        // from the pixel offset.
        QCOMPARE(qsizetype(u32(10)) + rowBytes * kPictureAreaHeight, bmp.size());
        for (int row = 0; row < kPictureAreaHeight; ++row) {
            // Only the bytes from `used` up to `rowBytes` in each row are padding.
            for (qsizetype i = used; i < rowBytes; ++i) {
                const int byte = uchar(bmp[qsizetype(u32(10)) + row * rowBytes + i]);
                if (byte != 0)
                    QFAIL(qPrintable(QStringLiteral("row %1, padding byte %2 is %3").arg(row).arg(i).arg(byte)));
            }
        }
    }

private:
    // Held by pointer so that init() can replace the folder for every test.
    std::unique_ptr<QTemporaryDir> m_dir;
    DataFolder m_data;
};

// These tests use QImage but no widgets, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestUnitPics)
#include "tst_unitpics.moc"
