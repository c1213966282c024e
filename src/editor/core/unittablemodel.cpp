// SPDX-License-Identifier: GPL-3.0-or-later
#include "unittablemodel.h"

#include "common/numbertext.h"
#include "undohistory.h"
#include "unitchanges.h"
#include "unitcommands.h"
#include "unitdb/core/difficultylimits.h"
#include "unitdb/core/inifile.h"
#include "unitdb/core/unittable.h"

namespace Tactiko {

namespace {

    // Drops the last character whatever it is, such as the closing ";" of a stored name
    // ("ARMBULL;" gives "ARMBULL"). An empty text stays empty.
    QString chopLast(const QString &s)
    {
        return s.isEmpty() ? s : s.chopped(1);
    }

    const UnitFacts &emptyFacts()
    {
        // One shared empty set of facts, handed out by facts() for any unit beyond m_facts, such
        // as before the loader has delivered.
        static const UnitFacts facts = [] {
            UnitFacts f;
            f.Weapons = { QString(), QString(), QString() };
            return f;
        }();
        return facts;
    }

} // namespace

std::optional<int> DifficultyPercents::read(const QString &text)
{
    int percent = 0;
    // Any result but Ok gives no percent. effectiveLimit then shows "?" for that difficulty.
    if (readDifficultyPercent(text, &percent) != NumberRead::Ok)
        return std::nullopt;
    return percent;
}

// Without a given history, the model makes its own, owned by this model as its parent.
UnitTableModel::UnitTableModel(UnitTable &table, const DataFolder &data, UndoHistory *history, QObject *parent)
    : QAbstractTableModel(parent)
    , m_table(table)
    , m_data(data)
    , m_history(history ? history : new UndoHistory(table, data, this))
{
    // Moves and value changes made through the history refresh the affected row (unitChanged).
    connect(m_history->changes(), &UnitChanges::unitChanged, this, &UnitTableModel::unitChanged);
    reload();
}

void UnitTableModel::reload()
{
    // Rows are rebuilt from scratch, and the picture cache is keyed by row, so it must be emptied
    // too. Records without an FbiPath get no row, so row and table position can differ: with
    // position 1 skipped, positions 0, 2 and 3 become rows 0, 1 and 2, and m_rowOfUnit maps 2 to 1
    // and 3 to 2.
    beginResetModel();
    m_rows.clear();
    m_rowOfUnit.clear();
    m_pictures.clear();
    m_pictureFiles.clear();

    const QSet<QString> sharedNames = sharedUnitNames(m_table);
    m_rows.reserve(m_table.size());
    for (int i = 0; i < m_table.size(); ++i) {
        const UnitRecord &r = m_table.at(i);
        if (r.FbiPath.isEmpty())
            continue; // not a unit file
        Row row;
        row.unit = i;
        // The name without its last character, the Name and the Description are joined by newlines
        // and lowercased once here. matchesSearch then only needs a plain contains() with the
        // already lowercased search text.
        row.folded = (chopLast(r.UnitName) + QLatin1Char('\n') + r.Name + QLatin1Char('\n') + r.Description).toLower();
        row.race = chopLast(r.Side);
        row.category = chopLast(r.TedClass);
        row.hasPicture = !r.NoPicture; // as the tiles and the export know it
        // sharedNames is looked up with the lowercased name, so names differing only in case count
        // as shared. An empty UnitName never does.
        row.sharedName = !r.UnitName.isEmpty() && sharedNames.contains(r.UnitName.toLower());
        m_rowOfUnit.insert(i, int(m_rows.size()));
        m_rows.append(row);
    }
    endResetModel();
}

void UnitTableModel::setFacts(const QList<UnitFacts> &facts)
{
    m_facts = facts;
    // Only the columns from Metal to CategoryWords are announced as changed.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, Metal), index(int(m_rows.size()) - 1, CategoryWords));
}

void UnitTableModel::setSettings(const TileSettings &settings)
{
    // The whole table is announced, since inclusion also decides the shown limits and the flags.
    m_rules.setSettings(settings);
    // The unlocking changes which units count as included.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, ColumnCount - 1));
}

void UnitTableModel::setPercents(const DifficultyPercents &percents)
{
    m_percents = percents;
    // Only the three difficulty columns depend on the percents.
    if (!m_rows.isEmpty())
        emit dataChanged(index(0, LimitEasy), index(int(m_rows.size()) - 1, LimitHard));
}

int UnitTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int UnitTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

const UnitRecord &UnitTableModel::record(int row) const
{
    // Rows that map to no table position read as this empty record, rather than failing.
    static const UnitRecord none;
    const int unit = unitAt(row);
    return unit >= 0 && unit < m_table.size() ? m_table.at(unit) : none;
}

const UnitFacts &UnitTableModel::facts(int row) const
{
    const int unit = unitAt(row);
    // Facts are indexed by table position, not by row.
    return unit >= 0 && unit < m_facts.size() ? m_facts.at(unit) : emptyFacts();
}

UnitDomain UnitTableModel::domain(int row) const
{
    return facts(row).Domain;
}

double UnitTableModel::weightTenths(int row) const
{
    // An empty or unreadable weight counts as 0, which the WeightZero filter relies on.
    return readStoredNumber(record(row).Weight).value_or(0.0);
}

bool UnitTableModel::matchesSearch(int row, const QString &foldedText) const
{
    return m_rows.at(row).folded.contains(foldedText);
}

// The checks run in this order: Don't Build gives "0" before inclusion is asked; a left-out unit
// gives ""; an unreadable percent gives "?"; an empty Limit gives "0"; an unreadable Limit gives
// "?". Only then is the limit scaled.
QString UnitTableModel::effectiveLimit(int row, const std::optional<int> &percent) const
{
    const UnitRecord &r = record(row);
    if (r.BuildMe == 0)
        return QStringLiteral("0");
    if (!isIncluded(row))
        return QString(); // left out of the plans: the game's own default
    if (!percent)
        return QStringLiteral("?");
    if (r.Limit.isEmpty())
        return QStringLiteral("0");
    const std::optional<double> limit = readStoredNumber(r.Limit);
    if (!limit)
        return QStringLiteral("?");
    // The cast to qint64 drops any fraction of the scaled limit.
    return QString::number(qint64(scaledLimit(*limit, *percent)));
}

QImage UnitTableModel::picture(int row) const
{
    // Rows known to have no picture are answered without touching the cache or the disk.
    if (!m_rows.at(row).hasPicture)
        return QImage();
    if (const QImage *cached = m_pictures.object(row))
        return *cached;
    // Pictures are read when a row is painted, kept small and only for the
    // rows seen last, so that a large table does not hold every bitmap.
    const QString file = m_pictureFiles.find(record(row).PicturePath);
    QImage image = file.isEmpty() ? QImage() : QImage(file);
    if (!image.isNull())
        image = image.scaled(24, 24, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    // A null image is cached as well, so a missing file is not searched for again while its row
    // stays in the cache.
    m_pictures.insert(row, new QImage(image));
    return image;
}

QVariant UnitTableModel::numberOrUnknown(const std::optional<double> &v, int role) const
{
    // Unknown values show as empty text but give an invalid variant for sorting. lessThan then
    // places them after the known numbers.
    if (!v)
        return role == Qt::DisplayRole ? QVariant(QString()) : QVariant();
    if (role == Qt::DisplayRole)
        return shortestDecimal(*v);
    return *v;
}

// Sort values are doubles where a number can be read and invalid variants otherwise. The
// difficulty columns sort by the limit as shown, not by the stored Limit.
QVariant UnitTableModel::sortValue(int row, int column) const
{
    const UnitRecord &r = record(row);
    const UnitFacts &f = facts(row);
    auto number = [](const QString &text) -> QVariant {
        const std::optional<double> v = readStoredNumber(text);
        return v ? QVariant(*v) : QVariant();
    };
    switch (column) {
    case Picture:
        return m_rows.at(row).hasPicture ? 1.0 : 0.0;
    case Weight:
        return number(r.Weight);
    case Limit:
        return number(r.Limit);
    case LimitEasy:
        return number(effectiveLimit(row, m_percents.easy));
    case LimitMedium:
        return number(effectiveLimit(row, m_percents.medium));
    case LimitHard:
        return number(effectiveLimit(row, m_percents.hard));
    case Build:
        return double(r.BuildMe);
    case Included:
        return isIncluded(row) ? 1.0 : 0.0;
    case Metal:
        return numberOrUnknown(f.BuildCostMetal, kSortRole);
    case Energy:
        return numberOrUnknown(f.BuildCostEnergy, kSortRole);
    case BuildTime:
        return numberOrUnknown(f.BuildTime, kSortRole);
    case HitPoints:
        return numberOrUnknown(f.MaxDamage, kSortRole);
    default:
        // Other columns sort by their display text.
        return data(index(row, column), Qt::DisplayRole);
    }
}

bool UnitTableModel::lessThan(int column, int leftRow, int rightRow) const
{
    // The plain text columns are compared case-insensitively without building variants. Equal
    // texts fall back to row order, so every pair of rows has a fixed order.
    const bool text
        = column == UnitName || column == Name || column == Description || column == Race || column == Category;
    if (text) {
        // Straight from the records: no variant per comparison.
        const int c = sortText(leftRow, column).compare(sortText(rightRow, column), Qt::CaseInsensitive);
        return c != 0 ? c < 0 : leftRow < rightRow;
    }
    const QVariant a = sortValue(leftRow, column);
    const QVariant b = sortValue(rightRow, column);
    const bool aNumber = a.typeId() == QMetaType::Double;
    const bool bNumber = b.typeId() == QMetaType::Double;
    // Weapons, Domain and CategoryWords are compared as text below. The other columns are compared
    // as numbers.
    const bool numeric = column != UnitName && column != Name && column != Description && column != Race
        && column != Category && column != Weapons && column != Domain && column != CategoryWords;
    if (numeric) {
        // With values 5, unknown and 3, ascending order gives 3, 5, unknown. Equal numbers, and
        // two unknowns, keep row order.
        if (aNumber != bNumber)
            return aNumber; // unknown after known
        if (aNumber && a.toDouble() != b.toDouble())
            return a.toDouble() < b.toDouble();
        return leftRow < rightRow;
    }
    const int c = a.toString().compare(b.toString(), Qt::CaseInsensitive);
    return c != 0 ? c < 0 : leftRow < rightRow;
}

// Race and Category come from the row's cached texts, whose last character is already dropped.
QString UnitTableModel::sortText(int row, int column) const
{
    const UnitRecord &r = record(row);
    switch (column) {
    case UnitName:
        return chopLast(r.UnitName);
    case Name:
        return r.Name;
    case Description:
        return r.Description;
    case Race:
        return m_rows.at(row).race;
    case Category:
        return m_rows.at(row).category;
    default:
        return data(index(row, column), Qt::DisplayRole).toString();
    }
}

QVariant UnitTableModel::data(const QModelIndex &index, int role) const
{
    // Indexes past the rows give an empty variant, guarding against a view asking during a reset.
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const int row = index.row();
    const UnitRecord &r = record(row);
    const Row &info = m_rows.at(row);
    // The sort role is answered before the other roles, with sortValue's typed values.
    if (role == kSortRole)
        return sortValue(row, index.column());
    if (role == Qt::DecorationRole && index.column() == Picture)
        return picture(row);
    if (role == Qt::CheckStateRole) {
        // Only a BuildMe of exactly 1 is checked. Any other value shows unchecked and reads "Don't
        // Build" below.
        if (index.column() == Build)
            return r.BuildMe == 1 ? Qt::Checked : Qt::Unchecked;
        if (index.column() == Included)
            return isIncluded(row) ? Qt::Checked : Qt::Unchecked;
        return {};
    }
    if (role == Qt::ToolTipRole && index.column() == UnitName && info.sharedName)
        return QStringLiteral("Another unit file declares the same UnitName; the game takes only one of them.");
    if (role == Qt::ToolTipRole && index.column() == Weight && weightAboveOne(r.Weight))
        return weightAboveOneToolTip();
    if (role == Qt::TextAlignmentRole) {
        switch (index.column()) {
        case Weight:
        case Limit:
        case LimitEasy:
        case LimitMedium:
        case LimitHard:
        case Metal:
        case Energy:
        case BuildTime:
        case HitPoints:
            return int(Qt::AlignRight | Qt::AlignVCenter);
        default:
            return {};
        }
    }
    // Beyond this point only display and edit text is given.
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};

    const UnitFacts &f = facts(row);
    switch (index.column()) {
    case Picture:
        return QVariant();
    case UnitName:
        // The " (shared)" mark is for display only. Editing and sorting see the bare name.
        return info.sharedName && role == Qt::DisplayRole ? chopLast(r.UnitName) + QStringLiteral(" (shared)")
                                                          : chopLast(r.UnitName);
    case Name:
        return r.Name;
    case Description:
        return r.Description;
    case Race:
        return info.race;
    case Category:
        return info.category;
    case Weight:
        // Edited as the weight itself; shown with a note when the game reads
        // it as 1.
        if (role == Qt::DisplayRole && weightAboveOne(r.Weight))
            return weightShown(r.Weight) + QLatin1Char(' ') + weightAboveOneNote();
        return weightShown(r.Weight);
    case Limit:
        return r.Limit;
    case LimitEasy:
        return effectiveLimit(row, m_percents.easy);
    case LimitMedium:
        return effectiveLimit(row, m_percents.medium);
    case LimitHard:
        return effectiveLimit(row, m_percents.hard);
    case Build:
        return r.BuildMe == 1 ? QStringLiteral("Build") : QStringLiteral("Don't Build");
    case Included:
        return isIncluded(row) ? QStringLiteral("Included") : QStringLiteral("Not included");
    case Metal:
        return numberOrUnknown(f.BuildCostMetal, Qt::DisplayRole);
    case Energy:
        return numberOrUnknown(f.BuildCostEnergy, Qt::DisplayRole);
    case BuildTime:
        return numberOrUnknown(f.BuildTime, Qt::DisplayRole);
    case HitPoints:
        return numberOrUnknown(f.MaxDamage, Qt::DisplayRole);
    case Weapons:
        return f.weaponNames().join(QStringLiteral(", "));
    case Domain:
        return domainName(f.Domain);
    case CategoryWords:
        return f.Category.join(QLatin1Char(' '));
    default:
        return {};
    }
}

QVariant UnitTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The picture column's title is empty, so its tooltip names it.
    if (orientation == Qt::Horizontal && section == Picture && role == Qt::ToolTipRole)
        return QStringLiteral("Picture");
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // The picture column is as narrow as its pictures: its title is the tooltip.
    static const char *const titles[ColumnCount] = { "", "UnitName", "Name", "Description", "Race", "Category",
        "Weight", "Limit", "Easy", "Medium", "Hard", "Build", "Included", "Metal", "Energy", "Build time", "Hit points",
        "Weapons", "Domain", "Category words" };
    // Titles follow the column order. Sections outside the columns get empty text.
    return section >= 0 && section < ColumnCount ? QString::fromLatin1(titles[section]) : QString();
}

bool UnitTableModel::isLocked(int row) const
{
    // Rows outside the model count as not locked. The rules (m_rules) decide for real rows.
    return row >= 0 && row < m_rows.size() && m_rules.isLocked(record(row));
}

bool UnitTableModel::isIncluded(int row) const
{
    // No range check here: a bad row reads the empty record from record().
    return m_rules.isIncluded(record(row));
}

Qt::ItemFlags UnitTableModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // A locked row offers neither editing nor a check box.
    if (isLocked(index.row()))
        return f;
    switch (index.column()) {
    case Weight:
    case Limit:
        return f | Qt::ItemIsEditable;
    case Build:
    case Included:
        return f | Qt::ItemIsUserCheckable;
    default:
        return f;
    }
}

bool UnitTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // setData refuses locked rows as well, since flags alone do not stop every caller.
    if (!index.isValid() || index.row() >= m_rows.size() || isLocked(index.row()))
        return false;
    // A failed write is reported through writeFailed; the value is taken all
    // the same, as on the tiles.
    const QList<int> rows { index.row() };
    if (role == Qt::CheckStateRole && (index.column() == Build || index.column() == Included)) {
        // Only Qt::Checked gives 1. Unchecked, and a partial check, give 0.
        const int flag = value.toInt() == Qt::Checked ? 1 : 0;
        if (index.column() == Build)
            setBuildOf(rows, flag);
        else
            setIncludeOf(rows, flag);
        return true;
    }
    if (role != Qt::EditRole || (index.column() != Weight && index.column() != Limit))
        return false;
    // An entry that is no number or out of range is refused and said so,
    // never cut to the range.
    const ValueEntry entry = index.column() == Weight ? readWeightEntry(value.toString(), settings())
                                                      : readLimitEntry(value.toString(), settings());
    // The problem text goes out through entryRefused, and the stored value stays as it was.
    if (!entry.ok) {
        emit entryRefused(entry.problem);
        return false;
    }
    if (index.column() == Weight)
        setWeightOf(rows, entry.stored);
    else
        setLimitOf(rows, entry.stored);
    return true;
}

// All rows' changes are one step of the history and one write of the file.
bool UnitTableModel::applyToRows(
    const QList<int> &rows, UnitField field, const QString &value, const QString &what, QString *error)
{
    QList<UnitValueChange> changes;
    for (int row : rows) {
        // Rows with no table position, and locked rows, are skipped silently.
        const int unit = unitAt(row);
        if (unit < 0 || unit >= m_table.size() || isLocked(row))
            continue;
        changes.append(UnitValueChange::of(m_table, unit, field, value));
    }
    // With nothing left to change, no step is pushed and no signal is sent.
    if (changes.isEmpty())
        return true;
    QString firstError;
    // While the push runs the command's first redo, m_batching keeps unitChanged from sending a
    // dataChanged per unit.
    m_batching = true;
    // One change gets its name from single(). Several share a name from `what` with the count:
    // three rows of weights give "weight of 3 units".
    if (changes.size() == 1)
        m_history->push(SetUnitValuesCommand::single(*m_history, changes.first().unit, field, value), &firstError);
    else
        m_history->push(new SetUnitValuesCommand(*m_history, changes, what.arg(changes.size())), &firstError);
    m_batching = false;
    if (!rows.isEmpty()) {
        // One dataChanged covers every column from the lowest to the highest given row, clamped to
        // the rows there are. It includes rows skipped or lying in between.
        const auto [lo, hi] = std::minmax_element(rows.cbegin(), rows.cend());
        emit dataChanged(index(std::max(0, *lo), 0), index(std::min(int(m_rows.size()) - 1, *hi), ColumnCount - 1));
    }
    // Only the error reported by the push counts. The table already holds the new value, so
    // writeFailed tells the view.
    if (!firstError.isEmpty()) {
        if (error)
            *error = firstError;
        emit writeFailed(firstError);
        return false;
    }
    return true;
}

bool UnitTableModel::setWeightOf(const QList<int> &rows, const QString &storedWeight, QString *error)
{
    return applyToRows(rows, UnitField::Weight, storedWeight, QStringLiteral("weight of %1 units"), error);
}

bool UnitTableModel::setLimitOf(const QList<int> &rows, const QString &storedLimit, QString *error)
{
    return applyToRows(rows, UnitField::Limit, storedLimit, QStringLiteral("limit of %1 units"), error);
}

bool UnitTableModel::setBuildOf(const QList<int> &rows, int buildMe, QString *error)
{
    return applyToRows(rows, UnitField::BuildMe, QString::number(buildMe),
        buildMe == 0 ? QStringLiteral("Don't Build %1 units") : QStringLiteral("Build %1 units"), error);
}

bool UnitTableModel::setIncludeOf(const QList<int> &rows, int includeMe, QString *error)
{
    return applyToRows(rows, UnitField::IncludeMe, QString::number(includeMe),
        includeMe == 0 ? QStringLiteral("exclude %1 units") : QStringLiteral("include %1 units"), error);
}

void UnitTableModel::unitChanged(int unit)
{
    // applyToRows sends its own single dataChanged once the batch is pushed.
    if (m_batching)
        return; // one dataChanged for the whole batch
    const int row = rowOfUnit(unit);
    // Units without a row (no FbiPath) have nothing to refresh.
    if (row < 0)
        return;
    // A move to another category changes the record's TedClass.
    if (unit >= 0 && unit < m_table.size())
        m_rows[row].category = chopLast(m_table.at(unit).TedClass);
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

// --- filter ------------------------------------------------------------------

UnitFilterModel::UnitFilterModel(QObject *parent)
    : QSortFilterProxyModel(parent)
{
    // The proxy does not filter or sort again by itself when source data change. Filtering changes
    // only through refilter().
    setDynamicSortFilter(false);
}

void UnitFilterModel::setUnitModel(UnitTableModel *model)
{
    m_units = model;
    setSourceModel(model);
}

void UnitFilterModel::refilter()
{
    // One layout change for the whole table rather than a removal per run of
    // rows: a keystroke that hides every fifth of 20,000 rows would otherwise
    // send thousands of removals to the view (about 40 times slower).
    invalidate();
}

void UnitFilterModel::setSearchText(const QString &text)
{
    const QString folded = text.trimmed().toLower();
    // Text that folds to the same search, such as an added trailing space, does not filter again.
    if (folded == m_search)
        return;
    m_search = folded;
    refilter();
}

void UnitFilterModel::setRace(const QString &race)
{
    // An empty race matches every row. Otherwise rows are matched case-insensitively against the
    // row's race.
    m_race = race;
    refilter();
}

void UnitFilterModel::setCategory(const QString &category)
{
    m_category = category;
    refilter();
}

void UnitFilterModel::setDomain(std::optional<UnitDomain> domain)
{
    m_domain = domain;
    refilter();
}

void UnitFilterModel::setState(State state)
{
    m_state = state;
    refilter();
}

bool UnitFilterModel::filterAcceptsRow(int row, const QModelIndex &) const
{
    // Without a unit model every row passes.
    if (!m_units)
        return true;
    // `row` here is a row of the source model, which is what UnitTableModel's row methods take.
    if (!m_search.isEmpty() && !m_units->matchesSearch(row, m_search))
        return false;
    if (!m_race.isEmpty() && m_units->race(row).compare(m_race, Qt::CaseInsensitive) != 0)
        return false;
    if (!m_category.isEmpty() && m_units->category(row).compare(m_category, Qt::CaseInsensitive) != 0)
        return false;
    if (m_domain && m_units->domain(row) != *m_domain)
        return false;
    const UnitRecord &r = m_units->record(row);
    switch (m_state) {
    case AnyState:
        return true;
    case NotIncluded:
        return !m_units->isIncluded(row);
    case DontBuild:
        return r.BuildMe == 0;
    case WeightZero:
        // Empty or unreadable weights count as 0 and pass this filter.
        return m_units->weightTenths(row) == 0;
    case NoPicture:
        return !m_units->hasPicture(row);
    case SharedUnitName:
        return m_units->sharesUnitName(row);
    }
    // Reached only for a state value outside the enum, which lets every row through.
    return true;
}

bool UnitFilterModel::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    if (!m_units)
        return QSortFilterProxyModel::lessThan(left, right);
    // The proxy hands over source indexes, so the model compares its own rows by the same rules as
    // its sort role.
    return m_units->lessThan(left.column(), left.row(), right.row());
}

} // namespace Tactiko
