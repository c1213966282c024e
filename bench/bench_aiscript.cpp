// SPDX-License-Identifier: GPL-3.0-or-later
// Times the AI text export: the unit weights, the global weights and all
// three plans, for N units across 3 races and 40 categories, and the bytes
// of the file.
// Run by hand: bench_aiscript [N ...]   (default 20000)
#include "aiscript/core/aiscriptwriter.h"
#include "unitdb/core/races.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>

using namespace Tactiko;

namespace {

// Builds count records that cycle through the three races by i % 3, with the names kept with their
// trailing ";". For example, i = 7 gives race CORE, name "COREU7;", class (7 / 3) % 40 = 2 so
// "CLASS2;", and Weight and Limit both 7. The class steps once per three units, so each of the 40
// classes holds units of all three races.
UnitTable makeTable(int count)
{
    static const char *races[] = {"ARM", "CORE", "GOK"};
    UnitTable table;
    table.reserve(count);
    for (int i = 0; i < count; ++i) {
        UnitRecord r;
        r.Index = i;
        const QString race = QString::fromLatin1(races[i % 3]);
        r.UnitName = race + QStringLiteral("U%1;").arg(i);
        r.Side = race + QLatin1Char(';');
        r.TedClass = QStringLiteral("CLASS%1;").arg((i / 3) % 40);
        r.Weight = QString::number(i % 101);
        r.Limit = QString::number(i % 51);
        // BuildMe is 0 only for every 17th unit (i = 0, 17, 34, …) and IncludeMe only for every
        // 13th, so a few units in each table are marked off while most are on.
        r.BuildMe = (i % 17) ? 1 : 0;
        r.IncludeMe = (i % 13) ? 1 : 0;
        r.FbiPath = QStringLiteral("units/u%1.fbi").arg(i);
        table.append(r);
    }
    return table;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.append(QString::fromLocal8Bit(argv[i]).toInt());
    if (sizes.isEmpty())
        sizes = {20000};

    ExportOptions options;
    options.easy = options.medium = options.hard = true;
    options.includeAdditionalWeights = true;
    options.author = QStringLiteral("Bench");
    options.contact = QStringLiteral("bench@example.org");
    options.description = QStringLiteral("Generated units");

    for (const int n : std::as_const(sizes)) {
        const int runs = 5;
        qint64 best = -1;
        qint64 bestBytes = -1;
        qsizetype size = 0;
        for (int run = 0; run < runs; ++run) {
            // The table and race list are rebuilt on every run before the timer starts, so only
            // generateAiText and aiFileBytes fall inside the timing.
            UnitTable table = makeTable(n);
            const QStringList races = buildRaceList(table);
            QStringList categories;
            AIScriptWriter writer(table, races, categories);
            QElapsedTimer timer;
            timer.start();
            const QString text = writer.generateAiText(options);
            const qint64 textTime = timer.nsecsElapsed();
            const QByteArray bytes = aiFileBytes(text);
            // A single timer covers both steps, so the byte conversion's time is the total so far
            // minus the text time.
            const qint64 bytesTime = timer.nsecsElapsed() - textTime;
            size = bytes.size();
            // A value of -1 marks that no run has been recorded yet; after that, each figure keeps
            // the smallest time of the five runs.
            best = best < 0 ? textTime : std::min(best, textTime);
            bestBytes = bestBytes < 0 ? bytesTime : std::min(bestBytes, bytesTime);
        }
        std::printf("%d units, 3 races, 40 categories, all plans and global weights: text %.1f ms, "
                    "file bytes %.1f ms, %lld bytes (best of %d)\n",
                    n, best / 1e6, bestBytes / 1e6, static_cast<long long>(size), runs);
    }
    return 0;
}
