// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "aiscript/core/aitextedit.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QStringList>

namespace Tactiko {

class AiFileEditor;

/// The units of an AI text file as rows: every installed unit, then the names
/// the file gives that match no unit ("not installed"), with the weight and
/// limit at easy, medium and hard as the game reads the file. A cell's tooltip
/// names the line that sets its value, "default", or the category line that
/// scaled it. Editing a value cell of an installed unit sets that value at
/// that difficulty through the editor (one step of its history); a refusal
/// leaves everything as it was and is announced by editRefused. The rows
/// follow every change of the editor's text.
class AiUnitModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        Unit,
        WeightEasy,
        WeightMedium,
        WeightHard,
        LimitEasy,
        LimitMedium,
        LimitHard,
        Lines,
        Note,
        ColumnCount
    };
    /// Numbers as doubles, texts as texts: what a column sorts by.
    static constexpr int kSortRole = Qt::UserRole + 1;

    explicit AiUnitModel(AiFileEditor *editor, QObject *parent = nullptr);

    /// Whether a column shows a weight or a limit, and at which difficulty
    /// (false for the other columns).
    static bool valueColumn(int column, AiValue *what = nullptr, int *difficulty = nullptr);
    static int columnOf(AiValue what, int difficulty);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    /// A weight is a game weight, a whole number from 0 to 100; a limit a
    /// whole number of -1 (unlimited) or more.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    const AiUnitRow &unitRow(int row) const { return m_rows.at(row); }
    /// The row of a unit or name (any case), -1 when none.
    int rowOf(const QString &name) const;
    /// The category words of the unit file of an installed row ("ARM",
    /// "KBOT", ...); none for a name not installed.
    QStringList categories(int row) const;
    /// Every category word of the units, sorted, each once.
    QStringList categoryWords() const;

    /// Sets a value at the chosen difficulties of the unit in `row` through
    /// the editor. Returns false with the reason when it is refused or the
    /// value is none (a weight outside 0..100, a limit below -1).
    bool setValue(int row, AiValue what, int value, const DifficultySet &difficulties, QString *error = nullptr);

    /// The request that sets `value` (a game weight, or a limit) of `unit`.
    static AiSetRequest request(const QString &unit, AiValue what, int value, const DifficultySet &difficulties);

signals:
    /// An edit of a cell was refused: the unit and why.
    void editRefused(const QString &unit, const QString &reason);

private:
    void refresh();
    QString toolTip(const AiUnitRow &row, AiValue what, int difficulty) const;

    AiFileEditor *m_editor;
    QList<AiUnitRow> m_rows;
    QStringList m_lines; // the text's lines as the game splits them, for tooltips
};

/// The rows of an AiUnitModel that the search and the filters let through,
/// sortable by any column (numbers as numbers).
class AiUnitFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    enum State {
        AnyState,
        Named, // a line of the file names the unit
        NotNamed, // an installed unit no line names
        NotInstalled, // a name of the file that is no installed unit
        NeverBuilt, // weight 0, or a limit that never lets one be built, at some difficulty
        ByDifficulty, // its weight or limit differs between difficulties
    };

    explicit AiUnitFilterModel(QObject *parent = nullptr);
    void setUnitModel(AiUnitModel *model);

    /// Rows whose name holds `text`, any case ("" lets every row through).
    void setSearchText(const QString &text);
    /// Rows of units whose unit file lists the category word ("" for any).
    void setCategory(const QString &word);
    void setState(State state);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    AiUnitModel *m_units = nullptr;
    QString m_search;
    QString m_category;
    State m_state = AnyState;
};

} // namespace Tactiko
