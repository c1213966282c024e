// SPDX-License-Identifier: GPL-3.0-or-later
#include "banner.h"

#include "artwork.h"

#include <QPainter>

namespace Tactiko {

// A fixed-height black strip that paints the program emblem on the left, then the title and a
// small version text, centred on one baseline.
Banner::Banner(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("Banner"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Total Annihilation Tactiko v2.5a"));
}

QSize Banner::sizeHint() const
{
    return QSize(320, 44);
}

void Banner::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // The emblem fills the height less a 4-pixel margin above and below.
    const int picture = height() - 8;
    p.drawPixmap(6, 4, Artwork::programPicture(picture));

    QFont title(QStringLiteral("serif"));
    title.setStyleHint(QFont::Serif);
    title.setPointSize(12);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(192, 192, 192));
    const int x = picture + 16;
    const QFontMetrics fm(title);
    // The baseline is set so the title's ascent and descent sit centred in the height.
    const int baseline = (height() + fm.ascent() - fm.descent()) / 2;
    const QString text = QStringLiteral("Total Annihilation Tactiko");
    p.drawText(x, baseline, text);

    QFont small = font();
    small.setPointSizeF(7);
    p.setFont(small);
    // The version text starts 6 pixels after the title's measured width, on the same baseline.
    p.drawText(x + fm.horizontalAdvance(text) + 6, baseline, QStringLiteral("v2.5a"));
}

} // namespace Tactiko
