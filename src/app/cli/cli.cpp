// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli.h"
#include "command.h"

#include "common/settings.h"
#include "common/datafolder.h"
#include "common/folderlock.h"
#include "common/savefile.h"
#include "unitdb/core/races.h"
#include "unitdb/core/unitfacts.h"
#include "unitdb/core/unittable.h"

#include <QCommandLineParser>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>

#include <functional>

namespace Tactiko::Cli {

namespace {

// Paths are written with the platform's native separators, so on Windows the JSON shows
// backslashes.
QJsonObject recordToJson(const UnitRecord &r)
{
    return QJsonObject{
        {QStringLiteral("Index"), r.Index},
        {QStringLiteral("Weight"), r.Weight},
        {QStringLiteral("Limit"), r.Limit},
        {QStringLiteral("TedClass"), r.TedClass},
        {QStringLiteral("Side"), r.Side},
        {QStringLiteral("BuildMe"), r.BuildMe},
        {QStringLiteral("IncludeMe"), r.IncludeMe},
        {QStringLiteral("UnitName"), r.UnitName},
        {QStringLiteral("PicturePath"), QDir::toNativeSeparators(r.PicturePath)},
        {QStringLiteral("FbiPath"), QDir::toNativeSeparators(r.FbiPath)},
        {QStringLiteral("Description"), r.Description},
        {QStringLiteral("Name"), r.Name},
    };
}

// A missing fact becomes JSON null, so each Stats object always has the same keys.
QJsonValue optionalNumber(const std::optional<double> &v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}

QJsonObject factsToJson(const UnitFacts &f)
{
    return QJsonObject{
        {QStringLiteral("BuildCostMetal"), optionalNumber(f.BuildCostMetal)},
        {QStringLiteral("BuildCostEnergy"), optionalNumber(f.BuildCostEnergy)},
        {QStringLiteral("BuildTime"), optionalNumber(f.BuildTime)},
        {QStringLiteral("MaxDamage"), optionalNumber(f.MaxDamage)},
        {QStringLiteral("WorkerTime"), optionalNumber(f.WorkerTime)},
        {QStringLiteral("Builder"), f.Builder},
        {QStringLiteral("Commander"), f.Commander},
        {QStringLiteral("Weapons"), QJsonArray::fromStringList(f.weaponNames())},
        {QStringLiteral("Category"), QJsonArray::fromStringList(f.Category)},
        {QStringLiteral("Domain"), domainName(f.Domain)},
    };
}

// --stats is accepted only with --json. If building the table fails, whatever was built is still
// printed, and only then does the command fail with the error. Unit files that cannot be listed
// are each reported on err.
int unitsCommand(Context &c)
{
    if (!c.args.isEmpty())
        return c.usage(QStringLiteral("'units' takes no arguments."));
    if (c.parser.isSet(QStringLiteral("stats")) && !c.json())
        return c.usage(QStringLiteral("'units --stats' goes with --json."));
    QString error;
    if (!c.data.ensureExists(&error) || !ensureFolder(c.data.unitsDir(), &error))
        return c.fail(error);
    UnitTable table;
    const bool built = buildUnitTable(c.data, table, {}, &error);
    for (const QString &message : unlistableUnitFiles(c.data.unitsDir()))
        c.err << "tactiko: " << message << Qt::endl;
    const QStringList races = buildRaceList(table);

    if (c.json()) {
        const bool stats = c.parser.isSet(QStringLiteral("stats"));
        // One cache serves the whole listing, filled as each unit's FbiPath is asked for.
        UnitFactsCache facts;
        QJsonArray units;
        for (const UnitRecord &r : std::as_const(table)) {
            QJsonObject unit = recordToJson(r);
            if (stats)
                unit.insert(QStringLiteral("Stats"), factsToJson(facts.facts(r.FbiPath)));
            units.append(unit);
        }
        const QJsonObject root{{QStringLiteral("races"), QJsonArray::fromStringList(races)},
                               {QStringLiteral("units"), units}};
        c.out << QString::fromUtf8(QJsonDocument(root).toJson(QJsonDocument::Indented));
    } else {
        c.out << "Races: " << races.join(QLatin1String(", ")) << Qt::endl;
        c.out << "Index\tUnitName\tName\tSide\tTedClass\tWeight\tLimit\tBuildMe\tIncludeMe\tDescription" << Qt::endl;
        for (const UnitRecord &r : std::as_const(table)) {
            c.out << r.Index << '\t' << r.UnitName << '\t' << r.Name << '\t' << r.Side << '\t' << r.TedClass << '\t'
                  << r.Weight << '\t' << r.Limit << '\t' << r.BuildMe << '\t' << r.IncludeMe << '\t'
                  << r.Description << Qt::endl;
        }
    }
    c.out.flush();
    return built ? Success : c.fail(error);
}

// "get" needs exactly four arguments (verb, APPLICATION, SECTION, KEY) and "set" needs five. An
// unset or empty value prints nothing and still succeeds.
int settingsCommand(Context &c)
{
    const QString verb = c.args.value(0);
    if (verb == QLatin1String("get") && c.args.size() == 4) {
        const QString value = Settings::get(c.args[1], c.args[2], c.args[3]);
        if (!value.isEmpty())
            c.out << value << Qt::endl;
        return Success;
    }
    if (verb == QLatin1String("set") && c.args.size() == 5) {
        QString error;
        if (!Settings::set(c.args[1], c.args[2], c.args[3], c.args[4], &error))
            return c.fail(error);
        return Success;
    }
    return c.usage(QStringLiteral("use 'settings get APPLICATION SECTION KEY' or "
                                  "'settings set APPLICATION SECTION KEY VALUE'."));
}

// The list is built once, on the first call. Names are compared exactly and in case, both by
// isKnownCommand and when run dispatches.
const QList<Command> &commands()
{
    // Every command word, in the order --help lists them.
    static const QList<Command> list = {
        {"units",
         "units [--json] [--stats]            Build the unit table and print the races and units; --stats\n"
         "                                      adds each unit's costs, hit points, weapons and domain.",
         unitsCommand},
        {"settings",
         "settings get APPLICATION SECTION KEY  Print a stored setting (nothing when unset).\n"
         "  settings set APPLICATION SECTION KEY VALUE\n"
         "                                      Store a setting.",
         settingsCommand},
        {"hpi",
         "hpi list ARCHIVE [--json]           List the entries of a game archive (.hpi, .ufo, .ccx, .gp3).\n"
         "  hpi extract ARCHIVE DEST [ENTRY...]\n"
         "                                      Extract every file, or the named ones, under DEST.",
         hpiCommand},
        {"extract",
         "extract GAMEDIR [--original] [--cc] [--third-party] [--patch] [--archive NAME]... [--delete]\n"
         "                                      Extract the units and pictures of the game's archives in\n"
         "                                      GAMEDIR, rebuild the unit database and convert the pictures.\n"
         "                                      --archive takes listed archives by name instead of the\n"
         "                                      four choices; --delete replaces the current units, once\n"
         "                                      units came out. Fails (exit 1) when no unit file came out\n"
         "                                      or a file could not be written. One line per archive sums\n"
         "                                      up the entries that could not be read; --verbose names\n"
         "                                      every entry, picture and file that failed.",
         extractCommand},
        {"import-ai",
         "import-ai FILE                      Make an AI text file's weights the unit database.",
         importAiCommand},
        {"profile",
         "profile list|save|add NAME|load NAME|delete NAME|new|export FILE|import FILE\n"
         "                                      Manage the saved profiles (as the Profile Manager does).",
         profileCommand},
        {"convert-pics",
         "convert-pics [--verbose]            Convert the PCX pictures of unitpics into bitmaps in\n"
         "                                      unitpics/converted (each PCX is deleted afterwards). One\n"
         "                                      line sums up the pictures that could not be read;\n"
         "                                      --verbose also names each with its reason.",
         convertPicsCommand},
        {"export-ai",
         "export-ai OUT [--easy] [--medium] [--hard] [--global-weights]\n"
         "    [--author TEXT] [--contact TEXT] [--description TEXT]\n"
         "                                      Write the AI file with the plans given to OUT (- for standard\n"
         "                                      output); the texts default to the stored AI properties.",
         exportAiCommand},
        {"check-ai",
         "check-ai FILE [--json]              Show what the game will make of an AI file: its findings and\n"
         "                                      every unit's weight and limit per difficulty. Exit status 1\n"
         "                                      when a finding would crash or misdirect the game.",
         checkAiCommand},
        {"ai-set",
         "ai-set FILE UNIT weight|limit VALUE [--easy] [--medium] [--hard] [--out OUT]\n"
         "                                      Set UNIT's weight or limit in an AI file at the difficulties\n"
         "                                      given (none: all three) so that the game uses VALUE, every\n"
         "                                      line not naming UNIT kept; FILE is rewritten, or OUT written.\n"
         "                                      Exit status 1 when no such change gives the value.",
         aiSetCommand},
        {"pack-ai",
         "pack-ai AIFILE OUT.ufo [--name NAME]\n"
         "                                      Pack an AI text file, unchanged, as ai/NAME.txt into a new\n"
         "                                      game archive OUT.ufo to share (NAME: the file's base name).",
         packAiCommand},
        {"diff",
         "diff A B [--json]                   Show how two sets of unit values differ, one line per value\n"
         "                                      (ARMBULL Weight 0.5 -> 0.8). A side is 'current',\n"
         "                                      'profile:NAME', a .dat, .pro or .aip file, or a .txt AI\n"
         "                                      file; with an AI file both sides are compared as the values\n"
         "                                      the game will use per difficulty. Exit status 0 when equal,\n"
         "                                      1 when they differ, 2 on an error.",
         diffCommand},
        {"maps",
         "maps GAMEDIR [--json]               List each map of the game folder (its archives and loose\n"
         "                                      files) per schema with the AI profile it names and where\n"
         "                                      that profile is found (Metal Heck | Network 1 | default |\n"
         "                                      rev31.gp3); a profile found nowhere falls back to default.",
         mapsCommand},
    };
    return list;
}

QString helpText(const QCommandLineParser &parser)
{
    // Each synopsis starts its first line with two spaces here. Continuation lines carry their own
    // indent inside the literals above.
    QString text = parser.helpText();
    text += QLatin1String("\nCommands (none: start the editor):\n");
    for (const Command &cmd : commands())
        text += QLatin1String("  ") + QString::fromLatin1(cmd.synopsis) + QLatin1Char('\n');
    return text;
}

bool isKnownCommand(const QString &word)
{
    for (const Command &cmd : commands()) {
        if (word == QLatin1String(cmd.name))
            return true;
    }
    return false;
}

} // namespace

// This decides whether the arguments ask for the command line instead of the editor. A command
// word, help, version or "--" means the command line, and the value of --data-dir is skipped.
// Examples: ["--data-dir", "x"] gives false, while ["--data-dir", "x", "units"] gives true.
// "--data-dir=x" starts with '-' and is passed over as an option.
bool wantsCommandLine(const QStringList &arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &a = arguments[i];
        if (a == QLatin1String("--data-dir")) {
            ++i; // its value
            continue;
        }
        if (a == QLatin1String("--help") || a == QLatin1String("-h") || a == QLatin1String("--version")
            || a == QLatin1String("-v") || a == QLatin1String("--"))
            return true;
        if (!a.startsWith(QLatin1Char('-')))
            return true;
    }
    return false;
}

int run(const QStringList &arguments, QTextStream &out, QTextStream &err)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Tactiko: editor of the computer-player (AI) files of Total Annihilation."));
    // With this mode "-json" is read as "--json" and not as the short options j, s, o and n.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption helpOption({QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Show this help."));
    const QCommandLineOption versionOption({QStringLiteral("v"), QStringLiteral("version")},
                                           QStringLiteral("Show the version."));
    const QCommandLineOption dataDirOption(
        QStringLiteral("data-dir"),
        QStringLiteral("The data folder (default: $TACTIKO_DATA_DIR, else the per-user data folder)."),
        QStringLiteral("DIR"));
    const QCommandLineOption jsonOption(QStringLiteral("json"), QStringLiteral("Print JSON (units, hpi list, check-ai, diff, maps)."));
    parser.addOption(helpOption);
    parser.addOption(versionOption);
    parser.addOption(dataDirOption);
    parser.addOption(jsonOption);
    parser.addOption({QStringLiteral("stats"), QStringLiteral("Add each unit's numbers from its unit file (units --json).")});
    parser.addOptions({
        {QStringLiteral("easy"), QStringLiteral("Write the easy plan (export-ai); set the easy value (ai-set).")},
        {QStringLiteral("medium"),
         QStringLiteral("Write the medium plan (export-ai); set the medium value (ai-set).")},
        {QStringLiteral("hard"), QStringLiteral("Write the hard plan (export-ai); set the hard value (ai-set).")},
        {QStringLiteral("global-weights"), QStringLiteral("Write the global weights (export-ai).")},
        {QStringLiteral("author"), QStringLiteral("The author in the header (export-ai)."), QStringLiteral("TEXT")},
        {QStringLiteral("contact"), QStringLiteral("The contact in the header (export-ai)."), QStringLiteral("TEXT")},
        {QStringLiteral("description"), QStringLiteral("The description in the header (export-ai)."),
         QStringLiteral("TEXT")},
    });
    parser.addOptions({
        {QStringLiteral("original"), QStringLiteral("Extract the original units, totala1.hpi (extract).")},
        {QStringLiteral("cc"), QStringLiteral("Extract the Core Contingency units, ccdata.ccx (extract).")},
        {QStringLiteral("third-party"), QStringLiteral("Extract every other archive of the game folder (extract).")},
        {QStringLiteral("patch"), QStringLiteral("Extract the 3.1 patch, rev31.gp3, last (extract).")},
        {QStringLiteral("archive"), QStringLiteral("Extract this archive of the game folder; repeatable (extract)."),
         QStringLiteral("NAME")},
        {QStringLiteral("delete"), QStringLiteral("Replace the current units with the ones extracted, if any came out (extract).")},
        {QStringLiteral("verbose"),
         QStringLiteral("Name every entry, picture and file that could not be read or written (convert-pics, "
                        "extract).")},
    });
    parser.addOption({QStringLiteral("name"), QStringLiteral("The AI's name in the archive (pack-ai)."),
                      QStringLiteral("NAME")});
    parser.addOption({QStringLiteral("out"), QStringLiteral("Write the changed file here, not over FILE (ai-set)."),
                      QStringLiteral("OUT")});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("The command to run."),
                                 QStringLiteral("[command [arguments...]]"));

    // A negative number ("limit -1") is an argument, never an option: where
    // the parser takes one for an unknown option, it is marked for the parser
    // and given back after it. One that an option takes as its value is that
    // value, unmarked.
    static const QRegularExpression negativeNumber(QStringLiteral("^-[0-9.]"));
    // Control character U+0001 serves as the mark, since it is not expected in a real argument.
    const QChar mark(0x1);
    QStringList marked = arguments;
    // The loop starts at 1 because QCommandLineParser::parse takes the first element as the
    // program name. It stops at "--" because the parser already treats everything after that as
    // positional.
    for (qsizetype i = 1; i < marked.size(); ++i) {
        if (marked.at(i) == QLatin1String("--"))
            break;
        // The expression matches "-1", "-0.5" and "-.5", but not "--out" or "-v".
        if (negativeNumber.match(marked.at(i)).hasMatch())
            marked[i].prepend(mark);
    }
    // The unmarked list is tried first. It fails only when something such as "-1" is read as an
    // unknown option, and only then are the marks used.
    bool parsed = parser.parse(arguments);
    if (!parsed && marked != arguments) {
        parsed = parser.parse(marked);
        // With the marks in place, an option that takes a value may have swallowed a marked number
        // as that value. Such a value is unmarked in the list and the list is parsed again, until
        // no option value carries a mark. Example: "--out -5.txt" ends with out = "-5.txt", while
        // "limit -1" stays marked as a positional argument.
        for (bool unmarked = true; parsed && unmarked;) {
            unmarked = false;
            for (const QString &name : parser.optionNames()) {
                for (const QString &value : parser.values(name)) {
                    // indexOf finds the first element equal to the marked value. Index 0, the
                    // program name, is never changed.
                    const qsizetype i = value.startsWith(mark) ? marked.indexOf(value) : -1;
                    if (i > 0) {
                        marked[i].remove(0, 1);
                        unmarked = true;
                    }
                }
            }
            if (unmarked)
                parsed = parser.parse(marked);
        }
    }
    if (!parsed) {
        err << "tactiko: " << parser.errorText() << Qt::endl << "Try 'tactiko --help' for more information."
            << Qt::endl;
        return UsageError;
    }
    if (parser.isSet(helpOption)) {
        out << helpText(parser);
        out.flush();
        return Success;
    }
    if (parser.isSet(versionOption)) {
        out << "tactiko 2.5a" << Qt::endl;
        return Success;
    }
    QStringList positional = parser.positionalArguments();
    // Marked negative numbers that stayed positional get their mark removed here, so the commands
    // see "-1".
    for (QString &argument : positional) {
        if (argument.startsWith(mark))
            argument.remove(0, 1);
    }
    if (positional.isEmpty()) {
        err << "tactiko: no command given." << Qt::endl << "Try 'tactiko --help' for more information." << Qt::endl;
        return UsageError;
    }
    const QString word = positional.takeFirst();
    if (!isKnownCommand(word)) {
        err << "tactiko: unknown command '" << word << "'." << Qt::endl
            << "Try 'tactiko --help' for more information." << Qt::endl;
        return UsageError;
    }
    // An empty value would mean the per-user data folder: a slip such as
    // --data-dir "$UNSET" must not act on the user's own units.
    if (parser.isSet(dataDirOption) && parser.value(dataDirOption).trimmed().isEmpty()) {
        err << "tactiko: --data-dir needs a folder; it was given an empty value." << Qt::endl;
        return UsageError;
    }
    // A settings store that is no file (a pipe would block every read of it)
    // ends every command at once, named, before anything is done.
    QStringList applications{Settings::executableApplication(), Settings::sharedApplication()};
    if (word == QLatin1String("settings") && positional.size() >= 2)
        applications.append(positional[1]);
    for (const QString &application : std::as_const(applications)) {
        const QString problem = Settings::storeProblem(application);
        if (!problem.isEmpty()) {
            err << "tactiko: " << problem << Qt::endl;
            return Failure;
        }
    }
    // A command that waits for another program's lock says so.
    FolderLock::setWaitNotifier([&err](const QString &text) { err << "tactiko: " << text << Qt::endl; });
    const auto resetNotifier = qScopeGuard([] { FolderLock::setWaitNotifier({}); });
    // Without --data-dir, locate gets an empty string and chooses the folder described in the
    // option's help.
    Context context{positional, parser, DataFolder(DataFolder::locate(parser.value(dataDirOption))), out, err};
    for (const Command &cmd : commands()) {
        if (word == QLatin1String(cmd.name))
            return cmd.run(context);
    }
    // isKnownCommand scanned the same list, so the loop above normally returns; this line is only
    // a fallback.
    return UsageError;
}

} // namespace Tactiko::Cli
