// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: its widgets and actions, the walk of races and categories,
// the layout, and closing. Its start and the state it keeps are in
// mainwindowstartup.cpp, the other windows it opens in mainwindowviews.cpp.
#include "mainwindow.h"

#include "aifilewindows.h"
#include "app/core/mainlayout.h"
#include "app/core/windowstate.h"
#include "common/settings.h"
#include "common/widgets/filedialog.h"
#include "common/widgets/messagebox.h"
#include "editor/core/undohistory.h"
#include "editor/core/unitcommands.h"
#include "editor/core/unitfactsloader.h"
#include "editor/widgets/categoryview.h"
#include "firstrunpanel.h"
#include "headerstrip.h"
#include "pictures/core/unitpicturedrawer.h"
#include "profilecommands.h"
#include "profiles/widgets/aipropertiesdialog.h"
#include "shell.h"
#include "unitdb/core/categories.h"
#include "unitdb/core/races.h"
#include "unitdb/core/unittable.h"
#include "unitdb/widgets/changecategoriesdialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

// Declared at global scope, outside the namespace, so the constructor's call binds to the global
// resource registration function.
void tactikoInitResources();

namespace Tactiko {

using namespace MainLayout;

namespace {

// How long status panel 1 tells what a command wrote.
constexpr int kWrittenMessageMs = 6000;

// The smallest window: the left panel at its designed width (2505 twips),
// one tile column with its margins and scroll bar, and the tile view's right
// margin; the top strip, the status bar, one tile and the tile view's
// margins. A splitter dragged wider still leaves the tiles a sideways scroll
// bar, never a cut tile.
constexpr int kMinimumWidthPixels = 420;
// The minimum height holds the top strip, the status bar and one whole tile with the tile view's
// margins.
constexpr int kMinimumHeightPixels = 480;

// Shows the busy pointer for the lifetime of the object.
struct BusyCursor
{
    // RAII: the override cursor is restored on every way out of the scope, early returns included.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// Notes a list's current item as a mouse button goes down on it, before the
// list acts on the press (which may change the current item).
class PressWatcher : public QObject
{
public:
    // The watcher is a child of the list and is deleted with it. The filter sits on the viewport,
    // because that is the widget that receives the mouse presses.
    explicit PressWatcher(QTreeWidget *list)
        : QObject(list)
        , m_list(list)
    {
        list->viewport()->installEventFilter(this);
    }
    // Compared only, never used: the item may be gone by now.
    const QTreeWidgetItem *currentAtPress = nullptr;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            currentAtPress = m_list->currentItem();
        // Returning false lets the list still handle the press, so noting the item never swallows
        // a click.
        return false;
    }

private:
    QTreeWidget *m_list;
};

} // namespace

// Order matters. The menus and toolbars are built first, ProfileCommands needs the built actions,
// and connectActions() comes last because it uses m_profiles and every action.
MainWindow::MainWindow(Shell &shell)
    : m_shell(shell)
{
    tactikoInitResources();
    setObjectName(QStringLiteral("FrmMainTactiko"));
    // Without delete-on-close, closing only hides the window and the object lives on. closeEvent()
    // therefore guards against a second close with m_closed.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowIcon(QIcon(QStringLiteral(":/icons/tactiko.svg")));
    // The splitter's left edge is kept in twips: it starts at the designed left-panel width less
    // the splitter's own width.
    m_splitterLeft = kLeftPanelWidth - kSplitterWidth;
    buildWidgets();
    buildTileView();
    m_profiles = new ProfileCommands(*this, m_shell, m_actions);
    connectActions();

    // Small enough for any screen, large enough for the category list and
    // one whole column of tiles.
    setMinimumSize(kMinimumWidthPixels, kMinimumHeightPixels);
    // Designed outer size, centred on the screen.
    resize(toPixels(kDesignWidth), toPixels(kDesignHeight));
    // With no primary screen, the window keeps its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

MainWindow::~MainWindow() = default;

void MainWindow::buildWidgets()
{
    // Undo and redo come from the shell's history stack, which outlives this window.
    m_actions.buildMenus(this, m_shell.history()->stack());

    m_central = new QWidget(this);
    m_central->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(m_central);

    // Top strip: two rows of toolbars and the race list, then the header strip.
    m_topStrip = new QWidget(m_central);
    m_topStrip->setObjectName(QStringLiteral("pictools"));
    m_toolRow = new QWidget(m_topStrip);
    m_toolRow->setObjectName(QStringLiteral("Frame2"));
    m_raceRow = new QWidget(m_topStrip);
    m_raceRow->setObjectName(QStringLiteral("Frame1"));
    auto *raceLabel = new QLabel(QStringLiteral("Race:"), m_raceRow);
    raceLabel->setObjectName(QStringLiteral("Label2"));
    // Widths and heights are converted from twips, while the vertical offset is given directly in
    // pixels.
    raceLabel->setGeometry(toPixels(60), 6, toPixels(540), toPixels(315));
    m_raceList = new QComboBox(m_raceRow);
    m_raceList->setObjectName(QStringLiteral("list1"));
    m_raceList->setEditable(false);
    m_raceList->setGeometry(toPixels(600), 4, toPixels(1095), toPixels(315) + 2);
    raceLabel->setBuddy(m_raceList);
    // activated fires only on a user's choice, so filling or setting the race list in code does
    // not rebuild the categories.
    connect(m_raceList, &QComboBox::activated, this, [this](int) { raceChosen(); });
    m_actions.buildToolbars(m_toolRow, m_raceRow);

    m_headerStrip = new HeaderStrip(m_topStrip);

    // Left panel: title, category list, progress bar, splitter.
    m_leftPanel = new QWidget(m_central);
    m_leftPanel->setObjectName(QStringLiteral("picUnitCat"));
    m_categoryTitle = new QLabel(QStringLiteral("Unit Categories"), m_leftPanel);
    m_categoryTitle->setObjectName(QStringLiteral("Label1"));
    m_categoryTitle->setAlignment(Qt::AlignCenter);
    m_categoryTitle->setFrameShape(QFrame::Box);
    QFont bold = m_categoryTitle->font();
    bold.setBold(true);
    m_categoryTitle->setFont(bold);
    m_categoryList = new QTreeWidget(m_leftPanel);
    m_categoryList->setObjectName(QStringLiteral("ListView1"));
    m_categoryList->setColumnCount(1);
    m_categoryList->setHeaderLabels({QStringLiteral("Category Name")});
    m_categoryList->setRootIsDecorated(false);
    m_categoryList->setUniformRowHeights(true);
    m_categoryList->setSortingEnabled(false);
    m_categoryList->header()->setStretchLastSection(true);
    m_categoryList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Clearing the list reports a null current item, which is ignored. raceChosen() also blocks
    // these signals while it refills.
    connect(m_categoryList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            categoryClicked(m_categoryList->indexOfTopLevelItem(item));
    });
    // Every click builds the category: a click on the one already selected
    // builds it again, so that changed options apply. A click on another one
    // has built it already, as it became the current item.
    auto *press = new PressWatcher(m_categoryList);
    connect(m_categoryList, &QTreeWidget::itemClicked, this, [this, press](QTreeWidgetItem *item) {
        // All three tests pass only for a re-click on the item that was already current. A click
        // on another item changes the current item, so it no longer matches currentAtPress.
        if (item && item == press->currentAtPress && item == m_categoryList->currentItem())
            categoryClicked(m_categoryList->indexOfTopLevelItem(item));
    });
    m_categoryProgress = new QProgressBar(m_leftPanel);
    m_categoryProgress->setObjectName(QStringLiteral("ProgressBar1"));
    m_categoryProgress->setTextVisible(false);
    m_categoryProgress->setValue(0);
    // The text edit is never shown; closeEvent() clears it.
    m_hiddenText = new QTextEdit(m_leftPanel);
    m_hiddenText->setObjectName(QStringLiteral("text1"));
    m_hiddenText->hide();
    m_splitter = new SplitterBar(m_leftPanel);
    connect(m_splitter, &SplitterBar::dragged, this, &MainWindow::splitterDragged);

    // Status bar with two panels.
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(true);
    statusBar()->setFixedHeight(toPixels(kStatusBarHeight));
    m_statusText = new QLabel(QStringLiteral("Selected Unit"));
    m_statusText->setObjectName(QStringLiteral("StatusBar1Panel1"));
    m_statusCount = new QLabel;
    m_statusCount->setObjectName(QStringLiteral("StatusBar1Panel2"));
    // Stretch factors 3 and 1: the message panel takes three quarters of the bar's width.
    statusBar()->addWidget(m_statusText, 3);
    statusBar()->addWidget(m_statusCount, 1);
    m_messageTimer = new QTimer(this);
    m_messageTimer->setSingleShot(true);
    m_messageTimer->setInterval(kWrittenMessageMs);
    // When a write message runs out, the panel shows the last hover text, including any that
    // arrived while the message was up.
    connect(m_messageTimer, &QTimer::timeout, this, [this] { m_statusText->setText(m_hoverStatus); });
}

void MainWindow::buildTileView()
{
    m_tileArea = new QWidget(m_central);
    m_tileArea->setObjectName(QStringLiteral("TileArea"));
    m_view = new CategoryView(m_shell.table(), m_shell.data(), m_tileArea);
    m_view->hide();
    // The settings are applied here and again by each categoryClicked(), so changed options reach
    // the next build.
    m_view->setSettings(tileSettings());
    // The history and its change signal outlive this window (restarts).
    m_view->setHistory(m_shell.history());
    m_unitChanges = m_shell.history()->changes();
    // A moved unit rebuilds the race and reopens the category that was current.
    connect(m_unitChanges, &UnitChanges::unitMoved, this, &MainWindow::reopenCategory);
    connect(m_unitChanges, &UnitChanges::sectionChanged, this, [this](const QString &section) {
        // Only a change to the AI properties section, compared case-insensitively, reloads the
        // four properties from the unit info file into the AI state. Every section change
        // schedules the modified check.
        if (section.compare(aiPropertiesSection(), Qt::CaseInsensitive) == 0) {
            // The properties the export writes follow the file.
            const AIProperties properties = readAIProperties(m_shell.data().unitInfoPath());
            AIState &state = m_shell.aiState();
            state.AIName = properties.AIName;
            state.AIDes = properties.AIDes;
            state.Username = properties.Username;
            state.Usercontact = properties.Usercontact;
        }
        m_profiles->scheduleModifiedCheck();
    });
    // The loader is owned by the window, and the facts it loads go straight to the tile view.
    m_factsLoader = new UnitFactsLoader(this);
    connect(m_factsLoader, &UnitFactsLoader::loaded, m_view, &CategoryView::setFacts);
    connect(m_view, &CategoryView::headerChanged, this, [this](const QString &text, const QColor &color) {
        QLabel *title = m_headerStrip->title();
        QPalette pal = title->palette();
        pal.setColor(QPalette::WindowText, color);
        title->setPalette(pal);
        title->setText(text);
    });
    connect(m_view, &CategoryView::statusChanged, this, &MainWindow::showHoverStatus);
    // The unsaved mark follows the tiles' edits and those of the unit table
    // window.
    connect(m_view, &CategoryView::valuesWritten, this, [this] { m_profiles->scheduleModifiedCheck(); });
    connect(m_unitChanges, &UnitChanges::unitChanged, this, [this] { m_profiles->scheduleModifiedCheck(); });
    connect(m_view, &CategoryView::loadingText, m_statusCount, &QLabel::setText);
    connect(m_view, &CategoryView::progress, this, [this](int value, int maximum) {
        // The maximum is set before the value, so the new value is not clamped to the old range.
        m_categoryProgress->setMaximum(maximum);
        m_categoryProgress->setValue(value);
    });
    connect(m_view, &CategoryView::moveRequested, this, &MainWindow::moveUnit);
    // An empty path means the dialog was cancelled. A failed save shows the error; a successful
    // one reports the path in status panel 1 for kWrittenMessageMs.
    m_view->exportPicture = [this](int tile) {
        const QString path = FileDialog::getSaveFileName(this, QStringLiteral("Export Unit Pic"), m_shell.data().root(),
                                                         QStringLiteral("Bitmap (*.bmp)|*.bmp"), QStringLiteral("bmp"));
        if (path.isEmpty())
            return;
        QString error;
        if (!saveBitmapFile(m_view->pictureAreaImage(tile), path, &error))
            MessageBox::warning(this, error);
        else
            showWritten(QStringLiteral("Unit picture saved to ") + QDir::toNativeSeparators(path));
    };
}

void MainWindow::connectActions()
{
    const MainActions &a = m_actions;
    ProfileCommands *profiles = m_profiles;
    // File
    connect(a.newProfile, &QAction::triggered, profiles, &ProfileCommands::createNew);
    connect(a.saveProfile, &QAction::triggered, profiles, &ProfileCommands::save);
    connect(a.saveProfileAs, &QAction::triggered, profiles, &ProfileCommands::saveAs);
    connect(a.exportAiText, &QAction::triggered, this, [this] {
        // A command set in m_commands replaces the built-in export; without one, the window's own
        // exportAiText() runs.
        if (m_commands.exportAiText)
            m_commands.exportAiText(*this);
        else
            exportAiText();
    });
    connect(a.exportAiArchive, &QAction::triggered, this, [this] {
        if (m_commands.exportAiArchive)
            m_commands.exportAiArchive(*this);
        else
            exportAiArchive();
    });
    connect(a.importAiText, &QAction::triggered, profiles, &ProfileCommands::importAiText);
    connect(a.openAiFile, &QAction::triggered, this, [this] { openAiFile(*this); });
    // File > Exit passes true and the toolbar's Exit passes false; this flag separates the two
    // exits.
    connect(a.exit, &QAction::triggered, this, [this] { m_shell.exitProgram(true); });
    connect(a.exitWithoutShowLoad, &QAction::triggered, this, [this] { m_shell.exitProgram(false); });
    // Edit
    connect(a.loadUnits, &QAction::triggered, this, &MainWindow::runUnitExtraction);
    connect(a.importProfile, &QAction::triggered, profiles, &ProfileCommands::importExchangeFile);
    connect(a.exportProfile, &QAction::triggered, profiles, &ProfileCommands::exportExchangeFile);
    connect(a.importAiTextHidden, &QAction::triggered, profiles, &ProfileCommands::importAiText);
    // View
    connect(a.aiProperties, &QAction::triggered, this, [this] {
        if (m_commands.aiPropertiesModeless)
            m_commands.aiPropertiesModeless(*this);
        else
            showAiProperties(false);
    });
    connect(a.aiPropertiesModal, &QAction::triggered, this, [this] {
        // The modal properties dialog exists only through the shell's hook; when the hook is
        // unset, the button does nothing.
        if (m_shell.hooks().aiProperties)
            m_shell.hooks().aiProperties(*this);
    });
    connect(a.profileManager, &QAction::triggered, profiles, &ProfileCommands::openManager);
    // The profile manager opens from the View menu item and from a click on the main part of the
    // toolbar button.
    connect(a.profileManagerButton, &QToolButton::clicked, profiles, &ProfileCommands::openManager);
    connect(a.compare, &QAction::triggered, profiles, &ProfileCommands::openCompare);
    connect(a.maps, &QAction::triggered, this, &MainWindow::openMaps);
    connect(a.allUnits, &QAction::triggered, this, &MainWindow::showAllUnits);
    connect(a.undoHistory, &QAction::triggered, this, &MainWindow::showUndoHistory);
    connect(a.options, &QAction::triggered, this, &MainWindow::showOptions);
    // Help
    connect(a.about, &QAction::triggered, this, &MainWindow::showAbout);
    connect(a.helpGuide, &QAction::triggered, this, &MainWindow::showHelpGuide);
    // The build toolbar
    connect(a.buildAll, &QAction::triggered, this, [this] {
        // The tile view writes the build flag for every unit shown, and panel 1 then names the
        // file written.
        m_view->buildAllDisplayed();
        showWritten(QStringLiteral("Build set for the units shown, in ")
                    + QDir::toNativeSeparators(m_shell.data().unitInfoPath()));
    });
    connect(a.buildNone, &QAction::triggered, this, [this] {
        m_view->buildNoneDisplayed();
        showWritten(QStringLiteral("Don't Build set for the units shown, in ")
                    + QDir::toNativeSeparators(m_shell.data().unitInfoPath()));
    });
}

// --- the window as the user left it ----------------------------------------------

// --- first run ---------------------------------------------------------------------

QString MainWindow::currentRace() const
{
    // The race list's current text is empty when the list has no races.
    return m_raceList->currentText();
}

QStringList MainWindow::categoryNames() const
{
    QStringList names;
    for (int i = 0; i < m_categoryList->topLevelItemCount(); ++i)
        names.append(m_categoryList->topLevelItem(i)->text(0));
    return names;
}

// Rebuilds the category list for the current race. The list is cleared and refilled with its
// signals blocked, so no intermediate current item triggers a build; then the first row is
// selected, still blocked, and built once directly. With no categories, the tile view stays hidden
// and the build buttons stay disabled.
void MainWindow::raceChosen()
{
    const BusyCursor busy;
    {
        const QSignalBlocker block(m_categoryList);
        m_categoryList->clear();
    }
    m_view->unloadFrames();
    m_view->hide();
    QStringList categories;
    collectCategories(m_shell.table(), currentRace(), categories);
    {
        const QSignalBlocker block(m_categoryList);
        for (const QString &category : std::as_const(categories))
            new QTreeWidgetItem(m_categoryList, QStringList{category});
    }
    m_view->hideHoverFrame();
    m_actions.buildAll->setEnabled(false);
    m_actions.buildNone->setEnabled(false);
    m_headerStrip->title()->clear();
    if (m_categoryList->topLevelItemCount() > 0) {
        {
            const QSignalBlocker block(m_categoryList);
            m_categoryList->setCurrentItem(m_categoryList->topLevelItem(0));
        }
        categoryClicked(0);
    }
}

void MainWindow::categoryClicked(int row)
{
    // A row out of range gives a null item, and nothing happens.
    QTreeWidgetItem *item = m_categoryList->topLevelItem(row);
    if (!item)
        return;
    QLabel *title = m_headerStrip->title();
    QPalette pal = title->palette();
    // The category's name is shown first in light grey (220, 220, 220) until the view sends its
    // own header colour.
    pal.setColor(QPalette::WindowText, QColor(220, 220, 220));
    title->setPalette(pal);
    title->setText(item->text(0));
    title->adjustSize();

    m_view->hide();
    m_view->setSettings(tileSettings());
    m_view->hideHoverFrame();
    m_statusText->clear();
    m_statusCount->clear();
    const QTreeWidgetItem *selected = m_categoryList->currentItem();
    // The category comes from the current item rather than `row`. Callers set the current item to
    // `row` first, so the two match.
    const QString category = selected ? selected->text(0) : QString();
    m_view->setCategoryTitle(category);
    int shown = 0;
    {
        // No input while the tiles are built; the keyboard focus (the
        // category list after a click) comes back afterwards.
        const QPointer<QWidget> focus = QApplication::focusWidget();
        // Disabling the whole window blocks clicks and keys while chooseCategory() builds the
        // tiles.
        setEnabled(false);
        m_categoryProgress->setValue(0);
        shown = m_view->chooseCategory(currentRace(), category);
        // The bar is filled, then reset to 0 once the build is over.
        m_categoryProgress->setValue(m_categoryProgress->maximum());
        setEnabled(true);
        m_categoryProgress->setValue(0);
        if (focus && focus->window() == this)
            focus->setFocus(Qt::OtherFocusReason);
    }
    m_statusCount->setText(QStringLiteral("Units: ") + QString::number(shown));
    m_view->syncFirstTileBuild();
    m_view->show();
    doLayout();
    // With zero or one unit, the build buttons stay disabled, as raceChosen() left them, and no
    // tile is hovered.
    if (shown >= 2) {
        m_actions.buildAll->setEnabled(true);
        m_actions.buildNone->setEnabled(true);
        m_view->hoverTile(0);
    }
}

void MainWindow::moveUnit(int unitIndex)
{
    UnitTable &table = m_shell.table();
    // An index outside the table is ignored.
    if (unitIndex < 0 || unitIndex >= table.size())
        return;
    // The dialog is created once as a child of the window, then found and reused on later moves.
    auto *dialog = findChild<ChangeCategoriesDialog *>();
    if (!dialog)
        dialog = new ChangeCategoriesDialog(this);
    const UnitRecord &record = table.at(unitIndex);
    // TedClass ends in ";". For example, "Tanks;" of size 6 yields left(5) = "Tanks".
    const QString current = record.TedClass.left(record.TedClass.size() - 1); // less its ";"
    const QString shownName = record.Name.isEmpty() ? record.UnitName : record.Name;
    const QString newCategory = dialog->chooseCategory(categoryNames(), shownName, current);
    // An empty choice means the dialog was cancelled.
    if (newCategory.isEmpty())
        return;

    QString error;
    // The path is copied before the push, because the command changes the unit's record.
    const QString unitFile = table[unitIndex].FbiPath;
    // The step writes the unit file, and its unitMoved signal opens the
    // category again (reopenCategory).
    UndoHistory *history = m_shell.history();
    const bool moved = history->push(new MoveUnitCommand(*history, unitIndex, newCategory), &error);
    if (!moved)
        MessageBox::warning(this, error);
    else
        showWritten(QStringLiteral("Moved to category %1, in %2").arg(newCategory, QDir::toNativeSeparators(unitFile)));
}

void MainWindow::reopenCategory()
{
    // The current row is noted before the rebuild; it is -1 when no category is current.
    const int noted = m_categoryList->indexOfTopLevelItem(m_categoryList->currentItem());
    raceChosen();
    // Pending events run before the noted row is rebuilt. raceChosen() has already built row 0, so
    // a noted row of 0 is built twice.
    QCoreApplication::processEvents();
    // The noted row is reopened only if it still exists in the rebuilt list.
    if (noted >= 0 && noted < m_categoryList->topLevelItemCount()) {
        {
            const QSignalBlocker block(m_categoryList);
            m_categoryList->setCurrentItem(m_categoryList->topLevelItem(noted));
        }
        categoryClicked(noted);
    }
}

QSize MainWindow::outerSizeTwips() const
{
    // frameGeometry() includes the window frame, so this is the outer size the design sizes are
    // measured in.
    const QSize outer = frameGeometry().size();
    return QSize(toTwips(outer.width()), toTwips(outer.height()));
}

void MainWindow::doLayout()
{
    // The layout gathers the window's state in twips, lets compute() derive every geometry, and
    // then applies the results in pixels.
    Input in;
    const QSize outer = outerSizeTwips();
    in.windowWidth = outer.width();
    in.windowHeight = outer.height();
    in.splitterLeft = m_splitterLeft;
    in.tileViewHeight = toTwips(m_view->height());
    in.tileViewVisible = m_view->isVisible();

    const int topStrip = toPixels(kTopStripHeight);
    const int centralWidth = m_central->width();
    const int centralHeight = m_central->height();
    m_topStrip->setGeometry(0, 0, centralWidth, topStrip);

    // The header strip first: the icon and title follow its new inner width.
    const int stripWidth = std::max(0, toPixels(in.windowWidth - 150));
    m_headerStrip->setGeometry(toPixels(kHeaderStripLeft), toPixels(kHeaderStripTop), stripWidth,
                            toPixels(kHeaderStripHeight));
    in.headerStripInnerWidthPixels = m_headerStrip->width();
    const Result r = compute(in);

    const int leftWidth = toPixels(r.leftPanelWidth);
    m_leftPanel->setGeometry(0, topStrip, leftWidth, std::max(0, centralHeight - topStrip));
    m_tileArea->setGeometry(leftWidth, topStrip, std::max(0, centralWidth - leftWidth),
                          std::max(0, centralHeight - topStrip));
    // The splitter takes the left panel's whole height, so that it can be
    // dragged wherever it shows, with or without tiles.
    m_splitter->setGeometry(toPixels(m_splitterLeft), 0, toPixels(kSplitterWidth),
                            std::max({0, toPixels(r.splitterHeight), m_leftPanel->height()}));
    if (m_firstRun)
        m_firstRun->setGeometry(0, 0, m_tileArea->width(), m_tileArea->height());
    // The tile view is moved only when compute() asks for it; the hover rectangle is hidden first.
    if (r.moveTileView) {
        m_view->hideHoverRectangle();
        m_view->setGeometry(0, 0, std::max(0, toPixels(r.tileView.width())),
                            std::max(0, toPixels(r.tileView.height())));
    }
    const int listWidth = std::max(0, toPixels(r.categoryListWidth));
    m_categoryTitle->setGeometry(0, 0, listWidth, toPixels(kTitleHeight));
    m_categoryList->setGeometry(toPixels(kListLeft), toPixels(kListTop), listWidth,
                             std::max(0, toPixels(r.categoryListHeight)));
    m_categoryProgress->setGeometry(toPixels(kListLeft), toPixels(r.progressTop), listWidth, toPixels(kProgressHeight));

    m_toolRow->setGeometry(0, 0, std::max(0, toPixels(r.toolbarRowWidth)), toPixels(kRowHeight));
    // The toolbars sit at fixed twip positions, with widths taken from their size hints.
    m_actions.profileBar->setGeometry(toPixels(120), toPixels(150), m_actions.profileBar->sizeHint().width(), toPixels(330));
    m_actions.mainBar->setGeometry(toPixels(1230), toPixels(150), m_actions.mainBar->sizeHint().width(), toPixels(330));
    m_raceRow->setGeometry(0, toPixels(kRaceRowTop), std::max(0, toPixels(r.raceRowWidth)), toPixels(kRowHeight));
    m_actions.buildBar->setGeometry(toPixels(1800), 3, m_actions.buildBar->sizeHint().width(), toPixels(330));

    m_headerStrip->icon()->move(r.iconLeftPixels, 0);
    QLabel *title = m_headerStrip->title();
    title->setGeometry(4, 0, std::max(0, r.titleWidthPixels), m_headerStrip->height());
    m_headerStrip->drawGradient();
}

void MainWindow::splitterDragged(int x)
{
    // `x` is the drag offset in pixels, added to the current left edge in twips. splitterLeft()
    // gets this proposed edge, the window width and the old edge.
    const int p = m_splitterLeft + toTwips(x);
    m_splitterLeft = splitterLeft(p, outerSizeTwips().width(), m_splitterLeft);
    doLayout();
}

void MainWindow::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    doLayout();
}

void MainWindow::releaseForExit()
{
    // Setting m_stateSaved keeps closeEvent() from saving the window state a second time.
    saveWindowState();
    m_stateSaved = true;
    m_view->unloadFrames();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // A window that has already closed once accepts any further close without asking again.
    if (m_closed) {
        event->accept();
        return;
    }
    // Only a closing that quits the program asks about unsaved work. Refusing keeps the window
    // open and leaves m_closed unset, so the next close asks again.
    if (quitsOnClose && !maySaveBeforeExit()) {
        event->ignore();
        return;
    }
    m_closed = true;
    if (!m_stateSaved)
        saveWindowState();
    m_hiddenText->clear();
    m_view->unloadFrames();
    event->accept();
    // The quit request is sent only after the close is accepted and the tiles are unloaded.
    if (quitsOnClose)
        emit m_shell.quitRequested();
}

void MainWindow::showWritten(const QString &text)
{
    m_statusText->setText(text);
    // start() restarts the timer, so each new message gets the full kWrittenMessageMs.
    m_messageTimer->start();
}

void MainWindow::showHoverStatus(const QString &text)
{
    // A message about a write stays for its few seconds.
    m_hoverStatus = text;
    // The hover text is always stored, even when it is not shown, so the timer's timeout can show
    // it later.
    if (!m_messageTimer->isActive())
        m_statusText->setText(text);
}

void MainWindow::loadProfileFromMenu(int index)
{
    m_profiles->loadFromMenu(index);
}

void MainWindow::saveProfile()
{
    m_profiles->save();
}

void MainWindow::saveProfileAs()
{
    m_profiles->saveAs();
}

bool MainWindow::maySaveBeforeExit()
{
    // The AI file windows first: each asks about its own unsaved changes.
    if (!closeAiFileWindows())
        return false;
    // Reached only when every AI file window has closed; then the profile's own unsaved changes
    // are asked about.
    return m_profiles->maySaveBeforeExit();
}

void MainWindow::updateModifiedMark()
{
    m_profiles->updateModifiedMark();
}

} // namespace Tactiko
