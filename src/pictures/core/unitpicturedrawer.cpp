// SPDX-License-Identifier: GPL-3.0-or-later
#include "unitpicturedrawer.h"

#include "common/savefile.h"
#include "pcx.h"

#include <QBuffer>
#include <QDir>
#include <QImageWriter>

#include <algorithm>
#include <cstring>

namespace Tactiko {

bool initializeDrawingSurface(IndexedSurface &surface, const GamePalette &palette, QString *error)
{
    if (surface.initialize(kSurfaceWidth, kSurfaceHeight, palette))
        return true;
    if (error)
        *error = QStringLiteral("The memory for the graphics window could not be initialized.");
    return false;
}

UnitPictureDrawer::UnitPictureDrawer(IndexedSurface &surface, int areaWidth, int areaHeight)
    : m_surface(surface)
    , m_areaWidth(areaWidth)
    , m_areaHeight(areaHeight)
{ }

QImage UnitPictureDrawer::drawPcxFile(const QString &pcxPath, QString *error, bool *notRead, QString *fault)
{
    if (notRead)
        *notRead = false;
    QImage area(m_areaWidth, m_areaHeight, QImage::Format_Indexed8);
    if (!m_surface.isInitialized() || area.isNull()) {
        if (error)
            *error = QStringLiteral("Cannot draw \"%1\": the drawing surface or the picture area is missing.")
                         .arg(QDir::toNativeSeparators(pcxPath));
        if (fault)
            *fault = QStringLiteral("no drawing surface");
        return QImage();
    }
    PcxPicture picture;
    if (!readPcx(pcxPath, picture, error, notRead, fault))
        return QImage();
    if (picture.isRgb())
        return drawRgb(picture);
    if (m_ownPalettes)
        m_surface.setColorTable(GamePalette::fromRgb(picture.palette).colorTable());
    m_surface.placePicture(picture);
    area.fill(kBlankIndex);
    m_surface.copyTo(area, 0, 0, picture.width, picture.height, 0, 0);
    return area;
}

QImage UnitPictureDrawer::drawRgb(const PcxPicture &picture) const
{
    // The game palette does not apply: the area takes the picture's own
    // colours, cut to the surface's size as an indexed picture is, and the
    // rest has the game palette's colour of kBlankIndex, as an indexed
    // picture's uncovered pixels do. Without a game palette (each picture in
    // its own colours) the surface holds the last picture's palette, so the
    // rest is black instead.
    QImage area(m_areaWidth, m_areaHeight, QImage::Format_RGB888);
    if (area.isNull())
        return area;
    const QList<QRgb> colours = m_surface.image().colorTable();
    area.fill(!m_ownPalettes && kBlankIndex < colours.size() ? QColor(colours[kBlankIndex]) : QColor(Qt::black));
    const int width = std::min({ picture.width, m_surface.width(), m_areaWidth });
    const int height = std::min({ picture.height, m_surface.height(), m_areaHeight });
    const auto *rows = reinterpret_cast<const uchar *>(picture.rgbPixels.constData());
    for (int y = 0; y < height; ++y)
        std::memcpy(area.scanLine(y), rows + qsizetype(y) * picture.width * 3, size_t(width) * 3);
    return area;
}

namespace {

    /// `image` with the bytes after each row's last pixel set to 0. The bitmap
    /// writer copies rows of 8 bits per pixel or fewer whole, padding included,
    /// and a new image leaves that padding uninitialised: the same picture
    /// would give different files.
    QImage withZeroPadding(const QImage &image)
    {
        if (image.depth() > 8)
            return image;
        const qsizetype used = (qsizetype(image.width()) * image.depth() + 7) / 8;
        const qsizetype stride = image.bytesPerLine();
        if (used >= stride)
            return image;
        QImage copy = image;
        uchar *bits = copy.bits(); // detaches
        for (int y = 0; y < copy.height(); ++y)
            std::memset(bits + y * stride + used, 0, size_t(stride - used));
        return copy;
    }

} // namespace

bool saveBitmapFile(const QImage &image, const QString &path, QString *error, bool sync)
{
    auto fail = [&](const QString &reason) {
        if (error)
            *error = QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(path), reason);
        return false;
    };
    if (image.isNull())
        return fail(QStringLiteral("there is no picture to save."));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    if (!writer.write(withZeroPadding(image)))
        return fail(writer.errorString());
    return saveFileAtomically(path, buffer.data(), error, sync);
}

} // namespace Tactiko
