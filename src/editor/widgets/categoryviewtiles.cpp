// SPDX-License-Identifier: GPL-3.0-or-later
// The tile view: which tiles are built and where (only the rows in sight,
// reused as the view scrolls), the keyboard walk across them, and the hover
// frame.
#include "categoryview.h"

#include "editor/core/tilegrid.h"
#include "unitdb/core/unittable.h"
#include "unittile.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace Tactiko {

namespace {

    // Rows of tiles built beyond those in sight, above and below.
    constexpr int kRowsAround = 1;

} // namespace

// A tile's controls report to the handlers of the position the tile holds
// when they fire, not of the one it was made for.
UnitTile *CategoryView::createTile()
{
    auto *tile = new UnitTile(-1, m_surface);
    tile->hide();
    connect(tile->sldUnitLimit, &QSlider::valueChanged, this, [this, tile] { limitChanged(tile->index()); });
    connect(tile->sldUnitWeight, &QSlider::valueChanged, this, [this, tile] { weightChanged(tile->index()); });
    // A new drag is a new step, even on the slider that the last step changed.
    for (QSlider *slider : { tile->sldUnitLimit, tile->sldUnitWeight })
        connect(slider, &QSlider::sliderPressed, this, [this] { m_history->closeMerging(); });
    connect(tile->chkBuildThisUnit, &QPushButton::clicked, this, [this, tile] { buildClicked(tile->index()); });
    connect(tile->chkDontBuildThisUnit, &QPushButton::clicked, this, [this, tile] { dontBuildClicked(tile->index()); });
    connect(tile->chkLimit, &QPushButton::clicked, this, [this, tile] {
        const int i = tile->index();
        includeClicked(i);
        includeReleased(i);
        hoverTile(i); // the header and status follow at once, not at the next move
    });
    connect(tile->picUnit, &UnitPicture::doubleClicked, this, [this, tile] { pictureDoubleClicked(tile->index()); });
    connect(tile->picUnit, &UnitPicture::rightPressed, this,
        [this, tile](const QPoint &pos) { openContextMenu(tile->index(), pos); });

    tile->installEventFilter(this);
    const auto children = tile->findChildren<QWidget *>();
    for (QWidget *child : children) {
        child->setMouseTracking(true);
        child->installEventFilter(this);
    }
    m_pool.append(tile);
    return tile;
}

int CategoryView::tileIndexOf(QObject *object) const
{
    for (QObject *o = object; o; o = o->parent()) {
        if (auto *tile = qobject_cast<UnitTile *>(o))
            return tile->index();
        if (o == this)
            break;
    }
    return -1;
}

const UnitRecord *CategoryView::recordAt(int i) const
{
    const int unit = m_units.value(i, -1);
    return unit >= 0 && unit < m_table.size() ? &m_table.at(unit) : nullptr;
}

UnitTile *CategoryView::tile(int i)
{
    if (i < 0 || i >= m_units.size())
        return nullptr;
    if (UnitTile *t = m_bound.value(i))
        return t;
    // Built where it belongs, out of sight perhaps; reused like any other
    // once another tile is needed.
    UnitTile *t = m_free.isEmpty() ? createTile() : m_free.takeLast();
    bindTile(t, i);
    return t;
}

bool CategoryView::isPinned(const UnitTile *t) const
{
    // The control holding the keyboard focus keeps its unit (the keys go on
    // changing that unit while it is scrolled away), as does a control the
    // mouse holds.
    const QWidget *focused = focusWidget();
    const QWidget *grabber = QWidget::mouseGrabber();
    return (focused && t->isAncestorOf(focused)) || (grabber && (grabber == t || t->isAncestorOf(grabber)));
}

UnitTile *CategoryView::takeFreeTile(int first, int last)
{
    if (!m_free.isEmpty())
        return m_free.takeLast();
    // The tile farthest out of sight.
    UnitTile *farthest = nullptr;
    int distance = 0;
    for (auto it = m_bound.cbegin(); it != m_bound.cend(); ++it) {
        const int i = it.key();
        const int d = i < first ? first - i : i - last;
        if (d > distance && !isPinned(it.value())) {
            distance = d;
            farthest = it.value();
        }
    }
    if (!farthest)
        return createTile();
    m_bound.remove(farthest->index());
    farthest->setIndex(-1);
    return farthest;
}

void CategoryView::releaseTile(UnitTile *t)
{
    t->hide();
    m_bound.remove(t->index());
    t->setIndex(-1);
    t->unitIndex = -1;
    t->unitName.clear();
    m_free.append(t);
}

void CategoryView::updateBuiltTiles()
{
    if (m_updating || m_units.isEmpty())
        return;
    m_updating = true;
    const int n = int(m_units.size());
    const int rowHeight = TileGrid::kTileHeight + 10;
    const int top = m_verticalScrollBar->value();
    const int bottom = top + std::max(0, m_viewport->height());
    const int firstRow = std::max(0, (top - 10) / rowHeight - kRowsAround);
    const int lastRow = std::max(0, (bottom - 10) / rowHeight) + kRowsAround;
    const int first = std::min(n - 1, firstRow * m_columns);
    const int last = int(std::min<qint64>(n - 1, qint64(lastRow + 1) * m_columns - 1));
    for (auto it = m_bound.cbegin(); it != m_bound.cend(); ++it)
        it.value()->move(TileGrid::tilePosition(it.key(), m_columns));
    for (int i = first; i <= last; ++i) {
        if (!m_bound.contains(i))
            bindTile(takeFreeTile(first, last), i);
    }
    m_updating = false;
}

void CategoryView::scrollByWheel(const QWheelEvent *event)
{
    // One notch (120 eighths of a degree) scrolls one row of tiles; finer
    // wheels and touch pads scroll in proportion.
    const int delta = event->angleDelta().y();
    if (delta == 0 || !m_verticalScrollBar->isEnabled())
        return;
    const int step = m_verticalScrollBar->singleStep();
    m_verticalScrollBar->setValue(m_verticalScrollBar->value() - int(qint64(delta) * step / 120));
}

void CategoryView::ensureTileVisible(int i)
{
    if (i < 0 || i >= m_units.size())
        return;
    const int y = TileGrid::tilePosition(i, m_columns).y();
    const int top = y - 10;
    const int bottom = y + TileGrid::kTileHeight + 10;
    const int viewport = m_viewport->height();
    int value = m_verticalScrollBar->value();
    if (bottom > value + viewport)
        value = bottom - viewport;
    if (top < value)
        value = top;
    m_verticalScrollBar->setValue(value);
}

void CategoryView::placeFocusMark(QWidget *focused)
{
    if (!focused || tileIndexOf(focused) < 0 || focused == focused->parentWidget()) {
        m_focusMark->hide();
        return;
    }
    const QRect r(focused->mapTo(m_surface, QPoint(0, 0)), focused->size());
    m_focusMark->setGeometry(r.adjusted(-2, -2, 2, 2));
    m_focusMark->show();
    m_focusMark->raise();
}

QList<QWidget *> CategoryView::tabControls(const UnitTile *t)
{
    QList<QWidget *> controls;
    for (QWidget *w : { static_cast<QWidget *>(t->sldUnitLimit), static_cast<QWidget *>(t->sldUnitWeight),
             static_cast<QWidget *>(t->chkLimit), static_cast<QWidget *>(t->chkDontBuildThisUnit),
             static_cast<QWidget *>(t->chkBuildThisUnit) }) {
        if (w->isEnabled() && (w->focusPolicy() & Qt::TabFocus))
            controls.append(w);
    }
    return controls;
}

bool CategoryView::focusTile(int i, bool first, Qt::FocusReason reason)
{
    const UnitRecord *record = recordAt(i);
    if (!record || m_rules.isLocked(*record))
        return false; // a locked tile has nothing to focus
    const QList<QWidget *> controls = tabControls(tile(i));
    if (controls.isEmpty())
        return false;
    (first ? controls.first() : controls.last())->setFocus(reason);
    return true;
}

// Tab walks the tiles in their order, built or not: from a tile's last
// control to the next tile's first, and after the last tile on to the
// window's next control; Shift+Tab the other way.
bool CategoryView::focusNextPrevChild(bool next)
{
    QWidget *focused = QApplication::focusWidget();
    const int i = focused && isAncestorOf(focused) ? tileIndexOf(focused) : -1;
    UnitTile *t = m_bound.value(i);
    if (i < 0 || !t)
        return QWidget::focusNextPrevChild(next);
    const Qt::FocusReason reason = next ? Qt::TabFocusReason : Qt::BacktabFocusReason;
    const QList<QWidget *> controls = tabControls(t);
    const int at = int(controls.indexOf(focused));
    const int to = at + (next ? 1 : -1);
    if (at >= 0 && to >= 0 && to < controls.size()) {
        controls.at(to)->setFocus(reason);
        return true;
    }
    const int n = int(m_units.size());
    for (int j = next ? i + 1 : i - 1; j >= 0 && j < n; j += next ? 1 : -1) {
        if (focusTile(j, next, reason))
            return true;
    }
    for (QWidget *w = next ? nextInFocusChain() : previousInFocusChain(); w && w != this;
         w = next ? w->nextInFocusChain() : w->previousInFocusChain()) {
        if (isAncestorOf(w) || w->window() != window() || w->focusProxy())
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(window())) {
            w->setFocus(reason);
            return true;
        }
    }
    // Nothing else takes the focus: round to the other end of the tiles.
    for (int j = next ? 0 : n - 1; j >= 0 && j < n; j += next ? 1 : -1) {
        if (focusTile(j, next, reason))
            return true;
    }
    return false;
}

// Tab from a control outside the view enters at the first tile, Shift+Tab
// at the last, wherever the tiles are scrolled to.
void CategoryView::focusEntered(QWidget *old, QWidget *now)
{
    const bool tab = m_focusInReason == Qt::TabFocusReason || m_focusInReason == Qt::BacktabFocusReason;
    if (!tab || !old || !now || isAncestorOf(old) || !isAncestorOf(now) || tileIndexOf(now) < 0)
        return;
    const bool forward = m_focusInReason == Qt::TabFocusReason;
    const int n = int(m_units.size());
    for (int j = forward ? 0 : n - 1; j >= 0 && j < n; j += forward ? 1 : -1) {
        const UnitRecord *record = recordAt(j);
        if (!record || m_rules.isLocked(*record))
            continue;
        const QList<QWidget *> controls = tabControls(tile(j));
        if (controls.isEmpty())
            continue;
        QWidget *target = forward ? controls.first() : controls.last();
        if (target != now)
            target->setFocus(m_focusInReason);
        return;
    }
}

void CategoryView::wheelEvent(QWheelEvent *event)
{
    scrollByWheel(event);
    event->accept();
}

void CategoryView::setEmphasised(int i)
{
    if (UnitTile *old = m_bound.value(m_emphasised))
        old->setEmphasis(false);
    m_emphasised = i;
    if (UnitTile *t = m_bound.value(i))
        t->setEmphasis(true);
}

void CategoryView::hideHoverFrame()
{
    m_hoverFrame->hide();
    if (m_emphasised == 0)
        setEmphasised(-1);
}

void CategoryView::hoverTile(int i)
{
    const UnitRecord *record = recordAt(i);
    if (!record)
        return;
    const QString caption = TileRules::caption(*record);
    const QString description = record->Description;
    const QString notes = unitNotes(m_units.at(i));
    const QString extra = notes.isEmpty() ? QString() : QStringLiteral("  |  ") + notes;
    const QString header
        = m_categoryTitle + QLatin1String(" - ") + caption + QLatin1String(" (") + description + QLatin1Char(')');
    // As the tile shows it: an include toggle clicked a moment ago is stored
    // after the hover it causes.
    const UnitTile *t = m_bound.value(i);
    if (t ? !t->shpinclude->isHidden() : !m_rules.isIncluded(*record)) {
        m_hoverFrame->hide();
        const bool locked = m_rules.isLocked(*record);
        emit statusChanged(description + QLatin1String("- Not Included")
            + (locked ? QLatin1String(" - ") + TileRules::lockedReason() : QString()) + extra);
        emit headerChanged(header + QLatin1String(" - NOT INCLUDED"), QColor(255, 0, 0));
        if (m_emphasised == i)
            setEmphasised(-1);
        return;
    }
    setEmphasised(i);
    m_hoverFrame->show();
    m_hoverFrame->lower();
    emit headerChanged(header, QColor(220, 220, 220));
    emit statusChanged(description + extra);
    m_hoverFrame->move(TileGrid::tilePosition(i, m_columns) - QPoint(4, 4));
}

} // namespace Tactiko
