// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowtest.h"

#include "common/settings.h"
#include "common/widgets/filedialog.h"
#include "common/widgets/messagebox.h"
#include "unitdb/core/inifile.h"

#include <QFile>
#include <QObject>
#include <QStandardPaths>
#include <QStringList>

#include <utility>

namespace TestSupport {

namespace {

    // The pointer starts as null and lives across tests: testScope() makes the object and
    // cleanup() deletes it.
    QObject *&scope()
    {
        static QObject *object = nullptr;
        return object;
    }

    // There is one entry per whenModal call not yet served, and a class may appear more than once;
    // removeOne drops a single entry.
    QStringList &awaitedDialogs()
    {
        static QStringList classes;
        return classes;
    }

} // namespace

namespace WindowTest {

    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        Tactiko::MessageBox::setTestMode(true);
        Tactiko::FileDialog::setTestMode(true);
    }

    void init()
    {
        for (const QString &application :
            { Tactiko::Settings::executableApplication(), Tactiko::Settings::sharedApplication() })
            QFile::remove(Tactiko::Settings::storeFile(application));
        // The cache is emptied so that reads after the store files are removed come from disk.
        Tactiko::Ini::clearCache();
        // Turning test mode on empties the queues and the log.
        Tactiko::MessageBox::setTestMode(true);
        Tactiko::FileDialog::setTestMode(true);
    }

    void cleanup()
    {
        // Deleting the context object cancels every timer armed on it; resetting to null lets
        // testScope() make a fresh one in the next test.
        delete scope();
        scope() = nullptr;
        // The list is emptied before the warning, so the next test starts with nothing awaited.
        const QStringList awaited = std::exchange(awaitedDialogs(), {});
        if (!awaited.isEmpty())
            qWarning("awaited by the test but never came up: %s", qPrintable(awaited.join(QStringLiteral(", "))));
    }

} // namespace WindowTest

QObject *testScope()
{
    if (!scope())
        scope() = new QObject;
    return scope();
}

void noteAwaitedDialog(const QString &className)
{
    awaitedDialogs().append(className);
}

void noteDialogServed(const QString &className)
{
    awaitedDialogs().removeOne(className);
}

} // namespace TestSupport
