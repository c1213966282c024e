// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QGroupBox>
#include <QPixmap>

class QLabel;
class QPushButton;
class QSlider;

namespace Tactiko {

/// A red mark drawn over a unit's picture: the cross-hatch of a unit that is
/// not included, or the circle and the line of the Don't Build sign.
class PictureMark : public QWidget
{
    Q_OBJECT
public:
    enum Kind { CrossHatch, Circle, Line };
    PictureMark(Kind kind, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    Kind m_kind;
};

/// The unit's picture box: shows the picture at its natural size from the
/// top-left corner; reports double-clicks and right-button presses.
class UnitPicture : public QWidget
{
    Q_OBJECT
public:
    explicit UnitPicture(QWidget *parent);
    void setPicture(const QPixmap &pixmap);
    const QPixmap &picture() const { return m_pixmap; }
    bool hasPicture() const { return !m_pixmap.isNull(); }

signals:
    void doubleClicked();
    void rightPressed(const QPoint &globalPos);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QPixmap m_pixmap;
};

/// One tile: the controls that show and edit one unit. The tile only holds
/// the controls and its binding; the category view runs the handlers.
class UnitTile : public QGroupBox
{
    Q_OBJECT
public:
    UnitTile(int index, QWidget *parent);

    /// The tile's position in its category, -1 while it shows no unit. A tile
    /// is reused for other positions as the view scrolls; its controls are
    /// named after the position it holds.
    int index() const { return m_index; }
    void setIndex(int index);

    // The binding to the unit: its table position (the include check box's
    // tag; -1 when the tile holds no unit) and its section name (the summary
    // text's tag, the UnitName with its ";").
    int unitIndex = -1;
    QString unitName;
    bool hasPicture = false;
    /// The unit's description, shown in the header and status texts.
    QString description;
    /// Why the tile is locked, or "" when it is not.
    QString lockReason;

    QSlider *sldUnitLimit;
    QLabel *lblUnitMax;
    UnitPicture *picUnit;
    QLabel *txtunitinfo;
    QSlider *sldUnitWeight;
    QLabel *lblPriority;
    QPushButton *chkLimit;
    QPushButton *chkDontBuildThisUnit;
    QPushButton *chkBuildThisUnit;
    PictureMark *shpinclude;
    PictureMark *cirBuild;
    PictureMark *lnBuild;

    /// The caption (the unit's Name). The frame shows it whole when it fits,
    /// else cut at its end with "…", never at both sides.
    void setCaption(const QString &caption);
    const QString &caption() const { return m_caption; }
    bool captionElided() const { return title() != m_caption; }

    /// Caption emphasis (bold title) marks the hovered tile.
    void setEmphasis(bool on);
    bool emphasis() const { return m_emphasis; }
    /// The caption colour: button text when included, grey text otherwise.
    void setCaptionGrey(bool grey);
    bool captionGrey() const { return m_grey; }

private:
    void showCaption();
    void nameControls();
    QString m_caption;
    int m_index;
    bool m_emphasis = false;
    bool m_grey = false;
};

} // namespace Tactiko
