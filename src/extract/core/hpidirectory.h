// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "hpiarchive.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

namespace Tactiko {

/// Reads the directory block (already unscrambled, addressed by file offset)
/// into entries, checking every offset before it is used.
class HpiDirectoryWalk
{
public:
    HpiDirectoryWalk(const QByteArray &block, quint32 start, qint64 fileSize)
        : m_block(block)
        , m_start(start)
        , m_end(start + quint32(block.size()))
        , m_fileSize(fileSize)
    { }

    bool run(QString *error)
    {
        if (walk(m_start, QString(), 0))
            return true;
        *error = m_error;
        return false;
    }

    QList<HpiEntry> entries;
    // every entry left out (its path, the reason and its kind), and every
    // name that repeats another of its folder but for case
    QList<HpiRefusal> refused;
    QList<std::pair<QString, QString>> caseTwins;

private:
    bool inside(quint64 offset, quint64 length) const { return offset >= m_start && offset + length <= m_end; }
    const uchar *at(quint32 offset) const
    {
        return reinterpret_cast<const uchar *>(m_block.constData()) + (offset - m_start);
    }

    bool fail(const QString &what)
    {
        m_error = QStringLiteral("the directory is damaged: ") + what;
        return false;
    }

    static QString folderName(const QString &path)
    {
        return path.isEmpty() ? QStringLiteral("the root folder") : QStringLiteral("the folder \"%1\"").arg(path);
    }

    bool walk(quint32 node, const QString &prefix, int depth);

    const QByteArray &m_block;
    quint32 m_start;
    quint32 m_end;
    qint64 m_fileSize;
    QSet<quint32> m_visited;
    quint64 m_total = 0;
    QString m_error;
};

} // namespace Tactiko
