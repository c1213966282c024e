// SPDX-License-Identifier: GPL-3.0-or-later
#include "splashwindow.h"

#include "common/widgets/artwork.h"
#include "ui_splashwindow.h"

#include <QGuiApplication>
#include <QScreen>

namespace Tactiko {

// Qt::SplashScreen with no frame shows a bare window with no title bar.
SplashWindow::SplashWindow(QWidget *parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint)
    , m_ui(std::make_unique<Ui::SplashWindow>())
{
    m_ui->setupUi(this);
    m_ui->imgLogo->setPixmap(Artwork::programPicture(96));
    QFont title = m_ui->lblProductName->font();
    title.setPointSize(16);
    title.setBold(true);
    m_ui->lblProductName->setFont(title);
    // The size is fixed after the title font is enlarged, so sizeHint already includes the larger
    // title.
    setFixedSize(sizeHint());
    // The window is centred in the primary screen's usable area; without a screen it stays where
    // Qt placed it.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

SplashWindow::~SplashWindow() = default;

void SplashWindow::setProgress(int value, int maximum)
{
    // The maximum is set before the value because QProgressBar ignores a value outside its range:
    // with an old maximum of 10, setting 50 first would be dropped.
    m_ui->ProgressBar1->setMaximum(maximum);
    m_ui->ProgressBar1->setValue(value);
}

int SplashWindow::progressValue() const
{
    return m_ui->ProgressBar1->value();
}

int SplashWindow::progressMaximum() const
{
    return m_ui->ProgressBar1->maximum();
}

} // namespace Tactiko
