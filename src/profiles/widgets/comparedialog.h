// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/datafolder.h"
#include "exchange/core/profilediff.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableWidget;

namespace Tactiko {

/// "Compare...": chooses two sides (the current values, a saved profile, or
/// a unit database, exchange or AI text file typed as a path), and shows the
/// units that differ side by side, one row per unit, the differing cells
/// marked, with a filter on the unit name and a count. A double-click on a
/// row asks for that unit's tile through unitActivated().
class CompareDialog : public QDialog
{
    Q_OBJECT

public:
    CompareDialog(
        const DataFolder &data, const UnitTable &table, const ComparePercents &percents, QWidget *parent = nullptr);

    QComboBox *leftSide() const { return m_left; }
    QComboBox *rightSide() const { return m_right; }
    QLineEdit *filter() const { return m_filter; }
    QTableWidget *table() const { return m_table; }
    QLabel *count() const { return m_count; }

    /// Compares the chosen sides and fills the table; a side that cannot be
    /// read is reported in a message box. Returns false then.
    bool compare();

signals:
    /// The unit (its UnitName without ";") of a double-clicked row.
    void unitActivated(const QString &unit);

private:
    void applyFilter();

    DataFolder m_data;
    const UnitTable &m_units;
    ComparePercents m_percents;
    QComboBox *m_left = nullptr;
    QComboBox *m_right = nullptr;
    QLineEdit *m_filter = nullptr;
    QTableWidget *m_table = nullptr;
    QLabel *m_count = nullptr;
};

} // namespace Tactiko
