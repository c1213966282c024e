// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QtEndian>

// Small PCX files for the picture tests, built byte by byte.
namespace PcxTestFiles {

/// A palette block body: colour i is red i, green 255 - i, blue i / 2.
inline QByteArray rampPalette()
{
    QByteArray rgb;
    for (int i = 0; i < 256; ++i)
        rgb += char(i), rgb += char(255 - i), rgb += char(i / 2);
    return rgb;
}

/// A PCX file: the 128-byte header (maker 10, `version`, encoding 1, 8 bits
/// per pixel, the four edges, 1 plane, bytes per line = width), the encoded
/// pixels as given, then `marker` and the 768 palette bytes. An empty
/// `palette` leaves out the marker too.
inline QByteArray pcxFile(int xmin, int ymin, int xmax, int ymax, const QByteArray &encoded,
    const QByteArray &palette = rampPalette(), int version = 5, char marker = 12)
{
    QByteArray header(128, '\0');
    auto put16 = [&](int offset, int value) { qToLittleEndian<qint16>(qint16(value), header.data() + offset); };
    header[0] = 10;
    header[1] = char(version);
    header[2] = 1;
    header[3] = 8;
    put16(4, xmin);
    put16(6, ymin);
    put16(8, xmax);
    put16(10, ymax);
    header[65] = 1;
    put16(66, xmax - xmin + 1);
    QByteArray file = header + encoded;
    if (!palette.isEmpty())
        file += marker + palette;
    return file;
}

/// A PCX file of 8 bits per pixel in `planes` planes (24-bit colour for 3
/// planes) with the given BytesPerLine, edges from (0, 0), the encoded data
/// as given and no palette block.
inline QByteArray planesPcxFile(int width, int height, int planes, int bytesPerLine, const QByteArray &encoded)
{
    QByteArray file = pcxFile(0, 0, width - 1, height - 1, encoded, QByteArray());
    file[65] = char(planes);
    qToLittleEndian<qint16>(qint16(bytesPerLine), file.data() + 66);
    return file;
}

/// A header of `bitsPerPixel` in `planes` planes, then the pixels and the
/// 256-colour palette block.
inline QByteArray depthPcxFile(int bitsPerPixel, int planes, const QByteArray &encoded)
{
    QByteArray file = pcxFile(0, 0, 1, 0, encoded);
    file[3] = char(bitsPerPixel);
    file[65] = char(planes);
    return file;
}

/// Run-length encodes pixels the usual way: runs of up to 63 equal bytes as
/// a count byte (192 + count) and the value; a single byte below 192 as
/// itself. Runs go on across row ends.
inline QByteArray encode(const QByteArray &pixels)
{
    QByteArray out;
    for (qsizetype i = 0; i < pixels.size();) {
        const char value = pixels[i];
        qsizetype count = 1;
        while (i + count < pixels.size() && count < 63 && pixels[i + count] == value)
            ++count;
        if (count > 1 || uchar(value) >= 0xC0)
            out += char(0xC0 | count);
        out += value;
        i += count;
    }
    return out;
}

/// The test pictures' pixels: index (7x + 13y + 1) mod 256, values of 192
/// and more included.
inline uchar patternPixel(int x, int y)
{
    return uchar((7 * x + 13 * y + 1) % 256);
}

inline QByteArray patternPixels(int width, int height)
{
    QByteArray pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels += char(patternPixel(x, y));
    return pixels;
}

/// A width x height picture of the pattern, edges from (0, 0).
inline QByteArray patternPcx(int width, int height, const QByteArray &palette = rampPalette())
{
    return pcxFile(0, 0, width - 1, height - 1, encode(patternPixels(width, height)), palette);
}

} // namespace PcxTestFiles
