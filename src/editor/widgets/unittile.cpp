// SPDX-License-Identifier: GPL-3.0-or-later
#include "unittile.h"

#include "editor/core/tilegrid.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>

namespace Tactiko {

namespace {

    // For example, indexed("sldUnitLimit", 3) gives "sldUnitLimit(3)"; nameControls uses it so
    // that each object name carries the tile's position.
    QString indexed(const char *name, int index)
    {
        return QString::fromLatin1(name) + QLatin1Char('(') + QString::number(index) + QLatin1Char(')');
    }

    // The labels' small serif type; every attribute is set explicitly so that
    // the frame's caption emphasis (bold) does not reach the children.
    QFont serifFont()
    {
        QFont font(QStringLiteral("serif"));
        font.setStyleHint(QFont::Serif);
        font.setPixelSize(10);
        font.setBold(false);
        return font;
    }

} // namespace

PictureMark::PictureMark(Kind kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
{
    // The marks lie over the picture, but mouse events pass through them to the UnitPicture
    // beneath, so its double-click and right-press signals still fire.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // No background is filled, so only the red strokes cover the picture.
    setAttribute(Qt::WA_NoSystemBackground);
}

void PictureMark::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    const QColor red(255, 0, 0);
    switch (m_kind) {
    case CrossHatch:
        p.setPen(Qt::NoPen);
        p.setBrush(QBrush(red, Qt::DiagCrossPattern));
        p.drawRect(rect());
        p.setPen(QPen(red, 1));
        p.setBrush(Qt::NoBrush);
        // A 1 px outline of rect() itself would put its right and bottom edges outside the widget;
        // on an 89x93 mark this outline runs from (0,0) to (88,92).
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        break;
    case Circle:
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(red, 4));
        // The ellipse is inset by 2 px, half the 4 px pen, so the stroke stays inside the widget.
        p.drawEllipse(QRectF(rect()).adjusted(2, 2, -2, -2));
        break;
    case Line:
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(red, 4));
        // The diagonal runs from top-left to bottom-right; on the 60x60 lnBuild it crosses the
        // circle at 45 degrees.
        p.drawLine(QPointF(0, 0), QPointF(width(), height()));
        break;
    }
}

UnitPicture::UnitPicture(QWidget *parent)
    : QWidget(parent)
{ }

void UnitPicture::setPicture(const QPixmap &pixmap)
{
    m_pixmap = pixmap;
    update();
}

void UnitPicture::paintEvent(QPaintEvent *)
{
    // With no picture set, nothing is drawn and the box stays blank.
    if (m_pixmap.isNull())
        return;
    QPainter p(this);
    p.drawPixmap(0, 0, m_pixmap);
}

void UnitPicture::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Only left-button double-clicks are reported; others are dropped without reaching the base
    // class.
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

void UnitPicture::mousePressEvent(QMouseEvent *event)
{
    // The position is given in screen coordinates; presses of other buttons go to QWidget's own
    // handler.
    if (event->button() == Qt::RightButton)
        emit rightPressed(event->globalPosition().toPoint());
    else
        QWidget::mousePressEvent(event);
}

UnitTile::UnitTile(int index, QWidget *parent)
    : QGroupBox(parent)
    , m_index(index)
{
    // The size comes from the grid's tile constants, and every child geometry below is an absolute
    // position inside this fixed frame, so changing the size means moving the children too.
    setFixedSize(TileGrid::kTileWidth, TileGrid::kTileHeight);
    setMouseTracking(true);
    // The plain font is the frame's font without bold; the sliders and buttons get it explicitly,
    // so setEmphasis bolding the frame does not make them bold.
    QFont plain = font();
    plain.setBold(false);
    plain.setPointSizeF(plain.pointSizeF());
    const QFont serif = serifFont();

    // Each slider stands at column x and spans y 16 to 153, above its label at y 152.
    auto slider = [&](int x, const QString &tip) {
        auto *s = new QSlider(Qt::Vertical, this);
        s->setGeometry(x, 16, 34, 137);
        s->setInvertedAppearance(true); // minimum at the top
        // Inverting the controls as well as the appearance keeps keys and the wheel moving the
        // handle the same way the inverted scale reads.
        s->setInvertedControls(true);
        s->setTickPosition(QSlider::TicksBothSides);
        // Ticks every 10 and a page step of 10, so one page step moves the handle by one tick.
        s->setTickInterval(10);
        s->setSingleStep(1);
        s->setPageStep(10);
        s->setToolTip(tip);
        s->setFont(plain);
        // Focus by click or Tab only: a wheel passing over must not pick it.
        s->setFocusPolicy(Qt::StrongFocus);
        return s;
    };
    auto label = [&](const QString &text, const QRect &r) {
        auto *l = new QLabel(text, this);
        l->setGeometry(r);
        l->setAlignment(Qt::AlignCenter);
        l->setFont(serif);
        return l;
    };
    auto button = [&](const QString &text, const QRect &r, const QString &tip) {
        auto *b = new QPushButton(text, this);
        b->setGeometry(r);
        b->setCheckable(true);
        b->setToolTip(tip);
        b->setFont(plain);
        return b;
    };

    // The limit slider is at the left, the picture and info text in the middle, the weight slider
    // at x 148, and the check buttons in rows at y 180 and 210.
    sldUnitLimit = slider(4, QStringLiteral("Set limit value"));
    lblUnitMax = label(QStringLiteral("Limit"), QRect(2, 152, 39, 15));
    picUnit = new UnitPicture(this);
    picUnit->setGeometry(50, 20, 91, 95);
    txtunitinfo = label(QString(), QRect(52, 118, 89, 59));
    txtunitinfo->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    txtunitinfo->setWordWrap(true);
    txtunitinfo->setCursor(Qt::ArrowCursor);
    sldUnitWeight = slider(148, QStringLiteral("Set weight value"));
    lblPriority = label(QStringLiteral("Weight"), QRect(150, 152, 33, 15));
    // A new tile starts with its unit shown as included.
    chkLimit = button(QStringLiteral("This unit is included"), QRect(14, 180, 167, 23), QString());
    chkLimit->setChecked(true);
    chkDontBuildThisUnit = button(QStringLiteral("Don't Build"), QRect(14, 210, 83, 25),
        QStringLiteral("Will set both limit and weight to 0 in AI profile"));
    chkBuildThisUnit = button(QStringLiteral("Build"), QRect(100, 210, 81, 25),
        QStringLiteral("Will write unit values to the main AI profile"));
    // Only these two buttons are auto-exclusive, so checking Build unchecks Don't Build and the
    // reverse, while chkLimit stays independent of both.
    chkBuildThisUnit->setAutoExclusive(true);
    chkDontBuildThisUnit->setAutoExclusive(true);

    // The marks are children of the picture, so their geometries are relative to it; the
    // cross-hatch starts hidden, while the circle and line of the Don't Build sign start shown.
    shpinclude = new PictureMark(PictureMark::CrossHatch, picUnit);
    shpinclude->setGeometry(0, 0, 89, 93);
    shpinclude->hide();
    cirBuild = new PictureMark(PictureMark::Circle, picUnit);
    cirBuild->setGeometry(2, 0, 85, 93);
    lnBuild = new PictureMark(PictureMark::Line, picUnit);
    lnBuild->setGeometry(14, 16, 60, 60);
    // This must come after every control exists, since nameControls uses each pointer.
    nameControls();
}

void UnitTile::setIndex(int index)
{
    // An unchanged index leaves the names as they are.
    if (index == m_index)
        return;
    m_index = index;
    // A tile set to -1 (no unit) keeps the names of its last position rather than taking a "(-1)"
    // suffix.
    if (index >= 0)
        nameControls();
}

void UnitTile::nameControls()
{
    const std::pair<QObject *, const char *> names[] = { { this, "Frame1" }, { sldUnitLimit, "sldUnitLimit" },
        { lblUnitMax, "lblUnitMax" }, { picUnit, "picUnit" }, { txtunitinfo, "txtunitinfo" },
        { sldUnitWeight, "sldUnitWeight" }, { lblPriority, "lblPriority" }, { chkLimit, "chkLimit" },
        { chkDontBuildThisUnit, "chkDontBuildThisUnit" }, { chkBuildThisUnit, "chkBuildThisUnit" },
        { shpinclude, "shpinclude" }, { cirBuild, "cirBuild" }, { lnBuild, "lnBuild" } };
    for (const auto &[object, name] : names)
        object->setObjectName(indexed(name, m_index));
}

void UnitTile::setCaption(const QString &caption)
{
    m_caption = caption;
    // The fit is judged against the frame's current width, so the caption is re-measured on every
    // set.
    showCaption();
}

// The style centres a title wider than its room, which cuts it at both
// sides. The room is the frame less the style's margins (8 px at each side)
// and the blank the style adds after the text; measured in bold, so that the
// caption emphasis never makes a fitting title too wide.
void UnitTile::showCaption()
{
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    // For example, with a frame 195 px wide and a 3 px space, the room is 195 - 16 - 3 = 176 px; a
    // caption 180 px wide in bold is cut to fit 176 px with a trailing "…".
    const int room = width() - 16 - metrics.horizontalAdvance(QLatin1Char(' '));
    setTitle(
        metrics.horizontalAdvance(m_caption) <= room ? m_caption : metrics.elidedText(m_caption, Qt::ElideRight, room));
}

void UnitTile::setEmphasis(bool on)
{
    // An unchanged state leaves the font alone.
    if (m_emphasis == on)
        return;
    m_emphasis = on;
    // Starting from font() keeps the frame's other font attributes and changes only the weight.
    QFont f = font();
    f.setBold(on);
    setFont(f); // children carry fonts of their own
}

void UnitTile::setCaptionGrey(bool grey)
{
    // An unchanged state leaves the palette alone.
    if (m_grey == grey)
        return;
    m_grey = grey;
    QPalette pal = palette();
    // Grey takes the Disabled text colour, and otherwise the Active button-text colour; either is
    // written into WindowText, the role that colours the frame's caption.
    pal.setColor(QPalette::WindowText,
        grey ? pal.color(QPalette::Disabled, QPalette::WindowText) : pal.color(QPalette::Active, QPalette::ButtonText));
    setPalette(pal);
}

} // namespace Tactiko
