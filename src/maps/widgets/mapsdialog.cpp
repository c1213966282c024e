// SPDX-License-Identifier: GPL-3.0-or-later
#include "mapsdialog.h"

#include "common/widgets/filedialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QScopeGuard>
#include <QSortFilterProxyModel>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QVBoxLayout>

namespace Tactiko {

namespace {

    // Item data: the row's index in the scan.
    constexpr int kRowRole = Qt::UserRole + 1;

    // An empty profile shows as "(none)", in the table and in the label above the lower list.
    QString profileText(const QString &profile)
    {
        return profile.isEmpty() ? QStringLiteral("(none)") : profile;
    }

} // namespace

// The table shows m_proxy, which sorts and filters m_model; every item keeps its index into
// m_scan.rows under kRowRole, so a selected row leads back to the scan whatever the sort or
// filter.
MapsDialog::MapsDialog(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmMaps"));
    setWindowTitle(QStringLiteral("Maps and AI Profiles"));
    resize(760, 560);

    auto *layout = new QVBoxLayout(this);

    auto *folderRow = new QHBoxLayout;
    folderRow->addWidget(new QLabel(QStringLiteral("Game folder:"), this));
    m_folder = new QLabel(this);
    m_folder->setObjectName(QStringLiteral("lblGameFolder"));
    m_folder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folderRow->addWidget(m_folder, 1);
    auto *choose = new QPushButton(QStringLiteral("&Choose..."), this);
    choose->setObjectName(QStringLiteral("cmdChoose"));
    // Keeps the button from becoming the dialog's default button when it takes focus.
    choose->setAutoDefault(false);
    folderRow->addWidget(choose);
    layout->addLayout(folderRow);

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("txtFilter"));
    m_filter->setPlaceholderText(QStringLiteral("Filter by map, schema, profile or archive"));
    m_filter->setClearButtonEnabled(true);
    layout->addWidget(m_filter);

    m_model = new QStandardItemModel(0, ColumnCount, this);
    m_model->setHorizontalHeaderLabels({ QStringLiteral("Map"), QStringLiteral("Schema"), QStringLiteral("AI profile"),
        QStringLiteral("Profile found") });
    m_proxy = new QSortFilterProxyModel(this);
    m_proxy->setSourceModel(m_model);
    // -1 matches the filter text against every column, so one string finds a map label, schema,
    // profile or the place in the found column.
    m_proxy->setFilterKeyColumn(-1);
    m_proxy->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_proxy->setSortCaseSensitivity(Qt::CaseInsensitive);

    auto *splitter = new QSplitter(Qt::Vertical, this);
    m_table = new QTableView(splitter);
    m_table->setObjectName(QStringLiteral("tblMaps"));
    m_table->setModel(m_proxy);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSortingEnabled(true);
    // A sort column of -1 keeps the source model's order, which is the scan's order.
    m_table->sortByColumn(-1, Qt::AscendingOrder); // the scan's order until a header is clicked
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);

    auto *lower = new QWidget(splitter);
    auto *lowerLayout = new QVBoxLayout(lower);
    lowerLayout->setContentsMargins(0, 0, 0, 0);
    m_profileLabel = new QLabel(QStringLiteral("Select a row to see the maps that use its profile."), lower);
    m_profileLabel->setObjectName(QStringLiteral("lblProfile"));
    lowerLayout->addWidget(m_profileLabel);
    m_profileMaps = new QListWidget(lower);
    m_profileMaps->setObjectName(QStringLiteral("lstProfileMaps"));
    lowerLayout->addWidget(m_profileMaps);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);

    m_summary = new QLabel(this);
    m_summary->setObjectName(QStringLiteral("lblSummary"));
    m_summary->setWordWrap(true);
    layout->addWidget(m_summary);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setObjectName(QStringLiteral("cmdClose"));
    layout->addWidget(buttons);

    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(choose, &QPushButton::clicked, this, &MapsDialog::chooseFolder);
    // Matches a plain substring, without regard to case as set above.
    connect(m_filter, &QLineEdit::textChanged, m_proxy, &QSortFilterProxyModel::setFilterFixedString);
    // showProfileMaps ignores the signal's arguments and reads the table's current index itself.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentRowChanged, this, &MapsDialog::showProfileMaps);
}

MapsDialog::~MapsDialog() = default;

void MapsDialog::setGameFolder(const QString &folder)
{
    // The scan lets events run: a second one is not started meanwhile.
    if (m_scanning)
        return;
    // The flag is set first, because the progress callback runs pending events and a click on
    // "Choose..." could come back in here.
    m_scanning = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Puts the cursor and the flag back on every way out of this function.
    const auto restore = qScopeGuard([this] {
        QApplication::restoreOverrideCursor();
        m_scanning = false;
    });
    // The 0..1 range holds only until the first callback sets the real maximum.
    QProgressDialog progress(QStringLiteral("Reading the game's archives..."), QStringLiteral("Stop"), 0, 1, this);
    progress.setObjectName(QStringLiteral("frmMapsProgress"));
    progress.setWindowTitle(windowTitle());
    // Window-modal blocks this dialog while the scan runs; 500 ms keeps the window hidden for
    // quick scans, and with auto close and reset off, the last call, which reaches the maximum,
    // neither hides nor resets it, so wasCanceled can still be read.
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(500);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    m_scan = scanGameFolder(folder, [&progress](int value, int maximum, const QString &archive) {
        // A folder with no archives reports a maximum of 0; at least 1 keeps the range from
        // becoming 0..0, which QProgressDialog shows as a busy bar.
        progress.setMaximum(std::max(maximum, 1));
        if (!archive.isEmpty())
            progress.setLabelText(QStringLiteral("Reading %1...").arg(archive));
        progress.setValue(value); // lets pending events run while the progress window is up
        QCoreApplication::processEvents();
        // Returning false stops the scan; the partial result then has `stopped` set and is shown
        // all the same.
        return !progress.wasCanceled();
    });
    fill();
}

void MapsDialog::chooseFolder()
{
    // The current scan's folder is the starting place; it is empty before the first scan.
    const QString folder
        = FileDialog::getExistingDirectory(this, QStringLiteral("Choose the game folder"), m_scan.folder);
    // Cancelling the folder window gives an empty name and keeps the current scan.
    if (!folder.isEmpty())
        setGameFolder(folder);
}

// Rebuilds the model from m_scan in scan order; labels has one entry per row, so labels[i] belongs
// to m_scan.rows[i].
void MapsDialog::fill()
{
    m_folder->setText(QDir::toNativeSeparators(m_scan.folder));
    m_model->removeRows(0, m_model->rowCount());
    const QStringList labels = mapLabels(m_scan.rows);
    const QIcon warning = style()->standardIcon(QStyle::SP_MessageBoxWarning);
    QSet<QString> maps;
    int missing = 0;
    for (qsizetype i = 0; i < m_scan.rows.size(); ++i) {
        const MapProfileRow &row = m_scan.rows[i];
        // Case-folded names count each map once over all its copies: "Metal Heck" in two archives
        // and loose counts as one map.
        maps.insert(row.map.toCaseFolded());
        QList<QStandardItem *> items {
            new QStandardItem(labels[i]),
            new QStandardItem(row.schema),
            new QStandardItem(profileText(row.profile)),
            new QStandardItem(foundText(row.found)),
        };
        for (QStandardItem *item : items)
            item->setData(int(i), kRowRole);
        // A row whose profile is found nowhere is counted and marked, with a tooltip telling an
        // empty profile apart from a named one that is missing.
        if (!row.found) {
            ++missing;
            QStandardItem *found = items[FoundColumn];
            found->setIcon(warning);
            found->setForeground(QBrush(Qt::red));
            found->setToolTip(row.profile.isEmpty()
                    ? QStringLiteral("The schema names no profile: the game runs ai\\default.txt.")
                    : QStringLiteral("No ai\\%1.txt in the game folder or its archives: the game runs "
                                     "ai\\default.txt.")
                          .arg(row.profile));
        }
        m_model->appendRow(items);
    }
    m_table->resizeColumnsToContents();

    auto count = [](qsizetype n, const char *one, const char *many) {
        // count(1, "map", "maps") gives "1 map" and count(3, "falls", "fall") gives "3 fall"; 0
        // takes the plural, "0 fall".
        return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    };
    QString summary = QStringLiteral("%1, %2; %3 back to default.")
                          .arg(count(maps.size(), "map", "maps"), count(m_scan.rows.size(), "schema", "schemas"),
                               count(missing, "falls", "fall"));
    if (m_scan.stopped)
        summary += QStringLiteral(" The scan was stopped: the list is incomplete.");
    // Each problem goes on a line of its own under the count.
    if (!m_scan.problems.isEmpty())
        summary += QStringLiteral("\nNot read (%1):\n%2")
                       .arg(m_scan.problems.size())
                       .arg(m_scan.problems.join(QLatin1Char('\n')));
    m_summary->setText(summary);
    // Brings the lower list in line with the new model and its current index.
    showProfileMaps();
}

void MapsDialog::showProfileMaps()
{
    m_profileMaps->clear();
    const QModelIndex current = m_table->currentIndex();
    if (!current.isValid()) {
        m_profileLabel->setText(QStringLiteral("Select a row to see the maps that use its profile."));
        return;
    }
    // The index comes through the proxy, and kRowRole still gives the row's place in m_scan.rows.
    const MapProfileRow &selected = m_scan.rows.at(current.data(kRowRole).toInt());
    // Compared case-folded, so "Easy" and "EASY" name the same profile; with no profile selected,
    // the lines list the schemas that name none.
    const QString profile = selected.profile.toCaseFolded();
    m_profileLabel->setText(QStringLiteral("Maps that use the profile %1 (%2):")
                                .arg(profileText(selected.profile), foundText(selected.found)));
    // One line per copy of a map: its schemas that name the profile, which
    // the game's file system matches without regard to case.
    const QStringList labels = mapLabels(m_scan.rows);
    QStringList lines;
    QStringList schemas;
    QString label;
    const auto flush = [&] {
        if (!schemas.isEmpty())
            lines.append(label + QStringLiteral(": ") + schemas.join(QStringLiteral(", ")));
        schemas.clear();
    };
    for (qsizetype i = 0; i < m_scan.rows.size(); ++i) {
        // Relies on the scan's rows being grouped by map and then by copy, so the rows of one copy
        // stand together; a change of archive starts a new line even when the labels agree, so two
        // copies are never merged.
        if (labels[i] != label || (i > 0 && m_scan.rows[i].archive != m_scan.rows[i - 1].archive)) {
            flush();
            label = labels[i];
        }
        if (m_scan.rows[i].profile.toCaseFolded() == profile)
            schemas.append(m_scan.rows[i].schema);
    }
    // The loop only flushes when a new copy begins, so the last copy's schemas are written here.
    flush();
    m_profileMaps->addItems(lines);
}

// Returns the lower list's lines as shown, in their order.
QStringList MapsDialog::profileMaps() const
{
    QStringList lines;
    for (int i = 0; i < m_profileMaps->count(); ++i)
        lines.append(m_profileMaps->item(i)->text());
    return lines;
}

} // namespace Tactiko
