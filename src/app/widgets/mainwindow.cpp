// SPDX-License-Identifier: GPL-3.0-or-later
#include "mainwindow.h"

#include "aboutdialog.h"
#include "aifilewindows.h"
#include "aiscript/widgets/aipreviewdialog.h"
#include "app/core/exportsettings.h"
#include "app/core/mainlayout.h"
#include "app/core/windowstate.h"
#include "common/savefile.h"
#include "common/settings.h"
#include "common/widgets/filedialog.h"
#include "common/widgets/messagebox.h"
#include "editor/core/undohistory.h"
#include "editor/core/unitcommands.h"
#include "editor/core/unitfactsloader.h"
#include "editor/widgets/categoryview.h"
#include "editor/widgets/unittablewindow.h"
#include "exportcommand.h"
#include "extract/core/extraction.h"
#include "firstrunpanel.h"
#include "headerstrip.h"
#include "helpwindow.h"
#include "maps/widgets/mapsdialog.h"
#include "optionsdialog.h"
#include "pictures/core/unitpicturedrawer.h"
#include "profilecommands.h"
#include "profiles/widgets/aipropertiesdialog.h"
#include "shell.h"
#include "splashwindow.h"
#include "undohistorywindow.h"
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
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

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
constexpr int kMinimumHeightPixels = 480;

// Shows the busy pointer for the lifetime of the object.
struct BusyCursor
{
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

// Notes a list's current item as a mouse button goes down on it, before the
// list acts on the press (which may change the current item).
class PressWatcher : public QObject
{
public:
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
        return false;
    }

private:
    QTreeWidget *m_list;
};

} // namespace

MainWindow::MainWindow(Shell &shell)
    : m_shell(shell)
{
    tactikoInitResources();
    setObjectName(QStringLiteral("FrmMainTactiko"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    setWindowIcon(QIcon(QStringLiteral(":/icons/tactiko.svg")));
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
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

MainWindow::~MainWindow() = default;

void MainWindow::buildWidgets()
{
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
    raceLabel->setGeometry(toPixels(60), 6, toPixels(540), toPixels(315));
    m_raceList = new QComboBox(m_raceRow);
    m_raceList->setObjectName(QStringLiteral("list1"));
    m_raceList->setEditable(false);
    m_raceList->setGeometry(toPixels(600), 4, toPixels(1095), toPixels(315) + 2);
    raceLabel->setBuddy(m_raceList);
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
    connect(m_categoryList, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            categoryClicked(m_categoryList->indexOfTopLevelItem(item));
    });
    // Every click builds the category: a click on the one already selected
    // builds it again, so that changed options apply. A click on another one
    // has built it already, as it became the current item.
    auto *press = new PressWatcher(m_categoryList);
    connect(m_categoryList, &QTreeWidget::itemClicked, this, [this, press](QTreeWidgetItem *item) {
        if (item && item == press->currentAtPress && item == m_categoryList->currentItem())
            categoryClicked(m_categoryList->indexOfTopLevelItem(item));
    });
    m_categoryProgress = new QProgressBar(m_leftPanel);
    m_categoryProgress->setObjectName(QStringLiteral("ProgressBar1"));
    m_categoryProgress->setTextVisible(false);
    m_categoryProgress->setValue(0);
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
    statusBar()->addWidget(m_statusText, 3);
    statusBar()->addWidget(m_statusCount, 1);
    m_messageTimer = new QTimer(this);
    m_messageTimer->setSingleShot(true);
    m_messageTimer->setInterval(kWrittenMessageMs);
    connect(m_messageTimer, &QTimer::timeout, this, [this] { m_statusText->setText(m_hoverStatus); });
}

void MainWindow::buildTileView()
{
    m_tileArea = new QWidget(m_central);
    m_tileArea->setObjectName(QStringLiteral("TileArea"));
    m_view = new CategoryView(m_shell.table(), m_shell.data(), m_tileArea);
    m_view->hide();
    m_view->setSettings(tileSettings());
    // The history and its change signal outlive this window (restarts).
    m_view->setHistory(m_shell.history());
    m_unitChanges = m_shell.history()->changes();
    connect(m_unitChanges, &UnitChanges::unitMoved, this, &MainWindow::reopenCategory);
    connect(m_unitChanges, &UnitChanges::sectionChanged, this, [this](const QString &section) {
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
        m_categoryProgress->setMaximum(maximum);
        m_categoryProgress->setValue(value);
    });
    connect(m_view, &CategoryView::moveRequested, this, &MainWindow::moveUnit);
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
        if (m_shell.hooks().aiProperties)
            m_shell.hooks().aiProperties(*this);
    });
    connect(a.profileManager, &QAction::triggered, profiles, &ProfileCommands::openManager);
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

void MainWindow::runUnitExtraction()
{
    if (m_shell.hooks().unitExtraction)
        m_shell.hooks().unitExtraction(*this);
}

void MainWindow::startDemo()
{
    if (m_commands.startDemo)
        m_commands.startDemo(*this);
    else if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), {QStringLiteral("--demo")}))
        MessageBox::warning(this, QStringLiteral("Cannot start the demo."));
}

void MainWindow::showHelpGuide()
{
    HelpWindow::showGuide(this, m_shell.data());
}

void MainWindow::showAbout()
{
    AboutDialog about(this);
    about.exec();
}

TileSettings MainWindow::tileSettings()
{
    TileSettings settings;
    settings.overrideLock = Settings::get(Settings::Key::OverrideUnselectable).toInt();
    settings.weightMax = Settings::get(Settings::Key::UnitMaxWeight).toInt() * 10;
    settings.limitMax = Settings::get(Settings::Key::UnitMaxLimit).toInt();
    settings.weightHundredths = Settings::get(Settings::Key::WeightHundredths).toInt() != 0;
    return settings;
}

void MainWindow::startUp()
{
    // 1. The start-up chooser, unless a restart asked to skip it.
    const bool skipChooser = m_shell.takeSkipChooser();
    if (!skipChooser && Settings::get(Settings::Key::ShowLoad) == QLatin1String("1") && m_shell.hooks().startupChooser
        && !m_shell.hooks().startupChooser(*this)) {
        // "Exit" in the chooser ends the program at once.
        quitsOnClose = false;
        emit m_shell.quitRequested();
        return;
    }

    // 2. The splash window.
    m_splash = new SplashWindow(this);
    m_splash->setAttribute(Qt::WA_DeleteOnClose);
    m_splash->show();
    QCoreApplication::processEvents();

    // 3.
    quitsOnClose = true;
    hide();
    QCoreApplication::processEvents();

    // 4-5.
    loadUnitTable();
    if (m_splash)
        m_splash->close();

    // 6-7.
    m_profiles->refreshProfileMenu();
    m_profiles->updateSaveCommands();
    doLayout();

    // 8. No current profile: ask for the AI's properties, once there are
    // units for it. With none, step 10 offers the extraction, whose restart
    // clears the current profile and asks then: the first run asks once.
    if (Settings::get(Settings::Key::LastProfile).isEmpty() && m_raceList->count() > 0 && m_shell.hooks().aiProperties)
        m_shell.hooks().aiProperties(*this);

    // 9.
    Settings::set(Settings::Key::ShowLoad, QStringLiteral("1"));

    // 10.
    if (m_raceList->count() == 0
        && MessageBox::question(this, QStringLiteral("There were no units found. Would you like to load some now ? "))
               == QMessageBox::Yes
        && m_shell.hooks().unitExtraction) {
        m_shell.hooks().unitExtraction(*this);
    }

    // 11.
    updateModifiedMark();
    const bool restored = restoreWindowState();
    show();
    // The designed size is the outer size, title bar and borders included;
    // the frame is known once the window is shown.
    const QSize frame = frameGeometry().size() - size();
    if (!restored && !frame.isNull()) {
        const QSize outer(toPixels(kDesignWidth), toPixels(kDesignHeight));
        resize(outer - frame);
        if (const QScreen *screen = QGuiApplication::primaryScreen())
            move(screen->availableGeometry().center() - QPoint(outer.width() / 2, outer.height() / 2));
    }
    doLayout();
    restoreTileScroll();
    // The All Units window, when it was open as the program ended (or the
    // window restarted).
    if (WindowState::allUnitsOpen() && m_raceList->count() > 0)
        showAllUnits();
}

// --- the window as the user left it ----------------------------------------------

bool MainWindow::restoreWindowState()
{
    const QByteArray geometry = WindowState::geometry();
    const bool restored = !geometry.isEmpty() && restoreGeometry(geometry);
    if (const std::optional<int> splitter = WindowState::splitterLeft()) // kept within the drag limits of the restored width
        m_splitterLeft = splitterLeft(*splitter, outerSizeTwips().width(), m_splitterLeft);
    return restored;
}

void MainWindow::openRememberedCategory()
{
    const QString remembered = WindowState::category();
    if (remembered.isEmpty())
        return;
    const QList<QTreeWidgetItem *> found = m_categoryList->findItems(remembered, Qt::MatchFixedString);
    if (found.isEmpty() || found.first() == m_categoryList->currentItem())
        return;
    {
        const QSignalBlocker block(m_categoryList);
        m_categoryList->setCurrentItem(found.first());
    }
    categoryClicked(m_categoryList->indexOfTopLevelItem(found.first()));
}

void MainWindow::restoreTileScroll()
{
    const std::optional<int> scroll = WindowState::tileScroll();
    if (scroll && m_view->isVisible())
        m_view->scrollBar()->setValue(*scroll);
}

void MainWindow::saveWindowState()
{
    WindowState::Snapshot snapshot;
    snapshot.geometry = saveGeometry();
    snapshot.splitterLeft = m_splitterLeft;
    // With no units there is nothing to remember but the window itself.
    snapshot.haveUnits = m_raceList->count() > 0;
    snapshot.race = currentRace();
    const QTreeWidgetItem *category = m_categoryList->currentItem();
    snapshot.category = category ? category->text(0) : QString();
    snapshot.tileScroll = m_view->scrollBar()->value();
    WindowState::save(snapshot);
    saveAllUnitsState(m_unitTable && m_unitTable->isVisible());
}

// --- first run ---------------------------------------------------------------------

QWidget *MainWindow::firstRunPanel() const
{
    return m_firstRun;
}

void MainWindow::showFirstRunPanel(bool show)
{
    if (!show) {
        if (m_firstRun)
            m_firstRun->hide();
        return;
    }
    if (!m_firstRun) {
        m_firstRun = new FirstRunPanel(m_tileArea);
        connect(m_firstRun, &FirstRunPanel::loadUnitsClicked, this, &MainWindow::runUnitExtraction);
        connect(m_firstRun, &FirstRunPanel::demoClicked, this, &MainWindow::startDemo);
    }
    m_firstRun->findGameFolders();
    m_firstRun->setGeometry(0, 0, m_tileArea->width(), m_tileArea->height());
    m_firstRun->show();
    m_firstRun->raise();
}

void MainWindow::loadUnitTable()
{
    {
        const QSignalBlocker blockRaces(m_raceList);
        const QSignalBlocker blockCategories(m_categoryList);
        m_raceList->clear();
        m_categoryList->clear();
    }
    const DataFolder &data = m_shell.data();
    QString error;
    if (!ensureFolder(data.unitsDir(), &error))
        qWarning("%s", qPrintable(error));

    UnitTable &table = m_shell.table();
    m_splashProgress.clear();
    const bool built = buildUnitTable(
        data, table,
        [this](int value, int maximum) {
            m_splashProgress.append({ value, maximum });
            if (m_splash)
                m_splash->setProgress(value, maximum);
            QCoreApplication::processEvents();
        },
        &error);
    // A build that read the units closes the splash window at its end; after
    // a failure or with no unit files it stays until the start-up closes it.
    if (built && !table.isEmpty() && m_splash)
        m_splash->close();
    if (!built)
        MessageBox::warning(this, error);
    if (const QStringList unlisted = unlistableUnitFiles(data.unitsDir()); !unlisted.isEmpty())
        MessageBox::warning(this, unlisted.join(QLatin1Char('\n')));
    // The units' costs for the tiles' hover texts, read off this thread.
    m_factsLoader->start(table, data.path(QStringLiteral("unitfacts.cache")));

    const bool haveUnits = !table.isEmpty();
    showFirstRunPanel(!haveUnits);
    m_raceList->setEnabled(haveUnits);
    m_categoryList->setEnabled(haveUnits);
    m_actions.saveButtonState->setEnabled(haveUnits);
    if (table.isEmpty())
        return;

    {
        const QSignalBlocker block(m_raceList);
        m_raceList->addItems(buildRaceList(table));
        // The race last chosen, or the first when it is gone.
        const int remembered = m_raceList->findText(WindowState::race(), Qt::MatchFixedString);
        m_raceList->setCurrentIndex(remembered >= 0 ? remembered : (m_raceList->count() > 0 ? 0 : -1));
    }
    if (m_raceList->count() > 0) {
        raceChosen();
        openRememberedCategory();
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

QString MainWindow::currentRace() const
{
    return m_raceList->currentText();
}

QStringList MainWindow::categoryNames() const
{
    QStringList names;
    for (int i = 0; i < m_categoryList->topLevelItemCount(); ++i)
        names.append(m_categoryList->topLevelItem(i)->text(0));
    return names;
}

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
    QTreeWidgetItem *item = m_categoryList->topLevelItem(row);
    if (!item)
        return;
    QLabel *title = m_headerStrip->title();
    QPalette pal = title->palette();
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
    const QString category = selected ? selected->text(0) : QString();
    m_view->setCategoryTitle(category);
    int shown = 0;
    {
        // No input while the tiles are built; the keyboard focus (the
        // category list after a click) comes back afterwards.
        const QPointer<QWidget> focus = QApplication::focusWidget();
        setEnabled(false);
        m_categoryProgress->setValue(0);
        shown = m_view->chooseCategory(currentRace(), category);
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
    if (shown >= 2) {
        m_actions.buildAll->setEnabled(true);
        m_actions.buildNone->setEnabled(true);
        m_view->hoverTile(0);
    }
}

void MainWindow::moveUnit(int unitIndex)
{
    UnitTable &table = m_shell.table();
    if (unitIndex < 0 || unitIndex >= table.size())
        return;
    auto *dialog = findChild<ChangeCategoriesDialog *>();
    if (!dialog)
        dialog = new ChangeCategoriesDialog(this);
    const UnitRecord &record = table.at(unitIndex);
    const QString current = record.TedClass.left(record.TedClass.size() - 1); // less its ";"
    const QString shownName = record.Name.isEmpty() ? record.UnitName : record.Name;
    const QString newCategory = dialog->chooseCategory(categoryNames(), shownName, current);
    if (newCategory.isEmpty())
        return;

    QString error;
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
    const int noted = m_categoryList->indexOfTopLevelItem(m_categoryList->currentItem());
    raceChosen();
    QCoreApplication::processEvents();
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
    const QSize outer = frameGeometry().size();
    return QSize(toTwips(outer.width()), toTwips(outer.height()));
}

void MainWindow::doLayout()
{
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
    saveWindowState();
    m_stateSaved = true;
    m_view->unloadFrames();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_closed) {
        event->accept();
        return;
    }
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
    if (quitsOnClose)
        emit m_shell.quitRequested();
}


void MainWindow::showAllUnits()
{
    if (!m_unitTable) {
        // A window of its own over the main window, so the tile view keeps
        // its place; it closes with the main window (and with a restart).
        m_unitTable = new UnitTableWindow(m_shell.table(), m_shell.data(), m_shell.history(), this);
        m_unitTable->setWindowFlag(Qt::Window);
        connect(m_unitTable, &UnitTableWindow::factsLoaded, this,
                [this] { m_view->setFacts(m_unitTable->unitModel()->facts()); });
        connect(m_unitTable, &UnitTableWindow::closed, this, [this] { saveAllUnitsState(false); });
        const QByteArray geometry = WindowState::allUnitsGeometry();
        if (geometry.isEmpty() || !m_unitTable->restoreGeometry(geometry))
            m_unitTable->resize(1100, 600);
    }
    m_unitTable->setSettings(tileSettings());
    ExportOptions stored;
    applyExportSettings(stored);
    DifficultyPercents percents;
    percents.easy = DifficultyPercents::read(stored.easyPercent);
    percents.medium = DifficultyPercents::read(stored.mediumPercent);
    percents.hard = DifficultyPercents::read(stored.hardPercent);
    m_unitTable->setPercents(percents);
    if (!m_unitTable->isVisible())
        m_unitTable->reload();
    m_unitTable->show();
    m_unitTable->raise();
    m_unitTable->activateWindow();
}

// The All Units window's place and size, and whether it is open: it opens
// again where it was at the next start and after a restart.
void MainWindow::saveAllUnitsState(bool open)
{
    if (m_unitTable)
        WindowState::saveAllUnits(m_unitTable->saveGeometry(), open);
}

void MainWindow::showOptions()
{
    OptionsDialog options(this);
    const int scroll = m_view->scrollBar()->value();
    options.exec();
    // A new slider maximum rebuilds the open category, scrolled as it was.
    QTreeWidgetItem *item = m_categoryList->currentItem();
    if (options.sliderMaximumChanged && item) {
        categoryClicked(m_categoryList->indexOfTopLevelItem(item));
        m_view->scrollBar()->setValue(scroll);
    }
    // The unit table takes the scale and the unlocking at once.
    if (m_unitTable)
        m_unitTable->setSettings(tileSettings());
}

void MainWindow::showAiProperties(bool modal)
{
    showAIProperties(this, m_shell.data(), m_shell.aiState(), [this] {
        m_profiles->refreshProfileMenu();
        QCoreApplication::processEvents();
        m_profiles->updateSaveCommands();
    }, modal, m_shell.history());
}

void MainWindow::exportAiText()
{
    runExport([this](ExportContext &context) { runExportCommand(this, context); });
}

void MainWindow::exportAiArchive()
{
    runExport([this](ExportContext &context) {
        const QString path = runExportArchiveCommand(this, context);
        if (!path.isEmpty())
            showWritten(QStringLiteral("AI archive saved to ") + QDir::toNativeSeparators(path));
    });
}

void MainWindow::runExport(const std::function<void(ExportContext &)> &exportCommand)
{
    QStringList races;
    for (int i = 0; i < m_raceList->count(); ++i)
        races.append(m_raceList->itemText(i));
    ExportContext context{m_shell.table(), m_shell.data(), races, categoryNames(), m_shell.aiState(),
                          [this] {
                              m_profiles->refreshProfileMenu();
                              m_profiles->updateSaveCommands();
                          },
                          [this](QWidget *) { showOptions(); },
                          [this](const QString &path) {
                              showWritten(QStringLiteral("AI file saved to ") + QDir::toNativeSeparators(path));
                          }};
    context.history = m_shell.history();
    // The export adds the categories of every race to its own copy; the list
    // keeps those of the race shown, each holding units.
    exportCommand(context);
}

void MainWindow::showWritten(const QString &text)
{
    m_statusText->setText(text);
    m_messageTimer->start();
}

void MainWindow::showHoverStatus(const QString &text)
{
    // A message about a write stays for its few seconds.
    m_hoverStatus = text;
    if (!m_messageTimer->isActive())
        m_statusText->setText(text);
}

void MainWindow::openMaps()
{
    // The game folder the extraction window remembers, else the usual place
    // of the game when it is there.
    QString folder = QDir::fromNativeSeparators(Settings::get(Settings::Key::PreferencesTADir));
    if (!QFileInfo(folder).isDir()) {
        const QString usual =
            proposeGameFolder(usualGameFolders(QDir::homePath(), qEnvironmentVariable("WINEPREFIX")));
        if (!usual.isEmpty())
            folder = usual;
    }
    MapsDialog dialog(this);
    // Scanned once the window is up, so that its progress shows over it.
    QTimer::singleShot(0, &dialog, [&dialog, folder] { dialog.setGameFolder(folder); });
    dialog.exec();
}

void MainWindow::showUnitTile(const QString &unit)
{
    for (const UnitRecord &r : std::as_const(m_shell.table())) {
        if (r.UnitName.chopped(r.UnitName.isEmpty() ? 0 : 1).compare(unit, Qt::CaseInsensitive) != 0)
            continue;
        const int race = m_raceList->findText(r.Side.chopped(r.Side.isEmpty() ? 0 : 1), Qt::MatchFixedString);
        if (race < 0)
            return;
        m_raceList->setCurrentIndex(race);
        raceChosen();
        const QList<QTreeWidgetItem *> found =
            m_categoryList->findItems(r.TedClass.chopped(r.TedClass.isEmpty() ? 0 : 1), Qt::MatchFixedString);
        if (found.isEmpty() || found.first() == m_categoryList->currentItem())
            return;
        {
            const QSignalBlocker block(m_categoryList);
            m_categoryList->setCurrentItem(found.first());
        }
        categoryClicked(m_categoryList->indexOfTopLevelItem(found.first()));
        return;
    }
}

void MainWindow::showUndoHistory()
{
    if (!m_undoWindow)
        m_undoWindow = createUndoHistoryWindow(m_shell.history(), this);
    m_undoWindow->show();
    m_undoWindow->raise();
    m_undoWindow->activateWindow();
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
    return m_profiles->maySaveBeforeExit();
}

void MainWindow::updateModifiedMark()
{
    m_profiles->updateModifiedMark();
}

} // namespace Tactiko
