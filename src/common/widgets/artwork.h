// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPixmap>

namespace Tactiko::Artwork {

/// The program's picture (an emblem drawn in code), at the given size in
/// logical pixels.
QPixmap programPicture(int size);

} // namespace Tactiko::Artwork
