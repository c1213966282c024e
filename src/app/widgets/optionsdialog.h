// SPDX-License-Identifier: GPL-3.0-or-later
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

    /// Yes when a slider maximum was changed since the dialog opened. The
    /// owner refreshes the tiles when the dialog has closed, by "Close", Esc
    /// or the close box alike.
    bool sliderMaximumChanged = false;

private:
    std::unique_ptr<Ui::OptionsDialog> m_ui;
};

} // namespace Tactiko
