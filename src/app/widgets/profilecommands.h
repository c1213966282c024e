// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QObject>

class QTimer;

namespace Tactiko {

struct MainActions;
class MainWindow;
class Shell;

/// The main window's profile commands: save, load from the drop-down, New,
/// the profile manager, the exchange file's export and import, the text
/// import and Compare; and what the window shows of the current profile (the
/// title with its unsaved mark, the Save item and the drop-down's entries).
/// Commands that replace the unit database file restart the window.
class ProfileCommands : public QObject
{
    Q_OBJECT
public:
    ProfileCommands(MainWindow &window, Shell &shell, const MainActions &actions);

    /// Lists the profiles in the drop-down, the current one checked.
    void refreshProfileMenu();
    /// Enables Save and Save AI and names the current profile in the title,
    /// the Save item and the drop-down.
    void updateSaveCommands();

    /// True while the unit database file's values differ from the current
    /// profile's; the title then ends in " *".
    bool unitDatabaseDiffers() const;
    /// Sets the title from the current profile and the unsaved mark.
    void updateModifiedMark();
    /// Checks the unsaved mark once the edits of the current event are written.
    void scheduleModifiedCheck();
    /// Exit with unsaved values asks Save / Discard / Cancel; false on Cancel
    /// (or a failed save), when the program is to go on.
    bool maySaveBeforeExit();

    void loadFromMenu(int index);
    void save();
    void saveAs();
    void createNew();
    void openManager();
    void exportExchangeFile();
    void importExchangeFile();
    /// Imports an AI text file's weights as the new unit database, then restarts.
    void importAiText();
    /// "Compare...": the differences of two sets of unit values.
    void openCompare();

private:
    void markCurrentProfile();

    MainWindow &m_window;
    Shell &m_shell;
    const MainActions &m_actions;
    QTimer *m_markTimer;
    bool m_modified = false;
};

} // namespace Tactiko
