// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QWidget;

namespace Tactiko {

class UndoHistory;

/// "Undo History": a window of its own over `parent` listing the steps of
/// `history`, with a button that forgets them. It deletes itself on close.
QWidget *createUndoHistoryWindow(UndoHistory *history, QWidget *parent);

} // namespace Tactiko
