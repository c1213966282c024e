// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell.h"

#include "common/settings.h"
#include "common/widgets/messagebox.h"
#include "editor/core/undohistory.h"
#include "extract/widgets/unitextractdialog.h"
#include "mainwindow.h"
#include "profiles/core/profileactions.h"
#include "profiles/widgets/startupchooserdialog.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

#include <utility>

namespace Tactiko {

// m_data and m_table are declared before m_history, so both are already built when the history is
// created with references to them.
Shell::Shell(const DataFolder &data, QObject *parent)
    : QObject(parent)
    , m_data(data)
    , m_history(new UndoHistory(m_table, m_data, this))
{
    // Undo and redo of a step that replaced the unit database file restart without the start-up
    // chooser.
    m_history->restartWindow = [this] { restartWithoutChooser(); };
    m_history->currentProfile = [] { return ProfileActions::currentProfile(); };
    m_history->setCurrentProfile = [this](const QString &name) {
        QString error;
        // A failure to store the last profile is added to the history's errors instead of opening
        // a message box.
        if (!Settings::set(Settings::Key::LastProfile, name, &error))
            m_history->addError(error);
    };
    m_history->confirmOverwrite = [this](const QString &question) {
        // No is the default button, so pressing Enter declines the overwrite.
        return MessageBox::question(m_window, question, MessageBox::programTitle(), QMessageBox::Yes | QMessageBox::No,
                                    QMessageBox::No)
            == QMessageBox::Yes;
    };
    connect(m_history, &UndoHistory::failed, this, [this](const QString &error) { MessageBox::warning(m_window, error); });
    connect(m_history, &UndoHistory::stopped, this, [this](const QString &text) {
        // m_window is a QPointer and is null between the close of the old window and the start of
        // the new one; a message arriving then is dropped.
        if (m_window)
            m_window->showWritten(text);
    });
}

Shell::~Shell()
{
    // If the window has already been deleted the QPointer reads null, and deleting null does
    // nothing.
    delete m_window;
}

void Shell::useStandardDialogs()
{
    // These hooks are set only here; if this is not called before start(), they stay empty.
    m_hooks.startupChooser = [this](MainWindow &window) {
        StartupChooserDialog chooser(m_data, &window);
        chooser.history = m_history;
        return chooser.choose() == StartupChooserDialog::Continue;
    };
    m_hooks.aiProperties = [this](MainWindow &window) { window.showAiProperties(true); };
    m_hooks.unitExtraction = [this](MainWindow &window) { showUnitExtraction(&window, m_data, [this] { restart(); }); };
}

void Shell::start()
{
    m_window = new MainWindow(*this);
    m_window->startUp();
    // A step that restarted the window takes the file as the build left it.
    m_history->settle();
    emit mainWindowStarted(m_window);
}

void Shell::restart()
{
    // Several restart calls before the event loop runs again lead to one doRestart.
    if (m_restartPending)
        return;
    m_restartPending = true;
    QTimer::singleShot(0, this, &Shell::doRestart);
}

void Shell::restartWithoutChooser()
{
    m_skipChooser = true;
    restart();
}

bool Shell::takeSkipChooser()
{
    return std::exchange(m_skipChooser, false);
}

void Shell::doRestart()
{
    // The flag is cleared first, so a restart requested during the new window's start-up is
    // scheduled anew instead of being swallowed.
    m_restartPending = false;
    // Close whatever dialog is still open over the old window.
    const auto topLevels = QApplication::topLevelWidgets();
    for (QWidget *w : topLevels) {
        if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible())
            dialog->reject();
    }
    if (MainWindow *old = m_window) {
        // Clearing quitsOnClose keeps the old window's close from ending the program; deleteLater
        // defers its deletion until control is back in the event loop.
        old->quitsOnClose = false;
        old->close();
        old->deleteLater();
        m_window = nullptr;
    }
    start();
}

void Shell::exitProgram(bool writeShowLoad)
{
    // Only a visible window asks about unsaved values; Cancel, or a failed save, leaves the
    // program running.
    if (m_window && m_window->isVisible() && !m_window->maySaveBeforeExit())
        return;
    if (m_window) {
        m_window->releaseForExit();
        // The setting is written only when a window exists.
        if (writeShowLoad)
            Settings::set(Settings::Key::ShowLoad, QStringLiteral("1"));
        m_window->quitsOnClose = false; // closing must not report a second time
        m_window->close();
    }
    emit quitRequested();
}

} // namespace Tactiko
