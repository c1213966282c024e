// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "aiscript/core/aiscriptwriter.h"
#include "aiscript/core/aitextedit.h"
#include "unitdb/core/unitrecord.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>

#include <array>

class QUndoStack;

namespace Tactiko {

/// The values the export writes for one unit, as the game reads its text.
struct ExportedUnitValues
{
    QString unit; // the UnitName, without ";"
    std::array<int, kGameDifficultyCount> weight {};
    std::array<int, kGameDifficultyCount> limit {};
    QString weightText; // the weight as the export writes it ("0.5")
};

/// The difficulty percentages of the export ("DifficultyOptions"), as stored.
/// Runs the export over a copy of `table` (its unit weights and all three
/// plans at `percents`, no global weights) and reads the text it writes as
/// the game does against `units`: the values of every unit that the export
/// writes, in the order of `units`. Units the export leaves out (not
/// included, or without race or category) are not listed. Returns false with
/// the export's first failure when it cannot write its text.
bool exportedValues(const UnitTable &table, const ExportPercents &percents, const QList<GameUnit> &units,
    QList<ExportedUnitValues> *values, QString *error = nullptr);

/// What "Apply working values" did.
struct WorkingValuesReport
{
    QStringList changedUnits; // units whose values were set
    QList<std::pair<QString, QString>> refused; // unit and reason, for units that could not be set
};

/// The units with each UnitName (any case) once, the first of them kept: the
/// one the game loads, and the one the export writes.
QList<GameUnit> distinctGameUnits(const QList<GameUnit> &units);

/// The lines (from 1) of `to` that are not kept from `from`: new or changed
/// lines, lines split at LF as the game splits them.
QList<int> changedLineNumbers(const QByteArray &from, const QByteArray &to);

/// An AI text file open for editing: the document, its own undo history
/// (every edit one step) and what was saved. Not tied to a file: the caller
/// reads, saves and then calls markSaved().
class AiFileEditor : public QObject
{
    Q_OBJECT
public:
    AiFileEditor(const QByteArray &text, const QList<GameUnit> &units, QObject *parent = nullptr);
    ~AiFileEditor() override;

    const AiTextDocument &document() const { return m_document; }
    const QByteArray &text() const { return m_document.text(); }
    const QList<GameUnit> &units() const { return m_document.units(); }
    QUndoStack *undoStack() const { return m_undo; }

    /// Runs the edit; when it changes the text, that is one step of the
    /// history, named after the request. A refusal changes nothing.
    AiSetResult set(const AiSetRequest &request);

    /// Runs the edits one after another as one step named `label` (when any
    /// changes the text). Returns each one's result, in order.
    QList<AiSetResult> setAll(const QList<AiSetRequest> &requests, const QString &label);

    /// For every unit of `values` whose values differ from what the game reads
    /// in the text, the edits that give it those values: the weight at every
    /// difficulty, and the limit per difficulty (difficulties that ask for the
    /// same limit in one edit). An edit that is refused for a set of
    /// difficulties is tried for those that differ alone. All of it is one
    /// step, "Apply working values".
    WorkingValuesReport applyWorkingValues(const QList<ExportedUnitValues> &values);

    /// True when the text differs from the one last saved (or opened), as the
    /// history tells it: an undo back to the saved text is no change.
    bool isModified() const;
    /// The text as it is now has been saved.
    void markSaved();
    const QByteArray &savedText() const { return m_saved; }
    const QByteArray &openedText() const { return m_opened; }

    /// The lines (from 1) that differ from the text as opened, and those that
    /// differ from the text as last saved.
    QList<int> changedLines() const;
    QList<int> unsavedLines() const;

    /// The step name of a request: "weight of ARMPW at easy".
    static QString describe(const AiSetRequest &request);

signals:
    /// The text changed: an edit, an undo or a redo.
    void textChanged();
    void modifiedChanged(bool modified);

private:
    friend class AiTextStep;
    void putText(const QByteArray &text);
    void pushStep(const QByteArray &before, const QString &label);

    AiTextDocument m_document;
    QUndoStack *m_undo;
    QByteArray m_opened;
    QByteArray m_saved;
};

} // namespace Tactiko
