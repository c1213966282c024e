// SPDX-License-Identifier: GPL-3.0-or-later
#include "aiprogressdialog.h"

#include "ui_aiprogressdialog.h"

#include <algorithm>

#include <QCloseEvent>

namespace Tactiko {

AIProgressDialog::AIProgressDialog(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_ui(std::make_unique<Ui::AIProgressDialog>())
{
    m_ui->setupUi(this);
}

AIProgressDialog::~AIProgressDialog() = default;

void AIProgressDialog::setProgress(const QString &label, int value, int maximum)
{
    if (m_ui->Label1->text() != label) {
        m_ui->Label1->setText(label);
        m_ui->Label1->adjustSize();
    }
    // A maximum of 0 would make the bar a busy indicator.
    m_ui->ProgressBar1->setMaximum(std::max(maximum, 1));
    m_ui->ProgressBar1->setValue(std::clamp(value, 0, std::max(maximum, 1)));
}

void AIProgressDialog::reject()
{
}

void AIProgressDialog::closeEvent(QCloseEvent *event)
{
    // Only the export closes it, by deleting it.
    if (event->spontaneous())
        event->ignore();
}

} // namespace Tactiko
