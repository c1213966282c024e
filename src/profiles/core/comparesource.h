// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/datafolder.h"
#include "exchange/core/profilediff.h"

#include <QString>

namespace Tactiko {

/// Resolves the name of one side of a comparison, as the window and the
/// "diff" command take it, to the file the comparison reads:
/// - "current": the data folder's unit database file;
/// - "profile:NAME": the saved profile NAME, found without regard to case;
/// - the path of an AI text file (".txt"), compared as the values the game
///   will use;
/// - the path of a ".dat", ".pro" or ".aip" file, read as a unit database.
/// A name that gives no file (no such profile, another kind of file) gets its
/// `problem`, which the comparison reports when it reads that side.
CompareSource compareSource(const DataFolder &data, const QString &name);

} // namespace Tactiko
