// SPDX-License-Identifier: GPL-3.0-or-later
#include "command.h"

#include "pictures/core/pictureconversion.h"

namespace Tactiko::Cli {

// Converts the data folder's pictures with convertPicturesToBitmaps and prints the report; only an
// error of the conversion itself ends the command early.
int convertPicsCommand(Context &c)
{
    if (!c.args.isEmpty())
        return c.usage(QStringLiteral("'convert-pics' takes no arguments."));
    ConversionReport report;
    QString error;
    if (!convertPicturesToBitmaps(c.data, report, {}, &error))
        return c.fail(error);

    c.out << "Converted: " << report.converted << Qt::endl;
    // One line sums up the pictures that could not be read; --verbose adds
    // one line for each.
    if (report.unreadable.isEmpty())
        c.out << "Could not read: 0" << Qt::endl;
    else
        c.out << unreadablePicturesSummary(report) << Qt::endl;
    // The per-picture lines go to the standard output, indented by two spaces.
    if (c.parser.isSet(QStringLiteral("verbose"))) {
        for (const QString &text : std::as_const(report.unreadable))
            c.out << "  " << text << Qt::endl;
    }
    if (!report.kept.isEmpty())
        c.out << "Kept for a later run (could not be read at all): " << report.kept.size() << Qt::endl;
    if (report.ownPalettes)
        c.out << "No palette.dat: each picture was coloured with its own palette." << Qt::endl;
    c.out.flush();
    // Problems go to the error output after the report has been flushed, and only they decide the
    // exit code; unreadable pictures do not.
    for (const QString &problem : std::as_const(report.problems))
        c.err << "tactiko: " << problem << Qt::endl;
    return report.problems.isEmpty() ? Success : Failure;
}

} // namespace Tactiko::Cli
