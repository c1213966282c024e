// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/datafolder.h"
#include "common/progress.h"
#include "unitrecord.h"

#include <QStringList>

namespace Tactiko {

/// The units folder listing that every walk over the units folder uses, so
/// that positions agree: the folder's normal files (not hidden, names not
/// starting with "."), sorted by name folded to lower case, ties by exact name.
/// Returns file names only; an empty list when the folder is missing.
QStringList unitsFolderListing(const QString &unitsDir);

/// True for names ending in ".fbi" in any letter case.
bool isUnitFileName(const QString &fileName);

/// The unit files of the units folder that no listing can show, because
/// their names are not valid UTF-8 (on Unix; elsewhere none): one message per
/// file, naming it with its odd bytes escaped and saying what to do. Such a
/// file gets no record; whoever builds the table says so with these.
QStringList unlistableUnitFiles(const QString &unitsDir);

/// Reads a "BuildMe"/"IncludeMe" value: 1 only when it reads as the number 1
/// (blanks around it allowed), else 0.
int readFlag(const QString &value);

/// Whether a unit counts as included: its IncludeMe is 1 and, unless units
/// without a picture are unlocked (the option "OverrideUnselectable"), it has
/// a picture. The one rule of the tiles, the unit table, the export and the
/// comparison: a unit without a picture is left out while the option is off,
/// whatever its stored IncludeMe says, and nothing is written for that.
bool countsAsIncluded(const UnitRecord &unit, bool unlockWithoutPicture);

/// Sets every record's NoPicture from one listing of the converted pictures'
/// folder: a record whose PicturePath names no file there (names compared
/// without regard to case) has no picture. Records of other files are left
/// alone.
void notePictures(UnitTable &table, const QString &convertedPicsDir);

/// Fills `table` from the units folder and the unit database file: one record
/// per listed file, unit files filled, other files empty. Writes what is
/// missing: "No Description Found;" into unit files without a description,
/// and the defaults (Weight "0", Limit "0", BuildMe "1", IncludeMe "1") into
/// the unit database file. A units folder without files gives an empty table.
/// Each record's NoPicture is noted (notePictures).
///
/// `progress` is called with (i, number of files) for every unit file whose
/// position i is a multiple of 5. Every touched file is written once at the
/// end. A unit file that cannot be read (not 8-bit text, not a regular file,
/// too large) keeps a record holding only its Index, FbiPath and PicturePath,
/// and nothing is written for it. Returns false with the first error text when
/// a unit file could not be read or a write failed; the table is complete all
/// the same. The build holds the data folder's lock (FolderLock); when it
/// cannot be had the table stays empty and the error says who holds it. A
/// data folder that cannot be written is read without the lock; a build that
/// needs to write something there then fails, naming the file, with the table
/// complete.
bool buildUnitTable(
    const DataFolder &data, UnitTable &table, const ProgressFn &progress = {}, QString *error = nullptr);

/// Resets the unit database file for every unit file of the units folder:
/// "Info" "Version" = "2.0", and each unit's section back to the defaults.
/// Other sections ("AIProperties", "AdvancedWeights") are kept. A unit file
/// that cannot be read is passed over. Returns false with the first error
/// text when a unit file could not be read or the file could not be written.
bool resetUnitDatabase(const DataFolder &data, QString *error = nullptr);

} // namespace Tactiko
