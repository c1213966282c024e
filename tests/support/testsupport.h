// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <memory>

class QAbstractItemModel;

namespace TestSupport {

/// Writes bytes to a file, creating folders; fails the test on error.
void writeFile(const QString &path, const QByteArray &bytes);
/// Reads a whole file; an empty array when it cannot be read.
QByteArray readFile(const QString &path);

/// The text of a unit file in the game's syntax, CR LF line ends. Empty
/// arguments leave their line out.
QByteArray unitFileText(const QString &unitName, const QString &name, const QString &side, const QString &tedClass,
    const QString &description = QString());

/// Copies every file below `from` to the same place below `to`.
void copyTree(const QString &from, const QString &to);

/// The folder of the shared fixtures beside the project, or "" when absent.
QString sharedDir();

/// A new temporary folder, removed with the object; fails the running test
/// when none can be made (called from init(), the test then does not run).
std::unique_ptr<QTemporaryDir> temporaryFolder();

/// Runs QAbstractItemModelTester on `model` for as long as the model lives;
/// a fault it finds fails the running test. Without `fetchMore` the tester
/// looks only at the rows the model has, for a model that would otherwise
/// read on and on (the file system's).
void testModel(QAbstractItemModel *model, bool fetchMore = true);

} // namespace TestSupport
