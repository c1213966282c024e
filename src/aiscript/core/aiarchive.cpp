// SPDX-License-Identifier: GPL-3.0-or-later
#include "aiarchive.h"

#include "extract/core/hpiwriter.h"

#include <QFileInfo>

namespace Tactiko {

QString aiArchiveEntry(const QString &name)
{
    return QStringLiteral("ai/") + name + QStringLiteral(".txt");
}

QString aiNameProblem(const QString &name)
{
    // The name itself: ".." or "" would pass as "...txt" or ".txt", and give
    // an AI the game lists without a name. Then the entry's name "<name>.txt"
    // as the archive's readers take or refuse it (its length).
    QString problem = HpiWriter::nameProblem(name);
    if (problem.isEmpty())
        problem = HpiWriter::nameProblem(name + QStringLiteral(".txt"));
    return problem;
}

QString aiArchiveNameProblem(const QString &path)
{
    return HpiWriter::nameProblem(QFileInfo(path).fileName());
}

AiArchiveFailure packAiArchive(const QString &path, const QString &name, const QByteArray &aiText, QString *reason)
{
    auto fail = [reason](AiArchiveFailure failure, const QString &why) {
        if (reason)
            *reason = why;
        return failure;
    };
    if (const QString problem = aiNameProblem(name); !problem.isEmpty())
        return fail(AiArchiveFailure::AiName, problem);
    if (const QString problem = aiArchiveNameProblem(path); !problem.isEmpty())
        return fail(AiArchiveFailure::ArchiveName, problem);
    // Key 0 and zlib chunks: the writer's defaults.
    HpiWriter writer;
    if (!writer.addFile(aiArchiveEntry(name), aiText))
        return fail(AiArchiveFailure::Entry, writer.error());
    QString error;
    if (!writer.save(path, &error))
        return fail(AiArchiveFailure::Write, error);
    return AiArchiveFailure::None;
}

} // namespace Tactiko
