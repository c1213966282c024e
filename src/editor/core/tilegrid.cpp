// SPDX-License-Identifier: GPL-3.0-or-later
#include "tilegrid.h"

namespace Tactiko::TileGrid {

int columns(int viewportWidth, int scrollBarWidth, int tileWidth)
{
    // Columns are counted at tile width plus 16 px, while tiles are placed 10 px apart. For
    // example, width 1000 with a 17 px scroll bar gives 983 / 209 = 4 columns.
    const int c = (viewportWidth - scrollBarWidth) / (tileWidth + 16);
    return c > 0 ? c : 1;
}

QPoint tilePosition(int i, int columns, int tileWidth, int tileHeight)
{
    return QPoint((i % columns) * (tileWidth + 10) + 10, (i / columns) * (tileHeight + 10) + 10);
}

int surfaceWidth(int columns, int tileWidth)
{
    return columns * (tileWidth + 10) + 16;
}

int surfaceHeight(int n, int columns, int tileHeight)
{
    // Each full row counts 251 px, plus an 18 px margin. A partial last row adds only a tile
    // height, so 5 tiles in 4 columns give 251 + 18 + 241 = 510.
    int height = (n / columns) * (tileHeight + 10) + 18;
    if (n % columns != 0)
        height += tileHeight;
    return height;
}

int scrollMaximum(int surfaceHeight, int viewportHeight)
{
    const int maximum = surfaceHeight - viewportHeight;
    return maximum > 0 ? maximum : 0;
}

} // namespace Tactiko::TileGrid
