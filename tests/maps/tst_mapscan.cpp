// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/core/hpiarchive.h"
#include "mapfixture.h"
#include "maps/core/mapscan.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Tactiko;

namespace {

// One row as "map|archive|wins|schema|profile|found".
QString line(const MapProfileRow &r)
{
    return QStringList { r.map, r.archive, r.wins ? "wins" : "", r.schema, r.profile, r.found.value_or("(null)") }.join(
        '|');
}

} // namespace

class TestMapScan : public QObject
{
    Q_OBJECT

private slots:
    void archiveOrder()
    {
        QCOMPARE(gameArchiveOrder({ "aa.ufo", "CCDATA.CCX", "Rev31.gp3", "TotalA1.hpi", "zz.hpi" }),
            (QStringList { "TotalA1.hpi", "CCDATA.CCX", "aa.ufo", "zz.hpi", "Rev31.gp3" }));
        QCOMPARE(gameArchiveOrder({ "b.ufo", "a.ufo" }), (QStringList { "b.ufo", "a.ufo" }));
    }

    void scansAGameFolder()
    {
        QTemporaryDir dir;
        const QString game = dir.filePath("game");
        MapFixture::build(game);
        QList<std::tuple<int, int, QString>> calls;
        const MapScan scan = scanGameFolder(game, [&calls](int value, int maximum, const QString &archive) {
            calls.append({ value, maximum, archive });
            return true;
        });
        QStringList rows;
        for (const MapProfileRow &r : scan.rows)
            rows.append(line(r));
        const QStringList expected {
            "Island||wins|Network 1|loose|loose",
            "Island||wins|Network 2||(null)",
            "Lost|zz.ufo|wins|Network 1|Missng|(null)",
            // The profile found where the game takes it: the last archive in
            // game order (aa.ufo after ccdata.ccx, rev31.gp3 last).
            "Metal Heck|totala1.hpi||Network 1|default|rev31.gp3",
            "Metal Heck|totala1.hpi||Network 2|Metal|aa.ufo",
            "Metal Heck|rev31.gp3||Network 1|DEFAULT|rev31.gp3",
            "metal heck||wins|Network 1|default|rev31.gp3",
        };
        QCOMPARE(rows, expected);
        QCOMPARE(
            scan.archives, (QStringList { "totala1.hpi", "ccdata.ccx", "aa.ufo", "bad.ufo", "zz.ufo", "rev31.gp3" }));
        QVERIFY(!scan.stopped);
        QCOMPARE(scan.problems.size(), 2);
        // In the order read.
        QVERIFY2(scan.problems[1].contains("bad.ufo"), qPrintable(scan.problems[1]));
        QCOMPARE(scan.problems[0],
            QString("Cannot read \"%1\": line 1: the block [GlobalHeader] is not closed.")
                .arg(QDir::toNativeSeparators(game + "/totala1.hpi/maps/Broken.ota")));
        QCOMPARE(calls.size(), 7);
        QCOMPARE(calls.first(), std::make_tuple(0, 6, QString("totala1.hpi")));
        QCOMPARE(calls.last(), std::make_tuple(6, 6, QString()));
    }

    // Every copy of every AI file, the one the game reads marked; the AI
    // scan reads no map file, so the broken map is no problem there.
    void listsTheAiFiles()
    {
        QTemporaryDir dir;
        const QString game = dir.filePath("game");
        MapFixture::build(game);
        const QStringList expected {
            "DEFAULT|totala1.hpi|" + game + "/totala1.hpi|ai\\DEFAULT.txt|",
            "default|rev31.gp3|" + game + "/rev31.gp3|ai\\default.txt|wins",
            "Loose||" + game + "/AI/Loose.txt||wins",
            "metal|ccdata.ccx|" + game + "/ccdata.ccx|ai\\metal.txt|",
            "Metal|aa.ufo|" + game + "/aa.ufo|ai\\Metal.txt|wins",
        };
        for (const MapScan &scan : { scanGameFolder(game), scanAiFiles(game) }) {
            QStringList files;
            for (const AiFileCopy &f : scan.aiFiles)
                files.append(QStringList { f.profile, f.archive, f.path, f.entry, f.wins ? "wins" : "" }.join('|'));
#ifdef Q_OS_WIN // one folder whatever the case of its name: the case it was made with stays
            QCOMPARE(files.join('\n').toLower(), expected.join('\n').toLower());
#else
            QCOMPARE(files, expected);
#endif
        }
        const MapScan ai = scanAiFiles(game);
        QVERIFY(ai.rows.isEmpty());
        QCOMPARE(ai.problems.size(), 1);
        QVERIFY2(ai.problems[0].contains("bad.ufo"), qPrintable(ai.problems[0]));
    }

    void stoppedByProgress()
    {
        QTemporaryDir dir;
        const QString game = dir.filePath("game");
        MapFixture::build(game);
        const MapScan scan = scanGameFolder(game, [](int value, int, const QString &) { return value < 1; });
        QVERIFY(scan.stopped);
        QCOMPARE(scan.archives, QStringList { "totala1.hpi" });
    }

    // What a scan unpacks is bound in all, as an extraction's: an archive of
    // 65 maps that claim 4 MiB each (260 MiB, in an archive of a few KiB) has
    // its maps passed over whole, before any is unpacked, with one problem
    // naming it and the sizes; its AI files and the other maps still count.
    void scanBoundsWhatItUnpacks()
    {
        QTemporaryDir dir;
        const QString game = dir.filePath("game");
        QVERIFY(MapFixture::writeArchive(
            game + "/totala1.hpi", { { "maps/Metal Heck.ota", MapFixture::ota("Metal Heck", { "Network 1=Big" }) } }));
        HpiWriter writer;
        constexpr quint32 Claimed = 4u << 20;
        const QByteArray chunkTable((Claimed / Hpi::kChunkSize) * 4, '\0');
        for (int i = 0; i < 65; ++i)
            QVERIFY(writer.addRawFile(QString("maps\\Claim%1.ota").arg(i), chunkTable, Claimed, Hpi::Zlib));
        QVERIFY(writer.addFile("ai/Big.txt", "[EASY]\r\n{\r\n}\r\n"));
        QString error;
        QVERIFY2(writer.save(game + "/claims.ufo", &error), qPrintable(error));

        const MapScan scan = scanGameFolder(game);
        QStringList rows;
        for (const MapProfileRow &r : scan.rows)
            rows.append(line(r));
        QCOMPARE(rows, QStringList { "Metal Heck|totala1.hpi|wins|Network 1|Big|claims.ufo" });
        QCOMPARE(scan.problems.size(), 1);
        QVERIFY2(scan.problems[0].contains(QDir::toNativeSeparators(game + "/claims.ufo"))
                && scan.problems[0].contains("260.0 MiB") && scan.problems[0].contains("256.0 MiB"),
            qPrintable(scan.problems[0]));
    }

    void missingFolder()
    {
        QTemporaryDir dir;
        const MapScan scan = scanGameFolder(dir.filePath("none"));
        QVERIFY(scan.rows.isEmpty());
        QCOMPARE(scan.problems,
            QStringList { QString("Cannot scan \"%1\": it is not a folder.")
                              .arg(QDir::toNativeSeparators(dir.filePath("none"))) });
    }
};

QTEST_GUILESS_MAIN(TestMapScan)
#include "tst_mapscan.moc"
