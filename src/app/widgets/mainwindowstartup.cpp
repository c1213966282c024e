// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: its start (splash, unit table, first-run panel, the
// remembered state and category) and the state it keeps for the next start.
#include "mainwindow.h"

#include "app/core/mainlayout.h"
#include "app/core/windowstate.h"
#include "common/savefile.h"
#include "common/settings.h"
#include "common/widgets/messagebox.h"
#include "editor/core/unitfactsloader.h"
#include "editor/widgets/categoryview.h"
#include "editor/widgets/unittablewindow.h"
#include "firstrunpanel.h"
#include "profilecommands.h"
#include "shell.h"
#include "splashwindow.h"
#include "unitdb/core/categories.h"
#include "unitdb/core/races.h"
#include "unitdb/core/unittable.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QProgressBar>
#include <QScreen>
#include <QScrollBar>
#include <QTreeWidget>

namespace Tactiko {

using namespace MainLayout;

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

} // namespace Tactiko
