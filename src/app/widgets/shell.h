// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/datafolder.h"
#include "unitdb/core/aiproperties.h"
#include "unitdb/core/unitrecord.h"

#include <QObject>
#include <QPointer>

#include <functional>

namespace Tactiko {

class MainWindow;
class UndoHistory;

/// The windows that the main window's start-up and commands open, supplied by
/// the subsystems that own them. An empty function returns at once.
struct MainWindowHooks
{
    /// The start-up profile chooser, modal; returns false when the user chose
    /// to end the program.
    std::function<bool(MainWindow &)> startupChooser;
    std::function<void(MainWindow &)> aiProperties;   // the AI properties dialog, modal
    std::function<void(MainWindow &)> unitExtraction; // the unit extraction dialog, modal
};

/// Owns what outlives the main window: the data folder, the unit table and
/// the hooks; creates the main window, restarts it and ends the program.
class Shell : public QObject
{
    Q_OBJECT
public:
    explicit Shell(const DataFolder &data, QObject *parent = nullptr);
    ~Shell() override;

    const DataFolder &data() const { return m_data; }
    UnitTable &table() { return m_table; }
    MainWindowHooks &hooks() { return m_hooks; }
    MainWindow *mainWindow() const { return m_window; }
    /// The AI properties last confirmed, kept across restarts.
    AIState &aiState() { return m_aiState; }
    /// The history of changes, kept across restarts until the program ends.
    UndoHistory *history() const { return m_history; }

    /// Creates the main window and runs its start-up sequence; the window is
    /// shown at its end.
    void start();

    /// Restarts the main window: closes it (its closing steps run, the program
    /// goes on) and creates it again, which rebuilds the unit table from disk.
    /// The caller writes the settings it changes first and closes its own
    /// dialog; the restart itself runs once control is back in the event loop.
    void restart();
    /// Restarts the main window as restart() does, and the restarted window
    /// skips the start-up chooser without a setting written for it: the undo
    /// and redo of a step that replaced the unit database file, which put back
    /// a state the user had, ask nothing and change no preference.
    void restartWithoutChooser();
    /// True once after restartWithoutChooser(): the start-up skips the chooser.
    bool takeSkipChooser();

    /// Sets the hooks to the program's own dialogs.
    void useStandardDialogs();

    /// Ends the program; the File menu's Exit writes "showload" = "1" first.
    void exitProgram(bool writeShowLoad);

signals:
    /// The program is to end (the main window closed normally, or Exit).
    void quitRequested();
    void mainWindowStarted(MainWindow *window);

private:
    void doRestart();

    DataFolder m_data;
    UnitTable m_table;
    MainWindowHooks m_hooks;
    AIState m_aiState;
    UndoHistory *m_history;
    QPointer<MainWindow> m_window;
    bool m_restartPending = false;
    bool m_skipChooser = false;
};

} // namespace Tactiko
