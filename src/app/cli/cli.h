// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <QTextStream>

namespace Tactiko::Cli {

/// Exit codes of the command line.
enum ExitCode { Success = 0, Failure = 1, UsageError = 2 };

/// True when the arguments (without the program name) ask for the command
/// line rather than the editor window: a command word, --help or --version.
bool wantsCommandLine(const QStringList &arguments);

/// Runs the command line. `arguments` includes the program name, as
/// QCoreApplication::arguments() gives it. Output goes to `out`, the one-line
/// error reports to `err`. Returns the exit code.
int run(const QStringList &arguments, QTextStream &out, QTextStream &err);

} // namespace Tactiko::Cli
