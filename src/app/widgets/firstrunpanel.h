// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

class QLabel;

namespace Tactiko {

/// What the tile area shows while there are no units: what to do next (load
/// the units from the game, or try the demo units) and the game folders found
/// in the usual places.
class FirstRunPanel : public QWidget
{
    Q_OBJECT
public:
    explicit FirstRunPanel(QWidget *parent);

    /// Lists the game folders the extraction window would propose.
    void findGameFolders();

signals:
    void loadUnitsClicked();
    void demoClicked();

private:
    QLabel *m_folders;
};

} // namespace Tactiko
