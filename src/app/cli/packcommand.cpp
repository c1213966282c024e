// SPDX-License-Identifier: GPL-3.0-or-later
#include "command.h"

#include "aiscript/core/aiarchive.h"
#include "common/textfile.h"

#include <QDir>
#include <QFileInfo>

namespace Tactiko::Cli {

namespace {

    // The command's message and exit code for a failure of packAiArchive: a
    // name or entry that cannot be stored is a usage error.
    int packFailure(Context &c, AiArchiveFailure failure, const QString &name, const QString &reason)
    {
        switch (failure) {
        case AiArchiveFailure::AiName:
            return c.usage(QStringLiteral("the AI name cannot be stored in an archive: %1.").arg(reason));
        case AiArchiveFailure::ArchiveName:
            return c.usage(QStringLiteral("the archive cannot be named so: %1.").arg(reason));
        case AiArchiveFailure::Entry:
            return c.usage(QStringLiteral("the entry \"%1\" cannot be stored: %2.").arg(aiArchiveEntry(name), reason));
        case AiArchiveFailure::None:
        case AiArchiveFailure::Write:
            break;
        }
        return c.fail(reason);
    }

} // namespace

int packAiCommand(Context &c)
{
    if (c.args.size() != 2)
        return c.usage(QStringLiteral("use 'pack-ai AIFILE OUT.ufo [--name NAME]'."));
    const QString aiPath = c.args[0];
    const QString outPath = c.args[1];
    const QString name = c.parser.isSet(QStringLiteral("name")) ? c.parser.value(QStringLiteral("name"))
                                                                : QFileInfo(aiPath).completeBaseName();
    // The names are checked before the AI file is read: a name that cannot
    // be stored is a usage error whatever the file holds.
    if (const QString problem = aiNameProblem(name); !problem.isEmpty())
        return packFailure(c, AiArchiveFailure::AiName, name, problem);
    if (const QString problem = aiArchiveNameProblem(outPath); !problem.isEmpty())
        return packFailure(c, AiArchiveFailure::ArchiveName, name, problem);

    // As every AI file is read: a regular file of at most 64 MiB, so that a
    // pipe or a device neither blocks nor grows without end.
    QByteArray bytes;
    QString error;
    if (!readFileBytes(aiPath, &bytes, &error))
        return c.fail(error);

    const AiArchiveFailure failure = packAiArchive(outPath, name, bytes, &error);
    if (failure != AiArchiveFailure::None)
        return packFailure(c, failure, name, error);
    c.out << "Packed \"" << QDir::toNativeSeparators(aiPath) << "\" as " << aiArchiveEntry(name) << " into \""
          << QDir::toNativeSeparators(outPath) << "\"." << Qt::endl;
    return Success;
}

} // namespace Tactiko::Cli
