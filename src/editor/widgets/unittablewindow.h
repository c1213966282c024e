// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/datafolder.h"
#include "editor/core/unitfactsloader.h"
#include "editor/core/unittablemodel.h"

#include <QWidget>

class QComboBox;
class QLineEdit;
class QTableView;

namespace Tactiko {

class UndoHistory;

/// All units at a glance: the unit table as one sortable table, with a search
/// box and filters, in-place editing of Weight, Limit, Build and Included,
/// and commands over the selected rows. Edits go through the same
/// write-through as the tiles and are announced through UnitChanges, so the
/// tiles and this table always show the same values.
class UnitTableWindow : public QWidget
{
    Q_OBJECT
public:
    UnitTableWindow(UnitTable &table, const DataFolder &data, UndoHistory *history, QWidget *parent = nullptr);
    ~UnitTableWindow() override;

    /// Takes the rows from the unit table anew, fills the filter lists and
    /// starts reading the units' facts (see loadFacts).
    void reload();
    void setSettings(const TileSettings &settings) { m_model->setSettings(settings); }
    void setPercents(const DifficultyPercents &percents) { m_model->setPercents(percents); }

    /// Reads the facts of every unit file through the facts cache of the data
    /// folder: on a worker thread when `background`, else at once.
    void loadFacts(bool background = true);
    /// True while facts are being read on the worker thread.
    bool loadingFacts() const { return m_loader->isRunning(); }

    // The commands over the selected rows; each is one write of the unit
    // database file. The weight and limit are asked for.
    void setWeightOfSelection();
    void setLimitOfSelection();
    void buildSelection(int buildMe);
    void includeSelection(int includeMe);
    /// The selected rows, as rows of the unit model.
    QList<int> selectedUnitRows() const;

    UnitTableModel *unitModel() const { return m_model; }
    UnitFilterModel *filterModel() const { return m_filter; }
    QTableView *tableView() const { return m_view; }
    QLineEdit *searchBox() const { return m_search; }

signals:
    /// The facts of all units are in the table.
    void factsLoaded();
    /// The user closed the window (its close box, Esc or Ctrl+W).
    void closed();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void fillFilterLists();
    void showWriteError(const QString &error);

    UnitTable &m_table;
    DataFolder m_data;
    UnitTableModel *m_model;
    UnitFilterModel *m_filter;
    QLineEdit *m_search;
    QComboBox *m_race;
    QComboBox *m_category;
    QComboBox *m_domain;
    QComboBox *m_state;
    QTableView *m_view;
    UnitFactsLoader *m_loader;
    bool m_errorShown = false;
};

} // namespace Tactiko
