// SPDX-License-Identifier: GPL-3.0-or-later
#include "clsfastwin.h"

#include "pcx.h"

#include <algorithm>
#include <cstring>

namespace Tactiko {

// Clears the image first, so a false return leaves no earlier surface; on success it holds Width x
// Height indices, all 0, with the palette as colour table.
bool ClsFastWin::Initialize(int Width, int Height, const GamePalette &palette)
{
    m_image = QImage();
    if (Width < 1 || Height < 1)
        return false;
    QImage image(Width, Height, QImage::Format_Indexed8);
    if (image.isNull())
        return false;
    image.fill(0);
    image.setColorTable(palette.colorTable());
    m_image = std::move(image);
    return true;
}

void ClsFastWin::setColorTable(const QList<QRgb> &colors)
{
    m_image.setColorTable(colors);
}

// The size check refuses pixel data shorter than PcxWidth x PcxHeight bytes, so every source row
// read below lies inside it.
void ClsFastWin::placePicture(const PcxPicture &picture)
{
    if (m_image.isNull() || picture.PcxWidth < 1
        || picture.PcxPixels.size() < qsizetype(picture.PcxWidth) * picture.PcxHeight)
        return;
    // Rows are cut at the image's edges: a 300-wide picture in a 200-wide image copies 200 bytes
    // per row while the source still steps by 300.
    const int width = std::min(picture.PcxWidth, m_image.width());
    const int height = std::min(picture.PcxHeight, m_image.height());
    const auto *rows = reinterpret_cast<const uchar *>(picture.PcxPixels.constData());
    for (int y = 0; y < height; ++y)
        std::memcpy(m_image.scanLine(y), rows + qsizetype(y) * picture.PcxWidth, size_t(width));
}

void ClsFastWin::Show(
    QImage &target, int DestLeft, int DestTop, int DestWidth, int DestHeight, int SrcLeft, int SrcTop) const
{
    if (m_image.isNull() || target.format() != QImage::Format_Indexed8)
        return;
    // The target's colour table is replaced before the rectangle is checked, so even when nothing
    // is copied.
    target.setColorTable(m_image.colorTable());

    // Cut the rectangle so that it starts inside both images ...
    int width = DestWidth, height = DestHeight;
    // Moves both starts forward by the larger overshoot below 0 and shortens the length by the
    // same: DestLeft -5, SrcLeft 2 become 0 and 7, 5 narrower.
    auto cutStart = [](int &dest, int &src, int &length) {
        const int over = std::max(-dest, -src);
        if (over > 0) {
            dest += over;
            src += over;
            length -= over;
        }
    };
    cutStart(DestLeft, SrcLeft, width);
    cutStart(DestTop, SrcTop, height);
    // ... and ends inside both.
    width = std::min({ width, target.width() - DestLeft, m_image.width() - SrcLeft });
    height = std::min({ height, target.height() - DestTop, m_image.height() - SrcTop });
    if (width < 1 || height < 1)
        return;
    for (int y = 0; y < height; ++y)
        std::memcpy(
            target.scanLine(DestTop + y) + DestLeft, m_image.constScanLine(SrcTop + y) + SrcLeft, size_t(width));
}

} // namespace Tactiko
