#include "mainwindow.h"

#include "app/core/mainlayout.h"
#include "app/core/settings.h"
#include "common/savefile.h"
#include "common/widgets/filedialog.h"
#include "common/widgets/messagebox.h"
#include "pictures/core/taunitpic.h"
#include "editor/widgets/categoryview.h"
#include "headerstrip.h"
#include "shell.h"
#include "splashwindow.h"
#include "unitdb/core/categories.h"
#include "unitdb/core/races.h"
#include "unitdb/core/unittable.h"
#include "unitdb/widgets/changecategoriesdialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

namespace Tactiko {

using namespace MainLayout;

namespace {

// Shows the busy pointer for the lifetime of the object.
struct BusyCursor
{
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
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
    setObjectName(QStringLiteral("FrmMainTactiko"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_splitterLeft = kLeftPanelWidth - kSplitterWidth;
    buildWidgets();

    // Designed outer size, centred on the screen.
    resize(toPixels(kDesignWidth), toPixels(kDesignHeight));
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - QPoint(width() / 2, height() / 2));
}

MainWindow::~MainWindow() = default;

void MainWindow::buildWidgets()
{
    const QStyle *s = style();

    // Menus: the commands are added by the command set; Exit is the window's own.
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnufile"));
    QAction *exit = file->addAction(QStringLiteral("&Exit"));
    exit->setObjectName(QStringLiteral("mnuexi"));
    connect(exit, &QAction::triggered, this, [this] { m_shell.exitProgram(true); });

    m_central = new QWidget(this);
    m_central->setObjectName(QStringLiteral("MDIClient"));
    setCentralWidget(m_central);

    // Top strip: two rows of toolbars and the race list, then the header strip.
    m_pictools = new QWidget(m_central);
    m_pictools->setObjectName(QStringLiteral("pictools"));
    m_frame2 = new QWidget(m_pictools);
    m_frame2->setObjectName(QStringLiteral("Frame2"));
    m_toolbar1 = makeToolBar(QStringLiteral("Toolbar1"), m_frame2);
    QAction *profiles = m_toolbar1->addAction(s->standardIcon(QStyle::SP_DirHomeIcon), QString());
    profiles->setToolTip(QStringLiteral("Manage your AI Profiles"));
    m_toolbar1->addSeparator();
    m_toolbar1->addAction(s->standardIcon(QStyle::SP_FileDialogInfoView), QString());
    m_toolbar1->addSeparator();

    m_toolbar2 = makeToolBar(QStringLiteral("Toolbar2"), m_frame2);
    QAction *loadUnits = m_toolbar2->addAction(s->standardIcon(QStyle::SP_DriveHDIcon), QString());
    loadUnits->setToolTip(QStringLiteral("Manage the database of units that Tactiko works with"));
    connect(loadUnits, &QAction::triggered, this, [this] {
        if (m_shell.hooks().unitExtraction)
            m_shell.hooks().unitExtraction(*this);
    });
    m_toolbar2->addSeparator();
    QAction *options = m_toolbar2->addAction(s->standardIcon(QStyle::SP_FileDialogDetailedView), QString());
    options->setToolTip(QStringLiteral("Set Tactiko Options"));
    m_toolbar2->addSeparator();
    m_saveAi = m_toolbar2->addAction(s->standardIcon(QStyle::SP_DialogSaveButton), QString());
    m_saveAi->setToolTip(QStringLiteral("Save your current AI Profile"));
    m_toolbar2->addSeparator();
    m_toolbar2->addAction(s->standardIcon(QStyle::SP_DialogHelpButton), QString());
    m_toolbar2->addSeparator();
    QAction *exitButton = m_toolbar2->addAction(s->standardIcon(QStyle::SP_DialogCloseButton), QString());
    exitButton->setToolTip(QStringLiteral("Exit the program"));
    connect(exitButton, &QAction::triggered, this, [this] { m_shell.exitProgram(false); });
    m_toolbar2->addSeparator();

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
    m_buildAll = m_toolbar3->addAction(s->standardIcon(QStyle::SP_DialogApplyButton), QString());
    m_buildAll->setObjectName(QStringLiteral("Toolbar3Button1"));
    m_toolbar3->addSeparator();
    m_buildNone = m_toolbar3->addAction(s->standardIcon(QStyle::SP_DialogCancelButton), QString());
    m_buildNone->setObjectName(QStringLiteral("Toolbar3Button3"));
    m_buildNone->setToolTip(QStringLiteral("Exclude all or currently displayed units "));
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
    m_view = new CategoryView(m_shell.table(), m_shell.data().unitInfoPath(), m_client);
    m_view->hide();
    m_view->setSettings(LoadSettings());
    connect(m_view, &CategoryView::headerChanged, this, [this](const QString &text, const QColor &color) {
        QLabel *title = m_picture1->title();
        QPalette pal = title->palette();
        pal.setColor(QPalette::WindowText, color);
        title->setPalette(pal);
        title->setText(text);
    });
    connect(m_view, &CategoryView::statusChanged, m_panel1, &QLabel::setText);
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
    };
    connect(m_buildAll, &QAction::triggered, m_view, &CategoryView::buildAllDisplayed);
    connect(m_buildNone, &QAction::triggered, m_view, &CategoryView::buildNoneDisplayed);

}

TileSettings MainWindow::LoadSettings()
{
    TileSettings settings;
    settings.Override = Settings::get(Settings::Key::OverrideUnselectable).toInt();
    settings.WeightMax = Settings::get(Settings::Key::UnitMaxWeight).toInt() * 10;
    settings.LimitMax = Settings::get(Settings::Key::UnitMaxLimit).toInt();
    return settings;
}

void MainWindow::startUp()
{
    // 1. The start-up chooser, unless a restart asked to skip it.
    if (Settings::get(Settings::Key::ShowLoad) == QLatin1String("1") && m_shell.hooks().startupChooser)
        m_shell.hooks().startupChooser(*this);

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
    if (m_shell.hooks().populateProfiles)
        m_shell.hooks().populateProfiles(*this);
    doLayout();

    // 8. No current profile: ask for the AI's properties.
    if (Settings::get(Settings::Key::LastProfile).isEmpty() && m_shell.hooks().aiProperties)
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
    setWindowTitle(QStringLiteral("Total Annihilation Tactiko v2.5a - ") + Settings::get(Settings::Key::LastProfile));
    show();
    doLayout();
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
    if (!built)
        MessageBox::warning(this, error);

    const bool haveUnits = !table.isEmpty();
    m_list1->setEnabled(haveUnits);
    m_listView1->setEnabled(haveUnits);
    m_saveAi->setEnabled(haveUnits);
    if (table.isEmpty())
        return;

    {
        const QSignalBlocker block(m_list1);
        m_list1->addItems(buildRaceList(table));
        m_list1->setCurrentIndex(m_list1->count() > 0 ? 0 : -1);
    }
    if (m_list1->count() > 0)
        raceChosen();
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
        // No input while the tiles are built.
        setEnabled(false);
        m_progressBar1->setValue(0);
        shown = m_view->chooseCategory(currentRace(), category);
        m_progressBar1->setValue(m_progressBar1->maximum());
        setEnabled(true);
        m_progressBar1->setValue(0);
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
    const int noted = m_listView1->indexOfTopLevelItem(m_listView1->currentItem());

    auto *dialog = findChild<ChangeCategoriesDialog *>();
    if (!dialog)
        dialog = new ChangeCategoriesDialog(this);
    const QString newCategory = dialog->chooseCategory(categoryNames());
    if (newCategory.isEmpty())
        return;

    QString error;
    if (!ReCatagorize(table[unitIndex].FbiPath, newCategory, &error))
        MessageBox::warning(this, error);
    table[unitIndex].TedClass = newCategory + QLatin1Char(';');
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
    m_splitter->setGeometry(toPixels(m_splitterLeft), 0, toPixels(kSplitterWidth),
                            std::max(0, toPixels(r.splitterHeight)));
    if (r.moveTileView) {
        m_view->hideHoverFrame();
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
    m_view->unloadFrames();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    if (m_closed) {
        event->accept();
        return;
    }
    m_closed = true;
    m_text1->clear();
    m_view->unloadFrames();
    event->accept();
    if (UnloadMe)
        emit m_shell.quitRequested();
}

} // namespace Tactiko
