/*
 * Runs the AI export from start to finish as one modal sequence, and picks the folder its Save
 * starts in. The AI properties dialog and the export options dialog come first, and either one can
 * stop the export through state.IsCancel. After them the parent window is disabled and a progress
 * dialog is shown while AIScriptWriter::ExportAI builds the text, reporting through two callbacks.
 * The finished text then opens in AIPreviewDialog, checked against the unit table. The parent is
 * enabled again only when the function returns.
 */
#include "exportcommand.h"

#include "aipreviewdialog.h"
#include "aiprogressdialog.h"
#include "aiscript/core/aiscriptwriter.h"
#include "common/filenames.h"
#include "common/settings.h"
#include "common/widgets/messagebox.h"
#include "exportoptionsdialog.h"
#include "profiles/widgets/aipropertiesdialog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <memory>

namespace Tactiko {

namespace {

// Disables the main window for the lifetime of the object. Windows it owns
// are disabled with it and must be enabled again one by one.
class DisabledWindow
{
public:
    // Disabling happens here and enabling happens in the destructor, so every return path out of
    // the scope enables the window again; a null window is ignored both times.
    explicit DisabledWindow(QWidget *window)
        : m_window(window)
    {
        if (m_window)
            m_window->setEnabled(false);
    }
    ~DisabledWindow()
    {
        if (m_window)
            m_window->setEnabled(true);
    }
    // Copying is deleted so that exactly one object enables the window again, and that happens
    // once.
    DisabledWindow(const DisabledWindow &) = delete;
    DisabledWindow &operator=(const DisabledWindow &) = delete;

private:
    QWidget *m_window;
};

} // namespace

// Uses the "ai" folder inside the game folder, as resolveNoCase finds it. If the game folder is
// empty or not a directory, or it has no such folder, the data folder's root is used instead.
QString aiSaveFolder(const QString &gameFolder, const DataFolder &data)
{
    if (!gameFolder.isEmpty() && QFileInfo(gameFolder).isDir()) {
        const QString ai = resolveNoCase(QDir(gameFolder).absolutePath(), QStringLiteral("ai"));
        if (QFileInfo(ai).isDir())
            return ai;
    }
    return data.root();
}

void runExportCommand(QWidget *parent, ExportContext &context)
{
    AIState &state = context.state;

    // 1. The AI properties, confirmed afresh for the header.
    state.IsCancel = false;
    // IsCancel is cleared before each dialog because a dialog sets it to true to stop the export.
    showAIProperties(parent, context.data, state, context.profilesChanged, true, context.history);
    if (state.IsCancel)
        return;

    // 2. The export options: one dialog per main window, kept between exports.
    state.IsCancel = false;
    // Only a direct child of the parent is reused, so its settings carry over from one export to
    // the next. A dialog created with a parent is owned by that parent and stays after the export;
    // one created without a parent is deleted by ownDialog when the function returns.
    ExportOptionsDialog *optionsDialog =
        parent ? parent->findChild<ExportOptionsDialog *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    std::unique_ptr<ExportOptionsDialog> ownDialog;
    if (!optionsDialog) {
        optionsDialog = new ExportOptionsDialog(context.data.unitInfoPath(), parent);
        if (!parent)
            ownDialog.reset(optionsDialog);
    }
    optionsDialog->showOptions = context.showOptions;
    optionsDialog->history = context.history;
    if (!optionsDialog->ask())
        state.IsCancel = true;
    if (state.IsCancel)
        return;

    ExportOptions options = optionsDialog->options();
    // The difficulty percentages, author, contact and description are always taken from the
    // settings and from the AI properties just confirmed, overriding whatever the options dialog
    // returned.
    options.EasyPercent = Settings::get(Settings::Key::DifficultyEasy);
    options.MediumPercent = Settings::get(Settings::Key::DifficultyMedium);
    options.HardPercent = Settings::get(Settings::Key::DifficultyHard);
    options.author = state.Username;
    options.contact = state.Usercontact;
    options.description = state.AIDes;

    // 3.
    const DisabledWindow disabled(parent);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    auto progress = std::make_unique<AIProgressDialog>(parent);
    progress->setEnabled(true);
    progress->show();
    // Processing events lets the progress dialog paint before ExportAI starts blocking the event
    // loop.
    QCoreApplication::processEvents();

    // 4-8.
    AIScriptWriter writer(context.table, context.races, context.categories);
    AIProgressDialog *progressWindow = progress.get();
    // The progress callback updates the bar and then processes events, so the dialog keeps
    // repainting during the long export.
    writer.progress = [progressWindow](const QString &label, int value, int maximum) {
        progressWindow->setProgress(label, value, maximum);
        QCoreApplication::processEvents();
    };
    // Errors are shown over the progress dialog so the box appears above it and not behind the
    // disabled main window.
    writer.reportError = [progressWindow](const ExportError &error) {
        MessageBox::critical(progressWindow, error.message());
    };
    const QString text = writer.ExportAI(options);

    // 9.
    progress.reset();
    QApplication::restoreOverrideCursor();
    AIPreviewDialog preview(parent);
    preview.setEnabled(true);
    preview.setText(text);
    // The "Game check" page and the summary beside the buttons.
    preview.setUnitTable(context.table);
    preview.setSaveTarget(aiSaveFolder(Settings::get(Settings::Key::PreferencesTADir), context.data), state.AIName);
    // The preview is the context object, so the slot stays connected only while the preview exists
    // and is called once per successful Save.
    if (context.written)
        QObject::connect(&preview, &AIPreviewDialog::saved, &preview, context.written);
    preview.exec();
    // 10. The main window is enabled again as `disabled` ends.
}

} // namespace Tactiko
