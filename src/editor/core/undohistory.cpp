// SPDX-License-Identifier: GPL-3.0-or-later
#include "undohistory.h"

#include "unitcommands.h"

#include <QUndoStack>

namespace Tactiko {

UndoHistory::UndoHistory(UnitTable &table, const DataFolder &data, QObject *parent)
    : QObject(parent)
    , m_table(table)
    , m_data(data)
    , m_changes(new UnitChanges(this))
    , m_values(table, data)
    , m_stack(new QUndoStack(this))
{
    // The unit values write through the history's own UnitChanges. The undo limit makes the stack
    // drop its oldest steps beyond kMaxSteps. indexChanged runs after every index move, so a
    // stopped run can be put back.
    m_values.setChanges(m_changes);
    m_stack->setUndoLimit(kMaxSteps);
    connect(m_stack, &QUndoStack::indexChanged, this, &UndoHistory::indexChanged);
}

UndoHistory::~UndoHistory()
{
    // The steps refer to this object: they go before it does.
    m_settleTarget = nullptr;
    // While the steps are deleted, beginStep refuses everything and no settle target points at a
    // deleted step.
    m_suspended = true;
    m_stack->clear();
}

bool UndoHistory::push(UnitCommand *command, QString *error)
{
    // Errors gathered here belong to this push alone. m_pushing keeps indexChanged from also
    // emitting them through failed, since push returns the first one instead.
    m_errors.clear();
    m_pushing = true;
    m_stack->push(command); // runs it; a merged command is deleted
    m_pushing = false;
    // The budget is checked after the new step has run and saved its contents.
    enforceBudget();
    const bool ok = m_errors.isEmpty();
    if (!ok && error)
        *error = m_errors.first();
    m_errors.clear();
    return ok;
}

void UndoHistory::clear()
{
    m_settleTarget = nullptr;
    m_stack->clear();
}

void UndoHistory::closeMerging()
{
    if (m_stack->index() == 0)
        return;
    // Only a SetUnitValuesCommand just below the index is closed; other kinds of step are left as
    // they are.
    if (auto *last
        = dynamic_cast<SetUnitValuesCommand *>(const_cast<QUndoCommand *>(m_stack->command(m_stack->index() - 1))))
        last->closeMerging();
}

int UndoHistory::positionOf(const UnitCommand *command) const
{
    for (int i = 0; i < m_stack->count(); ++i) {
        if (m_stack->command(i) == command)
            return i;
    }
    // Gives -1 for a step no longer on the stack, such as one deleted by the undo limit or by
    // clear().
    return -1;
}

bool UndoHistory::beginStep(UnitCommand *command, bool forward)
{
    // Once a step of this run has stopped, m_stopAt is set, and every remaining step of the same
    // undo or redo run does nothing.
    if (m_suspended || m_stopAt >= 0)
        return false;
    const int position = positionOf(command);
    // Where the index goes back to when this step may not run: just above it
    // for an undo, just below it for a redo.
    const int stopAt = forward ? position : position + 1;
    if (command->hasGivenUpContents()) {
        addError(QStringLiteral("\"%1\" cannot be %2: the history keeps the saved files of its last steps only.")
                     .arg(command->text(), forward ? QStringLiteral("redone") : QStringLiteral("undone")));
        m_stopAt = stopAt;
        return false;
    }
    const QString conflict = command->conflict(forward);
    if (conflict.isEmpty())
        return true;
    const QString question
        = QStringLiteral("%1\n%2 \"%3\" anyway, and overwrite that change?")
              .arg(conflict, forward ? QStringLiteral("Redo") : QStringLiteral("Undo"), command->text());
    // Without a confirmOverwrite handler, every conflict is declined.
    if (confirmOverwrite && confirmOverwrite(question))
        return true;
    m_stopAt = stopAt;
    m_declined = QStringLiteral("%1 \"%2\" not done: the file keeps the change made since.")
                     .arg(forward ? QStringLiteral("Redo") : QStringLiteral("Undo"), command->text());
    return false;
}

void UndoHistory::indexChanged(int)
{
    if (m_stopAt >= 0) {
        const int back = m_stopAt;
        m_stopAt = -1;
        // setIndex emits indexChanged again. Because m_stopAt is already reset and m_suspended is
        // set, that nested call makes no second put-back and emits no failed, and the steps it
        // crosses do nothing.
        m_suspended = true;
        m_stack->setIndex(back);
        m_suspended = false;
    }
    if (!m_declined.isEmpty()) {
        const QString declined = m_declined;
        m_declined.clear();
        emit stopped(declined);
    }
    if (m_pushing || m_suspended || m_errors.isEmpty())
        return;
    // All errors of the run go out in one failed signal, one per line.
    const QString text = m_errors.join(QLatin1Char('\n'));
    m_errors.clear();
    emit failed(text);
}

void UndoHistory::addError(const QString &error)
{
    // Duplicates are dropped, so a file failing in several steps is reported once.
    if (!error.isEmpty() && !m_errors.contains(error))
        m_errors.append(error);
}

qint64 UndoHistory::savedBytes() const
{
    qint64 total = 0;
    for (int i = 0; i < m_stack->count(); ++i) {
        // Steps that are not a UnitCommand count nothing.
        if (const auto *step = dynamic_cast<const UnitCommand *>(m_stack->command(i)))
            total += step->savedBytes();
    }
    return total;
}

// The newest step always keeps its contents; older ones give them up from
// the oldest on, and with them every step before (which could only be
// reached through them).
void UndoHistory::enforceBudget()
{
    qint64 total = savedBytes();
    int oldestKept = 0;
    // The newest step is never counted off. For example, with a limit of 10 and three steps of 4
    // bytes, the total of 12 drops to 8 after step 0, so only step 0 gives up its contents.
    for (int i = 0; i + 1 < m_stack->count() && total > m_savedBytesLimit; ++i) {
        if (auto *step = dynamic_cast<UnitCommand *>(const_cast<QUndoCommand *>(m_stack->command(i)))) {
            total -= step->savedBytes();
            oldestKept = i + 1;
        }
    }
    for (int i = 0; i < oldestKept; ++i) {
        if (auto *step = dynamic_cast<UnitCommand *>(const_cast<QUndoCommand *>(m_stack->command(i)))) {
            // A step that gives up its contents can no longer be the settle target.
            if (step == m_settleTarget)
                m_settleTarget = nullptr;
            step->giveUpContents();
        }
    }
}

void UndoHistory::requestSettle(UnitCommand *command)
{
    // Only the latest request is kept; an earlier one is replaced.
    m_settleTarget = command;
}

void UndoHistory::settle()
{
    // The step may have dropped off the history since it asked.
    UnitCommand *step = m_settleTarget;
    m_settleTarget = nullptr;
    // This guards against a pointer to a step deleted since the request.
    if (positionOf(step) < 0)
        return;
    // Only a UnitDatabaseCommand settles; any other step is ignored.
    if (auto *target = dynamic_cast<UnitDatabaseCommand *>(step))
        target->settle();
}

} // namespace Tactiko
