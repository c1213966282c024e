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
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>

namespace Tactiko {

namespace {

// The tiles' surface sits this far from the view's left edge.
constexpr int kSurfaceLeft = 6;

// Shows the busy pointer for the lifetime of the object.
struct BusyCursor
{
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// The limit slider's position nearest to a stored limit; 0 for a text that
// is no number or below 0.
int limitPosition(const QString &text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !(v > 0))
        return 0;
    return int(std::lround(std::min(v, 1e9)));
}

// Sets a slider's position, widening its range for a stored value beyond the
// maximum instead of cutting the stored value down. The ticks stay about ten
// however wide the range (an imported weight may be huge).
void setSliderPosition(QSlider *slider, int value)
{
    if (value > slider->maximum()) {
        const QSignalBlocker block(slider);
        slider->setMaximum(value);
    }
    slider->setTickInterval(std::max(10, (slider->maximum() - slider->minimum()) / 10));
    slider->setValue(value);
}

} // namespace

CategoryView::CategoryView(UnitTable &table, const DataFolder &data, QWidget *parent)
    : QWidget(parent)
    , m_table(table)
    , m_ownHistory(new UndoHistory(table, data, this))
    , m_picframe(new QWidget(this))
    , m_picslide(new QWidget(m_picframe))
    , m_vsbSlide(new QScrollBar(Qt::Vertical, this))
    , m_hsbSlide(new QScrollBar(Qt::Horizontal, this))
    , m_shape1(new QWidget(m_picslide))
{
    setObjectName(QStringLiteral("frmUnitScroll"));
    m_picframe->setObjectName(QStringLiteral("picframe"));
    m_picslide->setObjectName(QStringLiteral("picslide"));
    m_vsbSlide->setObjectName(QStringLiteral("vsbSlide"));
    m_shape1->setObjectName(QStringLiteral("Shape1"));
    m_shape1->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_shape1->setFixedSize(TileGrid::kTileWidth + 8, TileGrid::kTileHeight + 8);
    m_shape1->setStyleSheet(QStringLiteral("#Shape1 { border: 1px solid palette(dark); background: transparent; }"));
    m_shape1->hide();
    // The focus mark: drawn here rather than by the style, whose own mark on
    // sliders and buttons is faint in the default style.
    m_focusMark = new QWidget(m_picslide);
    m_focusMark->setObjectName(QStringLiteral("FocusMark"));
    m_focusMark->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_focusMark->setStyleSheet(QStringLiteral(
        "#FocusMark { border: 2px solid palette(highlight); border-radius: 3px; background: transparent; }"));
    m_focusMark->hide();
    m_picslide->move(kSurfaceLeft, 0);
    // valueChanged follows the thumb while it is dragged.
    connect(m_vsbSlide, &QScrollBar::valueChanged, this, [this](int value) { m_picslide->move(m_picslide->x(), -value); });
    // Narrower than one tile column: the tiles scroll sideways rather than
    // being cut off.
    m_hsbSlide->setObjectName(QStringLiteral("hsbSlide"));
    m_hsbSlide->hide();
    connect(m_hsbSlide, &QScrollBar::valueChanged, this,
            [this](int value) { m_picslide->move(kSurfaceLeft - value, m_picslide->y()); });

    m_tiles.append(createTile(0));
    m_tiles.first()->hide();
    setHistory(m_ownHistory);
}

CategoryView::~CategoryView() = default;

UnitTile *CategoryView::createTile(int i)
{
    auto *tile = new UnitTile(i, m_picslide);
    tile->hide();
    connect(tile->sldUnitLimit, &QSlider::valueChanged, this, [this, i] { limitChanged(i); });
    connect(tile->sldUnitWeight, &QSlider::valueChanged, this, [this, i] { weightChanged(i); });
    // A new drag is a new step, even on the slider that the last step changed.
    for (QSlider *slider : {tile->sldUnitLimit, tile->sldUnitWeight})
        connect(slider, &QSlider::sliderPressed, this, [this] { m_history->closeMerging(); });
    connect(tile->chkBuildThisUnit, &QPushButton::clicked, this, [this, i] { buildClicked(i); });
    connect(tile->chkDontBuildThisUnit, &QPushButton::clicked, this, [this, i] { dontBuildClicked(i); });
    connect(tile->chkLimit, &QPushButton::clicked, this, [this, i] {
        includeClicked(i);
        includeReleased(i);
        hoverTile(i); // the header and status follow at once, not at the next move
    });
    connect(tile->picUnit, &UnitPicture::doubleClicked, this, [this, i] { pictureDoubleClicked(i); });
    connect(tile->picUnit, &UnitPicture::rightPressed, this,
            [this, i](const QPoint &pos) { openContextMenu(i, pos); });

    tile->installEventFilter(this);
    const auto children = tile->findChildren<QWidget *>();
    for (QWidget *child : children) {
        child->setMouseTracking(true);
        child->installEventFilter(this);
    }
    return tile;
}

QString CategoryView::lockedReason()
{
    return QStringLiteral("Locked: the unit has no picture, which marks a unit meant for campaign use only "
                          "that the AI does not build (Options, \"Unlock disabled units\" allows editing it)");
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

void CategoryView::scrollByWheel(const QWheelEvent *event)
{
    // One notch (120 eighths of a degree) scrolls one row of tiles; finer
    // wheels and touch pads scroll in proportion.
    const int delta = event->angleDelta().y();
    if (delta == 0 || !m_vsbSlide->isEnabled())
        return;
    const int step = m_vsbSlide->singleStep();
    m_vsbSlide->setValue(m_vsbSlide->value() - int(qint64(delta) * step / 120));
}

void CategoryView::ensureTileVisible(int i)
{
    const UnitTile *t = m_tiles.value(i);
    if (!t || t->isHidden())
        return;
    const int top = t->y() - 10;
    const int bottom = t->y() + t->height() + 10;
    const int viewport = m_picframe->height();
    int value = m_vsbSlide->value();
    if (bottom > value + viewport)
        value = bottom - viewport;
    if (top < value)
        value = top;
    m_vsbSlide->setValue(value);
}

void CategoryView::placeFocusMark(QWidget *focused)
{
    if (!focused || tileIndexOf(focused) < 0 || focused == focused->parentWidget()) {
        m_focusMark->hide();
        return;
    }
    const QRect r(focused->mapTo(m_picslide, QPoint(0, 0)), focused->size());
    m_focusMark->setGeometry(r.adjusted(-2, -2, 2, 2));
    m_focusMark->show();
    m_focusMark->raise();
}

void CategoryView::wheelEvent(QWheelEvent *event)
{
    scrollByWheel(event);
    event->accept();
}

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
    if (type == QEvent::FocusIn || type == QEvent::FocusOut)
        placeFocusMark(type == QEvent::FocusIn ? qobject_cast<QWidget *>(watched) : nullptr);
    if (type == QEvent::FocusIn && static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason) {
        // Keyboard focus on a tile out of sight brings it into view; a click
        // does not move the tiles under the pointer.
        const int i = tileIndexOf(watched);
        if (i >= 0 && i < m_shown)
            ensureTileVisible(i);
    }
    const bool isSliderClick =
        type == QEvent::MouseButtonPress && qobject_cast<QSlider *>(watched) != nullptr;
    if (type == QEvent::MouseMove || type == QEvent::Enter || isSliderClick) {
        const int i = tileIndexOf(watched);
        if (i >= 0 && i < m_shown) {
            hoverTile(i);
            UnitTile *t = m_tiles.at(i);
            if (watched == t->chkLimit && t->chkLimit->toolTip().isEmpty())
                t->chkLimit->setToolTip(QStringLiteral(
                    "Will include this unit in your AI profile, otherwise the cavedog default will be used"));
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
    UnitTile *t = m_tiles.value(i);
    if (!t)
        return;
    // The stored values exactly: a slider shows the nearest position only.
    QString weight = m_settings.storedWeight(t->sldUnitWeight->value());
    QString limit = QString::number(t->sldUnitLimit->value());
    if (t->unitIndex >= 0 && t->unitIndex < m_table.size()) {
        weight = m_table.at(t->unitIndex).Weight;
        limit = m_table.at(t->unitIndex).Limit;
    }
    t->txtunitinfo->setText(UnitValues::summaryText(t->unitName, weight, limit, QLocale().decimalPoint().at(0)));
    t->txtunitinfo->setToolTip(weightAboveOne(weight) ? weightAboveOneToolTip() : QString());
}

void CategoryView::store(int i, UnitField field, const QString &value, bool mergeable)
{
    UnitTile *t = m_tiles.value(i);
    if (!t || t->unitIndex < 0)
        return;
    QString error;
    bool ok;
    if (m_filling) {
        // The fill's write-backs store the value read, which changes nothing:
        // only a value the fill itself changes (a unit that the unlock option
        // includes again) is written.
        if (t->unitIndex < m_table.size() && fieldText(m_table.at(t->unitIndex), field) == value)
            return;
        ok = m_history->values().setField(t->unitIndex, t->unitName, field, value, &error);
    } else if (t->unitIndex >= m_table.size() || fieldText(m_table.at(t->unitIndex), field) == value)
        ok = m_history->values().setField(t->unitIndex, t->unitName, field, value, &error);
    else
        ok = m_history->push(SetUnitValuesCommand::single(*m_history, t->unitIndex, field, value, mergeable), &error);
    report(ok, error);
}

void CategoryView::storeBuild(const QList<int> &tiles, int buildMe, const QString &text)
{
    QList<UnitValueChange> changes;
    for (int i : tiles) {
        const int unit = m_tiles.at(i)->unitIndex;
        if (unit >= 0 && unit < m_table.size())
            changes.append(UnitValueChange::of(m_table, unit, UnitField::BuildMe, QString::number(buildMe)));
    }
    if (changes.isEmpty())
        return;
    const BusyCursor busy;
    QString error;
    const bool ok =
        m_history->push(new SetUnitValuesCommand(*m_history, changes, text.arg(changes.size())), &error);
    report(ok, error);
}

// While a tile is filled, its sliders are set to the nearest positions of
// the stored values; the write-back of such a move is the stored text itself.
// Only a move by the user stores a new value.
void CategoryView::limitChanged(int i)
{
    if (UnitTile *t = m_tiles.value(i)) {
        const bool fill = m_filling && t->unitIndex >= 0 && t->unitIndex < m_table.size();
        store(i, UnitField::Limit, fill ? m_table.at(t->unitIndex).Limit : QString::number(t->sldUnitLimit->value()),
            true);
        updateAiValues(i);
    }
}

void CategoryView::weightChanged(int i)
{
    if (UnitTile *t = m_tiles.value(i)) {
        const bool fill = m_filling && t->unitIndex >= 0 && t->unitIndex < m_table.size();
        store(i, UnitField::Weight,
            fill ? m_table.at(t->unitIndex).Weight : m_settings.storedWeight(t->sldUnitWeight->value()), true);
        updateAiValues(i);
    }
}

void CategoryView::buildClicked(int i)
{
    UnitTile *t = m_tiles.value(i);
    if (!t || t->unitIndex < 0)
        return;
    store(i, UnitField::BuildMe, QStringLiteral("1"));
    t->lnBuild->hide();
    t->cirBuild->hide();
}

void CategoryView::dontBuildClicked(int i)
{
    UnitTile *t = m_tiles.value(i);
    if (!t || t->unitIndex < 0)
        return;
    store(i, UnitField::BuildMe, QStringLiteral("0"));
    t->lnBuild->show();
    t->cirBuild->show();
}

void CategoryView::includeClicked(int i)
{
    UnitTile *t = m_tiles.value(i);
    if (!t || t->unitIndex < 0)
        return;
    const bool included = t->chkLimit->isChecked();
    showIncluded(t, included, false); // a locked tile's toggle cannot be clicked
    if (!included)
        hoverTile(i);
    store(i, UnitField::IncludeMe, included ? QStringLiteral("1") : QStringLiteral("0"));
}

void CategoryView::showIncluded(UnitTile *t, bool included, bool locked)
{
    for (QWidget *w : {static_cast<QWidget *>(t->chkBuildThisUnit), static_cast<QWidget *>(t->chkDontBuildThisUnit),
                       static_cast<QWidget *>(t->sldUnitLimit), static_cast<QWidget *>(t->sldUnitWeight),
                       static_cast<QWidget *>(t->txtunitinfo), static_cast<QWidget *>(t->lblUnitMax),
                       static_cast<QWidget *>(t->lblPriority)})
        w->setEnabled(included && !locked);
    t->chkLimit->setText(included ? QStringLiteral("This unit is included")
                                  : QStringLiteral("This unit is not included"));
    t->setCaptionGrey(!included);
    t->shpinclude->setVisible(!included);
    // The Don't Build sign is drawn on included units only.
    const bool cross = included && !t->chkBuildThisUnit->isChecked();
    t->lnBuild->setVisible(cross);
    t->cirBuild->setVisible(cross);
}

void CategoryView::includeReleased(int i)
{
    UnitTile *t = m_tiles.value(i);
    if (!t)
        return;
    t->chkBuildThisUnit->setEnabled(t->chkLimit->isChecked());
    t->chkDontBuildThisUnit->setEnabled(t->chkLimit->isChecked());
}

void CategoryView::pictureDoubleClicked(int i)
{
    UnitTile *t = m_tiles.value(i);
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
    for (int i = 0; i < m_shown; ++i) {
        UnitTile *t = m_tiles.at(i);
        if (t->unitIndex != unit || unit < 0 || unit >= m_table.size())
            continue;
        const UnitRecord &record = m_table.at(unit);
        // The controls take the stored values with their handlers silent:
        // the values are stored already, and nothing is written again.
        const QSignalBlocker blockWeight(t->sldUnitWeight), blockLimit(t->sldUnitLimit);
        const QSignalBlocker blockBuild(t->chkBuildThisUnit), blockDontBuild(t->chkDontBuildThisUnit);
        const QSignalBlocker blockInclude(t->chkLimit);
        setSliderPosition(t->sldUnitWeight, m_settings.weightPosition(record.Weight));
        setSliderPosition(t->sldUnitLimit, limitPosition(record.Limit));
        (record.BuildMe == 0 ? t->chkDontBuildThisUnit : t->chkBuildThisUnit)->setChecked(true);
        const bool included = countsAsIncluded(record, m_settings.unlocked());
        t->chkLimit->setChecked(included);
        showIncluded(t, included, !t->picUnit->isEnabled());
        updateAiValues(i);
    }
}

void CategoryView::setFacts(const QList<UnitFacts> &facts)
{
    m_facts = facts;
    for (int i = 0; i < m_shown; ++i) {
        UnitTile *t = m_tiles.at(i);
        if (t->unitIndex < 0 || t->unitIndex >= m_table.size())
            continue;
        t->setToolTip(tileToolTip(t));
    }
}

QString CategoryView::tileToolTip(const UnitTile *t) const
{
    QStringList lines{t->description};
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
    UnitTile *t = m_tiles.at(i);
    if (buildMe == 0) {
        t->chkDontBuildThisUnit->setChecked(true);
        dontBuildClicked(i);
    } else {
        t->chkBuildThisUnit->setChecked(true);
        buildClicked(i);
    }
}

void CategoryView::syncFirstTileBuild()
{
    UnitTile *t = m_tiles.first();
    if (t->unitIndex < 0)
        return;
    const QString stored = Ini::read(m_history->values().unitInfoPath(), t->unitName, QStringLiteral("BuildMe"));
    // Part of filling the tiles: what the buttons store is what was read.
    m_filling = true;
    if (stored == QLatin1String("1"))
        setBuildButtons(0, 1);
    else if (stored == QLatin1String("0"))
        setBuildButtons(0, 0);
    m_filling = false;
}

// --- building the tiles ----------------------------------------------------------

QPixmap CategoryView::loadPicture(const QString &path)
{
    const QFileInfo info(path);
    const QString folder = info.path();
    if (folder != m_pictureFolder) {
        m_pictureFolder = folder;
        m_pictureNames.clear();
        const QStringList names = QDir(folder).entryList(QDir::Files);
        for (const QString &name : names) {
            const QString key = name.toLower();
            if (!m_pictureNames.contains(key) || name == info.fileName())
                m_pictureNames.insert(key, name);
        }
    }
    const QString actual = m_pictureNames.value(info.fileName().toLower());
    if (actual.isEmpty())
        return QPixmap();
    return QPixmap(folder + QLatin1Char('/') + actual);
}

void CategoryView::createThumbs(const QString &pictureName, int i, const QString &title, int u)
{
    UnitRecord &record = m_table[u];
    UnitTile *t;
    if (i > 0) {
        t = createTile(i);
        m_tiles.append(t);
    } else {
        t = m_tiles.first();
    }
    {
        const QSignalBlocker blockWeight(t->sldUnitWeight);
        const QSignalBlocker blockLimit(t->sldUnitLimit);
        t->sldUnitWeight->setRange(0, m_settings.weightSliderMaximum());
        t->sldUnitLimit->setRange(0, m_settings.LimitMax);
    }
    if (!title.isEmpty())
        t->setCaption(record.Name);
    t->show();
    t->sldUnitWeight->show();

    const QPixmap picture = loadPicture(pictureName);
    t->picUnit->setPicture(picture);
    // Whether the unit has a picture is the table's one rule (noted when the
    // table was built), so that the tiles, the unit table and the export
    // agree; a picture that cannot be shown leaves an empty picture box.
    t->hasPicture = !record.NoPicture;
    const bool locked = !t->hasPicture && !m_settings.unlocked();
    const QList<QWidget *> controls = {t->lblUnitMax, t->lblPriority, t->sldUnitLimit, t->sldUnitWeight,
                                       t->chkBuildThisUnit, t->chkDontBuildThisUnit, t->chkLimit, t->txtunitinfo};
    t->picUnit->show();
    t->picUnit->setEnabled(!locked);
    for (QWidget *w : controls) {
        w->show();
        w->setEnabled(!locked);
    }

    t->unitIndex = u;
    t->unitName = record.UnitName;
    t->description = record.Description;
    t->lockReason = locked ? lockedReason() : QString();
    t->setToolTip(tileToolTip(t));
    m_shown = std::max(m_shown, i + 1);

    if (record.Weight.isEmpty())
        record.Weight = QStringLiteral("0");
    setSliderPosition(t->sldUnitWeight, m_settings.weightPosition(record.Weight));
    if (record.Limit.isEmpty())
        record.Limit = QStringLiteral("0");
    setSliderPosition(t->sldUnitLimit, limitPosition(record.Limit));

    // Include state. A locked unit counts as not included, derived from its
    // missing picture: nothing is written for it, so that what the export
    // takes never depends on which categories were shown. With the unlock
    // option at 1 every unit shown is included, and that is stored.
    if (locked) {
        t->chkLimit->setChecked(false);
        showIncluded(t, false, true);
        hoverTile(i);
    } else {
        t->chkLimit->setChecked(record.IncludeMe == 1 || m_settings.Override == 1);
        includeClicked(i);
    }
    setBuildButtons(i, record.BuildMe);
    if (!t->hasPicture || !t->chkLimit->isChecked()) {
        t->cirBuild->hide();
        t->lnBuild->hide();
    }
    updateAiValues(i);
}

int CategoryView::chooseCategory(const QString &race, const QString &category)
{
    emit loadingText(QStringLiteral("Loading Thumbnails..."));
    emit progress(0, int(m_table.size()));
    UnitTile *first = m_tiles.first();
    first->setCaption(QString());
    first->picUnit->setPicture(QPixmap());
    unloadFrames();
    m_pictureFolder.clear();
    // Filling the tiles stores nothing but what the unlock option changes;
    // that reaches the unit database file once, when all tiles are built.
    const FolderLock lock = FolderLock::forFileIn(m_history->values().unitInfoPath());
    m_sharedNames.clear();
    QSet<QString> names;
    for (const UnitRecord &r : std::as_const(m_table)) {
        if (r.UnitName.isEmpty() || r.FbiPath.isEmpty())
            continue;
        const QString folded = r.UnitName.toLower();
        if (names.contains(folded))
            m_sharedNames.insert(folded);
        else
            names.insert(folded);
    }
    IniBatch batch;
    m_filling = true;
    int k = 0;
    for (int u = 0; u < m_table.size(); ++u) {
        const UnitRecord &record = m_table.at(u);
        if (record.FbiPath.isEmpty() || !isShownIn(record, race, category))
            continue;
        createThumbs(record.PicturePath, k, record.UnitName, u);
        ++k;
        emit progress(u, int(m_table.size()));
    }
    m_filling = false;
    QString error;
    report(batch.commit(&error), error);
    emit progress(int(m_table.size()), int(m_table.size()));
    m_pictureFolder.clear();
    m_pictureNames.clear();
    return k;
}

void CategoryView::unloadFrames()
{
    for (int i = int(m_tiles.size()) - 1; i >= 1; --i) {
        UnitTile *t = m_tiles.takeLast();
        t->hide();
        t->deleteLater(); // a tile's own context menu may still be on the stack
    }
    UnitTile *first = m_tiles.first();
    first->hide();
    first->unitIndex = -1;
    first->unitName.clear();
    first->setEmphasis(false);
    m_shown = 0;
    m_shape1->hide();
    m_focusMark->hide();
}

QList<int> CategoryView::shownUnits() const
{
    QList<int> units;
    for (int i = 0; i < m_shown; ++i)
        units.append(m_tiles.at(i)->unitIndex);
    return units;
}

// --- hover and context menu -------------------------------------------------------------

void CategoryView::hideHoverFrame()
{
    m_shape1->hide();
    m_tiles.first()->setEmphasis(false);
}

void CategoryView::hoverTile(int i)
{
    UnitTile *t = m_tiles.value(i);
    if (!t)
        return;
    const QString caption = t->caption();
    const QString description = t->description;
    const QString notes = unitNotes(t->unitIndex);
    const QString extra = notes.isEmpty() ? QString() : QStringLiteral("  |  ") + notes;
    const QString header = m_categoryTitle + QLatin1String(" - ") + caption + QLatin1String(" (") + description
                           + QLatin1Char(')');
    if (!t->shpinclude->isHidden()) {
        m_shape1->hide();
        emit statusChanged(description + QLatin1String("- Not Included")
                           + (t->lockReason.isEmpty() ? QString() : QLatin1String(" - ") + t->lockReason) + extra);
        emit headerChanged(header + QLatin1String(" - NOT INCLUDED"), QColor(255, 0, 0));
        t->setEmphasis(false);
        return;
    }
    for (int k = 0; k < m_tiles.size(); ++k)
        m_tiles.at(k)->setEmphasis(k == i);
    m_shape1->show();
    m_shape1->lower();
    emit headerChanged(header, QColor(220, 220, 220));
    emit statusChanged(description + extra);
    m_shape1->move(t->x() - 4, t->y() - 4);
}

void CategoryView::openContextMenu(int i, const QPoint &globalPos)
{
    UnitTile *t = m_tiles.value(i);
    if (!t)
        return;
    delete m_popup;
    PictureIndex = i;
    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("options"));
    QAction *move = m_popup->addAction(QStringLiteral("&Move this unit to a different category"));
    move->setObjectName(QStringLiteral("mnuMove"));
    QAction *exportPic = m_popup->addAction(QStringLiteral("&Export Unit Pic "));
    exportPic->setObjectName(QStringLiteral("mnuExport"));
    exportPic->setEnabled(t->chkLimit->isEnabled() && exportPicture);
    const int unit = t->unitIndex;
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

QImage CategoryView::pictureAreaImage(int i) const
{
    const UnitTile *t = m_tiles.value(i);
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
    const int s = m_vsbSlide->sizeHint().width();
    const int needed = kSurfaceLeft + TileGrid::tilePosition(0, 1).x() + TileGrid::kTileWidth + 10;
    const bool sideways = m_shown > 0 && width() - s < needed;
    const int h = sideways ? m_hsbSlide->sizeHint().height() : 0;
    m_picframe->setGeometry(0, 0, width(), std::max(0, height() - h));
    m_vsbSlide->setGeometry(m_picframe->width() - s, 0, s, m_picframe->height());
    m_hsbSlide->setVisible(sideways);
    if (sideways) {
        m_hsbSlide->setGeometry(0, m_picframe->height(), std::max(0, width() - s), h);
        m_hsbSlide->setRange(0, needed - (width() - s));
        m_hsbSlide->setPageStep(std::max(1, width() - s));
        m_hsbSlide->raise();
    } else {
        m_hsbSlide->setValue(0);
    }
    const int c = TileGrid::columns(m_picframe->width(), s);
    for (int i = 0; i < m_shown; ++i)
        m_tiles.at(i)->move(TileGrid::tilePosition(i, c));
    const int surfaceHeight = TileGrid::surfaceHeight(m_shown, c);
    m_picslide->resize(TileGrid::surfaceWidth(c), surfaceHeight);
    const int maximum = TileGrid::scrollMaximum(surfaceHeight, m_picframe->height());
    m_vsbSlide->setRange(0, maximum);
    // Disabled only when the tiles take less than the viewport's height.
    m_vsbSlide->setEnabled(surfaceHeight >= m_picframe->height());
    m_vsbSlide->setSingleStep(TileGrid::kTileHeight + 10);
    m_vsbSlide->setPageStep(std::max(1, m_picframe->height()));
    m_vsbSlide->raise();
    m_picslide->move(kSurfaceLeft - m_hsbSlide->value(), -m_vsbSlide->value());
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
    for (int i = 0; i < m_shown; ++i) {
        if (m_tiles.at(i)->picUnit->isEnabled()) // not locked
            tiles.append(i);
    }
    storeBuild(tiles, 1, QStringLiteral("Build all (%1 units)"));
}

void CategoryView::buildNoneDisplayed()
{
    QList<int> tiles;
    for (int i = 0; i < m_shown; ++i)
        tiles.append(i);
    storeBuild(tiles, 0, QStringLiteral("Don't Build all (%1 units)"));
}

} // namespace Tactiko
