// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace Tactiko::FileDialog {

/// Converts a filter of the form "Text (*.txt)|*.txt" (description and
/// pattern pairs separated by "|") into the form the file dialog takes.
QString toQtFilter(const QString &pipeFilter);

/// Open and save dialogs. They return the chosen path, or "" when cancelled.
/// `filter` uses the "description|pattern" form. A save dialog adds
/// `defaultSuffix` to a name typed without one.
QString getOpenFileName(QWidget *parent, const QString &title, const QString &folder, const QString &filter);
QString getSaveFileName(QWidget *parent, const QString &title, const QString &folder, const QString &filter,
                        const QString &defaultSuffix, const QString &fileName = QString());

/// A folder chooser; returns the folder, or "" when cancelled.
QString getExistingDirectory(QWidget *parent, const QString &title, const QString &folder);

/// Test hooks: in test mode no dialog is shown; each dialog returns the next
/// queued path ("" when none: cancelled) and is logged as "title|folder|filter".
void setTestMode(bool on);
void queueFileName(const QString &path);
QStringList takeLog();

} // namespace Tactiko::FileDialog
