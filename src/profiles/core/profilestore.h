// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/datafolder.h"

#include <QStringList>

namespace Tactiko {

/// The saved profiles: byte copies of the unit database file, kept in the
/// data folder's "profiles" folder as NAME.dat. A profile's name is its file
/// name less the last four characters; every normal file there counts.
///
/// The store works on files only; which profile is current ("lastprofile")
/// is the caller's business.
class ProfileStore
{
public:
    explicit ProfileStore(const DataFolder &data);

    QString folder() const;
    /// Creates the profiles folder when missing.
    bool ensureFolder(QString *error = nullptr) const;

    /// The profiles folder's normal files, sorted by name without regard to
    /// case (as the units folder listing).
    QStringList files() const;
    /// The profile names of files(), in the same order.
    QStringList names() const;
    /// The profile name of a file name: the name less its last four
    /// characters; a name of four characters or fewer stays whole.
    static QString nameOfFile(const QString &fileName);

    /// Why `name` cannot be a profile name (blank, "." or "..", a path
    /// separator or a control character; on Windows also the characters its
    /// file names refuse), or "" when it can.
    static QString invalidNameReason(const QString &name);
    /// The file of profile `name`: folder/name.dat, where an existing file
    /// whose name differs only in letter case is that file ("Tanks.DAT" for
    /// "tanks"), so that no second file of the same name is ever made.
    QString pathOf(const QString &name) const;
    /// The name of profile `name` as the listing spells it ("Tanks" for
    /// "tanks" when the file is "Tanks.DAT"); `name` when there is no file.
    QString listedName(const QString &name) const;

    /// Copies the unit database file to the profile `name`, replacing it.
    bool save(const QString &name, QString *error = nullptr) const;
    /// Replaces the unit database file by a copy of `file` (a profile file or
    /// any chosen file): the old file is replaced only once the copy is
    /// complete, so a failure keeps it.
    bool loadFile(const QString &file, QString *error = nullptr) const;
    /// loadFile() of profile `name`.
    bool load(const QString &name, QString *error = nullptr) const;
    /// Deletes the profile file `name`.dat.
    bool remove(const QString &name, QString *error = nullptr) const;
    /// Deletes the unit database file; a missing file is no failure.
    bool deleteUnitDatabase(QString *error = nullptr) const;
    /// Copies the unit database file to `target` (an exchange file).
    bool exportTo(const QString &target, QString *error = nullptr) const;

private:
    DataFolder m_data;
};

} // namespace Tactiko
