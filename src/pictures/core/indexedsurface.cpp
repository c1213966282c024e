// SPDX-License-Identifier: GPL-3.0-or-later
#include "indexedsurface.h"

#include "pcx.h"

#include <algorithm>
#include <cstring>

namespace Tactiko {

bool IndexedSurface::initialize(int width, int height, const GamePalette &palette)
{
    // Reset before the checks, so a false return leaves isInitialized() false rather than an older
    // surface.
    m_image = QImage();
    if (width < 1 || height < 1)
        return false;
    QImage image(width, height, QImage::Format_Indexed8);
    if (image.isNull())
        return false;
    image.fill(0);
    image.setColorTable(palette.colorTable());
    m_image = std::move(image);
    return true;
}

void IndexedSurface::setColorTable(const QList<QRgb> &colors)
{
    m_image.setColorTable(colors);
}

void IndexedSurface::placePicture(const PcxPicture &picture)
{
    // The length check guards the row reads below, where row y starts y x width bytes into pixels;
    // surface pixels outside the copied rows and columns keep their indices.
    if (m_image.isNull() || picture.width < 1 || picture.pixels.size() < qsizetype(picture.width) * picture.height)
        return;
    const int width = std::min(picture.width, m_image.width());
    const int height = std::min(picture.height, m_image.height());
    const auto *rows = reinterpret_cast<const uchar *>(picture.pixels.constData());
    for (int y = 0; y < height; ++y)
        std::memcpy(m_image.scanLine(y), rows + qsizetype(y) * picture.width, size_t(width));
}

void IndexedSurface::copyTo(
    QImage &target, int destLeft, int destTop, int destWidth, int destHeight, int srcLeft, int srcTop) const
{
    if (m_image.isNull() || target.format() != QImage::Format_Indexed8)
        return;
    // Set before the rectangle is checked, so the target takes the colour table even when nothing
    // is copied.
    target.setColorTable(m_image.colorTable());

    // Cut the rectangle so that it starts inside both images ...
    int width = destWidth, height = destHeight;
    // E.g. destTop -3, srcTop -1: the larger overshoot, 3, moves them to 0 and 2 and leaves 3 rows
    // fewer.
    auto cutStart = [](int &dest, int &src, int &length) {
        const int over = std::max(-dest, -src);
        if (over > 0) {
            dest += over;
            src += over;
            length -= over;
        }
    };
    cutStart(destLeft, srcLeft, width);
    cutStart(destTop, srcTop, height);
    // ... and ends inside both.
    width = std::min({ width, target.width() - destLeft, m_image.width() - srcLeft });
    height = std::min({ height, target.height() - destTop, m_image.height() - srcTop });
    // A rectangle wholly outside either image has no width or height left here.
    if (width < 1 || height < 1)
        return;
    for (int y = 0; y < height; ++y)
        std::memcpy(
            target.scanLine(destTop + y) + destLeft, m_image.constScanLine(srcTop + y) + srcLeft, size_t(width));
}

} // namespace Tactiko
