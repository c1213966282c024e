// SPDX-License-Identifier: GPL-3.0-or-later
#include "messagebox.h"

#include <QAbstractButton>
#include <QInputDialog>
#include <QList>

namespace Tactiko::MessageBox {

namespace {

// One state serves every box kind. Answers feed show(), inputs feed inputText(), and details
// collect from the detailed information box. setTestMode replaces all of it.
struct TestState
{
    bool on = false;
    QList<QMessageBox::StandardButton> answers;
    QStringList inputs;
    QStringList log;
    QStringList details;
};

TestState &testState()
{
    static TestState state;
    return state;
}

QMessageBox::StandardButton show(QWidget *parent, QMessageBox::Icon icon, const QString &title, const QString &text,
                                 QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    TestState &t = testState();
    if (t.on) {
        t.log.append(title + QLatin1Char('|') + text);
        // With no queued answer the box resolves to its default button. So under test,
        // maySaveFirst picks Save and runs `save` unless another answer was queued.
        return t.answers.isEmpty() ? defaultButton : t.answers.takeFirst();
    }
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    // Yes and No come with Alt letters; these buttons get theirs here.
    const std::pair<QMessageBox::StandardButton, const char *> mnemonics[] = {
        { QMessageBox::Save, "&Save" },
        { QMessageBox::Discard, "&Discard" },
        { QMessageBox::Cancel, "&Cancel" },
    };
    // Captions change only for buttons this box has; box.button gives null for the others, which
    // are skipped.
    for (const auto &[button, caption] : mnemonics) {
        if (QAbstractButton *b = box.button(button))
            b->setText(QString::fromLatin1(caption));
    }
    // exec returns the value of the clicked standard button, cast back to the enum for the
    // callers' comparisons.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

} // namespace

QString programTitle()
{
    return QStringLiteral("Total Annihilation Tactiko");
}

QMessageBox::StandardButton question(QWidget *parent, const QString &text, const QString &title,
                                     QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    return show(parent, QMessageBox::Question, title, text, buttons, defaultButton);
}

bool maySaveFirst(QWidget *parent, const QString &text, const std::function<bool()> &save)
{
    // Save is the default button, so Enter, or an empty test queue, chooses saving. The caller may
    // go on only if save() reports success.
    switch (question(parent, text, programTitle(), QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
        QMessageBox::Save)) {
    case QMessageBox::Save:
        return save();
    case QMessageBox::Discard:
        return true;
    // Cancel and any other returned button land here, so the caller stops.
    default:
        return false;
    }
}

void information(QWidget *parent, const QString &text, const QString &title)
{
    // Callers ignore the result. Under test, though, these Ok-only boxes still consume a queued
    // answer, which can shift the answers meant for a later question.
    show(parent, QMessageBox::Information, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void warning(QWidget *parent, const QString &text, const QString &title)
{
    show(parent, QMessageBox::Warning, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void critical(QWidget *parent, const QString &text, const QString &title)
{
    show(parent, QMessageBox::Critical, title, text, QMessageBox::Ok, QMessageBox::Ok);
}

void information(QWidget *parent, const QString &text, const QString &title, const QString &details)
{
    // This box does not go through show(). Under test it consumes no queued answer and keeps its
    // details in their own list, so log lines stay in the "title|text" form.
    TestState &t = testState();
    if (t.on) {
        t.log.append(title + QLatin1Char('|') + text);
        t.details.append(details);
        return;
    }
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, parent);
    box.setDetailedText(details);
    box.exec();
}

QString inputText(QWidget *parent, const QString &prompt, const QString &title)
{
    TestState &t = testState();
    if (t.on) {
        t.log.append(title + QLatin1Char('|') + prompt);
        // Text entries draw from their own queue, separate from the button answers, so queued text
        // never answers a question box.
        return t.inputs.isEmpty() ? QString() : t.inputs.takeFirst();
    }
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, prompt, QLineEdit::Normal, QString(), &ok);
    // The text of a cancelled dialog is discarded, so a cancel and an empty entry both give "".
    return ok ? text : QString();
}

void queueInput(const QString &text)
{
    testState().inputs.append(text);
}

void setTestMode(bool on)
{
    // Resets the answer and input queues, the log and the details all together.
    testState() = TestState();
    testState().on = on;
}

void queueAnswer(QMessageBox::StandardButton answer)
{
    testState().answers.append(answer);
}

QStringList takeLog()
{
    QStringList log;
    log.swap(testState().log);
    return log;
}

QStringList takeDetails()
{
    QStringList details;
    // Swapping leaves the details empty, so each call returns only what came since the previous
    // call.
    details.swap(testState().details);
    return details;
}

} // namespace Tactiko::MessageBox
