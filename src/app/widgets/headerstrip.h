// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QPixmap>
#include <QWidget>

namespace Tactiko {

/// The header strip above the tiles: a grey gradient from nearly black to
/// white, the open category's title and an icon at the right end.
class HeaderStrip : public QWidget
{
    Q_OBJECT
public:
    explicit HeaderStrip(QWidget *parent = nullptr);

    QLabel *title() const { return m_title; }
    QLabel *icon() const { return m_icon; }
    /// The gradient as drawn for the current width; null when none is drawn.
    const QImage &gradient() const { return m_gradient; }

    /// Redraws the gradient for the current inner width.
    void drawGradient();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QLabel *m_title;
    QLabel *m_icon;
    QImage m_gradient;
};

/// The splitter between the category list and the tiles: dragged with the
/// left button, it reports the wanted position and turns black meanwhile.
class SplitterBar : public QWidget
{
    Q_OBJECT
public:
    explicit SplitterBar(QWidget *parent = nullptr);

signals:
    /// The pointer moved to x (pixels, relative to the bar) with the button held.
    void dragged(int x);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void setPressed(bool pressed);
    bool m_pressed = false;
};

} // namespace Tactiko
