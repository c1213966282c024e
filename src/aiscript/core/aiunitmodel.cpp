// SPDX-License-Identifier: GPL-3.0-or-later

#include "aiunitmodel.h"

#include "aiscript/core/aifileeditor.h"

#include <QBrush>
#include <QColor>
#include <QSet>

namespace Tactiko {

namespace {

    // Shows the unit rows of the editor's document as a flat table with one weight and one limit
    // column per difficulty, plus the unit's name, the lines that name it and a note. The model
    // copies the rows and the split text from the editor at construction and again on each
    // textChanged, and tooltips use that text to quote the deciding line. An edit typed into a
    // cell is checked, turned into an AiSetRequest and passed to the editor's set(); the model
    // never changes its own rows, and the new values arrive through the refresh that follows.
    // AiUnitFilterModel sits on top and sorts by kSortRole and filters by name, category word and
    // state.
    const AiValueCell &cellOf(const AiUnitRow &row, AiValue what, int difficulty)
    {
        return what == AiValue::Weight ? row.weight[difficulty] : row.limit[difficulty];
    }

    // -1 is the only value shown as a word; 0 stays "0", which means none may be built.
    QString limitText(int limit)
    {
        return limit == -1 ? QStringLiteral("unlimited") : QString::number(limit);
    }

} // namespace

AiUnitModel::AiUnitModel(AiFileEditor *editor, QObject *parent)
    : QAbstractTableModel(parent)
    , m_editor(editor)
{
    connect(m_editor, &AiFileEditor::textChanged, this, &AiUnitModel::refresh);
    m_rows = m_editor->document().rows();
    m_lines = QString::fromLatin1(m_editor->text()).split(QLatin1Char('\n'));
}

// Value columns must be consecutive, weights first and then limits, kGameDifficultyCount of each.
// With three difficulties, column WeightEasy+4 is past WeightHard, so it gives Limit and
// difficulty 4 % 3 = 1. Either out-pointer may be null, as flags() passes neither.
bool AiUnitModel::valueColumn(int column, AiValue *what, int *difficulty)
{
    if (column < WeightEasy || column > LimitHard)
        return false;
    if (what)
        *what = column <= WeightHard ? AiValue::Weight : AiValue::Limit;
    if (difficulty)
        *difficulty = (column - WeightEasy) % kGameDifficultyCount;
    return true;
}

// The inverse of valueColumn(): columnOf(Limit, 1) is LimitEasy+1, which maps back to Limit at
// difficulty 1.
int AiUnitModel::columnOf(AiValue what, int difficulty)
{
    return (what == AiValue::Weight ? WeightEasy : LimitEasy) + difficulty;
}

// A valid parent means a child index; returning 0 there keeps the model flat.
int AiUnitModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int AiUnitModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant AiUnitModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal)
        return {};
    AiValue what = AiValue::Weight;
    int d = 0;
    const bool value = valueColumn(section, &what, &d);
    if (role == Qt::DisplayRole) {
        if (value) {
            // Two lines, so that the columns stay narrow.
            return (what == AiValue::Weight ? QStringLiteral("Weight\n") : QStringLiteral("Limit\n"))
                + gameDifficultyName(d);
        }
        switch (section) {
        case Unit:
            return QStringLiteral("Unit");
        case Lines:
            return QStringLiteral("Lines");
        case Note:
            return QStringLiteral("Note");
        default:
            return {};
        }
    }
    if (role == Qt::ToolTipRole) {
        if (value && what == AiValue::Weight)
            return QStringLiteral("The weight the game gives the unit at %1, 0 to 100 (0: never built)")
                .arg(gameDifficultyName(d));
        if (value)
            return QStringLiteral("How many the game may build at %1 (0: none)").arg(gameDifficultyName(d));
        if (section == Lines)
            return QStringLiteral("The lines that name the unit");
    }
    return {};
}

// cell.line is 1-based, hence the -1. QStringList::value gives an empty string for an index out of
// range, so a cell with no line quotes nothing rather than failing.
QString AiUnitModel::toolTip(const AiUnitRow &row, AiValue what, int difficulty) const
{
    const AiValueCell &cell = cellOf(row, what, difficulty);
    const QString lineText = m_lines.value(cell.line - 1).trimmed();
    QString text;
    switch (cell.source) {
    case AiValueSource::Default:
        return QStringLiteral("default");
    case AiValueSource::UnitFile:
        return QStringLiteral("the unit file's ai_weight=");
    case AiValueSource::UnitLine:
        text = QStringLiteral("line %1: %2").arg(cell.line).arg(lineText);
        // The line's third word is applied to a base weight of 100. If the result differs from the
        // weight the cell reports, something before the line must have scaled it, and the tooltip
        // says so.
        if (what == AiValue::Weight && row.installed) {
            // An earlier category line scaled the unit before its own line.
            const QStringList words = gameLineWords(lineText);
            if (words.size() >= 2 && gameWeightAfter(100, gameWeightNumber(words.value(2))) != cell.value)
                text += QStringLiteral(" (after a category line before it)");
        }
        return text;
    case AiValueSource::CategoryLine:
        return QStringLiteral("category line %1: %2").arg(cell.line).arg(lineText);
    }
    return text;
}

// Value cells give a number for EditRole and a double for kSortRole, so a limit shown as
// "unlimited" still sorts as -1. Every role a value cell does not handle falls through to the
// row-wide handling below.
QVariant AiUnitModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const AiUnitRow &row = m_rows.at(index.row());
    const int column = index.column();
    AiValue what = AiValue::Weight;
    int d = 0;
    if (valueColumn(column, &what, &d)) {
        const int value = cellOf(row, what, d).value;
        switch (role) {
        case Qt::DisplayRole:
            return what == AiValue::Limit ? QVariant(limitText(value)) : QVariant(value);
        case Qt::EditRole:
            return value;
        case kSortRole:
            return double(value);
        case Qt::ToolTipRole:
            return toolTip(row, what, d);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        default:
            break;
        }
    }
    // A uninstalled row is grey in every column, value columns included.
    if (role == Qt::ForegroundRole && !row.installed)
        return QBrush(QColor(Qt::darkGray));
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != kSortRole && role != Qt::ToolTipRole)
        return {};
    switch (column) {
    case Unit:
        return row.name;
    case Lines: {
        // A row that no line names has no sort value. lessThan() then places it after every row
        // that has a number.
        if (role == kSortRole)
            return row.lines.isEmpty() ? QVariant() : QVariant(double(row.lines.first()));
        QStringList lines;
        for (int line : row.lines)
            lines.append(QString::number(line));
        return lines.join(QLatin1String(", "));
    }
    case Note:
        if (!row.installed)
            return role == Qt::ToolTipRole ? QStringLiteral("No installed unit has this name: the game skips its lines")
                                           : QStringLiteral("not installed");
        if (row.lines.isEmpty() && role != Qt::ToolTipRole)
            return QStringLiteral("not named");
        return {};
    default:
        return {};
    }
}

// Only the value cells of installed rows can be edited. setValue() repeats the installed check
// because it can also be called directly.
Qt::ItemFlags AiUnitModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (valueColumn(index.column()) && index.row() < m_rows.size() && m_rows.at(index.row()).installed)
        f |= Qt::ItemIsEditable;
    return f;
}

// A weight is converted to its text by aiWeightValueFor(). A limit is written as a plain integer,
// with -1 kept as -1.
AiSetRequest AiUnitModel::request(const QString &unit, AiValue what, int value, const DifficultySet &difficulties)
{
    AiSetRequest r;
    r.unit = unit;
    r.what = what;
    r.value = what == AiValue::Weight ? aiWeightValueFor(value) : QString::number(value);
    r.difficulties = difficulties;
    return r;
}

// The ranges are checked here before anything reaches the editor. error is filled only when the
// caller passes a pointer, and only on failure.
bool AiUnitModel::setValue(int row, AiValue what, int value, const DifficultySet &difficulties, QString *error)
{
    auto fail = [error](const QString &reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (row < 0 || row >= m_rows.size() || !m_rows.at(row).installed)
        return fail(QStringLiteral("only the values of installed units can be set."));
    if (what == AiValue::Weight && (value < 0 || value > 100))
        return fail(QStringLiteral("a weight is a whole number from 0 to 100, not %1.").arg(value));
    if (what == AiValue::Limit && value < -1)
        return fail(QStringLiteral("a limit is a whole number of -1 (unlimited) or more, not %1.").arg(value));
    const AiSetResult result = m_editor->set(request(m_rows.at(row).name, what, value, difficulties));
    if (!result.ok)
        return fail(result.error);
    return true;
}

bool AiUnitModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    AiValue what = AiValue::Weight;
    int d = 0;
    if (role != Qt::EditRole || !index.isValid() || !valueColumn(index.column(), &what, &d)
        || !(flags(index) & Qt::ItemIsEditable))
        return false;
    const QString unit = m_rows.at(index.row()).name;
    bool ok = false;
    const QString typed = value.toString().trimmed();
    // For a limit, the word "unlimited" (in any case) becomes -1 without going through toInt().
    // That branch leaves ok false, which the next line corrects; a typed "-1" already parses as
    // ok.
    int number = typed.compare(QLatin1String("unlimited"), Qt::CaseInsensitive) == 0 && what == AiValue::Limit
        ? -1
        : typed.toInt(&ok);
    if (number == -1 && what == AiValue::Limit)
        ok = true;
    QString error;
    DifficultySet one {};
    one[d] = true;
    // Each edit sets a single difficulty. An entry that does not parse, or that the editor
    // refuses, is reported through editRefused with the unit's name.
    if (!ok) {
        error = what == AiValue::Weight
            ? QStringLiteral("a weight is a whole number from 0 to 100, not \"%1\".").arg(typed)
            : QStringLiteral("a limit is a whole number of -1 (unlimited) or more, not \"%1\".").arg(typed);
    } else if (cellOf(m_rows.at(index.row()), what, d).value == number) {
        return true;
    } else if (setValue(index.row(), what, number, one, &error)) {
        return true;
    }
    emit editRefused(unit, error);
    return false;
}

// Names are compared case-insensitively, and the first match wins; the result is -1 when no row
// matches.
int AiUnitModel::rowOf(const QString &name) const
{
    for (int r = 0; r < m_rows.size(); ++r) {
        if (m_rows.at(r).name.compare(name, Qt::CaseInsensitive) == 0)
            return r;
    }
    return -1;
}

QStringList AiUnitModel::categories(int row) const
{
    // Installed rows come first, in the order of the editor's units.
    const QList<GameUnit> &units = m_editor->units();
    // Out-of-range and uninstalled rows give no categories, which makes the filter reject them
    // whenever a category is set.
    if (row < 0 || row >= m_rows.size() || !m_rows.at(row).installed || row >= units.size())
        return {};
    return units.at(row).categories;
}

// Words are upper-cased before being compared and collected, so "Air" and "AIR" become one entry.
// Empty words are dropped, and the result is sorted.
QStringList AiUnitModel::categoryWords() const
{
    QStringList words;
    QSet<QString> seen;
    for (const GameUnit &unit : m_editor->units()) {
        for (const QString &word : unit.categories) {
            if (!word.isEmpty() && !seen.contains(word.toUpper())) {
                seen.insert(word.toUpper());
                words.append(word.toUpper());
            }
        }
    }
    words.sort();
    return words;
}

void AiUnitModel::refresh()
{
    QList<AiUnitRow> rows = m_editor->document().rows();
    // The text is split again before either branch, so tooltips quote the new lines after a reset
    // as well.
    m_lines = QString::fromLatin1(m_editor->text()).split(QLatin1Char('\n'));
    // Views keep their selection only if each row still stands for the same unit. A change in the
    // count, a name or the installed flag forces a full reset; otherwise a single dataChanged
    // covers the whole table.
    bool sameNames = rows.size() == m_rows.size();
    for (qsizetype r = 0; sameNames && r < rows.size(); ++r)
        sameNames = rows.at(r).name == m_rows.at(r).name && rows.at(r).installed == m_rows.at(r).installed;
    if (!sameNames) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    m_rows = rows;
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
}

AiUnitFilterModel::AiUnitFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // With dynamic sorting and filtering on, the dataChanged emitted by refresh() re-sorts and
    // re-filters the view without further calls.
    setSortRole(AiUnitModel::kSortRole);
    setDynamicSortFilter(true);
}

void AiUnitFilterModel::setUnitModel(AiUnitModel *model)
{
    m_units = model;
    setSourceModel(model);
}

void AiUnitFilterModel::setSearchText(const QString &text)
{
    m_search = text.trimmed();
    // One layout change rather than a removal per run of rows (see the All
    // Units filter).
    invalidate();
}

void AiUnitFilterModel::setCategory(const QString &word)
{
    m_category = word;
    invalidate();
}

void AiUnitFilterModel::setState(State state)
{
    m_state = state;
    invalidate();
}

// With no unit model set, every row passes. A row must pass the name search, then the category
// word, then the state; each check is skipped when it is empty or AnyState.
bool AiUnitFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex &) const
{
    if (!m_units)
        return true;
    const AiUnitRow &row = m_units->unitRow(sourceRow);
    if (!m_search.isEmpty() && !row.name.contains(m_search, Qt::CaseInsensitive))
        return false;
    if (!m_category.isEmpty() && !m_units->categories(sourceRow).contains(m_category, Qt::CaseInsensitive))
        return false;
    switch (m_state) {
    case AnyState:
        return true;
    case Named:
        return !row.lines.isEmpty();
    case NotNamed:
        return row.installed && row.lines.isEmpty();
    case NotInstalled:
        return !row.installed;
    // A row is never built if it has a weight of 0 at any difficulty, or a limit of 0 or less. -1
    // means unlimited and does not count: a limit of -1 passes, a limit of 0 matches.
    case NeverBuilt:
        for (int d = 0; d < kGameDifficultyCount; ++d) {
            if (row.weight[d].value == 0 || (row.limit[d].value != -1 && row.limit[d].value <= 0))
                return true;
        }
        return false;
    // Each difficulty is compared with the first one. A single difference in weight or limit at
    // any difficulty selects the row.
    case ByDifficulty:
        for (int d = 1; d < kGameDifficultyCount; ++d) {
            if (row.weight[d].value != row.weight[0].value || row.limit[d].value != row.limit[0].value)
                return true;
        }
        return false;
    }
    return true;
}

// Numbers sort ascending and come before rows with no number. Text sorts case-insensitively. Ties
// fall back to the source row order, so equal rows keep a stable order.
bool AiUnitFilterModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const QVariant a = left.data(AiUnitModel::kSortRole);
    const QVariant b = right.data(AiUnitModel::kSortRole);
    const bool aNumber = a.typeId() == QMetaType::Double;
    const bool bNumber = b.typeId() == QMetaType::Double;
    if (aNumber && bNumber && a.toDouble() != b.toDouble())
        return a.toDouble() < b.toDouble();
    if (aNumber != bNumber)
        return aNumber; // known numbers before none
    if (!aNumber) {
        const int c = a.toString().compare(b.toString(), Qt::CaseInsensitive);
        if (c != 0)
            return c < 0;
    }
    return left.row() < right.row();
}

} // namespace Tactiko
