// SPDX-License-Identifier: GPL-3.0-or-later
#include "foldertreemodel.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QThreadPool>

#include <algorithm>

namespace Tactiko {

struct FolderTreeModel::Node
{
    enum State { Unlisted, Listing, Listed };

    QString name;
    QString path;
    Node *parent = nullptr;
    int row = 0; // in the parent's children
    std::vector<std::unique_ptr<Node>> children;
    State state = Unlisted;
};

// Lets a worker post its listing only while the model lives: the model
// clears `model` under the mutex before it goes.
struct FolderTreeModel::Guard
{
    QMutex mutex;
    FolderTreeModel *model = nullptr;
};

namespace {

    QMutex hookMutex;
    std::function<void(const QString &)> listingHook;

    /// The key of a path in the node index: folder names are matched without
    /// regard to case where the file system does so.
    QString key(const QString &path)
    {
#ifdef Q_OS_WIN
        return path.toCaseFolded();
#else
        return path;
#endif
    }

    Qt::CaseSensitivity fileNameCase()
    {
#ifdef Q_OS_WIN
        return Qt::CaseInsensitive;
#else
        return Qt::CaseSensitive;
#endif
    }

    QString joinPath(const QString &folder, const QString &name)
    {
        return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
    }

    /// The order of the rows: by name without regard to case, then exactly.
    bool before(const QString &a, const QString &b)
    {
        const int folded = a.compare(b, Qt::CaseInsensitive);
        return folded != 0 ? folded < 0 : a < b;
    }

} // namespace

void FolderTreeModel::setListingHook(std::function<void(const QString &folder)> hook)
{
    const QMutexLocker lock(&hookMutex);
    listingHook = std::move(hook);
}

FolderTreeModel::FolderTreeModel(QObject *parent)
    : QAbstractItemModel(parent)
    , m_root(std::make_unique<Node>())
    , m_guard(std::make_shared<Guard>())
{
    m_root->state = Node::Listed;
    m_guard->model = this;
}

FolderTreeModel::~FolderTreeModel()
{
    const QMutexLocker lock(&m_guard->mutex);
    m_guard->model = nullptr;
}

void FolderTreeModel::setRootPath(const QString &path)
{
    beginResetModel();
    m_root = std::make_unique<Node>();
    m_root->path = QDir::cleanPath(path);
    m_byPath.clear();
    m_byPath.insert(key(m_root->path), m_root.get());
    ++m_generation;
    m_revealing.clear();
    // Reading before the reset is announced: a view that asks for the rows at
    // once finds them on their way instead of starting a second reading.
    startListing(m_root.get());
    endResetModel();
}

QString FolderTreeModel::rootPath() const
{
    return m_root->path;
}

QString FolderTreeModel::filePath(const QModelIndex &index) const
{
    return nodeOf(index)->path;
}

QModelIndex FolderTreeModel::index(const QString &path) const
{
    const Node *node = nodeAt(QDir::cleanPath(path));
    return node && node != m_root.get() ? indexOf(node) : QModelIndex();
}

FolderTreeModel::Node *FolderTreeModel::nodeOf(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : m_root.get();
}

QModelIndex FolderTreeModel::indexOf(const Node *node) const
{
    if (!node || node == m_root.get())
        return QModelIndex();
    return createIndex(node->row, 0, const_cast<Node *>(node));
}

FolderTreeModel::Node *FolderTreeModel::nodeAt(const QString &path) const
{
    return m_byPath.value(key(path), nullptr);
}

FolderTreeModel::Node *FolderTreeModel::addChild(Node *parent, const QString &name, int row)
{
    auto child = std::make_unique<Node>();
    child->name = name;
    child->path = joinPath(parent->path, name);
    child->parent = parent;
    child->row = row;
    Node *added = child.get();
    m_byPath.insert(key(added->path), added);
    parent->children.insert(parent->children.begin() + row, std::move(child));
    for (size_t i = size_t(row) + 1; i < parent->children.size(); ++i)
        parent->children[i]->row = int(i);
    return added;
}

void FolderTreeModel::startListing(Node *node)
{
    if (node->path.isEmpty())
        return;
    node->state = Node::Listing;
    const QString path = node->path;
    const quint64 generation = m_generation;
    const std::shared_ptr<Guard> guard = m_guard;
    QThreadPool::globalInstance()->start([path, generation, guard] {
        std::function<void(const QString &)> hook;
        {
            const QMutexLocker lock(&hookMutex);
            hook = listingHook;
        }
        if (hook)
            hook(path);
        QStringList names = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted);
        std::sort(names.begin(), names.end(), before);
        const QMutexLocker lock(&guard->mutex);
        if (FolderTreeModel *model = guard->model) {
            // Delivered on the model's thread; dropped with the model when it
            // goes first.
            QMetaObject::invokeMethod(
                model, [model, path, generation, names] { model->applyListing(path, generation, names); },
                Qt::QueuedConnection);
        }
    });
}

void FolderTreeModel::applyListing(const QString &path, quint64 generation, const QStringList &names)
{
    if (generation != m_generation)
        return; // a listing of a tree that has been replaced
    Node *node = nodeAt(path);
    if (!node || node->state != Node::Listing)
        return;
    // A large folder comes in parts, each in a turn of the event loop of its
    // own, so that the window keeps answering while its rows are added.
    constexpr qsizetype kRowsAtOnce = 2000;
    if (!names.isEmpty()) {
        const qsizetype first = qsizetype(node->children.size());
        const qsizetype count = std::min(names.size() - first, kRowsAtOnce);
        beginInsertRows(indexOf(node), int(first), int(first + count) - 1);
        node->children.reserve(size_t(names.size()));
        for (qsizetype i = first; i < first + count; ++i)
            addChild(node, names[i], int(i));
        endInsertRows();
        if (first + count < names.size()) {
            QMetaObject::invokeMethod(
                this, [this, path, generation, names] { applyListing(path, generation, names); }, Qt::QueuedConnection);
            return;
        }
    }
    node->state = Node::Listed;
    if (names.isEmpty() && node != m_root.get()) {
        // It has no subfolders after all: its expander goes.
        const QModelIndex index = indexOf(node);
        emit dataChanged(index, index);
    }
    continueReveal();
}

void FolderTreeModel::reveal(const QString &path)
{
    m_revealing = QDir::cleanPath(path);
    continueReveal();
}

void FolderTreeModel::continueReveal()
{
    if (m_revealing.isEmpty() || m_root->path.isEmpty())
        return;
    const QString &root = m_root->path;
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    if (m_revealing.compare(root, fileNameCase()) != 0 && !m_revealing.startsWith(prefix, fileNameCase())) {
        m_revealing.clear(); // not below the root: never shown
        return;
    }
    Node *node = m_root.get();
    const QStringList names = m_revealing.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &name : names) {
        if (node->state == Node::Unlisted)
            startListing(node);
        if (node->state != Node::Listed)
            return; // goes on when the listing comes in
        Node *child = nodeAt(joinPath(node->path, name));
        if (!child) {
            // Left out of the listing (a hidden folder): it has a row now.
            const auto at = std::lower_bound(node->children.begin(), node->children.end(), name,
                [](const std::unique_ptr<Node> &c, const QString &n) { return before(c->name, n); });
            const int row = int(at - node->children.begin());
            beginInsertRows(indexOf(node), row, row);
            child = addChild(node, name, row);
            endInsertRows();
        }
        node = child;
    }
    // Told as asked for: where names match without regard to case, the
    // row's spelling may differ.
    const QString path = m_revealing;
    m_revealing.clear();
    emit revealed(path);
}

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    const Node *node = nodeOf(parent);
    if (column != 0 || row < 0 || size_t(row) >= node->children.size())
        return QModelIndex();
    return createIndex(row, column, node->children[size_t(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex &child) const
{
    if (!child.isValid())
        return QModelIndex();
    return indexOf(nodeOf(child)->parent);
}

int FolderTreeModel::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    return int(nodeOf(parent)->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant FolderTreeModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return QVariant();
    const Node *node = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
        return node->name;
    case Qt::DecorationRole:
        return m_icon;
    case Qt::ToolTipRole:
        return QDir::toNativeSeparators(node->path);
    default:
        return QVariant();
    }
}

bool FolderTreeModel::hasChildren(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return false;
    const Node *node = nodeOf(parent);
    // Until a folder has been read it may have subfolders.
    return node->state != Node::Listed || !node->children.empty();
}

bool FolderTreeModel::canFetchMore(const QModelIndex &parent) const
{
    return nodeOf(parent)->state == Node::Unlisted;
}

void FolderTreeModel::fetchMore(const QModelIndex &parent)
{
    Node *node = nodeOf(parent);
    if (node->state == Node::Unlisted)
        startListing(node);
}

} // namespace Tactiko
