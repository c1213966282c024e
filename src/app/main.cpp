// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/cli.h"
#include "app/core/demo.h"
#include "app/widgets/mainwindow.h"
#include "app/widgets/shell.h"
#include "common/datafolder.h"
#include "common/settings.h"
#include "common/widgets/messagebox.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>

#include <cstdio>

#ifdef Q_OS_WIN
#include <fcntl.h>
#include <io.h>
#include <windows.h>
// The Windows header names its message box function through a macro, which
// would rename our MessageBox wrapper.
#undef MessageBox
#endif

namespace {

QStringList rawArguments(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    return args;
}

// On Windows the program is a GUI program, started without a console. A
// command run from a console prints into it after attaching; output that
// already goes elsewhere (a pipe, a file) stays there. Standard output is
// binary, so that a file's own CR LF line ends reach it unchanged.
void prepareCommandLineOutput()
{
#ifdef Q_OS_WIN
    auto has = [](DWORD which) {
        const HANDLE handle = GetStdHandle(which);
        return handle != nullptr && handle != INVALID_HANDLE_VALUE;
    };
    const bool hasOut = has(STD_OUTPUT_HANDLE);
    const bool hasErr = has(STD_ERROR_HANDLE);
    if ((!hasOut || !hasErr) && AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (!hasOut && !std::freopen("CONOUT$", "w", stdout))
            return;
        if (!hasErr && !std::freopen("CONOUT$", "w", stderr))
            return;
    }
    _setmode(_fileno(stdout), _O_BINARY);
#endif
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication::setApplicationName(QStringLiteral("tactiko"));
    QCoreApplication::setApplicationVersion(QStringLiteral("2.5a"));

    if (Tactiko::Cli::wantsCommandLine(rawArguments(argc, argv))) {
        prepareCommandLineOutput();
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        QTextStream err(stderr);
        return Tactiko::Cli::run(QCoreApplication::arguments(), out, err);
    }

    // The demo keeps its settings apart from the user's own: it runs with a
    // configuration folder of its own, set before anything reads a setting
    // (the environment for Qt's own, where it reads it; the store's folder for
    // ours, on every system).
    const bool demo = rawArguments(argc, argv).contains(QStringLiteral("--demo"));
    const QString demoRoot
        = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tactiko-demo");
    if (demo) {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(demoRoot + QStringLiteral("/config")));
        Tactiko::Settings::setStoreFolder(demoRoot + QStringLiteral("/config"));
    }

    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption dataDirOption(
        QStringLiteral("data-dir"), QStringLiteral("The data folder."), QStringLiteral("DIR"));
    const QCommandLineOption demoOption(
        QStringLiteral("demo"), QStringLiteral("Start on a fresh demo unit set of its own."));
    parser.addOption(dataDirOption);
    parser.addOption(demoOption);
    parser.process(app);

    Tactiko::DataFolder data(Tactiko::DataFolder::locate(parser.value(dataDirOption)));
    QString error;
    if (demo) {
        QFile archive(QStringLiteral(":/demo/totala1.hpi"));
        archive.open(QIODevice::ReadOnly);
        data = Tactiko::prepareDemo(demoRoot, archive.readAll(), &error);
    }
    if (!data.isValid() || !data.ensureExists(&error)) {
        QTextStream(stderr) << "tactiko: " << error << Qt::endl;
        return 1;
    }
    // A settings store that is no file could not keep a setting; the window
    // does not start on it.
    for (const QString &application :
        { Tactiko::Settings::executableApplication(), Tactiko::Settings::sharedApplication() }) {
        const QString problem = Tactiko::Settings::storeProblem(application);
        if (!problem.isEmpty()) {
            QTextStream(stderr) << "tactiko: " << problem << Qt::endl;
            Tactiko::MessageBox::critical(nullptr, problem);
            return 1;
        }
    }
    // The main window closes and comes back on a restart: the program ends
    // only when the shell says so.
    QApplication::setQuitOnLastWindowClosed(false);
    Tactiko::Shell shell(data);
    QObject::connect(&shell, &Tactiko::Shell::quitRequested, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    shell.useStandardDialogs();
    shell.start();
    return app.exec();
}
