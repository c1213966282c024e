// SPDX-License-Identifier: GPL-3.0-or-later
#include "headerstrip.h"

#include "app/core/mainlayout.h"
#include "common/widgets/artwork.h"

#include <QMouseEvent>
#include <QPainter>

namespace Tactiko {

HeaderStrip::HeaderStrip(QWidget *parent)
    : QWidget(parent)
    , m_title(new QLabel(this))
    , m_icon(new QLabel(this))
{
    setObjectName(QStringLiteral("Picture1"));
    setAutoFillBackground(true);
    // The Dark fill is what shows wherever no gradient is drawn, because paintEvent draws nothing
    // then.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Dark));
    setPalette(pal);

    m_title->setObjectName(QStringLiteral("Label3"));
    QFont font(QStringLiteral("Times New Roman"));
    font.setStyleHint(QFont::Serif);
    font.setPointSize(12);
    font.setBold(true);
    m_title->setFont(font);
    // A translucent background lets the gradient show behind the title text.
    m_title->setAttribute(Qt::WA_TranslucentBackground);
    QPalette titlePalette = m_title->palette();
    titlePalette.setColor(QPalette::WindowText, QColor(220, 220, 220));
    m_title->setPalette(titlePalette);
    m_title->move(4, 0);

    m_icon->setObjectName(QStringLiteral("Image1"));
    m_icon->setPixmap(Artwork::programPicture(MainLayout::kIconSizePixels));
    // The icon is only sized here; the constructor does not move it.
    m_icon->setFixedSize(MainLayout::kIconSizePixels, MainLayout::kIconSizePixels);
}

// Not called on resize by the strip itself, so whoever sizes the strip must call it afterwards.
void HeaderStrip::drawGradient()
{
    const int w = width();
    const int h = height();
    const int step = MainLayout::gradientStep(w);
    // A step of 0 from gradientStep, or no height, means no gradient: the image is nulled and only
    // the Dark fill shows.
    if (step == 0 || h <= 0) {
        m_gradient = QImage();
    } else {
        // Columns 0 .. w inclusive; the last one falls just outside the strip.
        m_gradient = QImage(w + 1, 1, QImage::Format_RGB32);
        for (int x = 0; x <= w; ++x) {
            // One grey level per column, derived from the column and the step; the image is one
            // pixel high and is stretched in paintEvent.
            const int level = MainLayout::gradientLevel(x, step);
            m_gradient.setPixel(x, 0, qRgb(level, level, level));
        }
    }
    update();
}

void HeaderStrip::paintEvent(QPaintEvent *)
{
    if (m_gradient.isNull())
        return;
    QPainter p(this);
    // The one-row image is scaled to the full height. It is w + 1 columns wide, so its last column
    // lies past the edge and is clipped.
    p.drawImage(QRect(0, 0, m_gradient.width(), height()), m_gradient);
}

SplitterBar::SplitterBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("picsplitter"));
    setCursor(Qt::SplitHCursor);
    setAutoFillBackground(true);
    setPressed(false);
}

void SplitterBar::setPressed(bool pressed)
{
    m_pressed = pressed;
    QPalette pal = palette();
    // The normal colour is the Button colour of a default-constructed palette, not of the bar's
    // own palette, which may already hold black.
    pal.setColor(QPalette::Window, pressed ? QColor(Qt::black) : QPalette().color(QPalette::Button));
    setPalette(pal);
}

void SplitterBar::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    // While the bar is pressed it shows as plain black, without the grip.
    if (m_pressed)
        return;
    // A grip: a line down the middle with a block of dots at mid height, so
    // that the handle shows in every style.
    QPainter p(this);
    const int x = width() / 2;
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(x, 0, x, height());
    p.setPen(palette().color(QPalette::Dark));
    // Dots every 4 pixels from 20 above to 20 below the middle: 11 small squares.
    for (int y = height() / 2 - 20; y <= height() / 2 + 20; y += 4)
        p.drawRect(x - 1, y, 1, 1);
}

void SplitterBar::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        setPressed(true);
}

void SplitterBar::mouseMoveEvent(QMouseEvent *event)
{
    // Reports only between a left press and its release. The x is relative to the bar, so it is
    // negative when the pointer is left of it.
    if (m_pressed && (event->buttons() & Qt::LeftButton))
        emit dragged(qRound(event->position().x()));
}

void SplitterBar::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        setPressed(false);
}

} // namespace Tactiko
