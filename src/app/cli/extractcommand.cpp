// SPDX-License-Identifier: GPL-3.0-or-later
#include "command.h"

#include "extract/core/extraction.h"

#include <QDir>

#include <algorithm>

namespace Tactiko::Cli {

// Turns the game folder argument and the option flags into an ExtractionChoice, runs the
// extraction with a window whose callbacks write to the two streams, then prints what failed to
// the error output and a summary to the standard output.
int extractCommand(Context &c)
{
    if (c.args.size() != 1)
        return c.usage(QStringLiteral("'extract' takes one argument: the game folder."));

    ExtractionChoice choice;
    // A relative folder is resolved against the current directory and cleaned, so "../ta/" run
    // from "/home/x" becomes "/home/ta".
    choice.folder = QDir::cleanPath(QDir::current().absoluteFilePath(c.args.first()));
    choice.original = c.parser.isSet(QStringLiteral("original"));
    choice.coreContingency = c.parser.isSet(QStringLiteral("cc"));
    choice.thirdParty = c.parser.isSet(QStringLiteral("third-party"));
    choice.patch31 = c.parser.isSet(QStringLiteral("patch"));
    choice.deleteCurrent = c.parser.isSet(QStringLiteral("delete"));
    // The archive list is read before --archive is handled, because the names given are matched
    // against its lines.
    choice.archives = listedArchives(choice.folder);

    // --archive ticks lines of the archive list, as the window's advanced
    // mode does; the lines are processed in list order.
    const QStringList archives = c.parser.values(QStringLiteral("archive"));
    if (!archives.isEmpty()) {
        // Presets and hand-ticked lines exclude each other: mixing them is a usage error (exit
        // code 2) before anything is extracted.
        if (choice.original || choice.coreContingency || choice.thirdParty || choice.patch31)
            return c.usage(
                QStringLiteral("--archive cannot be combined with --original, --cc, --third-party or --patch."));
        choice.advanced = true;
        for (const QString &name : archives) {
            // Names match case-insensitively against the first line with that name; naming one
            // archive twice only ticks the same line again.
            auto line = std::find_if(choice.archives.begin(), choice.archives.end(),
                [&name](const ArchiveLine &l) { return l.name.compare(name, Qt::CaseInsensitive) == 0; });
            // One unknown name stops the whole command, before the data folder is touched.
            if (line == choice.archives.end())
                return c.usage(QStringLiteral("\"%1\" is not an archive of the game folder \"%2\".")
                                   .arg(name, QDir::toNativeSeparators(choice.folder)));
            line->ticked = true;
        }
    }

    QString error;
    // The data folder is created only after every argument has been checked, so a usage error
    // leaves nothing behind.
    if (!c.data.ensureExists(&error))
        return c.fail(error);

    ExtractionWindow window;
    // Status texts that are empty or only whitespace are dropped.
    window.setStatus = [&c](const QString &text) {
        if (!text.trimmed().isEmpty())
            c.out << text << Qt::endl;
    };
    // The deletion's question is the --delete option's; it is asked only
    // with --delete.
    window.askYesNo = [](const QString &, const QString &) { return true; };
    // The message title is ignored: each message becomes one error line.
    window.showMessage = [&c](const QString &text, const QString &) { c.err << "tactiko: " << text << Qt::endl; };

    const ExtractionReport report = runExtraction(c.data, choice, window);
    const bool verbose = c.parser.isSet(QStringLiteral("verbose"));

    // What failed goes to the error output: one line for each kind of
    // failure, and with --verbose one line for each file.
    for (const QString &problem : report.problems)
        c.err << "tactiko: " << problem << Qt::endl;
    if (noUnitFileCameOut(report))
        c.err << "tactiko: " << noUnitFileText() << Qt::endl;
    const QStringList leftOut = unreadableEntriesSummary(report);
    // The i-th summary line is paired with report.unreadable[i], so the summary must keep one line
    // per entry of that list, in the same order.
    for (qsizetype i = 0; i < leftOut.size(); ++i) {
        c.err << "tactiko: " << leftOut[i] << Qt::endl;
        if (verbose) {
            for (const HpiEntryFailure &failure : report.unreadable[i].entries)
                c.err << "tactiko: " << failure.text << Qt::endl;
        }
    }
    if (!report.unwritten.isEmpty()) {
        c.err << "tactiko: " << unwrittenFilesSummary(report) << Qt::endl;
        if (verbose) {
            // The first text of report.unwritten is not repeated; with --verbose only the ones
            // after it are listed.
            for (const QString &text : report.unwritten.mid(1))
                c.err << "tactiko: " << text << Qt::endl;
        }
    }
    for (const QString &text : report.unreadableUnitFiles)
        c.err << "tactiko: " << text << Qt::endl;
    if (!report.pictures.unreadable.isEmpty())
        c.err << "tactiko: " << unreadablePicturesSummary(report.pictures) << Qt::endl;
    if (verbose) {
        for (const QString &text : report.pictures.unreadable)
            c.err << "tactiko: " << text << Qt::endl;
    }

    if (report.deleted)
        c.out << "Deleted the current units, pictures and unit database file." << Qt::endl;
    // The total counts opened, failed and refused archives: 3 opened, 1 failed and 1 refused print
    // "3 of 5".
    c.out << "Archives opened: " << report.opened.size() << " of "
          << report.opened.size() + report.failed.size() + report.refused.size() << Qt::endl;
    c.out << "Files extracted: " << report.filesExtracted << Qt::endl;
    // This line appears only when at least one entry could not be read.
    if (const int unreadable = unreadableEntryCount(report); unreadable > 0)
        c.out << "Entries that could not be read: " << unreadable << Qt::endl;
    if (report.paletteWritten)
        c.out << "Palette: palette.dat made from the game's palette." << Qt::endl;
    // Three cases: units were rebuilt, no archive opened at all, or archives opened but gave no
    // unit file.
    if (report.unitDataGenerated) {
        c.out << "Units: " << report.units << Qt::endl;
        if (!report.unreadableUnitFiles.isEmpty())
            c.out << "Unit files that could not be read: " << report.unreadableUnitFiles.size() << Qt::endl;
        c.out << "Pictures converted: " << report.pictures.converted << Qt::endl;
        if (!report.pictures.unreadable.isEmpty())
            c.out << "Pictures that could not be read: " << report.pictures.unreadable.size() << Qt::endl;
    } else if (report.opened.isEmpty()) {
        c.out << "Units: not rebuilt (no archive opened)" << Qt::endl;
    } else {
        c.out << "Units: not rebuilt (no unit file came out of the archives)" << Qt::endl;
    }
    if (!report.unwritten.isEmpty())
        c.out << "Files that could not be written: " << report.unwritten.size() << Qt::endl;
    c.out.flush();
    // The exit code comes from extractionSucceeded alone, not from whether any error line was
    // printed above.
    return extractionSucceeded(report) ? Success : Failure;
}

} // namespace Tactiko::Cli
