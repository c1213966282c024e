#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class OptionsDialog;
}

namespace Tactiko {

/// "Options": slider maxima, difficulty percentages, the unlocking of units
/// without a picture and the start-up chooser. Every change is stored at once.
class OptionsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit OptionsDialog(QWidget *parent = nullptr);
    ~OptionsDialog() override;

    /// Yes when a slider maximum was changed since the dialog opened.
    bool SliderMaxChanged = false;
    /// True when the dialog was left by "Close" (the title bar's close box
    /// runs no refresh).
    bool closedByButton() const { return m_closedByButton; }

private:
    std::unique_ptr<Ui::OptionsDialog> m_ui;
    bool m_closedByButton = false;
};

} // namespace Tactiko
