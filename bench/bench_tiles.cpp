// Times opening a category: building its tiles and laying them out, for 100
// and 500 units with pictures. Runs offscreen unless QT_QPA_PLATFORM is set.
// Run by hand: bench_tiles [N ...]
#include "common/datafolder.h"
#include "editor/widgets/categoryview.h"
#include "unitdb/core/inifile.h"
#include "unitdb/core/unittable.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>

using namespace Tactiko;

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.append(QByteArray(argv[i]).toInt());
    if (sizes.isEmpty())
        sizes = {100, 500};
    QTextStream out(stdout);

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
        BuildUnitCollection(data, table);

        CategoryView view(table, data);
        view.resize(900, 700);
        view.show();
        for (int round = 0; round < 3; ++round) {
            Ini::clearCache();
            QElapsedTimer timer;
            timer.start();
            view.hide();
            const int shown = view.chooseCategory(QStringLiteral("ARM"), QStringLiteral("KBOT"));
            view.show(); // lays the tiles out
            const double build = double(timer.nsecsElapsed()) / 1e6;
            QCoreApplication::processEvents(); // first paint
            const double painted = double(timer.nsecsElapsed()) / 1e6;
            out << QStringLiteral("%1 tiles: chooseCategory + layout %2 ms, with first paint %3 ms\n")
                       .arg(shown)
                       .arg(build, 0, 'f', 0)
                       .arg(painted, 0, 'f', 0);
            out.flush();
        }
    }
    return 0;
}
