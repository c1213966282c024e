// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace Tactiko::WindowState {

/// The main window as the user left it, kept in the settings store: read at
/// start-up, each when the window needs it, and written as the window closes.

/// The window's saved geometry (QWidget::saveGeometry()), or empty.
QByteArray geometry();
/// The splitter's left edge in twips, when one was saved.
std::optional<int> splitterLeft();
/// The race and category last shown; empty when none was.
QString race();
QString category();
/// The tiles' scroll position, when one was saved.
std::optional<int> tileScroll();

/// The All Units window's geometry, and whether it was open.
QByteArray allUnitsGeometry();
bool allUnitsOpen();

/// What closing the window keeps. Without units only the window itself is kept.
struct Snapshot
{
    QByteArray geometry;
    int splitterLeft = 0;
    bool haveUnits = false;
    QString race;
    QString category;
    int tileScroll = 0;
};
void save(const Snapshot &snapshot);
void saveAllUnits(const QByteArray &geometry, bool open);

} // namespace Tactiko::WindowState
