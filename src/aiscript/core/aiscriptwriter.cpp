// SPDX-License-Identifier: GPL-3.0-or-later
#include "aiscriptwriter.h"

#include "common/numbertext.h"
#include "unitdb/core/categories.h"
#include "unitdb/core/difficultylimits.h"
#include "unitdb/core/races.h"
#include "unitdb/core/unittable.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace Tactiko {

namespace {

// Each line of the AI text ends in CR LF.
const QString kCrLf = QStringLiteral("\r\n");
// Two backslash characters: the mark that closes comment lines.
const QString kBackslashes = QStringLiteral("\\\\");

// The failure codes.
constexpr int kInvalidArgument = 5;
// These numbers go into ExportError::number, and message() shows them.
constexpr int kOverflow = 6;
constexpr int kTypeMismatch = 13;

// Reads a stored number (readStoredNumber).
bool readNumber(const QString &text, double *value)
{
    // Leaves *value untouched when the text is no number.
    const std::optional<double> v = readStoredNumber(text);
    if (!v)
        return false;
    *value = *v;
    return true;
}

// The unit as an error message names it.
QString unitLabel(const UnitRecord &unit)
{
    // UnitName is stored with a trailing character that chopped(1) drops. A record without a name
    // is named by its FBI file path.
    if (!unit.UnitName.isEmpty())
        return unit.UnitName.chopped(1);
    return QStringLiteral("of the file \"%1\"").arg(QDir::toNativeSeparators(unit.FbiPath));
}

QString keyword(LimitType type)
{
    return type == LimitType::Weight ? QStringLiteral("weight") : QStringLiteral("limit");
}

// key names the percentage in messages; text selects the ExportOptions field that holds it.
struct PercentOf
{
    const char *key;
    QString ExportOptions::*text;
};

PercentOf percentOf(Difficulty difficulty)
{
    // Difficulty::None and Hard both give the hard percentage.
    switch (difficulty) {
    case Difficulty::Easy:
        return { "Easy", &ExportOptions::easyPercent };
    case Difficulty::Medium:
        return { "Medium", &ExportOptions::mediumPercent };
    case Difficulty::Hard:
    case Difficulty::None:
        break;
    }
    return { "Hard", &ExportOptions::hardPercent };
}

// A plan's difficulty percentage (readDifficultyPercent), or the error that
// names it.
bool readPercentage(const ExportOptions &options, Difficulty difficulty, int *percent, ExportError *error)
{
    // The field is read through the member pointer. NotANumber gives kTypeMismatch, OutOfRange
    // gives kOverflow.
    const PercentOf p = percentOf(difficulty);
    const QString &text = options.*p.text;
    switch (readDifficultyPercent(text, percent)) {
    case NumberRead::Ok:
        return true;
    case NumberRead::NotANumber:
        *error = {kTypeMismatch, QStringLiteral("Type mismatch: the difficulty percentage \"%1\" is \"%2\", which is "
                                                "not a number.")
                                     .arg(QLatin1String(p.key), text)};
        return false;
    case NumberRead::OutOfRange:
        break;
    }
    *error = { kOverflow,
        QStringLiteral("Overflow: the difficulty percentage \"%1\" is %2, which is out of range.")
            .arg(QLatin1String(p.key), text) };
    return false;
}

// The bytes of a line of the AI file with its CR LF: one byte per character,
// as aiFileBytes writes it.
qsizetype lineBytes(qsizetype characters)
{
    // Adds the two bytes of CR LF.
    return characters + 2;
}

// "Invalid procedure call or argument" for a line the game cannot read.
ExportError longLine(const QString &what, qsizetype bytes)
{
    return {kInvalidArgument, QStringLiteral("Invalid procedure call or argument: the line of %1 would take %2 bytes "
                                             "with its line end; the game reads only lines of fewer than 100 bytes.")
                                  .arg(what)
                                  .arg(bytes)};
}

// A heading "// " name: a comment, so a name too long for the line is cut.
QString commentLine(const QString &name)
{
    // Cuts the name so the line, without its CR LF, stays within kMaxAILineBytes - 2 characters.
    const QString start = QStringLiteral("// ");
    return start + name.left(kMaxAILineBytes - 2 - start.size());
}

// Appends one wrapped line to `lines`: the text and two backslashes.
void closeLine(QStringList &lines, const QString &line)
{
    lines.append(line + kBackslashes);
}

} // namespace

QString ExportError::message() const
{
    // Two lines: the failure's number, then its text.
    return QStringLiteral("Error Number: ") + QString::number(number) + QLatin1Char('\n')
        + QStringLiteral("Error Description: ") + description;
}

const SectionSpec &weightsSection()
{
    // isNew is true, so this section starts a fresh buffer instead of appending to one.
    static const SectionSpec weights{QStringLiteral("Calculating Weights for all units..."),
                                     QStringLiteral("// **Weights for all units** \\\\"), LimitType::Weight, true,
                                     Difficulty::None};
    return weights;
}

// Each spec is built once, on first use; Difficulty::None gives the hard plan.
const SectionSpec &planSection(Difficulty difficulty)
{
    static const SectionSpec easy{QStringLiteral("Calculating plan EASY..."), QStringLiteral("plan easy"),
                                  LimitType::Limit, false, Difficulty::Easy};
    static const SectionSpec medium{QStringLiteral("Calculating plan MEDIUM..."), QStringLiteral("plan medium"),
                                    LimitType::Limit, false, Difficulty::Medium};
    static const SectionSpec hard{QStringLiteral("Calculating plan HARD..."), QStringLiteral("plan hard"),
                                  LimitType::Limit, false, Difficulty::Hard};
    switch (difficulty) {
    case Difficulty::Easy:
        return easy;
    case Difficulty::Medium:
        return medium;
    case Difficulty::Hard:
    case Difficulty::None:
        break;
    }
    return hard;
}

AIScriptWriter::AIScriptWriter(UnitTable &table, const QStringList &races, QStringList &categories)
    : m_table(table)
    , m_races(races)
    , m_categories(categories)
{
}

// Keeps every failure and passes it to reportError when that is set. It returns false, so callers
// can end with `return fail(...)`.
bool AIScriptWriter::fail(const ExportError &error)
{
    m_errors.append(error);
    if (reportError)
        reportError(error);
    return false;
}

// Stores the label and maximum, so storeSection can reset the bar to 0 under the same label.
void AIScriptWriter::setProgress(const QString &label, int value, int maximum)
{
    m_label = label;
    m_maximum = maximum;
    if (progress)
        progress(label, value, maximum);
}

// Writes to the record: an empty Weight or Limit becomes "0", but only for units with BuildMe 1.
bool AIScriptWriter::unitValue(UnitRecord &unit, const SectionSpec &section, int percent, QString *value)
{
    QString v;
    if (unit.BuildMe == 1) {
        if (unit.Weight.isEmpty())
            unit.Weight = QStringLiteral("0");
        if (section.limitType == LimitType::Weight) {
            double weight = 0;
            if (!readNumber(unit.Weight, &weight)) {
                return fail({kTypeMismatch, QStringLiteral("Type mismatch: the Weight of the unit %1 is \"%2\", "
                                                           "which is not a number.")
                                                .arg(unitLabel(unit), unit.Weight)});
            }
            // The weight section writes a tenth of the stored weight: Weight "5" gives "0.5".
            v = shortestDecimal(weight * 0.1);
        } else {
            if (unit.Limit.isEmpty())
                unit.Limit = QStringLiteral("0");
            // A limit section without its own difficulty writes the stored Limit text as it
            // stands.
            if (section.difficultyValue == Difficulty::None) {
                v = unit.Limit;
            } else {
                double limit = 0;
                if (!readNumber(unit.Limit, &limit)) {
                    return fail({kTypeMismatch, QStringLiteral("Type mismatch: the Limit of the unit %1 is \"%2\", "
                                                               "which is not a number.")
                                                    .arg(unitLabel(unit), unit.Limit)});
                }
                // Scales by the plan's percentage. Anything beyond the 32-bit signed range fails,
                // and the rest is cut toward zero by the cast.
                const double scaled = scaledLimit(limit, percent);
                if (std::fabs(scaled) > 2147483647.0) {
                    return fail({kOverflow, QStringLiteral("Overflow: the Limit %1 of the unit %2 is too large.")
                                                .arg(unit.Limit, unitLabel(unit))});
                }
                v = QString::number(qint64(scaled));
            }
        }
    }
    // Any BuildMe other than 1 leaves v empty, so the line writes "0".
    if (v.isEmpty() || unit.BuildMe == 0)
        v = QStringLiteral("0");
    *value = v;
    return true;
}

// Writes the value that the section's first heading computed into m_values.
bool AIScriptWriter::appendUnitLine(const SectionSpec &section, int index)
{
    const UnitRecord &unit = m_table.at(index);
    if (unit.UnitName.isEmpty()) {
        return fail({kInvalidArgument,
                     QStringLiteral("Invalid procedure call or argument: the unit %1 has no UnitName.").arg(unitLabel(unit))});
    }
    const QString word = keyword(section.limitType);
    const QStringView name = QStringView(unit.UnitName).chopped(1);
    const QString &value = m_values.at(index);
    // The length is checked before anything is appended, so a line too long for the game is never
    // written.
    const qsizetype bytes = lineBytes(word.size() + 1 + name.size() + 1 + value.size());
    if (bytes > kMaxAILineBytes)
        return fail(longLine(QStringLiteral("the unit ") + unitLabel(unit), bytes));
    m_buffer += word;
    m_buffer += QLatin1Char(' ');
    m_buffer += name;
    m_buffer += QLatin1Char(' ');
    m_buffer += value;
    m_buffer += kCrLf;
    return true;
}

// Starts a new buffer, so these lines make up the whole of the stored section 1.
bool AIScriptWriter::appendGlobalWeights(const GlobalWeights &weights)
{
    // The same text as globalWeightsSection, line by line.
    const QList<QPair<QString, const QString *>> lines = {
        {QStringLiteral("ARM"), &weights.Arm},       {QStringLiteral("CORE"), &weights.Core},
        {QStringLiteral("ENERGY"), &weights.Energy}, {QStringLiteral("METAL"), &weights.Metal},
        {QStringLiteral("CONSTR"), &weights.Constr}, {QStringLiteral("FORT"), &weights.Fort},
        {QStringLiteral("PLANT"), &weights.Plant},
    };
    m_buffer = kCrLf + QStringLiteral("// **Global Weights** \\\\");
    for (const auto &[name, value] : lines) {
        const QString line = QStringLiteral("weight ") + name + QLatin1Char(' ') + *value;
        const qsizetype bytes = lineBytes(line.size());
        // On failure the partial section still ends with a line end, and the failing line is left
        // out.
        if (bytes > kMaxAILineBytes) {
            m_buffer += kCrLf;
            return fail(longLine(QStringLiteral("the global weight ") + name, bytes));
        }
        // A value that the text import refuses would make a file that cannot
        // be read back; blanks around a number are passed over by both.
        double number = 0;
        // The value is checked after trimming but written as typed. For example, " 1.5" passes and
        // is written with its blank.
        const NumberRead read = readWeightNumber(value->trimmed(), &number);
        if (read != NumberRead::Ok) {
            m_buffer += kCrLf;
            const QString what = QStringLiteral("the global weight %1 is \"%2\", which is ").arg(name, *value);
            if (read == NumberRead::OutOfRange)
                return fail({ kOverflow, QStringLiteral("Overflow: ") + what + QStringLiteral("out of range.") });
            return fail({ kTypeMismatch, QStringLiteral("Type mismatch: ") + what + QStringLiteral("not a number.") });
        }
        m_buffer += kCrLf + line;
    }
    return true;
}

bool AIScriptWriter::generateSection(const SectionSpec &section, const ExportOptions &options)
{
    // 1. All three percentages are read for every section, so a bad one ends
    // each section, the weights too; a plan that scales its limits uses its own.
    int percent = 100;
    // Every percentage is read even when the section uses none, so a bad one fails each section.
    // Only a limit plan takes its own value; otherwise the value stays 100.
    for (const Difficulty difficulty : { Difficulty::Easy, Difficulty::Medium, Difficulty::Hard }) {
        int read = 0;
        ExportError error;
        if (!readPercentage(options, difficulty, &read, &error))
            return fail(error);
        if (section.limitType == LimitType::Limit && section.difficultyValue == difficulty)
            percent = read;
    }

    // 2.
    if (section.isNew)
        m_buffer = section.descriptiveText + kCrLf + kCrLf;
    else
        m_buffer += kCrLf + section.descriptiveText + kCrLf + kCrLf;

    // The selection does not change during a section: the records of each
    // race and category are found once instead of scanning the whole table
    // for every heading.
    m_selected.clear();
    m_repeats.clear();
    QHash<QString, int> firstOf; // case-folded UnitName -> its first record
    // One value slot per record; the first heading fills all of them.
    m_values = QStringList(m_table.size(), QString());
    for (int i = 0; i < m_table.size(); ++i) {
        const UnitRecord &unit = m_table.at(i);
        // A later record whose name repeats an earlier one is left out of every heading and noted
        // in m_repeats.
        if (isRepeat(i, firstOf))
            continue;
        // Records left out of the export (BuildMe 0) still get a line that writes "0". The key is
        // the lowercased Side and TedClass as stored; the headings look it up as the lowercased
        // race or category followed by ';'.
        if (countsAsIncluded(unit, options.unlockUnitsWithoutPicture) || unit.BuildMe == 0)
            m_selected[{unit.Side.toLower(), unit.TedClass.toLower()}].append(i);
    }

    // 3.
    bool valuesKnown = false;
    for (const QString &race : std::as_const(m_races)) {
        // collectCategories may add this race's categories to the shared list, so the list grows
        // from race to race.
        collectCategories(m_table, race, m_categories);
        m_buffer += kCrLf + kCrLf + commentLine(race) + kCrLf + kCrLf;
        const QString label = section.labelName + QStringLiteral(" (") + race + QLatin1Char(')');
        const int count = int(m_categories.size());
        setProgress(label, 0, count);
        const QString raceKey = race.toLower() + QLatin1Char(';');
        for (int position = 1; position <= count; ++position) {
            const QString category = m_categories.at(position - 1);
            const QList<int> selected = m_selected.value({raceKey, category.toLower() + QLatin1Char(';')});
            // The list holds the categories of every race: a heading without
            // units of this race would stand empty.
            if (!selected.isEmpty())
                m_buffer += kCrLf + commentLine(category) + kCrLf;
            setProgress(label, position, count);
            if (!valuesKnown) {
                // The first heading visits every record in table order: each
                // value is computed (empty values become "0" in the table),
                // and the first failure ends the section there.
                valuesKnown = true;
                qsizetype next = 0;
                // selected lists its records in table order, as the selection was built, so `next`
                // walks it in step with i.
                for (int i = 0; i < m_table.size(); ++i) {
                    QString value;
                    if (!unitValue(m_table[i], section, percent, &value))
                        return false;
                    m_values[i] = value;
                    if (next < selected.size() && selected.at(next) == i) {
                        ++next;
                        if (!appendUnitLine(section, i))
                            return false;
                    }
                }
                // This heading's lines were written during the pass above.
                continue;
            }
            for (const int i : selected) {
                if (!appendUnitLine(section, i))
                    return false;
            }
        }
    }
    return true;
}

// Names are compared case-folded. Records without a name are never repeats; appendUnitLine fails
// on them.
bool AIScriptWriter::isRepeat(int index, QHash<QString, int> &firstOf)
{
    // Two unit files may name the same unit: the game uses the first, and a
    // second line for it would be dead.
    const QString &name = m_table.at(index).UnitName;
    if (name.isEmpty())
        return false;
    // Each repeat is noted as (its index, the first record's index).
    const QString folded = name.toCaseFolded();
    const auto first = firstOf.constFind(folded);
    if (first == firstOf.cend()) {
        firstOf.insert(folded, index);
        return false;
    }
    m_repeats.append({ index, first.value() });
    return true;
}

// Must run right after the weights section, before a plan section replaces m_selected and
// m_repeats.
void AIScriptWriter::findNotes()
{
    // After the weights section: its selection, and the race and category
    // pairs that its headings look up, with the category list as it grows
    // (even when a failure ended the section early).
    QStringList categories = m_categories;
    for (const QString &race : std::as_const(m_races))
        collectCategories(m_table, race, categories);
    QSet<QPair<QString, QString>> reached;
    for (const QString &race : std::as_const(m_races)) {
        for (const QString &category : std::as_const(categories))
            reached.insert({ race.toLower() + QLatin1Char(';'), category.toLower() + QLatin1Char(';') });
    }
    m_notes = ExportNotes();
    m_notes.repeats = m_repeats;
    // A race and category pair that no heading looks up would lose its units silently. Each such
    // unit is noted as without a category when its race is listed, and as without a race
    // otherwise.
    for (auto it = m_selected.cbegin(); it != m_selected.cend(); ++it) {
        if (reached.contains(it.key()))
            continue;
        for (const int i : it.value()) {
            const UnitRecord &unit = m_table.at(i);
            if (unit.UnitName.isEmpty())
                continue; // not a unit file; nothing is lost
            if (m_races.contains(raceOf(unit), Qt::CaseInsensitive))
                m_notes.withoutCategory.append(i);
            else
                m_notes.withoutRace.append(i);
        }
    }
    std::sort(m_notes.withoutRace.begin(), m_notes.withoutRace.end());
    std::sort(m_notes.withoutCategory.begin(), m_notes.withoutCategory.end());
}

QStringList exportNoteLines(const ExportNotes &notes, const UnitTable &table)
{
    // Indexes refer to the table the notes were made from.
    auto fileName = [&table](int i) { return QFileInfo(table.at(i).FbiPath).fileName(); };
    auto unitName = [&table](int i) { return table.at(i).UnitName.chopped(1); };
    QStringList lines;

    // One line per name, in the order of the first records.
    QList<int> firsts;
    QHash<int, QStringList> leftOut;
    // Groups repeated records under their first record. The count in the line includes the first:
    // one repeat gives "2 unit files".
    for (const auto &[record, first] : notes.repeats) {
        if (!leftOut.contains(first))
            firsts.append(first);
        leftOut[first].append(fileName(record));
    }
    std::sort(firsts.begin(), firsts.end());
    for (const int first : std::as_const(firsts)) {
        const QStringList &files = leftOut.value(first);
        lines.append(QStringLiteral("UnitName %1 is used by %2 unit files: written once, from %3 (the first, which "
                                    "the game uses); left out: %4.")
                         .arg(unitName(first))
                         .arg(files.size() + 1)
                         .arg(fileName(first), files.join(QLatin1String(", "))));
    }

    // Writes nothing for an empty list and uses the singular for one unit.
    auto leftOutLine = [&](const QString &reason, const QList<int> &records) {
        if (records.isEmpty())
            return;
        QStringList names;
        for (const int i : records)
            names.append(unitName(i));
        const QString count
            = records.size() == 1 ? QStringLiteral("1 unit") : QStringLiteral("%1 units").arg(records.size());
        lines.append(QStringLiteral("Left out, %1 %2: %3.").arg(count, reason, names.join(QLatin1String(", "))));
    };
    leftOutLine(QStringLiteral("without a race"), notes.withoutRace);
    leftOutLine(QStringLiteral("without a category"), notes.withoutCategory);
    return lines;
}

void AIScriptWriter::storeSection(int index)
{
    // Each stored section goes into its own slot, and the next section starts from an empty
    // buffer.
    m_aiSections[index] = m_buffer;
    m_buffer.clear();
    setProgress(m_label, 0, m_maximum);
}

// Sections run in a fixed order. A failing section is not retried or skipped: its failure stays in
// m_errors, and the text is still put together from what each section wrote.
QString AIScriptWriter::generateAiText(const ExportOptions &options)
{
    for (QString &section : m_aiSections)
        section.clear();
    m_buffer.clear();
    m_errors.clear();
    m_selected.clear();
    m_repeats.clear();

    generateSection(weightsSection(), options);
    findNotes();
    // When the additional weights are off, slot 1 stores an empty buffer.
    storeSection(0);
    if (options.includeAdditionalWeights)
        appendGlobalWeights(options.weights);
    storeSection(1);
    // Plan sections append to the buffer, which storeSection has just emptied, so each plan starts
    // with a line end.
    if (options.easy)
        generateSection(planSection(Difficulty::Easy), options);
    storeSection(2);
    if (options.medium)
        generateSection(planSection(Difficulty::Medium), options);
    storeSection(3);
    if (options.hard)
        generateSection(planSection(Difficulty::Hard), options);
    setProgress(m_label, 0, m_maximum);

    // Assembly: the hard plan (or nothing) is still in the buffer.
    m_aiSections[4] = m_buffer;
    m_buffer.clear();
    QString text = headerText(options);
    for (QString &section : m_aiSections) {
        text += section;
        section.clear();
    }
    return text;
}

QString authorLineStart()
{
    return QStringLiteral("//Author: ");
}

QString contactLineStart()
{
    return QStringLiteral("//Contact: ");
}

QString descriptionLineStart()
{
    return QStringLiteral("//Description: ");
}

// CR and LF become blanks, so the text fits on one header line or wraps into several. Each line
// ends with the two backslashes and stays within kMaxAILineBytes - 2 characters. An empty text
// gives the start alone.
QStringList wrapHeaderLine(const QString &start, const QString &text)
{
    QString oneLine = text;
    oneLine.replace(QLatin1Char('\r'), QLatin1Char(' '));
    oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The line's own characters, without its CR LF.
    constexpr int maxLength = kMaxAILineBytes - 2;
    if (start.size() + oneLine.size() + kBackslashes.size() <= maxLength)
        return {start + oneLine + kBackslashes};

    const QString continuation = QStringLiteral("// ");
    // Leaves room for the closing backslashes.
    const qsizetype room = maxLength - kBackslashes.size(); // for a line's text
    QStringList lines;
    QString line = start;
    bool hasWord = false;
    // Only wrapped text loses its extra blanks; text that fits on one line keeps its spacing as
    // typed.
    QStringList words = oneLine.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (qsizetype w = 0; w < words.size(); ++w) {
        QString word = words.at(w);
        for (;;) {
            const qsizetype needed = (hasWord ? 1 : 0) + word.size();
            if (line.size() + needed <= room) {
                if (hasWord)
                    line += QLatin1Char(' ');
                line += word;
                hasWord = true;
                break;
            }
            // A word that fits a line of its own goes on the next line.
            if (hasWord || continuation.size() + word.size() <= room) {
                closeLine(lines, line);
                line = continuation;
                hasWord = false;
                if (continuation.size() + word.size() <= room)
                    continue;
            }
            // Too long for any line: cut it.
            const qsizetype fits = room - line.size();
            line += word.left(fits);
            word = word.mid(fits);
            closeLine(lines, line);
            line = continuation;
            hasWord = false;
            if (word.isEmpty())
                break;
        }
    }
    // Writes the last open line, or the start alone when nothing was written, for example for a
    // long run of blanks.
    if (hasWord || lines.isEmpty())
        closeLine(lines, line);
    return lines;
}

QString headerText(const ExportOptions &options)
{
    // Without a set time, the header takes the moment of the export.
    const QDateTime created = options.created.isValid() ? options.created : QDateTime::currentDateTime();
    QString dateFormat = options.dateFormat;
    if (dateFormat.isEmpty()) {
        const QLocale locale = QLocale::system();
        // Without a user setting the date is numeric, year first.
        dateFormat = locale.language() == QLocale::C ? QStringLiteral("yyyy-MM-dd")
                                                     : locale.dateFormat(QLocale::ShortFormat);
    }
    QStringList lines;
    lines.append(QStringLiteral("// ---Created By Tactiko 2.5--- \\\\"));
    lines.append(QStringLiteral("//Date: ") + created.date().toString(dateFormat) + QStringLiteral(" - ")
                 + created.time().toString(QStringLiteral("HH:mm:ss")) + kBackslashes);
    lines += wrapHeaderLine(authorLineStart(), options.author);
    lines += wrapHeaderLine(contactLineStart(), options.contact);
    lines += wrapHeaderLine(descriptionLineStart(), options.description);
    // Two empty lines separate the header from the first section.
    return lines.join(kCrLf) + kCrLf + kCrLf + kCrLf;
}

QString globalWeightsSection(const GlobalWeights &weights)
{
    // Gives the same text appendGlobalWeights writes when every value passes.
    return kCrLf + QStringLiteral("// **Global Weights** \\\\") + kCrLf                  //
        + QStringLiteral("weight ARM ") + weights.Arm + kCrLf                           //
        + QStringLiteral("weight CORE ") + weights.Core + kCrLf                         //
        + QStringLiteral("weight ENERGY ") + weights.Energy + kCrLf                     //
        + QStringLiteral("weight METAL ") + weights.Metal + kCrLf                       //
        + QStringLiteral("weight CONSTR ") + weights.Constr + kCrLf                     //
        + QStringLiteral("weight FORT ") + weights.Fort + kCrLf                         //
        + QStringLiteral("weight PLANT ") + weights.Plant;
}

QString globalWeightProblem(const QString &text)
{
    // An empty value gives no problem.
    if (text.isEmpty())
        return QString();
    double value = 0;
    const NumberRead read = readWeightNumber(text, &value);
    if (read == NumberRead::NotANumber) {
        return QStringLiteral("\"%1\" is not a number: write it in digits, with a decimal point where needed, as "
                              "1, 0.5 or 1.5e2.")
            .arg(text.size() > 20 ? text.left(20) + QStringLiteral("...") : text);
    }
    if (read == NumberRead::OutOfRange)
        return QStringLiteral("the number is larger than the game can hold.");
    if (text.size() > kMaxGlobalWeightLength) {
        return QStringLiteral("the number has %1 characters; at most %2 fit on a line of the AI file.")
            .arg(text.size())
            .arg(kMaxGlobalWeightLength);
    }
    return QString();
}

QByteArray aiFileBytes(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size() + text.size() / 16 + 2);
    // The AI file has one byte per character; Qt writes '?' for characters outside Latin-1.
    const QByteArray latin1 = text.toLatin1();
    for (qsizetype i = 0; i < latin1.size(); ++i) {
        const char c = latin1.at(i);
        // CR, LF and CR LF all become one CR LF. Example: "a\rb\nc\r\n" gives "a\r\nb\r\nc\r\n"
        // before the final line end.
        if (c == '\r') {
            bytes += "\r\n";
            if (i + 1 < latin1.size() && latin1.at(i + 1) == '\n')
                ++i;
        } else if (c == '\n') {
            bytes += "\r\n";
        } else {
            bytes += c;
        }
    }
    // A final CR LF is always added, even after a text that already ends in one.
    bytes += "\r\n";
    return bytes;
}

QString exportWholeText(UnitTable &table, const ExportPercents &percents, QList<ExportError> *errors)
{
    const QStringList races = buildRaceList(table);
    QStringList categories;
    // The category list is seeded from the first race; generateSection adds those of the other
    // races as it reaches them.
    if (!races.isEmpty())
        collectCategories(table, races.first(), categories);
    ExportOptions options;
    // All three plans are on. The header and options not set here keep the ExportOptions defaults.
    options.easy = options.medium = options.hard = true;
    options.unlockUnitsWithoutPicture = percents.unlockUnitsWithoutPicture;
    options.easyPercent = percents.easy;
    options.mediumPercent = percents.medium;
    options.hardPercent = percents.hard;
    AIScriptWriter writer(table, races, categories);
    const QString text = writer.generateAiText(options);
    if (errors)
        *errors = writer.errors();
    return text;
}

} // namespace Tactiko
