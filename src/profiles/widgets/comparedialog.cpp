// SPDX-License-Identifier: GPL-3.0-or-later
#include "comparedialog.h"

#include "common/widgets/messagebox.h"
#include "profiles/core/comparesource.h"
#include "profiles/core/profilestore.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace Tactiko {

namespace {

    // The items are only suggestions: the box is editable, and whatever text it holds is what
    // compare() reads.
    QComboBox *sideBox(const QStringList &choices, QWidget *parent)
    {
        auto *box = new QComboBox(parent);
        box->setEditable(true); // a file path may be typed
        box->addItems(choices);
        box->setToolTip(QStringLiteral("current, profile:NAME, or the path of a .dat, .pro, .aip or .txt file"));
        return box;
    }

} // namespace

CompareDialog::CompareDialog(
    const DataFolder &data, const UnitTable &table, const ComparePercents &percents, QWidget *parent)
    : QDialog(parent)
    , m_data(data)
    , m_units(table)
    , m_percents(percents)
{
    setObjectName(QStringLiteral("frmCompare"));
    setWindowTitle(QStringLiteral("Compare"));
    // Both sides offer "current" followed by one "profile:NAME" per saved profile, in the order
    // ProfileStore::names() gives.
    QStringList choices { QStringLiteral("current") };
    for (const QString &name : ProfileStore(data).names())
        choices << QStringLiteral("profile:") + name;

    m_left = sideBox(choices, this);
    m_left->setObjectName(QStringLiteral("cboLeft"));
    m_right = sideBox(choices, this);
    m_right->setObjectName(QStringLiteral("cboRight"));
    // With at least one profile the right side starts on the first one; profiles A and B give the
    // list current, profile:A, profile:B, with left on current and right on profile:A.
    if (choices.size() > 1)
        m_right->setCurrentIndex(1);
    auto *run = new QPushButton(QStringLiteral("&Compare"), this);
    run->setObjectName(QStringLiteral("cmdCompare"));
    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("txtFilter"));
    m_filter->setPlaceholderText(QStringLiteral("Filter units"));
    m_filter->setClearButtonEnabled(true);
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblCount"));
    m_table = new QTableWidget(this);
    m_table->setObjectName(QStringLiteral("tblDifferences"));
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->hide();
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("&Left:"), m_left);
    form->addRow(QStringLiteral("&Right:"), m_right);
    auto *filterRow = new QHBoxLayout;
    filterRow->addWidget(m_filter, 1);
    filterRow->addWidget(m_count);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(run, 0, Qt::AlignRight);
    layout->addLayout(filterRow);
    layout->addWidget(m_table, 1);
    layout->addWidget(buttons);
    resize(760, 480);

    connect(run, &QPushButton::clicked, this, &CompareDialog::compare);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_filter, &QLineEdit::textChanged, this, &CompareDialog::applyFilter);
    // Column 0 holds the unit name, so a double-click anywhere in a row reports that row's unit.
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row, int) {
        if (const QTableWidgetItem *item = m_table->item(row, 0))
            emit unitActivated(item->text());
    });
}

bool CompareDialog::compare()
{
    QList<ProfileDifference> diffs;
    QString error;
    // The table is emptied before comparing, so a failed comparison leaves no stale rows, only the
    // message.
    m_table->clear();
    m_table->setRowCount(0);
    m_table->setColumnCount(0);
    if (!compareSides(m_units, compareSource(m_data, m_left->currentText().trimmed()),
            compareSource(m_data, m_right->currentText().trimmed()), m_percents, &diffs, &error)) {
        m_count->clear();
        MessageBox::warning(this, error);
        return false;
    }
    // One row per unit in the order of the differences; two columns (left,
    // right) per field that differs somewhere.
    QStringList fields;
    QStringList units;
    // Fields keep their order of first appearance. A unit starts a new row only when it differs
    // from the previous difference's unit, so one unit's differences are expected to come
    // together.
    for (const ProfileDifference &d : std::as_const(diffs)) {
        if (!fields.contains(d.field))
            fields << d.field;
        if (units.isEmpty() || units.last() != d.unit)
            units << d.unit;
    }
    QStringList headers { QStringLiteral("Unit") };
    for (const QString &f : std::as_const(fields))
        headers << f + QStringLiteral(" (left)") << f + QStringLiteral(" (right)");
    m_table->setColumnCount(int(headers.size()));
    m_table->setHorizontalHeaderLabels(headers);
    m_table->setRowCount(int(units.size()));
    for (int row = 0; row < units.size(); ++row)
        m_table->setItem(row, 0, new QTableWidgetItem(units[row]));
    const QColor marked(255, 224, 160);
    for (const ProfileDifference &d : std::as_const(diffs)) {
        const int row = int(units.indexOf(d.unit));
        // Each field owns two adjacent columns after the unit column: with fields Cost and Speed,
        // a Speed difference fills column 3 (left) and column 4 (right).
        const int column = 1 + 2 * int(fields.indexOf(d.field));
        // A side with no value shows an empty cell, still marked as differing.
        const std::optional<QString> values[] = { d.left, d.right };
        for (int side = 0; side < 2; ++side) {
            auto *item = new QTableWidgetItem(values[side].value_or(QString()));
            item->setBackground(marked);
            item->setData(Qt::UserRole, true); // a differing cell
            m_table->setItem(row, column + side, item);
        }
    }
    m_table->resizeColumnsToContents();
    // The current filter is reapplied so the new rows respect it and the count is refreshed.
    applyFilter();
    return true;
}

void CompareDialog::applyFilter()
{
    const QString text = m_filter->text().trimmed();
    int shown = 0;
    for (int row = 0; row < m_table->rowCount(); ++row) {
        const QTableWidgetItem *item = m_table->item(row, 0);
        // An empty filter shows every row; otherwise the unit name in column 0 must contain the
        // text, ignoring case.
        const bool show = text.isEmpty() || (item && item->text().contains(text, Qt::CaseInsensitive));
        m_table->setRowHidden(row, !show);
        shown += show ? 1 : 0;
    }
    // With 12 rows and 3 shown the label reads "3 of 12 units differ"; when none are hidden, an
    // empty table included, it reads "N units differ", for example "0 units differ".
    m_count->setText(shown == m_table->rowCount()
            ? QStringLiteral("%1 units differ").arg(shown)
            : QStringLiteral("%1 of %2 units differ").arg(shown).arg(m_table->rowCount()));
}

} // namespace Tactiko
