// SPDX-License-Identifier: GPL-3.0-or-later
// The main window: the other windows it opens (All Units, options, AI
// properties, export, maps, undo history, help, about) and the programs it
// starts (unit loading, the demo).
#include "mainwindow.h"

#include "aboutdialog.h"
#include "app/core/exportsettings.h"
#include "app/core/mainlayout.h"
#include "app/core/windowstate.h"
#include "common/settings.h"
#include "common/widgets/messagebox.h"
#include "editor/widgets/categoryview.h"
#include "editor/widgets/unittablewindow.h"
#include "exportcommand.h"
#include "extract/core/extraction.h"
#include "profiles/widgets/aipropertiesdialog.h"
#include "helpwindow.h"
#include "maps/widgets/mapsdialog.h"
#include "optionsdialog.h"
#include "profilecommands.h"
#include "shell.h"
#include "undohistorywindow.h"
#include "unitdb/core/unittable.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QScrollBar>
#include <QTimer>
#include <QTreeWidget>

namespace Tactiko {

using namespace MainLayout;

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

} // namespace Tactiko
