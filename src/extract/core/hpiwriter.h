// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <vector>

namespace Tactiko {

/// Builds game archives (HPI version 1), laid out the way the game's own
/// packers do: header, then each folder depth first (its
/// node, its entry list right after, then per entry its name followed by the
/// file record or the folder's whole subtree), then the file data in the same
/// order, then the 36-byte copyright trailer. Compressed files are cut into
/// 64 KiB chunks with exact chunk-table lengths and version 2 chunk headers;
/// no stored chunks are written. Archive scrambling is applied last.
///
/// Paths take "\" or "/" between names; folders on the way are created.
/// Every name must pass the checks the reader makes before it extracts (no
/// separators, no "." or "..", no control characters, nothing outside
/// Latin-1) unless allowUnsafeNames(true) was called, which tests use to
/// build hostile archives. Within one folder names must differ in more than
/// letter case unless allowCaseVariants(true) was called. add* return false
/// for a path they cannot add (a name taken or refused, a file where a folder
/// is needed) and leave the reason in error().
///
/// Archives to share are written with the defaults: key 0 (not scrambled)
/// and zlib chunks, which the game and every archive tool read.
class HpiWriter
{
public:
    enum Method : quint8 { Stored = 0, Lz77 = 1, Zlib = 2 };

    /// Where one entry landed in the last build(), for tests that damage an
    /// archive on purpose. Offsets are file offsets.
    struct Placement
    {
        quint32 entry = 0; // the 9-byte entry record in its folder's list
        quint32 name = 0; // the name's first byte
        quint32 node = 0; // a folder's node
        quint32 record = 0; // a file's 9-byte file record
        quint32 data = 0; // a file's data (chunk table, or the bytes of a stored file)
    };

    /// `key`: the header key; 0 leaves the archive unscrambled. Use 0 or 1 to
    /// 254 (the game reads 255 as 0).
    explicit HpiWriter(quint8 key = 0);

    void setKey(quint8 key) { m_key = key; }
    void setTrailer(const QByteArray &trailer) { m_trailer = trailer; }
    void allowCaseVariants(bool allow) { m_allowCaseVariants = allow; }
    void allowUnsafeNames(bool allow) { m_allowUnsafeNames = allow; }

    /// Why the last add* call returned false.
    QString error() const { return m_error; }
    /// Why `name` cannot be one name in an archive (longer than the reader
    /// takes, unsafe to extract, outside Latin-1); empty when it can.
    static QString nameProblem(const QString &name);

    bool addFolder(const QString &path);
    /// `scrambleChunks` sets chunk scrambling on every chunk of the file; it
    /// has no meaning for stored files.
    bool addFile(const QString &path, const QByteArray &contents, Method method = Zlib, bool scrambleChunks = true);
    /// Adds a file whose data is given as stored (before archive scrambling):
    /// a chunk table and chunks (see chunkedData), or a stored file's bytes;
    /// the file record gets `recordSize` and `recordMethod` as given.
    bool addRawFile(const QString &path, const QByteArray &data, quint32 recordSize, quint8 recordMethod);

    /// The whole archive.
    QByteArray build();
    /// Builds the archive and writes it to `path` atomically (the old file
    /// stays whole when the write fails). Returns false with a text naming
    /// the file and the reason.
    bool save(const QString &path, QString *error = nullptr);
    /// Where the entry `path` (as added) landed in the last build().
    Placement placement(const QString &path) const;

    // Building blocks, also for tests that assemble damaged data by hand.

    /// LZ77 payload of one block of at most 64 KiB.
    static QByteArray lz77Compress(const QByteArray &block);
    /// zlib payload (a complete zlib stream) of one block.
    static QByteArray zlibCompress(const QByteArray &block);
    /// One chunk: the 19-byte header and `payload`, chunk-scrambled when
    /// `scramble` is set, with the checksum of the bytes as stored.
    static QByteArray chunk(quint8 method, bool scramble, const QByteArray &payload, quint32 unpackedSize);
    /// A chunked file's data: the table of chunk lengths, then the chunks.
    static QByteArray chunkedData(const QList<QByteArray> &chunks);
    /// Applies (or undoes) archive scrambling with `key` to bytes [begin, end)
    /// of an archive.
    static void scramble(QByteArray &archive, quint8 key, qsizetype begin, qsizetype end);

private:
    struct Node
    {
        QString name;
        bool folder = true;
        QList<int> children;
        QByteArray data; // a file's stored data
        quint32 size = 0;
        quint8 method = 0;
    };

    int folderFor(const QStringList &names);
    int child(int folder, const QString &name) const;
    bool nameTaken(int folder, const QString &name) const;
    bool nameRefused(const QString &name);
    bool addNode(const QString &path, Node node);

    quint8 m_key;
    QByteArray m_trailer;
    bool m_allowCaseVariants = false;
    bool m_allowUnsafeNames = false;
    QString m_error;
    std::vector<Node> m_nodes; // [0] is the root
    QHash<QString, Placement> m_placements;
};

} // namespace Tactiko
