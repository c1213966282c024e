// SPDX-License-Identifier: GPL-3.0-or-later
#include "aboutdialog.h"

#include "ui_aboutdialog.h"

namespace Tactiko {

// The flag pair asks for a title bar and none of the usual window buttons, so the box is left only
// through OK, Enter or Esc.
AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
    , m_ui(std::make_unique<Ui::AboutDialog>())
{
    m_ui->setupUi(this);
    m_ui->txtDescription->setPlainText(QStringLiteral(
        "Total Annihilation Tactiko 2.5a\n"
        "\n"
        "An editor of the computer player's AI files for Total Annihilation.\n"
        "\n"
        "Load the units out of the game's archives, set for every unit how strongly the AI favours it "
        "(weight) and how many it may build at each difficulty (limits), and write the AI text file "
        "that the game reads.\n"
        "\n"
        "Press F1 for the help guide."));
    // Esc rejects, Enter and a click accept: all close the box.
    connect(m_ui->cmdOK, &QPushButton::clicked, this, &QDialog::accept);
    // With the focus on OK, Enter presses it at once, before the user has clicked anywhere in the
    // box.
    m_ui->cmdOK->setFocus();
}

// Defaulted here, where Ui::AboutDialog is a complete type, so that the unique_ptr can delete it.
AboutDialog::~AboutDialog() = default;

} // namespace Tactiko
