// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// The game's reading of words and numbers (gamereading.cpp), shared by the
// check (gamecheck.cpp) and by nothing else; the rest of the program reads
// through the functions of gamecheck.h.

#include "aiscript/core/gamecheck.h"

#include <QString>
#include <QStringList>

namespace Tactiko::GameReading {

inline constexpr const char *kDifficultyNames[kGameDifficultyCount] = { "easy", "medium", "hard" };

QStringList splitGameWords(const QString &line);
QStringList usedWords(const QStringList &words);
double gameAtof(const QString &word, qsizetype *consumed);
int gameAtoi(const QString &word, qsizetype *consumed);
int multiplyWeight(int old, double value);

} // namespace Tactiko::GameReading
