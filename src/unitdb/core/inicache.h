// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>

#include <utility>

namespace Tactiko {

/// Process-wide access to INI files on disk, through a cache of parsed files.
///
/// Every read checks the file on disk (existence, size, modification time,
/// identity) and parses it afresh when it changed, so a file replaced by
/// another program or a copy is seen at once. Every write reaches the disk at
/// once through an atomic replace, unless a batch is open (see IniBatch).
///
/// Only regular files of at most MaxIniFileBytes are read, and only 8-bit
/// text: a file of another encoding (a byte-order mark, UTF-16) is refused,
/// reads as "" with an error and is never written, so it stays byte for byte.
/// The cache holds at most 64 MiB of parsed files beyond the two used last
/// (the one in use and the one before it, which stay however large).
namespace Ini {

    /// Reads a value; "" for a missing file, section or key. A file that exists
    /// but cannot be read also gives "" and sets `error` when given.
    QString read(const QString &filePath, const QString &section, const QString &key, QString *error = nullptr);

    /// Writes a value. Section names must not hold "]" or line breaks, keys not
    /// "=" or line breaks; line breaks inside a value become blanks, so a value
    /// can never add lines of its own. Returns false with a text naming the file
    /// and the reason when the file cannot be written (the file on disk is then
    /// unchanged), or when the section or key name is not allowed.
    bool write(const QString &filePath, const QString &section, const QString &key, const QString &value,
        QString *error = nullptr);

    /// Writes several keys of one section, in the order given, as one replacement
    /// of the file: all of them reach the disk together or the file stays as it
    /// was. Returns false with the first error text.
    bool writeKeys(const QString &filePath, const QString &section, const QList<std::pair<QString, QString>> &keyValues,
        QString *error = nullptr);

    /// Forgets every cached file (tests, and after bulk file operations).
    void clearCache();

} // namespace Ini

/// A batch scope for bulk work: while one is open (on any thread of the
/// process; scopes nest), writes change the cached files only and each touched
/// file is written once, atomically, when the outermost scope commits or ends.
/// Reads inside the batch see the pending writes. A file checked against the
/// disk once in the batch is not checked again until the batch ends. Before a
/// touched file is written it is checked once more: when another program has
/// replaced it since it was read, the batch's changes to it are dropped and
/// commit() fails with a text saying so. Writers of a data folder hold its
/// FolderLock around a batch, so that this does not happen among them.
class IniBatch
{
public:
    IniBatch();
    ~IniBatch();
    IniBatch(const IniBatch &) = delete;
    IniBatch &operator=(const IniBatch &) = delete;

    /// Ends the scope now and writes the touched files (outermost scope only).
    /// Returns false with the first error text when a file could not be
    /// written; the other files are still written.
    bool commit(QString *error = nullptr);

private:
    bool m_open = true;
};

/// The file/section/key/value accessor: set FilePath, Section and Key, then
/// read or write Value. Each property keeps its value until set again.
class IniAccessor
{
public:
    QString FilePath;
    QString Section;
    QString Key;

    QString value() const { return Ini::read(FilePath, Section, Key, nullptr); }
    bool setValue(const QString &value, QString *error = nullptr) const
    {
        return Ini::write(FilePath, Section, Key, value, error);
    }
};

} // namespace Tactiko
