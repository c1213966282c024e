// SPDX-License-Identifier: GPL-3.0-or-later
#include "pcx.h"

#include "common/textfile.h"

#include <QDir>

#include <algorithm>
#include <cstring>

namespace Tactiko {

namespace {

    constexpr qsizetype kHeaderSize = 128;
    constexpr qsizetype kPaletteSize = 768;
    constexpr uchar kPaletteMarker = 12;

    // Reads a little-endian 16-bit field as signed, so the bytes 0xFF 0xFF give -1 and coordinates
    // may be negative.
    int signed16(const uchar *at)
    {
        return static_cast<qint16>(static_cast<quint16>(at[0] | (at[1] << 8)));
    }

    // A 24-bit picture: each row is its planes one after another, each
    // `bytesPerLine` bytes, and the whole pixel data is one run-length coded
    // stream. The stream is decoded a row at a time into `line`, so memory
    // stays at the picture's size however large BytesPerLine claims to be.
    template <typename Refuse>
    bool decodeRgb(QByteArrayView bytes, int width, int height, int planes, PcxPicture &picture, const Refuse &refuse)
    {
        const auto *data = reinterpret_cast<const uchar *>(bytes.data());
        const int bytesPerLine = data[66] | (data[67] << 8);
        // Bounding the padding keeps line at most (width + 64) x planes bytes whatever the header
        // claims.
        if (bytesPerLine < width || bytesPerLine > width + kMaxPcxLinePadding)
            return refuse(PcxFault::kBadSize,
                QStringLiteral("BytesPerLine %1 does not fit the width %2").arg(bytesPerLine).arg(width));
        // With width 10, BytesPerLine 12 and 3 planes a row is 36 stream bytes, of which 30 become
        // pixel colours.
        const qsizetype lineBytes = qsizetype(bytesPerLine) * planes;
        const qsizetype total = lineBytes * height;
        QByteArray line(lineBytes, '\0');
        auto *row = reinterpret_cast<uchar *>(line.data());
        QByteArray rgb(qsizetype(width) * height * 3, '\0');
        auto *out = reinterpret_cast<uchar *>(rgb.data());
        int y = 0;
        qsizetype col = 0; // bytes of the current row decoded
        // Interleaves the first three planes into red, green, blue per pixel, skipping padding and
        // any fourth plane, then starts the next row.
        auto storeRow = [&] {
            uchar *to = out + qsizetype(y) * width * 3;
            for (int x = 0; x < width; ++x) {
                to[3 * x] = row[x];
                to[3 * x + 1] = row[bytesPerLine + x];
                to[3 * x + 2] = row[2 * bytesPerLine + x];
            }
            ++y;
            col = 0;
        };
        const uchar *in = data + kHeaderSize;
        const uchar *end = data + bytes.size();
        while (y < height && in < end) {
            const uchar b = *in++;
            qsizetype count = 1;
            uchar value = b;
            // A byte of 0xC0 or more starts a run: its low six bits give the count, 0 to 63, and
            // the next byte the value; a smaller byte stands for itself.
            if (b >= 0xC0) {
                // A run byte with no value byte after it ends decoding; the row check below then
                // reports the file as truncated.
                if (in == end)
                    break;
                value = *in++;
                count = b & 0x3F;
                const qsizetype decoded = qsizetype(y) * lineBytes + col;
                // Checked against all bytes left in the picture, not in the row, since a run may
                // go on into later rows.
                if (count > total - decoded)
                    return refuse(PcxFault::kRunPastEnd,
                        QStringLiteral("a run of %1 bytes goes past the last row (%2 of %3 bytes decoded)")
                            .arg(count)
                            .arg(decoded)
                            .arg(total));
            }
            // Fills the run into the row buffer, storing each row as it fills, so one run may
            // complete several rows; a count of 0 writes nothing.
            while (count > 0) {
                const qsizetype n = std::min(count, lineBytes - col);
                std::memset(row + col, value, size_t(n));
                col += n;
                count -= n;
                if (col == lineBytes)
                    storeRow();
            }
        }
        if (y < height)
            return refuse(PcxFault::kTruncated,
                QStringLiteral("the file is truncated: it ends after %1 of %2 rows").arg(y).arg(height));

        // picture is only touched once every row is decoded, so a refused file leaves it
        // unchanged; the 256-colour fields are emptied.
        picture.pixels.clear();
        picture.palette.clear();
        picture.rgbPixels = std::move(rgb);
        picture.width = width;
        picture.height = height;
        return true;
    }

} // namespace

bool decodePcx(QByteArrayView bytes, PcxPicture &picture, QString *reason, QString *fault)
{
    // Fills whichever of reason and fault was given and returns false, so each check ends in
    // return refuse(...).
    auto refuse = [&](const char *kind, const QString &text) {
        if (reason)
            *reason = text;
        if (fault)
            *fault = QLatin1String(kind);
        return false;
    };
    if (bytes.size() < kHeaderSize)
        return refuse(
            PcxFault::kTooShort, QStringLiteral("the file is too short for a PCX header (%1 bytes)").arg(bytes.size()));
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    if (data[1] != 5)
        return refuse(PcxFault::kNotVersion5, QStringLiteral("not a version 5 PCX file (version %1)").arg(data[1]));
    const int bitsPerPixel = data[3];
    const int planes = data[65];
    // Only these depths are refused here; every other depth that is not 8 bits in 3 or 4 planes is
    // read as a 256-colour picture.
    if (bitsPerPixel == 1 || bitsPerPixel == 2 || bitsPerPixel == 4)
        return refuse(PcxFault::kUnsupportedDepth,
            QStringLiteral("a picture of %1 bits per pixel in %2 planes; only 256-colour and 24-bit pictures are read")
                .arg(bitsPerPixel)
                .arg(planes));
    const bool rgb = bitsPerPixel == 8 && (planes == 3 || planes == 4);
    // The marker must lie after the header, so the palette never overlaps it.
    const qsizetype markerAt = bytes.size() - kPaletteSize - 1;
    if (!rgb && (markerAt < kHeaderSize || data[markerAt] != kPaletteMarker))
        return refuse(PcxFault::kNoPalette, QStringLiteral("no 256-colour palette at the end of the file"));

    // Both end coordinates count: Xmin 0 and Xmax 319 give 320; sizes below 1 are refused next.
    const int width = signed16(data + 8) - signed16(data + 4) + 1;
    const int height = signed16(data + 10) - signed16(data + 6) + 1;
    if (width < 1 || height < 1)
        return refuse(PcxFault::kBadSize, QStringLiteral("invalid picture size %1 x %2").arg(width).arg(height));
    if (width > kMaxPcxDimension || height > kMaxPcxDimension)
        return refuse(PcxFault::kTooLarge,
            QStringLiteral("the picture is %1 x %2 pixels, larger than %3 x %3")
                .arg(width)
                .arg(height)
                .arg(kMaxPcxDimension));
    if (rgb)
        return decodeRgb(bytes, width, height, planes, picture, refuse);

    QByteArray pixels(qsizetype(width) * height, '\0');
    auto *out = reinterpret_cast<uchar *>(pixels.data());
    const qsizetype total = pixels.size();
    qsizetype stored = 0;
    const uchar *in = data + kHeaderSize;
    // Decoding stops at the marker, so the palette block is never taken as pixel data.
    const uchar *end = data + markerAt;
    // Rows follow each other without gaps, so the store index of pixel
    // (x, y) is simply the number of pixels stored before it.
    while (stored < total && in < end) {
        const uchar b = *in++;
        if (b < 0xC0) {
            out[stored++] = b;
            continue;
        }
        if (in == end)
            break;
        const uchar value = *in++;
        const qsizetype count = b & 0x3F;
        // E.g. with 98 of 100 pixels stored, a run of 5 is refused; one of 2 fills the last
        // pixels.
        if (count > total - stored)
            return refuse(PcxFault::kRunPastEnd,
                QStringLiteral("a run of %1 pixels goes past the last pixel (%2 of %3 stored)")
                    .arg(count)
                    .arg(stored)
                    .arg(total));
        std::memset(out + stored, value, size_t(count));
        stored += count;
    }

    picture.pixels = std::move(pixels);
    picture.width = width;
    picture.height = height;
    // The 768 bytes after the marker, the picture's own colours.
    picture.palette = bytes.sliced(markerAt + 1).toByteArray();
    picture.rgbPixels.clear();
    return true;
}

bool readPcx(const QString &path, PcxPicture &picture, QString *error, bool *notRead, QString *fault)
{
    auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("Cannot read \"%1\": %2.").arg(QDir::toNativeSeparators(path), reason);
        return false;
    };
    if (notRead)
        *notRead = false;
    QByteArray bytes;
    // error is passed to readFileBytes unchanged; here only notRead and the kNotRead fault are
    // set.
    if (!readFileBytes(path, &bytes, error, kMaxPcxFileBytes)) {
        if (notRead)
            *notRead = true;
        if (fault)
            *fault = QLatin1String(PcxFault::kNotRead);
        return false;
    }
    QString reason;
    if (!decodePcx(bytes, picture, &reason, fault))
        return fail(reason);
    return true;
}

} // namespace Tactiko
