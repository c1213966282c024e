// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "cli.h"
#include "common/datafolder.h"

#include <QCommandLineParser>
#include <QStringList>
#include <QTextStream>

#include <functional>

namespace Tactiko::Cli {

/// What every command gets: its own arguments (after the command word), the
/// parsed global options, the data folder and the two output streams.
struct Context
{
    QStringList args;
    const QCommandLineParser &parser;
    DataFolder data;
    QTextStream &out;
    QTextStream &err;

    int fail(const QString &message) const
    {
        err << "tactiko: " << message << Qt::endl;
        return Failure;
    }
    int usage(const QString &message) const
    {
        err << "tactiko: " << message << Qt::endl << "Try 'tactiko --help' for more information." << Qt::endl;
        return UsageError;
    }
    bool json() const { return parser.isSet(QStringLiteral("json")); }
};

/// One command word of the command line. Commands print their results to
/// `out` and return an exit code; failures go through Context::fail.
struct Command
{
    const char *name;
    const char *synopsis;
    std::function<int(Context &)> run;
};

// The commands of each subsystem, defined beside it under src/app/cli/ and
// listed in cli.cpp. Add one declaration per command here.

/// import-ai (importcommand.cpp): an AI text file's weights become the unit database.
int importAiCommand(Context &c);

/// profile (profilecommand.cpp): the profile commands.
int profileCommand(Context &c);

/// convert-pics (picturescommand.cpp): the pictures of "unitpics" to bitmaps.
int convertPicsCommand(Context &c);

/// hpi (hpicommand.cpp): list or extract a game archive.
int hpiCommand(Context &c);

/// extract (extractcommand.cpp): load the units of the game's archives.
int extractCommand(Context &c);

/// export-ai (exportcommand.cpp): write the AI file of the data folder.
int exportAiCommand(Context &c);

/// pack-ai (packcommand.cpp): an AI text file as the only file of a game archive.
int packAiCommand(Context &c);

/// check-ai (checkcommand.cpp): what the game will make of an AI file.
int checkAiCommand(Context &c);

/// ai-set (aisetcommand.cpp): one unit's weight or limit in an AI text file.
int aiSetCommand(Context &c);

/// diff (diffcommand.cpp): the differences of two sets of unit values.
int diffCommand(Context &c);

/// maps (mapscommand.cpp): the AI profile each map of a game folder plays with.
int mapsCommand(Context &c);

} // namespace Tactiko::Cli
