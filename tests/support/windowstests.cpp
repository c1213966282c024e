// SPDX-License-Identifier: GPL-3.0-or-later
// Linked into every test program on Windows; runs before main(). It does what
// the test harness does elsewhere through the environment (a folder of the
// program's own as HOME, the offscreen platform), which a program run under
// Wine does not see:
// - Qt's test mode: the per-user folders are the tests' own, never the user's;
//   the settings store is a folder of this program's own below them, so that
//   test programs do not see each other's settings;
// - the offscreen platform, so that no window shows;
// - the test log on standard output even without a console (Qt would send it
//   to the debugger's output instead).
#include "common/settings.h"

#include <QStandardPaths>
#include <QtGlobal>

namespace {

struct WindowsTestSetUp
{
    WindowsTestSetUp()
    {
        QStandardPaths::setTestModeEnabled(true);
        Tactiko::Settings::setStoreFolder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
            + QStringLiteral("/" TACTIKO_TEST_NAME));
        if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_FORCE_STDERR_LOGGING", "1");
    }
};

const WindowsTestSetUp setUp;

} // namespace
