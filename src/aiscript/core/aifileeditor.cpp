// SPDX-License-Identifier: GPL-3.0-or-later

#include "aifileeditor.h"

#include "aiscript/core/aiscriptwriter.h"
#include "unitdb/core/categories.h"
#include "unitdb/core/races.h"

#include <QHash>
#include <QSet>
#include <QUndoCommand>
#include <QUndoStack>

#include <algorithm>
#include <vector>

namespace Tactiko {

namespace {

    // Beyond this many differing lines the line comparison only tells which
    // lines of the new text have no equal in the old one.
    constexpr int kMaxDiffSteps = 2000;

    // Splits at LF only, as the game does, so a CR stays at the end of its line. A text that ends
    // in LF gives a last empty element, and an empty text gives one empty line.
    QList<QByteArray> gameLinesOf(const QByteArray &text)
    {
        return text.split('\n');
    }

    // The lines of b[start, endB) not on a shortest edit script from
    // a[start, endA): the common subsequence of Myers' difference algorithm.
    // Returns false when the two differ in more than kMaxDiffSteps lines.
    bool insertedLines(
        const QList<QByteArray> &a, const QList<QByteArray> &b, int start, int endA, int endB, QList<int> *inserted)
    {
        // The lengths of the middle parts that the caller left after trimming the common start and
        // end.
        const int n = endA - start;
        const int m = endB - start;
        // n + m steps are always enough to turn one list into the other; the cap keeps the work
        // and the trace bounded.
        const int max = std::min(n + m, kMaxDiffSteps);
        // v[k] is the furthest x on diagonal k; trace[d] keeps v[-d..d] as
        // it was before step d, for the walk back.
        std::vector<int> v(2 * size_t(max) + 3, 0);
        // The offset maps diagonal k to v[offset + k], so the lookups at k - 1 and k + 1 stay
        // inside the 2 * max + 3 entries for every d up to max.
        const int offset = max + 1;
        std::vector<std::vector<int>> trace;
        for (int d = 0; d <= max; ++d) {
            // trace[d] holds v before step d: element j is diagonal j - d. The walk back reads
            // step e's choice from trace[e].
            trace.emplace_back(v.begin() + (offset - d), v.begin() + (offset + d + 1));
            for (int k = -d; k <= d; k += 2) {
                // Takes x from diagonal k + 1 (a step down, taking a line of b) at the lower edge,
                // or when that diagonal reached further. Otherwise it steps right from k - 1
                // (passing over a line of a), which adds one to x.
                int x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1]
                                                                                       : v[offset + k - 1] + 1;
                int y = x - k;
                // Follows the snake of equal lines, which costs no step.
                while (x < n && y < m && a.at(start + x) == b.at(start + y)) {
                    ++x;
                    ++y;
                }
                v[offset + k] = x;
                // Both middles are used up only when x == n and y == m; any other diagonal goes
                // on.
                if (x < n || y < m)
                    continue;
                // The walk back from the end: every step down is a line of b.
                int cx = n;
                int cy = m;
                for (int e = d; e > 0; --e) {
                    const std::vector<int> &was = trace.at(e);
                    auto at = [&was, e](int diagonal) { return was.at(size_t(diagonal + e)); };
                    const int ck = cx - cy;
                    const bool down = ck == -e || (ck != e && at(ck - 1) < at(ck + 1));
                    const int pk = down ? ck + 1 : ck - 1;
                    const int px = at(pk);
                    const int py = px - pk;
                    if (down)
                        inserted->append(start + py);
                    cx = px;
                    cy = py;
                }
                return true;
            }
        }
        // More than kMaxDiffSteps differences: the caller falls back to its line count.
        return false;
    }

} // namespace

// Keeps the first unit of each key and drops later ones. The key is the name cut to
// kGameUnitNameLength and lowercased, so names that agree in that many characters, in any case,
// count as one.
QList<GameUnit> distinctGameUnits(const QList<GameUnit> &units)
{
    QList<GameUnit> distinct;
    QSet<QString> seen;
    for (const GameUnit &unit : units) {
        const QString key = unit.name.left(kGameUnitNameLength).toLower();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        distinct.append(unit);
    }
    return distinct;
}

QList<int> changedLineNumbers(const QByteArray &from, const QByteArray &to)
{
    const QList<QByteArray> a = gameLinesOf(from);
    const QList<QByteArray> b = gameLinesOf(to);
    // Equal lines at the start and end are kept lines, so only the middle goes through the
    // difference walk.
    int start = 0;
    while (start < a.size() && start < b.size() && a.at(start) == b.at(start))
        ++start;
    int endA = int(a.size());
    int endB = int(b.size());
    // Stops at start, so the end trim never takes lines that the start trim already took, for
    // example when one text is the other with lines added.
    while (endA > start && endB > start && a.at(endA - 1) == b.at(endB - 1)) {
        --endA;
        --endB;
    }
    QList<int> lines;
    // The walk appends into `lines`, so anything it added before giving up is cleared.
    if (!insertedLines(a, b, start, endA, endB, &lines)) {
        // Too different for the walk: lines with no equal left in the old text.
        lines.clear();
        // Counts each old line, so each copy pairs with one new line. For example, an old "a", "a"
        // against a new "a", "a", "a" marks only the third "a".
        QHash<QByteArray, int> left;
        for (int i = start; i < endA; ++i)
            ++left[a.at(i)];
        for (int i = start; i < endB; ++i) {
            if (left.value(b.at(i)) > 0)
                --left[b.at(i)];
            else
                lines.append(i);
        }
    }
    // The walk back lists lines from last to first.
    std::sort(lines.begin(), lines.end());
    // The empty game line after a last line end is no line of the file.
    if (to.endsWith('\n') && !lines.isEmpty() && lines.last() == b.size() - 1)
        lines.removeLast();
    // Converts to line numbers counted from 1.
    for (int &line : lines)
        ++line;
    return lines;
}

bool exportedValues(const UnitTable &table, const ExportPercents &percents, const QList<GameUnit> &units,
    QList<ExportedUnitValues> *values, QString *error)
{
    // The export writes "0" into empty Weight and Limit fields of the table it runs on, so it runs
    // on a copy and the caller's table stays as it was.
    UnitTable copy = table;
    QList<ExportError> errors;
    const QString text = exportWholeText(copy, percents, &errors);
    if (!errors.isEmpty()) {
        if (error)
            *error = QStringLiteral("The export cannot write its text: %1").arg(errors.first().description);
        return false;
    }
    // The weight each unit line of the export writes, by unit.
    QHash<QString, QString> weightTexts;
    // Lines whose first word is "weight" give the unit's value text under its lowercased name. A
    // later line for the same name replaces an earlier one.
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        const QStringList words = gameLineWords(line);
        if (words.size() >= 3 && words.at(0).compare(QLatin1String("weight"), Qt::CaseInsensitive) == 0)
            weightTexts.insert(words.at(1).toLower(), words.at(2));
    }
    // The values come from reading the text as the game reads it, so they match what checkAiText
    // reports for the document.
    const GameCheck check = checkAiText(text, units);
    values->clear();
    for (const UnitEffect &effect : check.units) {
        // Only units the text names get listed.
        if (!effect.named)
            continue;
        ExportedUnitValues v;
        v.unit = effect.name;
        for (int d = 0; d < kGameDifficultyCount; ++d) {
            v.weight[d] = effect.values[d].weight;
            v.limit[d] = effect.values[d].limit;
        }
        // Looks up the value text under the name cut to kGameUnitNameLength and lowercased; when
        // no line matches, weightText stays empty.
        v.weightText = weightTexts.value(effect.name.left(kGameUnitNameLength).toLower());
        values->append(v);
    }
    return true;
}

// One step of the history: the text before and after it.
class AiTextStep : public QUndoCommand
{
public:
    // Holds both texts whole, so undo and redo set the text back directly and do not run the edit
    // again.
    AiTextStep(AiFileEditor *editor, const QByteArray &before, const QByteArray &after, const QString &label)
        : QUndoCommand(label)
        , m_editor(editor)
        , m_before(before)
        , m_after(after)
    { }

    void undo() override { m_editor->putText(m_before); }
    // QUndoStack::push calls redo at once. The first call is passed over because the document
    // already holds the new text; m_done turns every later redo into a real one.
    void redo() override
    {
        // Pushed once the edit has run: the text is already there.
        if (m_done)
            m_editor->putText(m_after);
        m_done = true;
    }

private:
    // The editor owns the undo stack, and the stack owns the steps, so the editor outlives each
    // step.
    AiFileEditor *m_editor;
    QByteArray m_before;
    QByteArray m_after;
    bool m_done = false;
};

// The opened and saved texts both start as the given text, so a new editor is unmodified and has
// no changed lines.
AiFileEditor::AiFileEditor(const QByteArray &text, const QList<GameUnit> &units, QObject *parent)
    : QObject(parent)
    , m_document(text, units)
    , m_undo(new QUndoStack(this))
    , m_opened(text)
    , m_saved(text)
{ }

AiFileEditor::~AiFileEditor() = default;

// Names every chosen difficulty, or "all difficulties" when each one is chosen. With none chosen,
// the part after "at" stays empty. Example: "limit of ARMPW at easy, hard".
QString AiFileEditor::describe(const AiSetRequest &request)
{
    QStringList names;
    for (int d = 0; d < kGameDifficultyCount; ++d) {
        if (request.difficulties[d])
            names.append(gameDifficultyName(d));
    }
    const QString where
        = names.size() == kGameDifficultyCount ? QStringLiteral("all difficulties") : names.join(QLatin1String(", "));
    return QStringLiteral("%1 of %2 at %3")
        .arg(request.what == AiValue::Weight ? QStringLiteral("weight") : QStringLiteral("limit"), request.unit, where);
}

// Only undo and redo call this. textChanged fires on every call; modifiedChanged fires only when
// the modified state flips, for example on an undo back to the saved text.
void AiFileEditor::putText(const QByteArray &text)
{
    const bool wasModified = isModified();
    m_document.setText(text);
    emit textChanged();
    if (isModified() != wasModified)
        emit modifiedChanged(isModified());
}

// No step is pushed when the text ended up the same, for example when every edit was refused or
// changed nothing.
void AiFileEditor::pushStep(const QByteArray &before, const QString &label)
{
    if (before == text())
        return;
    // The document already holds the new text, so the earlier state comes from `before`, not from
    // isModified().
    const bool wasModified = before != m_saved;
    // The document holds the new text already; the step's first redo keeps it.
    m_undo->push(new AiTextStep(this, before, text(), label));
    emit textChanged();
    if (isModified() != wasModified)
        emit modifiedChanged(isModified());
}

// The text is taken before apply, because apply changes the document in place.
AiSetResult AiFileEditor::set(const AiSetRequest &request)
{
    const QByteArray before = text();
    AiSetResult result = m_document.apply(request);
    if (result.ok && result.changed)
        pushStep(before, describe(request));
    return result;
}

// Each request runs on the text the previous ones left. A refusal does not stop the rest, and the
// whole run is undone in one step.
QList<AiSetResult> AiFileEditor::setAll(const QList<AiSetRequest> &requests, const QString &label)
{
    const QByteArray before = text();
    QList<AiSetResult> results;
    for (const AiSetRequest &request : requests)
        results.append(m_document.apply(request));
    pushStep(before, label);
    return results;
}

// Units that the document's check does not know are passed over and appear in neither list of the
// report.
WorkingValuesReport AiFileEditor::applyWorkingValues(const QList<ExportedUnitValues> &values)
{
    const QByteArray before = text();
    WorkingValuesReport report;
    for (const ExportedUnitValues &wanted : values) {
        const UnitEffect *now = m_document.check().unit(wanted.unit);
        if (!now)
            continue;
        // The requests for this unit: the weight at every difficulty, the
        // limit once per value asked.
        QList<std::pair<AiSetRequest, DifficultySet>> requests; // request, and the difficulties that differ
        // A weight request is made only when some difficulty differs.
        DifficultySet weightDiffers {};
        for (int d = 0; d < kGameDifficultyCount; ++d)
            weightDiffers[d] = now->values[d].weight != wanted.weight[d];
        if (std::any_of(weightDiffers.begin(), weightDiffers.end(), [](bool b) { return b; })) {
            AiSetRequest request;
            request.unit = wanted.unit;
            request.what = AiValue::Weight;
            int target = 0;
            // Uses the export's own weight text when it reads back to the same value at the first
            // difficulty. Otherwise it uses aiWeightValueFor, so the written text gives the value
            // the export meant.
            request.value = readAiSetValue(AiValue::Weight, wanted.weightText, &target) && target == wanted.weight[0]
                ? wanted.weightText
                : aiWeightValueFor(wanted.weight[0]);
            // The request covers only the difficulties that want the same weight as the first one.
            for (int d = 0; d < kGameDifficultyCount; ++d)
                request.difficulties[d] = wanted.weight[d] == wanted.weight[0];
            requests.append({ request, weightDiffers });
        }
        // done marks difficulties already covered. Each distinct wanted limit gets one request for
        // all the difficulties that ask for it. For example, limits 3, 3, 5 give one request for
        // the first two and one for the third.
        DifficultySet done {};
        for (int d = 0; d < kGameDifficultyCount; ++d) {
            if (done[d])
                continue;
            AiSetRequest request;
            request.unit = wanted.unit;
            request.what = AiValue::Limit;
            request.value = QString::number(wanted.limit[d]);
            request.difficulties = {};
            DifficultySet differs {};
            bool any = false;
            for (int e = d; e < kGameDifficultyCount; ++e) {
                request.difficulties[e] = !done[e] && wanted.limit[e] == wanted.limit[d];
                if (!request.difficulties[e])
                    continue;
                done[e] = true;
                differs[e] = now->values[e].limit != wanted.limit[e];
                any = any || differs[e];
            }
            // A group whose limits all match already makes no edit.
            if (any)
                requests.append({ request, differs });
        }
        QString refusal;
        bool changed = false;
        // Copies each pair, so the request can be narrowed for the retry without changing the
        // list.
        for (auto [request, differs] : requests) {
            AiSetResult result = m_document.apply(request);
            // When the full set is refused and it includes difficulties that already match, the
            // edit is tried again for only the differing ones.
            if (!result.ok && request.difficulties != differs) {
                request.difficulties = differs;
                result = m_document.apply(request);
            }
            // Only the first refusal of each unit is reported.
            if (!result.ok && refusal.isEmpty())
                refusal = QStringLiteral("%1: %2").arg(describe(request), result.error);
            changed = changed || (result.ok && result.changed);
        }
        if (changed)
            report.changedUnits.append(wanted.unit);
        if (!refusal.isEmpty())
            report.refused.append({ wanted.unit, refusal });
    }
    // One history step for all units; none at all when nothing changed.
    pushStep(before, QStringLiteral("Apply working values"));
    return report;
}

bool AiFileEditor::isModified() const
{
    // Compares the bytes with the saved text, so an undo or redo that lands on the saved text
    // counts as unmodified.
    return text() != m_saved;
}

// The undo stack's clean mark moves here too. textChanged fires even when nothing flipped, because
// unsavedLines now compares against the new saved text.
void AiFileEditor::markSaved()
{
    const bool wasModified = isModified();
    m_saved = text();
    m_undo->setClean();
    if (wasModified)
        emit modifiedChanged(false);
    emit textChanged();
}

// Compares with the text as it was when the editor was made; saving does not move this base.
QList<int> AiFileEditor::changedLines() const
{
    return changedLineNumbers(m_opened, text());
}

// Compares with the text as it was last marked saved.
QList<int> AiFileEditor::unsavedLines() const
{
    return changedLineNumbers(m_saved, text());
}

} // namespace Tactiko
