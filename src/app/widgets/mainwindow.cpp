#include "mainwindow.h"

#include "app/core/mainlayout.h"
#include "common/settings.h"
#include "common/savefile.h"
#include "common/textfile.h"
#include "common/widgets/filedialog.h"
#include "common/widgets/messagebox.h"
#include "pictures/core/taunitpic.h"
#include "aiscript/widgets/aipreviewdialog.h"
#include "aiscript/widgets/exportcommand.h"
#include "editor/widgets/categoryview.h"
#include "editor/core/undohistory.h"
#include "editor/core/unitcommands.h"
#include "editor/core/unitfactsloader.h"
#include "editor/widgets/unittablewindow.h"
#include "profiles/widgets/aipropertiesdialog.h"
#include "exchange/core/textaiimport.h"
#include "aboutdialog.h"
#include "headerstrip.h"
#include "helpwindow.h"
#include "optionsdialog.h"
#include "profiles/core/profileactions.h"
#include "profiles/core/profilestore.h"
#include "profiles/widgets/comparedialog.h"
#include "profiles/widgets/profilemanagerdialog.h"
#include "shell.h"
#include "splashwindow.h"
#include "unitdb/core/categories.h"
#include "unitdb/core/races.h"
#include "unitdb/core/storedvalues.h"
#include "unitdb/core/unittable.h"
#include "unitdb/widgets/changecategoriesdialog.h"
#include "extract/core/extraction.h"
#include "maps/widgets/mapsdialog.h"
#include "aifilewindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <QScrollBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QUndoView>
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

QToolBar *makeToolBar(const QString &name, QWidget *parent)
{
    auto *bar = new QToolBar(parent);
    bar->setObjectName(name);
    bar->setIconSize(QSize(16, 16));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return bar;
}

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

    buildMenus();

    m_central = new QWidget(this);
    m_central->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(m_central);

    // Top strip: two rows of toolbars and the race list, then the header strip.
    m_pictools = new QWidget(m_central);
    m_pictools->setObjectName(QStringLiteral("pictools"));
    m_frame2 = new QWidget(m_pictools);
    m_frame2->setObjectName(QStringLiteral("Frame2"));
    m_toolbar1 = makeToolBar(QStringLiteral("Toolbar1"), m_frame2);
    m_toolbar2 = makeToolBar(QStringLiteral("Toolbar2"), m_frame2);
    buildToolbars();

    m_frame1 = new QWidget(m_pictools);
    m_frame1->setObjectName(QStringLiteral("Frame1"));
    auto *raceLabel = new QLabel(QStringLiteral("Race:"), m_frame1);
    raceLabel->setObjectName(QStringLiteral("Label2"));
    raceLabel->setGeometry(toPixels(60), 6, toPixels(540), toPixels(315));
    m_list1 = new QComboBox(m_frame1);
    m_list1->setObjectName(QStringLiteral("list1"));
    m_list1->setEditable(false);
    m_list1->setGeometry(toPixels(600), 4, toPixels(1095), toPixels(315) + 2);
    raceLabel->setBuddy(m_list1);
    connect(m_list1, &QComboBox::activated, this, [this](int) { raceChosen(); });
    m_toolbar3 = makeToolBar(QStringLiteral("Toolbar3"), m_frame1);
    m_buildAll = m_toolbar3->addAction(QIcon(QStringLiteral(":/icons/buildall.svg")), QString());
    m_buildAll->setObjectName(QStringLiteral("Toolbar3Button1"));
    m_buildAll->setToolTip(QStringLiteral("Build: let the AI build every unit shown"));
    m_toolbar3->addSeparator();
    m_buildNone = m_toolbar3->addAction(QIcon(QStringLiteral(":/icons/buildnone.svg")), QString());
    m_buildNone->setObjectName(QStringLiteral("Toolbar3Button3"));
    m_buildNone->setToolTip(QStringLiteral("Don't Build: keep the AI from building any unit shown"));
    m_toolbar3->addSeparator();
    m_buildAll->setEnabled(false);
    m_buildNone->setEnabled(false);

    m_picture1 = new HeaderStrip(m_pictools);

    // Left panel: title, category list, progress bar, splitter.
    m_picUnitCat = new QWidget(m_central);
    m_picUnitCat->setObjectName(QStringLiteral("picUnitCat"));
    m_label1 = new QLabel(QStringLiteral("Unit Categories"), m_picUnitCat);
    m_label1->setObjectName(QStringLiteral("Label1"));
    m_label1->setAlignment(Qt::AlignCenter);
    m_label1->setFrameShape(QFrame::Box);
    QFont bold = m_label1->font();
    bold.setBold(true);
    m_label1->setFont(bold);
    m_listView1 = new QTreeWidget(m_picUnitCat);
    m_listView1->setObjectName(QStringLiteral("ListView1"));
    m_listView1->setColumnCount(1);
    m_listView1->setHeaderLabels({QStringLiteral("Category Name")});
    m_listView1->setRootIsDecorated(false);
    m_listView1->setUniformRowHeights(true);
    m_listView1->setSortingEnabled(false);
    m_listView1->header()->setStretchLastSection(true);
    m_listView1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(m_listView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        if (item)
            categoryClicked(m_listView1->indexOfTopLevelItem(item));
    });
    // Every click builds the category: a click on the one already selected
    // builds it again, so that changed options apply. A click on another one
    // has built it already, as it became the current item.
    auto *press = new PressWatcher(m_listView1);
    connect(m_listView1, &QTreeWidget::itemClicked, this, [this, press](QTreeWidgetItem *item) {
        if (item && item == press->currentAtPress && item == m_listView1->currentItem())
            categoryClicked(m_listView1->indexOfTopLevelItem(item));
    });
    m_progressBar1 = new QProgressBar(m_picUnitCat);
    m_progressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    m_progressBar1->setTextVisible(false);
    m_progressBar1->setValue(0);
    m_text1 = new QTextEdit(m_picUnitCat);
    m_text1->setObjectName(QStringLiteral("text1"));
    m_text1->hide();
    m_splitter = new SplitterBar(m_picUnitCat);
    connect(m_splitter, &SplitterBar::dragged, this, &MainWindow::splitterDragged);

    // Status bar with two panels.
    statusBar()->setObjectName(QStringLiteral("StatusBar1"));
    statusBar()->setSizeGripEnabled(true);
    statusBar()->setFixedHeight(toPixels(kStatusBarHeight));
    m_panel1 = new QLabel(QStringLiteral("Selected Unit"));
    m_panel1->setObjectName(QStringLiteral("StatusBar1Panel1"));
    m_panel2 = new QLabel;
    m_panel2->setObjectName(QStringLiteral("StatusBar1Panel2"));
    statusBar()->addWidget(m_panel1, 3);
    statusBar()->addWidget(m_panel2, 1);
    // The area of the tile view.
    m_client = new QWidget(m_central);
    m_client->setObjectName(QStringLiteral("TileArea"));
    m_view = new CategoryView(m_shell.table(), m_shell.data(), m_client);
    m_view->hide();
    m_view->setSettings(LoadSettings());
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
        m_markTimer->start();
    });
    m_factsLoader = new UnitFactsLoader(this);
    connect(m_factsLoader, &UnitFactsLoader::loaded, m_view, &CategoryView::setFacts);
    connect(m_view, &CategoryView::headerChanged, this, [this](const QString &text, const QColor &color) {
        QLabel *title = m_picture1->title();
        QPalette pal = title->palette();
        pal.setColor(QPalette::WindowText, color);
        title->setPalette(pal);
        title->setText(text);
    });
    connect(m_view, &CategoryView::statusChanged, this, &MainWindow::showHoverStatus);
    // The " *" mark is checked once the edits of one event have been written.
    m_markTimer = new QTimer(this);
    m_markTimer->setSingleShot(true);
    m_markTimer->setInterval(0);
    connect(m_markTimer, &QTimer::timeout, this, &MainWindow::updateModifiedMark);
    connect(m_view, &CategoryView::valuesWritten, m_markTimer, qOverload<>(&QTimer::start));
    // Edits made in the unit table window count too.
    connect(m_unitChanges, &UnitChanges::unitChanged, m_markTimer, qOverload<>(&QTimer::start));
    m_messageTimer = new QTimer(this);
    m_messageTimer->setSingleShot(true);
    m_messageTimer->setInterval(kWrittenMessageMs);
    connect(m_messageTimer, &QTimer::timeout, this, [this] { m_panel1->setText(m_hoverStatus); });
    connect(m_view, &CategoryView::loadingText, m_panel2, &QLabel::setText);
    connect(m_view, &CategoryView::progress, this, [this](int value, int maximum) {
        m_progressBar1->setMaximum(maximum);
        m_progressBar1->setValue(value);
    });
    connect(m_view, &CategoryView::moveRequested, this, &MainWindow::moveUnit);
    m_view->exportPicture = [this](int tile) {
        const QString path = FileDialog::getSaveFileName(this, QStringLiteral("Export Unit Pic"), m_shell.data().root(),
                                                         QStringLiteral("Bitmap (*.bmp)|*.bmp"), QStringLiteral("bmp"));
        if (path.isEmpty())
            return;
        QString error;
        if (!SaveBitmapFile(m_view->pictureAreaImage(tile), path, &error))
            MessageBox::warning(this, error);
        else
            showWritten(QStringLiteral("Unit picture saved to ") + QDir::toNativeSeparators(path));
    };
    connect(m_buildAll, &QAction::triggered, this, [this] {
        m_view->buildAllDisplayed();
        showWritten(QStringLiteral("Build set for the units shown, in ")
                    + QDir::toNativeSeparators(m_shell.data().unitInfoPath()));
    });
    connect(m_buildNone, &QAction::triggered, this, [this] {
        m_view->buildNoneDisplayed();
        showWritten(QStringLiteral("Don't Build set for the units shown, in ")
                    + QDir::toNativeSeparators(m_shell.data().unitInfoPath()));
    });

}

TileSettings MainWindow::LoadSettings()
{
    TileSettings settings;
    settings.Override = Settings::get(Settings::Key::OverrideUnselectable).toInt();
    settings.WeightMax = Settings::get(Settings::Key::UnitMaxWeight).toInt() * 10;
    settings.LimitMax = Settings::get(Settings::Key::UnitMaxLimit).toInt();
    settings.WeightHundredths = Settings::get(Settings::Key::WeightHundredths).toInt() != 0;
    return settings;
}

void MainWindow::startUp()
{
    // 1. The start-up chooser, unless a restart asked to skip it.
    const bool skipChooser = m_shell.takeSkipChooser();
    if (!skipChooser && Settings::get(Settings::Key::ShowLoad) == QLatin1String("1") && m_shell.hooks().startupChooser
        && !m_shell.hooks().startupChooser(*this)) {
        // "Exit" in the chooser ends the program at once.
        UnloadMe = false;
        emit m_shell.quitRequested();
        return;
    }

    // 2. The splash window.
    m_splash = new SplashWindow(this);
    m_splash->setAttribute(Qt::WA_DeleteOnClose);
    m_splash->show();
    QCoreApplication::processEvents();

    // 3.
    UnloadMe = true;
    hide();
    QCoreApplication::processEvents();

    // 4-5.
    LoadForm();
    if (m_splash)
        m_splash->close();

    // 6-7.
    PopulateAIList();
    CheckSaveMenu();
    doLayout();

    // 8. No current profile: ask for the AI's properties, once there are
    // units for it. With none, step 10 offers the extraction, whose restart
    // clears the current profile and asks then: the first run asks once.
    if (Settings::get(Settings::Key::LastProfile).isEmpty() && m_list1->count() > 0 && m_shell.hooks().aiProperties)
        m_shell.hooks().aiProperties(*this);

    // 9.
    Settings::set(Settings::Key::ShowLoad, QStringLiteral("1"));

    // 10.
    if (m_list1->count() == 0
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
    if (Settings::get(Settings::Key::AllUnitsOpen) == QLatin1String("1") && m_list1->count() > 0)
        showAllUnits();
}

// --- first run ---------------------------------------------------------------------

void MainWindow::showFirstRunPanel(bool show)
{
    if (!show) {
        if (m_firstRun)
            m_firstRun->hide();
        return;
    }
    if (!m_firstRun) {
        m_firstRun = new QWidget(m_client);
        m_firstRun->setObjectName(QStringLiteral("FirstRun"));
        auto *layout = new QVBoxLayout(m_firstRun);
        layout->setContentsMargins(24, 24, 24, 24);
        auto *intro = new QLabel(QStringLiteral("<h3>No units yet</h3><p>Tactiko edits the AI's values of the "
                                                "game's units. Load them from the game's archives, or try the "
                                                "editor on a small set of demo units first.</p>"),
                                 m_firstRun);
        intro->setWordWrap(true);
        layout->addWidget(intro);
        auto *load = new QPushButton(QStringLiteral("Load units from the game"), m_firstRun);
        load->setObjectName(QStringLiteral("cmdFirstLoad"));
        load->setToolTip(QStringLiteral("Open the window that extracts the units from the game's archives"));
        connect(load, &QPushButton::clicked, this, [this] { toolbar2Click(1); });
        auto *demo = new QPushButton(QStringLiteral("Try the demo units"), m_firstRun);
        demo->setObjectName(QStringLiteral("cmdFirstDemo"));
        demo->setToolTip(QStringLiteral("Start Tactiko on its demo units, with settings of their own"));
        connect(demo, &QPushButton::clicked, this, [this] {
            if (m_commands.startDemo)
                m_commands.startDemo(*this);
            else if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), {QStringLiteral("--demo")}))
                MessageBox::warning(this, QStringLiteral("Cannot start the demo."));
        });
        auto *buttons = new QHBoxLayout;
        buttons->addWidget(load);
        buttons->addWidget(demo);
        buttons->addStretch(1);
        layout->addLayout(buttons);
        auto *folders = new QLabel(m_firstRun);
        folders->setObjectName(QStringLiteral("lblGameFolders"));
        folders->setWordWrap(true);
        folders->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(folders);
        layout->addStretch(1);
    }
    // The game folders the extraction window would propose.
    QStringList found;
    const QStringList usual = usualGameFolders(QDir::homePath(), qEnvironmentVariable("WINEPREFIX"));
    for (const QString &folder : usual) {
        if (!proposeGameFolder({folder}).isEmpty())
            found.append(QDir::toNativeSeparators(folder));
    }
    auto *folders = m_firstRun->findChild<QLabel *>(QStringLiteral("lblGameFolders"));
    folders->setText(found.isEmpty()
                         ? QStringLiteral("No game folder was found in the usual places (Wine and the store "
                                          "launchers); the extraction window lets you choose it.")
                         : QStringLiteral("Game folders found:\n") + found.join(QLatin1Char('\n')));
    m_firstRun->setGeometry(0, 0, m_client->width(), m_client->height());
    m_firstRun->show();
    m_firstRun->raise();
}

// --- the window as the user left it ----------------------------------------------

bool MainWindow::restoreWindowState()
{
    const QByteArray geometry = QByteArray::fromBase64(Settings::get(Settings::Key::WindowGeometry).toLatin1());
    const bool restored = !geometry.isEmpty() && restoreGeometry(geometry);
    bool ok = false;
    const int splitter = Settings::get(Settings::Key::WindowSplitter).toInt(&ok);
    if (ok) // kept within the drag limits of the restored width
        m_splitterLeft = splitterLeft(splitter, outerSizeTwips().width(), m_splitterLeft);
    return restored;
}

void MainWindow::openRememberedCategory()
{
    const QString remembered = Settings::get(Settings::Key::WindowCategory);
    if (remembered.isEmpty())
        return;
    const QList<QTreeWidgetItem *> found = m_listView1->findItems(remembered, Qt::MatchFixedString);
    if (found.isEmpty() || found.first() == m_listView1->currentItem())
        return;
    {
        const QSignalBlocker block(m_listView1);
        m_listView1->setCurrentItem(found.first());
    }
    categoryClicked(m_listView1->indexOfTopLevelItem(found.first()));
}

void MainWindow::restoreTileScroll()
{
    bool ok = false;
    const int scroll = Settings::get(Settings::Key::WindowTileScroll).toInt(&ok);
    if (ok && m_view->isVisible())
        m_view->scrollBar()->setValue(scroll);
}

void MainWindow::saveWindowState()
{
    Settings::set(Settings::Key::WindowGeometry, QString::fromLatin1(saveGeometry().toBase64()));
    Settings::set(Settings::Key::WindowSplitter, QString::number(m_splitterLeft));
    saveAllUnitsState(m_unitTable && m_unitTable->isVisible());
    // With no units there is nothing to remember but the window itself.
    if (m_list1->count() == 0)
        return;
    Settings::set(Settings::Key::WindowRace, currentRace());
    const QTreeWidgetItem *category = m_listView1->currentItem();
    Settings::set(Settings::Key::WindowCategory, category ? category->text(0) : QString());
    Settings::set(Settings::Key::WindowTileScroll, QString::number(m_view->scrollBar()->value()));
}

void MainWindow::LoadForm()
{
    {
        const QSignalBlocker blockRaces(m_list1);
        const QSignalBlocker blockCategories(m_listView1);
        m_list1->clear();
        m_listView1->clear();
    }
    const DataFolder &data = m_shell.data();
    QString error;
    if (!ensureFolder(data.unitsDir(), &error))
        qWarning("%s", qPrintable(error));

    UnitTable &table = m_shell.table();
    m_splashProgress.clear();
    const bool built = BuildUnitCollection(data, table, [this](int value, int maximum) {
        m_splashProgress.append({value, maximum});
        if (m_splash)
            m_splash->setProgress(value, maximum);
        QCoreApplication::processEvents();
    }, &error);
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
    m_list1->setEnabled(haveUnits);
    m_listView1->setEnabled(haveUnits);
    m_saveAi->setEnabled(haveUnits);
    if (table.isEmpty())
        return;

    {
        const QSignalBlocker block(m_list1);
        m_list1->addItems(buildRaceList(table));
        // The race last chosen, or the first when it is gone.
        const int remembered = m_list1->findText(Settings::get(Settings::Key::WindowRace), Qt::MatchFixedString);
        m_list1->setCurrentIndex(remembered >= 0 ? remembered : (m_list1->count() > 0 ? 0 : -1));
    }
    if (m_list1->count() > 0) {
        raceChosen();
        openRememberedCategory();
    }
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

QString MainWindow::currentRace() const
{
    return m_list1->currentText();
}

QStringList MainWindow::categoryNames() const
{
    QStringList names;
    for (int i = 0; i < m_listView1->topLevelItemCount(); ++i)
        names.append(m_listView1->topLevelItem(i)->text(0));
    return names;
}

void MainWindow::raceChosen()
{
    const BusyCursor busy;
    {
        const QSignalBlocker block(m_listView1);
        m_listView1->clear();
    }
    m_view->unloadFrames();
    m_view->hide();
    QStringList categories;
    GenerateCategoryList(m_shell.table(), currentRace(), categories);
    {
        const QSignalBlocker block(m_listView1);
        for (const QString &category : std::as_const(categories))
            new QTreeWidgetItem(m_listView1, QStringList{category});
    }
    m_view->hideHoverFrame();
    m_buildAll->setEnabled(false);
    m_buildNone->setEnabled(false);
    m_picture1->title()->clear();
    if (m_listView1->topLevelItemCount() > 0) {
        {
            const QSignalBlocker block(m_listView1);
            m_listView1->setCurrentItem(m_listView1->topLevelItem(0));
        }
        categoryClicked(0);
    }
}

void MainWindow::categoryClicked(int row)
{
    QTreeWidgetItem *item = m_listView1->topLevelItem(row);
    if (!item)
        return;
    QLabel *title = m_picture1->title();
    QPalette pal = title->palette();
    pal.setColor(QPalette::WindowText, QColor(220, 220, 220));
    title->setPalette(pal);
    title->setText(item->text(0));
    title->adjustSize();

    m_view->hide();
    m_view->setSettings(LoadSettings());
    m_view->hideHoverFrame();
    m_panel1->clear();
    m_panel2->clear();
    const QTreeWidgetItem *selected = m_listView1->currentItem();
    const QString category = selected ? selected->text(0) : QString();
    m_view->setCategoryTitle(category);
    int shown = 0;
    {
        // No input while the tiles are built; the keyboard focus (the
        // category list after a click) comes back afterwards.
        const QPointer<QWidget> focus = QApplication::focusWidget();
        setEnabled(false);
        m_progressBar1->setValue(0);
        shown = m_view->chooseCategory(currentRace(), category);
        m_progressBar1->setValue(m_progressBar1->maximum());
        setEnabled(true);
        m_progressBar1->setValue(0);
        if (focus && focus->window() == this)
            focus->setFocus(Qt::OtherFocusReason);
    }
    m_panel2->setText(QStringLiteral("Units: ") + QString::number(shown));
    m_view->syncFirstTileBuild();
    m_view->show();
    doLayout();
    if (shown >= 2) {
        m_buildAll->setEnabled(true);
        m_buildNone->setEnabled(true);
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
    const int noted = m_listView1->indexOfTopLevelItem(m_listView1->currentItem());
    raceChosen();
    QCoreApplication::processEvents();
    if (noted >= 0 && noted < m_listView1->topLevelItemCount()) {
        {
            const QSignalBlocker block(m_listView1);
            m_listView1->setCurrentItem(m_listView1->topLevelItem(noted));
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
    m_pictools->setGeometry(0, 0, centralWidth, topStrip);

    // The header strip first: the icon and title follow its new inner width.
    const int stripWidth = std::max(0, toPixels(in.windowWidth - 150));
    m_picture1->setGeometry(toPixels(kHeaderStripLeft), toPixels(kHeaderStripTop), stripWidth,
                            toPixels(kHeaderStripHeight));
    in.headerStripInnerWidthPixels = m_picture1->width();
    const Result r = compute(in);

    const int leftWidth = toPixels(r.leftPanelWidth);
    m_picUnitCat->setGeometry(0, topStrip, leftWidth, std::max(0, centralHeight - topStrip));
    m_client->setGeometry(leftWidth, topStrip, std::max(0, centralWidth - leftWidth),
                          std::max(0, centralHeight - topStrip));
    // The splitter takes the left panel's whole height, so that it can be
    // dragged wherever it shows, with or without tiles.
    m_splitter->setGeometry(toPixels(m_splitterLeft), 0, toPixels(kSplitterWidth),
                            std::max({0, toPixels(r.splitterHeight), m_picUnitCat->height()}));
    if (m_firstRun)
        m_firstRun->setGeometry(0, 0, m_client->width(), m_client->height());
    if (r.moveTileView) {
        m_view->hideHoverRectangle();
        m_view->setGeometry(0, 0, std::max(0, toPixels(r.tileView.width())),
                            std::max(0, toPixels(r.tileView.height())));
    }
    const int listWidth = std::max(0, toPixels(r.categoryListWidth));
    m_label1->setGeometry(0, 0, listWidth, toPixels(kTitleHeight));
    m_listView1->setGeometry(toPixels(kListLeft), toPixels(kListTop), listWidth,
                             std::max(0, toPixels(r.categoryListHeight)));
    m_progressBar1->setGeometry(toPixels(kListLeft), toPixels(r.progressTop), listWidth, toPixels(kProgressHeight));

    m_frame2->setGeometry(0, 0, std::max(0, toPixels(r.toolbarRowWidth)), toPixels(kRowHeight));
    m_toolbar1->setGeometry(toPixels(120), toPixels(150), m_toolbar1->sizeHint().width(), toPixels(330));
    m_toolbar2->setGeometry(toPixels(1230), toPixels(150), m_toolbar2->sizeHint().width(), toPixels(330));
    m_frame1->setGeometry(0, toPixels(kRaceRowTop), std::max(0, toPixels(r.raceRowWidth)), toPixels(kRowHeight));
    m_toolbar3->setGeometry(toPixels(1800), 3, m_toolbar3->sizeHint().width(), toPixels(330));

    m_picture1->icon()->move(r.iconLeftPixels, 0);
    QLabel *title = m_picture1->title();
    title->setGeometry(4, 0, std::max(0, r.titleWidthPixels), m_picture1->height());
    m_picture1->drawGradient();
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
    if (UnloadMe && !maySaveBeforeExit()) {
        event->ignore();
        return;
    }
    m_closed = true;
    if (!m_stateSaved)
        saveWindowState();
    m_text1->clear();
    m_view->unloadFrames();
    event->accept();
    if (UnloadMe)
        emit m_shell.quitRequested();
}


// --- menus and toolbars ------------------------------------------------------------

QAction *MainWindow::addMenuItem(QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut)
{
    QAction *action = menu->addAction(caption);
    action->setObjectName(QString::fromLatin1(name));
    if (!shortcut.isEmpty())
        action->setShortcut(shortcut);
    return action;
}

void MainWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnufile"));
    QAction *mnunew = addMenuItem(file, "mnunew", QStringLiteral("&New"), QKeySequence(Qt::CTRL | Qt::Key_N));
    file->addSeparator()->setObjectName(QStringLiteral("mnuspc1"));
    m_mnusave = addMenuItem(file, "mnusave", QStringLiteral("&Save Profile"), QKeySequence(Qt::CTRL | Qt::Key_S));
    QAction *mnusaveas = addMenuItem(file, "mnusaveas", QStringLiteral("Save Profile &As..."), {});
    mnusaveas->setVisible(false);
    file->addSeparator()->setObjectName(QStringLiteral("mnuspc2"));
    m_mnusavetxt = addMenuItem(file, "mnusavetxt", QStringLiteral("&Save .txt file"), {});
    m_mnusaveufo = addMenuItem(file, "mnusaveufo", QStringLiteral("Export AI as &Archive..."), {});
    // The text import, else only in the Options button's drop-down.
    QAction *mnuimporttext = addMenuItem(file, "mnuimporttext", QStringLiteral("Import AI Text..."), {});
    // An AI file the player already has, edited in a window of its own.
    QAction *mnuopenai = addMenuItem(file, "mnuopenai", QStringLiteral("&Open AI File..."), {});
    file->addSeparator()->setObjectName(QStringLiteral("mnuspc3"));
    QAction *mnuexi = addMenuItem(file, "mnuexi", QStringLiteral("&Exit"), {});

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("mnuedit"));
    // Ctrl+Z and Ctrl+X keep their own commands (A.I. Properties, Export AI
    // Profile): undo and redo take Alt+Backspace and Shift+Alt+Backspace.
    QUndoStack *stack = m_shell.history()->stack();
    m_undo = stack->createUndoAction(this, QStringLiteral("&Undo"));
    m_undo->setObjectName(QStringLiteral("mnuundo"));
    m_undo->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Backspace));
    m_undo->setIcon(QIcon(QStringLiteral(":/icons/undo.svg")));
    m_redo = stack->createRedoAction(this, QStringLiteral("&Redo"));
    m_redo->setObjectName(QStringLiteral("mnuredo"));
    m_redo->setShortcut(QKeySequence(Qt::SHIFT | Qt::ALT | Qt::Key_Backspace));
    m_redo->setIcon(QIcon(QStringLiteral(":/icons/redo.svg")));
    edit->addAction(m_undo);
    edit->addAction(m_redo);
    edit->addSeparator()->setObjectName(QStringLiteral("mnuspcundo"));
    QAction *mnuloadunits =
        addMenuItem(edit, "mnuloadunits", QStringLiteral("&Load Untis..."), QKeySequence(Qt::CTRL | Qt::Key_L));
    edit->addSeparator()->setObjectName(QStringLiteral("mnuspc6"));
    QAction *mnuimport =
        addMenuItem(edit, "mnuimport", QStringLiteral("&Import AI Profile"), QKeySequence(Qt::CTRL | Qt::Key_I));
    QAction *mnuexport =
        addMenuItem(edit, "mnuexport", QStringLiteral("&Export AI Profile"), QKeySequence(Qt::CTRL | Qt::Key_X));
    QAction *spc5 = edit->addSeparator();
    spc5->setObjectName(QStringLiteral("mnuspc5"));
    spc5->setVisible(false);
    QAction *mnuimptxt = addMenuItem(edit, "mnuimptxt", QStringLiteral("&Import AI from a .txt file"), {});
    mnuimptxt->setVisible(false);

    QMenu *view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("mnuview"));
    m_mnuproperties =
        addMenuItem(view, "mnuproperties", QStringLiteral("&A.I. Properties"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction *mnuprofmgr =
        addMenuItem(view, "mnuprofmgr", QStringLiteral("&Profile Manager..."), QKeySequence(Qt::CTRL | Qt::Key_M));
    QAction *mnucompare = addMenuItem(view, "mnucompare", QStringLiteral("&Compare..."), {});
    QAction *mnumaps = addMenuItem(view, "mnumaps", QStringLiteral("&Maps and AI Profiles..."), {});
    QAction *mnuallunits = addMenuItem(view, "mnuallunits", QStringLiteral("All &Units"), QKeySequence(Qt::Key_F6));
    QAction *mnuundohistory = addMenuItem(view, "mnuundohistory", QStringLiteral("Undo &History"), {});
    view->addSeparator()->setObjectName(QStringLiteral("mnuspc8"));
    QAction *mnuoptions = addMenuItem(view, "mnuoptions", QStringLiteral("&Options..."), QKeySequence(Qt::CTRL | Qt::Key_O));

    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuhelp"));
    QAction *mnuabout = addMenuItem(help, "mnuabout", QStringLiteral("&About Tactiko"), QKeySequence(Qt::Key_F5));
    QAction *mnuhelpguide = addMenuItem(help, "mnuhelpguide", QStringLiteral("Help Guide..."), QKeySequence(Qt::Key_F1));

    connect(mnunew, &QAction::triggered, this, &MainWindow::newProfile);
    connect(m_mnusave, &QAction::triggered, this, &MainWindow::saveProfile);
    connect(mnusaveas, &QAction::triggered, this, &MainWindow::saveProfileAs);
    connect(m_mnusavetxt, &QAction::triggered, this, [this] {
        if (m_commands.exportAiText)
            m_commands.exportAiText(*this);
        else
            exportAiText();
    });
    connect(m_mnusaveufo, &QAction::triggered, this, [this] {
        if (m_commands.exportAiArchive)
            m_commands.exportAiArchive(*this);
        else
            exportAiArchive();
    });
    connect(mnuexi, &QAction::triggered, this, [this] { m_shell.exitProgram(true); });
    connect(mnuloadunits, &QAction::triggered, this, [this] { toolbar2Click(1); });
    connect(mnuimport, &QAction::triggered, this, [this] { toolbar2Menu(QStringLiteral("import")); });
    connect(mnuexport, &QAction::triggered, this, [this] { toolbar2Menu(QStringLiteral("export")); });
    connect(mnuimptxt, &QAction::triggered, this, [this] { toolbar2Menu(QStringLiteral("imptext")); });
    connect(mnuimporttext, &QAction::triggered, this, [this] { toolbar2Menu(QStringLiteral("imptext")); });
    connect(mnuopenai, &QAction::triggered, this, [this] { openAiFile(*this); });
    connect(m_mnuproperties, &QAction::triggered, this, [this] {
        if (m_commands.aiPropertiesModeless)
            m_commands.aiPropertiesModeless(*this);
        else
            showAiProperties(false);
    });
    connect(mnuprofmgr, &QAction::triggered, this, &MainWindow::openProfileManager);
    connect(mnuallunits, &QAction::triggered, this, &MainWindow::showAllUnits);
    connect(mnuundohistory, &QAction::triggered, this, &MainWindow::showUndoHistory);
    connect(mnucompare, &QAction::triggered, this, &MainWindow::openCompare);
    connect(mnumaps, &QAction::triggered, this, &MainWindow::openMaps);
    connect(mnuoptions, &QAction::triggered, this, [this] { toolbar2Click(3); });
    connect(mnuabout, &QAction::triggered, this, [this] { toolbar2Menu(QStringLiteral("about")); });
    connect(mnuhelpguide, &QAction::triggered, this, [this] { toolbar2Click(7); });
}

void MainWindow::buildToolbars()
{

    // The profile toolbar: the manager (its drop-down lists the profiles), and
    // the AI properties.
    auto *manager = new QToolButton(m_toolbar1);
    manager->setObjectName(QStringLiteral("Toolbar1Button1"));
    manager->setIcon(QIcon(QStringLiteral(":/icons/profiles.svg")));
    manager->setToolTip(QStringLiteral("Manage your AI Profiles"));
    manager->setPopupMode(QToolButton::MenuButtonPopup);
    m_profileMenu = new QMenu(manager);
    m_profileMenu->setObjectName(QStringLiteral("ProfileMenu"));
    manager->setMenu(m_profileMenu);
    connect(manager, &QToolButton::clicked, this, &MainWindow::openProfileManager);
    m_toolbar1->addWidget(manager);
    m_toolbar1->addSeparator();
    QAction *properties = m_toolbar1->addAction(QIcon(QStringLiteral(":/icons/properties.svg")), QString());
    properties->setObjectName(QStringLiteral("Toolbar1Button3"));
    properties->setToolTip(QStringLiteral("A.I. Properties"));
    connect(properties, &QAction::triggered, this, [this] {
        if (m_shell.hooks().aiProperties)
            m_shell.hooks().aiProperties(*this);
    });
    m_toolbar1->addSeparator();
    QAction *allUnits = m_toolbar1->addAction(QIcon(QStringLiteral(":/icons/allunits.svg")), QString());
    allUnits->setObjectName(QStringLiteral("Toolbar1AllUnits"));
    allUnits->setToolTip(QStringLiteral("All Units (F6)"));
    connect(allUnits, &QAction::triggered, this, &MainWindow::showAllUnits);
    m_toolbar1->addSeparator();
    m_toolbar1->addAction(m_undo);
    m_toolbar1->addAction(m_redo);

    // The main toolbar, dispatched by position (1-based, separators counted).
    auto addButton = [this](int position, const char *icon, const QString &key, const QString &tip,
                            QMenu *menu = nullptr) {
        auto *button = new QToolButton(m_toolbar2);
        button->setObjectName(QStringLiteral("Toolbar2Button%1").arg(position));
        button->setProperty("key", key);
        button->setIcon(QIcon(QStringLiteral(":/icons/") + QLatin1String(icon) + QStringLiteral(".svg")));
        button->setToolTip(tip);
        if (menu) {
            button->setMenu(menu);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
        connect(button, &QToolButton::clicked, this, [this, position] { toolbar2Click(position); });
        m_toolbar2->addWidget(button);
        m_toolbar2->addSeparator();
        return button;
    };
    auto menuEntry = [this](QMenu *menu, const QString &caption, const QString &key) {
        QAction *entry = menu->addAction(caption);
        entry->setObjectName(QStringLiteral("Toolbar2Menu_") + key);
        entry->setData(key);
        connect(entry, &QAction::triggered, this, [this, key] { toolbar2Menu(key); });
    };
    auto *optionsMenu = new QMenu(this);
    menuEntry(optionsMenu, QStringLiteral("Export AI Profile"), QStringLiteral("export"));
    menuEntry(optionsMenu, QStringLiteral("Import AI Profile"), QStringLiteral("import"));
    optionsMenu->addSeparator();
    menuEntry(optionsMenu, QStringLiteral("Import AI from a .txt file"), QStringLiteral("imptext"));
    auto *helpMenu = new QMenu(this);
    menuEntry(helpMenu, QStringLiteral("About Tactiko..."), QStringLiteral("about"));

    addButton(1, "loadunits", QStringLiteral("Load Units"),
              QStringLiteral("Manage the database of units that Tactiko works with"));
    addButton(3, "options", QStringLiteral("Options"), QStringLiteral("Set Tactiko Options"),
              optionsMenu);
    QToolButton *save = addButton(5, "save", QStringLiteral("Save AI"),
                                  QStringLiteral("Save your current AI Profile"));
    m_saveAi = new QAction(this); // the button's enabled state
    connect(m_saveAi, &QAction::changed, save, [this, save] { save->setEnabled(m_saveAi->isEnabled()); });
    addButton(7, "help", QStringLiteral("Help"), QStringLiteral("Open the help guide"), helpMenu);
    addButton(9, "exit", QStringLiteral("Exit"), QStringLiteral("Exit the program"));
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
        const QByteArray geometry = QByteArray::fromBase64(Settings::get(Settings::Key::AllUnitsGeometry).toLatin1());
        if (geometry.isEmpty() || !m_unitTable->restoreGeometry(geometry))
            m_unitTable->resize(1100, 600);
    }
    m_unitTable->setSettings(LoadSettings());
    DifficultyPercents percents;
    percents.Easy = DifficultyPercents::read(Settings::get(Settings::Key::DifficultyEasy));
    percents.Medium = DifficultyPercents::read(Settings::get(Settings::Key::DifficultyMedium));
    percents.Hard = DifficultyPercents::read(Settings::get(Settings::Key::DifficultyHard));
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
    if (!m_unitTable)
        return;
    Settings::set(Settings::Key::AllUnitsGeometry, QString::fromLatin1(m_unitTable->saveGeometry().toBase64()));
    Settings::set(Settings::Key::AllUnitsOpen, open ? QStringLiteral("1") : QStringLiteral("0"));
}

void MainWindow::runCommand(const std::function<void(MainWindow &)> &command)
{
    if (command)
        command(*this);
}

void MainWindow::toolbar2Click(int position)
{
    switch (position) {
    case 1:
        if (m_shell.hooks().unitExtraction)
            m_shell.hooks().unitExtraction(*this);
        break;
    case 3:
        showOptions();
        break;
    case 5:
        saveProfile();
        break;
    case 7:
        HelpWindow::showGuide(this, m_shell.data());
        break;
    case 9:
        m_shell.exitProgram(false);
        break;
    default:
        break;
    }
}

void MainWindow::toolbar2Menu(const QString &key)
{
    if (key == QLatin1String("export"))
        exportProfile();
    else if (key == QLatin1String("import"))
        importProfile();
    else if (key == QLatin1String("imptext"))
        importTextAi();
    else if (key == QLatin1String("about")) {
        AboutDialog about(this);
        about.exec();
    }
}

void MainWindow::showOptions()
{
    OptionsDialog options(this);
    const int scroll = m_view->scrollBar()->value();
    options.exec();
    // A new slider maximum rebuilds the open category, scrolled as it was.
    QTreeWidgetItem *item = m_listView1->currentItem();
    if (options.SliderMaxChanged && item) {
        categoryClicked(m_listView1->indexOfTopLevelItem(item));
        m_view->scrollBar()->setValue(scroll);
    }
    // The unit table takes the scale and the unlocking at once.
    if (m_unitTable)
        m_unitTable->setSettings(LoadSettings());
}

void MainWindow::showAiProperties(bool modal)
{
    showAIProperties(this, m_shell.data(), m_shell.aiState(), [this] {
        PopulateAIList();
        QCoreApplication::processEvents();
        CheckSaveMenu();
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
    for (int i = 0; i < m_list1->count(); ++i)
        races.append(m_list1->itemText(i));
    ExportContext context{m_shell.table(), m_shell.data(), races, categoryNames(), m_shell.aiState(),
                          [this] {
                              PopulateAIList();
                              CheckSaveMenu();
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

void MainWindow::importTextAi()
{
    if (MessageBox::question(this,
                             QStringLiteral("This will overwrite your current settings, are you sure you wish to "
                                            "continue ?"),
                             QStringLiteral("Are you sure ?"))
        != QMessageBox::Yes)
        return;
    const QString path = FileDialog::getOpenFileName(this, QStringLiteral("Import a text AI"), m_shell.data().root(),
                                                     QStringLiteral("Text (*.txt)|*.txt"));
    if (path.isEmpty())
        return;
    QString error;
    bool ok;
    {
        const BusyCursor busy;
        ok = recordUnitDatabaseChange(m_shell.history(),
                                      QStringLiteral("import of %1").arg(QFileInfo(path).fileName()),
                                      [&] { return ImportTextAi(m_shell.data(), path, nullptr, &error); });
    }
    if (!ok) {
        // The unit database file is unchanged: nothing to restart for.
        MessageBox::warning(this, error);
        return;
    }
    // The one-line summary of what the game will make of the file; Yes opens
    // the game check. The table still holds the units, which the import keeps.
    offerGameCheck(this, path, m_shell.table());
    // "showload" stays as it is: the start-up chooser shows when enabled.
    m_shell.restart();
}

// --- profiles ---------------------------------------------------------------------

void MainWindow::CheckSaveMenu()
{
    const QString current = ProfileActions::GetLastProfile();
    const bool have = !current.isEmpty();
    m_mnusave->setEnabled(have);
    m_saveAi->setEnabled(have);
    // The title, the Save item and the drop-down always name the profile that
    // Save writes to.
    m_mnusave->setText(have ? QStringLiteral("&Save - ") + current : QStringLiteral("&Save Profile"));
    updateModifiedMark();
    markCurrentProfile();
}

bool MainWindow::unitDatabaseDiffers() const
{
    // The two files' values, not their bytes: a write that changes no value
    // (the export's section of empty global weights) is no change. The unit
    // database file is small, and it is read once per batch of edits.
    const QString current = ProfileActions::GetLastProfile();
    if (current.isEmpty())
        return false;
    const QString savedPath = ProfileStore(m_shell.data()).pathOf(current);
    // A profile named but never written has no saved copy to differ from.
    if (!QFileInfo::exists(savedPath))
        return false;
    QByteArray saved;
    QByteArray unitInfo;
    if (!readFileBytes(savedPath, &saved, nullptr, MaxIniFileBytes)
        || !readFileBytes(m_shell.data().unitInfoPath(), &unitInfo, nullptr, MaxIniFileBytes))
        return true;
    return saved != unitInfo && !storedValueChanges(saved, unitInfo, 1).isEmpty();
}

void MainWindow::updateModifiedMark()
{
    m_modified = unitDatabaseDiffers();
    // With no current profile the title names none.
    const QString current = ProfileActions::GetLastProfile();
    setWindowTitle(QStringLiteral("Total Annihilation Tactiko v2.5a")
        + (current.isEmpty() ? QString() : QStringLiteral(" - ") + current)
        + (m_modified ? QStringLiteral(" *") : QString()));
}

bool MainWindow::maySaveBeforeExit()
{
    // The AI file windows first: each asks about its own unsaved changes.
    if (!closeAiFileWindows())
        return false;
    m_markTimer->stop();
    updateModifiedMark();
    if (!m_modified)
        return true;
    const QMessageBox::StandardButton answer = MessageBox::question(
        this,
        QStringLiteral("The units' values differ from the saved profile \"%1\". Save them before you exit?")
            .arg(ProfileActions::GetLastProfile()),
        MessageBox::programTitle(), QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
        QMessageBox::Save);
    if (answer == QMessageBox::Cancel)
        return false;
    if (answer == QMessageBox::Save) {
        QString error;
        if (!ProfileActions::saveCurrent(m_shell.data(), &error)) {
            MessageBox::warning(this, error);
            return false;
        }
    }
    return true;
}

void MainWindow::showWritten(const QString &text)
{
    m_panel1->setText(text);
    m_messageTimer->start();
}

void MainWindow::showHoverStatus(const QString &text)
{
    // A message about a write stays for its few seconds.
    m_hoverStatus = text;
    if (!m_messageTimer->isActive())
        m_panel1->setText(text);
}

void MainWindow::markCurrentProfile()
{
    const QString current = ProfileActions::GetLastProfile();
    const QList<QAction *> entries = m_profileMenu->actions();
    for (QAction *entry : entries)
        entry->setChecked(!current.isEmpty() && entry->text().compare(current, Qt::CaseInsensitive) == 0);
}

void MainWindow::PopulateAIList()
{
    m_profileMenu->clear();
    const QStringList names = ProfileStore(m_shell.data()).names();
    for (int i = 0; i < names.size(); ++i) {
        QAction *entry = m_profileMenu->addAction(names.at(i));
        entry->setCheckable(true);
        connect(entry, &QAction::triggered, this, [this, i] { loadProfileFromMenu(i); });
    }
    markCurrentProfile();
}

void MainWindow::loadProfileFromMenu(int index)
{
    markCurrentProfile(); // the click toggled the entry's mark; the load sets it anew
    if (MessageBox::question(this, QStringLiteral("This will load the selected profile and replace your \r\n"
                                                  "existing settings. Are you sure ?"))
        != QMessageBox::Yes)
        return;
    const QStringList files = ProfileStore(m_shell.data()).files();
    if (index < 0 || index >= files.size())
        return;
    QString error;
    const QString file = files.at(index);
    if (!recordUnitDatabaseChange(m_shell.history(),
                                  QStringLiteral("load of profile %1").arg(QFileInfo(file).completeBaseName()),
                                  [&] { return ProfileActions::loadListed(m_shell.data(), file, &error); })) {
        MessageBox::warning(this, error);
        return;
    }
    m_shell.restart();
}

void MainWindow::saveProfile()
{
    if (ProfileActions::GetLastProfile().isEmpty())
        return;
    QString error;
    if (!ProfileActions::saveCurrent(m_shell.data(), &error)) {
        MessageBox::warning(this, error);
        return;
    }
    updateModifiedMark();
    const QString current = ProfileActions::GetLastProfile();
    showWritten(QStringLiteral("Profile \"%1\" saved to %2")
                    .arg(current, QDir::toNativeSeparators(ProfileStore(m_shell.data()).pathOf(current))));
}

void MainWindow::saveProfileAs()
{
    ProfileManagerDialog manager(m_shell.data(), this);
    manager.profilesChanged = [this] {
        PopulateAIList();
        CheckSaveMenu();
    };
    manager.addProfile();
}

void MainWindow::newProfile()
{
    if (MessageBox::question(this, QStringLiteral("This will reset all of the values to 0. Continue ?"))
        != QMessageBox::Yes)
        return;
    QString error;
    if (!recordUnitDatabaseChange(m_shell.history(), QStringLiteral("New"),
                                  [&] { return ProfileActions::createNewAI(m_shell.data(), &error); })) {
        MessageBox::warning(this, error);
        return;
    }
    m_shell.restart();
}

void MainWindow::openCompare()
{
    ComparePercents percents;
    percents.easy = Settings::get(Settings::Key::DifficultyEasy);
    percents.medium = Settings::get(Settings::Key::DifficultyMedium);
    percents.hard = Settings::get(Settings::Key::DifficultyHard);
    percents.unlockUnitsWithoutPicture = LoadSettings().Override != 0;
    CompareDialog dialog(m_shell.data(), m_shell.table(), percents, this);
    connect(&dialog, &CompareDialog::unitActivated, this, &MainWindow::showUnitTile);
    dialog.exec();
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
        const int race = m_list1->findText(r.Side.chopped(r.Side.isEmpty() ? 0 : 1), Qt::MatchFixedString);
        if (race < 0)
            return;
        m_list1->setCurrentIndex(race);
        raceChosen();
        const QList<QTreeWidgetItem *> found =
            m_listView1->findItems(r.TedClass.chopped(r.TedClass.isEmpty() ? 0 : 1), Qt::MatchFixedString);
        if (found.isEmpty() || found.first() == m_listView1->currentItem())
            return;
        {
            const QSignalBlocker block(m_listView1);
            m_listView1->setCurrentItem(found.first());
        }
        categoryClicked(m_listView1->indexOfTopLevelItem(found.first()));
        return;
    }
}

void MainWindow::showUndoHistory()
{
    if (!m_undoWindow) {
        auto *window = new QWidget(this, Qt::Window);
        window->setObjectName(QStringLiteral("UndoHistoryWindow"));
        window->setWindowTitle(QStringLiteral("Undo History"));
        window->setAttribute(Qt::WA_DeleteOnClose);
        auto *layout = new QVBoxLayout(window);
        auto *view = new QUndoView(m_shell.history()->stack(), window);
        view->setObjectName(QStringLiteral("UndoView"));
        view->setEmptyLabel(QStringLiteral("<as the program started>"));
        layout->addWidget(view);
        auto *clear = new QPushButton(QStringLiteral("&Clear History"), window);
        clear->setObjectName(QStringLiteral("ClearHistory"));
        layout->addWidget(clear, 0, Qt::AlignRight);
        connect(clear, &QPushButton::clicked, window, [this, window] {
            if (MessageBox::question(window, QStringLiteral("Forget every step of the history? The values stay as they "
                                                            "are; the steps can no longer be undone."))
                == QMessageBox::Yes)
                m_shell.history()->clear();
        });
        window->resize(360, 420);
        m_undoWindow = window;
    }
    m_undoWindow->show();
    m_undoWindow->raise();
    m_undoWindow->activateWindow();
}

void MainWindow::openProfileManager()
{
    ProfileManagerDialog manager(m_shell.data(), this);
    manager.profilesChanged = [this] {
        PopulateAIList();
        CheckSaveMenu();
    };
    manager.restartRequested = [this] { m_shell.restart(); };
    manager.history = m_shell.history();
    manager.exec();
    PopulateAIList();
}

void MainWindow::exportProfile()
{
    const QString path = FileDialog::getSaveFileName(this, QStringLiteral("Export an AI Profile"),
                                                     m_shell.data().root(), QStringLiteral("aip (*.aip)|*.aip"),
                                                     QStringLiteral("aip"));
    if (path.isEmpty())
        return;
    QString error;
    if (!ProfileActions::exportExchangeFile(m_shell.data(), path, &error))
        MessageBox::warning(this, error);
    else
        showWritten(QStringLiteral("Profile exported to ") + QDir::toNativeSeparators(path));
}

void MainWindow::importProfile()
{
    if (MessageBox::question(this,
                             QStringLiteral("This will overwrite your current settings, are you sure you wish to "
                                            "continue ?"),
                             QStringLiteral("Are you sure ?"))
        != QMessageBox::Yes)
        return;
    const QString path = FileDialog::getOpenFileName(this, QStringLiteral("Import an AI Profile"),
                                                     m_shell.data().root(), QStringLiteral("aip (*.aip)|*.aip"));
    if (path.isEmpty())
        return;
    QString error;
    if (!recordUnitDatabaseChange(m_shell.history(), QStringLiteral("import of %1").arg(QFileInfo(path).fileName()),
                                  [&] { return ProfileActions::importExchangeFile(m_shell.data(), path, &error); })) {
        MessageBox::warning(this, error);
        return;
    }
    m_shell.restart();
}

} // namespace Tactiko
