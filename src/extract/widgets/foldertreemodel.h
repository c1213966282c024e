// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QAbstractItemModel>
#include <QHash>
#include <QIcon>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace Tactiko {

/// The folders below one root folder, as the folder tree of the extraction
/// window shows them. A folder's subfolders are read on a worker thread when
/// the folder is first expanded or revealed, and its rows appear once they
/// have been read: the window never waits on the file system, however large
/// or slow a folder is. Folders are sorted by name without regard to case;
/// hidden ones are left out unless they lie on a revealed path. The tree is
/// read once and not watched for changes.
class FolderTreeModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit FolderTreeModel(QObject *parent = nullptr);
    ~FolderTreeModel() override;

    /// Shows the folders below `path` (cleaned), starting to read them. The
    /// root folder itself has no row.
    void setRootPath(const QString &path);
    QString rootPath() const;

    /// The icon of every row.
    void setFolderIcon(const QIcon &icon) { m_icon = icon; }

    /// The folder of a row; the root folder for an invalid index.
    QString filePath(const QModelIndex &index) const;
    /// The row of the folder `path` when it has been read; invalid otherwise.
    QModelIndex index(const QString &path) const;

    /// Reads every folder from the root down to `path`, an existing folder
    /// below the root, and emits revealed() once `path` has its row (at once
    /// when it has it already). A later call, or setRootPath(), takes the
    /// place of an earlier reveal still on its way.
    void reveal(const QString &path);

    /// Called on the worker thread before each folder is read, with its path.
    /// For tests, which hold the reading back; empty in normal use.
    static void setListingHook(std::function<void(const QString &folder)> hook);

    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool hasChildren(const QModelIndex &parent = QModelIndex()) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

signals:
    /// The folder asked for by reveal() has its row now; `path` is spelled as
    /// it was asked for, cleaned.
    void revealed(const QString &path);

private:
    struct Node;
    struct Guard;

    Node *nodeOf(const QModelIndex &index) const;
    QModelIndex indexOf(const Node *node) const;
    Node *nodeAt(const QString &path) const;
    Node *addChild(Node *parent, const QString &name, int row);
    void startListing(Node *node);
    void applyListing(const QString &path, quint64 generation, const QStringList &names);
    void continueReveal();

    std::unique_ptr<Node> m_root;
    QHash<QString, Node *> m_byPath; // key(path) -> node
    quint64 m_generation = 0; // of the root; listings of another are stale
    QString m_revealing; // the path reveal() works towards, empty when none
    QIcon m_icon;
    std::shared_ptr<Guard> m_guard;
};

} // namespace Tactiko
