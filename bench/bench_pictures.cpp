// SPDX-License-Identifier: GPL-3.0-or-later
// Converts 2,000 PCX pictures of 96 x 96 into bitmaps, as after an extraction,
// and prints the time taken; then the same for 24-bit (3-plane) pictures. Usage: bench_pictures [COUNT] [FOLDER]
// (FOLDER: where the throw-away data folder is made; default the temp folder).

#include "common/datafolder.h"
#include "common/savefile.h"
#include "pictures/core/pcx.h"
#include "pictures/core/pictureconversion.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Tactiko;

namespace {

// A picture with runs and single pixels, as unit pictures have.
QByteArray pixels(int width, int height, int seed)
{
    // Yields one byte per pixel, row by row. Where (x / 5 + y / 3 + seed) % 7 is zero the byte
    // varies with x and y; elsewhere it is the row band value (y / 4 + seed) % 256, which gives
    // long equal runs along a row.
    QByteArray out;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out += char((x / 5 + y / 3 + seed) % 7 == 0 ? (x * 31 + y * 17 + seed) % 256 : (y / 4 + seed) % 256);
    return out;
}

// Applies PCX run-length coding: a run of up to 63 equal bytes becomes 0xC0 | count followed by
// the value. A lone byte below 0xC0 is written bare, since a bare byte at or above 0xC0 would read
// as a count. For example, five 0x41 give 0xC5 0x41, and a single 0xD0 gives 0xC1 0xD0.
QByteArray encode(const QByteArray &pixels)
{
    QByteArray out;
    for (qsizetype i = 0; i < pixels.size();) {
        const char value = pixels[i];
        qsizetype count = 1;
        // The cap of 63 is the largest count that fits in the six low bits beside the 0xC0 flag.
        while (i + count < pixels.size() && count < 63 && pixels[i + count] == value)
            ++count;
        if (count > 1 || uchar(value) >= 0xC0)
            out += char(0xC0 | count);
        out += value;
        i += count;
    }
    return out;
}

// Writes a 128-byte PCX header: manufacturer 10, version 5, run-length encoding 1 and 8 bits per
// pixel. The window's last column and row are stored as width - 1 and height - 1 in little-endian
// form, with one plane and the bytes per line after them. For width 96, that sets byte 8 to 95,
// byte 9 to 0 and byte 66 to 96.
QByteArray pcxFile(int width, int height, int seed)
{
    QByteArray header(128, '\0');
    header[0] = 10;
    header[1] = 5;
    header[2] = 1;
    header[3] = 8;
    header[8] = char((width - 1) & 0xFF);
    header[9] = char((width - 1) >> 8);
    header[10] = char((height - 1) & 0xFF);
    header[11] = char((height - 1) >> 8);
    header[65] = 1;
    header[66] = char(width & 0xFF);
    header[67] = char(width >> 8);
    QByteArray palette(768, '\0');
    // Palette bytes are i * 7 truncated to a char; for example, i = 37 gives 259, stored as 3.
    for (int i = 0; i < 768; ++i)
        palette[i] = char(i * 7);
    // The coded pixels are followed by the marker byte 12 and then the 768-byte palette at the
    // file's end.
    return header + encode(pixels(width, height, seed)) + char(12) + palette;
}

// A 24-bit picture: per row the red, green and blue planes of `pixels`
// with three seeds, coded as one stream.
QByteArray rgbPcxFile(int width, int height, int seed)
{
    // Reuses the 256-colour header with the plane count set to 3. No palette is appended to the
    // 24-bit file.
    QByteArray header = pcxFile(width, height, seed).first(128);
    header[65] = 3;
    const QByteArray planes[3] = { pixels(width, height, seed), pixels(width, height, seed + 1),
        pixels(width, height, seed + 2) };
    QByteArray stream;
    for (int y = 0; y < height; ++y)
        for (const QByteArray &plane : planes)
            stream += plane.sliced(qsizetype(y) * width, width);
    return header + encode(stream);
}

bool writePictures(const QString &folder, const QList<QByteArray> &files, int count, QTextStream &out)
{
    for (int i = 0; i < count; ++i) {
        // Names are padded to four digits (UNIT0000.PCX and on), and the sixteen prepared files
        // are reused in turn by i % 16. The 24-bit pass writes over the same names.
        QFile f(folder + QStringLiteral("/unitpics/UNIT%1.PCX").arg(i, 4, 10, QLatin1Char('0')));
        if (!f.open(QIODevice::WriteOnly) || f.write(files[i % files.size()]) != files[i % files.size()].size()) {
            out << "bench_pictures: cannot write " << f.fileName() << Qt::endl;
            return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int count = args.size() > 1 ? args[1].toInt() : 2000;
    QTemporaryDir dir(args.size() > 2 ? args[2] + QStringLiteral("/bench_pictures-XXXXXX") : QString());
    QTextStream out(stdout);
    if (!dir.isValid() || count < 1) {
        out << "bench_pictures: cannot make the data folder" << Qt::endl;
        return 1;
    }
    const DataFolder data(dir.path());
    QByteArray palette(768, '\0');
    // Entry k of the grey palette is (k, k, k), since i / 3 is equal for its three bytes. It is
    // saved before any conversion runs.
    for (int i = 0; i < 768; ++i)
        palette[i] = char(i / 3);
    saveFileAtomically(data.palettePath(), palette);
    QDir().mkpath(dir.path() + QStringLiteral("/unitpics"));

    bool allConverted = true;
    for (const bool rgb : { false, true }) {
        QList<QByteArray> files;
        for (int i = 0; i < 16; ++i)
            files.append(rgb ? rgbPcxFile(96, 96, i) : pcxFile(96, 96, i));
        if (!writePictures(dir.path(), files, count, out))
            return 1;
        const char *kind = rgb ? "24-bit" : "256-colour";

        QElapsedTimer timer;
        timer.start();
        PcxPicture picture;
        // Decoding runs in memory on the same sixteen byte arrays and is timed apart from the
        // conversion.
        for (int i = 0; i < count; ++i)
            decodePcx(files[i % files.size()], picture);
        const qint64 decodeMs = timer.elapsed();

        timer.restart();
        ConversionReport report;
        QString error;
        if (!convertPicturesToBitmaps(data, report, {}, &error)) {
            out << "bench_pictures: " << error << Qt::endl;
            return 1;
        }
        const qint64 convertMs = timer.elapsed();

        out << kind << " decode only (in memory): " << count << " pictures of 96 x 96 in " << decodeMs << " ms"
            << Qt::endl;
        out << kind << " Convert2BMP: " << report.converted << " of " << count << " pictures converted in "
            << convertMs << " ms (" << report.unreadable.size() + report.problems.size() << " failures)" << Qt::endl;
        // The exit status is 1 if either kind converted fewer than count pictures, even when both
        // passes finished.
        allConverted = allConverted && report.converted == count;
    }
    return allConverted ? 0 : 1;
}
