#pragma once

#include <QString>

namespace Tactiko {

/// The game and this program name files without regard to letter case
/// ("UnitInfo.dat" and "unitinfo.dat" are one file). On a file system that
/// tells cases apart, these helpers find the existing spelling.

/// Returns `folder/name`, where `name` is replaced by the spelling of an
/// existing entry of `folder` that matches it without regard to case (an exact
/// match wins). When none exists, `name` is used as given.
QString resolveNoCase(const QString &folder, const QString &name);

/// Like resolveNoCase, but for a relative path of several components
/// separated by '/' or '\\'; each component is matched in turn.
QString resolvePathNoCase(const QString &folder, const QString &relativePath);

/// True when `name` ends in `suffix`, compared without regard to case.
bool endsWithNoCase(const QString &name, const QString &suffix);

} // namespace Tactiko
