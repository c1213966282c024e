// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPoint>

namespace Tactiko::TileGrid {

/// The designed tile size and spacing, in pixels.
constexpr int kTileWidth = 193;
constexpr int kTileHeight = 241;

/// Columns that fit: (viewport inner width - scroll bar width) / (w + 16),
/// at least one so that a narrow view still shows its tiles.
int columns(int viewportWidth, int scrollBarWidth, int tileWidth = kTileWidth);

/// Where tile i goes on the scrolled surface: rows left to right, 10 px apart,
/// with a 10 px margin.
QPoint tilePosition(int i, int columns, int tileWidth = kTileWidth, int tileHeight = kTileHeight);

/// The scrolled surface's size for n tiles.
int surfaceWidth(int columns, int tileWidth = kTileWidth);
int surfaceHeight(int n, int columns, int tileHeight = kTileHeight);

/// The scroll range's maximum: surface height - viewport height, at least 0.
int scrollMaximum(int surfaceHeight, int viewportHeight);

} // namespace Tactiko::TileGrid
