#pragma once

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace TestSupport {

/// Runs `act` on the modal dialog of type T as soon as it is the active modal
/// window; until then it looks again whenever the event loop runs. For GUI
/// tests only (needs Qt Widgets).
template <typename T>
void whenModal(std::function<void(T *)> act, int attemptsLeft = 100000)
{
    QTimer::singleShot(0, [act, attemptsLeft] {
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget()))
            act(dialog);
        else if (attemptsLeft > 0)
            whenModal<T>(act, attemptsLeft - 1);
        else
            qWarning("the expected dialog never came up");
    });
}

} // namespace TestSupport
