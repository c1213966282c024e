// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Tactiko;

// The test functions run in the order they are declared and share the on-disk stores. As a result,
// ShowLoad still reads "0" after namesMatchWithoutCase, and the store-file check relies on the
// writes of the earlier tests having created the shared file.
class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // Qt's test mode makes writableLocation return test-only folders, so the real user
        // configuration is never read or written here.
        QStandardPaths::setTestModeEnabled(true);
        // Both stores are deleted first so that defaultsWhenUnset sees nothing left over from an
        // earlier run.
        QFile::remove(Settings::storeFile(Settings::executableApplication()));
        QFile::remove(Settings::storeFile(Settings::sharedApplication()));
    }

    void defaultsWhenUnset()
    {
        // A key that was never written reads as its built-in default through the Key form.
        QCOMPARE(Settings::get(Settings::Key::ShowLoad), QStringLiteral("1"));
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QString());
        QCOMPARE(Settings::get(Settings::Key::DifficultyMedium), QStringLiteral("75"));
        QCOMPARE(Settings::get(Settings::Key::PreferencesTADir), QStringLiteral("C:\\"));
        // The same setting read by its three names gets no default, only an empty string.
        QCOMPARE(Settings::get(QStringLiteral("tactiko"), QStringLiteral("settings"), QStringLiteral("ShowLoad")),
                 QString());
    }

    void namesMatchWithoutCase()
    {
        // A lower-case name written through the three-name form is read back through the Key, so
        // the application, section and name all match regardless of case.
        Settings::set(QStringLiteral("tactiko"), QStringLiteral("settings"), QStringLiteral("showload"), QStringLiteral("0"));
        QCOMPARE(Settings::get(Settings::Key::ShowLoad), QStringLiteral("0"));
        Settings::set(Settings::Key::ShowOnStart, QStringLiteral("0"));
        QCOMPARE(Settings::get(QStringLiteral("TACTIKO"), QStringLiteral("Settings"), QStringLiteral("ShowOnStart")),
                 QStringLiteral("0"));
        // UnitMaxLimit lives under the application "ta tactiko 2.0", section "unitmax", name
        // "Limit".
        Settings::set(QStringLiteral("ta tactiko 2.0"), QStringLiteral("unitmax"), QStringLiteral("LIMIT"), QStringLiteral("80"));
        QCOMPARE(Settings::get(Settings::Key::UnitMaxLimit), QStringLiteral("80"));
    }

    void valuesKeptAsTyped()
    {
        // Backslashes, a slash, ';' and '=' must all come back unchanged.
        const QString path = QStringLiteral("C:\\Games\\Total Annihilation/x;y=z");
        Settings::set(Settings::Key::PreferencesTADir, path);
        QCOMPARE(Settings::get(Settings::Key::PreferencesTADir), path);
        // An explicitly written empty value reads back as empty.
        Settings::set(Settings::Key::LastProfile, QString());
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QString());
        // A name with separators stays one key.
        Settings::set(QStringLiteral("tactiko"), QStringLiteral("a/b"), QStringLiteral("c\\d"), QStringLiteral("v"));
        QCOMPARE(Settings::get(QStringLiteral("tactiko"), QStringLiteral("A/B"), QStringLiteral("C\\D")), QStringLiteral("v"));
        // "a/b"+"c\d" and "a"+"b/c" are different keys, because separators never split a name.
        QCOMPARE(Settings::get(QStringLiteral("tactiko"), QStringLiteral("a"), QStringLiteral("b/c")), QString());
    }

    void storesLiveInTheUserConfigFolder()
    {
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QVERIFY(Settings::storeFile(Settings::sharedApplication()).startsWith(config));
        QVERIFY(QFile::exists(Settings::storeFile(Settings::sharedApplication())));
    }

    // A store folder of its own (the demo's) takes every write and read, on
    // every system, and leaves the user's settings alone; "" goes back to the
    // per-user configuration folder.
    void storeFolderOfItsOwn()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QDir users = QFileInfo(Settings::storeFile(Settings::executableApplication())).dir();
        users.cdUp();
        QVERIFY(Settings::set(Settings::Key::LastProfile, QStringLiteral("user's")));

        Settings::setStoreFolder(dir.path());
        QCOMPARE(QDir::cleanPath(Settings::storeFile(Settings::executableApplication())),
            dir.path() + QStringLiteral("/tactiko/tactiko.ini"));
        // The fresh folder holds no store, so the value written just before does not show through.
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QString());
        QVERIFY(Settings::set(Settings::Key::LastProfile, QStringLiteral("demo's")));
        QVERIFY(QFile::exists(dir.path() + QStringLiteral("/tactiko/tactiko.ini")));
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QStringLiteral("demo's"));

        Settings::setStoreFolder(QString());
        const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QCOMPARE(
            Settings::storeFile(Settings::executableApplication()), config + QStringLiteral("/tactiko/tactiko.ini"));
        // Naming the user's folder explicitly reads the same store as the default, so the value
        // written before the switch comes back.
        Settings::setStoreFolder(users.path());
        QCOMPARE(Settings::get(Settings::Key::LastProfile), QStringLiteral("user's"));
    }
};

// The test uses QCoreApplication and needs no widgets.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
