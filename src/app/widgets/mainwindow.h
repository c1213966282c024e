#pragma once

#include "common/datafolder.h"

#include <QMainWindow>

namespace Tactiko {

/// The editor's main window.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(const DataFolder &data, QWidget *parent = nullptr);

private:
    DataFolder m_data;
};

} // namespace Tactiko
