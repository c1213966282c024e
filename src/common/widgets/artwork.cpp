// SPDX-License-Identifier: GPL-3.0-or-later
#include "artwork.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace Tactiko::Artwork {

// Draws the emblem on a transparent square scaled to the application's device pixel ratio, or to 1
// when no application exists: a shaded disc with a dark rim, a red ring with four ticks, and a
// dark "T".
QPixmap programPicture(int size)
{
    const qreal dpr = qApp ? qApp->devicePixelRatio() : 1.0;
    // The backing store is in device pixels; with a ratio of 2, size 36 gives a 72 by 72 pixmap
    // that paints as 36.
    QPixmap pixmap(QSize(size, size) * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Every coordinate below is a fraction of the logical size, so the emblem scales with it.
    const qreal s = size;

    // A steel disc with a targeting ring and a bold "T".
    QRadialGradient disc(QPointF(s * 0.35, s * 0.3), s * 0.75);
    disc.setColorAt(0, QColor(190, 200, 205));
    disc.setColorAt(1, QColor(55, 65, 72));
    p.setPen(QPen(QColor(20, 20, 20), s * 0.04));
    p.setBrush(disc);
    p.drawEllipse(QRectF(s * 0.04, s * 0.04, s * 0.92, s * 0.92));

    p.setPen(QPen(QColor(200, 40, 30), s * 0.05));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(s * 0.2, s * 0.2, s * 0.6, s * 0.6));
    // The four ticks run from the disc's edge area to the ring, one on each side.
    p.drawLine(QPointF(s * 0.5, s * 0.1), QPointF(s * 0.5, s * 0.25));
    p.drawLine(QPointF(s * 0.5, s * 0.75), QPointF(s * 0.5, s * 0.9));
    p.drawLine(QPointF(s * 0.1, s * 0.5), QPointF(s * 0.25, s * 0.5));
    p.drawLine(QPointF(s * 0.75, s * 0.5), QPointF(s * 0.9, s * 0.5));

    QPainterPath t;
    t.addRect(QRectF(s * 0.32, s * 0.33, s * 0.36, s * 0.09));
    t.addRect(QRectF(s * 0.455, s * 0.33, s * 0.09, s * 0.36));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(25, 25, 25));
    // The two bars overlap; simplified() merges them into one outline.
    p.drawPath(t.simplified());
    return pixmap;
}

} // namespace Tactiko::Artwork
