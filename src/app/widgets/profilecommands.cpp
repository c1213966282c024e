// SPDX-License-Identifier: GPL-3.0-or-later
#include "profilecommands.h"

#include "aiscript/widgets/aipreviewdialog.h"
#include "app/core/exportsettings.h"
#include "common/textfile.h"
#include "common/widgets/filedialog.h"
#include "common/widgets/messagebox.h"
#include "editor/core/unitcommands.h"
#include "exchange/core/textaiimport.h"
#include "mainactions.h"
#include "mainwindow.h"
#include "profiles/core/profileactions.h"
#include "profiles/core/profilestore.h"
#include "profiles/widgets/comparedialog.h"
#include "profiles/widgets/profilemanagerdialog.h"
#include "shell.h"
#include "unitdb/core/storedvalues.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>

namespace Tactiko {

namespace {

    // Shows the busy pointer for the lifetime of the object.
    struct BusyCursor
    {
        // Each construction pushes onto Qt's override-cursor stack and each destruction pops one
        // entry, so nested BusyCursor objects pair up and the pointer is restored even when the
        // scope is left early.
        BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~BusyCursor() { QApplication::restoreOverrideCursor(); }
    };

    // The function-local static is built on the first call and shared by both import commands,
    // which pass it as their question.
    const QString &overwriteQuestion()
    {
        static const QString text
            = QStringLiteral("This will overwrite your current settings, are you sure you wish to continue ?");
        return text;
    }

} // namespace

// Parenting to the window makes Qt delete this object with it, so the window, shell and actions
// held by reference must outlive it; the timer is in turn a child of this object.
ProfileCommands::ProfileCommands(MainWindow &window, Shell &shell, const MainActions &actions)
    : QObject(&window)
    , m_window(window)
    , m_shell(shell)
    , m_actions(actions)
    , m_markTimer(new QTimer(this))
{
    // The " *" mark is checked once the edits of one event have been written.
    m_markTimer->setSingleShot(true);
    // Starting a running single-shot timer only reschedules it, so any number of
    // scheduleModifiedCheck calls during one event lead to a single comparison of the two files
    // once control is back in the event loop.
    m_markTimer->setInterval(0);
    connect(m_markTimer, &QTimer::timeout, this, &ProfileCommands::updateModifiedMark);
}

void ProfileCommands::scheduleModifiedCheck()
{
    m_markTimer->start();
}

// Save is enabled by whether a current profile is named at all, not by whether its values changed;
// for a current profile "Rush" the item reads "&Save - Rush".
void ProfileCommands::updateSaveCommands()
{
    const QString current = ProfileActions::currentProfile();
    const bool have = !current.isEmpty();
    m_actions.saveProfile->setEnabled(have);
    m_actions.saveButtonState->setEnabled(have);
    // The title, the Save item and the drop-down always name the profile that
    // Save writes to.
    m_actions.saveProfile->setText(have ? QStringLiteral("&Save - ") + current : QStringLiteral("&Save Profile"));
    // The title and the drop-down's check mark are brought in line after the Save item, so all
    // three name the same profile.
    updateModifiedMark();
    markCurrentProfile();
}

bool ProfileCommands::unitDatabaseDiffers() const
{
    // The two files' values, not their bytes: a write that changes no value
    // (the export's section of empty global weights) is no change. The unit
    // database file is small, and it is read once per batch of edits.
    const QString current = ProfileActions::currentProfile();
    // With no current profile there is nothing Save could write to, so nothing counts as unsaved.
    if (current.isEmpty())
        return false;
    const QString savedPath = ProfileStore(m_shell.data()).pathOf(current);
    // A profile named but never written has no saved copy to differ from.
    if (!QFileInfo::exists(savedPath))
        return false;
    QByteArray saved;
    QByteArray unitInfo;
    // A failure to read either file counts as a difference, so the title shows " *" and exit asks
    // before anything can be lost.
    if (!readFileBytes(savedPath, &saved, nullptr, MaxIniFileBytes)
        || !readFileBytes(m_shell.data().unitInfoPath(), &unitInfo, nullptr, MaxIniFileBytes))
        return true;
    // The byte comparison short-circuits: equal files return false without parsing, and only files
    // whose bytes differ are compared value by value.
    return saved != unitInfo && !storedValueChanges(saved, unitInfo, 1).isEmpty();
}

void ProfileCommands::updateModifiedMark()
{
    // The result is cached in m_modified, which maySaveBeforeExit reads right after refreshing it.
    m_modified = unitDatabaseDiffers();
    // With no current profile the title names none.
    const QString current = ProfileActions::currentProfile();
    // For the current profile "Rush" with unsaved values this gives "Total Annihilation Tactiko
    // v2.5a - Rush *"; with no profile only the program name is shown.
    m_window.setWindowTitle(QStringLiteral("Total Annihilation Tactiko v2.5a")
        + (current.isEmpty() ? QString() : QStringLiteral(" - ") + current)
        + (m_modified ? QStringLiteral(" *") : QString()));
}

bool ProfileCommands::maySaveBeforeExit()
{
    // A check may still be pending from the last edit; it is cancelled and the comparison is run
    // now, so the question reflects the file as it is at exit.
    m_markTimer->stop();
    updateModifiedMark();
    if (!m_modified)
        return true;
    // The callback runs only when the user picks Save; a failed save shows its error and returns
    // false, so the program keeps running with the values still unsaved.
    return MessageBox::maySaveFirst(&m_window,
        QStringLiteral("The units' values differ from the saved profile \"%1\". Save them before you exit?")
            .arg(ProfileActions::currentProfile()),
        [this] {
            QString error;
            if (ProfileActions::saveCurrent(m_shell.data(), &error))
                return true;
            MessageBox::warning(&m_window, error);
            return false;
        });
}

void ProfileCommands::markCurrentProfile()
{
    const QString current = ProfileActions::currentProfile();
    const QList<QAction *> entries = m_actions.profileMenu->actions();
    for (QAction *entry : entries)
        entry->setChecked(!current.isEmpty() && entry->text().compare(current, Qt::CaseInsensitive) == 0);
}

void ProfileCommands::refreshProfileMenu()
{
    QMenu *menu = m_actions.profileMenu;
    // QMenu::clear deletes the actions the menu owns, which includes every entry made by addAction
    // below, along with their connections.
    menu->clear();
    const QStringList names = ProfileStore(m_shell.data()).names();
    for (int i = 0; i < names.size(); ++i) {
        QAction *entry = menu->addAction(names.at(i));
        entry->setCheckable(true);
        // The entry carries its position, not its name; loadFromMenu looks that position up in the
        // store's file list at the time of the click.
        connect(entry, &QAction::triggered, this, [this, i] { loadFromMenu(i); });
    }
    markCurrentProfile();
}

void ProfileCommands::loadFromMenu(int index)
{
    markCurrentProfile(); // the click toggled the entry's mark; the load sets it anew
    if (MessageBox::question(&m_window,
            QStringLiteral("This will load the selected profile and replace your \r\n"
                           "existing settings. Are you sure ?"))
        != QMessageBox::Yes)
        return;
    // The file list is read again at the time of the click; a position that no longer exists ends
    // the load silently, after the question.
    const QStringList files = ProfileStore(m_shell.data()).files();
    if (index < 0 || index >= files.size())
        return;
    QString error;
    const QString file = files.at(index);
    // The load runs as a recorded step labelled with the file's name without its last suffix, so
    // it appears in the undo history; on failure the error filled in by the load is shown and the
    // window stays as it is.
    if (!recordUnitDatabaseChange(m_shell.history(),
            QStringLiteral("load of profile %1").arg(QFileInfo(file).completeBaseName()),
            [&] { return ProfileActions::loadListed(m_shell.data(), file, &error); })) {
        MessageBox::warning(&m_window, error);
        return;
    }
    // Only a successful load restarts the window, which rebuilds the unit table from the replaced
    // file.
    m_shell.restart();
}

void ProfileCommands::save()
{
    // With no current profile Save does nothing, matching the disabled item set by
    // updateSaveCommands.
    if (ProfileActions::currentProfile().isEmpty())
        return;
    QString error;
    if (!ProfileActions::saveCurrent(m_shell.data(), &error)) {
        MessageBox::warning(&m_window, error);
        return;
    }
    // The file now matches the profile, so the " *" mark is cleared before the message is shown.
    updateModifiedMark();
    const QString current = ProfileActions::currentProfile();
    m_window.showWritten(QStringLiteral("Profile \"%1\" saved to %2")
                             .arg(current, QDir::toNativeSeparators(ProfileStore(m_shell.data()).pathOf(current))));
}

// Save As runs the profile manager's add step; through profilesChanged a new profile appears in
// the drop-down and becomes the one Save names.
void ProfileCommands::saveAs()
{
    ProfileManagerDialog manager(m_shell.data(), &m_window);
    manager.profilesChanged = [this] {
        refreshProfileMenu();
        updateSaveCommands();
    };
    manager.addProfile();
}

void ProfileCommands::createNew()
{
    // The question comes first, so answering No leaves the unit database file and the history
    // untouched.
    if (MessageBox::question(&m_window, QStringLiteral("This will reset all of the values to 0. Continue ?"))
        != QMessageBox::Yes)
        return;
    QString error;
    if (!recordUnitDatabaseChange(m_shell.history(), QStringLiteral("New"),
            [&] { return ProfileActions::createNewAI(m_shell.data(), &error); })) {
        MessageBox::warning(&m_window, error);
        return;
    }
    m_shell.restart();
}

void ProfileCommands::openManager()
{
    ProfileManagerDialog manager(m_shell.data(), &m_window);
    manager.profilesChanged = [this] {
        refreshProfileMenu();
        updateSaveCommands();
    };
    // Commands inside the manager that replace the unit database file restart the window through
    // the shell and record their steps in the shared history.
    manager.restartRequested = [this] { m_shell.restart(); };
    manager.history = m_shell.history();
    manager.exec();
    // The drop-down is rebuilt after the dialog closes, whether or not profilesChanged was called.
    refreshProfileMenu();
}

void ProfileCommands::exportExchangeFile()
{
    const QString path = FileDialog::getSaveFileName(&m_window, QStringLiteral("Export an AI Profile"),
        m_shell.data().root(), QStringLiteral("aip (*.aip)|*.aip"), QStringLiteral("aip"));
    // An empty path means the file dialog was cancelled; the command ends without a message.
    if (path.isEmpty())
        return;
    QString error;
    if (!ProfileActions::exportExchangeFile(m_shell.data(), path, &error))
        MessageBox::warning(&m_window, error);
    else
        m_window.showWritten(QStringLiteral("Profile exported to ") + QDir::toNativeSeparators(path));
}

void ProfileCommands::importExchangeFile()
{
    // The overwrite question comes before the file choice, so cancelling at either step leaves
    // everything unchanged.
    if (MessageBox::question(&m_window, overwriteQuestion(), QStringLiteral("Are you sure ?")) != QMessageBox::Yes)
        return;
    const QString path = FileDialog::getOpenFileName(
        &m_window, QStringLiteral("Import an AI Profile"), m_shell.data().root(), QStringLiteral("aip (*.aip)|*.aip"));
    if (path.isEmpty())
        return;
    QString error;
    // The step's label carries the file name with its suffix, for example "import of rush.aip".
    if (!recordUnitDatabaseChange(m_shell.history(), QStringLiteral("import of %1").arg(QFileInfo(path).fileName()),
            [&] { return ProfileActions::importExchangeFile(m_shell.data(), path, &error); })) {
        MessageBox::warning(&m_window, error);
        return;
    }
    m_shell.restart();
}

void ProfileCommands::importAiText()
{
    if (MessageBox::question(&m_window, overwriteQuestion(), QStringLiteral("Are you sure ?")) != QMessageBox::Yes)
        return;
    const QString path = FileDialog::getOpenFileName(
        &m_window, QStringLiteral("Import a text AI"), m_shell.data().root(), QStringLiteral("Text (*.txt)|*.txt"));
    if (path.isEmpty())
        return;
    QString error;
    bool ok;
    {
        // The busy pointer lasts only while the import runs; the inner scope ends it before the
        // warning or the game check is shown.
        const BusyCursor busy;
        ok = recordUnitDatabaseChange(m_shell.history(), QStringLiteral("import of %1").arg(QFileInfo(path).fileName()),
            [&] { return importTextAi(m_shell.data(), path, nullptr, &error); });
    }
    if (!ok) {
        // The unit database file is unchanged: nothing to restart for.
        MessageBox::warning(&m_window, error);
        return;
    }
    // The one-line summary of what the game will make of the file; Yes opens
    // the game check. The table still holds the units, which the import keeps.
    offerGameCheck(&m_window, path, m_shell.table());
    // "showload" stays as it is: the start-up chooser shows when enabled.
    m_shell.restart();
}

void ProfileCommands::openCompare()
{
    CompareDialog dialog(m_shell.data(), m_shell.table(), compareSettings(), &m_window);
    // The connection lives only as long as the dialog, so activating a unit in it shows that
    // unit's tile in the main window while Compare stays open.
    connect(&dialog, &CompareDialog::unitActivated, &m_window, &MainWindow::showUnitTile);
    dialog.exec();
}

} // namespace Tactiko
