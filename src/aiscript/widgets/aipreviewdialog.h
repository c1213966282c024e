#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class AIPreviewDialog;
}

namespace Tactiko {

/// "Preview AI": the finished AI text, editable. "Save" writes the text as it
/// stands to a file the user names (as often as wanted); "Close" discards it.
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

private:
    std::unique_ptr<Ui::AIPreviewDialog> m_ui;
    QString m_folder;
    QString m_aiName;
};

} // namespace Tactiko
