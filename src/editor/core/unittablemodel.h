// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/datafolder.h"
#include "editor/core/tilerules.h"
#include "editor/core/unitvalues.h"
#include "unitdb/core/unitfacts.h"
#include "unitdb/core/unitrecord.h"

#include <QAbstractTableModel>
#include <QCache>
#include <QHash>
#include <QImage>
#include <QSortFilterProxyModel>

#include <optional>

namespace Tactiko {

class UndoHistory;

/// The difficulty percentages of the export ("DifficultyOptions"); a
/// percentage that does not read as a number is unknown.
struct DifficultyPercents
{
    std::optional<int> easy = 50;
    std::optional<int> medium = 75;
    std::optional<int> hard = 100;

    /// Reads a stored percentage as the export does (readDifficultyPercent);
    /// unknown when the export would refuse it.
    static std::optional<int> read(const QString &text);
};

/// The unit table as rows and columns: one row per unit file of the table,
/// with the user's values and the facts of its unit file. Weight, Limit, Build
/// and Included are edited through UnitValues, so an edit reaches the record
/// and the unit database file at once, as on the tiles; every change
/// announced through UnitChanges (from here or from the tiles) is shown.
class UnitTableModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column {
        Picture,
        UnitName,
        Name,
        Description,
        Race,
        Category,
        Weight,
        Limit,
        LimitEasy,
        LimitMedium,
        LimitHard,
        Build,
        Included,
        Metal,
        Energy,
        BuildTime,
        HitPoints,
        Weapons,
        Domain,
        CategoryWords,
        ColumnCount
    };
    /// A role giving the value a column sorts by: numbers as doubles
    /// (unknown: an invalid QVariant), texts as texts.
    static constexpr int kSortRole = Qt::UserRole + 1;

    /// Edits become steps of `history` (none: a history of the model's own).
    UnitTableModel(UnitTable &table, const DataFolder &data, UndoHistory *history, QObject *parent = nullptr);

    /// Takes the rows from the unit table anew (after a build of the table).
    void reload();
    /// The facts of the units, by table position (missing ones: unknown).
    void setFacts(const QList<UnitFacts> &facts);
    const QList<UnitFacts> &facts() const { return m_facts; }
    /// The slider limits of the tiles, which the edits here keep as well.
    void setSettings(const TileSettings &settings);
    /// True for a unit the tiles keep from editing (no picture, not
    /// unlocked): its values are read-only here too, and batches pass it over.
    bool isLocked(int row) const;
    /// Whether the unit of `row` counts as included (countsAsIncluded): a
    /// locked unit does not, whatever its IncludeMe.
    bool isIncluded(int row) const;
    void setPercents(const DifficultyPercents &percents);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    /// The table position of the unit in `row`, -1 for none.
    int unitAt(int row) const { return row >= 0 && row < m_rows.size() ? m_rows.at(row).unit : -1; }
    int rowOfUnit(int unit) const { return m_rowOfUnit.value(unit, -1); }
    /// The record of `row`; an empty one when the table has shrunk since the
    /// rows were taken (reload() then brings them in step).
    const UnitRecord &record(int row) const;

    // What the filters look at, per row.
    bool matchesSearch(int row, const QString &foldedText) const;
    QString race(int row) const { return m_rows.at(row).race; }
    QString category(int row) const { return m_rows.at(row).category; }
    UnitDomain domain(int row) const;
    bool hasPicture(int row) const { return m_rows.at(row).hasPicture; }
    /// True when another unit file declares the same UnitName (the game takes
    /// one of them only).
    bool sharesUnitName(int row) const { return m_rows.at(row).sharedName; }
    double weightTenths(int row) const;
    /// Compares two rows by a column: numbers as numbers, unknown numbers
    /// after known ones, texts without regard to case.
    bool lessThan(int column, int leftRow, int rightRow) const;

    /// The batch commands over rows: one write of the unit database file for
    /// all of them. A weight or limit is the text to store, as
    /// readWeightEntry and readLimitEntry give it. Return false with the
    /// error text when the file could not be written (the records hold the
    /// new values all the same).
    bool setWeightOf(const QList<int> &rows, const QString &storedWeight, QString *error = nullptr);
    bool setLimitOf(const QList<int> &rows, const QString &storedLimit, QString *error = nullptr);
    const TileSettings &settings() const { return m_rules.settings(); }
    bool setBuildOf(const QList<int> &rows, int buildMe, QString *error = nullptr);
    bool setIncludeOf(const QList<int> &rows, int includeMe, QString *error = nullptr);

    /// The limit of the unit in `row` that the export writes at a percentage:
    /// "0" for a unit not to build, "" for one the export leaves out.
    QString effectiveLimit(int row, const std::optional<int> &percent) const;

signals:
    /// A write of the unit database file failed; the text names the file.
    void writeFailed(const QString &error);
    /// A weight or limit typed in place was refused (not a number, out of
    /// range); the text says why and names the range. Nothing was stored.
    void entryRefused(const QString &problem);

private:
    struct Row
    {
        int unit = -1;
        QString folded; // UnitName, Name and Description, folded to lower case
        QString race;
        QString category;
        bool hasPicture = false;
        bool sharedName = false;
    };
    bool applyToRows(
        const QList<int> &rows, UnitField field, const QString &value, const QString &what, QString *error);
    void unitChanged(int unit);
    QVariant numberOrUnknown(const std::optional<double> &v, int role) const;
    QImage picture(int row) const;
    const UnitFacts &facts(int row) const;
    QVariant sortValue(int row, int column) const;
    QString sortText(int row, int column) const;

    UnitTable &m_table;
    DataFolder m_data;
    UndoHistory *m_history;
    TileRules m_rules; // as on the tiles
    DifficultyPercents m_percents;
    QList<Row> m_rows;
    QHash<int, int> m_rowOfUnit;
    QList<UnitFacts> m_facts;
    UnitFacts m_noFacts;
    bool m_batching = false;
    mutable QCache<int, QImage> m_pictures { 400 };
    mutable PictureLookup m_pictureFiles;
};

/// The rows of the unit table that the search box and the filters let
/// through, sorted by any column.
class UnitFilterModel : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    enum State { AnyState, NotIncluded, DontBuild, WeightZero, NoPicture, SharedUnitName };

    explicit UnitFilterModel(QObject *parent = nullptr);
    void setUnitModel(UnitTableModel *model);

    /// Rows whose UnitName, Name or Description holds `text`, without regard
    /// to case ("" lets every row through).
    void setSearchText(const QString &text);
    /// Exact filters ("" for any): race and category without regard to case.
    void setRace(const QString &race);
    void setCategory(const QString &category);
    void setDomain(std::optional<UnitDomain> domain);
    void setState(State state);

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    void refilter();
    UnitTableModel *m_units = nullptr;
    QString m_search;
    QString m_race;
    QString m_category;
    std::optional<UnitDomain> m_domain;
    State m_state = AnyState;
};

} // namespace Tactiko
