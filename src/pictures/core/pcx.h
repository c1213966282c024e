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
/// Larger files are not read: the largest picture takes at most two bytes
/// per pixel, 32 MiB, besides its header and palette.
inline constexpr qint64 MaxPcxFileBytes = qint64(64) << 20;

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
/// `notRead` tells the two apart: true when the file could not be read at all
/// (missing, no permission, not a regular file, larger than MaxPcxFileBytes),
/// false when it was read and refused.
bool ReadPcx(const QString &path, PcxPicture &picture, QString *error = nullptr, bool *notRead = nullptr);

} // namespace Tactiko
