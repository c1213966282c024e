// SPDX-License-Identifier: GPL-3.0-or-later
#include "command.h"

#include "aiscript/core/aiscriptwriter.h"
#include "app/core/exportsettings.h"
#include "common/savefile.h"
#include "unitdb/core/aiproperties.h"
#include "unitdb/core/categories.h"
#include "unitdb/core/races.h"
#include "unitdb/core/unittable.h"

namespace Tactiko::Cli {

int exportAiCommand(Context &c)
{
    if (c.args.size() != 1)
        return c.usage(QStringLiteral("'export-ai' takes one argument: the AI file to write, or - for standard output."));
    const QString target = c.args.first();

    ExportOptions options;
    options.easy = c.parser.isSet(QStringLiteral("easy"));
    options.medium = c.parser.isSet(QStringLiteral("medium"));
    options.hard = c.parser.isSet(QStringLiteral("hard"));
    if (!options.easy && !options.medium && !options.hard)
        return c.fail(QStringLiteral("You must select at least one difficulty level"));
    options.includeAdditionalWeights = c.parser.isSet(QStringLiteral("global-weights"));

    QString error;
    if (!c.data.ensureExists(&error) || !ensureFolder(c.data.unitsDir(), &error))
        return c.fail(error);

    // As the window's start-up: the unit table, the race list and the first
    // race's categories as the category list.
    bool ok = true;
    UnitTable table;
    if (!buildUnitTable(c.data, table, {}, &error)) {
        c.err << "tactiko: " << error << Qt::endl;
        ok = false;
    }
    const QStringList races = buildRaceList(table);
    QStringList categories;
    if (!races.isEmpty())
        collectCategories(table, races.first(), categories);

    const QString unitInfo = c.data.unitInfoPath();
    options.weights = readGlobalWeights(unitInfo);
    applyExportSettings(options);
    const AIProperties properties = readAIProperties(unitInfo);
    auto textOption = [&c](const char *name, const QString &stored) {
        const QString option = QString::fromLatin1(name);
        return c.parser.isSet(option) ? c.parser.value(option) : stored;
    };
    options.author = textOption("author", properties.Username);
    options.contact = textOption("contact", properties.Usercontact);
    options.description = textOption("description", properties.AIDes);

    AIScriptWriter writer(table, races, categories);
    writer.reportError = [&c, &ok](const ExportError &e) {
        c.err << "tactiko: " << QString(e.message()).replace(QLatin1Char('\n'), QLatin1Char(' ')) << Qt::endl;
        ok = false;
    };
    const QByteArray bytes = aiFileBytes(writer.generateAiText(options));
    // Units the file does not carry although nobody left them out.
    for (const QString &line : exportNoteLines(writer.notes(), table))
        c.err << "tactiko: " << line << Qt::endl;
    // A section that failed is cut short: such a text must not take the place
    // of a whole file.
    if (!ok)
        return Failure;

    if (target == QLatin1String("-")) {
        // The file's own bytes, whatever the stream's encoding.
        const QStringConverter::Encoding encoding = c.out.encoding();
        c.out.setEncoding(QStringConverter::Latin1);
        c.out << QString::fromLatin1(bytes);
        c.out.flush();
        c.out.setEncoding(encoding);
    } else if (!saveFileAtomically(target, bytes, &error)) {
        return c.fail(error);
    }
    return Success;
}

} // namespace Tactiko::Cli
