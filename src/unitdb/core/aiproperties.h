// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace Tactiko {

/// The AI's descriptive properties, kept in the "AIProperties" section of the
/// unit database file (keys "AIName", "Description", "Author", "Contact"), so
/// that every profile copy carries them.
struct AIProperties
{
    QString AIName;
    QString AIDes; // "Description"
    QString Username; // "Author"
    QString Usercontact; // "Contact"

    bool operator==(const AIProperties &) const = default;
};

/// The main window's state shared by the AI properties dialog and the export:
/// the properties last confirmed with the dialog's OK (empty at program start,
/// kept across restarts of the main window), and `cancelled`, with which a dialog
/// aborts an export.
struct AIState
{
    QString AIName;
    QString AIDes;
    QString Username;
    QString Usercontact;
    bool cancelled = false;
};

/// Reads the properties from the unit database file; a missing file, section
/// or key gives "". A read failure stops the reading there: the properties
/// read so far are returned and `error` is set when given.
AIProperties readAIProperties(const QString &unitInfoPath, QString *error = nullptr);

/// Writes the four keys, in the order "AIName", "Description", "Author",
/// "Contact", as one replacement of the file. Returns false with an error
/// text naming the file when it cannot be written (it is then unchanged).
bool writeAIProperties(const QString &unitInfoPath, const AIProperties &properties, QString *error = nullptr);

/// The section of the unit database file that holds the properties, and its
/// keys with their values in the order in which they are written.
QString aiPropertiesSection();
QList<std::pair<QString, QString>> aiPropertiesKeyValues(const AIProperties &properties);

} // namespace Tactiko
