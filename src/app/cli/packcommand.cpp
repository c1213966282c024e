#include "command.h"

#include "extract/core/hpiwriter.h"

#include <QDir>
#include <QFile>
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
    const QString entryProblem = HpiWriter::nameProblem(name);
    if (!entryProblem.isEmpty())
        return c.usage(QStringLiteral("the AI name cannot be stored in an archive: %1.").arg(entryProblem));
    const QString archiveProblem = HpiWriter::nameProblem(QFileInfo(outPath).fileName());
    if (!archiveProblem.isEmpty())
        return c.usage(QStringLiteral("the archive cannot be named so: %1.").arg(archiveProblem));

    QFile file(aiPath);
    if (!file.open(QIODevice::ReadOnly))
        return c.fail(QStringLiteral("cannot read the AI file \"%1\": %2.")
                          .arg(QDir::toNativeSeparators(aiPath), file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return c.fail(QStringLiteral("cannot read the AI file \"%1\": %2.")
                          .arg(QDir::toNativeSeparators(aiPath), file.errorString()));

    // Key 0 and zlib chunks: what the game and every archive tool read.
    HpiWriter writer;
    const QString entry = QStringLiteral("ai/") + name + QStringLiteral(".txt");
    if (!writer.addFile(entry, bytes))
        return c.usage(QStringLiteral("the entry \"%1\" cannot be stored: %2.").arg(entry, writer.error()));
    QString error;
    if (!writer.save(outPath, &error))
        return c.fail(error);
    c.out << "Packed \"" << QDir::toNativeSeparators(aiPath) << "\" as " << entry << " into \""
          << QDir::toNativeSeparators(outPath) << "\"." << Qt::endl;
    return Success;
}

} // namespace Tactiko::Cli
