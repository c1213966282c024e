// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/datafolder.h"
#include "common/progress.h"

#include <QString>
#include <QStringList>

namespace Tactiko {

/// One picture a conversion run could not read.
struct UnreadablePicture
{
    QString fileName; // the picture's file name in "unitpics"
    QString fault; // the reason's short name (PcxFault)
};

/// What a conversion run did.
struct ConversionReport
{
    int converted = 0; // bitmaps written
    QStringList unreadable; // one text per picture that could not be read or was refused, naming it and the reason
    QList<UnreadablePicture> unreadableFiles; // the same pictures, in the same order
    QStringList kept; // the pictures among them that could not be read at all, left in place (full paths)
    QStringList problems; // anything else that failed: a bitmap not written, a picture not deleted, a short palette
    QStringList unwritten; // the bitmaps among the problems that could not be written, the same texts
    bool ownPalettes = false; // no "palette.dat": each picture was coloured with its own palette
};

/// The one line that sums up the pictures of `report` that could not be read,
/// as "282 pictures could not be read: 280 x no 256-colour palette, 2 x
/// truncated; first: unitpics/ARMFFF.pcx": the reasons by their short names,
/// most frequent first (equal counts in the order first met), and the first
/// such picture of the run. Empty when every picture was read.
QString unreadablePicturesSummary(const ConversionReport &report);

/// True when the name's last three characters are "pcx" in any letter case.
bool isPcxFileName(const QString &fileName);

/// The bitmap name of a picture file: its name less the last three
/// characters, plus "bmp" (TANK1.PCX becomes TANK1.bmp).
QString convertedBitmapName(const QString &pcxFileName);

/// Converts every PCX picture of the data folder's "unitpics" into a bitmap
/// of the picture area's size in "unitpics/converted", as the tile view shows
/// it (UnitPictureDrawer::drawPcxFile), replacing a bitmap of that name in any letter
/// case. Every PCX file visited is deleted afterwards, converted or refused by
/// the decoder, but one that could not be read at all (no permission, not a
/// regular file, too large) is kept for a later run; files with other endings
/// are left alone. 256-colour pictures are coloured with the game
/// palette, or each with its own palette when "palette.dat" is missing;
/// 24-bit pictures keep their own colours (a 24-bit bitmap). Pictures whose
/// names are not valid UTF-8 cannot be opened: they are kept and counted
/// among the pictures that could not be read, named with their odd bytes
/// written as "\xE9".
///
/// `progress` is called with (i, number of files) before file i of the
/// folder's listing (all files, sorted by name without regard to case) is
/// visited; the window layer lets pending events run from it every 50 files.
///
/// Returns false with an error text only when the run cannot start (the
/// "converted" folder cannot be made, the drawing surface cannot be had);
/// what went wrong with single files is in `report`.
bool convertPicturesToBitmaps(
    const DataFolder &data, ConversionReport &report, const ProgressFn &progress = {}, QString *error = nullptr);

} // namespace Tactiko
