// SPDX-License-Identifier: GPL-3.0-or-later
// Builds the demo game folder's archive at build time: about thirty units of
// two invented races, each with a unit file, a 96 x 96 picture and the
// archive's palette. Also renders the program icon at the theme sizes, the
// program icon as a Windows icon file, and an SVG as a PNG picture (for
// builds that have no SVG support at run time).
//
//   tactiko_demogen --archive OUT.hpi
//   tactiko_demogen --icons SVG OUTDIR
//   tactiko_demogen --ico SVG OUT.ico
//   tactiko_demogen --png SIZE SVG OUT.png
#include "common/savefile.h"
#include "extract/core/hpiwriter.h"

#include <QBuffer>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cmath>
#include <cstdio>
#include <iterator>

namespace {

// Each row describes one demo unit. Its name also gives the archive file names "units\NAME.FBI"
// and "unitpics\NAME.PCX", and drawPicture prints it without its first three letters.
struct DemoUnit
{
    const char *name;     // UnitName, also the file names
    const char *title;    // Name
    const char *side;     // Side
    const char *category; // TEDClass
    const char *description;
    int shape;            // 0 circle, 1 square, 2 triangle, 3 diamond, 4 star
};

// Races AURA and BRUTE; categories of our own invention.
const DemoUnit kUnits[] = {
    {"AURSTEP", "Stepper", "AURA", "WALKER", "Light Assault Walker", 0},
    {"AURLANCE", "Lancer", "AURA", "WALKER", "Rocket Walker", 2},
    {"AURWARD", "Warden", "AURA", "WALKER", "Heavy Guard Walker", 1},
    {"AURBUILD", "Architect", "AURA", "WALKER", "Construction Walker", 3},
    {"AURSKIM", "Skimmer", "AURA", "ROVER", "Fast Scout Rover", 0},
    {"AURHAUL", "Hauler", "AURA", "ROVER", "Armoured Rover", 1},
    {"AURBOLT", "Bolt", "AURA", "ROVER", "Artillery Rover", 4},
    {"AURKITE", "Kite", "AURA", "FLYER", "Scout Flyer", 2},
    {"AURHAWK", "Hawk", "AURA", "FLYER", "Fighter", 4},
    {"AURCLOUD", "Cloudburst", "AURA", "FLYER", "Bomber", 3},
    {"AURREED", "Reed", "AURA", "BOAT", "Patrol Boat", 0},
    {"AURTIDE", "Tide", "AURA", "BOAT", "Destroyer", 1},
    {"AURSUN", "Sun Mirror", "AURA", "POWER", "Produces Energy", 0},
    {"AURWIND", "Wind Spire", "AURA", "POWER", "Produces Energy from wind", 2},
    {"AURDRILL", "Drill", "AURA", "MINE", "Extracts Ore", 3},
    {"AURFORGE", "Forge", "AURA", "FACTORY", "Builds Walkers", 1},
    {"BRUGRUNT", "Grunt", "BRUTE", "WALKER", "Infantry Walker", 1},
    {"BRUMAUL", "Maul", "BRUTE", "WALKER", "Close Combat Walker", 3},
    {"BRUBUILD", "Mason", "BRUTE", "WALKER", "Construction Walker", 0},
    {"BRURAM", "Ram", "BRUTE", "ROVER", "Assault Rover", 1},
    {"BRUHOWL", "Howler", "BRUTE", "ROVER", "Missile Rover", 2},
    {"BRUCRAWL", "Crawler", "BRUTE", "ROVER", "Heavy Tank Rover", 4},
    {"BRUGNAT", "Gnat", "BRUTE", "FLYER", "Scout Flyer", 2},
    {"BRUVULT", "Vulture", "BRUTE", "FLYER", "Gunship", 4},
    {"BRUBARGE", "Barge", "BRUTE", "BOAT", "Transport Boat", 1},
    {"BRUFURN", "Furnace", "BRUTE", "POWER", "Produces Energy", 3},
    {"BRUPIT", "Pit Mine", "BRUTE", "MINE", "Extracts Ore", 0},
    {"BRUDEEP", "Deep Mine", "BRUTE", "MINE", "Extracts Ore from deep veins", 2},
    {"BRUYARD", "Yard", "BRUTE", "FACTORY", "Builds Rovers", 1},
    {"BRUTOWER", "Spike Tower", "BRUTE", "TOWER", "Defensive Tower", 4},
};

// The demo palette: a grey ramp, then hue ramps of 24 shades each.
QList<QRgb> demoPalette()
{
    QList<QRgb> colours;
    // Sixteen greys step by 17, from 0 up to 255 inclusive.
    for (int i = 0; i < 16; ++i)
        colours.append(qRgb(i * 17, i * 17, i * 17));
    const int hues[] = {0, 30, 55, 90, 130, 175, 200, 225, 260, 300};
    // Ten hues of 24 shades each add 240 entries. Each shade raises saturation by 6 and value by
    // 8, from 90 and 60 up to 228 and 244.
    for (int hue : hues) {
        for (int s = 0; s < 24; ++s)
            colours.append(QColor::fromHsv(hue, 90 + s * 6, 60 + s * 8).rgb());
    }
    // Pads with white up to 256 entries; with 16 + 240 = 256 the ramps already fill the table and
    // nothing is added.
    while (colours.size() < 256)
        colours.append(qRgb(255, 255, 255));
    return colours;
}

QByteArray paletteFile(const QList<QRgb> &palette)
{
    QByteArray bytes;
    // Each entry takes four bytes: red, green, blue and a zero, so a 256-colour palette makes 1024
    // bytes.
    for (QRgb c : palette) {
        bytes.append(char(qRed(c)));
        bytes.append(char(qGreen(c)));
        bytes.append(char(qBlue(c)));
        bytes.append(char(0));
    }
    return bytes;
}

// An 8-bit, run-length encoded PCX of an indexed image, palette at the end.
QByteArray encodePcx(const QImage &image)
{
    const int w = image.width();
    const int h = image.height();
    QByteArray header(128, '\0');
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    header[3] = 8;
    auto put16 = [&](int at, int value) {
        header[at] = char(value & 0xff);
        header[at + 1] = char((value >> 8) & 0xff);
    };
    put16(8, w - 1);
    put16(10, h - 1);
    put16(12, 72);
    put16(14, 72);
    header[65] = 1;
    // The line length in the header is rounded up to even, matching the encoded lines below; a
    // 95-pixel-wide image gets 96 bytes per line.
    put16(66, w + (w & 1));
    put16(68, 1);
    QByteArray data;
    for (int y = 0; y < h; ++y) {
        const uchar *row = image.constScanLine(y);
        int x = 0;
        const int width = w + (w & 1);
        while (x < width) {
            // Past the image's width, the padding byte counts as 0 and may join a run of zeros.
            const uchar value = x < w ? row[x] : 0;
            int run = 1;
            // Runs stop at 63 because the count shares one byte with the two top marker bits, 0xC0
            // | run.
            while (x + run < width && run < 63 && (x + run < w ? row[x + run] : 0) == value)
                ++run;
            // A single byte below 0xC0 is written bare. A run, or any value of 0xC0 or more even
            // alone, gets a count byte first, so the value cannot be read as a count. Three pixels
            // of 5 give 0xC3 0x05; one pixel of 0xD0 gives 0xC1 0xD0.
            if (run > 1 || value >= 0xC0)
                data.append(char(0xC0 | run));
            data.append(char(value));
            x += run;
        }
    }
    QByteArray pcx = header + data;
    // The colour table follows the encoded lines after a marker byte of 12, with three bytes per
    // entry.
    pcx.append(char(12));
    for (QRgb c : image.colorTable()) {
        pcx.append(char(qRed(c)));
        pcx.append(char(qGreen(c)));
        pcx.append(char(qBlue(c)));
    }
    return pcx;
}

QImage drawPicture(const DemoUnit &unit, int index, const QList<QRgb> &palette)
{
    QImage canvas(96, 96, QImage::Format_RGB32);
    // The background tells the races apart: blue for AURA, red-brown for BRUTE.
    const bool aura = QByteArray(unit.side) == "AURA";
    canvas.fill(aura ? QColor(40, 70, 120) : QColor(110, 45, 35));
    QPainter p(&canvas);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(QColor(20, 20, 20), 3));
    // The fill hue advances 37 degrees per unit index and wraps at 360, so index 10 gives 370 mod
    // 360 = 10.
    p.setBrush(QColor::fromHsv((index * 37) % 360, 160, 230));
    const QRectF box(22, 10, 52, 52);
    QPainterPath path;
    // Shapes 0 to 3 are chosen by number; 4, and any other value, draws the star.
    switch (unit.shape) {
    case 0:
        path.addEllipse(box);
        break;
    case 1:
        path.addRect(box);
        break;
    case 2:
        path.moveTo(48, 10);
        path.lineTo(74, 62);
        path.lineTo(22, 62);
        path.closeSubpath();
        break;
    case 3:
        path.moveTo(48, 8);
        path.lineTo(76, 36);
        path.lineTo(48, 64);
        path.lineTo(20, 36);
        path.closeSubpath();
        break;
    default:
        // Ten points alternate between radius 28 and 12, 36 degrees apart, starting straight above
        // the centre (48, 36) at angle -π/2.
        for (int k = 0; k < 10; ++k) {
            const double r = (k % 2) ? 12 : 28;
            const double a = k * 3.14159265 / 5 - 3.14159265 / 2;
            const QPointF pt(48 + r * std::cos(a), 36 + r * std::sin(a));
            k == 0 ? path.moveTo(pt) : path.lineTo(pt);
        }
        path.closeSubpath();
        break;
    }
    p.drawPath(path);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    // The label drops the three-letter race prefix, so "AURSTEP" shows "STEP".
    p.drawText(QRect(0, 68, 96, 24), Qt::AlignCenter, QString::fromLatin1(unit.name).mid(3));
    p.end();
    // Maps the picture onto the archive's palette as 8-bit indices, which encodePcx reads directly
    // from each scan line.
    return canvas.convertToFormat(QImage::Format_Indexed8, palette, Qt::ThresholdDither | Qt::AvoidDither);
}

// The unit file, in the game's syntax; a few are written the odd ways that
// real unit files use.
QByteArray unitFile(const DemoUnit &u, int index)
{
    QByteArray text;
    const QByteArray name = u.name;
    // Units at index 3, 10, 17 and 24 begin with a comment line.
    if (index % 7 == 3)
        text += "// " + name + " - demo unit\r\n";
    // Every line ends in CR LF.
    text += "[UNITINFO]\r\n\t{\r\n";
    // Units at index 1, 6, 11, 16, 21 and 26 spell their keys in other cases and add a trailing
    // comment after Side.
    if (index % 5 == 1) {
        text += "\tunitname=" + name + ";\r\n\tside = " + QByteArray(u.side) + "; // race\r\n";
        text += "\tNAME=" + QByteArray(u.title) + ";\r\n";
    } else {
        text += "\tUnitName=" + name + ";\r\n\tSide=" + QByteArray(u.side) + ";\r\n";
        text += "\tName=" + QByteArray(u.title) + ";\r\n";
    }
    // One unit has no description at all.
    if (name != "BRUGNAT")
        text += "\tDescription=" + QByteArray(u.description) + ";\r\n";
    text += "\tTEDClass=" + QByteArray(u.category) + ";\r\n";
    // Costs and damage grow with the index. Index 0 gives 200 energy, 30 metal and 300 damage;
    // index 2 gives 394, 52 and 390.
    text += "\tBuildCostEnergy=" + QByteArray::number(200 + index * 97) + ";\r\n";
    text += "\tBuildCostMetal=" + QByteArray::number(30 + index * 11) + ";\r\n";
    text += "\tMaxDamage=" + QByteArray::number(300 + index * 45) + ";\r\n";
    text += "\tCategory=" + QByteArray(u.side) + " " + QByteArray(u.category) + " LEVEL1;\r\n";
    text += "\t}\r\n";
    return text;
}

int buildArchive(const QString &out)
{
    const QList<QRgb> palette = demoPalette();
    Tactiko::HpiWriter writer(0x7D);
    writer.addFolder(QStringLiteral("units"));
    writer.addFolder(QStringLiteral("unitpics"));
    writer.addFolder(QStringLiteral("palettes"));
    // The palette is stored next to the units; the picture indices written below refer to this
    // same table.
    writer.addFile(QStringLiteral("palettes\\PALETTE.PAL"), paletteFile(palette));
    int index = 0;
    for (const DemoUnit &u : kUnits) {
        const QString name = QString::fromLatin1(u.name);
        writer.addFile(QStringLiteral("units\\") + name + QStringLiteral(".FBI"), unitFile(u, index));
        // One unit ships without a picture.
        if (name != QLatin1String("BRUTOWER"))
            writer.addFile(QStringLiteral("unitpics\\") + name + QStringLiteral(".PCX"),
                           encodePcx(drawPicture(u, index, palette)),
                           index % 2 ? Tactiko::HpiWriter::Lz77 : Tactiko::HpiWriter::Zlib);
        ++index;
    }
    QString error;
    // A failed save is reported on standard error, and the tool exits with 1.
    if (!writer.save(out, &error)) {
        std::fprintf(stderr, "tactiko_demogen: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

// The program icon's sizes: the icon theme's folders, and the images of the
// Windows icon file.
constexpr int kIconSizes[] = { 16, 24, 32, 48, 64, 128, 256 };

QByteArray pngBytes(const QIcon &icon, int size)
{
    const QImage image = icon.pixmap(size, size).toImage();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // QIcon may hand back a smaller pixmap than asked for. An image that is not exactly the
    // requested width, or that cannot be encoded, yields an empty array, which every caller treats
    // as failure.
    if (image.isNull() || image.width() != size || !image.save(&buffer, "PNG"))
        return QByteArray();
    return bytes;
}

int writeOrFail(const QString &path, const QByteArray &bytes)
{
    QString error;
    // Write errors go to standard error; the return value serves directly as the process exit
    // code.
    if (!Tactiko::saveFileAtomically(path, bytes, &error)) {
        std::fprintf(stderr, "tactiko_demogen: %s\n", qPrintable(error));
        return 1;
    }
    return 0;
}

int renderIcons(const QString &svg, const QString &outDir)
{
    const QIcon icon(svg);
    for (int size : kIconSizes) {
        // Each size goes into the icon theme's layout, for example OUTDIR/48x48/apps/tactiko.png.
        const QString dir = QStringLiteral("%1/%2x%2/apps").arg(outDir).arg(size);
        QDir().mkpath(dir);
        const QByteArray png = pngBytes(icon, size);
        // The loop stops at the first size that fails; sizes written before it stay on disk.
        if (png.isEmpty()) {
            std::fprintf(stderr, "tactiko_demogen: cannot render the icon at %d px\n", size);
            return 1;
        }
        if (writeOrFail(dir + QStringLiteral("/tactiko.png"), png) != 0)
            return 1;
    }
    return 0;
}

// A Windows icon file whose images are PNG pictures (read by Windows since
// Vista): a 6-byte header, a 16-byte entry per image, then the pictures.
int renderIco(const QString &svg, const QString &out)
{
    const QIcon icon(svg);
    const int count = int(std::size(kIconSizes));
    QByteArray header;
    QByteArray images;
    auto put16 = [](QByteArray &to, int value) {
        to.append(char(value & 0xff));
        to.append(char((value >> 8) & 0xff));
    };
    // 32-bit little-endian values are built from two 16-bit halves, low half first.
    auto put32 = [&](QByteArray &to, qint64 value) {
        put16(to, int(value & 0xffff));
        put16(to, int((value >> 16) & 0xffff));
    };
    put16(header, 0); // reserved
    put16(header, 1); // an icon, not a cursor
    put16(header, count);
    for (int size : kIconSizes) {
        const QByteArray png = pngBytes(icon, size);
        if (png.isEmpty()) {
            std::fprintf(stderr, "tactiko_demogen: cannot render the icon at %d px\n", size);
            return 1;
        }
        // Width and height are single bytes, so 256 is written as 0.
        header.append(char(size >= 256 ? 0 : size)); // 0 stands for 256
        header.append(char(size >= 256 ? 0 : size));
        header.append(char(0)); // no palette
        header.append(char(0));
        put16(header, 1); // colour planes
        put16(header, 32); // bits per pixel
        put32(header, png.size());
        // Each entry records where its PNG will begin: after the 6-byte header, the 16-byte
        // entries and the images before it. With 7 sizes the first image starts at 6 + 16 × 7 =
        // 118, and the second at 118 plus the first image's size.
        put32(header, 6 + 16 * count + images.size());
        images += png;
    }
    // Header and images are written in one piece, and only once every size has rendered, so a
    // failed size leaves no file.
    return writeOrFail(out, header + images);
}

int renderPng(const QString &sizeText, const QString &svg, const QString &out)
{
    bool ok = false;
    const int size = sizeText.toInt(&ok);
    // A size that is no number, 0 or negative skips rendering and fails with the same message as a
    // rendering failure.
    const QByteArray png = ok && size > 0 ? pngBytes(QIcon(svg), size) : QByteArray();
    if (png.isEmpty()) {
        std::fprintf(stderr, "tactiko_demogen: cannot render \"%s\" at %s px\n", qPrintable(svg), qPrintable(sizeText));
        return 1;
    }
    return writeOrFail(out, png);
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets the tool draw and render icons without a display, and it must be
    // set before the application object is built.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Each mode needs its exact argument count; anything else prints the usage and exits with 2.
    if (args.size() == 3 && args[1] == QLatin1String("--archive"))
        return buildArchive(args[2]);
    if (args.size() == 4 && args[1] == QLatin1String("--icons"))
        return renderIcons(args[2], args[3]);
    if (args.size() == 4 && args[1] == QLatin1String("--ico"))
        return renderIco(args[2], args[3]);
    if (args.size() == 5 && args[1] == QLatin1String("--png"))
        return renderPng(args[2], args[3], args[4]);
    std::fprintf(
        stderr, "usage: tactiko_demogen --archive OUT | --icons SVG OUTDIR | --ico SVG OUT | --png SIZE SVG OUT\n");
    return 2;
}
