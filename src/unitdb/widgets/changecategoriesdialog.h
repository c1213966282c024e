// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

class QLabel;

namespace Ui {
class ChangeCategoriesDialog;
}

namespace Tactiko {

/// "Change Category": the user picks a listed category or types a new one.
class ChangeCategoriesDialog : public QDialog
{
    Q_OBJECT
public:
    explicit ChangeCategoriesDialog(QWidget *parent = nullptr);
    ~ChangeCategoriesDialog() override;

    /// Fills the combo box with `categories`, runs the dialog and returns
    /// `chosenCategory`: the combo box's text on "Ok", "" on "Cancel".
    QString chooseCategory(const QStringList &categories);
    /// The same, naming the unit and its current category, which starts
    /// selected.
    QString chooseCategory(const QStringList &categories, const QString &unit, const QString &current);

    QString chosenCategory;

private:
    std::unique_ptr<Ui::ChangeCategoriesDialog> m_ui;
    QLabel *m_unitLabel = nullptr;
};

} // namespace Tactiko
