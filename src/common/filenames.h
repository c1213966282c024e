// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <optional>

namespace Tactiko {

/// The game and this program name files without regard to letter case
/// ("UnitInfo.dat" and "unitinfo.dat" are one file). On a file system that
/// tells cases apart, these helpers find the existing spelling.

/// Returns `folder/name`, where `name` is replaced by the spelling of an
/// existing entry of `folder` that matches it without regard to case (an exact
/// match wins). When none exists, `name` is used as given.
QString resolveNoCase(const QString &folder, const QString &name);

/// Every existing entry of `folder` whose name matches `name` without regard
/// to case, as full paths (several when the folder was filled on a system that
/// tells cases apart).
QStringList spellingsNoCase(const QString &folder, const QString &name);

/// Like resolveNoCase, but for a relative path of several components
/// separated by '/' or '\\'; each component is matched in turn.
QString resolvePathNoCase(const QString &folder, const QString &relativePath);

/// True when `name` ends in `suffix`, compared without regard to case.
bool endsWithNoCase(const QString &name, const QString &suffix);

/// Checks one path component that comes from outside the program (a name
/// stored in an archive) before it is joined onto a local folder. Returns why
/// it is not a plain name: empty, "." or "..", or holding '/', '\\', ':' (a
/// drive letter) or a control character. An empty result means it is safe.
QString unsafeNameReason(const QString &name);

/// The files of `folder` whose names are not valid UTF-8 (copied in from
/// another system): the program cannot open them, and folder listings leave
/// them out. Each is given as its name with every byte that is not part of a
/// valid UTF-8 sequence written as "\xE9", sorted. Subfolders are not
/// looked at. Empty where the system names files in UTF-16 (Windows).
QStringList undecodableFileNames(const QString &folder);

/// Maps relative paths that come from outside the program onto a destination
/// folder: each component is checked with unsafeNameReason and then matched
/// without regard to case against what the folder holds, as resolveNoCase
/// does, so the result always lies inside the destination. Missing components
/// keep their given spelling, except that a missing first component that
/// matches one of `ownFolders` gets the spelling given there.
///
/// The listing of each folder is read once and every mapped name is
/// remembered, so later paths that differ only in case land on the same file
/// even before it exists. Meant for one run over a folder that nothing else
/// changes meanwhile. Nothing is created on disk.
class NoCaseDestination
{
public:
    explicit NoCaseDestination(const QString &root, const QStringList &ownFolders = {});

    QString root() const { return m_root; }

    /// Returns the local path for `relativePath` (components separated by
    /// '\\' or '/'), or std::nullopt with `reason` set when the path is not a
    /// plain relative path or the destination folder is empty.
    std::optional<QString> map(const QString &relativePath, QString *reason = nullptr);

private:
    QString spellingIn(const QString &folder, const QString &name, bool atRoot);

    QString m_root;
    QStringList m_ownFolders;
    // folder path -> case-folded name -> spelling on disk (or claimed)
    QHash<QString, QHash<QString, QString>> m_listings;
};

} // namespace Tactiko
