// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace Tactiko {

/// Map text unpacked and read in one scan of a game folder, over all its
/// archives and loose files. A map's ".ota" is a few KiB and a game folder
/// holds some hundreds; an archive of thousands of maps of Tdf::kMaxFileBytes
/// each would otherwise keep a scan busy for minutes.
inline constexpr qint64 kMaxMapScanBytes = qint64(256) << 20;

/// One schema of a map: a way to play it (multi-player or a difficulty).
struct MapSchema
{
    QString type; // its "Type" value: "Network 1" ... "Network 4", "Easy", "Medium", "Hard"
    QString profile; // its "aiprofile" value as written; "" when the schema names none
    bool hasProfile = false; // the schema has an "aiprofile" entry

    bool operator==(const MapSchema &) const = default;
};

/// What a map's ".ota" file says about the computer players.
struct MapInfo
{
    QString title; // "missionname" of [GlobalHeader]; "" when missing
    QList<MapSchema> schemas; // the [Schema N] blocks of [GlobalHeader], in file order
};

/// Reads a map's ".ota" text (see parseTdf for the syntax and the bounds):
/// the [Schema N] blocks inside [GlobalHeader] (names matched without regard
/// to case, as every key). Fails with a text naming `fileName` and the reason
/// when the text cannot be parsed or holds no [GlobalHeader] block.
bool readMapInfo(const QByteArray &bytes, const QString &fileName, MapInfo *info, QString *error = nullptr);

/// One line of a game folder's scan: one schema of one copy of a map.
struct MapProfileRow
{
    QString map; // the .ota file's name without folder and ending
    QString archive; // the archive's file name holding this copy; "" for a loose file
    bool wins = false; // the copy the game plays: the loose one, else the last archive in game order
    QString schema; // MapSchema::type
    QString profile; // MapSchema::profile
    /// Where "ai/<profile>.txt" is: "loose", the name of the archive the game
    /// takes it from, or nothing, when the game falls back to "default".
    std::optional<QString> found;

    bool operator==(const MapProfileRow &) const = default;
};

/// One copy of an AI profile file, "ai/<profile>.txt", in a game folder.
struct AiFileCopy
{
    QString profile; // the file name without ".txt", spelt as stored
    QString archive; // the archive's file name; "" for a loose file
    QString path; // a loose file's path, or the archive's path
    QString entry; // inside an archive: the entry's path as stored ("ai\\x.txt"); "" for a loose file
    bool wins = false; // the copy the game reads: the loose one, else the one of the last archive in game order

    bool operator==(const AiFileCopy &) const = default;
};

/// The maps and AI profiles of a game folder.
struct MapScan
{
    QString folder;
    QStringList archives; // the archives read, in game order
    QList<MapProfileRow> rows; // by map name (any case), then copy in game order with the loose one last, then schema
    /// Every copy of every AI profile file: by profile name (any case), then
    /// in game order with the loose one last.
    QList<AiFileCopy> aiFiles;
    QStringList problems; // archives and map files that could not be read, one text each
    bool stopped = false; // the progress callback stopped the scan: rows and archives are incomplete
};

/// The order in which the game's file system takes the archives of
/// `names` (file names of the game folder): "totala1.hpi", "ccdata.ccx",
/// every other name in the given order, then "rev31.gp3" (fixed names matched
/// without regard to case). A file found in several archives comes from the
/// last one in this order, as the patch's files replace earlier ones; loose
/// files of the game folder win over every archive.
QStringList gameArchiveOrder(const QStringList &names);

/// Called before each archive is read (`value` archives done of `maximum`)
/// and once at the end; returning false stops the scan, which then returns
/// what it has so far.
using MapScanProgress = std::function<bool(int value, int maximum, const QString &archive)>;

/// Scans the game folder `folder`: every archive the extraction window lists
/// (isListedArchiveName), read with HpiArchive, for its "maps/*.ota" and
/// "ai/*.txt" entries, plus the loose "maps/*.ota" and "ai/*.txt" files of
/// the folder; folder and file names match without regard to case, as the
/// game's file system does. For every copy of a map and each of its schemas
/// one row, with where the profile it names is found. Archives and maps that
/// cannot be read are passed over and listed in `problems`. A folder that
/// does not exist gives no rows and one problem. The maps read unpack to at
/// most `maxBytes` in all: an archive whose maps would go beyond what is left
/// has its maps passed over whole, before any is unpacked, and so have the
/// loose maps beyond it, each with one problem naming the sizes (its AI
/// files still count).
MapScan scanGameFolder(const QString &folder, const MapScanProgress &progress = {}, qint64 maxBytes = kMaxMapScanBytes);

/// The same scan for the AI profile files only: `aiFiles`, `archives` and
/// `problems` are filled, no map file is read and `rows` stays empty.
MapScan scanAiFiles(const QString &folder, const MapScanProgress &progress = {});

/// How a list names the map of each row of `rows`: its name alone, or, for
/// a map found in several places (names matched without regard to case), the
/// name with the copy's place, "loose" or the archive, and ", wins" for the
/// copy the game plays: "Metal Heck (rev31.gp3, wins)".
QStringList mapLabels(const QList<MapProfileRow> &rows);

/// The text of the "found" column: "loose", the archive name, or "none,
/// falls back to default".
QString foundText(const std::optional<QString> &found);

} // namespace Tactiko
