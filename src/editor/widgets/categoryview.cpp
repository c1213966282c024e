// SPDX-License-Identifier: GPL-3.0-or-later
// The tile view: the category it shows, binding tiles to units, and the
// values the user sets on them. Which tiles are built and where, the keyboard
// walk across them and the hover frame are in categoryviewtiles.cpp.
#include "categoryview.h"

#include "common/folderlock.h"
#include "common/numbertext.h"
#include "common/widgets/messagebox.h"
#include "editor/core/tilegrid.h"
#include "editor/core/undohistory.h"
#include "editor/core/unitcommands.h"
#include "unitdb/core/categories.h"
#include "unitdb/core/inifile.h"
#include "unitdb/core/unittable.h"
#include "unittile.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>

namespace Tactiko {

namespace {

    // The tiles' surface sits this far from the view's left edge.
    constexpr int kSurfaceLeft = 6;
    // The decoded pictures kept for the open category, in KiB: some
    // thousands of pictures; beyond that the longest unseen are decoded again.
    constexpr int kPictureBudgetKiB = 64 * 1024;

    // Shows the busy pointer for the lifetime of the object.
    struct BusyCursor
    {
        BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    };

    // Sets a slider's position, widening its range for a stored value beyond the
    // maximum instead of cutting the stored value down.
    void setSliderPosition(QSlider *slider, int value)
    {
        if (value > slider->maximum()) {
            const QSignalBlocker block(slider);
            slider->setMaximum(TileRules::sliderMaximum(slider->maximum(), value));
        }
        slider->setTickInterval(TileRules::tickInterval(slider->minimum(), slider->maximum()));
        slider->setValue(value);
    }

    QString includeToolTip()
    {
        return QStringLiteral("Will include this unit in your AI profile, otherwise the cavedog default will be used");
    }

    // Shows a tile's include state, all but the Don't Build sign.
    void showIncludeState(UnitTile *t, bool included, bool locked)
    {
        for (QWidget *w : { static_cast<QWidget *>(t->chkBuildThisUnit),
                 static_cast<QWidget *>(t->chkDontBuildThisUnit), static_cast<QWidget *>(t->sldUnitLimit),
                 static_cast<QWidget *>(t->sldUnitWeight), static_cast<QWidget *>(t->txtunitinfo),
                 static_cast<QWidget *>(t->lblUnitMax), static_cast<QWidget *>(t->lblPriority) })
            w->setEnabled(included && !locked);
        t->chkLimit->setText(
            included ? QStringLiteral("This unit is included") : QStringLiteral("This unit is not included"));
        t->setCaptionGrey(!included);
        t->shpinclude->setVisible(!included);
    }

    void showSign(UnitTile *t, bool shown)
    {
        t->lnBuild->setVisible(shown);
        t->cirBuild->setVisible(shown);
    }

} // namespace

CategoryView::CategoryView(UnitTable &table, const DataFolder &data, QWidget *parent)
    : QWidget(parent)
    , m_table(table)
    , m_ownHistory(new UndoHistory(table, data, this))
    , m_viewport(new QWidget(this))
    , m_surface(new QWidget(m_viewport))
    , m_verticalScrollBar(new QScrollBar(Qt::Vertical, this))
    , m_horizontalScrollBar(new QScrollBar(Qt::Horizontal, this))
    , m_hoverFrame(new QWidget(m_surface))
    , m_pictures(kPictureBudgetKiB)
{
    setObjectName(QStringLiteral("frmUnitScroll"));
    m_viewport->setObjectName(QStringLiteral("picframe"));
    m_surface->setObjectName(QStringLiteral("picslide"));
    m_verticalScrollBar->setObjectName(QStringLiteral("vsbSlide"));
    m_hoverFrame->setObjectName(QStringLiteral("Shape1"));
    m_hoverFrame->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_hoverFrame->setFixedSize(TileGrid::kTileWidth + 8, TileGrid::kTileHeight + 8);
    m_hoverFrame->setStyleSheet(
        QStringLiteral("#Shape1 { border: 1px solid palette(dark); background: transparent; }"));
    m_hoverFrame->hide();
    // The focus mark: drawn here rather than by the style, whose own mark on
    // sliders and buttons is faint in the default style.
    m_focusMark = new QWidget(m_surface);
    m_focusMark->setObjectName(QStringLiteral("FocusMark"));
    m_focusMark->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_focusMark->setStyleSheet(QStringLiteral(
        "#FocusMark { border: 2px solid palette(highlight); border-radius: 3px; background: transparent; }"));
    m_focusMark->hide();
    m_surface->move(kSurfaceLeft, 0);
    // valueChanged follows the thumb while it is dragged; the tiles coming
    // into sight are built at once.
    connect(m_verticalScrollBar, &QScrollBar::valueChanged, this, [this](int value) {
        m_surface->move(m_surface->x(), -value);
        updateBuiltTiles();
    });
    // Narrower than one tile column: the tiles scroll sideways rather than
    // being cut off.
    m_horizontalScrollBar->setObjectName(QStringLiteral("hsbSlide"));
    m_horizontalScrollBar->hide();
    connect(m_horizontalScrollBar, &QScrollBar::valueChanged, this,
        [this](int value) { m_surface->move(kSurfaceLeft - value, m_surface->y()); });

    connect(qApp, &QApplication::focusChanged, this, &CategoryView::focusEntered);
    setHistory(m_ownHistory);
}

// The tiles are destroyed after the view's own members: none of their last
// events (a focused control losing the focus) may reach the view then.
CategoryView::~CategoryView()
{
    disconnect(qApp, nullptr, this, nullptr);
    for (UnitTile *t : std::as_const(m_pool)) {
        t->removeEventFilter(this);
        const auto children = t->findChildren<QWidget *>();
        for (QWidget *child : children)
            child->removeEventFilter(this);
    }
}

// --- building the tiles in sight ------------------------------------------------

// Everything the tile shows comes from the unit's record, with every
// handler silent: binding a tile writes nothing.
void CategoryView::bindTile(UnitTile *t, int i)
{
    const int unit = m_units.at(i);
    const UnitRecord &record = m_table.at(unit);
    t->setIndex(i);
    m_bound.insert(i, t);
    t->unitIndex = unit;
    t->unitName = record.UnitName;
    t->description = record.Description;
    t->hasPicture = !record.NoPicture;
    const bool locked = m_rules.isLocked(record);
    const bool included = m_rules.isIncluded(record);
    t->lockReason = locked ? TileRules::lockedReason() : QString();
    t->setCaption(TileRules::caption(record));
    t->picUnit->setPicture(picture(unit));
    {
        const QSignalBlocker blockWeight(t->sldUnitWeight), blockLimit(t->sldUnitLimit);
        const QSignalBlocker blockBuild(t->chkBuildThisUnit), blockDontBuild(t->chkDontBuildThisUnit);
        const QSignalBlocker blockInclude(t->chkLimit);
        t->sldUnitWeight->setRange(0, m_rules.weightMaximum());
        t->sldUnitLimit->setRange(0, m_rules.limitMaximum());
        setSliderPosition(t->sldUnitWeight, m_rules.weightPosition(record));
        setSliderPosition(t->sldUnitLimit, TileRules::limitPosition(record));
        (record.BuildMe == 0 ? t->chkDontBuildThisUnit : t->chkBuildThisUnit)->setChecked(true);
        t->chkLimit->setChecked(included);
    }
    // Both build buttons are Tab stops until one of them takes the focus, as
    // on a new tile.
    t->chkBuildThisUnit->setFocusPolicy(Qt::StrongFocus);
    t->chkDontBuildThisUnit->setFocusPolicy(Qt::StrongFocus);
    t->picUnit->setEnabled(!locked);
    t->chkLimit->setEnabled(!locked);
    showIncludeState(t, included, locked);
    showSign(t, m_sign.value(i, m_rules.dontBuildSignWhenFilled(record)));
    t->chkLimit->setToolTip(m_includeTipShown.contains(i) ? includeToolTip() : QString());
    t->setEmphasis(i == m_emphasised);
    t->setToolTip(tileToolTip(t));
    updateAiValues(i);
    t->move(TileGrid::tilePosition(i, m_columns));
    t->show();
}

QPixmap CategoryView::picture(int unit)
{
    if (const QPixmap *cached = m_pictures.object(unit))
        return *cached;
    const QString file = m_pictureFiles.find(m_table.at(unit).PicturePath);
    const QPixmap pixmap = file.isEmpty() ? QPixmap() : QPixmap(file);
    const qint64 bytes = qint64(pixmap.width()) * pixmap.height() * std::max(1, pixmap.depth() / 8);
    m_pictures.insert(unit, new QPixmap(pixmap), int(std::max<qint64>(1, bytes / 1024)));
    return pixmap;
}

// --- scrolling and focus ---------------------------------------------------------

bool CategoryView::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type == QEvent::Wheel) {
        // The wheel scrolls the tiles wherever the pointer is; a slider takes
        // it only while it holds the keyboard focus the user gave it.
        auto *slider = qobject_cast<QSlider *>(watched);
        if (slider && slider->hasFocus())
            return false;
        scrollByWheel(static_cast<QWheelEvent *>(event));
        event->accept();
        return true;
    }
    if (type == QEvent::FocusIn)
        m_focusInReason = static_cast<QFocusEvent *>(event)->reason();
    if (type == QEvent::FocusIn || type == QEvent::FocusOut)
        placeFocusMark(type == QEvent::FocusIn ? qobject_cast<QWidget *>(watched) : nullptr);
    if (type == QEvent::FocusIn && static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason) {
        // Keyboard focus on a tile out of sight brings it into view; a click
        // does not move the tiles under the pointer.
        const int i = tileIndexOf(watched);
        if (i >= 0 && i < m_units.size())
            ensureTileVisible(i);
    }
    const bool isSliderClick = type == QEvent::MouseButtonPress && qobject_cast<QSlider *>(watched) != nullptr;
    if (type == QEvent::MouseMove || type == QEvent::Enter || isSliderClick) {
        const int i = tileIndexOf(watched);
        if (i >= 0 && i < m_units.size()) {
            hoverTile(i);
            UnitTile *t = m_bound.value(i);
            if (t && watched == t->chkLimit && !m_includeTipShown.contains(i)) {
                m_includeTipShown.insert(i);
                t->chkLimit->setToolTip(includeToolTip());
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CategoryView::report(bool ok, const QString &error)
{
    emit valuesWritten();
    if (ok) {
        m_failureShown = false;
        return;
    }
    // One message for a run of failures (a slider drag writes many times);
    // shown once the current handler has returned.
    if (m_failureShown)
        return;
    m_failureShown = true;
    QTimer::singleShot(0, this, [this, error] {
        MessageBox::warning(this, error + QStringLiteral("\nThe change is shown but was not saved."));
    });
}

// --- values ------------------------------------------------------------------

void CategoryView::updateAiValues(int i)
{
    UnitTile *t = m_bound.value(i);
    if (!t)
        return;
    // The stored values exactly: a slider shows the nearest position only.
    UnitRecord shown;
    shown.UnitName = t->unitName;
    shown.Weight = m_rules.settings().storedWeight(t->sldUnitWeight->value());
    shown.Limit = QString::number(t->sldUnitLimit->value());
    const UnitRecord *record = recordAt(i);
    t->txtunitinfo->setText(TileRules::summaryText(record ? *record : shown, QLocale().decimalPoint().at(0)));
    t->txtunitinfo->setToolTip(TileRules::summaryToolTip(record ? *record : shown));
}

void CategoryView::store(int i, UnitField field, const QString &value, bool mergeable)
{
    const int unit = m_units.value(i, -1);
    if (unit < 0 || unit >= m_table.size())
        return;
    const UnitRecord &record = m_table.at(unit);
    const bool unchanged = fieldText(record, field) == value;
    // While a category is opened only a value it changes (a unit that the
    // unlock option includes again) is written.
    if (m_filling && unchanged)
        return;
    QString error;
    bool ok;
    if (m_filling || unchanged)
        ok = m_history->values().setField(unit, record.UnitName, field, value, &error);
    else
        ok = m_history->push(SetUnitValuesCommand::single(*m_history, unit, field, value, mergeable), &error);
    report(ok, error);
}

void CategoryView::storeBuild(const QList<int> &tiles, int buildMe, const QString &text)
{
    QList<UnitValueChange> changes;
    for (int i : tiles) {
        const int unit = m_units.value(i, -1);
        if (unit >= 0 && unit < m_table.size())
            changes.append(UnitValueChange::of(m_table, unit, UnitField::BuildMe, QString::number(buildMe)));
    }
    if (changes.isEmpty())
        return;
    const BusyCursor busy;
    QString error;
    const bool ok = m_history->push(new SetUnitValuesCommand(*m_history, changes, text.arg(changes.size())), &error);
    report(ok, error);
}

void CategoryView::limitChanged(int i)
{
    if (UnitTile *t = m_bound.value(i)) {
        store(i, UnitField::Limit, QString::number(t->sldUnitLimit->value()), true);
        updateAiValues(i);
    }
}

void CategoryView::weightChanged(int i)
{
    if (UnitTile *t = m_bound.value(i)) {
        store(i, UnitField::Weight, m_rules.settings().storedWeight(t->sldUnitWeight->value()), true);
        updateAiValues(i);
    }
}

void CategoryView::setSign(int i, bool shown)
{
    m_sign.insert(i, shown);
    if (UnitTile *t = m_bound.value(i))
        showSign(t, shown);
}

void CategoryView::buildClicked(int i)
{
    if (!recordAt(i))
        return;
    store(i, UnitField::BuildMe, QStringLiteral("1"));
    setSign(i, false);
}

void CategoryView::dontBuildClicked(int i)
{
    if (!recordAt(i))
        return;
    store(i, UnitField::BuildMe, QStringLiteral("0"));
    setSign(i, true);
}

void CategoryView::includeClicked(int i)
{
    UnitTile *t = m_bound.value(i);
    if (!t || !recordAt(i))
        return;
    const bool included = t->chkLimit->isChecked();
    showIncluded(t, included, false); // a locked tile's toggle cannot be clicked
    if (!included)
        hoverTile(i);
    store(i, UnitField::IncludeMe, included ? QStringLiteral("1") : QStringLiteral("0"));
}

void CategoryView::showIncluded(UnitTile *t, bool included, bool locked)
{
    showIncludeState(t, included, locked);
    // The Don't Build sign is drawn on included units only.
    const bool sign = included && !t->chkBuildThisUnit->isChecked();
    if (t->index() >= 0 && m_bound.value(t->index()) == t)
        setSign(t->index(), sign);
    else
        showSign(t, sign);
}

void CategoryView::includeReleased(int i)
{
    UnitTile *t = m_bound.value(i);
    if (!t)
        return;
    t->chkBuildThisUnit->setEnabled(t->chkLimit->isChecked());
    t->chkDontBuildThisUnit->setEnabled(t->chkLimit->isChecked());
}

void CategoryView::pictureDoubleClicked(int i)
{
    UnitTile *t = m_bound.value(i);
    if (!t || !t->picUnit->isEnabled())
        return;
    t->chkLimit->setChecked(!t->chkLimit->isChecked());
    includeClicked(i);
    hoverTile(i);
}

void CategoryView::setHistory(UndoHistory *history)
{
    if (!history)
        history = m_ownHistory;
    if (m_history)
        disconnect(m_history->changes(), nullptr, this, nullptr);
    m_history = history;
    connect(history->changes(), &UnitChanges::unitChanged, this, &CategoryView::showStoredValues);
}

void CategoryView::showStoredValues(int unit)
{
    if (m_filling)
        return;
    const int i = m_positionOfUnit.value(unit, -1);
    const UnitRecord *record = recordAt(i);
    if (!record)
        return;
    const bool included = m_rules.isIncluded(*record);
    setSign(i, m_rules.dontBuildSign(*record));
    UnitTile *t = m_bound.value(i);
    if (!t)
        return; // its tile shows the record when it is built
    // The controls take the stored values with their handlers silent:
    // the values are stored already, and nothing is written again.
    {
        const QSignalBlocker blockWeight(t->sldUnitWeight), blockLimit(t->sldUnitLimit);
        const QSignalBlocker blockBuild(t->chkBuildThisUnit), blockDontBuild(t->chkDontBuildThisUnit);
        const QSignalBlocker blockInclude(t->chkLimit);
        setSliderPosition(t->sldUnitWeight, m_rules.weightPosition(*record));
        setSliderPosition(t->sldUnitLimit, TileRules::limitPosition(*record));
        (record->BuildMe == 0 ? t->chkDontBuildThisUnit : t->chkBuildThisUnit)->setChecked(true);
        t->chkLimit->setChecked(included);
    }
    showIncludeState(t, included, m_rules.isLocked(*record));
    updateAiValues(i);
}

void CategoryView::setFacts(const QList<UnitFacts> &facts)
{
    m_facts = facts;
    for (UnitTile *t : std::as_const(m_bound))
        t->setToolTip(tileToolTip(t));
}

QString CategoryView::tileToolTip(const UnitTile *t) const
{
    QStringList lines { t->description };
    if (t->captionElided())
        lines.prepend(t->caption());
    const QString notes = unitNotes(t->unitIndex);
    if (!notes.isEmpty())
        lines.append(notes);
    if (!t->lockReason.isEmpty())
        lines.append(t->lockReason);
    return lines.join(QLatin1Char('\n'));
}

QString CategoryView::unitNotes(int unit) const
{
    QStringList parts;
    if (unit >= 0 && unit < m_facts.size()) {
        const UnitFacts &f = m_facts.at(unit);
        auto add = [&](const char *label, const std::optional<double> &v) {
            if (v)
                parts.append(QLatin1String(label) + shortestDecimal(*v));
        };
        add("Metal ", f.BuildCostMetal);
        add("Energy ", f.BuildCostEnergy);
        add("Build time ", f.BuildTime);
        add("Hit points ", f.MaxDamage);
    }
    QString notes = parts.join(QStringLiteral(", "));
    if (unit >= 0 && unit < m_table.size() && m_sharedNames.contains(m_table.at(unit).UnitName.toLower())) {
        if (!notes.isEmpty())
            notes += QStringLiteral("  |  ");
        notes += QStringLiteral("Another unit file declares the same UnitName; the game takes only one of them");
    }
    return notes;
}

void CategoryView::setBuildButtons(int i, int buildMe)
{
    if (UnitTile *t = m_bound.value(i))
        (buildMe == 0 ? t->chkDontBuildThisUnit : t->chkBuildThisUnit)->setChecked(true);
    if (buildMe == 0)
        dontBuildClicked(i);
    else
        buildClicked(i);
}

void CategoryView::syncFirstTileBuild()
{
    const UnitRecord *record = recordAt(0);
    if (!record)
        return;
    const QString stored = Ini::read(m_history->values().unitInfoPath(), record->UnitName, QStringLiteral("BuildMe"));
    // Part of opening the category: what the buttons store is what was read.
    m_filling = true;
    if (stored == QLatin1String("1"))
        setBuildButtons(0, 1);
    else if (stored == QLatin1String("0"))
        setBuildButtons(0, 0);
    m_filling = false;
}

// --- opening a category ------------------------------------------------------------

int CategoryView::chooseCategory(const QString &race, const QString &category)
{
    emit loadingText(QStringLiteral("Loading Thumbnails..."));
    emit progress(0, int(m_table.size()));
    unloadFrames();
    // What opening the category stores reaches the unit database file once,
    // at the end.
    const FolderLock lock = FolderLock::forFileIn(m_history->values().unitInfoPath());
    m_sharedNames = sharedUnitNames(m_table);
    IniBatch batch;
    m_filling = true;
    int lastExcluded = -1;
    for (int u = 0; u < m_table.size(); ++u) {
        UnitRecord &record = m_table[u];
        if (record.FbiPath.isEmpty() || !isShownIn(record, race, category))
            continue;
        const int i = int(m_units.size());
        m_units.append(u);
        m_positionOfUnit.insert(u, i);
        TileRules::normaliseValues(record);
        if (const std::optional<int> include = m_rules.includeWhenShown(record))
            store(i, UnitField::IncludeMe, QString::number(*include));
        if (!m_rules.isIncluded(record))
            lastExcluded = i;
        emit progress(u, int(m_table.size()));
    }
    m_filling = false;
    QString error;
    report(batch.commit(&error), error);
    emit progress(int(m_table.size()), int(m_table.size()));
    // The texts of the last unit shown as not included, as filling its tile
    // gave them (the main window hovers the first tile when there are two).
    if (lastExcluded >= 0)
        hoverTile(lastExcluded);
    if (isVisible())
        layoutTiles();
    return int(m_units.size());
}

void CategoryView::unloadFrames()
{
    const QList<UnitTile *> bound = m_bound.values();
    for (UnitTile *t : bound)
        releaseTile(t);
    m_bound.clear();
    m_units.clear();
    m_positionOfUnit.clear();
    m_sign.clear();
    // The first tile keeps its include toggle's tooltip from view to view.
    const bool firstTip = m_includeTipShown.contains(0);
    m_includeTipShown.clear();
    if (firstTip)
        m_includeTipShown.insert(0);
    m_emphasised = -1;
    m_pictureFiles.clear();
    m_pictures.clear();
    m_hoverFrame->hide();
    m_focusMark->hide();
}

// --- hover and context menu -------------------------------------------------------------

void CategoryView::openContextMenu(int i, const QPoint &globalPos)
{
    const UnitRecord *record = recordAt(i);
    if (!record)
        return;
    delete m_popup;
    contextMenuTile = i;
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("options"));
    QAction *move = m_popup->addAction(QStringLiteral("&Move this unit to a different category"));
    move->setObjectName(QStringLiteral("mnuMove"));
    QAction *exportPic = m_popup->addAction(QStringLiteral("&Export Unit Pic "));
    exportPic->setObjectName(QStringLiteral("mnuExport"));
    exportPic->setEnabled(!m_rules.isLocked(*record) && exportPicture);
    const int unit = m_units.at(i);
    connect(move, &QAction::triggered, this, [this, unit] {
        if (unit >= 0)
            emit moveRequested(unit);
    });
    connect(exportPic, &QAction::triggered, this, [this, i] {
        if (exportPicture)
            exportPicture(i);
    });
    m_popup->popup(globalPos);
}

QImage CategoryView::pictureAreaImage(int i)
{
    const UnitTile *t = tile(i);
    if (!t)
        return QImage();
    QImage image(t->picUnit->size(), QImage::Format_RGB32);
    image.fill(t->picUnit->palette().color(QPalette::Window));
    QPainter p(&image);
    p.drawPixmap(0, 0, t->picUnit->picture());
    return image;
}

// --- layout -------------------------------------------------------------------------

void CategoryView::layoutTiles()
{
    const int n = int(m_units.size());
    const int s = m_verticalScrollBar->sizeHint().width();
    const int needed = kSurfaceLeft + TileGrid::tilePosition(0, 1).x() + TileGrid::kTileWidth + 10;
    const bool sideways = n > 0 && width() - s < needed;
    const int h = sideways ? m_horizontalScrollBar->sizeHint().height() : 0;
    m_viewport->setGeometry(0, 0, width(), std::max(0, height() - h));
    m_verticalScrollBar->setGeometry(m_viewport->width() - s, 0, s, m_viewport->height());
    m_horizontalScrollBar->setVisible(sideways);
    if (sideways) {
        m_horizontalScrollBar->setGeometry(0, m_viewport->height(), std::max(0, width() - s), h);
        m_horizontalScrollBar->setRange(0, needed - (width() - s));
        m_horizontalScrollBar->setPageStep(std::max(1, width() - s));
        m_horizontalScrollBar->raise();
    } else {
        m_horizontalScrollBar->setValue(0);
    }
    m_columns = TileGrid::columns(m_viewport->width(), s);
    const int surfaceHeight = TileGrid::surfaceHeight(n, m_columns);
    m_surface->resize(TileGrid::surfaceWidth(m_columns), surfaceHeight);
    const int maximum = TileGrid::scrollMaximum(surfaceHeight, m_viewport->height());
    m_verticalScrollBar->setRange(0, maximum);
    // Disabled only when the tiles take less than the viewport's height.
    m_verticalScrollBar->setEnabled(surfaceHeight >= m_viewport->height());
    m_verticalScrollBar->setSingleStep(TileGrid::kTileHeight + 10);
    m_verticalScrollBar->setPageStep(std::max(1, m_viewport->height()));
    m_verticalScrollBar->raise();
    m_surface->move(kSurfaceLeft - m_horizontalScrollBar->value(), -m_verticalScrollBar->value());
    updateBuiltTiles();
    // The tiles may have moved under the focus mark: it follows its control.
    if (m_focusMark->isVisible())
        placeFocusMark(QApplication::focusWidget());
}

void CategoryView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutTiles();
}

void CategoryView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    layoutTiles();
}

// --- bulk commands ----------------------------------------------------------------

void CategoryView::buildAllDisplayed()
{
    QList<int> tiles;
    for (int i = 0; i < m_units.size(); ++i) {
        const UnitRecord *record = recordAt(i);
        if (record && !m_rules.isLocked(*record))
            tiles.append(i);
    }
    storeBuild(tiles, 1, QStringLiteral("Build all (%1 units)"));
}

void CategoryView::buildNoneDisplayed()
{
    QList<int> tiles;
    for (int i = 0; i < m_units.size(); ++i)
        tiles.append(i);
    storeBuild(tiles, 0, QStringLiteral("Don't Build all (%1 units)"));
}

} // namespace Tactiko
