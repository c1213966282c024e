// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "aiscript/core/aifileeditor.h"
#include "aiscript/core/aifilesource.h"
#include "aiscript/core/aiunitmodel.h"

#include <QMainWindow>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QSplitter;
class QTableView;
class QTreeWidget;
class QTreeWidgetItem;

namespace Tactiko {

class AiTextView;

/// An AI text file in a window of its own. Beside the table of its units (as
/// the game reads the file, see AiUnitModel: sort, search, filters; a value
/// cell edits that value at that difficulty, "All difficulties..." sets all
/// three), the text with the changed lines marked and the game check's
/// findings, both kept current; activating a finding selects its line.
/// "Apply working values" gives every unit the values the export would write
/// from the working values. Every change is one step of the window's own
/// history (Edit Undo, Ctrl+Z; Redo, Ctrl+Shift+Z).
///
/// Save and Save As write atomically. A copy from inside an archive is saved,
/// after asking, as the loose "ai/<name>" of the game folder, which the game
/// reads instead; the window then edits that file. Closing with unsaved
/// changes asks Save / Discard / Cancel. The window remembers its geometry.
class AiFileWindow : public QMainWindow
{
    Q_OBJECT
public:
    /// `bytes` as read from `source`; `units` those the file is read against
    /// (each UnitName once).
    AiFileWindow(
        const AiFileSource &source, const QByteArray &bytes, const QList<GameUnit> &units, QWidget *parent = nullptr);
    ~AiFileWindow() override;

    /// The unit table with the working values as they stand (the main
    /// window's), and the export settings as they stand, for "Apply working
    /// values"; unset, the command is off. Without settings the export's
    /// defaults apply.
    void setWorkingValues(const std::function<UnitTable()> &table,
        const std::function<ExportPercents()> &exportSettings = {});

    const AiFileSource &source() const { return m_source; }
    AiFileEditor *editor() const { return m_editor; }
    AiUnitModel *unitModel() const { return m_model; }
    AiUnitFilterModel *filterModel() const { return m_filter; }
    QTableView *tableView() const { return m_table; }
    AiTextView *textView() const { return m_text; }
    QTreeWidget *findingsList() const { return m_findings; }
    QLineEdit *searchBox() const { return m_search; }

    /// "Save": writes the text where it came from; a copy from an archive is
    /// saved loose into the game folder, after asking. False when cancelled
    /// or not written (said in a message box).
    bool save();
    /// "Save As...": asks for a file name and writes the text there; the
    /// window then edits that file.
    bool saveAs();
    /// "All difficulties...": asks for a value and sets it at easy, medium
    /// and hard for the selected units; a weight when the current column is
    /// no limit column.
    void setAllDifficulties();
    /// "Apply working values".
    void applyWorkingValues();
    /// Shows line `line` (from 1) of the text, selected.
    void selectLine(int line);
    /// Asks Save / Discard / Cancel when there are unsaved changes; true when
    /// the window may close.
    bool mayClose();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    /// Commits the value of a cell editor still open.
    void commitOpenEdit();
    void textChanged();
    void fillFindings();
    void updateTitle();
    void showRefusal(const QString &unit, const QString &reason);
    void showEdit(const AiSetResult &result);
    bool writeTo(const QString &path);
    void rememberLayout();
    void restoreLayout();

    AiFileSource m_source;
    AiFileEditor *m_editor;
    AiUnitModel *m_model;
    AiUnitFilterModel *m_filter;
    std::function<UnitTable()> m_workingValues;
    std::function<ExportPercents()> m_exportSettings;
    QSplitter *m_split = nullptr;
    QSplitter *m_rightSplit = nullptr;
    QLineEdit *m_search = nullptr;
    QComboBox *m_category = nullptr;
    QComboBox *m_state = nullptr;
    QTableView *m_table = nullptr;
    QLabel *m_count = nullptr;
    AiTextView *m_text = nullptr;
    QLabel *m_summary = nullptr;
    QTreeWidget *m_findings = nullptr;
    QAction *m_applyWorking = nullptr;
    QByteArray m_shown; // the text the view shows
    bool m_closing = false;
};

} // namespace Tactiko
