// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/datafolder.h"

#include <QByteArrayView>
#include <QList>
#include <QRgb>
#include <QString>

#include <array>

namespace Tactiko {

/// The 256 colours every unit picture is shown with. Each entry holds blue,
/// green, red and 0, the layout of a bitmap's colour table.
struct GamePalette
{
    std::array<uchar, 256 * 4> entries {};

    /// Builds the palette from red, green, blue triples (as "palette.dat" and
    /// a PCX file's end hold them). Colours past the end of `rgb` are black;
    /// bytes past 768 are ignored.
    static GamePalette fromRgb(QByteArrayView rgb);

    /// The colours as an opaque colour table of 256 entries, for QImage.
    QList<QRgb> colorTable() const;
};

/// Fills `palette` from the first 768 bytes of the data folder's
/// "palette.dat" (red, green, blue of colour 0, then of colour 1, ...).
/// Returns false with an error text naming the file when it is missing,
/// unreadable or shorter; `palette` is filled all the same, every colour the
/// file does not hold black.
bool loadGamePalette(const DataFolder &data, GamePalette &palette, QString *error = nullptr);

/// True for the archive entry of the game's own palette,
/// "palettes\PALETTE.PAL" (either separator, any letter case).
bool isPalettePalEntry(const QString &entryName);

/// Writes the data folder's "palette.dat" from the bytes of the game's
/// "palettes\PALETTE.PAL" (256 entries of red, green, blue, unused), unless
/// the data folder already has a "palette.dat", which is never replaced.
/// Returns true when "palette.dat" exists afterwards, with `written` telling
/// whether this call made it; false with an error text when `pal` holds fewer
/// than 1,024 bytes (nothing is written) or the file cannot be written.
bool writePaletteDatFromPal(
    const DataFolder &data, QByteArrayView pal, bool *written = nullptr, QString *error = nullptr);

} // namespace Tactiko
