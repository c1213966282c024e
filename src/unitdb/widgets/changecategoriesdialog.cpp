// SPDX-License-Identifier: GPL-3.0-or-later
#include "changecategoriesdialog.h"

#include "ui_changecategoriesdialog.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>

namespace Tactiko {

ChangeCategoriesDialog::ChangeCategoriesDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_ui(std::make_unique<Ui::ChangeCategoriesDialog>())
{
    m_ui->setupUi(this);
    connect(m_ui->cmdOk, &QPushButton::clicked, this, [this] {
        // Trimmed, so a typed new category with blanks around it is taken without them.
        chosenCategory = m_ui->Combo1->currentText().trimmed();
        accept();
    });
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, [this] {
        chosenCategory.clear();
        reject();
    });
}

ChangeCategoriesDialog::~ChangeCategoriesDialog() = default;

QString ChangeCategoriesDialog::chooseCategory(const QStringList &categories)
{
    // Without a unit the label stays hidden and the combo box starts with no choice.
    return chooseCategory(categories, QString(), QString());
}

QString ChangeCategoriesDialog::chooseCategory(const QStringList &categories, const QString &unit,
                                               const QString &current)
{
    chosenCategory.clear();
    // The label is made on the first call, put at the top of Frame1's box layout and reused on
    // later calls.
    if (!m_unitLabel) {
        m_unitLabel = new QLabel(m_ui->Frame1);
        m_unitLabel->setObjectName(QStringLiteral("lblUnit"));
        m_unitLabel->setWordWrap(true);
        static_cast<QBoxLayout *>(m_ui->Frame1->layout())->insertWidget(0, m_unitLabel);
    }
    m_unitLabel->setText(unit.isEmpty() ? QString()
                                        : QStringLiteral("Move %1 from category %2 to:").arg(unit, current));
    m_unitLabel->setVisible(!unit.isEmpty());
    m_ui->Combo1->clear();
    m_ui->Combo1->addItems(categories);
    // Starts on the unit's own category, so that Ok alone changes nothing.
    const int at = current.isEmpty() ? -1 : m_ui->Combo1->findText(current, Qt::MatchFixedString);
    m_ui->Combo1->setCurrentIndex(at);
    // With no match the edit text is cleared as well, so the user starts typing into an empty box.
    if (at < 0)
        m_ui->Combo1->setEditText(QString());
    m_ui->Combo1->setFocus();
    m_ui->Combo1->lineEdit()->selectAll();
    // Escape or closing the window rejects without the Cancel handler; this clear makes every
    // non-accepted run return "".
    if (exec() != QDialog::Accepted)
        chosenCategory.clear();
    return chosenCategory;
}

} // namespace Tactiko
