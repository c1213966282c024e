#include "app/cli/cli.h"
#include "pcxtestfiles.h"
#include "support/testsupport.h"
#include "support/clirun.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Tactiko;
using TestSupport::Result;
using TestSupport::runCli;
using TestSupport::writeFile;

class TestConvertPicsCommand : public QObject
{
    Q_OBJECT

private slots:
    void convertsAndNamesUnreadablePictures()
    {
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("palette.dat")), QByteArray(768, '\x20'));
        writeFile(dir.filePath(QStringLiteral("unitpics/ARMPW.PCX")), PcxTestFiles::patternPcx(64, 64));
        writeFile(dir.filePath(QStringLiteral("unitpics/corak.pcx")), PcxTestFiles::patternPcx(96, 96));
        writeFile(dir.filePath(QStringLiteral("unitpics/OLD.PCX")),
            PcxTestFiles::pcxFile(0, 0, 1, 0, "\x01\x02", PcxTestFiles::rampPalette(), 3));

        const Result r = runCli({ QStringLiteral("--data-dir"), dir.path(), QStringLiteral("convert-pics") });
        QCOMPARE(r.code, 0);
        QCOMPARE(r.err, QString());
        const QString old = QDir::toNativeSeparators(dir.filePath(QStringLiteral("unitpics/OLD.PCX")));
        QCOMPARE(r.out,
            QStringLiteral("Converted: 2\n"
                           "Could not read: 1\n"
                           "  Cannot read \"%1\": not a version 5 PCX file (version 3).\n")
                .arg(old));
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("unitpics/converted/ARMPW.bmp"))));
        QVERIFY(QFileInfo::exists(dir.filePath(QStringLiteral("unitpics/converted/corak.bmp"))));

        // The pictures are gone, so a second run finds nothing.
        const Result again = runCli({ QStringLiteral("convert-pics"), QStringLiteral("--data-dir"), dir.path() });
        QCOMPARE(again.code, 0);
        QCOMPARE(again.out, QStringLiteral("Converted: 0\nCould not read: 0\n"));
    }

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
        QTest::newRow("an argument") << QStringList { QStringLiteral("convert-pics"), QStringLiteral("x") } << 2;
        QTest::newRow("no folder can be made") << QStringList { QStringLiteral("convert-pics") } << 1;
    }

    void failures()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QTemporaryDir dir;
        writeFile(dir.filePath(QStringLiteral("unitpics")), "a file, not a folder");
        const Result r = runCli(args + QStringList { QStringLiteral("--data-dir"), dir.path() });
        QCOMPARE(r.code, code);
        QCOMPARE(r.out, QString());
        QVERIFY(r.err.startsWith(QStringLiteral("tactiko: ")));
    }
};

QTEST_GUILESS_MAIN(TestConvertPicsCommand)
#include "tst_convertpicscommand.moc"
