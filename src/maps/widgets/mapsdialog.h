// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "maps/core/mapscan.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QListWidget;
class QSortFilterProxyModel;
class QStandardItemModel;
class QTableView;

namespace Tactiko {

/// "Maps and AI Profiles": every map of a game folder per schema with the AI
/// profile it names and where the game finds that profile, a missing one
/// marked as falling back to "default". A filter box narrows the table (any
/// column, any letter case); a click on a column header sorts by it (map or
/// profile). Below, the maps that use the profile of the selected row.
class MapsDialog : public QDialog
{
    Q_OBJECT
public:
    enum Column { MapColumn, SchemaColumn, ProfileColumn, FoundColumn, ColumnCount };

    explicit MapsDialog(QWidget *parent = nullptr);
    ~MapsDialog() override;

    /// Scans `folder` now, with a progress window that can stop the scan and
    /// the wait cursor, and shows what it holds.
    void setGameFolder(const QString &folder);
    QString gameFolder() const { return m_scan.folder; }
    const MapScan &scan() const { return m_scan; }

    /// "Choose...": asks for another game folder and scans it.
    void chooseFolder();

    /// The table as shown: filtered and sorted.
    QSortFilterProxyModel *tableModel() const { return m_proxy; }
    /// The lines of the list of maps that use the selected row's profile.
    QStringList profileMaps() const;

private:
    void fill();
    void showProfileMaps();

    MapScan m_scan;
    bool m_scanning = false;
    QLabel *m_folder = nullptr;
    QLineEdit *m_filter = nullptr;
    QStandardItemModel *m_model = nullptr;
    QSortFilterProxyModel *m_proxy = nullptr;
    QTableView *m_table = nullptr;
    QLabel *m_summary = nullptr;
    QLabel *m_profileLabel = nullptr;
    QListWidget *m_profileMaps = nullptr;
};

} // namespace Tactiko
