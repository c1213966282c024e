// SPDX-License-Identifier: GPL-3.0-or-later
#include "command.h"

#include "common/filenames.h"
#include "common/savefile.h"
#include "extract/core/hpiarchive.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>

namespace Tactiko::Cli {

namespace {

// Folders are named "folder" whatever their method; any method other than Stored or Lz77 is
// reported as "zlib".
QString methodName(const HpiEntry &entry)
{
    if (entry.folder)
        return QStringLiteral("folder");
    switch (entry.method) {
    case Hpi::Stored:
        return QStringLiteral("stored");
    case Hpi::Lz77:
        return QStringLiteral("lz77");
    default:
        return QStringLiteral("zlib");
    }
}

void printNotes(Context &c, const HpiArchive &archive)
{
    // All refusals are printed first, then all warnings, each on its own error line.
    for (const QString &text : archive.refusals() + archive.warnings())
        c.err << "tactiko: " << text << Qt::endl;
}

// Lists every entry; the JSON form gives the method as its raw number, while the text form uses
// methodName. Refused entries are reported but still give Success.
int listArchive(Context &c, const QString &path)
{
    HpiArchive archive;
    QString error;
    if (!archive.open(path, &error))
        return c.fail(error);
    printNotes(c, archive);
    if (c.json()) {
        QJsonArray entries;
        for (const HpiEntry &entry : archive.entries()) {
            entries.append(
                QJsonObject { { QStringLiteral("name"), entry.path }, { QStringLiteral("folder"), entry.folder },
                    { QStringLiteral("size"), qint64(entry.size) }, { QStringLiteral("method"), entry.method } });
        }
        c.out << QString::fromUtf8(QJsonDocument(entries).toJson(QJsonDocument::Indented));
    } else {
        for (const HpiEntry &entry : archive.entries()) {
            c.out << entry.path << '\t' << (entry.folder ? QStringLiteral("-") : QString::number(entry.size)) << '\t'
                  << methodName(entry) << Qt::endl;
        }
    }
    c.out.flush();
    return Success;
}

/// The entries to extract, in archive order: every file, or the named ones;
/// a named folder stands for every file below it.
QList<qsizetype> chosenFiles(const HpiArchive &archive, const QStringList &names, QStringList *errors)
{
    const QList<HpiEntry> &entries = archive.entries();
    // A set, so that a file named directly and also lying below a named folder is taken only once.
    QSet<qsizetype> chosen;
    if (names.isEmpty()) {
        for (qsizetype i = 0; i < entries.size(); ++i)
            chosen.insert(i);
    }
    for (const QString &name : names) {
        const qsizetype index = archive.indexOf(name);
        // Unknown names are collected in errors and skipped; the other names are still extracted.
        if (index < 0) {
            errors->append(QStringLiteral("The archive \"%1\" holds no entry \"%2\".")
                               .arg(QDir::toNativeSeparators(archive.path()), name));
            continue;
        }
        chosen.insert(index);
        if (!entries[index].folder)
            continue;
        // The backslash keeps a folder "units" from also taking "unitsx\a". The loop stops at the
        // first entry not below it, so it relies on a folder's contents directly following it in
        // archive order.
        const QString below = entries[index].path + QLatin1Char('\\');
        for (qsizetype i = index + 1; i < entries.size() && entries[i].path.startsWith(below, Qt::CaseInsensitive); ++i)
            chosen.insert(i);
    }
    QList<qsizetype> files;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // Folders themselves are dropped and the result keeps archive order.
        if (chosen.contains(i) && !entries[i].folder)
            files.append(i);
    }
    return files;
}

int extractArchive(Context &c, const QString &path, const QString &destination, const QStringList &names)
{
    HpiArchive archive;
    QString error;
    if (!archive.open(path, &error))
        return c.fail(error);
    printNotes(c, archive);
    // Extracting everything fails when entries were left out; their reasons
    // are printed above.
    const bool incomplete = names.isEmpty() && !archive.refusals().isEmpty();
    QStringList errors;
    // The destination folder is made before any path is mapped into it.
    if (!ensureFolder(destination, &error))
        return c.fail(error);

    // Destinations are worked out in archive order, so that of two entries
    // landing on one file (names differing only in case) the later one is
    // written, as extracting them one after the other would do.
    NoCaseDestination mapper(QDir(destination).absolutePath(), { QStringLiteral("units"), QStringLiteral("unitpics") });
    QMap<QString, qsizetype> byDestination;
    QList<QString> order;
    for (const qsizetype index : chosenFiles(archive, names, &errors)) {
        QString reason;
        const std::optional<QString> target = mapper.map(archive.entries()[index].path, &reason);
        if (!target) {
            errors.append(QStringLiteral("Cannot extract \"%1\" from the archive \"%2\": %3")
                              .arg(archive.entries()[index].path, QDir::toNativeSeparators(path), reason));
            continue;
        }
        // order keeps the position where a target was first seen, while insert overwrites its
        // index: if entries 4 and 9 map to one file, the target stays at 4's place but entry 9 is
        // written.
        if (!byDestination.contains(*target))
            order.append(*target);
        byDestination.insert(*target, index);
    }
    qint64 needed = 0;
    // The needed space sums only the entries that will actually be written, and is checked before
    // any file is written.
    for (const QString &target : std::as_const(order))
        needed += archive.entries()[byDestination.value(target)].size;
    if (!checkUnpackedSpace(path, needed, destination, Hpi::kMaxExtractionBytes, -1, &error))
        return c.fail(error);
    QList<HpiExtraction> jobs;
    for (const QString &target : std::as_const(order)) {
        // A parent folder that cannot be made drops only that file's job, as an error.
        if (!ensureFolder(QFileInfo(target).absolutePath(), &error)) {
            errors.append(error);
            continue;
        }
        HpiExtraction job;
        job.index = byDestination.value(target);
        job.destination = target;
        jobs.append(job);
    }
    archive.extractFiles(jobs);
    // The disk is flushed only when there was at least one job.
    if (!jobs.isEmpty() && !syncFileSystem(destination))
        errors.append(QStringLiteral("Cannot flush the extracted files to the disk under \"%1\".")
                          .arg(QDir::toNativeSeparators(destination)));

    int written = 0;
    for (const HpiExtraction &job : std::as_const(jobs)) {
        if (job.ok)
            ++written;
        else
            errors.append(job.error);
    }
    for (const QString &text : std::as_const(errors))
        c.err << "tactiko: " << text << Qt::endl;
    // The count is printed even when errors occurred; one file gives "1 file", any other count
    // "files".
    c.out << written << (written == 1 ? " file" : " files") << " extracted to " << QDir::toNativeSeparators(destination)
          << Qt::endl;
    // Failure when any error was collected or a full extraction left entries out.
    return errors.isEmpty() && !incomplete ? Success : Failure;
}

} // namespace

int hpiCommand(Context &c)
{
    // value(0) gives an empty string when there are no arguments, so that case falls through to
    // the usage message. "list" takes exactly the archive; "extract" needs archive and
    // destination, and any further arguments are entry names.
    const QString verb = c.args.value(0);
    if (verb == QLatin1String("list") && c.args.size() == 2)
        return listArchive(c, c.args[1]);
    if (verb == QLatin1String("extract") && c.args.size() >= 3)
        return extractArchive(c, c.args[1], c.args[2], c.args.mid(3));
    return c.usage(QStringLiteral("use 'hpi list ARCHIVE [--json]' or 'hpi extract ARCHIVE DEST [ENTRY...]'."));
}

} // namespace Tactiko::Cli
