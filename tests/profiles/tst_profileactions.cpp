#include "app/cli/cli.h"
#include "common/settings.h"
#include "profiles/core/profileactions.h"
#include "profiles/core/profilestore.h"
#include "support/testsupport.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Tactiko;
using TestSupport::readFile;
using TestSupport::writeFile;

class TestProfileActions : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    DataFolder m_data;
    const QByteArray m_working = "[Info]\r\nVersion=2.0\r\n[ARMPW;]\r\nWeight=55\r\n";

    QString profile(const QString &file) const { return m_dir->path() + "/profiles/" + file; }
    QString last() const { return Settings::get(Settings::Key::LastProfile); }
    QString showLoad() const { return Settings::get(Settings::Key::ShowLoad); }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_data = DataFolder(m_dir->path());
        writeFile(m_data.unitInfoPath(), m_working);
        Settings::set(Settings::Key::LastProfile, QString());
        Settings::set(Settings::Key::ShowLoad, QStringLiteral("1"));
    }

    void addSaveLoadDeleteNew()
    {
        QString error;
        QVERIFY2(ProfileActions::add(m_data, "Rush", &error), qPrintable(error));
        QCOMPARE(readFile(profile("Rush.dat")), m_working);
        QCOMPARE(last(), QStringLiteral("Rush"));

        writeFile(m_data.unitInfoPath(), "[ARMPW;]\r\nWeight=10\r\n");
        QVERIFY(ProfileActions::saveCurrent(m_data, &error));
        QCOMPARE(readFile(profile("Rush.dat")), QByteArray("[ARMPW;]\r\nWeight=10\r\n"));

        // The manager's Load keeps the current profile; the drop-down's sets it.
        writeFile(profile("Tanks.dat"), "[T]\r\nA=1\r\n");
        QVERIFY(ProfileActions::loadKeepingCurrent(m_data, "Tanks", &error));
        QCOMPARE(readFile(m_data.unitInfoPath()), QByteArray("[T]\r\nA=1\r\n"));
        QCOMPARE(last(), QStringLiteral("Rush"));
        QCOMPARE(showLoad(), QStringLiteral("0"));
        QVERIFY(ProfileActions::loadListed(m_data, "Tanks.dat", &error));
        QCOMPARE(last(), QStringLiteral("Tanks"));

        QVERIFY(ProfileActions::remove(m_data, "Tanks", &error));
        QVERIFY(!QFile::exists(profile("Tanks.dat")));

        QVERIFY(ProfileActions::createNewAI(m_data, &error));
        QVERIFY(!QFile::exists(m_data.unitInfoPath()));
        QCOMPARE(last(), QString());
        QVERIFY(ProfileActions::createNewAI(m_data, &error)); // a missing file is no failure
    }

    void listingAndNames()
    {
        for (const char *file : {"b.dat", "A.dat", "notes.txt", "abc", "c.dat"})
            writeFile(profile(QString::fromLatin1(file)), "x");
        const ProfileStore store(m_data);
        QCOMPARE(store.files(), (QStringList{"A.dat", "abc", "b.dat", "c.dat", "notes.txt"}));
        // Short names are listed whole.
        QCOMPARE(store.names(), (QStringList{"A", "abc", "b", "c", "notes"}));
        // The drop-down's third entry loads the third file.
        QString error;
        writeFile(profile("b.dat"), "third");
        QVERIFY(ProfileActions::loadListed(m_data, store.files().at(2), &error));
        QCOMPARE(readFile(m_data.unitInfoPath()), QByteArray("third"));
        // Deleting notes fails: notes.dat does not exist.
        QVERIFY(!ProfileActions::remove(m_data, "notes", &error));
        QVERIFY2(error.contains("notes.dat"), qPrintable(error));
        QVERIFY(QFile::exists(profile("notes.txt")));
    }

    void exchangeFileRoundTrip()
    {
        QString error;
        const QString aip = m_dir->path() + "/out/Rush.aip";
        QVERIFY(ProfileActions::exportExchangeFile(m_data, aip, &error));
        QCOMPARE(readFile(aip), m_working);
        writeFile(m_data.unitInfoPath(), "changed");
        QVERIFY2(ProfileActions::importExchangeFile(m_data, aip, &error), qPrintable(error));
        QCOMPARE(readFile(m_data.unitInfoPath()), m_working);
        QCOMPARE(readFile(profile("Rush.dat")), m_working);
        QCOMPARE(last(), QStringLiteral("Rush"));
        QCOMPARE(showLoad(), QStringLiteral("0"));
    }

    void importedName_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::newRow("windows path") << "C:\\games\\Rush.aip" << "Rush";
        QTest::newRow("unix path") << "/home/me/Rush.aip" << "Rush";
        QTest::newRow("long extension") << "Rush.profile" << "Rush.pro";
        QTest::newRow("short") << "/x/abc" << "abc";
    }

    void importedName()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QCOMPARE(ProfileActions::importedProfileName(path), name);
    }

    void unsafeNamesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << "  ";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("separator") << "a/b";
        QTest::newRow("parent") << "../../etc/x";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("drive") << "C:x";
        QTest::newRow("control") << "a\nb";
    }

    void unsafeNamesAreRefused()
    {
        QFETCH(QString, name);
        QString error;
        QVERIFY(!ProfileActions::add(m_data, name, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readFile(m_data.unitInfoPath()), m_working);
        QCOMPARE(QDir(m_dir->path() + "/profiles").entryList(QDir::Files | QDir::Hidden), QStringList{});
        QCOMPARE(last(), QString());
    }

    void unsafeImportedNameIsRefused()
    {
        // "..aip" would name the profile "." and so the profiles folder itself.
        const QString aip = m_dir->path() + "/..aip";
        writeFile(aip, "other");
        QString error;
        QVERIFY(!ProfileActions::importExchangeFile(m_data, aip, &error));
        QVERIFY(!error.isEmpty());
        QCOMPARE(readFile(m_data.unitInfoPath()), m_working);
    }

    void failedCopyKeepsTheWorkingProfile()
    {
        QString error;
        QVERIFY(!ProfileActions::loadKeepingCurrent(m_data, "Missing", &error));
        QVERIFY2(error.contains("Missing.dat"), qPrintable(error));
        QVERIFY(!ProfileActions::importExchangeFile(m_data, m_dir->path() + "/nope.aip", &error));
        // A profile that is a folder cannot be read.
        QDir().mkpath(profile("Folder.dat"));
        QVERIFY(!ProfileActions::loadListed(m_data, "Folder.dat", &error));
        QCOMPARE(readFile(m_data.unitInfoPath()), m_working);
        QCOMPARE(last(), QString());
        QCOMPARE(showLoad(), QStringLiteral("1"));
    }

    void commandLine()
    {
        auto run = [&](const QStringList &args, QString *out = nullptr) {
            QString o, e;
            QTextStream os(&o), es(&e);
            const int code = Cli::run(QStringList{"tactiko", "--data-dir", m_dir->path(), "profile"} + args, os, es);
            if (out)
                *out = o;
            return code;
        };
        QCOMPARE(run({"add", "Rush"}), 0);
        QCOMPARE(run({"add", "../evil"}), 1);
        QString out;
        QCOMPARE(run({"list"}, &out), 0);
        QCOMPARE(out, QStringLiteral("* Rush\n"));
        writeFile(profile("Tanks.dat"), "tanks");
        QCOMPARE(run({"load", "Tanks"}), 0);
        QCOMPARE(readFile(m_data.unitInfoPath()), QByteArray("tanks"));
        QCOMPARE(last(), QStringLiteral("Tanks"));
        QCOMPARE(showLoad(), QStringLiteral("1"));
        QCOMPARE(run({"load", "Nothing"}), 1);
        QCOMPARE(run({"delete"}), 2);
        QCOMPARE(run({"frob"}), 2);
        const QString aip = m_dir->path() + "/Blitz.aip";
        QCOMPARE(run({"export", aip}), 0);
        QCOMPARE(run({"import", aip}), 0);
        QCOMPARE(last(), QStringLiteral("Blitz"));
        QCOMPARE(run({"new"}), 0);
        QVERIFY(!QFile::exists(m_data.unitInfoPath()));
    }
};

QTEST_GUILESS_MAIN(TestProfileActions)
#include "tst_profileactions.moc"
