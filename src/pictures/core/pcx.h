// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace Tactiko {

/// One decoded PCX picture: a 256-colour one (pixels and palette) or a
/// 24-bit one (rgbPixels).
struct PcxPicture
{
    /// One palette index per pixel: height rows from top to bottom, each
    /// width bytes from left to right, no gaps between rows. Empty for a
    /// 24-bit picture.
    QByteArray pixels;
    int width = 0; // Xmax - Xmin + 1
    int height = 0; // Ymax - Ymin + 1
    /// The picture's own 256 colours from the file's end: red, green, blue
    /// each. Empty for a 24-bit picture.
    QByteArray palette;
    /// A 24-bit picture's colours: red, green, blue per pixel, rows as for
    /// pixels (3 x width bytes each). Empty for a 256-colour picture.
    QByteArray rgbPixels;

    bool isRgb() const { return !rgbPixels.isEmpty(); }
};

/// Short names of the reasons a picture is refused or not read, the same for
/// every file, for reports that count pictures by reason.
namespace PcxFault {
    inline constexpr char kNotRead[] = "not readable";
    inline constexpr char kTooShort[] = "too short for a header";
    inline constexpr char kNotVersion5[] = "not version 5";
    inline constexpr char kUnsupportedDepth[] = "unsupported colour depth";
    inline constexpr char kNoPalette[] = "no 256-colour palette";
    inline constexpr char kBadSize[] = "invalid size";
    inline constexpr char kTooLarge[] = "too large";
    inline constexpr char kRunPastEnd[] = "run past the last pixel";
    inline constexpr char kTruncated[] = "truncated";
} // namespace PcxFault

/// Pictures wider or taller than this are refused.
inline constexpr int kMaxPcxDimension = 4096;
/// Larger files are not read: the largest picture takes at most two bytes
/// per pixel, 32 MiB, besides its header and palette.
inline constexpr qint64 kMaxPcxFileBytes = qint64(64) << 20;

/// Decodes the bytes of a PCX file. Accepted: version 5, Xmin/Ymin/Xmax/Ymax
/// giving 1 to kMaxPcxDimension pixels each way, and either
///
/// - 256 colours: the marker 12 in front of the last 768 bytes (the
///   palette). Besides the depth fields (below) no other header field is
///   read; in particular each row is taken to hold exactly `width` encoded
///   pixels, and a run reaching the end of a row goes on at the next row.
///   The encoded pixels are the bytes between the header and the palette
///   block. Decoding stops when the last row is complete; a run that would go
///   past the last pixel is refused. Pixels the data does not reach stay 0.
/// - 24-bit: 8 bits per pixel (offset 3) in 3 planes (offset 65; a fourth
///   plane, alpha, is decoded and ignored), no palette. Each row holds its
///   red, green and blue planes one after another, each BytesPerLine bytes
///   (offset 66, at least `width` and at most `width` + kMaxPcxLinePadding;
///   the bytes past `width` are padding). The whole pixel data from offset
///   128 is one run-length coded stream over all rows and planes; a run that
///   would go past the last row is refused, and so is data that ends before
///   the last row is complete (truncated).
///
/// Pictures of 1, 2 or 4 bits per pixel are refused.
///
/// Returns false with a reason (not naming a file) when the file is refused,
/// and the reason's short name from PcxFault in `fault`; `picture` is then
/// unchanged.
bool decodePcx(QByteArrayView bytes, PcxPicture &picture, QString *reason = nullptr, QString *fault = nullptr);

/// The most padding bytes a 24-bit picture's BytesPerLine may add per plane.
inline constexpr int kMaxPcxLinePadding = 64;

/// Reads and decodes a PCX file (see decodePcx). Returns false with an error
/// text naming the file and the reason when it cannot be read or is refused.
/// `notRead` tells the two apart: true when the file could not be read at all
/// (missing, no permission, not a regular file, larger than kMaxPcxFileBytes),
/// false when it was read and refused. `fault` gets the reason's short name
/// (PcxFault).
bool readPcx(const QString &path, PcxPicture &picture, QString *error = nullptr, bool *notRead = nullptr,
    QString *fault = nullptr);

} // namespace Tactiko
