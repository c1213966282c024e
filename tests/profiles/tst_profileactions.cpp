// SPDX-License-Identifier: GPL-3.0-or-later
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
    // Replaced in init() for each test function, so every test starts in a new empty folder;
    // QTemporaryDir deletes the old folder when the pointer lets it go.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Rooted at m_dir; its unitInfoPath() is the working unit database file that every action
    // reads, replaces or deletes.
    DataFolder m_data;
    // Written as the working file before each test, so any test can prove that a refused or
    // failing call left the working file byte for byte as it was.
    const QByteArray m_working = "[Info]\r\nVersion=2.0\r\n[ARMPW;]\r\nWeight=55\r\n";

    // Builds the path by hand rather than through ProfileStore, so the checks see the exact name
    // on disk, letter case included.
    QString profile(const QString &file) const { return m_dir->path() + "/profiles/" + file; }
    // An empty result means no profile is current, as after createNewAI or a fresh init().
    QString last() const { return Settings::get(Settings::Key::LastProfile); }
    QString showLoad() const { return Settings::get(Settings::Key::ShowLoad); }

private slots:
    // Test mode sends QStandardPaths' writable locations to test folders; it is switched on once,
    // before any test function runs.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    // Runs before each test function and resets LastProfile to empty and ShowLoad to "1", so no
    // test depends on settings that an earlier one left behind.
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
        // add copies the working file into profiles/Rush.dat unchanged and makes Rush current,
        // which the next saveCurrent depends on.
        QVERIFY2(ProfileActions::add(m_data, "Rush", &error), qPrintable(error));
        QCOMPARE(readFile(profile("Rush.dat")), m_working);
        QCOMPARE(last(), QStringLiteral("Rush"));

        writeFile(m_data.unitInfoPath(), "[ARMPW;]\r\nWeight=10\r\n");
        // saveCurrent writes the working file back over the current profile, which is Rush at this
        // point.
        QVERIFY(ProfileActions::saveCurrent(m_data, &error));
        QCOMPARE(readFile(profile("Rush.dat")), QByteArray("[ARMPW;]\r\nWeight=10\r\n"));

        // The manager's Load and the drop-down's both make the loaded profile
        // current, so that Save writes back to it and not over another one.
        writeFile(profile("Tanks.dat"), "[T]\r\nA=1\r\n");
        // loadNamed copies Tanks.dat over the working file, makes Tanks current and sets ShowLoad
        // to "0".
        QVERIFY(ProfileActions::loadNamed(m_data, "Tanks", &error));
        QCOMPARE(readFile(m_data.unitInfoPath()), QByteArray("[T]\r\nA=1\r\n"));
        QCOMPARE(last(), QStringLiteral("Tanks"));
        QCOMPARE(showLoad(), QStringLiteral("0"));
        writeFile(m_data.unitInfoPath(), "[T]\r\nA=2\r\n");
        QVERIFY(ProfileActions::saveCurrent(m_data, &error));
        QCOMPARE(readFile(profile("Tanks.dat")), QByteArray("[T]\r\nA=2\r\n"));
        // Rush.dat still holds its earlier bytes, so the save after the load went only to Tanks.
        QCOMPARE(readFile(profile("Rush.dat")), QByteArray("[ARMPW;]\r\nWeight=10\r\n"));
        // loadListed takes a listed file name with its extension, but LastProfile stores the name
        // without ".dat".
        QVERIFY(ProfileActions::loadListed(m_data, "Rush.dat", &error));
        QCOMPARE(last(), QStringLiteral("Rush"));
        QVERIFY(ProfileActions::loadListed(m_data, "Tanks.dat", &error));
        QCOMPARE(last(), QStringLiteral("Tanks"));

        // remove takes the bare name and deletes the matching .dat file.
        QVERIFY(ProfileActions::remove(m_data, "Tanks", &error));
        QVERIFY(!QFile::exists(profile("Tanks.dat")));

        // createNewAI deletes the working file and clears the current profile.
        QVERIFY(ProfileActions::createNewAI(m_data, &error));
        QVERIFY(!QFile::exists(m_data.unitInfoPath()));
        QCOMPARE(last(), QString());
        QVERIFY(ProfileActions::createNewAI(m_data, &error)); // a missing file is no failure
    }

    void listingAndNames()
    {
        // Only some of these files end in .dat, yet the listing below shows every one of them.
        for (const char *file : {"b.dat", "A.dat", "notes.txt", "abc", "c.dat"})
            writeFile(profile(QString::fromLatin1(file)), "x");
        const ProfileStore store(m_data);
        // files() gives every regular file in the profiles folder, sorted, whatever its extension.
        QCOMPARE(store.files(), (QStringList{"A.dat", "abc", "b.dat", "c.dat", "notes.txt"}));
        // Short names are listed whole.
        QCOMPARE(store.names(), (QStringList{"A", "abc", "b", "c", "notes"}));
        // The drop-down's third entry loads the third file.
        QString error;
        // Unique contents for b.dat let the check below prove which file was copied; index 2 of
        // the sorted list is b.dat.
        writeFile(profile("b.dat"), "third");
        QVERIFY(ProfileActions::loadListed(m_data, store.files().at(2), &error));
        QCOMPARE(readFile(m_data.unitInfoPath()), QByteArray("third"));
        // Deleting notes fails: notes.dat does not exist.
        QVERIFY(!ProfileActions::remove(m_data, "notes", &error));
        // The error names the file it looked for, with ".dat" appended, while notes.txt is left in
        // place.
        QVERIFY2(error.contains("notes.dat"), qPrintable(error));
        QVERIFY(QFile::exists(profile("notes.txt")));
    }

    void exchangeFileRoundTrip()
    {
        QString error;
        const QString aip = m_dir->path() + "/out/Rush.aip";
        // The "out" folder does not exist yet, so a successful export also shows that missing
        // folders on the target path get created.
        QVERIFY(ProfileActions::exportExchangeFile(m_data, aip, &error));
        QCOMPARE(readFile(aip), m_working);
        writeFile(m_data.unitInfoPath(), "changed");
        // Import copies the exchange file over the working file, saves it as a profile named after
        // the file's base name, makes that profile current and sets ShowLoad to "0", just as
        // loadNamed does.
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
        // Only the last four characters are cut, so "Rush.profile" gives "Rush.pro"; either
        // separator ends the folder part, as the two path rows show.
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
        // Each row must make add fail: empty or blank names, "..", either separator, a control
        // character or DEL, and on Windows a drive-relative name.
        QTest::newRow("empty") << "";
        QTest::newRow("blank") << "  ";
        QTest::newRow("dot dot") << "..";
        QTest::newRow("separator") << "a/b";
        QTest::newRow("parent") << "../../etc/x";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("control") << "a\nb";
        QTest::newRow("delete character") << QStringLiteral("a\x7f");
#ifdef Q_OS_WIN
        QTest::newRow("drive") << "C:x";
#endif
    }

    void unsafeNamesAreRefused()
    {
        QFETCH(QString, name);
        QString error;
        QVERIFY(!ProfileActions::add(m_data, name, &error));
        QVERIFY(!error.isEmpty());
        // A refusal changes nothing: the working file keeps its bytes, no file (hidden ones
        // included) appears in profiles, and no profile becomes current.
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

    // A profile file is found whatever the letter case of its name, and no
    // second file of the same name is made in another case.
    void profileFilesFoundWithoutCase()
    {
        // An upper-case extension on disk; names() still strips it to "Tanks".
        writeFile(profile("Tanks.DAT"), "[T]\r\nA=1\r\n");
        QCOMPARE(ProfileStore(m_data).names(), QStringList{"Tanks"});
        QString error;
        QVERIFY2(ProfileActions::loadNamed(m_data, "Tanks", &error), qPrintable(error));
        QCOMPARE(readFile(m_data.unitInfoPath()), QByteArray("[T]\r\nA=1\r\n"));
        QCOMPARE(last(), QStringLiteral("Tanks"));

        writeFile(m_data.unitInfoPath(), m_working);
        // add with "tanks" writes over the existing Tanks.DAT rather than making a second file in
        // another case.
        QVERIFY2(ProfileActions::add(m_data, "tanks", &error), qPrintable(error));
        QCOMPARE(QDir(m_dir->path() + "/profiles").entryList(QDir::Files), QStringList{"Tanks.DAT"});
        QCOMPARE(readFile(profile("Tanks.DAT")), m_working);
        QVERIFY2(ProfileActions::saveCurrent(m_data, &error), qPrintable(error));
        QCOMPARE(QDir(m_dir->path() + "/profiles").entryList(QDir::Files), QStringList{"Tanks.DAT"});

        // On a file system that tells cases apart, the current name is taken from the file found,
        // not from the name typed.
        QVERIFY2(ProfileActions::loadNamed(m_data, "TANKS", &error), qPrintable(error));
#ifdef Q_OS_WIN
        // The file system tells no cases apart: the name asked for may be kept.
        QCOMPARE(last().toLower(), QStringLiteral("tanks"));
#else
        QCOMPARE(last(), QStringLiteral("Tanks"));
#endif
        // A lower-case name still deletes Tanks.DAT.
        QVERIFY2(ProfileActions::remove(m_data, "tanks", &error), qPrintable(error));
        QCOMPARE(QDir(m_dir->path() + "/profiles").entryList(QDir::Files), QStringList{});
    }

    // New removes the unit database file in whatever case it is spelt.
    void newRemovesEverySpelling()
    {
        QFile::remove(m_data.unitInfoPath());
        // Two spellings of the database file; on a file system without case both writes land in
        // one file, and the check below holds either way.
        writeFile(m_dir->path() + "/unitinfo.dat", m_working);
        writeFile(m_dir->path() + "/UNITINFO.DAT", m_working);
        QString error;
        QVERIFY2(ProfileActions::createNewAI(m_data, &error), qPrintable(error));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{});
    }

    // An exchange file must read as a unit database file; anything else is
    // refused with its name before anything changes.
    void importRefusesWhatIsNoProfile_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("reason");
        // The explicit length 18 keeps the embedded zero bytes, which a plain C string would end
        // at; 64 more zero bytes follow.
        QByteArray bitmap("BM\x36\x04\0\0\0\0\0\0\x36\x04\0\0(\0\0\0", 18);
        bitmap += QByteArray(64, '\0');
        QTest::newRow("bitmap") << bitmap << "NUL bytes";
        QTest::newRow("empty") << QByteArray() << "no [section]";
        // Key lines with no [section] header before them do not make a profile.
        QTest::newRow("plain text") << QByteArray("just some notes\r\nx = 1\r\n") << "no [section]";
        // A header with no key line under it is refused with the same reason.
        QTest::newRow("section without keys") << QByteArray("[ARMPW;]\r\n\r\n") << "no [section]";
    }

    void importRefusesWhatIsNoProfile()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        // A current profile is set first, so the test can show that a refused import leaves it
        // alone.
        Settings::set(Settings::Key::LastProfile, QStringLiteral("Mine"));
        const QString aip = m_dir->path() + "/in/Garbage.aip";
        writeFile(aip, bytes);
        QString error;
        QVERIFY(!ProfileActions::importExchangeFile(m_data, aip, &error));
        // The message gives the exchange file's path in native separators together with the
        // reason.
        QVERIFY2(error.contains(QDir::toNativeSeparators(aip)) && error.contains(reason), qPrintable(error));
        QCOMPARE(readFile(m_data.unitInfoPath()), m_working);
        QVERIFY(!QFile::exists(profile("Garbage.dat")));
        QCOMPARE(last(), QStringLiteral("Mine"));
        QCOMPARE(showLoad(), QStringLiteral("1"));
    }

    // Names that are no danger to the file system are imported as they are.
    void importKeepsUnusualNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("name");
#ifndef Q_OS_WIN // Windows drops a blank before the extension, and a colon names a stream
        QTest::newRow("blank before the extension") << "Rush .aip" << "Rush ";
        QTest::newRow("colon") << "a:b.aip" << "a:b";
#endif
        // Blanks, brackets and "#" pass the name check and are kept as they are.
        QTest::newRow("punctuation") << "Rush (v2) #1.aip" << "Rush (v2) #1";
    }

    void importKeepsUnusualNames()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        const QString aip = m_dir->path() + "/in/" + file;
        writeFile(aip, "[ARMPW;]\r\nWeight=7\r\n");
        QString error;
        QVERIFY2(ProfileActions::importExchangeFile(m_data, aip, &error), qPrintable(error));
        QCOMPARE(last(), name);
        QCOMPARE(readFile(profile(name + ".dat")), QByteArray("[ARMPW;]\r\nWeight=7\r\n"));
        writeFile(m_data.unitInfoPath(), m_working);
        // A save right after the import must reach the same file, so the current name matches the
        // file name exactly, down to any trailing blank.
        QVERIFY2(ProfileActions::saveCurrent(m_data, &error), qPrintable(error));
        QCOMPARE(readFile(profile(name + ".dat")), m_working);
    }

    void failedCopyKeepsTheWorkingProfile()
    {
        QString error;
        // A missing profile fails, and the message names Missing.dat.
        QVERIFY(!ProfileActions::loadNamed(m_data, "Missing", &error));
        QVERIFY2(error.contains("Missing.dat"), qPrintable(error));
        QVERIFY(!ProfileActions::importExchangeFile(m_data, m_dir->path() + "/nope.aip", &error));
        // A profile that is a folder cannot be read.
        QDir().mkpath(profile("Folder.dat"));
        QVERIFY(!ProfileActions::loadListed(m_data, "Folder.dat", &error));
        // After all three failures the working file and both settings are as init() left them.
        QCOMPARE(readFile(m_data.unitInfoPath()), m_working);
        QCOMPARE(last(), QString());
        QCOMPARE(showLoad(), QStringLiteral("1"));
    }

    void commandLine()
    {
        // Runs the "profile" subcommand against the temporary data folder and returns Cli::run's
        // exit code; standard output is handed back only when out is given.
        auto run = [&](const QStringList &args, QString *out = nullptr) {
            QString o, e;
            QTextStream os(&o), es(&e);
            const int code = Cli::run(QStringList{"tactiko", "--data-dir", m_dir->path(), "profile"} + args, os, es);
            if (out)
                *out = o;
            return code;
        };
        QCOMPARE(run({"add", "Rush"}), 0);
        // A refused name exits with 1, the same code as a missing profile below.
        QCOMPARE(run({"add", "../evil"}), 1);
        QString out;
        QCOMPARE(run({"list"}, &out), 0);
        // Rush is current after the add, and the list marks it with "* ".
        QCOMPARE(out, QStringLiteral("* Rush\n"));
        writeFile(profile("Tanks.dat"), "[T]\r\nA=1\r\n");
        QCOMPARE(run({"load", "Tanks"}), 0);
        QCOMPARE(readFile(m_data.unitInfoPath()), QByteArray("[T]\r\nA=1\r\n"));
        QCOMPARE(last(), QStringLiteral("Tanks"));
        // Unlike ProfileActions::loadNamed, the command-line load leaves ShowLoad at "1".
        QCOMPARE(showLoad(), QStringLiteral("1"));
        QCOMPARE(run({"load", "tanks"}), 0);
        // Loading "tanks" keeps the on-disk spelling as the current name.
        QCOMPARE(last(), QStringLiteral("Tanks"));
        QCOMPARE(run({"load", "Nothing"}), 1);
        // A missing argument and an unknown action both exit with 2, apart from the 1 of a failed
        // action.
        QCOMPARE(run({"delete"}), 2);
        QCOMPARE(run({"frob"}), 2);
        const QString aip = m_dir->path() + "/Blitz.aip";
        QCOMPARE(run({"export", aip}), 0);
        QCOMPARE(run({"import", aip}), 0);
        // The imported profile is named after Blitz.aip.
        QCOMPARE(last(), QStringLiteral("Blitz"));
        QCOMPARE(run({"new"}), 0);
        QVERIFY(!QFile::exists(m_data.unitInfoPath()));
    }
};

QTEST_GUILESS_MAIN(TestProfileActions)
#include "tst_profileactions.moc"
