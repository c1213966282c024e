// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

namespace Tactiko::MessageBox {

/// The title of a message box that names none.
QString programTitle();

/// Message boxes of the program. In normal use they show a modal box; under
/// test they answer from a queue instead (see setTestMode), so tests never
/// wait on a box.
/// The buttons Save, Discard and Cancel carry Alt letters, as Yes and No do.
QMessageBox::StandardButton question(QWidget *parent, const QString &text, const QString &title = programTitle(),
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No,
    QMessageBox::StandardButton defaultButton = QMessageBox::Yes);
/// The question before unsaved work is closed or left behind: Save (the
/// default), Discard or Cancel. Runs `save` on Save. Returns whether the
/// caller may go on: on Discard, and on Save when `save` succeeded; never on
/// Cancel or any other answer.
bool maySaveFirst(QWidget *parent, const QString &text, const std::function<bool()> &save);

void information(QWidget *parent, const QString &text, const QString &title = programTitle());
void warning(QWidget *parent, const QString &text, const QString &title = programTitle());
void critical(QWidget *parent, const QString &text, const QString &title = programTitle());

/// An information box whose `details`, a long list, show in a scrollable area
/// under a "Show Details..." button; empty details show none. Under test it
/// is logged as "title|text" like the others, and its details are kept for
/// takeDetails().
void information(QWidget *parent, const QString &text, const QString &title, const QString &details);

/// A text-entry box; returns the text, or "" when cancelled. Under test it
/// takes the next queued text ("" when none).
QString inputText(QWidget *parent, const QString &prompt, const QString &title);
void queueInput(const QString &text);

/// Test hooks. In test mode no box is shown: each box takes the next queued
/// answer (or its default button when the queue is empty) and is logged as
/// "title|text".
void setTestMode(bool on);
void queueAnswer(QMessageBox::StandardButton answer);
QStringList takeLog();
/// The details of the boxes shown in test mode since the last call, in order.
QStringList takeDetails();

} // namespace Tactiko::MessageBox
