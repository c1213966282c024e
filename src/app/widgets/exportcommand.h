// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "common/datafolder.h"
#include "unitdb/core/aiproperties.h"
#include "unitdb/core/unitrecord.h"

#include <QStringList>

#include <functional>

class QWidget;

namespace Tactiko {

class UndoHistory;

/// What the export command takes from the main window.
struct ExportContext
{
    UnitTable &table;
    DataFolder data;
    /// The race list, in list order.
    QStringList races;
    /// The category list as the window shows it. The export adds every race's
    /// categories, which order the headings of every race; the window's own
    /// list keeps the categories of its race.
    QStringList categories;
    /// The main window's AI properties and `cancelled`.
    AIState &state;
    /// Passed on to the AI properties dialog: after its OK the profile
    /// drop-down is to be refilled and the Save item updated.
    std::function<void()> profilesChanged;
    /// "Options..." of the export options: shows the program's options dialog
    /// modally over the given window.
    std::function<void(QWidget *parent)> showOptions;
    /// Told the path of each AI text file the preview's Save wrote.
    std::function<void(const QString &path)> written = {};
    /// Where the writes of the AI properties and the global weights are
    /// recorded (none: not recorded).
    UndoHistory *history = nullptr;
};

/// "&Save .txt file": the AI properties dialog, the export options dialog,
/// then the sections with the progress window over the disabled `parent`, and
/// the preview, whose Save writes the file; the preview shows the export's
/// summary of the units the text leaves out. Returns when the preview has
/// closed, or at once when a dialog was cancelled (`state.cancelled`).
///
/// `parent` is the main window: it owns the export options dialog, which is
/// kept hidden between exports and dies with it. The difficulty percentages
/// and the game folder ("TADir") are read from the settings store after the
/// export options dialog closed.
void runExportCommand(QWidget *parent, ExportContext &context);

/// "Export AI as &Archive...": the same AI properties, export options and
/// progress as runExportCommand, then, instead of the preview, asks for a
/// ".ufo" file (proposed: archiveProposal) and packs into it (packAiArchive)
/// exactly the bytes the preview's Save writes for the generated text, as
/// "ai/<AIName>.txt"; an AI name that cannot be stored is refused before the
/// file is asked for. The export's summary of the units left out, if any,
/// follows in a message box. Returns the archive's path, or "" when a dialog
/// was cancelled or the archive could not be written (shown in a message box
/// naming the file and the reason).
QString runExportArchiveCommand(QWidget *parent, ExportContext &context);

/// The archive the export proposes: "<aiName>.ufo" in the game folder when
/// it exists (the game reads archives there), else in the data folder.
QString archiveProposal(const QString &gameFolder, const DataFolder &data, const QString &aiName);

/// Where the preview's Save starts: the game's "ai" folder (`gameFolder`
/// plus "ai", in any letter case) when it exists, else the data folder.
QString aiSaveFolder(const QString &gameFolder, const DataFolder &data);

} // namespace Tactiko
