// SPDX-License-Identifier: GPL-3.0-or-later
#include "exportcommand.h"

#include "aiscript/core/aiarchive.h"
#include "aiscript/core/aiscriptwriter.h"
#include "aiscript/widgets/aipreviewdialog.h"
#include "aiscript/widgets/aiprogressdialog.h"
#include "aiscript/widgets/exportoptionsdialog.h"
#include "app/core/exportsettings.h"
#include "common/filenames.h"
#include "common/settings.h"
#include "common/widgets/filedialog.h"
#include "common/widgets/messagebox.h"
#include "profiles/widgets/aipropertiesdialog.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>

#include <memory>
#include <optional>

namespace Tactiko {

namespace {

    // Disables the main window for the lifetime of the object. Windows it owns
    // are disabled with it and must be enabled again one by one.
    class DisabledWindow
    {
    public:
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
        DisabledWindow(const DisabledWindow &) = delete;
        DisabledWindow &operator=(const DisabledWindow &) = delete;

    private:
        QWidget *m_window;
    };

} // namespace

QString aiSaveFolder(const QString &gameFolder, const DataFolder &data)
{
    if (!gameFolder.isEmpty() && QFileInfo(gameFolder).isDir()) {
        const QString ai = resolveNoCase(QDir(gameFolder).absolutePath(), QStringLiteral("ai"));
        if (QFileInfo(ai).isDir())
            return ai;
    }
    return data.root();
}

namespace {

    // Steps 1 and 2 of an export: the AI properties, then the export options.
    // Nothing when either was cancelled (`state.cancelled`).
    std::optional<ExportOptions> askExport(QWidget *parent, ExportContext &context)
    {
        AIState &state = context.state;

        // 1. The AI properties, confirmed afresh for the header.
        state.cancelled = false;
        showAIProperties(parent, context.data, state, context.profilesChanged, true, context.history);
        if (state.cancelled)
            return std::nullopt;

        // 2. The export options: one dialog per main window, kept between exports.
        state.cancelled = false;
        ExportOptionsDialog *optionsDialog
            = parent ? parent->findChild<ExportOptionsDialog *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
        std::unique_ptr<ExportOptionsDialog> ownDialog;
        if (!optionsDialog) {
            optionsDialog = new ExportOptionsDialog(context.data.unitInfoPath(), parent);
            if (!parent)
                ownDialog.reset(optionsDialog);
        }
        optionsDialog->showOptions = context.showOptions;
        optionsDialog->history = context.history;
        if (!optionsDialog->ask())
            state.cancelled = true;
        if (state.cancelled)
            return std::nullopt;

        ExportOptions options = optionsDialog->options();
        applyExportSettings(options);
        options.author = state.Username;
        options.contact = state.Usercontact;
        options.description = state.AIDes;
        return options;
    }

    // Steps 3 to 8: the sections, with the progress window over `parent`
    // (which the caller has disabled); failures shown as they happen. `notes`
    // receives the summary of what the text leaves out.
    QString writeSections(QWidget *parent, ExportContext &context, const ExportOptions &options, QStringList *notes)
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        auto progress = std::make_unique<AIProgressDialog>(parent);
        progress->setEnabled(true);
        progress->show();
        QCoreApplication::processEvents();

        AIScriptWriter writer(context.table, context.races, context.categories);
        AIProgressDialog *progressWindow = progress.get();
        writer.progress = [progressWindow](const QString &label, int value, int maximum) {
            progressWindow->setProgress(label, value, maximum);
            QCoreApplication::processEvents();
        };
        writer.reportError
            = [progressWindow](const ExportError &error) { MessageBox::critical(progressWindow, error.message()); };
        const QString text = writer.generateAiText(options);
        *notes = exportNoteLines(writer.notes(), context.table);

        progress.reset();
        QApplication::restoreOverrideCursor();
        return text;
    }

} // namespace

void runExportCommand(QWidget *parent, ExportContext &context)
{
    const std::optional<ExportOptions> options = askExport(parent, context);
    if (!options)
        return;

    // 3-8.
    const DisabledWindow disabled(parent);
    QStringList notes;
    const QString text = writeSections(parent, context, *options, &notes);

    // 9.
    AIPreviewDialog preview(parent);
    preview.setEnabled(true);
    preview.setText(text);
    preview.setExportNotes(notes);
    // The "Game check" page and the summary beside the buttons.
    preview.setUnitTable(context.table);
    preview.setSaveTarget(
        aiSaveFolder(Settings::get(Settings::Key::PreferencesTADir), context.data), context.state.AIName);
    if (context.written)
        QObject::connect(&preview, &AIPreviewDialog::saved, &preview, context.written);
    preview.exec();
    // 10. The main window is enabled again as `disabled` ends.
}

QString archiveProposal(const QString &gameFolder, const DataFolder &data, const QString &aiName)
{
    const QString folder
        = !gameFolder.isEmpty() && QFileInfo(gameFolder).isDir() ? QDir(gameFolder).absolutePath() : data.root();
    return QDir(folder).filePath(aiName + QStringLiteral(".ufo"));
}

namespace {

    // The message for a failure of packAiArchive.
    QString packFailureMessage(
        AiArchiveFailure failure, const QString &aiName, const QString &path, const QString &reason)
    {
        switch (failure) {
        case AiArchiveFailure::AiName:
            return QStringLiteral("The AI name \"%1\" cannot be stored in a game archive: %2.").arg(aiName, reason);
        case AiArchiveFailure::ArchiveName:
            return QStringLiteral("Cannot write \"%1\": the archive cannot be named so: %2.")
                .arg(QDir::toNativeSeparators(path), reason);
        case AiArchiveFailure::Entry:
            return QStringLiteral("Cannot write \"%1\": %2").arg(QDir::toNativeSeparators(path), reason);
        case AiArchiveFailure::None:
        case AiArchiveFailure::Write:
            break;
        }
        return reason;
    }

} // namespace

QString runExportArchiveCommand(QWidget *parent, ExportContext &context)
{
    const std::optional<ExportOptions> options = askExport(parent, context);
    if (!options)
        return QString();

    QByteArray bytes;
    QStringList notes;
    {
        // The window is enabled again before the file dialog, which it owns.
        const DisabledWindow disabled(parent);
        // The bytes the preview's Save writes for the text as generated.
        bytes = aiFileBytes(writeSections(parent, context, *options, &notes));
    }

    // The AI name is checked before the file is chosen, the rest as the
    // archive is packed.
    const QString aiName = context.state.AIName;
    if (const QString problem = aiNameProblem(aiName); !problem.isEmpty()) {
        MessageBox::critical(parent, packFailureMessage(AiArchiveFailure::AiName, aiName, QString(), problem));
        return QString();
    }
    const QString proposal = archiveProposal(
        QDir::fromNativeSeparators(Settings::get(Settings::Key::PreferencesTADir)), context.data, aiName);
    const QString path = FileDialog::getSaveFileName(parent, QStringLiteral("Export AI as Archive"),
        QFileInfo(proposal).absolutePath(), QStringLiteral("Game archive (*.ufo)|*.ufo"), QStringLiteral("ufo"),
        QFileInfo(proposal).fileName());
    if (path.isEmpty())
        return QString();

    QString reason;
    const AiArchiveFailure failure = packAiArchive(path, aiName, bytes, &reason);
    if (failure == AiArchiveFailure::None) {
        // No preview shows the summary here.
        if (!notes.isEmpty()) {
            MessageBox::information(parent,
                QStringLiteral("The AI archive \"%1\" was written.\n\n%2")
                    .arg(QDir::toNativeSeparators(path), notes.join(QLatin1Char('\n'))));
        }
        return path;
    }
    MessageBox::critical(parent, packFailureMessage(failure, aiName, path, reason));
    return QString();
}

} // namespace Tactiko
