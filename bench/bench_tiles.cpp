// SPDX-License-Identifier: GPL-3.0-or-later
// Times the tile view for categories of N units with pictures: opening the
// category to its first paint, a scroll by one page to its paint, a resize
// to its paint; and the process's peak memory. Runs offscreen unless
// QT_QPA_PLATFORM is set.
// Run by hand: bench_tiles [N ...]   (default 100 300 500 2000 10000)
// The peak memory is the process's so far: run one N per process for the
// peak of that size alone.
#include "common/datafolder.h"
#include "editor/widgets/categoryview.h"
#include "unitdb/core/inifile.h"
#include "unitdb/core/unittable.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#include <time.h>
#endif

using namespace Tactiko;

namespace {

// Counts the paint events of every widget, so that a figure "to its paint"
// is known to include one.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// The process's peak resident memory in MiB; -1 where it cannot be had.
double peakMemoryMiB()
{
#ifdef Q_OS_UNIX
    rusage usage {};
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        return double(usage.ru_maxrss) / 1024.0; // KiB on Linux
#endif
    return -1;
}

double msSince(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// The processor time of the process in ms (on a busy machine nearer to what
// a quiet one takes than the time on the clock); -1 where it is not had.
double cpuMs()
{
#ifdef Q_OS_UNIX
    timespec t {};
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) == 0)
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
#endif
    return -1;
}

QString cpuText(double ms)
{
    return ms < 0 ? QString() : QStringLiteral(", processor %1 ms").arg(ms, 0, 'f', 2);
}

// Runs the pending events, the paint among them; the time they took.
double settle(PaintCounter &counter, const QElapsedTimer &timer, bool *painted)
{
    const int before = counter.paints;
    QCoreApplication::processEvents();
    *painted = counter.paints > before;
    return msSince(timer);
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.append(QByteArray(argv[i]).toInt());
    if (sizes.isEmpty())
        sizes = { 100, 300, 500, 2000, 10000 };
    QTextStream out(stdout);
    PaintCounter counter;
    app.installEventFilter(&counter);

    for (int n : std::as_const(sizes)) {
        QTemporaryDir dir;
        const DataFolder data(dir.path());
        QDir().mkpath(data.unitsDir());
        QDir().mkpath(dir.path() + QStringLiteral("/unitpics/converted"));
        QImage picture(96, 96, QImage::Format_Indexed8);
        picture.setColorCount(256);
        for (int c = 0; c < 256; ++c)
            picture.setColor(c, qRgb(c, 255 - c, (c * 7) % 256));
        for (int i = 0; i < n; ++i) {
            const QByteArray name = "ARMU" + QByteArray::number(i);
            QFile f(data.unitsDir() + QStringLiteral("/armu%1.fbi").arg(i));
            if (!f.open(QIODevice::WriteOnly))
                qFatal("cannot write");
            f.write("[UNITINFO]\r\n{\r\n\tUnitName=" + name + ";\r\n\tSide=ARM;\r\n\tName=Unit " + QByteArray::number(i)
                + ";\r\n\tDescription=Benchmark unit;\r\n\tTEDClass=KBOT;\r\n}\r\n");
            picture.fill(uint(i % 256));
            picture.save(dir.path() + QStringLiteral("/unitpics/converted/armu%1.bmp").arg(i), "BMP");
        }
        UnitTable table;
        buildUnitTable(data, table);

        CategoryView view(table, data);
        view.resize(900, 700);
        view.show();
        QCoreApplication::processEvents();
        QScrollBar *bar = view.scrollBar();
        for (int round = 0; round < 3; ++round) {
            Ini::clearCache();
            bool painted = false;
            QElapsedTimer timer;
            double cpu = cpuMs();
            timer.start();
            view.hide();
            const int shown = view.chooseCategory(QStringLiteral("ARM"), QStringLiteral("KBOT"));
            view.show(); // lays the tiles out
            const double build = msSince(timer);
            const double open = settle(counter, timer, &painted);
            cpu = cpu < 0 ? cpu : cpuMs() - cpu;
            out << QStringLiteral("%1 tiles: open %2 ms, with first paint %3 ms%4%5; %6 tile widgets\n")
                       .arg(shown)
                       .arg(build, 0, 'f', 1)
                       .arg(open, 0, 'f', 1)
                       .arg(cpuText(cpu), painted ? QString() : QStringLiteral(" (no paint)"))
                       .arg(view.builtTileCount());

            // Page by page down, ten pages or to the end, then back to the top.
            QList<double> pages;
            double binding = 0;
            cpu = cpuMs();
            for (int page = 0; page < 10 && bar->value() < bar->maximum(); ++page) {
                timer.restart();
                bar->setValue(bar->value() + bar->pageStep());
                binding += msSince(timer);
                pages.append(settle(counter, timer, &painted));
            }
            cpu = cpu < 0 ? cpu : (cpuMs() - cpu) / double(std::max<qsizetype>(1, pages.size()));
            if (!pages.isEmpty()) {
                double sum = 0;
                for (double p : std::as_const(pages))
                    sum += p;
                out << QStringLiteral("  page scroll to its paint: mean %1 ms (tiles bound in %2%3), slowest %4 ms "
                                      "over %5 pages\n")
                           .arg(sum / double(pages.size()), 0, 'f', 2)
                           .arg(binding / double(pages.size()), 0, 'f', 2)
                           .arg(cpuText(cpu))
                           .arg(*std::max_element(pages.cbegin(), pages.cend()), 0, 'f', 2)
                           .arg(pages.size());
            }
            bar->setValue(0);
            QCoreApplication::processEvents();

            timer.restart();
            view.resize(1300, 1000);
            const double wider = settle(counter, timer, &painted);
            timer.restart();
            view.resize(900, 700);
            const double back = settle(counter, timer, &painted);
            out << QStringLiteral("  resize to its paint: 900x700 to 1300x1000 %1 ms, back %2 ms\n")
                       .arg(wider, 0, 'f', 1)
                       .arg(back, 0, 'f', 1);
            out.flush();
        }
        const double peak = peakMemoryMiB();
        out << QStringLiteral("  peak memory of the process so far: %1\n")
                   .arg(peak < 0 ? QStringLiteral("not measured here") : QStringLiteral("%1 MiB").arg(peak, 0, 'f', 0));
        out.flush();
    }
    return 0;
}
