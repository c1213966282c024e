#include "shell.h"

#include "common/settings.h"
#include "extract/widgets/unitextractdialog.h"
#include "mainwindow.h"
#include "profiles/widgets/startupchooserdialog.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>

namespace Tactiko {

Shell::Shell(const DataFolder &data, QObject *parent)
    : QObject(parent)
    , m_data(data)
{
}

Shell::~Shell()
{
    delete m_window;
}

void Shell::useStandardDialogs()
{
    m_hooks.startupChooser = [this](MainWindow &window) {
        StartupChooserDialog chooser(m_data, &window);
        return chooser.choose() == StartupChooserDialog::Continue;
    };
    m_hooks.aiProperties = [this](MainWindow &window) { window.showAiProperties(true); };
    m_hooks.unitExtraction = [this](MainWindow &window) { showUnitExtraction(&window, m_data, [this] { restart(); }); };
}

void Shell::start()
{
    m_window = new MainWindow(*this);
    m_window->startUp();
    emit mainWindowStarted(m_window);
}

void Shell::restart()
{
    if (m_restartPending)
        return;
    m_restartPending = true;
    QTimer::singleShot(0, this, &Shell::doRestart);
}

void Shell::doRestart()
{
    m_restartPending = false;
    // Close whatever dialog is still open over the old window.
    const auto topLevels = QApplication::topLevelWidgets();
    for (QWidget *w : topLevels) {
        if (auto *dialog = qobject_cast<QDialog *>(w); dialog && dialog->isVisible())
            dialog->reject();
    }
    if (MainWindow *old = m_window) {
        old->UnloadMe = false;
        old->close();
        old->deleteLater();
        m_window = nullptr;
    }
    start();
}

void Shell::exitProgram(bool writeShowLoad)
{
    if (m_window && m_window->isVisible() && !m_window->maySaveBeforeExit())
        return;
    if (m_window) {
        m_window->releaseForExit();
        if (writeShowLoad)
            Settings::set(Settings::Key::ShowLoad, QStringLiteral("1"));
        m_window->UnloadMe = false; // closing must not report a second time
        m_window->close();
    }
    emit quitRequested();
}

} // namespace Tactiko
