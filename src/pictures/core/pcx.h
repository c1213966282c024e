#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace Tactiko {

/// One decoded 256-colour PCX picture.
struct PcxPicture
{
    /// One palette index per pixel: PcxHeight rows from top to bottom, each
    /// PcxWidth bytes from left to right, no gaps between rows.
    QByteArray PcxPixels;
    int PcxWidth = 0; // Xmax - Xmin + 1
    int PcxHeight = 0; // Ymax - Ymin + 1
    /// The picture's own 256 colours from the file's end: red, green, blue each.
    QByteArray Palette;
};

/// Pictures wider or taller than this are refused.
inline constexpr int MaxPcxDimension = 4096;

/// Decodes the bytes of a PCX file. Accepted: version 5, Xmin/Ymin/Xmax/Ymax
/// giving 1 to MaxPcxDimension pixels each way, and the marker 12 in front
/// of the last 768 bytes (the 256-colour palette). No other header field is
/// read; in particular each row is taken to hold exactly PcxWidth encoded
/// pixels, and a run reaching the end of a row goes on at the next row.
///
/// The encoded pixels are the bytes between the header and the palette
/// block. Decoding stops when the last row is complete; a run that would go
/// past the last pixel is cut there. Pixels the data does not reach stay 0.
///
/// Returns false with a reason (not naming a file) when the file is refused;
/// `picture` is then unchanged.
bool DecodePcx(QByteArrayView bytes, PcxPicture &picture, QString *reason = nullptr);

/// Reads and decodes a PCX file (see DecodePcx). Returns false with an error
/// text naming the file and the reason when it cannot be read or is refused.
bool ReadPcx(const QString &path, PcxPicture &picture, QString *error = nullptr);

} // namespace Tactiko
