// SPDX-License-Identifier: GPL-3.0-or-later
// Times the unit table build and single writes into the unit database file,
// and the build of a real-sized unit set over a very large unit database file
// (one made by importing a profile or an AI file of 130,000 foreign names).
// Run by hand: bench_unittable [N ...]   (default 5000 20000)
#include "common/datafolder.h"
#include "unitdb/core/inifile.h"
#include "unitdb/core/unittable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTextStream>

#include <cstdio>

using namespace Tactiko;

namespace {

// A unit file of the size and shape of the game's own: about seventy lines.
QByteArray unitFile(int i)
{
    // Odd numbers give ARM units and even numbers CORE units, so unit 7 is named ARMU7 and unit 8
    // is named COREU8.
    const QByteArray id = QByteArray::number(i);
    const QByteArray side = (i % 2) ? "ARM" : "CORE";
    // TEDClass cycles through the nine classes by i % 9: unit 10 gets TANK and unit 17 gets PLANT.
    static const char *classes[] = { "KBOT", "TANK", "VTOL", "SHIP", "ENERGY", "METAL", "CNSTR", "FORT", "PLANT" };
    QByteArray t;
    t += "[UNITINFO]\r\n\t{\r\n";
    t += "\tUnitName=" + side + "U" + id + ";\r\n";
    t += "\tVersion=1.2;\r\n\tSide=" + side + ";\r\n";
    t += "\tObjectName=" + side + "U" + id + ";\r\n";
    t += "\tDesignation=" + side + "-U" + id + ";\r\n";
    t += "\tName=Unit number " + id + ";\r\n";
    // Units whose number is a multiple of ten get no Description line: 0, 10, 20 and so on.
    if (i % 10)
        t += "\tDescription=Generated test unit " + id + ";\r\n";
    // The costs vary from unit to unit but stay small: unit 1000 costs 500 + 1000 % 997 = 503
    // energy and 50 + 1000 % 311 = 117 metal.
    t += "\tFootprintX=2;\r\n\tFootprintZ=2;\r\n\tBuildCostEnergy=" + QByteArray::number(500 + i % 997) + ";\r\n";
    t += "\tBuildCostMetal=" + QByteArray::number(50 + i % 311) + ";\r\n\tMaxDamage=600;\r\n";
    t += "\tMaxWaterDepth=12;\r\n\tMaxSlope=14;\r\n\tEnergyUse=0;\r\n\tBuildTime=1500;\r\n";
    t += "\tWorkerTime=0;\r\n\tBMcode=1;\r\n\tThreed=1;\r\n\tZBuffer=1;\r\n\tNoAutoFire=0;\r\n";
    t += "\tSightDistance=300;\r\n\tRadarDistance=0;\r\n\tSoundCategory=" + side + "_KBOT;\r\n";
    t += "\tEnergyMake=0;\r\n\tMetalMake=0;\r\n\tMovementClass=KBOT2;\r\n\tCanMove=1;\r\n\tCanPatrol=1;\r\n";
    t += "\tCanStop=1;\r\n\tCanGuard=1;\r\n\tMaxVelocity=1.5;\r\n\tBrakeRate=0.25;\r\n\tAcceleration=0.12;\r\n";
    t += "\tTurnRate=1000;\r\n\tSteeringMode=2;\r\n\tShootme=1;\r\n\tUpright=1;\r\n\tCategory=" + side
        + " KBOT LEVEL1 WEAPON NOTAIR NOTSUB;\r\n";
    t += "\tTEDClass=" + QByteArray(classes[i % 9]) + ";\r\n";
    t += "\tCorpse=" + side + "U" + id + "_dead;\r\n\tweapon1=EMG;\r\n\tbadTargetCategory=VTOL;\r\n";
    t += "\tMass=300;\r\n\tDefaultMissionType=Standby;\r\n\tMaxWaterDepth=20;\r\n\tWpri_badTargetCategory=VTOL;\r\n";
    t += "\tExplodeAs=SMALL_UNITEX;\r\n\tSelfDestructAs=SMALL_UNIT;\r\n\tFrenchName=Unite " + id + ";\r\n";
    t += "\tGermanName=Einheit " + id + ";\r\n\tSpanishName=Unidad " + id + ";\r\n";
    t += "\tItalianName=Unita " + id + ";\r\n\tFrenchDescription=Unite generee;\r\n";
    t += "\tGermanDescription=Erzeugte Einheit;\r\n\tSpanishDescription=Unidad generada;\r\n";
    t += "\tItalianDescription=Unita generata;\r\n\tImmuneToParalyzer=0;\r\n\tOvradjust=1;\r\n";
    t += "\tCloakCost=0;\r\n\tCloakCostMoving=0;\r\n\tNoShadow=0;\r\n\tFrenchDescription2=;\r\n";
    t += "\t}\r\n";
    return t;
}

// A failure to open the file, or a short write, ends the process through qFatal, so no build is
// ever timed over a partial unit folder.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Times one buildUnitTable call into a fresh table and reports through units how many records it
// holds. A failed build ends the process. The timer starts after the table is made, so only the
// build is counted.
double buildOnce(const DataFolder &data, int *units)
{
    // Clearing the INI cache first makes each timed build read the unit database file again
    // instead of reusing what the previous run left cached.
    Ini::clearCache();
    UnitTable table;
    QElapsedTimer timer;
    timer.start();
    QString error;
    if (!buildUnitTable(data, table, {}, &error))
        qFatal("build failed: %s", qPrintable(error));
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    *units = int(table.size());
    return ms;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    // Each argument is read with toInt. An argument that is not a number gives 0, which times a
    // build over an empty unit folder.
    for (int i = 1; i < argc; ++i)
        sizes.append(QByteArray(argv[i]).toInt());
    if (sizes.isEmpty())
        sizes = { 5000, 20000 };
    QTextStream out(stdout);

    // Each size gets its own temporary folder, which is removed when dir leaves scope at the end
    // of the pass.
    for (int n : std::as_const(sizes)) {
        QTemporaryDir dir;
        const DataFolder data(dir.path());
        QDir().mkpath(data.unitsDir());
        for (int i = 0; i < n; ++i)
            writeBytes(data.unitsDir() + QStringLiteral("/u%1.fbi").arg(i, 6, 10, QLatin1Char('0')), unitFile(i));
        // The first build writes every default and the missing descriptions;
        // restore the unit files so the timed runs all do the same work.
        int units = 0;
        // The four builds run in pairs: one with no UnitInfo.dat, then one over the file that
        // build left. Removing the file repeats the pair, and each printed column shows both runs
        // of its kind.
        const double empty = buildOnce(data, &units);
        const double full = buildOnce(data, &units);
        QFile::remove(data.unitInfoPath());
        const double empty2 = buildOnce(data, &units);
        const double full2 = buildOnce(data, &units);
        out << QStringLiteral(
            "N=%1  build, empty UnitInfo.dat: %2 ms / %3 ms   build, full UnitInfo.dat: %4 ms / %5 ms\n")
                   .arg(units)
                   .arg(empty, 0, 'f', 0)
                   .arg(empty2, 0, 'f', 0)
                   .arg(full, 0, 'f', 0)
                   .arg(full2, 0, 'f', 0);
        out.flush();

        // The write timing runs when N is 5000, or for the single size when only one is given, and
        // works on the UnitInfo.dat left by the last build.
        if (n == 5000 || sizes.size() == 1) {
            const QString unitInfo = data.unitInfoPath();
            const qint64 bytes = QFileInfo(unitInfo).size();
            const int writes = 200;
            QElapsedTimer timer;
            timer.start();
            for (int i = 0; i < writes; ++i) {
                // The section is ARMU plus an odd number, because | 1 sets the low bit and odd
                // units are ARM: i = 2 with n = 5000 gives 74 | 1 = 75, so the section is ARMU75;.
                if (!Ini::write(unitInfo, QStringLiteral("ARMU%1;").arg((i * 37) % n | 1), QStringLiteral("Weight"),
                        QString::number(i % 100)))
                    qFatal("write failed");
            }
            // Mean milliseconds per write: the total nanoseconds divided by a million, then by the
            // 200 writes.
            const double per = double(timer.nsecsElapsed()) / 1e6 / writes;
            out << QStringLiteral("N=%1  one Weight write into UnitInfo.dat (%2 KB): %3 ms (mean of %4)\n")
                       .arg(n)
                       .arg(bytes / 1024)
                       .arg(per, 0, 'f', 2)
                       .arg(writes);
            out.flush();
        }
    }
    {
        // 425 units (a real unit set) over a unit database file of 130,000
        // other units' sections (7.5 MiB), larger once parsed than the INI
        // cache's budget.
        constexpr int Units = 425, Foreign = 130000;
        QTemporaryDir dir;
        const DataFolder data(dir.path());
        QDir().mkpath(data.unitsDir());
        for (int i = 0; i < Units; ++i)
            writeBytes(data.unitsDir() + QStringLiteral("/u%1.fbi").arg(i, 6, 10, QLatin1Char('0')), unitFile(i));
        // The database starts with an Info section, followed by 130,000 sections of four keys
        // each. All of them are named FOREIGN<i>;, so none matches a generated unit.
        QByteArray db = "[Info]\r\nVersion=2.0\r\n";
        for (int i = 0; i < Foreign; ++i)
            db += "[FOREIGN" + QByteArray::number(i) + ";]\r\nWeight=5\r\nLimit=0\r\nBuildMe=1\r\nIncludeMe=1\r\n";
        writeBytes(data.unitInfoPath(), db);
        int units = 0;
        const double first = buildOnce(data, &units); // writes the 425 units' defaults
        // The second build runs over the file that the first build grew, and gives the steady
        // cost.
        const double again = buildOnce(data, &units);
        out << QStringLiteral(
            "N=%1 over %2 other sections (%3 KB): first build (defaults written) %4 ms, build %5 ms\n")
                   .arg(units)
                   .arg(Foreign)
                   .arg(QFileInfo(data.unitInfoPath()).size() / 1024)
                   .arg(first, 0, 'f', 0)
                   .arg(again, 0, 'f', 0);
        out.flush();
    }
    return 0;
}
