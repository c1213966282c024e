#pragma once

#include <QDialog>
#include <QStringList>

#include <memory>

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
    /// `NewCatName`: the combo box's text on "Ok", "" on "Cancel".
    QString chooseCategory(const QStringList &categories);

    QString NewCatName;

private:
    std::unique_ptr<Ui::ChangeCategoriesDialog> m_ui;
};

} // namespace Tactiko
