// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "aiscript/core/gamecheck.h"

#include <QDialog>

#include <memory>

class QTimer;
class QTreeWidgetItem;

namespace Ui {
class AIPreviewDialog;
}

namespace Tactiko {

/// "Preview AI": the finished AI text, editable. "Save" writes the text as it
/// stands to a file the user names (as often as wanted); "Close" discards it.
/// When the text was edited since it was put in or last saved, "Close", Esc
/// and the close box first ask whether to save it: Save (the window closes
/// once the text is written), Discard, or Cancel (the window stays).
///
/// Its second page, "Game check", shows what the game will make of the text
/// against the units given: the findings (a click selects the line in the
/// text) and every unit's weight and limit per difficulty. The check follows
/// the user's edits a moment after typing stops; the one-line summary beside
/// the buttons opens the page.
class AIPreviewDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AIPreviewDialog(QWidget *parent = nullptr);
    ~AIPreviewDialog() override;

    /// Puts the AI text into the text area; its CR LF become plain line breaks.
    void setText(const QString &text);
    /// The text area's text, with plain line breaks ("\n").
    QString text() const;

    /// Where the save dialog starts, and the AI name it proposes (as
    /// "NAME.txt", the file name the game looks for).
    void setSaveTarget(const QString &folder, const QString &aiName);
    QString saveFolder() const { return m_folder; }
    QString proposedFileName() const;

    /// "Save": asks for a file name and writes the text there, every line
    /// break as CR LF and one CR LF more at the end, 8-bit. The name is used
    /// as typed (no extension added); an existing file is replaced. Returns
    /// false when cancelled or when the file could not be written (shown in a
    /// message box). The window stays open either way.
    bool save();

    /// The export's summary of what the text leaves out (exportNoteLines),
    /// shown under the text, one line each; hidden when there is none.
    void setExportNotes(const QStringList &lines);
    QStringList exportNotes() const { return m_notes; }

    /// True when the text was edited since setText or the last Save.
    bool hasUnsavedEdits() const { return m_edited; }

    /// Esc and the close box: as "Close".
    void reject() override;

signals:
    /// The text was written to `path`.
    void saved(const QString &path);

public:

    /// The units the text is checked against; checks the text again at once.
    void setUnits(const QList<GameUnit> &units);
    /// The same with the units of the table (their unit files are read once).
    void setUnitTable(const UnitTable &table);
    /// Checks the text now (the editing delay calls it too).
    void refreshGameCheck();
    const GameCheck &gameCheck() const { return m_check; }
    /// Shows the "Game check" page.
    void showGameCheckPage();
    /// Shows the text page with line `line` (from 1) selected.
    void selectLine(int line);

protected:
    void hideEvent(QHideEvent *event) override;

private:
    void fillGameCheck();
    void findingActivated(QTreeWidgetItem *item);
    bool mayClose();
    void closePreview(bool accepted);

    std::unique_ptr<Ui::AIPreviewDialog> m_ui;
    QString m_folder;
    QString m_aiName;
    QString m_source; // the text as given, until the user edits it
    QStringList m_notes;
    QList<GameUnit> m_units;
    GameCheck m_check;
    QTimer *m_checkTimer = nullptr;
    bool m_edited = false;
};

/// Opens the preview over `parent` with the AI text file `aiFile`, on its
/// "Game check" page, checked against the units of `table`; returns when it
/// closes. Its Save proposes the file's own folder and name. A file that
/// cannot be read is reported in a message box.
void showGameCheckWindow(QWidget *parent, const QString &aiFile, const UnitTable &table);

/// After an import: a box with the one-line summary of `aiFile` checked
/// against `table` ("3 warnings"), titled "Game check", whose Yes opens
/// showGameCheckWindow. Does nothing when the file cannot be read.
void offerGameCheck(QWidget *parent, const QString &aiFile, const UnitTable &table);

} // namespace Tactiko
