// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "exportoptions.h"
#include "unitdb/core/unitrecord.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QStringList>

#include <functional>
#include <utility>

namespace Tactiko {

/// The longest line, its CR LF included, that the writer produces for its own
/// texts: the game's reader of the AI file overruns its line buffer on long
/// lines, so every line stays under 100 bytes.
inline constexpr int kMaxAILineBytes = 99;

/// The keyword of a section's unit lines.
enum class LimitType {
    Weight, // "weight": the unit weights section
    Limit,  // "limit": a plan
};

/// The difficulty of a plan section; None writes the stored limits unscaled.
enum class Difficulty { None, Easy, Medium, Hard };

/// One section of the AI text: what the progress window shows while it is
/// generated, its title line, its keyword, whether it starts the section
/// buffer afresh and its difficulty.
struct SectionSpec
{
    QString labelName;
    QString descriptiveText;
    LimitType limitType = LimitType::Weight;
    bool isNew = false;
    Difficulty difficultyValue = Difficulty::None;
};

/// The sections of an export, in the order in which they are generated.
const SectionSpec &weightsSection();
const SectionSpec &planSection(Difficulty difficulty);

/// A failure that ended a section: a code and a description.
struct ExportError
{
    int number = 0;
    QString description;

    /// "Error Number: " code, a line break, "Error Description: " text: the
    /// message box's text.
    QString message() const;
    bool operator==(const ExportError &) const = default;
};

/// What an export leaves out without the user having asked for it, for its
/// summary. Records are table positions, in table order.
struct ExportNotes
{
    /// Records whose UnitName (any case) an earlier record has, each with
    /// that first record: the first one's lines are written, these are not.
    QList<std::pair<int, int>> repeats;
    /// Records with a UnitName that would be written but that no heading
    /// takes: their race is none of the race list, or they have no category.
    QList<int> withoutRace;
    QList<int> withoutCategory;

    bool isEmpty() const { return repeats.isEmpty() && withoutRace.isEmpty() && withoutCategory.isEmpty(); }
};

/// The summary lines of `notes`: one per UnitName used more than once,
/// naming the unit file written and those left out, then one per reason for
/// which units were left out, naming every unit. None when `notes` is empty.
QStringList exportNoteLines(const ExportNotes &notes, const UnitTable &table);

/// Turns the unit table into the text of the game's AI file.
///
/// The table is changed in one way only: a record marked to build whose
/// Weight (or, in a plan, Limit) is empty gets "0" there, in the table only.
/// The category list grows by the categories of every race, as
/// collectCategories adds them; it orders the headings of every race. The
/// window's own list keeps the categories of its race.
///
/// Each UnitName is written once, from its first record (the one the game
/// uses). Under a race, a category heading is written only when units of
/// that race are written under it.
///
/// A Weight, Limit or difficulty percentage that is not a number, a written
/// global weight that is not a number the text import reads back (blanks
/// around it aside; empty is fine), a selected unit without a UnitName, or a
/// unit or global weight line that would take 100 bytes or more (the game's
/// reader crashes on it), ends the section being
/// generated: what was appended before stays, the failing line is not
/// written, the failure is passed to `reportError` (and kept in errors()), and
/// the export goes on with the next section. Such a line carries a name and a
/// number that the writer must not change. A race or category heading is only
/// a comment: when too long, its name is cut so that the line fits.
class AIScriptWriter
{
public:
    AIScriptWriter(UnitTable &table, const QStringList &races, QStringList &categories);

    /// Called with the progress label, the position and the number of
    /// category entries: when a race starts (position 0), for every category
    /// heading written, and with position 0 after each stored section. The
    /// window repaints its progress window and lets pending events run here.
    std::function<void(const QString &label, int value, int maximum)> progress;
    /// Called for every failure, when it happens.
    std::function<void(const ExportError &error)> reportError;

    /// Generates the unit weights section, the global weights when asked for
    /// and the ticked plans, and returns the file text: the header followed by
    /// the five sections. Saving adds one CR LF (see aiFileBytes).
    QString generateAiText(const ExportOptions &options);

    /// Generates one section into the section buffer: afresh when `isNew`,
    /// else appended to it after a line end. Returns false when a failure
    /// ended the section.
    bool generateSection(const SectionSpec &section, const ExportOptions &options);

    /// The section buffer.
    const QString &buffer() const { return m_buffer; }
    void clearBuffer() { m_buffer.clear(); }

    /// The failures of the last generateAiText, or of the sections since then.
    const QList<ExportError> &errors() const { return m_errors; }

    /// What the last generateAiText left out (see ExportNotes).
    const ExportNotes &notes() const { return m_notes; }

private:
    bool fail(const ExportError &error);
    bool unitValue(UnitRecord &unit, const SectionSpec &section, int percent, QString *value);
    bool appendUnitLine(const SectionSpec &section, int index);
    bool appendGlobalWeights(const GlobalWeights &weights);
    bool isRepeat(int index, QHash<QString, int> &firstOf);
    void findNotes();
    void storeSection(int index);
    void setProgress(const QString &label, int value, int maximum);

    UnitTable &m_table;
    QStringList m_races;
    QStringList &m_categories;
    QString m_buffer;
    // The finished sections: 0 the unit weights, 1 the global weights, 2 to 4
    // the easy, medium and hard plans; empty outside an export.
    QString m_aiSections[5];
    QList<ExportError> m_errors;
    // Of the section being generated: each record's value, and the selected
    // records by lower-cased Side and TedClass, in table order.
    QStringList m_values;
    QHash<QPair<QString, QString>, QList<int>> m_selected;
    // Records whose UnitName an earlier record has, with that record.
    QList<std::pair<int, int>> m_repeats;
    ExportNotes m_notes;
    QString m_label;
    int m_maximum = 0;
};

/// The header of the AI text: the program line, the date line and the
/// author, contact and description lines, then two empty lines.
QString headerText(const ExportOptions &options);

/// One header line: `start` (such as "//Author: "), `text` and two
/// backslashes. When that is longer than a line may be, the text goes on over
/// further lines "// " text "\\", split between words; a word too long for a
/// line of its own is cut. Line breaks in `text` count as blanks.
QStringList wrapHeaderLine(const QString &start, const QString &text);

/// The starts of the header lines that carry the AI properties.
QString authorLineStart();      // "//Author: "
QString contactLineStart();     // "//Contact: "
QString descriptionLineStart(); // "//Description: "

/// The global weights section: a line end, its title, then seven lines of
/// the form "weight ARM " and the box's text; the last one has no line end.
QString globalWeightsSection(const GlobalWeights &weights);

/// The longest text of a global weight box: its line ("weight CONSTR " and
/// the text, the longest start of the seven) stays under 100 bytes.
inline constexpr int kMaxGlobalWeightLength = kMaxAILineBytes - 2 - 14;

/// Why `text` cannot be a global weight: "" when it can. A global weight is
/// empty, or a number that the text AI import reads back
/// (isPlainDecimalNumber) of at most kMaxGlobalWeightLength characters.
QString globalWeightProblem(const QString &text);

/// The bytes of the AI file for `text`: every line break (CR LF, LF or CR)
/// written as CR LF, one CR LF added at the end, 8-bit (Latin-1; characters
/// outside it become "?").
QByteArray aiFileBytes(const QString &text);

/// The difficulty percentages (as stored) and the picture rule of a whole
/// export, as the comparison and the AI file window run it.
struct ExportPercents
{
    QString easy = QStringLiteral("50");
    QString medium = QStringLiteral("75");
    QString hard = QStringLiteral("100");
    bool unlockUnitsWithoutPicture = false;
};

/// The AI text the export writes for every race of `table` at all three
/// difficulties (no global weights). The export changes the table it runs
/// over: pass a copy. Errors of the writer go to `errors`.
QString exportWholeText(UnitTable &table, const ExportPercents &percents, QList<ExportError> *errors);

} // namespace Tactiko
