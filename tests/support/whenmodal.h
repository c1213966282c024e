// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "support/windowtest.h"

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace TestSupport {

namespace Detail {

    // One look for the dialog: a timer of the test's scope, so that the looks end
    // with the test; the next look is armed only when this one finds no dialog.
    template <typename T> void lookForModal(std::function<void(T *)> act, const QString &awaited, int attemptsLeft)
    {
        QTimer::singleShot(0, testScope(), [act, awaited, attemptsLeft] {
            if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
                noteDialogServed(awaited);
                act(dialog);
            } else if (attemptsLeft > 0) {
                lookForModal<T>(act, awaited, attemptsLeft - 1);
            } else {
                noteDialogServed(awaited);
                qWarning("the expected dialog never came up");
            }
        });
    }

} // namespace Detail

/// Runs `act` on the modal dialog of type T as soon as it is the active modal
/// window; until then it looks again whenever the event loop runs. The looks
/// end with the test (WindowTest::cleanup), so that a dialog that never came
/// up is not answered in a later test. For GUI tests only (needs Qt Widgets).
template <typename T> void whenModal(std::function<void(T *)> act, int attemptsLeft = 100000)
{
    const QString awaited = QString::fromLatin1(T::staticMetaObject.className());
    noteAwaitedDialog(awaited);
    Detail::lookForModal<T>(act, awaited, attemptsLeft);
}

} // namespace TestSupport
