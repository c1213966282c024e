// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace Tactiko {

/// The per-user settings store: string values under an application name, a
/// section and a key, all three matched without regard to case ("ShowLoad"
/// and "showload" are one key). Kept as one INI file per application name in
/// the per-user configuration folder.
namespace Settings {

/// Every key the program uses, with its place and default.
enum class Key {
    ShowLoad, // executable, "settings", "ShowLoad", "1"
    LastProfile, // executable, "settings", "lastprofile", ""
    ShowOnStart, // executable, "settings", "ShowonStart", "1"
    DifficultyEasy, // "TA Tactiko 2.0", "DifficultyOptions", "Easy", "50"
    DifficultyMedium, // ..., "Medium", "75"
    DifficultyHard, // ..., "Hard", "100"
    UnitMaxLimit, // "TA Tactiko 2.0", "UnitMax", "Limit", "50"
    UnitMaxWeight, // ..., "Weight", "10"
    OverrideUnselectable, // "TA Tactiko 2.0", "Configuration", "OverrideUnselectable", "0"
    PreferencesDrive, // "TA Tactiko 2.0", "Preferences", "Drive", "C:\"
    PreferencesTADir, // ..., "TADir", "C:\"
    // The main window as the user left it: executable, "Window", ..., "".
    WindowGeometry, // "Geometry": the window's geometry, base64
    WindowSplitter, // "Splitter": the splitter's left edge, in twips
    WindowRace, // "Race": the race last chosen
    WindowCategory, // "Category": the category last opened
    WindowTileScroll, // "TileScroll": the tile view's scroll position
    WindowPreviewSize, // "PreviewSize": the AI preview's size, "WxH"
    WeightHundredths, // "TA Tactiko 2.0", "UnitMax", "WeightHundredths", "0": "1" for a weight slider of 0 to 1
    AllUnitsGeometry, // executable, "Window", "AllUnitsGeometry", "": the All Units window's geometry, base64
    AllUnitsOpen, // executable, "Window", "AllUnitsOpen", "0": "1" when it was open as the program ended
    WindowAiFileGeometry, // executable, "Window", "AiFileGeometry", "": an AI file window's geometry, base64
    WindowAiFileSplitters, // executable, "Window", "AiFileSplitters", "": its two splitters' states, base64, comma between
    Count // the number of keys, no key
};

struct KeyInfo
{
    const char *application;
    const char *section;
    const char *key;
    const char *defaultValue;
};

/// The application name under which the executable keeps its own settings.
QString executableApplication();
/// The other application name, "TA Tactiko 2.0".
QString sharedApplication();

const KeyInfo &info(Key key);

/// The stored value, or the key's default when none is stored.
QString get(Key key);
/// Stores a value. Writers of one store, in any process, take turns (a lock
/// file beside the store, waited for a few seconds at most). Returns false
/// with a text naming the store file and the reason when the value was not
/// stored: the lock not had, the folder or file not writable, a name that
/// would not read back.
bool set(Key key, const QString &value, QString *error = nullptr);

/// Raw access by names; "" when nothing is stored. Any section and key name
/// reads back as it was stored.
QString get(const QString &application, const QString &section, const QString &key);
bool set(const QString &application, const QString &section, const QString &key, const QString &value,
    QString *error = nullptr);

/// Why the store of `application` cannot be used: it is a folder, a pipe, a
/// device or larger than an INI file may be, in words naming the store file;
/// "" when it can (a missing store can: it reads as empty). Such a store is
/// never opened: it reads as empty, and writes to it fail with this reason.
QString storeProblem(const QString &application);

/// The file that holds an application's settings: "tactiko/NAME.ini" in the
/// per-user configuration folder, or in the folder set below.
QString storeFile(const QString &application);
/// Keeps the settings in `folder` instead of the per-user configuration
/// folder from now on ("" goes back to that): the demo keeps its own.
void setStoreFolder(const QString &folder);

} // namespace Settings
} // namespace Tactiko
