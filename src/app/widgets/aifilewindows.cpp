// SPDX-License-Identifier: GPL-3.0-or-later

#include "aifilewindows.h"

#include "aiscript/core/aifileeditor.h"
#include "aiscript/widgets/aifilechooser.h"
#include "aiscript/widgets/aifilewindow.h"
#include "app/core/exportsettings.h"
#include "common/settings.h"
#include "common/widgets/messagebox.h"
#include "extract/core/extraction.h"
#include "mainwindow.h"
#include "maps/core/mapscan.h"
#include "shell.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QPointer>

namespace Tactiko {

namespace {

    // The register of the windows openAiFile made: a QPointer turns null once its window is
    // deleted on close, and each call drops those entries first, so callers only get live windows,
    // though some may be hidden.
    QList<QPointer<AiFileWindow>> &openWindows()
    {
        static QList<QPointer<AiFileWindow>> windows;
        windows.removeAll(nullptr);
        return windows;
    }

    // The game folder the extraction window remembers, else the usual place
    // of the game when it is there (as the Maps window starts).
    QString gameFolder()
    {
        // The stored folder may hold native separators. When it is empty or no longer a directory,
        // the proposal from the usual install places is used instead.
        QString folder = QDir::fromNativeSeparators(Settings::get(Settings::Key::PreferencesTADir));
        if (!QFileInfo(folder).isDir()) {
            const QString usual
                = proposeGameFolder(usualGameFolders(QDir::homePath(), qEnvironmentVariable("WINEPREFIX")));
            folder = usual;
        }
        // An empty string when neither the stored nor the proposed folder is a directory.
        return QFileInfo(folder).isDir() ? folder : QString();
    }

    // Handed to the chooser as a function, so it can list any folder. Each found copy keeps the
    // folder it came from, and the scan's problems are passed out only when `problems` is given.
    QList<AiFileSource> listAiFiles(const QString &folder, QStringList *problems)
    {
        const MapScan scan = scanAiFiles(folder);
        if (problems)
            *problems = scan.problems;
        QList<AiFileSource> files;
        for (const AiFileCopy &copy : scan.aiFiles)
            files.append({ copy.path, copy.entry, folder, copy.wins });
        return files;
    }

    bool sameFile(const AiFileSource &a, const AiFileSource &b)
    {
        // The paths are compared as QFileInfo, not as strings, and the entry must match too, so
        // two files inside one archive stay apart.
        return QFileInfo(a.path) == QFileInfo(b.path) && a.entry == b.entry;
    }

} // namespace

void openAiFile(MainWindow &window)
{
    AiFileChooserDialog chooser(gameFolder(), &listAiFiles, &window);
    const std::optional<AiFileSource> chosen = chooser.choose();
    if (!chosen)
        return;
    // Only visible windows are matched, so a chosen file that is open already is brought forward
    // and not read a second time.
    for (AiFileWindow *open : aiFileWindows()) {
        if (sameFile(open->source(), *chosen)) {
            open->show();
            open->raise();
            open->activateWindow();
            return;
        }
    }
    QByteArray bytes;
    QString error;
    if (!readAiFileSource(*chosen, &bytes, &error)) {
        MessageBox::warning(&window, error);
        return;
    }
    Shell &shell = window.shell();
    // The wait cursor covers building the distinct unit list and the window, and is restored
    // before the window shows.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QList<GameUnit> units = distinctGameUnits(gameUnits(shell.table()));
    // The window has no parent: it does not die with the main window and deletes itself when
    // closed.
    auto *aiWindow = new AiFileWindow(*chosen, bytes, units);
    QApplication::restoreOverrideCursor();
    aiWindow->setAttribute(Qt::WA_DeleteOnClose);
    // The shell and its unit table outlive every main window.
    aiWindow->setWorkingValues([&shell] { return shell.table(); }, compareSettings);
    openWindows().append(aiWindow);
    aiWindow->show();
    aiWindow->raise();
    aiWindow->activateWindow();
}

QList<AiFileWindow *> aiFileWindows()
{
    QList<AiFileWindow *> windows;
    for (const QPointer<AiFileWindow> &w : std::as_const(openWindows())) {
        if (w && w->isVisible())
            windows.append(w);
    }
    return windows;
}

bool closeAiFileWindows()
{
    // The loop runs over a snapshot, so windows deleted as they close do not disturb it. It stops
    // at the first window that stays open, and the windows closed before it stay closed.
    for (AiFileWindow *w : aiFileWindows()) {
        w->raise();
        if (!w->close())
            return false;
    }
    return true;
}

} // namespace Tactiko
