#include "pcx.h"

#include "common/textfile.h"

#include <QDir>

#include <algorithm>
#include <cstring>

namespace Tactiko {

namespace {

    constexpr qsizetype HeaderSize = 128;
    constexpr qsizetype PaletteSize = 768;
    constexpr uchar PaletteMarker = 12;

    int signed16(const uchar *at)
    {
        return static_cast<qint16>(static_cast<quint16>(at[0] | (at[1] << 8)));
    }

} // namespace

bool DecodePcx(QByteArrayView bytes, PcxPicture &picture, QString *reason)
{
    auto refuse = [&](const QString &text) {
        if (reason)
            *reason = text;
        return false;
    };
    if (bytes.size() < HeaderSize)
        return refuse(QStringLiteral("the file is too short for a PCX header (%1 bytes)").arg(bytes.size()));
    const auto *data = reinterpret_cast<const uchar *>(bytes.data());
    if (data[1] != 5)
        return refuse(QStringLiteral("not a version 5 PCX file (version %1)").arg(data[1]));
    // The marker must lie after the header, so the palette never overlaps it.
    const qsizetype markerAt = bytes.size() - PaletteSize - 1;
    if (markerAt < HeaderSize || data[markerAt] != PaletteMarker)
        return refuse(QStringLiteral("no 256-colour palette at the end of the file"));

    const int width = signed16(data + 8) - signed16(data + 4) + 1;
    const int height = signed16(data + 10) - signed16(data + 6) + 1;
    if (width < 1 || height < 1)
        return refuse(QStringLiteral("invalid picture size %1 x %2").arg(width).arg(height));
    if (width > MaxPcxDimension || height > MaxPcxDimension)
        return refuse(QStringLiteral("the picture is %1 x %2 pixels, larger than %3 x %3")
                          .arg(width)
                          .arg(height)
                          .arg(MaxPcxDimension));

    QByteArray pixels(qsizetype(width) * height, '\0');
    auto *out = reinterpret_cast<uchar *>(pixels.data());
    const qsizetype total = pixels.size();
    qsizetype stored = 0;
    const uchar *in = data + HeaderSize;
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
        if (count > total - stored)
            return refuse(QStringLiteral("a run of %1 pixels goes past the last pixel (%2 of %3 stored)")
                              .arg(count)
                              .arg(stored)
                              .arg(total));
        std::memset(out + stored, value, size_t(count));
        stored += count;
    }

    picture.PcxPixels = std::move(pixels);
    picture.PcxWidth = width;
    picture.PcxHeight = height;
    picture.Palette = bytes.sliced(markerAt + 1).toByteArray();
    return true;
}

bool ReadPcx(const QString &path, PcxPicture &picture, QString *error, bool *notRead)
{
    auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("Cannot read \"%1\": %2.").arg(QDir::toNativeSeparators(path), reason);
        return false;
    };
    if (notRead)
        *notRead = false;
    QByteArray bytes;
    if (!readFileBytes(path, &bytes, error, MaxPcxFileBytes)) {
        if (notRead)
            *notRead = true;
        return false;
    }
    QString reason;
    if (!DecodePcx(bytes, picture, &reason))
        return fail(reason);
    return true;
}

} // namespace Tactiko
