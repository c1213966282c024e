#include "command.h"

#include "common/textfile.h"
#include "extract/core/hpiwriter.h"

#include <QDir>
#include <QFileInfo>

namespace Tactiko::Cli {

int packAiCommand(Context &c)
{
    if (c.args.size() != 2)
        return c.usage(QStringLiteral("use 'pack-ai AIFILE OUT.ufo [--name NAME]'."));
    const QString aiPath = c.args[0];
    const QString outPath = c.args[1];
    const QString name = c.parser.isSet(QStringLiteral("name")) ? c.parser.value(QStringLiteral("name"))
                                                                : QFileInfo(aiPath).completeBaseName();
    // The name itself, and the entry's name NAME.txt as the archive's readers
    // take or refuse it (its length).
    QString entryProblem = HpiWriter::nameProblem(name);
    if (entryProblem.isEmpty())
        entryProblem = HpiWriter::nameProblem(name + QStringLiteral(".txt"));
    if (!entryProblem.isEmpty())
        return c.usage(QStringLiteral("the AI name cannot be stored in an archive: %1.").arg(entryProblem));
    const QString archiveProblem = HpiWriter::nameProblem(QFileInfo(outPath).fileName());
    if (!archiveProblem.isEmpty())
        return c.usage(QStringLiteral("the archive cannot be named so: %1.").arg(archiveProblem));

    // As every AI file is read: a regular file of at most 64 MiB, so that a
    // pipe or a device neither blocks nor grows without end.
    QByteArray bytes;
    QString error;
    if (!readFileBytes(aiPath, &bytes, &error))
        return c.fail(error);

    // Key 0 and zlib chunks: what the game and every archive tool read.
    HpiWriter writer;
    const QString entry = QStringLiteral("ai/") + name + QStringLiteral(".txt");
    if (!writer.addFile(entry, bytes))
        return c.usage(QStringLiteral("the entry \"%1\" cannot be stored: %2.").arg(entry, writer.error()));
    if (!writer.save(outPath, &error))
        return c.fail(error);
    c.out << "Packed \"" << QDir::toNativeSeparators(aiPath) << "\" as " << entry << " into \""
          << QDir::toNativeSeparators(outPath) << "\"." << Qt::endl;
    return Success;
}

} // namespace Tactiko::Cli
