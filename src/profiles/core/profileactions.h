// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/datafolder.h"

#include <QString>

namespace Tactiko::ProfileActions {

/// The profile commands shared by the window and the command line: each does
/// its file work through the profile store and then sets "lastprofile" and
/// "showload" as the command requires. A command that replaces the unit
/// database file changes nothing (file or setting) when it fails. Each
/// returns false with an error text that names the file and the reason.
/// Every command that writes the profiles folder or "lastprofile" holds the
/// data folder's lock (FolderLock) throughout, so that two programs never mix
/// one's profile with the other's values.

/// The current profile ("lastprofile"), or "" for none.
QString currentProfile();

/// Save: copies the unit database file to the current profile.
bool saveCurrent(const DataFolder &data, QString *error);
/// Add / Save As: copies it to profile `name` and makes that current.
bool add(const DataFolder &data, const QString &name, QString *error);
/// Load from the profile drop-down: profile file `fileName` of the listing
/// becomes the unit database file and the current profile ("showload" "0").
bool loadListed(const DataFolder &data, const QString &fileName, QString *error);
/// Load from the Profile Manager: profile `name` (found without regard to
/// case) becomes the unit database file and the current profile, under the
/// name its file is listed by ("showload" "0").
bool loadNamed(const DataFolder &data, const QString &name, QString *error);
/// Deletes profile `name`.
bool remove(const DataFolder &data, const QString &name, QString *error);
/// New: deletes the unit database file; no current profile ("showload" "0").
bool createNewAI(const DataFolder &data, QString *error);

/// The name of an imported exchange file: its file name less the last four
/// characters ("C:\games\Rush.aip" gives "Rush", "Rush.profile" "Rush.pro").
QString importedProfileName(const QString &path);
/// Copies the unit database file to an exchange file.
bool exportExchangeFile(const DataFolder &data, const QString &path, QString *error);
/// Imports an exchange file: it becomes the unit database file and the
/// current profile under its name ("showload" "0"). A file that does not read
/// as a unit database file is refused before anything changes.
bool importExchangeFile(const DataFolder &data, const QString &path, QString *error);

} // namespace Tactiko::ProfileActions
