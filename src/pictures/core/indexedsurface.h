// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gamepalette.h"

#include <QImage>

namespace Tactiko {

struct PcxPicture;

/// An off-screen drawing surface of 8-bit colour indices (a QImage in
/// Format_Indexed8) whose colour table is the game palette. Pictures are
/// placed into it as indices and copied out to a picture area unchanged, so
/// no pixel is converted on the way.
class IndexedSurface
{
public:
    /// Makes the surface: `width` x `height` indices, all 0, with `palette` as
    /// colour table. Returns false when the sizes are not positive or the
    /// memory cannot be had; the surface is then empty.
    bool initialize(int width, int height, const GamePalette &palette);

    bool isInitialized() const { return !m_image.isNull(); }
    int width() const { return m_image.width(); }
    int height() const { return m_image.height(); }
    const QImage &image() const { return m_image; }

    /// Replaces the colour table, e.g. with a picture's own colours.
    void setColorTable(const QList<QRgb> &colors);

    /// Places the picture's indices at the surface's top-left corner, row by
    /// row, cut at the surface's right and bottom edges. Pixels the picture
    /// does not cover keep what they held.
    void placePicture(const PcxPicture &picture);

    /// Copies `destWidth` x `destHeight` indices from (`srcLeft`, `srcTop`) of
    /// the surface to (`destLeft`, `destTop`) of `target`, unscaled and cut at
    /// the edges of both, and gives `target` the surface's colour table.
    /// `target` must be in Format_Indexed8; any other target is left alone.
    void copyTo(
        QImage &target, int destLeft, int destTop, int destWidth, int destHeight, int srcLeft, int srcTop) const;

private:
    QImage m_image;
};

} // namespace Tactiko
