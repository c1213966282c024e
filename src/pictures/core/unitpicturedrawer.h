// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "gamepalette.h"
#include "indexedsurface.h"

#include <QImage>
#include <QString>

namespace Tactiko {

/// Size of the program's one drawing surface.
inline constexpr int kSurfaceWidth = 96;
inline constexpr int kSurfaceHeight = 96;

/// Size of a tile's picture area. Converted pictures are saved at this size.
inline constexpr int kPictureAreaWidth = 91;
inline constexpr int kPictureAreaHeight = 95;

/// The colour index of a picture area's pixels that no picture covers.
inline constexpr uchar kBlankIndex = 0;

/// Makes `surface` the drawing surface, 96 x 96 with `palette`, as the tile view does
/// once when it loads. Returns false when it cannot be made, with the text to
/// show before the program ends.
bool initializeDrawingSurface(IndexedSurface &surface, const GamePalette &palette, QString *error = nullptr);

struct PcxPicture;

/// Draws PCX pictures through the drawing surface onto a picture area.
class UnitPictureDrawer
{
public:
    /// `surface` must outlive this object. The picture area has the given size.
    explicit UnitPictureDrawer(
        IndexedSurface &surface, int areaWidth = kPictureAreaWidth, int areaHeight = kPictureAreaHeight);

    /// When on, each picture is drawn with the 256 colours at its own end
    /// instead of the surface's colour table: for want of the game palette.
    void setOwnPalettes(bool on) { m_ownPalettes = on; }
    bool ownPalettes() const { return m_ownPalettes; }

    /// Decodes the PCX file `pcxPath`, places it into the surface row by row
    /// and returns the picture area's new image: Format_Indexed8 with the
    /// surface's colour table, the picture's top-left part at the area's
    /// top-left corner (cut at the edges of the surface and of the area), the
    /// rest kBlankIndex. A 24-bit picture gives a Format_RGB888 image of the
    /// same size and cut in the picture's own colours, the rest the colour
    /// of kBlankIndex. Returns a null image, the area being blank, when the
    /// file cannot be read or is refused; `error` then names the file and the
    /// reason, and `notRead` and `fault` are as for readPcx.
    QImage drawPcxFile(
        const QString &pcxPath, QString *error = nullptr, bool *notRead = nullptr, QString *fault = nullptr);

private:
    QImage drawRgb(const PcxPicture &picture) const;

    IndexedSurface &m_surface;
    int m_areaWidth;
    int m_areaHeight;
    bool m_ownPalettes = false;
};

/// Saves `image` as a Windows bitmap file (an Format_Indexed8 image as an
/// 8-bit bitmap with its colour table, an RGB one as a 24-bit bitmap), replacing a file of that name. The
/// picture export of a tile and the conversion both save through this.
/// Returns false with an error text naming the file and the reason. With
/// `sync` false the caller syncs the file system at the end (bulk writes).
bool saveBitmapFile(const QImage &image, const QString &path, QString *error = nullptr, bool sync = true);

} // namespace Tactiko
