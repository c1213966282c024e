#include "mainwindow.h"

namespace Tactiko {

MainWindow::MainWindow(const DataFolder &data, QWidget *parent)
    : QMainWindow(parent)
    , m_data(data)
{
    setObjectName(QStringLiteral("FrmMainTactiko"));
    setWindowTitle(QStringLiteral("Total Annihilation Tactiko v2.5a - "));
    resize(626, 519);
}

} // namespace Tactiko
