// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

namespace Tactiko {

/// Upper bounds of the game's text definition files (".ota", ".tdf") this
/// program reads; real files stay far below them.
namespace Tdf {
    inline constexpr qint64 kMaxFileBytes = qint64(4) << 20; // a map's .ota is a few KiB
    inline constexpr int kMaxDepth = 32; // blocks inside blocks; maps use four
    inline constexpr int kMaxEntries = 100000; // blocks and values together
} // namespace Tdf

/// One "[Name] { ... }" block of a text definition file: its values and the
/// blocks inside it, each in file order. The file itself is the root block,
/// whose name is empty.
struct TdfSection
{
    QString name; // as written, blanks around it dropped
    int line = 0; // of the header, from 1; 0 for the root
    QList<std::pair<QString, QString>> values; // key and value, as written, blanks around them dropped
    QList<TdfSection> sections;

    /// The value of `key`, matched without regard to case as the game
    /// matches it; with duplicates the first counts. A null string when the
    /// block has no such key.
    QString value(QStringView key) const;
    bool hasValue(QStringView key) const;
    /// The first block inside this one named `name` (any letter case), or
    /// null.
    const TdfSection *section(QStringView name) const;
};

/// Reads the game's text definition syntax: "[Name]" headers each followed
/// by a "{ }" block, blocks nested to any depth (up to Tdf::kMaxDepth),
/// "key=value;" entries (several may share a line; a value ends at ";", at
/// the end of its line or at the "}" that closes its block), "//" comments
/// to the end of the line and "/* */" comments anywhere. Text that is no
/// entry (a line without "=") is passed over, as the game passes it over.
/// The bytes are 8-bit text (Latin-1).
///
/// Fails, with a text naming `fileName`, the line and the reason, for a file
/// larger than Tdf::kMaxFileBytes, a header without its "]" or its "{", a "}"
/// that closes no block, a block or a "/*" comment left open at the end,
/// blocks nested deeper than Tdf::kMaxDepth, or more than Tdf::kMaxEntries
/// blocks and values. `root` is only set on success.
bool parseTdf(const QByteArray &bytes, const QString &fileName, TdfSection *root, QString *error = nullptr);

/// Reads and parses the file `path` (a regular file of at most
/// Tdf::kMaxFileBytes).
bool readTdfFile(const QString &path, TdfSection *root, QString *error = nullptr);

} // namespace Tactiko
