// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/cli/cli.h"

#include <QStringList>
#include <QTextStream>

namespace TestSupport {

/// What one in-process run of the command line gave.
struct Result
{
    int code = 0;
    QString out;
    QString err;
};

/// Runs the command line in-process ("tactiko" is put in front of `args`).
inline Result runCli(const QStringList &args)
{
    Result r;
    QTextStream out(&r.out);
    QTextStream err(&r.err);
    r.code = Tactiko::Cli::run(QStringList{QStringLiteral("tactiko")} + args, out, err);
    return r;
}

} // namespace TestSupport
