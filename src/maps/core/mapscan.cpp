// SPDX-License-Identifier: GPL-3.0-or-later
#include "mapscan.h"

#include "common/filenames.h"
#include "common/textfile.h"
#include "extract/core/extraction.h"
#include "extract/core/hpiarchive.h"
#include "tdfreader.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <algorithm>

namespace Tactiko {

namespace {

    const QString kMapSuffix = QStringLiteral(".ota");
    const QString kAiSuffix = QStringLiteral(".txt");

    // One copy of a map: where it lies and what it says.
    struct MapCopy
    {
        QString map;
        QString archive; // "" for a loose file
        int order = 0; // the archive's place in game order; loose files after every archive
        int seq = 0; // the order read, so that a later entry of one archive wins as the game takes it
        MapInfo info;
    };

    QString folded(const QString &name)
    {
        return name.toCaseFolded();
    }

    bool isFolder(const QString &name, QLatin1StringView folder)
    {
        return name.compare(folder, Qt::CaseInsensitive) == 0;
    }

    // The map or profile name of a file named `file` in the folder its kind
    // lives in, or a null string when the file is of another kind.
    QString baseName(const QString &file, const QString &suffix)
    {
        if (file.size() <= suffix.size() || !endsWithNoCase(file, suffix))
            return QString();
        return file.chopped(suffix.size());
    }

} // namespace

bool readMapInfo(const QByteArray &bytes, const QString &fileName, MapInfo *info, QString *error)
{
    TdfSection root;
    if (!parseTdf(bytes, fileName, &root, error))
        return false;
    const TdfSection *header = root.section(u"GlobalHeader");
    if (!header) {
        if (error)
            *error = QStringLiteral("Cannot read \"%1\": it has no [GlobalHeader] block, so it is no map file.")
                         .arg(QDir::toNativeSeparators(fileName));
        return false;
    }
    MapInfo out;
    out.title = header->value(u"missionname");
    if (out.title.isNull())
        out.title = QLatin1String("");
    for (const TdfSection &section : header->sections) {
        if (!section.name.startsWith(QLatin1String("schema"), Qt::CaseInsensitive))
            continue;
        MapSchema schema;
        schema.type = section.value(u"Type");
        if (schema.type.isNull())
            schema.type = QLatin1String("");
        schema.profile = section.value(u"aiprofile");
        schema.hasProfile = !schema.profile.isNull();
        if (!schema.hasProfile)
            schema.profile = QLatin1String("");
        out.schemas.append(schema);
    }
    if (info)
        *info = std::move(out);
    return true;
}

QStringList gameArchiveOrder(const QStringList &names)
{
    QStringList first;
    QStringList middle;
    QStringList last;
    for (const QString &fixed : { originalArchiveName(), coreContingencyArchiveName() }) {
        for (const QString &name : names) {
            if (name.toLower() == fixed)
                first.append(name);
        }
    }
    for (const QString &name : names) {
        const QString lower = name.toLower();
        if (lower == patchArchiveName())
            last.append(name);
        else if (lower != originalArchiveName() && lower != coreContingencyArchiveName())
            middle.append(name);
    }
    return first + middle + last;
}

QStringList mapLabels(const QList<MapProfileRow> &rows)
{
    QHash<QString, QSet<QString>> places;
    for (const MapProfileRow &row : rows)
        places[folded(row.map)].insert(row.archive);
    QStringList labels;
    labels.reserve(rows.size());
    for (const MapProfileRow &row : rows) {
        if (places.value(folded(row.map)).size() < 2) {
            labels.append(row.map);
            continue;
        }
        const QString place = row.archive.isEmpty() ? QStringLiteral("loose") : row.archive;
        labels.append(QStringLiteral("%1 (%2%3)").arg(row.map, place, row.wins ? QStringLiteral(", wins") : QString()));
    }
    return labels;
}

QString foundText(const std::optional<QString> &found)
{
    return found ? *found : QStringLiteral("none, falls back to default");
}

// The scan behind scanGameFolder and scanAiFiles; map files are read only
// when `withMaps`.
static MapScan scanFolder(const QString &folder, const MapScanProgress &progress, qint64 maxBytes, bool withMaps)
{
    MapScan scan;
    scan.folder = folder;
    if (folder.isEmpty() || !QFileInfo(folder).isDir()) {
        scan.problems.append(
            QStringLiteral("Cannot scan \"%1\": it is not a folder.").arg(QDir::toNativeSeparators(folder)));
        return scan;
    }
    const QDir dir(folder);
    QStringList listed;
    for (const ArchiveLine &line : listedArchives(folder))
        listed.append(line.name);
    const QStringList order = gameArchiveOrder(listed);

    QList<MapCopy> copies;
    // Folded profile name -> where the game takes "ai/<profile>.txt" from.
    QHash<QString, QString> aiFiles;
    QList<AiFileCopy> aiCopies; // in game order, the loose ones last
    int seq = 0;
    const auto addMap
        = [&](const QString &map, const QString &archive, int place, const QByteArray &bytes, const QString &fileName) {
              MapCopy copy { map, archive, place, seq++, {} };
              QString error;
              if (!readMapInfo(bytes, fileName, &copy.info, &error)) {
                  scan.problems.append(error);
                  return;
              }
              copies.append(std::move(copy));
          };

    // What is left of maxBytes; a part whose maps would go beyond it is passed
    // over whole, as an extraction refuses an archive whole.
    qint64 bytesLeft = maxBytes;
    const auto mib = [](qint64 n) { return QString::number(double(n) / (1 << 20), 'f', 1) + QStringLiteral(" MiB"); };
    const auto overBound = [&](const QString &what, qint64 bytes) {
        scan.problems.append(QStringLiteral("The maps of \"%1\" are not read: they unpack to %2, more than the %3 "
                                            "left of the %4 that one scan reads.")
                                 .arg(QDir::toNativeSeparators(what), mib(bytes), mib(bytesLeft), mib(maxBytes)));
    };

    const int total = int(order.size());
    for (int a = 0; a < total; ++a) {
        const QString &name = order[a];
        if (progress && !progress(a, total, name)) {
            scan.stopped = true;
            break;
        }
        scan.archives.append(name);
        const QString path = dir.filePath(name);
        HpiArchive archive;
        QString error;
        if (!archive.open(path, &error)) {
            scan.problems.append(error);
            continue;
        }
        const QList<HpiEntry> &entries = archive.entries();
        // The maps' entries: folder and name, or a null string for others.
        const auto mapOf = [&](const HpiEntry &entry, QStringList *parts) {
            if (entry.folder)
                return QString();
            *parts = entry.path.split(QLatin1Char('\\'));
            if (parts->size() != 2 || !isFolder(parts->at(0), QLatin1StringView("maps")))
                return QString();
            return baseName(parts->at(1), kMapSuffix);
        };
        qint64 mapBytes = 0; // what the maps it reads unpack to (larger ones are refused unread)
        QStringList parts;
        for (const HpiEntry &entry : entries) {
            if (withMaps && !mapOf(entry, &parts).isNull() && entry.size <= Tdf::kMaxFileBytes)
                mapBytes += entry.size;
        }
        const bool readMaps = withMaps && mapBytes <= bytesLeft;
        if (readMaps)
            bytesLeft -= mapBytes;
        else if (withMaps)
            overBound(path, mapBytes);
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const HpiEntry &entry = entries[i];
            if (const QString map = mapOf(entry, &parts); !map.isNull()) {
                if (!readMaps)
                    continue;
                const QString fileName = path + QLatin1Char('/') + parts[0] + QLatin1Char('/') + parts[1];
                const std::optional<QByteArray> bytes = archive.read(i, Tdf::kMaxFileBytes, &error);
                if (!bytes) {
                    scan.problems.append(error);
                    continue;
                }
                addMap(map, name, a, *bytes, fileName);
            } else if (!entry.folder && parts.size() == 2 && isFolder(parts[0], QLatin1StringView("ai"))) {
                const QString profile = baseName(parts[1], kAiSuffix);
                if (!profile.isNull()) {
                    aiFiles.insert(folded(profile), name); // a later archive replaces an earlier one
                    aiCopies.append({ profile, name, path, entry.path, false });
                }
            }
        }
    }

    // Loose files, which win over every archive.
    const QString mapsDir = resolveNoCase(dir.absolutePath(), QStringLiteral("maps"));
    if (withMaps && QFileInfo(mapsDir).isDir()) {
        const QStringList files = QDir(mapsDir).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
        for (const QString &file : files) {
            const QString map = baseName(file, kMapSuffix);
            if (map.isNull())
                continue;
            const QString path = QDir(mapsDir).filePath(file);
            const qint64 size = QFileInfo(path).size();
            if (size <= Tdf::kMaxFileBytes && size > bytesLeft) {
                overBound(path, size);
                break; // the rest of the loose maps as well
            }
            QByteArray bytes;
            QString error;
            if (!readFileBytes(path, &bytes, &error, Tdf::kMaxFileBytes)) {
                scan.problems.append(error);
                continue;
            }
            bytesLeft -= bytes.size();
            addMap(map, QString(), total, bytes, path);
        }
    }
    const QString aiDir = resolveNoCase(dir.absolutePath(), QStringLiteral("ai"));
    if (QFileInfo(aiDir).isDir()) {
        const QStringList files = QDir(aiDir).entryList(QDir::Files);
        for (const QString &file : files) {
            const QString profile = baseName(file, kAiSuffix);
            if (!profile.isNull()) {
                aiFiles.insert(folded(profile), QStringLiteral("loose"));
                aiCopies.append({ profile, QString(), QDir(aiDir).filePath(file), QString(), false });
            }
        }
    }
    // Sorted by name; the stable sort keeps game order within a name, so the
    // last copy of each is the one the game reads.
    std::stable_sort(aiCopies.begin(), aiCopies.end(),
        [](const AiFileCopy &a, const AiFileCopy &b) { return a.profile.compare(b.profile, Qt::CaseInsensitive) < 0; });
    for (qsizetype c = 0; c < aiCopies.size(); ++c)
        aiCopies[c].wins = c + 1 == aiCopies.size() || folded(aiCopies[c + 1].profile) != folded(aiCopies[c].profile);
    scan.aiFiles = aiCopies;

    std::stable_sort(copies.begin(), copies.end(), [](const MapCopy &a, const MapCopy &b) {
        // Names that differ only in case are one map to the game.
        const int byName = a.map.compare(b.map, Qt::CaseInsensitive);
        if (byName != 0)
            return byName < 0;
        return a.order != b.order ? a.order < b.order : a.seq < b.seq;
    });
    for (qsizetype c = 0; c < copies.size(); ++c) {
        const MapCopy &copy = copies[c];
        // Sorted by game order, the last copy of a name is the one played.
        const bool wins = c + 1 == copies.size() || folded(copies[c + 1].map) != folded(copy.map);
        for (const MapSchema &schema : copy.info.schemas) {
            MapProfileRow row;
            row.map = copy.map;
            row.archive = copy.archive;
            row.wins = wins;
            row.schema = schema.type;
            row.profile = schema.profile;
            if (!schema.profile.isEmpty()) {
                const auto it = aiFiles.constFind(folded(schema.profile));
                if (it != aiFiles.constEnd())
                    row.found = *it;
            }
            scan.rows.append(row);
        }
    }
    if (progress)
        progress(total, total, QString());
    return scan;
}

MapScan scanGameFolder(const QString &folder, const MapScanProgress &progress, qint64 maxBytes)
{
    return scanFolder(folder, progress, maxBytes, true);
}

MapScan scanAiFiles(const QString &folder, const MapScanProgress &progress)
{
    return scanFolder(folder, progress, 0, false);
}

} // namespace Tactiko
