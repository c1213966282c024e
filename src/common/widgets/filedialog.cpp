// SPDX-License-Identifier: GPL-3.0-or-later
#include "filedialog.h"

#include <QDir>
#include <QFileDialog>

namespace Tactiko::FileDialog {

namespace {

// Test-mode state shared by the three dialog functions through testState(). setTestMode replaces
// it wholesale, so queued answers and log entries never carry over from one test to the next.
struct TestState
{
    bool on = false;
    QStringList answers;
    QStringList log;
};

TestState &testState()
{
    static TestState state;
    return state;
}

bool answerFromTest(const QString &title, const QString &folder, const QString &filter, QString *answer)
{
    TestState &t = testState();
    if (!t.on)
        return false;
    t.log.append(title + QLatin1Char('|') + folder + QLatin1Char('|') + filter);
    *answer = t.answers.isEmpty() ? QString() : t.answers.takeFirst();
    return true;
}

} // namespace

QString toQtFilter(const QString &pipeFilter)
{
    const QStringList parts = pipeFilter.split(QLatin1Char('|'));
    QStringList filters;
    // Parts are read two at a time, so a trailing description without a pattern is dropped. For
    // example, "Text|*.txt|Lone" gives one filter.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts[i];
        // Semicolon-separated patterns become space-separated. A description without "(" gets the
        // pattern appended, so "Text|*.txt;*.tdf" becomes "Text (*.txt *.tdf)".
        const QString pattern = QString(parts[i + 1]).replace(QLatin1Char(';'), QLatin1Char(' '));
        if (!description.contains(QLatin1Char('(')))
            description += QStringLiteral(" (%1)").arg(pattern);
        filters.append(description);
    }
    return filters.join(QLatin1String(";;"));
}

QString getOpenFileName(QWidget *parent, const QString &title, const QString &folder, const QString &filter)
{
    QString answer;
    if (answerFromTest(title, folder, filter, &answer))
        return answer;
    return QFileDialog::getOpenFileName(parent, title, folder, toQtFilter(filter));
}

QString getSaveFileName(QWidget *parent, const QString &title, const QString &folder, const QString &filter,
                        const QString &defaultSuffix, const QString &fileName)
{
    QString answer;
    if (answerFromTest(title, folder, filter, &answer))
        return answer;
    // A dialog object is used here rather than the static helper, so that the default suffix and a
    // preselected file name can be set.
    QFileDialog dialog(parent, title, folder, toQtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(defaultSuffix);
    if (!fileName.isEmpty())
        dialog.selectFile(fileName);
    // An accepted dialog with no selected file is treated like a cancel.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString getExistingDirectory(QWidget *parent, const QString &title, const QString &folder)
{
    QString answer;
    // A folder chooser passes an empty filter, so its log entry reads "title|folder|".
    if (answerFromTest(title, folder, QString(), &answer))
        return answer;
    return QFileDialog::getExistingDirectory(parent, title, folder);
}

void setTestMode(bool on)
{
    // Assigning a fresh state clears the queue and the log before the flag is set, and does so
    // also when switching test mode off.
    testState() = TestState();
    testState().on = on;
}

void queueFileName(const QString &path)
{
    testState().answers.append(path);
}

QStringList takeLog()
{
    QStringList log;
    // Swapping hands the log to the caller and leaves it empty, so each call returns only the
    // entries made since the previous call.
    log.swap(testState().log);
    return log;
}

} // namespace Tactiko::FileDialog
