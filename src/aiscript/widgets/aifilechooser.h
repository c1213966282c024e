// SPDX-License-Identifier: GPL-3.0-or-later

#pragma once

#include "aiscript/core/aifilesource.h"

#include <QDialog>

#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace Tactiko {

/// "Open AI File": the AI files of a game folder, loose ("ai/*.txt") and
/// inside its archives, every copy with the place it lies in and the one the
/// game reads marked "wins"; "Browse..." picks any file instead, and
/// "Folder..." another game folder. A filter box narrows the list.
class AiFileChooserDialog : public QDialog
{
    Q_OBJECT
public:
    /// Lists the AI files of a game folder, with the problems met (archives
    /// that cannot be read), one text each.
    using Lister = std::function<QList<AiFileSource>(const QString &folder, QStringList *problems)>;

    AiFileChooserDialog(const QString &folder, const Lister &lister, QWidget *parent = nullptr);
    ~AiFileChooserDialog() override;

    /// Lists the folder's files now (the wait cursor shows meanwhile).
    void setGameFolder(const QString &folder);
    QString gameFolder() const { return m_folder; }
    const QList<AiFileSource> &files() const { return m_files; }

    /// Shows the dialog; the file chosen, or nothing when cancelled.
    std::optional<AiFileSource> choose();
    /// The file of the selected line, as "Open" takes it.
    std::optional<AiFileSource> selected() const;

    /// "Browse...": a file dialog for a loose file; chosen, the dialog closes.
    void browse();
    /// "Folder...": asks for another game folder and lists it.
    void chooseFolder();

    QTreeWidget *list() const { return m_list; }
    QLineEdit *filterBox() const { return m_filter; }

private:
    void fill();
    void openItem(QTreeWidgetItem *item);

    Lister m_lister;
    QString m_folder;
    QList<AiFileSource> m_files;
    std::optional<AiFileSource> m_chosen;
    QLabel *m_folderLabel = nullptr;
    QLabel *m_problems = nullptr;
    QLineEdit *m_filter = nullptr;
    QTreeWidget *m_list = nullptr;
};

} // namespace Tactiko
