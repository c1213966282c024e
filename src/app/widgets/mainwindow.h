#pragma once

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
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QAction;
class QMenu;
class QKeySequence;

#include <functional>

namespace Tactiko {

class CategoryView;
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
/// the tile view. Created by the Shell, which also restarts it.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(Shell &shell);
    ~MainWindow() override;

    /// True while the window is in normal use: closing it then ends the
    /// program. A restart sets it to false first.
    bool UnloadMe = false;

    /// The start-up sequence: chooser, splash, unit table, race list, prompts
    /// and caption. The window is shown at its end.
    void startUp();
    /// Prepares the units folder, builds the unit table and fills the race list.
    void LoadForm();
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
    QAction *undoAction() const { return m_undo; }
    QAction *redoAction() const { return m_redo; }
    /// Lays the window out (the resize rules).
    void doLayout();
    /// The tile settings from the settings store.
    static TileSettings LoadSettings();
    /// The commands routed to other subsystems.
    MainWindowCommands &commands() { return m_commands; }
    /// Main toolbar: a click on the button at `position` (1-based, separators
    /// counted), and a drop-down entry by its key.
    void toolbar2Click(int position);
    void toolbar2Menu(const QString &key);

    /// The AI properties dialog, modal or not; its OK refreshes the profile
    /// list and the Save command.
    void showAiProperties(bool modal);
    /// "&Save .txt file": writes the AI text file.
    void exportAiText();
    /// "Export AI as &Archive...": writes the AI text into a game archive.
    void exportAiArchive();
    /// Imports an AI text file's weights as the new unit database, then restarts.
    void importTextAi();
    /// The options dialog; a changed slider maximum rebuilds the tiles.
    void showOptions();

    // Profile commands.
    /// Enables Save and Save AI and names the current profile in the title,
    /// the Save item and the drop-down.
    void CheckSaveMenu();
    void PopulateAIList();
    void loadProfileFromMenu(int index);
    void saveProfile();
    void saveProfileAs();
    void newProfile();
    void openProfileManager();
    /// "Compare...": the differences of two sets of unit values.
    void openCompare();
    /// "Maps and AI Profiles...": the maps of the game folder and their AI profiles.
    void openMaps();
    /// Opens the race and category of `unit` (its UnitName without ";").
    void showUnitTile(const QString &unit);
    void exportProfile();
    void importProfile();
    QMenu *profileMenu() const { return m_profileMenu; }

    /// The part of the exit paths that runs before the program ends.
    void releaseForExit();

    /// True while the unit database file differs from the current profile's
    /// file; the title then ends in " *".
    bool unitDatabaseDiffers() const;
    void updateModifiedMark();
    /// Exit with unsaved values asks Save / Discard / Cancel; false on
    /// Cancel (or a failed save), when the program is to go on.
    bool maySaveBeforeExit();
    /// Status panel 1 tells what a command wrote, for a few seconds.
    void showWritten(const QString &text);
    /// "All Units": opens (or brings forward) the unit table window.
    void showAllUnits();
    /// The unit table window, once opened.
    UnitTableWindow *unitTableWindow() const { return m_unitTable; }

    Shell &shell() { return m_shell; }
    CategoryView *categoryView() const { return m_view; }
    /// The tile area's first-run panel (with no units), or null.
    QWidget *firstRunPanel() const { return m_firstRun; }
    QComboBox *raceList() const { return m_list1; }
    QTreeWidget *categoryList() const { return m_listView1; }
    QStringList categoryNames() const;
    QString currentRace() const;
    QAction *saveAiAction() const { return m_saveAi; }
    QLabel *statusPanel(int panel) const { return panel == 1 ? m_panel1 : m_panel2; }
    HeaderStrip *headerStrip() const { return m_picture1; }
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
    // The window as the user left it: geometry, splitter, race, category and
    // the tiles' scroll position, kept in the settings store.
    bool restoreWindowState();
    /// With no units, the tile area tells what to do next.
    void showFirstRunPanel(bool show);
    void openRememberedCategory();
    void restoreTileScroll();
    void saveWindowState();
    void saveAllUnitsState(bool open);
    void markCurrentProfile();
    void buildWidgets();
    void buildMenus();
    void buildToolbars();
    QAction *addMenuItem(QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut);
    void runCommand(const std::function<void(MainWindow &)> &command);
    /// Runs an export over the window's units, races and categories.
    void runExport(const std::function<void(ExportContext &)> &exportCommand);
    void splitterDragged(int x);
    void showHoverStatus(const QString &text);

    Shell &m_shell;
    QWidget *m_central = nullptr;
    QWidget *m_pictools = nullptr;
    QWidget *m_frame2 = nullptr;
    QWidget *m_frame1 = nullptr;
    QToolBar *m_toolbar1 = nullptr;
    QToolBar *m_toolbar2 = nullptr;
    QToolBar *m_toolbar3 = nullptr;
    QAction *m_saveAi = nullptr;
    QAction *m_mnusave = nullptr;
    QAction *m_mnusavetxt = nullptr;
    QAction *m_mnusaveufo = nullptr;
    QAction *m_mnuproperties = nullptr;
    QMenu *m_profileMenu = nullptr;
    MainWindowCommands m_commands;
    QAction *m_buildAll = nullptr;
    QAction *m_buildNone = nullptr;
    QComboBox *m_list1 = nullptr;
    HeaderStrip *m_picture1 = nullptr;
    QWidget *m_picUnitCat = nullptr;
    QLabel *m_label1 = nullptr;
    QTreeWidget *m_listView1 = nullptr;
    QProgressBar *m_progressBar1 = nullptr;
    QTextEdit *m_text1 = nullptr;
    SplitterBar *m_splitter = nullptr;
    QWidget *m_client = nullptr;
    CategoryView *m_view = nullptr;
    UnitChanges *m_unitChanges = nullptr; // the tiles and the unit table window hear each other's edits here
    QAction *m_undo = nullptr;
    QAction *m_redo = nullptr;
    QPointer<QWidget> m_undoWindow;
    UnitTableWindow *m_unitTable = nullptr; // a child: it ends with the window
    UnitFactsLoader *m_factsLoader = nullptr; // the units' facts for the tiles' hover texts
    QLabel *m_panel1 = nullptr;
    QLabel *m_panel2 = nullptr;
    QPointer<SplashWindow> m_splash;
    QList<QPair<int, int>> m_splashProgress;
    int m_splitterLeft = 0;
    bool m_closed = false;
    bool m_stateSaved = false;
    bool m_modified = false;
    QTimer *m_markTimer = nullptr;
    QWidget *m_firstRun = nullptr;
    QTimer *m_messageTimer = nullptr;
    QString m_hoverStatus;
};

} // namespace Tactiko
