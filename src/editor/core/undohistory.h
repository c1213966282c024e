// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/datafolder.h"
#include "editor/core/unitchanges.h"
#include "editor/core/unitvalues.h"
#include "unitdb/core/unitrecord.h"

#include <QObject>
#include <QStringList>

#include <functional>

class QUndoCommand;
class QUndoStack;

namespace Tactiko {

class UnitCommand;

/// The program's one history of changes to the working values: a QUndoStack
/// of UnitCommand steps, with what the steps write through (the unit table,
/// the data folder, the one UnitChanges signal of the unit values). It lives
/// as long as the program, across restarts of the main window.
///
/// Before a step is undone or redone, it checks that its files are as it left
/// them; when another program (or a load outside this history) changed them,
/// `confirmOverwrite` is asked, and a step that may not overwrite stops the
/// undo or redo there (the stack's index is put back to it). Errors of an
/// undo or redo are reported through `failed`; those of a push are returned
/// by push().
///
/// The history keeps at most kMaxSteps steps and at most kMaxSavedBytes of
/// saved file contents: when a new step would pass that, the oldest steps
/// holding contents give them up and can no longer be undone (nor any step
/// before them).
class UndoHistory : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxSteps = 100;
    static constexpr qint64 kMaxSavedBytes = 64 * 1024 * 1024;

    UndoHistory(UnitTable &table, const DataFolder &data, QObject *parent = nullptr);
    ~UndoHistory() override;

    QUndoStack *stack() const { return m_stack; }
    UnitChanges *changes() const { return m_changes; }
    UnitValues &values() { return m_values; }
    UnitTable &table() { return m_table; }
    const DataFolder &data() const { return m_data; }

    /// Pushes and runs a step (or merges it into the last one). Returns false
    /// with the first error text of its writes.
    bool push(UnitCommand *command, QString *error = nullptr);

    /// Forgets every step (the user's "Clear History").
    void clear();

    /// The next step starts anew instead of merging into the last one (a
    /// new drag of the slider that the last step changed).
    void closeMerging();

    /// The bound on saved contents (tests set a small one).
    void setSavedBytesLimit(qint64 bytes) { m_savedBytesLimit = bytes; }
    qint64 savedBytes() const;

    /// Asked before a step overwrites a file changed since; true to go on.
    std::function<bool(const QString &question)> confirmOverwrite;
    /// Restarts the main window, after a step that replaced the whole unit
    /// database file.
    std::function<void()> restartWindow;
    /// The current profile, read and set by the steps that replace the whole
    /// unit database file (a load makes another profile current).
    std::function<QString()> currentProfile;
    std::function<void(const QString &)> setCurrentProfile;

    /// Called once a restarted main window has built its table and tiles:
    /// the step that asked for the restart takes the unit database file as
    /// the build left it, as the state it gives.
    void settle();

    // For the steps.
    /// True when `command` may apply its undo (`forward` false) or redo now;
    /// false when it must do nothing (a step before it in this run stopped,
    /// the user declined, or its contents were given up).
    bool beginStep(UnitCommand *command, bool forward);
    void addError(const QString &error);
    void requestSettle(UnitCommand *command);

signals:
    /// An undo or redo could not write everything (each text names a file).
    void failed(const QString &error);
    /// An undo or redo stopped because the user kept a change made since;
    /// the text says which step was not done.
    void stopped(const QString &text);

private:
    void indexChanged(int index);
    void enforceBudget();
    int positionOf(const UnitCommand *command) const;

    UnitTable &m_table;
    DataFolder m_data;
    UnitChanges *m_changes;
    UnitValues m_values;
    QUndoStack *m_stack;
    qint64 m_savedBytesLimit = kMaxSavedBytes;
    QStringList m_errors;
    bool m_pushing = false;
    bool m_suspended = false; // the index is being put back: steps do nothing
    int m_stopAt = -1; // where a stopped run puts the index back
    QString m_declined; // the step the user declined to overwrite with, told once the run ends
    UnitCommand *m_settleTarget = nullptr;
};

} // namespace Tactiko
