// SPDX-License-Identifier: GPL-3.0-or-later
// Times the maps' side: parsing one large definition file (a map whose
// [GlobalHeader] holds many schemas, each with many start positions), and
// the scan of a game folder of many archives, each with maps, AI files and
// unit files to pass over.
// Run by hand: bench_maps [ARCHIVES [MAPS [SPECIALS]]]   (default 60 40 200)
#include "extract/core/hpiwriter.h"
#include "maps/core/mapscan.h"
#include "maps/core/tdfreader.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>

using namespace Tactiko;

namespace {

// Builds one map definition: a [GlobalHeader] with four schemas, each holding specials start
// positions. It uses CRLF line ends and tabs, with a line comment and a block comment the reader
// has to skip. With specials = 2, each schema gets special0 at XPos=0 and special1 at XPos=32,
// both at ZPos=288.
QByteArray mapText(int index, int specials)
{
    QByteArray text = "[GlobalHeader]\r\n\t{\r\n\tmissionname=Map " + QByteArray::number(index)
        + ";\r\n\tplanet=Metal; // comment\r\n\tSCHEMACOUNT=4;\r\n";
    for (int s = 0; s < 4; ++s) {
        // Odd schemas name the profile "default" and even ones "profile" plus index % 7; for
        // example, index 10 gives "profile3".
        text += "\t[Schema " + QByteArray::number(s) + "]\r\n\t\t{\r\n\t\tType=Network " + QByteArray::number(s + 1)
            + ";\r\n\t\taiprofile=" + (s % 2 ? "default" : "profile" + QByteArray::number(index % 7))
            + ";\r\n\t\tSurfaceMetal=3;\r\n\t\t[specials]\r\n\t\t\t{\r\n";
        // XPos grows by 32 per position, so the last of 4,000 positions has XPos=127968 and the
        // text grows with the digit count.
        for (int p = 0; p < specials; ++p) {
            text += "\t\t\t[special" + QByteArray::number(p) + "]\r\n\t\t\t\t{\r\n\t\t\t\tspecialwhat=StartPos"
                + QByteArray::number(p) + ";\r\n\t\t\t\tXPos=" + QByteArray::number(p * 32)
                + ";\r\n\t\t\t\tZPos=288; /* start */\r\n\t\t\t\t}\r\n";
        }
        text += "\t\t\t}\r\n\t\t}\r\n";
    }
    return text + "\t}\r\n";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int archives = args.size() > 1 ? args.at(1).toInt() : 60;
    const int maps = args.size() > 2 ? args.at(2).toInt() : 40;
    const int specials = args.size() > 3 ? args.at(3).toInt() : 200;

    // One large file, parsed repeatedly.
    const QByteArray big = mapText(0, specials * 20);
    QElapsedTimer timer;
    timer.start();
    // The parse is repeated 20 times on the same bytes, and the figure is the mean per round, not
    // the best one.
    const int rounds = 20;
    for (int i = 0; i < rounds; ++i) {
        MapInfo info;
        QString error;
        if (!readMapInfo(big, QStringLiteral("big.ota"), &info, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    // Throughput is bytes over seconds over 2^20. For example, 1 MiB parsed in 0.01 s prints 100.0
    // MiB/s.
    const double parseSeconds = timer.nsecsElapsed() / 1e9 / rounds;
    std::printf("parse: %.1f KiB map file with %d start positions: %.2f ms (%.1f MiB/s)\n", big.size() / 1024.0,
        specials * 20 * 4, parseSeconds * 1e3, big.size() / parseSeconds / (1 << 20));

    // A game folder.
    QTemporaryDir dir;
    // Each archive holds maps map files with 8 start positions each, 200 unit files of 2,000 "x"
    // bytes, and one AI file. That file is named by a % 5, so archives five apart share an AI file
    // name.
    for (int a = 0; a < archives; ++a) {
        HpiWriter writer;
        for (int m = 0; m < maps; ++m)
            writer.addFile(QStringLiteral("maps/Map %1-%2.ota").arg(a).arg(m), mapText(a * maps + m, 8));
        for (int u = 0; u < 200; ++u)
            writer.addFile(QStringLiteral("units/U%1_%2.fbi").arg(a).arg(u), QByteArray(2000, 'x'));
        writer.addFile(QStringLiteral("ai/profile%1.txt").arg(a % 5), QByteArray(20000, 'w'));
        QString error;
        // Archive names are padded to three digits, so a = 7 gives "a007.ufo". Any write failure
        // ends the run with status 1 before the scan is timed.
        if (!writer.save(dir.filePath(QStringLiteral("a%1.ufo").arg(a, 3, 10, QLatin1Char('0'))), &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
    }
    // Only the scan is timed here; writing the archives above falls outside the measured span.
    timer.restart();
    const MapScan scan = scanGameFolder(dir.path());
    const double scanSeconds = timer.nsecsElapsed() / 1e9;
    std::printf("scan: %d archives, %d maps, %lld rows, %lld problems: %.1f ms\n", archives, archives * maps,
        static_cast<long long>(scan.rows.size()), static_cast<long long>(scan.problems.size()), scanSeconds * 1e3);
    return 0;
}
