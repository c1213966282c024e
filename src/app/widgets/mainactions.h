// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class QToolButton;
class QUndoStack;
class QWidget;

namespace Tactiko {

/// Every command of the main window's menus and toolbars, held by name. The
/// menu items keep their object names ("mnunew", "mnusave", ...) and the
/// toolbar buttons theirs ("Toolbar2Button5", ...): tests and the help guide
/// use them as handles. A toolbar button and its menu item trigger the same
/// action; the window connects each action to its command once.
struct MainActions
{
    // File
    QAction *newProfile = nullptr;
    QAction *saveProfile = nullptr;
    QAction *saveProfileAs = nullptr; // hidden; the profile manager adds profiles
    QAction *exportAiText = nullptr;
    QAction *exportAiArchive = nullptr;
    QAction *importAiText = nullptr;
    QAction *openAiFile = nullptr; // an AI file the player has, in a window of its own
    QAction *exit = nullptr; // writes "showload" = "1" first

    // Edit
    QAction *undo = nullptr;
    QAction *redo = nullptr;
    QAction *loadUnits = nullptr;
    QAction *importProfile = nullptr;
    QAction *exportProfile = nullptr;
    QAction *importAiTextHidden = nullptr; // the Edit menu's hidden text import

    // View
    QAction *aiProperties = nullptr; // modeless
    QAction *profileManager = nullptr;
    QAction *compare = nullptr;
    QAction *maps = nullptr;
    QAction *allUnits = nullptr;
    QAction *undoHistory = nullptr;
    QAction *options = nullptr;

    // Help
    QAction *about = nullptr;
    QAction *helpGuide = nullptr;

    // Commands only the toolbars offer.
    QAction *aiPropertiesModal = nullptr; // the profile toolbar's button
    QAction *exitWithoutShowLoad = nullptr; // the main toolbar's Exit leaves "showload" alone
    QAction *buildAll = nullptr;
    QAction *buildNone = nullptr;
    /// The main toolbar's Save button follows this action's enabled state,
    /// which differs from the Save menu item's: it also needs units.
    QAction *saveButtonState = nullptr;

    /// The profile toolbar's drop-down: one checkable entry per profile.
    QMenu *profileMenu = nullptr;

    /// Builds the menu bar of `window`; undo and redo come from `stack`.
    void buildMenus(QMainWindow *window, QUndoStack *stack);
    /// Builds the profile toolbar (profiles, properties, All Units, undo and
    /// redo) and the main toolbar (Load Units, Options, Save AI, Help, Exit)
    /// into the row `toolRow`, and the build toolbar into `raceRow`. Call
    /// after buildMenus().
    void buildToolbars(QWidget *toolRow, QWidget *raceRow);

    QToolBar *profileBar = nullptr;
    QToolBar *mainBar = nullptr;
    QToolBar *buildBar = nullptr;
    /// The profile toolbar's first button; a click opens the profile manager.
    QToolButton *profileManagerButton = nullptr;
};

} // namespace Tactiko
