// SPDX-License-Identifier: GPL-3.0-or-later
// The "import-ai" command: an AI text file's weights become the unit database.
#include "command.h"
#include "exchange/core/textaiimport.h"

namespace Tactiko::Cli {

int importAiCommand(Context &c)
{
    if (c.args.size() != 1)
        return c.usage(QStringLiteral("use 'import-ai FILE'."));
    TextAiImportReport report;
    QString error;
    if (!importTextAi(c.data, c.args.first(), &report, &error))
        return c.fail(error);
    c.out << "Read " << report.dataLines << " data lines." << Qt::endl;
    if (report.skipped > 0)
        c.out << "Skipped " << report.skipped << " lines whose unit name or keyword cannot be stored." << Qt::endl;
    return Success;
}

} // namespace Tactiko::Cli
