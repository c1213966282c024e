// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "unitrecord.h"

#include <QStringList>

namespace Tactiko {

/// A unit's category: its TedClass less the last character; "" for none.
QString categoryOf(const UnitRecord &record);

/// True when the unit's Side is `race` followed by ";", without regard to case.
bool isOfRace(const UnitRecord &record, const QString &race);

/// Adds to `list` the categories of the units of `race`, in table order, each
/// once (compared without regard to case; the first spelling met is listed).
/// Does not empty the list first, so calling it for several races collects
/// the categories of all of them.
void collectCategories(const UnitTable &table, const QString &race, QStringList &list);

/// Whether a unit is shown in the view of `race` and `category`: it stands for
/// a unit file, its race is `race` and its category is `category`, each
/// compared as a whole name without regard to case. An empty `category`
/// shows every unit of the race, and a unit without a category shows in every
/// category of its race.
bool isShownIn(const UnitRecord &record, const QString &race, const QString &category);

/// Writes the unit's new category into its own unit file (`fbiPath`):
/// section "UnitInfo", key "tedclass", value `category` followed by ";".
/// Returns false with an error text naming the file when it cannot be written.
bool writeUnitCategory(const QString &fbiPath, const QString &category, QString *error = nullptr);

} // namespace Tactiko
