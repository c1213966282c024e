// SPDX-License-Identifier: GPL-3.0-or-later
// One libFuzzer target: TACTIKO_FUZZ_TARGET names the entry point of
// fuzzentries.h. A broken promise aborts, so that libFuzzer keeps the input.

#include "fuzzentries.h"

#include <QByteArrayView>
#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {
Tactiko::Fuzz::Entry g_entry = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // Whatever an input makes the program store stays in a throw-away home.
    const char *tmp = std::getenv("TMPDIR");
    std::string home = std::string(tmp && *tmp ? tmp : "/tmp") + "/tactiko-fuzz-home-XXXXXX";
    if (!mkdtemp(home.data()))
        std::abort();
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    setenv("TACTIKO_DATA_DIR", "", 1);
    static QCoreApplication app(*argc, *argv);
    QStandardPaths::setTestModeEnabled(true);
    g_entry = Tactiko::Fuzz::entry(QStringLiteral(TACTIKO_FUZZ_TARGET));
    if (!g_entry)
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, size_t size)
{
    const QString broken = g_entry(QByteArrayView(data, qsizetype(size)));
    if (!broken.isEmpty()) {
        std::fprintf(stderr, "broken promise: %s\n", qPrintable(broken));
        std::abort();
    }
    return 0;
}
