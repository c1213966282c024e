// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictureconversion.h"

#include "common/filenames.h"
#include "common/savefile.h"
#include "gamepalette.h"
#include "indexedsurface.h"
#include "unitpicturedrawer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <utility>

namespace Tactiko {

bool isPcxFileName(const QString &fileName)
{
    return fileName.endsWith(QLatin1String("pcx"), Qt::CaseInsensitive);
}

QString convertedBitmapName(const QString &pcxFileName)
{
    return pcxFileName.chopped(3) + QLatin1String("bmp");
}

QString unreadablePicturesSummary(const ConversionReport &report)
{
    const auto &files = report.unreadableFiles;
    if (files.isEmpty())
        return QString();
    QList<std::pair<QString, int>> counts; // in the order first met
    for (const UnreadablePicture &file : files) {
        auto it = std::find_if(
            counts.begin(), counts.end(), [&file](const std::pair<QString, int> &c) { return c.first == file.fault; });
        if (it == counts.end())
            counts.append({ file.fault, 1 });
        else
            ++it->second;
    }
    std::stable_sort(counts.begin(), counts.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    QStringList reasons;
    for (const auto &[fault, count] : std::as_const(counts))
        reasons.append(QStringLiteral("%1 x %2").arg(count).arg(fault));
    return QStringLiteral("%1 %2 could not be read: %3; first: %4")
        .arg(files.size())
        .arg(files.size() == 1 ? QStringLiteral("picture") : QStringLiteral("pictures"))
        .arg(reasons.join(QLatin1String(", ")))
        .arg(QDir::toNativeSeparators(QStringLiteral("unitpics/") + files.first().fileName));
}

static void deletePicture(const QString &pcxPath, ConversionReport &report)
{
    QFile pcx(pcxPath);
    if (!pcx.remove())
        report.problems.append(
            QStringLiteral("Cannot delete \"%1\": %2").arg(QDir::toNativeSeparators(pcxPath), pcx.errorString()));
}

bool convertPicturesToBitmaps(
    const DataFolder &data, ConversionReport &report, const ProgressFn &progress, QString *error)
{
    report = ConversionReport();
    const QString convertedDir = data.convertedPicsDir();
    if (!ensureFolder(convertedDir, error))
        return false;

    GamePalette palette;
    report.ownPalettes = !QFileInfo::exists(data.palettePath());
    if (!report.ownPalettes) {
        QString paletteError;
        if (!loadGamePalette(data, palette, &paletteError))
            report.problems.append(paletteError);
    }
    IndexedSurface surface;
    if (!initializeDrawingSurface(surface, palette, error))
        return false;
    UnitPictureDrawer drawer(surface);
    drawer.setOwnPalettes(report.ownPalettes);

    // The existing bitmaps by folded name: a new bitmap replaces one whose
    // name differs only in letter case, so that each picture has one bitmap.
    QHash<QString, QString> bitmaps;
    const QStringList existing = QDir(convertedDir).entryList(QDir::Files | QDir::Hidden);
    for (const QString &name : existing)
        bitmaps.insert(name.toLower(), name);

    // Bitmaps are written without a sync each; one sync of the file system
    // follows, and only then are the converted pictures deleted, so that a
    // crash or power loss never costs a picture.
    QStringList convertedPictures;
    const QString picsDir = data.unitPicsDir();
    const QStringList files = QDir(picsDir).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (qsizetype i = 0; i < files.size(); ++i) {
        if (progress)
            progress(int(i), int(files.size()));
        const QString &name = files[i];
        if (!isPcxFileName(name))
            continue;
        const QString pcxPath = picsDir + QLatin1Char('/') + name;
        QString fileError;
        bool notRead = false;
        QString fault;
        const QImage area = drawer.drawPcxFile(pcxPath, &fileError, &notRead, &fault);
        if (area.isNull()) {
            report.unreadable.append(fileError);
            report.unreadableFiles.append({ name, fault });
            if (notRead) {
                // Not a picture that failed to decode: the reason lies outside
                // the file (permissions, a link), so it stays for a later run.
                report.kept.append(pcxPath);
                continue;
            }
        } else {
            const QString bitmapName = convertedBitmapName(name);
            const QString oldName = bitmaps.value(bitmapName.toLower());
            const QString bitmapPath = convertedDir + QLatin1Char('/') + bitmapName;
            if (saveBitmapFile(area, bitmapPath, &fileError, false)) {
                ++report.converted;
                convertedPictures.append(pcxPath);
                // Where the file system tells no letter cases apart, the old
                // name is the new bitmap itself.
                const QString oldPath = convertedDir + QLatin1Char('/') + oldName;
                if (!oldName.isEmpty() && oldName != bitmapName && QFileInfo(oldPath) != QFileInfo(bitmapPath))
                    QFile::remove(oldPath);
                bitmaps.insert(bitmapName.toLower(), bitmapName);
                continue;
            }
            // The bitmap could not be written (a full disk): the picture is
            // kept for a later run.
            report.problems.append(fileError);
            report.unwritten.append(fileError);
            continue;
        }
        deletePicture(pcxPath, report);
    }
    // Names the listing above cannot give: told, never passed over in silence.
    for (const QString &name : undecodableFileNames(picsDir)) {
        if (!isPcxFileName(name))
            continue;
        const QString shown = QDir::toNativeSeparators(picsDir + QLatin1Char('/') + name);
        report.unreadable.append(
            QStringLiteral("Cannot read \"%1\": its name is not valid UTF-8; give it a plain name.").arg(shown));
        report.unreadableFiles.append({ name, QStringLiteral("name not valid UTF-8") });
        report.kept.append(shown);
    }
    if (!syncFileSystem(convertedDir))
        report.problems.append(
            QStringLiteral("Cannot flush the bitmaps in \"%1\" to disk.").arg(QDir::toNativeSeparators(convertedDir)));
    for (const QString &pcxPath : std::as_const(convertedPictures))
        deletePicture(pcxPath, report);
    return true;
}

} // namespace Tactiko
