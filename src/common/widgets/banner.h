// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>

namespace Tactiko {

/// The black strip at the top of the program's dialogs: the program picture,
/// the title "Total Annihilation Tactiko" and the version "v2.5a".
class Banner : public QWidget
{
    Q_OBJECT
public:
    explicit Banner(QWidget *parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace Tactiko
