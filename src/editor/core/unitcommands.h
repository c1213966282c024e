// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "editor/core/unitvalues.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUndoCommand>

#include <functional>
#include <optional>
#include <utility>

namespace Tactiko {

class UndoHistory;

/// One step of the undo history. The change is made by the first redo(), as
/// the push runs it, unless the step records a change made already; later
/// undo() and redo() calls check the step's files first (UndoHistory).
class UnitCommand : public QUndoCommand
{
public:
    UnitCommand(UndoHistory &history, const QString &text);

    void undo() final;
    void redo() final;

    /// Why the step's files are not as it left them for an undo (`forward`
    /// false) or a redo; "" when they are.
    virtual QString conflict(bool forward) const = 0;
    /// Bytes of file contents the step keeps.
    virtual qint64 savedBytes() const { return 0; }
    /// Drops the kept contents: the step can no longer be undone or redone.
    void giveUpContents();
    bool hasGivenUpContents() const { return m_givenUp; }

protected:
    virtual void apply(bool forward) = 0;
    virtual void dropContents() { }
    /// The first redo() records what was done already instead of doing it.
    void markDone() { m_firstRedoDone = true; }
    UndoHistory &history() const { return m_history; }

private:
    UndoHistory &m_history;
    bool m_firstRedo = true;
    bool m_firstRedoDone = false;
    bool m_givenUp = false;
};

/// A change of one field of one unit.
struct UnitValueChange
{
    int unit = -1; // table position when made; checked against `section` at each use
    QString section; // the unit's UnitName, with ";"
    UnitField field = UnitField::Weight;
    QString before;
    QString after;

    /// The change of the unit at table position `unit` to `after`, from its
    /// record's present value.
    static UnitValueChange of(const UnitTable &table, int unit, UnitField field, const QString &after);
};

/// Changes of unit values (tiles, unit table, bulk commands), written through
/// UnitValues as the edits themselves are: a single change alone, several in
/// one write of the unit database file. A mergeable single change (a slider)
/// takes in the next change of the same field of the same unit, so that a
/// drag or a run of key presses is one step.
class SetUnitValuesCommand : public UnitCommand
{
public:
    SetUnitValuesCommand(
        UndoHistory &history, const QList<UnitValueChange> &changes, const QString &text, bool mergeable = false);
    /// One change, named after the unit and the field ("weight of ARMBULL",
    /// "Don't Build ARMBULL", "exclude ARMBULL").
    static SetUnitValuesCommand *single(
        UndoHistory &history, int unit, UnitField field, const QString &after, bool mergeable = false);

    int id() const override { return m_mergeable ? 1 : -1; }
    bool mergeWith(const QUndoCommand *other) override;
    QString conflict(bool forward) const override;
    const QList<UnitValueChange> &changes() const { return m_changes; }
    /// Takes in no further change.
    void closeMerging() { m_mergeable = false; }

protected:
    void apply(bool forward) override;

private:
    int resolve(const UnitValueChange &change) const;
    QList<UnitValueChange> m_changes;
    bool m_mergeable;
};

/// A unit moved to another category: its unit file's TedClass changes. Undo
/// gives the unit file back as it was, byte for byte; when the file was
/// changed since in other keys, only its TedClass goes back and the other
/// changes stay.
class MoveUnitCommand : public UnitCommand
{
public:
    MoveUnitCommand(UndoHistory &history, int unit, const QString &category);
    QString conflict(bool forward) const override;
    qint64 savedBytes() const override { return m_before.size() + m_after.size(); }

protected:
    void apply(bool forward) override;
    void dropContents() override;

private:
    /// The TEDClass value the step gives for a redo (`forward`) or an undo.
    QString tedClass(bool forward) const;

    int m_unit;
    QString m_section;
    QString m_unitFile;
    QString m_tedClassBefore;
    QString m_category;
    QByteArray m_before;
    QByteArray m_after;
};

/// Keys of a section of the unit database file other than a unit's (the AI
/// properties, the global weights), written in the order given as one
/// replacement of the file.
class SectionKeysCommand : public UnitCommand
{
public:
    using KeyValues = QList<std::pair<QString, QString>>;
    SectionKeysCommand(UndoHistory &history, const QString &section, const KeyValues &after, const QString &text);
    QString conflict(bool forward) const override;
    /// True when the keys hold the new values already.
    bool changesNothing() const { return m_before == m_after; }

protected:
    void apply(bool forward) override;

private:
    QString m_section;
    KeyValues m_before;
    KeyValues m_after;
};

/// A command that replaced the whole unit database file (a text AI import, a
/// profile load, an exchange file import, New), recorded after it ran: the
/// file's bytes before and after, and the current profile before and after.
/// Undo and redo put the file back atomically, set the profile and restart
/// the main window, as the command itself did.
class UnitDatabaseCommand : public UnitCommand
{
public:
    /// The state before the command: take it, run the command, and on
    /// success push a UnitDatabaseCommand made from it.
    struct Snapshot
    {
        std::optional<QByteArray> bytes; // none: no unit database file
        QString profile;
        QString error; // the file could not be read: nothing to record
    };
    static Snapshot take(UndoHistory &history);

    UnitDatabaseCommand(UndoHistory &history, const Snapshot &before, const QString &text);
    QString conflict(bool forward) const override;
    qint64 savedBytes() const override;
    /// Takes the unit database file as it is now as the state this step
    /// gives (after the restart that the step asked for).
    void settle();

protected:
    void apply(bool forward) override;
    void dropContents() override;

private:
    std::optional<QByteArray> m_before;
    std::optional<QByteArray> m_after;
    QString m_profileBefore;
    QString m_profileAfter;
    bool m_forward = true; // the side last applied
};

/// Writes keys of a section of the unit database file, in the order given,
/// as one step of `history` named `text` when they change anything (none: the
/// keys are only written). Returns false with the error text naming the file.
bool writeSectionKeys(UndoHistory *history, const QString &unitInfoPath, const QString &section,
    const SectionKeysCommand::KeyValues &keyValues, const QString &text, QString *error);

/// Runs `command`, a command that replaces the whole unit database file, and
/// when it succeeds records it in `history` (none: it only runs) as one step
/// named `text`. Returns what the command returned.
bool recordUnitDatabaseChange(UndoHistory *history, const QString &text, const std::function<bool()> &command);

} // namespace Tactiko
