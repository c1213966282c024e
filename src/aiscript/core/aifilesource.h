// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include <QByteArray>
#include <QString>

namespace Tactiko {

/// Where an AI text file that is edited comes from: a loose file, or an entry
/// inside one of the game's archives.
struct AiFileSource
{
    QString path; // a loose file's path, or the archive's path
    QString entry; // inside an archive: the entry's path as stored ("ai\\default.txt"); "" for a loose file
    /// The game folder the file was found in; "" for a file picked by hand.
    /// An archive's copy is saved loose into it (else into the archive's folder).
    QString gameFolder;
    bool wins = true; // the copy the game reads

    bool inArchive() const { return !entry.isEmpty(); }
    /// The file's own name, as "default.txt".
    QString fileName() const;
    /// Where it is, as lists show it: "loose", or the archive's file name.
    QString place() const;
    /// The file's name and, for an archive's copy, the archive: "default.txt
    /// (totala1.hpi)"; a loose file's path with native separators.
    QString label() const;

    bool operator==(const AiFileSource &) const = default;
};

/// Reads the file's bytes: a loose file whole, or the entry out of its archive.
/// Returns false with a text naming the file (and archive) and the reason.
bool readAiFileSource(const AiFileSource &source, QByteArray *bytes, QString *error = nullptr);

/// Where an archive's copy goes so that the game reads it instead of the
/// archive's: "ai/<file name>" in the game folder, with the spellings of an
/// existing "ai" folder and file kept (the game matches names without regard
/// to case). For a loose file, its own path.
QString looseAiFilePath(const AiFileSource &source);

} // namespace Tactiko
