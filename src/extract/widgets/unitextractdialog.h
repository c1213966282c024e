// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/datafolder.h"
#include "extract/core/extraction.h"

#include <QDialog>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QLineEdit;
class QProgressBar;

namespace Ui {
class UnitExtractDialog;
}

namespace Tactiko {

class FolderTreeModel;

/// The window "Select Files to be Scanned": the game folder, the archives to
/// scan and the extraction run. Opening restores the volume and the folder
/// chosen last ("Preferences" "Drive" and "TADir"); every way of closing
/// stores them. When the stored folder does not exist, the first usual
/// install folder of the game that holds "totala1.hpi" is chosen instead
/// (usualGameFolders() of the user's home and $WINEPREFIX). The folder tree
/// is read in the background (FolderTreeModel): the window answers at once,
/// and the chosen folder is selected in the tree when its row is there.
///
/// A run that rebuilt the units closes the window and calls `restart`, which
/// restarts the main window; any other run leaves the window open.
class UnitExtractDialog : public QDialog
{
    Q_OBJECT
public:
    UnitExtractDialog(const DataFolder &data, std::function<void()> restart, QWidget *parent = nullptr);
    ~UnitExtractDialog() override;

    /// The folder chosen in the folder tree.
    QString chosenFolder() const { return m_folder; }
    /// Chooses `folder` as a click on it in the folder tree does; the tree
    /// selects it once its row has been read. A folder that does not exist is
    /// passed over. Returns whether it was chosen.
    bool chooseFolder(const QString &folder);

    /// Refreshes the archive list from the chosen folder.
    void listArchives();

    /// The "Extract " button: runs the extraction over the current choice.
    void extractChosen();

    /// What the last run did.
    const ExtractionReport &lastRun() const { return m_lastRun; }

    void done(int result) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void fillDrives();
    void driveChanged(int index);
    void folderChanged(const QModelIndex &current);
    void folderRevealed(const QString &path);
    void advancedToggled(bool pressed);
    void restoreSettings();
    void saveSettings() const;
    void setTreeRoot(const QString &rootPath);
    int driveIndexOf(const QString &text) const;
    ExtractionChoice currentChoice() const;
    ExtractionWindow windowChannels();

    DataFolder m_data;
    std::function<void()> m_restart;
    std::unique_ptr<Ui::UnitExtractDialog> m_ui;
    FolderTreeModel *m_model = nullptr;
    QAction *m_extract = nullptr;
    QAction *m_advanced = nullptr;
    QLabel *m_statusPanel = nullptr;
    QLineEdit *m_pathField = nullptr;
    QProgressBar *m_progressBar = nullptr;
    QString m_folder;
    ExtractionReport m_lastRun;
    QStringList m_runMessages; // the messages shown during the last run
    bool m_running = false;
};

/// The summary that ends a run.
struct ExtractionSummary
{
    /// Archives opened and failed (with the messages the run showed, which
    /// give each failure's reason), one line per archive summing up its
    /// entries that could not be read, files extracted, units, pictures
    /// converted and the count of those that could not be read, the files
    /// that could not be written and the other problems; long lists are cut.
    QString text;
    /// Every failure in full, one line each, under a heading per kind; empty
    /// when nothing failed.
    QString details;
};
ExtractionSummary extractionSummary(const ExtractionReport &report, const QStringList &messages);

/// Shows the extraction window modally over `parent`. `restart` is called
/// after a run that rebuilt the units, once the window has closed. Returns
/// true when that happened.
bool showUnitExtraction(QWidget *parent, const DataFolder &data, const std::function<void()> &restart);

} // namespace Tactiko
