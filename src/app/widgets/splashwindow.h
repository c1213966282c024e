// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class SplashWindow;
}

namespace Tactiko {

/// The window shown while the unit table is built, with its progress bar.
class SplashWindow : public QDialog
{
    Q_OBJECT
public:
    explicit SplashWindow(QWidget *parent = nullptr);
    ~SplashWindow() override;

    void setProgress(int value, int maximum);
    int progressValue() const;
    int progressMaximum() const;

private:
    std::unique_ptr<Ui::SplashWindow> m_ui;
};

} // namespace Tactiko
