#pragma once

#include "editor/core/tilerules.h"
#include "editor/core/undohistory.h"
#include "editor/core/unitvalues.h"
#include "unitdb/core/unitfacts.h"
#include "unitdb/core/unitrecord.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMenu>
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

    /// Builds the tiles of `race` and `category`; returns the number of tiles.
    int chooseCategory(const QString &race, const QString &category);
    /// Removes all tiles but tile 0 and hides tile 0.
    void unloadFrames();

    int tileCount() const { return m_shown; }
    UnitTile *tile(int i) const { return i >= 0 && i < m_shown ? m_tiles.at(i) : nullptr; }
    /// The table positions of the units shown, in tile order.
    QList<int> shownUnits() const;

    /// The hover handler: makes tile i the hovered tile.
    void hoverTile(int i);
    /// Hides the hover rectangle and clears tile 0's caption emphasis, as a
    /// new category selection does.
    void hideHoverFrame();
    /// Hides the hover rectangle only, as a resize of the main window does.
    void hideHoverRectangle() { m_shape1->hide(); }
    QWidget *hoverFrame() const { return m_shape1; }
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
    /// tile, if it has one on display.
    void showStoredValues(int unit);

    /// The facts of the units' files, by table position: the hover texts and
    /// tooltips then give each unit's costs and hit points.
    void setFacts(const QList<UnitFacts> &facts);
    /// What the hover text and tooltip add to a unit's description: its
    /// costs and hit points when known, and a note when another unit file
    /// declares the same UnitName. "" when there is nothing to add.
    /// Shows a tile's include state: its controls enabled only when the unit
    /// is included and not locked, its caption, the not-included overlay and
    /// the Don't Build sign.
    void showIncluded(UnitTile *t, bool included, bool locked);
    /// A tile's tooltip: the description, the unit's numbers and why it is locked.
    QString tileToolTip(const UnitTile *t) const;
    QString unitNotes(int unit) const;

    /// The bulk commands over the tiles on display.
    void buildAllDisplayed();
    void buildNoneDisplayed();

    /// Lays the tiles out for the current size.
    void layoutTiles();
    QScrollBar *scrollBar() const { return m_vsbSlide; }
    /// The sideways scroll bar, shown while the view is narrower than a tile.
    QScrollBar *horizontalScrollBar() const { return m_hsbSlide; }
    /// Scrolls so that tile i shows whole (or its top, in a low view).
    void ensureTileVisible(int i);
    QWidget *surface() const { return m_picslide; }

    /// The image of tile i's picture area (the picture on the area's
    /// background, without the marks drawn over it); null without a tile.
    QImage pictureAreaImage(int i) const;

    /// The picture export of the context menu; the item is disabled while
    /// none is set.
    std::function<void(int tile)> exportPicture;
    /// The context menu of the last right-click (for tests), and its tile.
    QMenu *contextMenu() const { return m_popup; }
    int PictureIndex = -1;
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

private:
    void scrollByWheel(const QWheelEvent *event);
    void placeFocusMark(QWidget *focused);
    UnitTile *createTile(int i);
    void createThumbs(const QString &pictureName, int i, const QString &title, int u);
    void applyIncludeState(int i);
    void setBuildButtons(int i, int buildMe);
    /// Writes a field of tile i's unit: as a step of the history, or, while
    /// the tiles are built or when the value is unchanged, directly.
    void store(int i, UnitField field, const QString &value, bool mergeable = false);
    /// One step setting BuildMe of the units of tiles `tiles`.
    void storeBuild(const QList<int> &tiles, int buildMe, const QString &text);
    void report(bool ok, const QString &error);
    QPixmap loadPicture(const QString &picturePath);
    int tileIndexOf(QObject *object) const;

    UnitTable &m_table;
    UndoHistory *m_ownHistory;
    QPointer<UndoHistory> m_history;
    TileRules m_rules;
    QString m_categoryTitle;
    QWidget *m_picframe;
    QWidget *m_picslide;
    QScrollBar *m_vsbSlide;
    QScrollBar *m_hsbSlide;
    QWidget *m_shape1;
    QWidget *m_focusMark = nullptr;
    QList<UnitTile *> m_tiles;
    int m_shown = 0;
    QPointer<QMenu> m_popup;
    // The converted pictures' files, looked up once per category.
    PictureLookup m_pictureFiles;
    bool m_failureShown = false;
    QList<UnitFacts> m_facts;
    QSet<QString> m_sharedNames; // folded UnitNames that more than one unit file declares
    bool m_filling = false; // tiles are being built; they store their own values
};

} // namespace Tactiko
