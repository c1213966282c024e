// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/core/tilerules.h"
#include "editor/core/undohistory.h"
#include "editor/core/unitvalues.h"
#include "unitdb/core/unitfacts.h"
#include "unitdb/core/unitrecord.h"

#include <QCache>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QWidget>

#include <functional>

class QScrollBar;
class QWheelEvent;

namespace Tactiko {

class UndoHistory;
class UnitTile;

/// The tile view: every unit of one race and category as a tile, in columns,
/// scrolled vertically. Each edit on a tile is written through at once to the
/// unit table and the unit database file.
///
/// Only the tiles that can be seen, and a row either side, exist as widgets;
/// they are reused for other units as the view scrolls. Everything a tile
/// shows is taken from the unit's record (by the tile rules) whenever a tile
/// is bound to it, so binding writes nothing. Positions ("tile i") count the
/// units shown, in table order, whether or not their tile is built.
class CategoryView : public QWidget
{
    Q_OBJECT
public:
    CategoryView(UnitTable &table, const DataFolder &data, QWidget *parent = nullptr);
    ~CategoryView() override;

    /// The tile settings; the main window reads them from the settings store
    /// at each category selection.
    void setSettings(const TileSettings &settings) { m_rules.setSettings(settings); }
    const TileSettings &settings() const { return m_rules.settings(); }
    /// The rules the tiles apply to the units' records.
    const TileRules &rules() const { return m_rules; }
    /// The name of the selected category, used in the hover texts.
    void setCategoryTitle(const QString &title) { m_categoryTitle = title; }

    /// Shows the units of `race` and `category`; returns how many. Stores
    /// only what the unlock option changes (IncludeMe 1 for every unit shown
    /// when "OverrideUnselectable" is 1), once for all of them.
    int chooseCategory(const QString &race, const QString &category);
    /// Removes all tiles.
    void unloadFrames();

    /// The number of units shown.
    int tileCount() const { return int(m_units.size()); }
    /// The tile of position i, built there if it was not (it is then reused
    /// once it has been out of sight for a while); null for no such position.
    UnitTile *tile(int i);
    /// The tile of position i when it is built, else null.
    UnitTile *builtTile(int i) const { return m_bound.value(i); }
    /// The tiles that exist as widgets, bound or waiting for reuse.
    int builtTileCount() const { return int(m_pool.size()); }
    /// The table positions of the units shown, in tile order.
    QList<int> shownUnits() const { return m_units; }

    /// The hover handler: makes tile i the hovered tile.
    void hoverTile(int i);
    /// Hides the hover rectangle and clears tile 0's caption emphasis, as a
    /// new category selection does.
    void hideHoverFrame();
    /// Hides the hover rectangle only, as a resize of the main window does.
    void hideHoverRectangle() { m_hoverFrame->hide(); }
    QWidget *hoverFrame() const { return m_hoverFrame; }
    /// The mark drawn around the tile control that holds the keyboard focus.
    QWidget *focusMark() const { return m_focusMark; }

    // The values' handlers of tile i, as the controls run them.
    void limitChanged(int i);
    void weightChanged(int i);
    void buildClicked(int i);
    void dontBuildClicked(int i);
    void includeClicked(int i);
    void includeReleased(int i);
    void pictureDoubleClicked(int i);
    void updateAiValues(int i);

    /// Sets tile 0's build buttons once more from the stored "BuildMe".
    void syncFirstTileBuild();

    /// The history that the tiles' edits go into as steps. Its UnitChanges
    /// signal is where the tiles announce their changes and hear those made
    /// elsewhere (the unit table window, an undo): a unit changed elsewhere is
    /// shown on its tile at once, without writing anything. Until one is
    /// set, the view keeps a history of its own.
    void setHistory(UndoHistory *history);
    UndoHistory *history() const { return m_history; }
    /// Shows the stored values of the unit at table position `unit` on its
    /// tile, if it is shown.
    void showStoredValues(int unit);

    /// The facts of the units' files, by table position: the hover texts and
    /// tooltips then give each unit's costs and hit points.
    void setFacts(const QList<UnitFacts> &facts);
    /// Shows a tile's include state: its controls enabled only when the unit
    /// is included and not locked, its caption, the not-included overlay and
    /// the Don't Build sign.
    void showIncluded(UnitTile *t, bool included, bool locked);
    /// A tile's tooltip: the description, the unit's numbers and why it is locked.
    QString tileToolTip(const UnitTile *t) const;
    /// What the hover text and tooltip add to a unit's description: its
    /// costs and hit points when known, and a note when another unit file
    /// declares the same UnitName. "" when there is nothing to add.
    QString unitNotes(int unit) const;

    /// The bulk commands over the tiles on display.
    void buildAllDisplayed();
    void buildNoneDisplayed();

    /// Lays the tiles out for the current size.
    void layoutTiles();
    QScrollBar *scrollBar() const { return m_verticalScrollBar; }
    /// The sideways scroll bar, shown while the view is narrower than a tile.
    QScrollBar *horizontalScrollBar() const { return m_horizontalScrollBar; }
    /// Scrolls so that tile i shows whole (or its top, in a low view).
    void ensureTileVisible(int i);
    QWidget *surface() const { return m_surface; }

    /// The image of tile i's picture area (the picture on the area's
    /// background, without the marks drawn over it); null without a tile.
    QImage pictureAreaImage(int i);

    /// The picture export of the context menu; the item is disabled while
    /// none is set.
    std::function<void(int tile)> exportPicture;
    /// The context menu of the last right-click (for tests), and its tile.
    QMenu *contextMenu() const { return m_popup; }
    int contextMenuTile = -1;
    /// Opens the context menu of tile i's picture at a global position.
    void openContextMenu(int i, const QPoint &globalPos);

signals:
    /// The header line and status text of the hovered tile.
    void headerChanged(const QString &text, const QColor &color);
    void statusChanged(const QString &text);
    /// "Move this unit to a different category" for the unit at table position.
    void moveRequested(int unitIndex);
    /// The tiles being built: the status text and the progress over the table.
    void loadingText(const QString &text);
    void progress(int value, int maximum);
    /// A value was written through to the unit database file (or tried to).
    void valuesWritten();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void scrollByWheel(const QWheelEvent *event);
    void placeFocusMark(QWidget *focused);
    UnitTile *createTile();
    /// Builds the tiles of the rows in sight and a row either side, reusing
    /// tiles that have gone out of sight.
    void updateBuiltTiles();
    UnitTile *takeFreeTile(int first, int last);
    void bindTile(UnitTile *t, int i);
    void releaseTile(UnitTile *t);
    bool isPinned(const UnitTile *t) const;
    const UnitRecord *recordAt(int i) const;
    void setSign(int i, bool shown);
    void setEmphasised(int i);
    void setBuildButtons(int i, int buildMe);
    /// The controls of a tile that Tab moves through, in order.
    static QList<QWidget *> tabControls(const UnitTile *t);
    bool focusTile(int i, bool first, Qt::FocusReason reason);
    void focusEntered(QWidget *old, QWidget *now);
    /// Writes a field of tile i's unit: as a step of the history, or, while
    /// the tiles are built or when the value is unchanged, directly.
    void store(int i, UnitField field, const QString &value, bool mergeable = false);
    /// One step setting BuildMe of the units of tiles `tiles`.
    void storeBuild(const QList<int> &tiles, int buildMe, const QString &text);
    void report(bool ok, const QString &error);
    QPixmap picture(int unit);
    int tileIndexOf(QObject *object) const;

    UnitTable &m_table;
    UndoHistory *m_ownHistory;
    QPointer<UndoHistory> m_history;
    TileRules m_rules;
    QString m_categoryTitle;
    QWidget *m_viewport;
    QWidget *m_surface;
    QScrollBar *m_verticalScrollBar;
    QScrollBar *m_horizontalScrollBar;
    QWidget *m_hoverFrame;
    QWidget *m_focusMark = nullptr;
    int m_columns = 1;

    // The units shown (table positions, in tile order) and the reverse.
    QList<int> m_units;
    QHash<int, int> m_positionOfUnit;
    // Every tile widget, those bound to a position, and those free.
    QList<UnitTile *> m_pool;
    QHash<int, UnitTile *> m_bound;
    QList<UnitTile *> m_free;
    bool m_updating = false;

    // What a tile shows beyond its unit's record, by position: the Don't
    // Build sign once a handler has set it, the include toggle's tooltip once
    // hovered, and the caption emphasis of the hovered tile.
    QHash<int, bool> m_sign;
    QSet<int> m_includeTipShown;
    int m_emphasised = -1;
    // The reason of the last focus given to a tile control.
    Qt::FocusReason m_focusInReason = Qt::OtherFocusReason;

    QPointer<QMenu> m_popup;
    // The converted pictures' files, looked up once per category, and the
    // pictures decoded for it, by table position.
    PictureLookup m_pictureFiles;
    QCache<int, QPixmap> m_pictures;
    bool m_failureShown = false;
    QList<UnitFacts> m_facts;
    QSet<QString> m_sharedNames; // folded UnitNames that more than one unit file declares
    bool m_filling = false; // a category is being opened; what it stores is no step
};

} // namespace Tactiko
