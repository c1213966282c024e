// SPDX-License-Identifier: GPL-3.0-or-later
// Times the readers of AI text files on large inputs: the import of 100,000
// lines (one line per unit, and all lines naming one unit with a keyword of
// their own, as a log file gives), and the game check of 2,000 wildcard lines
// against 20,000 units (patterns with a literal start, patterns starting
// with a wildcard, and patterns made of nothing but "*" and "?", which match
// most units each).
// Run by hand: bench_aifiles [LINES [UNITS [PATTERNS]]]   (default 100000 20000 2000)
#include "aiscript/core/gamecheck.h"
#include "common/datafolder.h"
#include "exchange/core/textaiimport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

using namespace Tactiko;

namespace {

double importSeconds(const QTemporaryDir &dir, const QByteArray &text, int *dataLines)
{
    const QString file = dir.filePath(QStringLiteral("in.txt"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(text) != text.size())
        return -1;
    out.close();
    const DataFolder data(dir.filePath(QStringLiteral("data")));
    TextAiImportReport report;
    QString error;
    QElapsedTimer timer;
    timer.start();
    if (!importTextAi(data, file, &report, &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return -1;
    }
    *dataLines = report.dataLines;
    return timer.nsecsElapsed() / 1e9;
}

double checkSeconds(const QString &text, const QList<GameUnit> &units, qsizetype *findings)
{
    QElapsedTimer timer;
    timer.start();
    const GameCheck check = checkAiText(text, units);
    *findings = check.findings.size();
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int lines = args.size() > 1 ? args.at(1).toInt() : 100000;
    const int unitCount = args.size() > 2 ? args.at(2).toInt() : 20000;
    const int patterns = args.size() > 3 ? args.at(3).toInt() : 2000;

    QTemporaryDir dir;
    QByteArray perUnit;
    QByteArray oneUnit;
    for (int i = 0; i < lines; ++i) {
        perUnit += "weight ARMU" + QByteArray::number(i) + ' ' + QByteArray::number(i % 100 / 10.0) + "\r\n";
        oneUnit += "2024-05-01T12:" + QByteArray::number(i) + " AURBOLT started\r\n";
    }
    oneUnit += "weight AURBOLT 1.5\r\n";
    int read = 0;
    double seconds = importSeconds(dir, perUnit, &read);
    std::printf("import-ai, %d lines, one unit each: %.2f s (%d data lines)\n", lines, seconds, read);
    seconds = importSeconds(dir, oneUnit, &read);
    std::printf("import-ai, %d lines naming one unit, each its own keyword: %.2f s (%d data lines)\n", lines + 1,
                seconds, read);

    QList<GameUnit> units;
    units.reserve(unitCount);
    for (int i = 0; i < unitCount; ++i) {
        const QString name = QStringLiteral("%1U%2").arg(QLatin1String(i % 2 ? "CORE" : "ARM")).arg(i);
        units.append({name, {QStringLiteral("KBOT"), QStringLiteral("LEVEL1")}, QString(), i});
    }
    QString prefixed;
    QString leading;
    for (int i = 0; i < patterns; ++i) {
        prefixed += QStringLiteral("ARMU%1*\n").arg(i * 10);
        leading += QStringLiteral("*U%1?\n").arg(i * 10);
    }
    // Every pattern of one to ten "*" and "?", each once.
    QString wildOnly;
    for (int i = 0; i < patterns; ++i) {
        for (int v = i + 2; v > 1; v >>= 1)
            wildOnly += (v & 1) ? QLatin1Char('*') : QLatin1Char('?');
        wildOnly += QLatin1Char('\n');
    }
    qsizetype findings = 0;
    seconds = checkSeconds(prefixed, units, &findings);
    std::printf("check-ai, %d wildcard lines with a literal start, %d units: %.2f s (%lld findings)\n", patterns,
                unitCount, seconds, static_cast<long long>(findings));
    seconds = checkSeconds(leading, units, &findings);
    std::printf("check-ai, %d wildcard lines starting with a wildcard, %d units: %.2f s (%lld findings)\n", patterns,
                unitCount, seconds, static_cast<long long>(findings));
    std::fflush(stdout);
    seconds = checkSeconds(wildOnly, units, &findings);
    std::printf("check-ai, %d lines of only \"*\" and \"?\", %d units: %.2f s (%lld findings)\n", patterns, unitCount,
        seconds, static_cast<long long>(findings));
    return 0;
}
