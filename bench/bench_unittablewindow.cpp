// SPDX-License-Identifier: GPL-3.0-or-later
// Times the unit table window with many units: reading the units' facts cold
// and from the cache, opening and painting the table, a keystroke in the
// search box, and a sort by a number column; prints the peak memory of the
// process. Runs offscreen unless QT_QPA_PLATFORM is set.
// Run by hand: bench_unittablewindow [N]   (default 20000)
#include "common/datafolder.h"
#include "editor/core/undohistory.h"
#include "editor/core/unitfactsloader.h"
#include "editor/widgets/unittablewindow.h"
#include "unitdb/core/unittable.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Tactiko;

namespace {

// Converts nanoseconds to milliseconds as a double, so the times printed with one decimal keep
// their fraction.
double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The peak resident memory of this process, in MiB (Linux), else -1.
double peakMemoryMiB()
{
    // Returns -1 where /proc/self/status cannot be opened or has no VmHWM line, as happens off
    // Linux.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform is set only when QT_QPA_PLATFORM is unset or empty, so a caller's
    // choice wins.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int n = argc > 1 ? QByteArray(argv[1]).toInt() : 20000;
    QTextStream out(stdout);

    QTemporaryDir dir;
    const DataFolder data(dir.path());
    QDir().mkpath(data.unitsDir());
    QDir().mkpath(data.convertedPicsDir());
    // One 96 x 96 indexed picture with a 256-colour palette serves every unit; only its fill index
    // changes.
    QImage picture(96, 96, QImage::Format_Indexed8);
    picture.setColorCount(256);
    for (int c = 0; c < 256; ++c)
        picture.setColor(c, qRgb(c, 255 - c, (c * 7) % 256));
    const char *sides[] = { "ARM", "CORE" };
    const char *classes[] = { "KBOT", "TANK", "VTOL", "SHIP", "METAL", "ENERGY" };
    // Unit numbers are spread over the number columns: unit 100 has metal 3700, energy 9100, build
    // time 1300 and 1700 hit points. CanFly is 1 where i % 6 is 2, which are the same units whose
    // TEDClass is VTOL.
    for (int i = 0; i < n; ++i) {
        const QByteArray name = "UNIT" + QByteArray::number(i);
        QFile f(data.unitsDir() + QStringLiteral("/unit%1.fbi").arg(i));
        if (!f.open(QIODevice::WriteOnly))
            qFatal("cannot write");
        f.write("[UNITINFO]\r\n{\r\n\tUnitName=" + name + ";\r\n\tSide=" + sides[i % 2] + ";\r\n\tName=Unit "
            + QByteArray::number(i) + ";\r\n\tDescription=Benchmark unit number " + QByteArray::number(i * 7)
            + ";\r\n\tTEDClass=" + classes[i % 6] + ";\r\n\tBuildCostMetal=" + QByteArray::number((i * 37) % 5000)
            + ";\r\n\tBuildCostEnergy=" + QByteArray::number((i * 91) % 50000) + ";\r\n\tBuildTime="
            + QByteArray::number((i * 13) % 90000) + ";\r\n\tMaxDamage=" + QByteArray::number((i * 17) % 8000)
            + ";\r\n\tWorkerTime=0;\r\n\tBMcode=1;\r\n\tCanFly=" + QByteArray::number(i % 6 == 2)
            + ";\r\n\tWeapon1=GUN;\r\n\tCategory=" + sides[i % 2] + " MOBILE WEAPON NOTAIR;\r\n}\r\n");
        if (i < 2000) { // pictures for the first units only: the rows painted first
            picture.fill(uint(i % 256));
            picture.save(data.convertedPicsDir() + QStringLiteral("/unit%1.bmp").arg(i), "BMP");
        }
    }

    UnitTable table;
    QElapsedTimer timer;
    timer.start();
    buildUnitTable(data, table);
    out << QStringLiteral("%1 units: unit table built in %2 ms\n").arg(n).arg(msSince(timer), 0, 'f', 0);

    QStringList paths;
    // The facts are read for the records' unit files, in the table's order.
    for (const UnitRecord &r : std::as_const(table))
        paths.append(r.FbiPath);
    const QString cachePath = data.path(QStringLiteral("unitfacts.cache"));
    timer.restart();
    // The same paths and cache path are read twice: first with no cache file yet, then again, and
    // the second read is timed as the read from the cache file.
    QList<UnitFacts> facts = UnitFactsLoader::readNow(paths, cachePath);
    out << QStringLiteral("facts read cold (no cache file; files in the page cache): %1 ms\n")
               .arg(msSince(timer), 0, 'f', 0);
    timer.restart();
    facts = UnitFactsLoader::readNow(paths, cachePath);
    out << QStringLiteral("facts from the cache file: %1 ms\n").arg(msSince(timer), 0, 'f', 0);

    UndoHistory history(table, data);
    timer.restart();
    // The time covers making the window, handing it the facts, showing it, one pass of events and
    // two forced repaints. Calling repaint paints at once instead of scheduling a paint.
    UnitTableWindow window(table, data, &history);
    window.unitModel()->setFacts(facts);
    window.resize(1200, 800);
    window.show();
    QCoreApplication::processEvents();
    window.repaint();
    window.tableView()->viewport()->repaint();
    out << QStringLiteral("table window open and painted: %1 ms\n").arg(msSince(timer), 0, 'f', 0);

    // A keystroke in the search box, then one that narrows further, then
    // clearing it.
    for (const char *text : { "1", "12", "123", "" }) {
        timer.restart();
        window.searchBox()->setText(QLatin1String(text));
        // The view's model counts the rows that the search lets through.
        const int rows = window.tableView()->model()->rowCount();
        out << QStringLiteral("search \"%1\": %2 rows in %3 ms\n")
                   .arg(QLatin1String(text))
                   .arg(rows)
                   .arg(msSince(timer), 0, 'f', 1);
    }

    // Name is sorted last, so the searches that follow run over rows sorted by Name.
    for (int column : { int(UnitTableModel::Metal), int(UnitTableModel::HitPoints), int(UnitTableModel::Name) }) {
        timer.restart();
        window.tableView()->sortByColumn(column, Qt::AscendingOrder);
        out << QStringLiteral("sort by %1: %2 ms\n")
                   .arg(window.unitModel()->headerData(column, Qt::Horizontal).toString())
                   .arg(msSince(timer), 0, 'f', 0);
    }

    // A keystroke while the rows are sorted (the filter sorts the rows it
    // lets through anew).
    for (const char *text : {"1", "12", ""}) {
        timer.restart();
        window.searchBox()->setText(QLatin1String(text));
        out << QStringLiteral("search \"%1\" with the rows sorted by Name: %2 rows in %3 ms\n")
                   .arg(QLatin1String(text))
                   .arg(window.tableView()->model()->rowCount())
                   .arg(msSince(timer), 0, 'f', 1);
    }

    timer.restart();
    // With more than 2000 units, the rows at the end have no pictures.
    window.tableView()->scrollToBottom();
    window.tableView()->viewport()->repaint();
    out << QStringLiteral("scroll to the end and paint: %1 ms\n").arg(msSince(timer), 0, 'f', 1);

    out << QStringLiteral("peak memory of the process: %1 MiB\n").arg(peakMemoryMiB(), 0, 'f', 0);
    out.flush();
    return 0;
}
