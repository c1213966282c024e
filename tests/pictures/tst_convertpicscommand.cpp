// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cli/cli.h"
#include "pcxtestfiles.h"
#include "support/clirun.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

using namespace Tactiko;
using TestSupport::Result;
using TestSupport::runCli;
using TestSupport::writeFile;

// Drives the convert-pics command through runCli on throwaway data folders, checking its exit
// code, its exact standard output and error text, and which files it leaves behind.
class TestConvertPicsCommand : public QObject
{
    Q_OBJECT

private slots:
    // Two readable pictures, one with an upper-case and one with a lower-case extension, and one
    // of version 3 go in. The summary counts the version fault and names the first bad file
    // relative to the data folder, in native separators.
    void convertsAndNamesUnreadablePictures()
    {
        QTemporaryDir dir;
        // A 768-byte palette.dat is present, and the expected output has none of the own-palette
        // note that tellsWhenPicturesKeepTheirOwnPalettes checks for.
        writeFile(dir.filePath(QStringLiteral("palette.dat")), QByteArray(768, '\x20'));
        writeFile(dir.filePath(QStringLiteral("unitpics/ARMPW.PCX")), PcxTestFiles::patternPcx(64, 64));
        writeFile(dir.filePath(QStringLiteral("unitpics/corak.pcx")), PcxTestFiles::patternPcx(96, 96));
        // The helper's seventh argument is the version byte: 3 here, so the decoder refuses this
        // picture.
        writeFile(dir.filePath(QStringLiteral("unitpics/OLD.PCX")),
            PcxTestFiles::pcxFile(0, 0, 1, 0, "\x01\x02", PcxTestFiles::rampPalette(), 3));

        const Result r = runCli({ QStringLiteral("--data-dir"), dir.path(), QStringLiteral("convert-pics") });
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        QCOMPARE(r.out,
            QStringLiteral("Converted: 2\n"
                           "1 picture could not be read: 1 x not version 5; first: %1\n")
                .arg(QDir::toNativeSeparators(QStringLiteral("unitpics/OLD.PCX"))));
        // Output goes to a converted subfolder, keeping the base name and replacing the extension
        // with .bmp.
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("unitpics/converted/ARMPW.bmp"))));
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("unitpics/converted/corak.bmp"))));

        // The pictures are gone, so a second run finds nothing.
        const Result again = runCli({ QStringLiteral("convert-pics"), QStringLiteral("--data-dir"), dir.path() });
        // Here --data-dir comes after the command name, so options are taken on either side of it.
        // The second run also reports no unreadable picture, so OLD.PCX is not counted again.
        QCOMPARE(again.code, 0);
        QCOMPARE(again.out, QStringLiteral("Converted: 0\nCould not read: 0\n"));
    }

    // A folder of good and bad pictures, as a third-party unit set brings:
    // one summary line, and one line per bad picture only with --verbose.
    void summaryLineForMixedPictures_data()
    {
        // Both rows use the same mixed folder; only the per-picture lines that --verbose adds
        // differ.
        QTest::addColumn<bool>("verbose");
        QTest::newRow("plain") << false;
        QTest::newRow("--verbose") << true;
    }

    void summaryLineForMixedPictures()
    {
        QFETCH(bool, verbose);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("palette.dat")), QByteArray(768, '\x20'));
        // A 24-bit picture from the checked-in test data, which is expected to convert.
        const QByteArray rgb
            = TestSupport::readFile(QStringLiteral(TACTIKO_TEST_DATA_DIR "/pictures/pillow-rgb-126x96.pcx"));
        writeFile(dir.filePath(QStringLiteral("unitpics/ARMAAA.pcx")), rgb);
        writeFile(dir.filePath(QStringLiteral("unitpics/ARMBBB.pcx")), PcxTestFiles::patternPcx(96, 96));
        // 8-bit pictures that lost their palette block, and a cut 24-bit one.
        writeFile(dir.filePath(QStringLiteral("unitpics/ARMFFF.pcx")), PcxTestFiles::patternPcx(96, 96).chopped(1));
        // Dropping the last byte leaves the palette block one byte short, which is reported as a
        // missing palette rather than as truncation.
        writeFile(dir.filePath(QStringLiteral("unitpics/ARMGGG.pcx")), PcxTestFiles::patternPcx(64, 64).chopped(1));
        // 24-bit, 4 x 4, 12 bytes a row: 20 bytes are one row and a bit.
        writeFile(dir.filePath(QStringLiteral("unitpics/CORZZZ.pcx")),
            PcxTestFiles::planesPcxFile(4, 4, 3, 4, QByteArray(20, '\x01')));

        // When --verbose is given, it comes after the command name.
        QStringList args { QStringLiteral("--data-dir"), dir.path(), QStringLiteral("convert-pics") };
        if (verbose)
            args.append(QStringLiteral("--verbose"));
        const Result r = runCli(args);
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        // Faults are counted by the short names that faultNames in tst_pcx pins down. "first"
        // names ARMFFF, which sorts before the other two bad files, relative to the data folder.
        QString expected = QStringLiteral("Converted: 2\n"
                                          "3 pictures could not be read: 2 x no 256-colour palette, 1 x truncated; "
                                          "first: %1\n")
                               .arg(QDir::toNativeSeparators(QStringLiteral("unitpics/ARMFFF.pcx")));
        if (verbose) {
            // Builds one verbose line. Unlike the summary, it names the file by its full path
            // under the temporary folder.
            auto line = [&dir](const char *name, const QString &reason) {
                return QStringLiteral("  Cannot read \"%1\": %2.\n")
                    .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("unitpics/") + QLatin1String(name))),
                        reason);
            };
            // Verbose lines follow the summary, one per bad picture in the same order. Each gives
            // the decoder's full reason and ends with a full stop.
            expected += line("ARMFFF.pcx", QStringLiteral("no 256-colour palette at the end of the file"))
                + line("ARMGGG.pcx", QStringLiteral("no 256-colour palette at the end of the file"))
                + line("CORZZZ.pcx", QStringLiteral("the file is truncated: it ends after 1 of 4 rows"));
        }
        QCOMPARE(r.out, expected);
        // The 24-bit picture must come out as a .bmp as well, so both colour depths convert.
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("unitpics/converted/ARMAAA.bmp"))));
    }

    // A picture whose name is not valid UTF-8 cannot be opened: it is
    // counted and named with its odd bytes, and kept.
    void pictureWithAnOddName_data()
    {
        // raw holds the file name's bytes as written to disk. shown is how the report must print
        // it: valid UTF-8 decoded, and each stray byte as \x followed by two upper-case hex
        // digits.
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a Latin-1 letter") << QByteArray("ARM\xe9.pcx") << QStringLiteral("ARM\\xE9.pcx");
        // The valid two-byte sequence is decoded, so only the last letter's byte is escaped.
        QTest::newRow("a valid letter, then a Latin-1 one")
            << QByteArray("d\xc3\xa9j\xe0.PCX") << QStringLiteral("d\u00e9j\\xE0.PCX");
        // A lead byte with no continuation byte is escaped on its own, and the dot and extension
        // after it print normally.
        QTest::newRow("a sequence cut short") << QByteArray("X\xc3.pcx") << QStringLiteral("X\\xC3.pcx");
    }

    void pictureWithAnOddName()
    {
#ifndef Q_OS_UNIX
        QSKIP("file names here are UTF-16: none can be invalid UTF-8");
#else
        QFETCH(QByteArray, raw);
        QFETCH(QString, shown);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("palette.dat")), QByteArray(768, '\x20'));
        writeFile(dir.filePath(QStringLiteral("unitpics/ARMPW.PCX")), PcxTestFiles::patternPcx(8, 8));
        // Builds the path as bytes, since a QString cannot carry the invalid name.
        // QFile::encodeName gives the folder part in the local 8-bit encoding.
        const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("unitpics/"))) + raw;
        // O_EXCL makes the open fail if the name already exists, so the test knows it created this
        // very file.
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        QVERIFY(fd >= 0);
        const QByteArray picture = PcxTestFiles::patternPcx(8, 8);
        // The file holds a readable 8 x 8 picture, so its name is its only fault.
        QCOMPARE(::write(fd, picture.constData(), size_t(picture.size())), ssize_t(picture.size()));
        ::close(fd);

        const Result r = runCli(
            { QStringLiteral("--data-dir"), dir.path(), QStringLiteral("convert-pics"), QStringLiteral("--verbose") });
        // Checked before the unlink, so it records whether the command left the file in place.
        const bool kept = ::access(path.constData(), F_OK) == 0;
        ::unlink(path.constData()); // the temporary folder's removal cannot name it
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        const QString native = QDir::toNativeSeparators(dir.filePath(QStringLiteral("unitpics/")) + shown);
        // The last line reports the picture left in place because it could not be opened, while
        // the readable ARMPW.PCX converts as usual.
        QCOMPARE(r.out,
            QStringLiteral("Converted: 1\n"
                           "1 picture could not be read: 1 x name not valid UTF-8; first: %1\n"
                           "  Cannot read \"%2\": its name is not valid UTF-8; give it a plain name.\n"
                           "Kept for a later run (could not be read at all): 1\n")
                .arg(QDir::toNativeSeparators(QStringLiteral("unitpics/") + shown), native));
        QVERIFY(kept);
#endif
    }

    // With no palette.dat in the folder, each picture is converted with its own palette, and the
    // output ends with a note saying so.
    void tellsWhenPicturesKeepTheirOwnPalettes()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("unitpics/A.PCX")), PcxTestFiles::patternPcx(8, 8));
        const Result r = runCli({ QStringLiteral("--data-dir"), dir.path(), QStringLiteral("convert-pics") });
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out,
            QStringLiteral("Converted: 1\nCould not read: 0\n"
                           "No palette.dat: each picture was coloured with its own palette.\n"));
    }

    void failures_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        // An extra argument after the command is a usage error with exit code 2. In the other row,
        // unitpics is a plain file, so the output folder cannot be created and the exit code is 1.
        QTest::newRow("an argument") << QStringList { QStringLiteral("convert-pics"), QStringLiteral("x") } << 2;
        QTest::newRow("no folder can be made") << QStringList { QStringLiteral("convert-pics") } << 1;
    }

    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QTemporaryDir dir;
        // In both rows, nothing must go to standard output, and the error must start with
        // "tactiko: ".
        writeFile(dir.filePath(QStringLiteral("unitpics")), "a file, not a folder");
        const Result r = runCli(args + QStringList { QStringLiteral("--data-dir"), dir.path() });
        QCOMPARE(r.code, code);
        QCOMPARE(r.out, QString());
        QVERIFY(r.err.startsWith(QStringLiteral("tactiko: ")));
    }
};

QTEST_GUILESS_MAIN(TestConvertPicsCommand)
#include "tst_convertpicscommand.moc"
