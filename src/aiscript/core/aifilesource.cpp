// SPDX-License-Identifier: GPL-3.0-or-later

#include "aifilesource.h"

#include "common/filenames.h"
#include "common/textfile.h"
#include "extract/core/hpiarchive.h"

#include <QDir>
#include <QFileInfo>

namespace Tactiko {

// An entry may be stored with either separator. Both become '/' before taking the last part:
// "ai\\default.txt" gives "default.txt".
QString AiFileSource::fileName() const
{
    if (!inArchive())
        return QFileInfo(path).fileName();
    const QString name = QString(entry).replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
}

QString AiFileSource::place() const
{
    return inArchive() ? QFileInfo(path).fileName() : QStringLiteral("loose");
}

QString AiFileSource::label() const
{
    if (!inArchive())
        return QDir::toNativeSeparators(path);
    return QStringLiteral("%1 (%2)").arg(fileName(), place());
}

// A loose file is read whole. An archive's entry is looked up by its stored path and read with a
// limit of MaxAiFileBytes.
bool readAiFileSource(const AiFileSource &source, QByteArray *bytes, QString *error)
{
    if (!source.inArchive())
        return readFileBytes(source.path, bytes, error);
    HpiArchive archive;
    if (!archive.open(source.path, error))
        return false;
    const qsizetype index = archive.indexOf(source.entry);
    if (index < 0) {
        if (error) {
            *error = QStringLiteral("\"%1\" holds no file \"%2\".")
                         .arg(QDir::toNativeSeparators(source.path), source.entry);
        }
        return false;
    }
    const std::optional<QByteArray> read = archive.read(index, MaxAiFileBytes, error);
    if (!read)
        return false;
    *bytes = *read;
    return true;
}

// Uses the game folder when known, else the archive's own folder. resolveNoCase keeps the spelling
// of an existing "ai" folder and file.
QString looseAiFilePath(const AiFileSource &source)
{
    if (!source.inArchive())
        return source.path;
    const QString game
        = source.gameFolder.isEmpty() ? QFileInfo(source.path).absolutePath() : QDir(source.gameFolder).absolutePath();
    const QString ai = resolveNoCase(game, QStringLiteral("ai"));
    return resolveNoCase(ai, source.fileName());
}

} // namespace Tactiko
