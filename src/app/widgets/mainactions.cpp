// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainactions.h"

#include <QAction>
#include <QIcon>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>

namespace Tactiko {

namespace {

    // Adds a captioned item to `menu` and names it from the Latin-1 `name`, so tests and the help
    // guide can find it by that handle. A default, empty key sequence leaves the item without a
    // shortcut. The returned action is owned by the menu.
    QAction *addMenuItem(QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut = {})
    {
        QAction *action = menu->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        if (!shortcut.isEmpty())
            action->setShortcut(shortcut);
        return action;
    }

    // Separators are named like the items, so one can be found and hidden by name (the Edit menu
    // hides "mnuspc5" below).
    QAction *addSeparator(QMenu *menu, const char *name)
    {
        QAction *separator = menu->addSeparator();
        separator->setObjectName(QString::fromLatin1(name));
        return separator;
    }

    // Every toolbar shows 16×16 icons with no captions, so each button's text lives only in its
    // tooltip.
    QToolBar *makeToolBar(const char *name, QWidget *parent)
    {
        auto *bar = new QToolBar(parent);
        bar->setObjectName(QString::fromLatin1(name));
        bar->setIconSize(QSize(16, 16));
        bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
        return bar;
    }

    // Builds an icon from the resource path ":/icons/<name>.svg". The main window's constructor
    // calls tactikoInitResources() before any action is built, so the resources are registered by
    // the time this runs.
    QIcon icon(const char *name)
    {
        return QIcon(QStringLiteral(":/icons/") + QLatin1String(name) + QStringLiteral(".svg"));
    }

    // An action that no menu shows, owned by `parent`: the toolbars' own commands.
    QAction *makeAction(QObject *parent)
    {
        // The action has no text, icon or shortcut. It runs only when a toolbar button forwards to
        // it or code triggers it, and the window connects it to its command.
        return new QAction(parent);
    }

} // namespace

// Must run before buildToolbars(), which connects buttons to actions made here. That includes the
// three menu-less actions created at the end, so a null target would leave a button unwired.
void MainActions::buildMenus(QMainWindow *window, QUndoStack *stack)
{
    QMenuBar *bar = window->menuBar();
    QMenu *file = bar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnufile"));
    newProfile = addMenuItem(file, "mnunew", QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N));
    addSeparator(file, "mnuspc1");
    saveProfile = addMenuItem(file, "mnusave", QStringLiteral("&Save Profile"), QKeySequence(Qt::CTRL | Qt::Key_S));
    saveProfileAs = addMenuItem(file, "mnusaveas", QStringLiteral("Save Profile &As..."));
    // The action is hidden and has no shortcut, so only code can trigger it.
    saveProfileAs->setVisible(false);
    addSeparator(file, "mnuspc2");
    exportAiText = addMenuItem(file, "mnusavetxt", QStringLiteral("&Save .txt file"));
    exportAiArchive = addMenuItem(file, "mnusaveufo", QStringLiteral("Export AI as &Archive..."));
    // The text import, else only in the Options button's drop-down.
    importAiText = addMenuItem(file, "mnuimporttext", QStringLiteral("Import AI Text..."));
    // Opens an AI file in a window of its own rather than loading it into the main window.
    openAiFile = addMenuItem(file, "mnuopenai", QStringLiteral("&Open AI File..."));
    addSeparator(file, "mnuspc3");
    exit = addMenuItem(file, "mnuexi", QStringLiteral("&Exit"));

    QMenu *edit = bar->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("mnuedit"));
    // Ctrl+Z and Ctrl+X keep their own commands (A.I. Properties, Export AI
    // Profile): undo and redo take Alt+Backspace and Shift+Alt+Backspace.
    undo = stack->createUndoAction(window, QStringLiteral("&Undo"));
    // The action from createUndoAction() follows the stack: it is enabled only while there is
    // something to undo, and its text names the step. It is shared by the Edit menu and the
    // profile toolbar.
    undo->setObjectName(QStringLiteral("mnuundo"));
    undo->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Backspace));
    undo->setIcon(icon("undo"));
    redo = stack->createRedoAction(window, QStringLiteral("&Redo"));
    redo->setObjectName(QStringLiteral("mnuredo"));
    redo->setShortcut(QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Backspace));
    redo->setIcon(icon("redo"));
    edit->addAction(undo);
    edit->addAction(redo);
    addSeparator(edit, "mnuspcundo");
    // Ctrl+L opens the unit loading; the main toolbar's Load Units button runs the same action.
    loadUnits = addMenuItem(edit, "mnuloadunits", QStringLiteral("&Load Untis..."), QKeySequence(Qt::CTRL | Qt::Key_L));
    addSeparator(edit, "mnuspc6");
    importProfile
        = addMenuItem(edit, "mnuimport", QStringLiteral("&Import AI Profile"), QKeySequence(Qt::CTRL | Qt::Key_I));
    exportProfile
        = addMenuItem(edit, "mnuexport", QStringLiteral("&Export AI Profile"), QKeySequence(Qt::CTRL | Qt::Key_X));
    // The hidden separator goes with the hidden item below, so the Edit menu visibly ends at
    // Export AI Profile.
    addSeparator(edit, "mnuspc5")->setVisible(false);
    // A second, hidden text import. The window connects it to the same ProfileCommands slot as the
    // File menu's importAiText.
    importAiTextHidden = addMenuItem(edit, "mnuimptxt", QStringLiteral("&Import AI from a .txt file"));
    importAiTextHidden->setVisible(false);

    QMenu *view = bar->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("mnuview"));
    aiProperties
        = addMenuItem(view, "mnuproperties", QStringLiteral("&A.I. Properties"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    profileManager
        = addMenuItem(view, "mnuprofmgr", QStringLiteral("&Profile Manager..."), QKeySequence(Qt::CTRL | Qt::Key_M));
    compare = addMenuItem(view, "mnucompare", QStringLiteral("&Compare..."));
    maps = addMenuItem(view, "mnumaps", QStringLiteral("&Maps and AI Profiles..."));
    allUnits = addMenuItem(view, "mnuallunits", QStringLiteral("All &Units"), QKeySequence(Qt::Key_F6));
    undoHistory = addMenuItem(view, "mnuundohistory", QStringLiteral("Undo &History"));
    addSeparator(view, "mnuspc8");
    options = addMenuItem(view, "mnuoptions", QStringLiteral("&Options..."), QKeySequence(Qt::CTRL | Qt::Key_O));

    QMenu *help = bar->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuhelp"));
    // F5 opens About, while F1 opens the help guide.
    about = addMenuItem(help, "mnuabout", QStringLiteral("&About Tactiko"), QKeySequence(Qt::Key_F5));
    helpGuide = addMenuItem(help, "mnuhelpguide", QStringLiteral("Help Guide..."), QKeySequence(Qt::Key_F1));

    // These three actions are parented to the window, so they live as long as it does even though
    // no menu holds them.
    aiPropertiesModal = makeAction(window);
    exitWithoutShowLoad = makeAction(window);
    saveButtonState = makeAction(window);
}

// Requires buildMenus() first: every action used here must already exist. That includes undo,
// redo, allUnits, loadUnits, options, saveProfile, helpGuide, about, the import and export actions
// and the three menu-less ones.
void MainActions::buildToolbars(QWidget *toolRow, QWidget *raceRow)
{
    // The profile toolbar: the manager (its drop-down lists the profiles), the
    // AI properties, All Units, undo and redo.
    profileBar = makeToolBar("Toolbar1", toolRow);
    profileManagerButton = new QToolButton(profileBar);
    profileManagerButton->setObjectName(QStringLiteral("Toolbar1Button1"));
    profileManagerButton->setIcon(icon("profiles"));
    profileManagerButton->setToolTip(QStringLiteral("Manage your AI Profiles"));
    // In MenuButtonPopup mode, the main part of the button emits clicked, and the window opens the
    // profile manager on that signal. The arrow shows profileMenu.
    profileManagerButton->setPopupMode(QToolButton::MenuButtonPopup);
    // The profile menu is owned by its button and starts empty; the one-entry-per-profile contents
    // are added later.
    profileMenu = new QMenu(profileManagerButton);
    profileMenu->setObjectName(QStringLiteral("ProfileMenu"));
    profileManagerButton->setMenu(profileMenu);
    profileBar->addWidget(profileManagerButton);
    profileBar->addSeparator();
    // The toolbar's properties button runs the modal variant (aiPropertiesModal), not the View
    // menu's modeless A.I. Properties item.
    QAction *properties = profileBar->addAction(icon("properties"), QString());
    properties->setObjectName(QStringLiteral("Toolbar1Button3"));
    properties->setToolTip(QStringLiteral("A.I. Properties"));
    QObject::connect(properties, &QAction::triggered, aiPropertiesModal, &QAction::trigger);
    profileBar->addSeparator();
    QAction *allUnitsButton = profileBar->addAction(icon("allunits"), QString());
    allUnitsButton->setObjectName(QStringLiteral("Toolbar1AllUnits"));
    allUnitsButton->setToolTip(QStringLiteral("All Units (F6)"));
    // Forwarding to allUnits makes the button, the menu item and F6 run one command.
    QObject::connect(allUnitsButton, &QAction::triggered, allUnits, &QAction::trigger);
    profileBar->addSeparator();
    // The same undo and redo actions the Edit menu holds, so their enabled state and text match in
    // both places.
    profileBar->addAction(undo);
    profileBar->addAction(redo);

    // The main toolbar: each button, and each entry of its drop-downs, runs a
    // named action. The buttons keep their own icons and tooltips.
    mainBar = makeToolBar("Toolbar2", toolRow);
    // Each button takes the current number, then is followed by a separator, and the count steps
    // by 2. Traced: Load Units is 1, Options 3, Save AI 5, Help 7 and Exit 9.
    int position = 1; // separators counted, as the buttons' object names have it
    auto addButton = [this, &position](const char *iconName, const QString &key, const QString &tip, QAction *action,
                         QMenu *menu = nullptr) {
        auto *button = new QToolButton(mainBar);
        button->setObjectName(QStringLiteral("Toolbar2Button%1").arg(position));
        // The "key" property holds the button's label, in the same way the drop-down entries carry
        // their key in their data.
        button->setProperty("key", key);
        button->setIcon(icon(iconName));
        button->setToolTip(tip);
        if (menu) {
            button->setMenu(menu);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
        // The action runs even while its menu item is disabled: the button has
        // its own enabled state.
        QObject::connect(button, &QToolButton::clicked, action, [action] { emit action->triggered(false); });
        mainBar->addWidget(button);
        // A separator follows every button, the last one included.
        mainBar->addSeparator();
        position += 2;
        return button;
    };
    // Drop-down entries forward through trigger(). Unlike the buttons' direct emit, this does
    // nothing while the target action is explicitly disabled.
    auto menuEntry = [](QMenu *menu, const QString &caption, const QString &key, QAction *action) {
        QAction *entry = menu->addAction(caption);
        entry->setObjectName(QStringLiteral("Toolbar2Menu_") + key);
        entry->setData(key);
        QObject::connect(entry, &QAction::triggered, action, &QAction::trigger);
    };
    // The Options drop-down gathers the Edit menu's profile import and export and the File menu's
    // text import. It is owned by the main toolbar.
    auto *optionsMenu = new QMenu(mainBar);
    menuEntry(optionsMenu, QStringLiteral("Export AI Profile"), QStringLiteral("export"), exportProfile);
    menuEntry(optionsMenu, QStringLiteral("Import AI Profile"), QStringLiteral("import"), importProfile);
    optionsMenu->addSeparator();
    menuEntry(optionsMenu, QStringLiteral("Import AI from a .txt file"), QStringLiteral("imptext"), importAiText);
    // The Help drop-down holds a single entry, About; clicking the Help button itself opens the
    // guide.
    auto *helpMenu = new QMenu(mainBar);
    menuEntry(helpMenu, QStringLiteral("About Tactiko..."), QStringLiteral("about"), about);

    addButton("loadunits", QStringLiteral("Load Units"),
        QStringLiteral("Manage the database of units that Tactiko works with"), loadUnits);
    addButton("options", QStringLiteral("Options"), QStringLiteral("Set Tactiko Options"), options, optionsMenu);
    QToolButton *save
        = addButton("save", QStringLiteral("Save AI"), QStringLiteral("Save your current AI Profile"), saveProfile);
    // QAction::changed fires on any property change, so the lambda re-reads the enabled state each
    // time. Until saveButtonState first changes, the Save button keeps its default enabled state.
    QObject::connect(
        saveButtonState, &QAction::changed, save, [this, save] { save->setEnabled(saveButtonState->isEnabled()); });
    addButton("help", QStringLiteral("Help"), QStringLiteral("Open the help guide"), helpGuide, helpMenu);
    // Exit here uses exitWithoutShowLoad, whereas the File menu's Exit uses exit; the two differ
    // in whether "showload" is written.
    addButton("exit", QStringLiteral("Exit"), QStringLiteral("Exit the program"), exitWithoutShowLoad);

    // The build toolbar, beside the race list.
    buildBar = makeToolBar("Toolbar3", raceRow);
    buildAll = buildBar->addAction(icon("buildall"), QString());
    // Names skip 2 for the separator between them, the same counting as the main toolbar.
    buildAll->setObjectName(QStringLiteral("Toolbar3Button1"));
    buildAll->setToolTip(QStringLiteral("Build: let the AI build every unit shown"));
    buildBar->addSeparator();
    buildNone = buildBar->addAction(icon("buildnone"), QString());
    buildNone->setObjectName(QStringLiteral("Toolbar3Button3"));
    buildNone->setToolTip(QStringLiteral("Don't Build: keep the AI from building any unit shown"));
    buildBar->addSeparator();
    // Both start disabled. Choosing a race disables them again, and a category enables them only
    // when it shows at least two units.
    buildAll->setEnabled(false);
    buildNone->setEnabled(false);
}

} // namespace Tactiko
