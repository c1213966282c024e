// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/datafolder.h"

#include <QChar>
#include <QString>

namespace Tactiko {

/// Field `fieldNumber` (from 1) of `line`, fields separated by `delimiter`;
/// two delimiters in a row make an empty field, a field past the last one is
/// empty.
QString delimitedField(int fieldNumber, const QString &line, QChar delimiter);

/// The words of an AI text line as the game reads them: runs of blanks and
/// tabs, leading ones included, make one separator.
QString normalizeWords(const QString &line);

struct TextAiImportReport
{
    int dataLines = 0;   // data lines read before the end mark
    int stoppedAt = 0;   // the line (from 1) at which a failure stopped the import
    int skipped = 0;     // data lines whose name or keyword cannot be stored
};

/// Rebuilds the unit database file from the weight lines of an AI text file:
/// every data line before the first "plan" line writes its keyword's value,
/// "BuildMe" and "IncludeMe" into the section of its unit name followed by
/// ";"; the file replaces the unit database file as a whole, and only once it
/// is complete. Global weight lines ("weight ARM 2") also come back as the
/// export options' boxes in "AdvancedWeights".
///
/// Returns false with an error text naming the file, the line and the reason
/// when the file cannot be read, holds NUL bytes, holds no "weight" or
/// "limit" line (any case) with a unit name and a value before its first
/// "plan" line, a weight is not a number or beyond the range of the game's
/// float, or the unit database file cannot be written; the unit database file
/// is then unchanged.
/// Numbers are read with a point whatever the C library's locale.
bool importTextAi(
    const DataFolder &data, const QString &aiFile, TextAiImportReport *report = nullptr, QString *error = nullptr);

} // namespace Tactiko
