// SPDX-License-Identifier: GPL-3.0-or-later
#include "undohistorywindow.h"

#include "common/widgets/messagebox.h"
#include "editor/core/undohistory.h"

#include <QPushButton>
#include <QUndoView>
#include <QVBoxLayout>

namespace Tactiko {

QWidget *createUndoHistoryWindow(UndoHistory *history, QWidget *parent)
{
    // Qt::Window makes it a separate top-level window even with a parent, and it is still deleted
    // along with that parent.
    auto *window = new QWidget(parent, Qt::Window);
    window->setObjectName(QStringLiteral("UndoHistoryWindow"));
    window->setWindowTitle(QStringLiteral("Undo History"));
    // It deletes itself when closed, so the caller need not keep the returned pointer.
    window->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(window);
    // QUndoView lists the stack's commands under an empty-state entry; clicking an entry undoes or
    // redoes the steps up to it.
    auto *view = new QUndoView(history->stack(), window);
    view->setObjectName(QStringLiteral("UndoView"));
    view->setEmptyLabel(QStringLiteral("<as the program started>"));
    layout->addWidget(view);
    auto *clear = new QPushButton(QStringLiteral("&Clear History"), window);
    clear->setObjectName(QStringLiteral("ClearHistory"));
    layout->addWidget(clear, 0, Qt::AlignRight);
    // Clear asks first; No leaves every step in the history.
    QObject::connect(clear, &QPushButton::clicked, window, [history, window] {
        if (MessageBox::question(window,
                QStringLiteral("Forget every step of the history? The values stay as they "
                               "are; the steps can no longer be undone."))
            == QMessageBox::Yes)
            history->clear();
    });
    window->resize(360, 420);
    return window;
}

} // namespace Tactiko
