#include "changecategoriesdialog.h"

#include "ui_changecategoriesdialog.h"

namespace Tactiko {

ChangeCategoriesDialog::ChangeCategoriesDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_ui(std::make_unique<Ui::ChangeCategoriesDialog>())
{
    m_ui->setupUi(this);
    connect(m_ui->cmdOk, &QPushButton::clicked, this, [this] {
        NewCatName = m_ui->Combo1->currentText().trimmed();
        accept();
    });
    connect(m_ui->cmdCancel, &QPushButton::clicked, this, [this] {
        NewCatName.clear();
        reject();
    });
}

ChangeCategoriesDialog::~ChangeCategoriesDialog() = default;

QString ChangeCategoriesDialog::chooseCategory(const QStringList &categories)
{
    NewCatName.clear();
    m_ui->Combo1->clear();
    m_ui->Combo1->addItems(categories);
    m_ui->Combo1->setCurrentIndex(-1);
    m_ui->Combo1->setEditText(QString());
    m_ui->Combo1->setFocus();
    if (exec() != QDialog::Accepted)
        NewCatName.clear();
    return NewCatName;
}

} // namespace Tactiko
