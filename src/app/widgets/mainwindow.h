// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mainactions.h"
#include "common/datafolder.h"
#include "editor/core/unitvalues.h"
#include "unitdb/core/unitrecord.h"

#include <QMainWindow>
#include <QPointer>

class QComboBox;
class QLabel;
class QProgressBar;
class QTextEdit;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;
class QAction;
class QMenu;

#include <functional>

namespace Tactiko {

class CategoryView;
class FirstRunPanel;
class ProfileCommands;
struct ExportContext;
class HeaderStrip;
class MainWindow;
class Shell;
class SplashWindow;
class SplitterBar;
class UnitChanges;
class UnitFactsLoader;
class UnitTableWindow;

/// Commands of other subsystems that the main window routes to; an empty one
/// does nothing.
struct MainWindowCommands
{
    std::function<void(MainWindow &)> exportAiText;         // "&Save .txt file"
    std::function<void(MainWindow &)> exportAiArchive;      // "Export AI as &Archive..."
    std::function<void(MainWindow &)> aiPropertiesModeless; // View, "&A.I. Properties"
    std::function<void(MainWindow &)> startDemo;            // "Try the demo units" (else a demo process)
};

/// The main window: race list, category list, header strip, status bar and
/// the tile view. Created by the Shell, which also restarts it. Its parts:
/// the actions of its menus and toolbars (MainActions), the profile commands
/// (ProfileCommands) and the remembered window state (WindowState); the
/// window itself builds the widgets and walks the races and categories.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(Shell &shell);
    ~MainWindow() override;

    /// True while the window is in normal use: closing it then ends the
    /// program. A restart sets it to false first.
    bool quitsOnClose = false;

    /// The start-up sequence: chooser, splash, unit table, race list, prompts
    /// and caption. The window is shown at its end.
    void startUp();
    /// Prepares the units folder, builds the unit table and fills the race list.
    void loadUnitTable();
    /// The race choice: lists the chosen race's categories and opens the first.
    void raceChosen();
    /// Opens the category at `row` of the category list, as a click does.
    void categoryClicked(int row);
    /// Moves the unit at table position `unitIndex` to a category the user
    /// picks or types.
    void moveUnit(int unitIndex);
    /// Opens the current category again, after a unit moved in or out of it.
    void reopenCategory();
    /// "Undo History": opens (or brings forward) the history window.
    void showUndoHistory();
    QAction *undoAction() const { return m_actions.undo; }
    QAction *redoAction() const { return m_actions.redo; }
    /// Lays the window out (the resize rules).
    void doLayout();
    /// The tile settings from the settings store.
    static TileSettings tileSettings();
    /// The commands routed to other subsystems.
    MainWindowCommands &commands() { return m_commands; }
    /// The menus' and toolbars' actions, by name.
    const MainActions &actions() const { return m_actions; }
    ProfileCommands &profiles() { return *m_profiles; }

    /// The AI properties dialog, modal or not; its OK refreshes the profile
    /// list and the Save command.
    void showAiProperties(bool modal);
    /// "&Save .txt file": writes the AI text file.
    void exportAiText();
    /// "Export AI as &Archive...": writes the AI text into a game archive.
    void exportAiArchive();
    /// The options dialog; a changed slider maximum rebuilds the tiles.
    void showOptions();

    // The profile commands most used from outside (see ProfileCommands).
    void loadProfileFromMenu(int index);
    void saveProfile();
    void saveProfileAs();
    /// Exit with unsaved values asks Save / Discard / Cancel; false on
    /// Cancel (or a failed save), when the program is to go on.
    bool maySaveBeforeExit();
    void updateModifiedMark();
    QMenu *profileMenu() const { return m_actions.profileMenu; }

    /// "Maps and AI Profiles...": the maps of the game folder and their AI profiles.
    void openMaps();
    /// Opens the race and category of `unit` (its UnitName without ";").
    void showUnitTile(const QString &unit);

    /// The part of the exit paths that runs before the program ends.
    void releaseForExit();

    /// Status panel 1 tells what a command wrote, for a few seconds.
    void showWritten(const QString &text);
    /// "All Units": opens (or brings forward) the unit table window.
    void showAllUnits();
    /// The unit table window, once opened.
    UnitTableWindow *unitTableWindow() const { return m_unitTable; }

    Shell &shell() { return m_shell; }
    CategoryView *categoryView() const { return m_view; }
    /// The tile area's first-run panel (with no units), or null.
    QWidget *firstRunPanel() const;
    QComboBox *raceList() const { return m_raceList; }
    QTreeWidget *categoryList() const { return m_categoryList; }
    QStringList categoryNames() const;
    QString currentRace() const;
    QAction *saveAiAction() const { return m_actions.saveButtonState; }
    QLabel *statusPanel(int panel) const { return panel == 1 ? m_statusText : m_statusCount; }
    HeaderStrip *headerStrip() const { return m_headerStrip; }
    SplitterBar *splitter() const { return m_splitter; }
    int splitterLeftTwips() const { return m_splitterLeft; }
    /// The window's outer size, in twips.
    QSize outerSizeTwips() const;
    /// The last splash window's progress calls, as (value, maximum).
    const QList<QPair<int, int>> &splashProgress() const { return m_splashProgress; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void buildWidgets();
    void buildTileView();
    void connectActions();
    // The window as the user left it: geometry, splitter, race, category and
    // the tiles' scroll position.
    bool restoreWindowState();
    void openRememberedCategory();
    void restoreTileScroll();
    void saveWindowState();
    void saveAllUnitsState(bool open);
    /// With no units, the tile area tells what to do next.
    void showFirstRunPanel(bool show);
    void runUnitExtraction();
    void startDemo();
    void showHelpGuide();
    void showAbout();
    /// Runs an export over the window's units, races and categories.
    void runExport(const std::function<void(ExportContext &)> &exportCommand);
    void splitterDragged(int x);
    void showHoverStatus(const QString &text);

    Shell &m_shell;
    MainActions m_actions;
    MainWindowCommands m_commands;
    ProfileCommands *m_profiles = nullptr;
    QWidget *m_central = nullptr;
    QWidget *m_topStrip = nullptr;
    QWidget *m_toolRow = nullptr;    // the profile and main toolbars
    QWidget *m_raceRow = nullptr;    // the race list and the build toolbar
    QComboBox *m_raceList = nullptr;
    HeaderStrip *m_headerStrip = nullptr;
    QWidget *m_leftPanel = nullptr;
    QLabel *m_categoryTitle = nullptr;
    QTreeWidget *m_categoryList = nullptr;
    QProgressBar *m_categoryProgress = nullptr;
    QTextEdit *m_hiddenText = nullptr; // kept hidden, emptied as the window closes
    SplitterBar *m_splitter = nullptr;
    QWidget *m_tileArea = nullptr;
    CategoryView *m_view = nullptr;
    UnitChanges *m_unitChanges = nullptr; // the tiles and the unit table window hear each other's edits here
    QPointer<QWidget> m_undoWindow;
    UnitTableWindow *m_unitTable = nullptr; // a child: it ends with the window
    UnitFactsLoader *m_factsLoader = nullptr; // the units' facts for the tiles' hover texts
    QLabel *m_statusText = nullptr;
    QLabel *m_statusCount = nullptr;
    QPointer<SplashWindow> m_splash;
    QList<QPair<int, int>> m_splashProgress;
    int m_splitterLeft = 0;
    bool m_closed = false;
    bool m_stateSaved = false;
    FirstRunPanel *m_firstRun = nullptr;
    QTimer *m_messageTimer = nullptr;
    QString m_hoverStatus;
};

} // namespace Tactiko
