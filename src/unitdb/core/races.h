// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "unitrecord.h"

#include <QStringList>

namespace Tactiko {

/// A unit's race: its Side less the last character (the ";").
QString raceOf(const UnitRecord &record);

/// The race list: each record's race in table order, added once. Records
/// without a race are skipped. Races are compared as whole names without
/// regard to case, so CORE and COR are two races and CORE and core one; the
/// first spelling met is listed.
QStringList buildRaceList(const UnitTable &table);

} // namespace Tactiko
