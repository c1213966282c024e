// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/datafolder.h"

#include <QByteArray>
#include <QString>

namespace Tactiko {

/// Prepares the demo: a fresh folder `root` with a game folder holding the
/// demo archive (as "totala1.hpi") and a data folder filled from it by the
/// ordinary extraction run, as a new profile. Anything under `root` from an
/// earlier demo is removed first. Returns the data folder, or an invalid one
/// with `error` set.
DataFolder prepareDemo(const QString &root, const QByteArray &archive, QString *error = nullptr);

} // namespace Tactiko
