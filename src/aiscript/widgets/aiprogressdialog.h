// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class AIProgressDialog;
}

namespace Tactiko {

/// "Generating AI Profile...": a label and a progress bar that the export
/// updates. It has no close box and cannot be closed by the user; the export
/// closes it.
class AIProgressDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AIProgressDialog(QWidget *parent = nullptr);
    ~AIProgressDialog() override;

    /// Sets the label, the bar's maximum and its value. A maximum of 0 (a race
    /// without categories) shows an empty bar.
    void setProgress(const QString &label, int value, int maximum);

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    std::unique_ptr<Ui::AIProgressDialog> m_ui;
};

} // namespace Tactiko
