// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/testsupport.h"
#include "unitdb/core/inifile.h"

#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/resource.h>
#endif

using namespace Tactiko;
using TestSupport::readFile;
using TestSupport::writeFile;

class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    // init() runs before every test function and before every data row. Clearing the Ini cache
    // makes each row parse its file from the disk instead of seeing what an earlier row left
    // parsed under the same file name.
    void init()
    {
        // If the temporary directory could not be created, every path below would point nowhere,
        // and the failures would look like read or write errors.
        QVERIFY(m_dir.isValid());
        Ini::clearCache();
    }

    void read_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        // The game's unit files: blanks around the value and trailing comments dropped.
        const QString fbi = QStringLiteral("read.FBI");
        // The key lines are tab-indented inside braces and end in CR LF. The commented-out `Name`
        // line comes after the real one, and the Name row still expects "Peewee;".
        const QByteArray unit = "[UNITINFO]\r\n{\r\n\tUnitName=ARMUNIT4;\r\n\tSide=ARM; // the race\r\n"
                                "\tTEDClass = KBOT;\r\n\tName=Peewee;  \r\n// Name=commented;\r\n\r\n"
                                "\tDescription=Fast; light\r\n\tweird=a=b=c\r\n\tnote=x;/* old */\r\n}\r\n";
        QTest::newRow("section and key ignore case") << fbi << unit << "Unitinfo"
                                                     << "unitname"
                                                     << "ARMUNIT4;";
        QTest::newRow("trailing comment dropped") << fbi << unit << "UnitInfo"
                                                  << "Side"
                                                  << "ARM;";
        QTest::newRow("blanks around = dropped") << fbi << unit << "UNITINFO"
                                                 << "tedclass"
                                                 << "KBOT;";
        QTest::newRow("trailing blanks after ;") << fbi << unit << "UNITINFO"
                                                 << "Name"
                                                 << "Peewee;";
        // A ';' followed by more text does not end the value. Only a comment marker or trailing
        // blanks are cut, so "Description" reads "Fast; light".
        QTest::newRow("text after ; kept") << fbi << unit << "UNITINFO"
                                           << "description"
                                           << "Fast; light";
        // The key ends at the first '=' and everything after it is the value, further '=' signs
        // included: "weird" reads "a=b=c".
        QTest::newRow("value after first =") << fbi << unit << "UNITINFO"
                                             << "weird"
                                             << "a=b=c";
        QTest::newRow("block comment dropped") << fbi << unit << "UNITINFO"
                                               << "note"
                                               << "x;";
        // A missing key and a missing section both read as an empty string, not as an error.
        QTest::newRow("missing key") << fbi << unit << "UNITINFO"
                                     << "Weight"
                                     << "";
        QTest::newRow("missing section") << fbi << unit << "Other"
                                         << "Side"
                                         << "";

        // The program's own files: values exactly as written.
        const QString dat = QStringLiteral("read.dat");
        // The text mixes LF and CR-only line ends and ends with no line end. It holds two sections
        // whose names differ only in letter case. The lowercase lookup below expects 55, the value
        // from the first `[ARMUNIT4;]`, so the later section's 99 is not used.
        const QByteArray db = "[ARMUNIT4;]\nWeight=55\nLimit=\n\n[armunit4;]\nWeight=99\n[Core;]\rLimit=7\rBuildMe=0";
        QTest::newRow("LF file, section with ;") << dat << db << "armunit4;"
                                                 << "WEIGHT"
                                                 << "55";
        // "Limit=" with nothing after it reads as an empty value.
        QTest::newRow("empty value") << dat << db << "ARMUNIT4;"
                                     << "Limit"
                                     << "";
        QTest::newRow("CR-only file") << dat << db << "CORE;"
                                      << "limit"
                                      << "7";
        QTest::newRow("last line without line end") << dat << db << "Core;"
                                                    << "BuildMe"
                                                    << "0";
        // `[Core;]` has no Weight key. The Weight of the sections above must not carry across a
        // section header.
        QTest::newRow("key of another section") << dat << db << "Core;"
                                                << "Weight"
                                                << "";
        // The program's own file is given values with a comment-like tail and with blanks at both
        // ends, to show that .dat rules keep them.
        const QByteArray own = "[AIProperties]\r\nAIDes=Rush; // fast\r\nAIName= padded \r\nAuthor = Al\r\n";
        QTest::newRow("own file keeps a comment-like tail") << dat << own << "aiproperties"
                                                            << "AIDes"
                                                            << "Rush; // fast";
        QTest::newRow("own file keeps blanks at the ends") << dat << own << "AIProperties"
                                                           << "AIName"
                                                           << " padded ";
        // Blanks around the key name are dropped, so "Author " matches "author". The value keeps
        // the blank that followed '=', giving " Al".
        QTest::newRow("own file: key blanks dropped, value kept") << dat << own << "AIProperties"
                                                                  << "author"
                                                                  << " Al";
        // These are the same bytes as the own-file rows, but named x.fbi. A lowercase suffix still
        // selects the unit-file rules, so the `// fast` tail is cut and "Rush;" is read.
        QTest::newRow("unit file found by any suffix case") << QStringLiteral("x.fbi") << own << "AIProperties"
                                                            << "AIDes"
                                                            << "Rush;";
    }

    // Each row writes its bytes, then reads through an IniAccessor. The accessor's FilePath,
    // Section and Key fields are set before value() is called, and value() does the lookup.
    void read()
    {
        QFETCH(QString, fileName);
        QFETCH(QByteArray, text);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        const QString path = m_dir.filePath(fileName);
        writeFile(path, text);
        IniAccessor ini;
        ini.FilePath = path;
        ini.Section = section;
        ini.Key = key;
        QCOMPARE(ini.value(), expected);
    }

    // A file that does not exist reads as an empty QString. No error is reported for it.
    void missingFileReadsEmpty()
    {
        QCOMPARE(
            Ini::read(m_dir.filePath(QStringLiteral("nope.ini")), QStringLiteral("a"), QStringLiteral("b")), QString());
    }

    // Every row writes a .fbi file. Each expected result has CR LF line ends even where the input
    // used LF, so a write is expected to rewrite every line end of the file.
    void write_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        // The input uses LF line ends. It has a leading ';' comment line, a key spelt "sIDe" with
        // blanks around '=' and a trailing comment, and a blank line before the closing brace.
        const QByteArray unit = "; header comment\n[UNITINFO]\n{\n\tUnitName=ARMUNIT4;\n\tsIDe = ARM; // x\n"
                                "\n}\n";
        // Replacing Side keeps the line's own spelling "sIDe" and the blanks around '='. The old
        // `// x` comment is dropped, and every line end becomes CR LF.
        QTest::newRow("replace keeps key case, blanks, other lines")
            << unit << "unitinfo"
            << "Side"
            << "CORE;"
            << QByteArray("; header comment\r\n[UNITINFO]\r\n{\r\n\tUnitName=ARMUNIT4;\r\n\tsIDe = CORE;\r\n"
                          "\r\n}\r\n");
        // A new key goes right after the last key line of the section, with that line's tab
        // indent. This puts it before the blank line and the closing brace rather than at the
        // section's end.
        QTest::newRow("new key after the last key line, same indent")
            << unit << "UNITINFO"
            << "description"
            << "No Description Found;"
            << QByteArray("; header comment\r\n[UNITINFO]\r\n{\r\n\tUnitName=ARMUNIT4;\r\n\tsIDe = ARM; // x\r\n"
                          "\tdescription=No Description Found;\r\n\r\n}\r\n");
        // With no key line to copy an indent from, the new line has no indent. It goes after the
        // opening brace, so it stays inside the braces.
        QTest::newRow("new key in a section without keys goes inside the braces")
            << QByteArray("[UNITINFO]\r\n{\r\n}\r\n") << "UNITINFO"
            << "Name"
            << "X;" << QByteArray("[UNITINFO]\r\n{\r\nName=X;\r\n}\r\n");
        // A section that is not in the file is added at the end: a header line, then the key line.
        // The section name may contain ';'.
        QTest::newRow("new section at the end")
            << QByteArray("[Info]\r\nVersion=2.0\r\n") << "ARMUNIT4;"
            << "Weight"
            << "0" << QByteArray("[Info]\r\nVersion=2.0\r\n[ARMUNIT4;]\r\nWeight=0\r\n");
        // An empty `before` means no file is written first, so the write itself must create the
        // file.
        QTest::newRow("missing file is created") << QByteArray() << "Info"
                                                 << "Version"
                                                 << "2.0" << QByteArray("[Info]\r\nVersion=2.0\r\n");
        // CR, LF and a CR LF pair each become one blank. "two\r\nlines\n[B]" is written as "two
        // lines [B]", so a value can never start a new line or a header of its own.
        QTest::newRow("line breaks in a value become blanks")
            << QByteArray("[A]\r\n") << "A"
            << "Desc"
            << "two\r\nlines\n[B]" << QByteArray("[A]\r\nDesc=two lines [B]\r\n");
    }

    void write()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        // Unit files: a replaced value keeps the blanks after "=".
        const QString path = m_dir.filePath(QStringLiteral("write-%1.fbi").arg(QTest::currentDataTag()));
        if (!before.isEmpty())
            writeFile(path, before);
        QString error;
        // On failure the error text from Ini::write is printed with the failed check.
        QVERIFY2(Ini::write(path, section, key, value, &error), qPrintable(error));
        QCOMPARE(readFile(path), after);
    }

    // All these values go into a .ini file, where no unit-file trimming applies. Semicolons,
    // comment-like tails, a tab and end blanks must therefore survive unchanged.
    void valuesReadBackExactly_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("number") << "55";
        QTest::newRow("decimal") << "0.45";
        QTest::newRow("with semicolon") << "No Description Found;";
        QTest::newRow("inner semicolon") << "a; b";
        QTest::newRow("equals sign") << "x=y";
        QTest::newRow("empty") << "";
        QTest::newRow("latin-1") << QStringLiteral("Caf\u00e9 \u00fcber");
        QTest::newRow("comment-like tail") << "x; // y";
        QTest::newRow("blanks at the ends") << "  two blanks, a tab\t";
    }

    // The first read comes from the state the write left in the cache, and uses other letter case
    // for section and key. After clearCache the second read parses the bytes on the disk. Both
    // must give back the value exactly.
    void valuesReadBackExactly()
    {
        QFETCH(QString, value);
        const QString path = m_dir.filePath(QStringLiteral("roundtrip.ini"));
        QVERIFY(Ini::write(path, QStringLiteral("S;"), QStringLiteral("K"), value));
        QCOMPARE(Ini::read(path, QStringLiteral("s;"), QStringLiteral("k")), value);
        Ini::clearCache();
        QCOMPARE(Ini::read(path, QStringLiteral("S;"), QStringLiteral("K")), value);
    }

    // A ']' in a section name or an '=' in a key would change how the line parses, so the write is
    // refused. The first error names the bad section, and neither refusal creates the file.
    void badNamesAreRefused()
    {
        const QString path = m_dir.filePath(QStringLiteral("names.ini"));
        QString error;
        QVERIFY(!Ini::write(path, QStringLiteral("a]b"), QStringLiteral("k"), QStringLiteral("v"), &error));
        QVERIFY(error.contains(QStringLiteral("a]b")));
        QVERIFY(!Ini::write(path, QStringLiteral("s"), QStringLiteral("k=1"), QStringLiteral("v"), &error));
        QVERIFY(!QFile::exists(path));
    }

    // A file replaced on the disk must be read again even though the cache holds it. Once the file
    // is removed, a read gives an empty string instead of the cached "2".
    void fileReplacedOnDiskIsReadAfresh()
    {
        const QString path = m_dir.filePath(QStringLiteral("fresh.ini"));
        writeFile(path, "[A]\r\nK=1\r\n");
        QCOMPARE(Ini::read(path, QStringLiteral("A"), QStringLiteral("K")), QStringLiteral("1"));
        // Same size, new contents: another program or a profile copy.
        writeFile(path, "[A]\r\nK=2\r\n");
        QCOMPARE(Ini::read(path, QStringLiteral("A"), QStringLiteral("K")), QStringLiteral("2"));
        QFile::remove(path);
        QCOMPARE(Ini::read(path, QStringLiteral("A"), QStringLiteral("K")), QString());
    }

    // Outside a batch, write puts the file on the disk before it returns. A new file gets a
    // section header and CR LF line ends.
    void writeReachesDiskAtOnce()
    {
        const QString path = m_dir.filePath(QStringLiteral("atonce.ini"));
        QVERIFY(Ini::write(path, QStringLiteral("U;"), QStringLiteral("Weight"), QStringLiteral("55")));
        QCOMPARE(readFile(path), QByteArray("[U;]\r\nWeight=55\r\n"));
    }

    // While an IniBatch is alive, writes are held back. Reads see the new values (with any letter
    // case), but the disk keeps the old bytes, and b is not created. The nested batch ending does
    // not write anything. Only the outer commit writes both files, with all three keys.
    void batchDefersWritesAndSeesThem()
    {
        const QString a = m_dir.filePath(QStringLiteral("batch-a.ini"));
        const QString b = m_dir.filePath(QStringLiteral("batch-b.ini"));
        writeFile(a, "[S]\r\nK=old\r\n");
        {
            IniBatch batch;
            QVERIFY(Ini::write(a, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("new")));
            QVERIFY(Ini::write(b, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("1")));
            {
                IniBatch inner;
                QVERIFY(Ini::write(b, QStringLiteral("S"), QStringLiteral("L"), QStringLiteral("2")));
            }
            QCOMPARE(Ini::read(a, QStringLiteral("s"), QStringLiteral("k")), QStringLiteral("new"));
            QCOMPARE(readFile(a), QByteArray("[S]\r\nK=old\r\n"));
            QVERIFY(!QFile::exists(b));
            QString error;
            // commit() returns false and fills the error text when it cannot write.
            QVERIFY2(batch.commit(&error), qPrintable(error));
        }
        QCOMPARE(readFile(a), QByteArray("[S]\r\nK=new\r\n"));
        QCOMPARE(readFile(b), QByteArray("[S]\r\nK=1\r\nL=2\r\n"));
    }

    // A batch whose file another program replaced after it was read writes
    // nothing over it (the other program's values stay) and says so.
    void batchFailsWhenFileReplacedMeanwhile()
    {
        const QString path = m_dir.filePath(QStringLiteral("replaced.ini"));
        writeFile(path, "[S]\r\nK=old\r\n");
        QString error;
        {
            IniBatch batch;
            QCOMPARE(Ini::read(path, QStringLiteral("S"), QStringLiteral("K")), QStringLiteral("old"));
            QVERIFY(Ini::write(path, QStringLiteral("S"), QStringLiteral("D"), QStringLiteral("0")));
            writeFile(path, "[S]\r\nK=loaded\r\n"); // a profile load by another program
            // The file on the disk no longer matches what the batch read, so commit is expected to
            // fail. The pending D=0 is not merged into the other program's file.
            QVERIFY(!batch.commit(&error));
        }
        QCOMPARE(readFile(path), QByteArray("[S]\r\nK=loaded\r\n"));
        QVERIFY2(error.contains(QStringLiteral("another program changed it")), qPrintable(error));
        // After the failed commit, a read shows the other program's value, not the batch's pending
        // state.
        QCOMPARE(Ini::read(path, QStringLiteral("S"), QStringLiteral("K")), QStringLiteral("loaded"));
    }

    void batchKeepsEveryPendingFile()
    {
        // More pending files than the cache keeps: none may be dropped.
        {
            IniBatch batch;
            // The "many" folder does not exist yet, so writing the files also creates it. The
            // batch ends without a call to commit, yet every file is expected on the disk
            // afterwards, so ending the batch's scope writes what is pending.
            for (int i = 0; i < 300; ++i)
                QVERIFY(Ini::write(m_dir.filePath(QStringLiteral("many/%1.ini").arg(i)), "S", "K", QString::number(i)));
        }
        // The step of 37 checks a spread of files (0, 37, … 296), including some of the earliest
        // writes, which a size-bound cache would drop first.
        for (int i = 0; i < 300; i += 37)
            QCOMPARE(readFile(m_dir.filePath(QStringLiteral("many/%1.ini").arg(i))),
                "[S]\r\nK=" + QByteArray::number(i) + "\r\n");
    }

    // A unit database file that takes more than the cache's budget once
    // parsed (130,000 unit sections, 7.5 MiB) stays parsed while unit files
    // are read in between, as a unit table build does for each unit: it is
    // neither written out early nor read again at every unit, which took
    // minutes for a few hundred units. Its writes in a batch reach the disk
    // once, at the end.
    void largeFileInUseStaysParsed()
    {
        const QString db = m_dir.filePath(QStringLiteral("large/UnitInfo.dat"));
        QByteArray text = "[Info]\r\nVersion=2.0\r\n";
        for (int i = 0; i < 130000; ++i)
            text += "[FOREIGN" + QByteArray::number(i) + ";]\r\nWeight=5\r\nLimit=0\r\nBuildMe=1\r\nIncludeMe=1\r\n";
        writeFile(db, text);
        QList<QString> units;
        for (int i = 0; i < 3; ++i) {
            units.append(m_dir.filePath(QStringLiteral("large/units/U%1.FBI").arg(i)));
            writeFile(units.last(),
                TestSupport::unitFileText(QStringLiteral("ARMU%1").arg(i), QStringLiteral("u"), QStringLiteral("ARM"),
                    QStringLiteral("KBOT"), QStringLiteral("d")));
        }
        {
            IniBatch batch;
            for (int i = 0; i < units.size(); ++i) {
                QCOMPARE(Ini::read(units[i], QStringLiteral("UNITINFO"), QStringLiteral("UnitName")),
                    QStringLiteral("ARMU%1;").arg(i));
                const QString section = QStringLiteral("ARMU%1;").arg(i);
                // The unit sections are not in the database yet, so Weight reads empty before each
                // write.
                QCOMPARE(Ini::read(db, section, QStringLiteral("Weight")), QString());
                QVERIFY(Ini::write(db, section, QStringLiteral("Weight"), QStringLiteral("0")));
                // Nothing on the disk before the batch ends.
                QVERIFY(readFile(db) == text);
            }
            QString error;
            QVERIFY2(batch.commit(&error), qPrintable(error));
        }
        const QByteArray written = readFile(db);
        // The part of the file that was not touched is kept byte for byte. The three new sections
        // follow in the order they were written.
        QVERIFY(written.startsWith(text));
        QCOMPARE(written.mid(text.size()),
            QByteArray("[ARMU0;]\r\nWeight=0\r\n[ARMU1;]\r\nWeight=0\r\n"
                       "[ARMU2;]\r\nWeight=0\r\n"));
    }

    // A few stray NUL bytes are read as 8-bit text; a write that would leave
    // so many that the file reads as UTF-16 is refused and changes nothing.
    void writeThatWouldSpoilTheTextIsRefused()
    {
        // Not "nul.ini": that names a device on Windows.
        const QString path = m_dir.filePath(QStringLiteral("stray.ini"));
        // The key line holds 60 'x' characters and a later line holds 20 NUL bytes. Replacing the
        // x's with "1" shortens the file while the NUL bytes stay, which raises their share of the
        // file.
        const QByteArray before = "[S]\r\nK=" + QByteArray(60, 'x') + "\r\n" + QByteArray(20, '\0') + "\r\n";
        writeFile(path, before);
        QCOMPARE(Ini::read(path, QStringLiteral("S"), QStringLiteral("K")), QString(60, QLatin1Char('x')));
        QString error;
        QVERIFY(!Ini::write(path, QStringLiteral("S"), QStringLiteral("K"), QStringLiteral("1"), &error));
        // The error must give the native path, the NUL-byte cause, and say the file was left as it
        // is.
        QVERIFY2(error.contains(QDir::toNativeSeparators(path)) && error.contains(QStringLiteral("NUL bytes"))
                && error.contains(QStringLiteral("left as it is")),
            qPrintable(error));
        QCOMPARE(readFile(path), before);
        QCOMPARE(Ini::read(path, QStringLiteral("S"), QStringLiteral("K")), QString(60, QLatin1Char('x')));
    }

    void failedWriteKeepsOldFile()
    {
#ifndef Q_OS_UNIX
        QSKIP("a write that fails part-way is made with a file size limit, which this system does not have");
#else
        // A file size limit makes the write fail part-way, as a full disk would.
        const QString path = m_dir.filePath(QStringLiteral("full.ini"));
        const QByteArray before = "[S]\r\nK=old\r\n";
        writeFile(path, before);
        QCOMPARE(Ini::read(path, QStringLiteral("S"), QStringLiteral("K")), QStringLiteral("old"));

        // The old limit is saved so it can be restored right after the write, before any check. A
        // failed QVERIFY returns from the function and would otherwise leave the limit lowered for
        // the remaining tests.
        struct rlimit saved;
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Going past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Ignoring the
        // signal makes the write call fail with an error instead, and the old handler is put back
        // afterwards.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // The 1024-byte limit is below the 4096-character value, so the rewritten file cannot fit
        // and the write stops part-way.
        small.rlim_cur = 1024;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QString error;
        const bool ok
            = Ini::write(path, QStringLiteral("S"), QStringLiteral("K"), QString(4096, QLatin1Char('x')), &error);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);

        QVERIFY(!ok);
        QVERIFY2(error.contains(QStringLiteral("full.ini")), qPrintable(error));
        QCOMPARE(readFile(path), before);
        QCOMPARE(Ini::read(path, QStringLiteral("S"), QStringLiteral("K")), QStringLiteral("old"));
        // Only full.ini may match "full" among the files, hidden ones included. So the failed
        // write must leave no temporary or partial file next to the original.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral("full")),
            QStringList { QStringLiteral("full.ini") });
#endif
    }

private:
    // One directory serves every test function, since the object lives for the whole run. Tests
    // therefore pick their own file names, and the directory is removed when the object is
    // destroyed.
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
