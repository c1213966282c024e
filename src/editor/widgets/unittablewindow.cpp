// SPDX-License-Identifier: GPL-3.0-or-later
#include "unittablewindow.h"

#include "common/widgets/messagebox.h"
#include "editor/core/unitchanges.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace Tactiko {

namespace {

    // Each filter is named so it can be found by object name and sized to its contents, so a box
    // is as wide as its longest entry and widens when fillFilterLists adds longer names.
    QComboBox *makeFilter(const char *name, QWidget *parent)
    {
        auto *box = new QComboBox(parent);
        box->setObjectName(QLatin1String(name));
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        return box;
    }

    QPushButton *makeButton(const char *name, const QString &caption, QWidget *parent)
    {
        auto *button = new QPushButton(caption, parent);
        button->setObjectName(QLatin1String(name));
        return button;
    }

} // namespace

// The data passes through three layers: m_model over the unit table, m_filter over m_model, and
// the view over m_filter. The facts come later through m_loader, whose loaded signal hands them to
// the model and raises factsLoaded.
UnitTableWindow::UnitTableWindow(UnitTable &table, const DataFolder &data, UndoHistory *history, QWidget *parent)
    : QWidget(parent)
    , m_table(table)
    , m_data(data)
    , m_model(new UnitTableModel(table, data, history, this))
    , m_filter(new UnitFilterModel(this))
    , m_loader(new UnitFactsLoader(this))
{
    setObjectName(QStringLiteral("UnitTableWindow"));
    setWindowTitle(QStringLiteral("All Units"));
    // The filter gets its source model here, before the view is given the filter further down.
    m_filter->setUnitModel(m_model);

    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("searchBox"));
    m_search->setPlaceholderText(QStringLiteral("Search UnitName, Name, Description (Ctrl+F)"));
    m_search->setClearButtonEnabled(true);
    auto *find = new QAction(this);
    find->setShortcut(QKeySequence::Find);
    // Ctrl+F works while the focus is anywhere inside this window, the table included, but not
    // from other windows.
    find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(find);
    connect(find, &QAction::triggered, m_search, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
    });
    connect(m_search, &QLineEdit::textChanged, m_filter, &UnitFilterModel::setSearchText);

    m_race = makeFilter("raceFilter", this);
    m_category = makeFilter("categoryFilter", this);
    m_domain = makeFilter("domainFilter", this);
    // The first item carries no data. The domain lambda treats index 0 as no domain filter and
    // reads the UnitDomain from the item data of any later index.
    m_domain->addItem(QStringLiteral("Any domain"));
    for (UnitDomain d :
        { UnitDomain::Structure, UnitDomain::Air, UnitDomain::Hover, UnitDomain::Sea, UnitDomain::Land })
        m_domain->addItem(domainName(d), int(d));
    m_state = makeFilter("stateFilter", this);
    // Every state item, Any state included, carries its UnitFilterModel::State as data, so
    // setState always gets a value and never an unset one.
    m_state->addItem(QStringLiteral("Any state"), UnitFilterModel::AnyState);
    m_state->addItem(QStringLiteral("Not included"), UnitFilterModel::NotIncluded);
    m_state->addItem(QStringLiteral("Don't Build"), UnitFilterModel::DontBuild);
    m_state->addItem(QStringLiteral("Weight 0"), UnitFilterModel::WeightZero);
    m_state->addItem(QStringLiteral("No picture"), UnitFilterModel::NoPicture);
    m_state->addItem(QStringLiteral("UnitName used twice"), UnitFilterModel::SharedUnitName);
    // Index 0 is the "Any race" entry that fillFilterLists puts first, and it maps to an empty
    // string, meaning no race filter. Any other index passes the item text, the spelling kept in
    // the list.
    connect(m_race, &QComboBox::currentIndexChanged, this,
        [this](int i) { m_filter->setRace(i > 0 ? m_race->itemText(i) : QString()); });
    connect(m_category, &QComboBox::currentIndexChanged, this,
        [this](int i) { m_filter->setCategory(i > 0 ? m_category->itemText(i) : QString()); });
    connect(m_domain, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_filter->setDomain(
            i > 0 ? std::optional<UnitDomain>(UnitDomain(m_domain->itemData(i).toInt())) : std::nullopt);
    });
    connect(m_state, &QComboBox::currentIndexChanged, this,
        [this](int i) { m_filter->setState(UnitFilterModel::State(m_state->itemData(i).toInt())); });

    m_view = new QTableView(this);
    m_view->setObjectName(QStringLiteral("unitTable"));
    m_view->setModel(m_filter);
    m_view->setSortingEnabled(true);
    // Column -1 means no sort column, so rows start in the model's own order until a header is
    // clicked.
    m_view->sortByColumn(-1, Qt::AscendingOrder);
    m_view->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // AnyKeyPressed lets typing on a selected cell start editing it, without a double-click or F2.
    m_view->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_view->setWordWrap(false);
    m_view->setIconSize(QSize(24, 24));
    // Fixed row heights: the view never measures rows, so 20,000 rows scroll
    // as fast as 20.
    m_view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_view->verticalHeader()->setDefaultSectionSize(26);
    m_view->verticalHeader()->hide();
    m_view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_view->horizontalHeader()->setStretchLastSection(true);
    m_view->setColumnWidth(UnitTableModel::Picture, 32);
    m_view->setColumnWidth(UnitTableModel::Description, 200);
    // Room for a weight with its note, "10 (game reads 1)".
    m_view->setColumnWidth(UnitTableModel::Weight, 130);

    auto *setWeight = makeButton("setWeightButton", QStringLiteral("Set weight..."), this);
    auto *setLimit = makeButton("setLimitButton", QStringLiteral("Set limit..."), this);
    auto *build = makeButton("buildButton", QStringLiteral("Build"), this);
    auto *dontBuild = makeButton("dontBuildButton", QStringLiteral("Don't Build"), this);
    auto *include = makeButton("includeButton", QStringLiteral("Include"), this);
    auto *exclude = makeButton("excludeButton", QStringLiteral("Exclude"), this);
    connect(setWeight, &QPushButton::clicked, this, &UnitTableWindow::setWeightOfSelection);
    connect(setLimit, &QPushButton::clicked, this, &UnitTableWindow::setLimitOfSelection);
    connect(build, &QPushButton::clicked, this, [this] { buildSelection(1); });
    connect(dontBuild, &QPushButton::clicked, this, [this] { buildSelection(0); });
    connect(include, &QPushButton::clicked, this, [this] { includeSelection(1); });
    connect(exclude, &QPushButton::clicked, this, [this] { includeSelection(0); });

    auto *filters = new QHBoxLayout;
    filters->addWidget(m_search, 1);
    filters->addWidget(m_race);
    filters->addWidget(m_category);
    filters->addWidget(m_domain);
    filters->addWidget(m_state);
    auto *commands = new QHBoxLayout;
    commands->addWidget(new QLabel(QStringLiteral("Selected rows:"), this));
    for (QPushButton *b : { setWeight, setLimit, build, dontBuild, include, exclude })
        commands->addWidget(b);
    commands->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(m_view, 1);
    layout->addLayout(commands);

    connect(m_model, &UnitTableModel::writeFailed, this, &UnitTableWindow::showWriteError);
    // Shown once the edit has returned: the editor closes first.
    connect(m_model, &UnitTableModel::entryRefused, this, [this](const QString &problem) {
        // Deferred with a zero timer, the warning opens only after the event loop regains control,
        // once the cell editor has closed.
        QTimer::singleShot(0, this, [this, problem] { MessageBox::warning(this, problem, windowTitle()); });
    });
    auto *closeWindow = new QAction(this);
    closeWindow->setObjectName(QStringLiteral("closeAction"));
    closeWindow->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    // Unlike the find shortcut, Ctrl+W fires from anywhere in this top-level window.
    closeWindow->setShortcutContext(Qt::WindowShortcut);
    addAction(closeWindow);
    connect(closeWindow, &QAction::triggered, this, &QWidget::close);
    connect(m_loader, &UnitFactsLoader::loaded, this, [this](const QList<UnitFacts> &facts) {
        m_model->setFacts(facts);
        emit factsLoaded();
    });
    fillFilterLists();
}

UnitTableWindow::~UnitTableWindow() = default;

// The model reloads first so fillFilterLists counts the new rows. The facts are then read again on
// the worker thread.
void UnitTableWindow::reload()
{
    m_model->reload();
    fillFilterLists();
    loadFacts(true);
}

// Races and categories are gathered case-insensitively, and the first spelling met wins: rows with
// "Arm" then "ARM" give one entry, "Arm". The lists are sorted without regard to case.
void UnitTableWindow::fillFilterLists()
{
    QStringList races, categories;
    QSet<QString> seenRaces, seenCategories;
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QString race = m_model->race(row), category = m_model->category(row);
        if (!race.isEmpty() && !seenRaces.contains(race.toLower())) {
            seenRaces.insert(race.toLower());
            races.append(race);
        }
        if (!category.isEmpty() && !seenCategories.contains(category.toLower())) {
            seenCategories.insert(category.toLower());
            categories.append(category);
        }
    }
    races.sort(Qt::CaseInsensitive);
    categories.sort(Qt::CaseInsensitive);
    // With signals blocked, clearing and refilling the combos does not fire the index lambdas. The
    // blockers release at the end of the function, so the filter is reset directly below to match
    // the "Any" entries.
    const QSignalBlocker blockRace(m_race), blockCategory(m_category);
    m_race->clear();
    m_race->addItem(QStringLiteral("Any race"));
    m_race->addItems(races);
    m_category->clear();
    m_category->addItem(QStringLiteral("Any category"));
    m_category->addItems(categories);
    m_filter->setRace(QString());
    m_filter->setCategory(QString());
}

void UnitTableWindow::loadFacts(bool background)
{
    // The cache file lives in the data folder and is used both by the worker and by the direct
    // read.
    const QString cachePath = m_data.path(QStringLiteral("unitfacts.cache"));
    if (background) {
        // This returns at once; the model gets the facts when the loader's loaded signal fires, as
        // connected in the constructor.
        m_loader->start(m_table, cachePath);
        return;
    }
    QStringList paths;
    // One FbiPath per record, in table order, is handed to the direct read.
    paths.reserve(m_table.size());
    for (const UnitRecord &r : std::as_const(m_table))
        paths.append(r.FbiPath);
    m_model->setFacts(UnitFactsLoader::readNow(paths, cachePath));
    emit factsLoaded();
}

// Rows of the filter model are mapped back to rows of the unit model and sorted ascending. For
// example, shown rows 5 and 2 that map to source rows 40 and 7 give {7, 40}.
QList<int> UnitTableWindow::selectedUnitRows() const
{
    QList<int> rows;
    const QModelIndexList selected = m_view->selectionModel()->selectedRows();
    rows.reserve(selected.size());
    for (const QModelIndex &index : selected)
        rows.append(m_filter->mapToSource(index).row());
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The dialogs name the range; an entry outside it or no number is said so
// and changes nothing. An empty entry is a cancel.
void UnitTableWindow::setWeightOfSelection()
{
    const QList<int> rows = selectedUnitRows();
    if (rows.isEmpty())
        return;
    const TileSettings &settings = m_model->settings();
    const QString text = MessageBox::inputText(this,
        QStringLiteral("Weight for the %1 selected units (%2):")
            .arg(rows.size())
            .arg(weightRangeText(settings, QLocale().decimalPoint().at(0))),
        QStringLiteral("Set weight"));
    // An entry of nothing or of spaces only is taken as a cancel and leaves the units alone.
    if (text.trimmed().isEmpty())
        return;
    const ValueEntry entry = readWeightEntry(text, settings);
    if (!entry.ok) {
        MessageBox::warning(this, entry.problem, QStringLiteral("Set weight"));
        return;
    }
    // Clearing the flag lets this command report its own write failure, even while an earlier
    // warning is still waiting to open.
    m_errorShown = false;
    m_model->setWeightOf(rows, entry.stored);
}

void UnitTableWindow::setLimitOfSelection()
{
    const QList<int> rows = selectedUnitRows();
    if (rows.isEmpty())
        return;
    const TileSettings &settings = m_model->settings();
    const QString text = MessageBox::inputText(this,
        QStringLiteral("Limit for the %1 selected units (%2):").arg(rows.size()).arg(limitRangeText(settings)),
        QStringLiteral("Set limit"));
    if (text.trimmed().isEmpty())
        return;
    const ValueEntry entry = readLimitEntry(text, settings);
    if (!entry.ok) {
        MessageBox::warning(this, entry.problem, QStringLiteral("Set limit"));
        return;
    }
    m_errorShown = false;
    m_model->setLimitOf(rows, entry.stored);
}

void UnitTableWindow::keyPressEvent(QKeyEvent *event)
{
    // Esc closes the window, as it closes a dialog; a cell being edited and
    // an open list take their Esc first.
    if (event->matches(QKeySequence::Cancel)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void UnitTableWindow::closeEvent(QCloseEvent *event)
{
    // The base handler accepts the event, so closed is emitted unless the event was ignored there.
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

void UnitTableWindow::buildSelection(int buildMe)
{
    m_errorShown = false;
    // buildMe is passed through unchanged: the Build button sends 1 and Don't Build sends 0.
    m_model->setBuildOf(selectedUnitRows(), buildMe);
}

void UnitTableWindow::includeSelection(int includeMe)
{
    m_errorShown = false;
    m_model->setIncludeOf(selectedUnitRows(), includeMe);
}

// The first failure sets the flag and schedules one warning. Any failures that arrive before that
// warning returns are dropped, and the flag clears again once the warning call returns.
void UnitTableWindow::showWriteError(const QString &error)
{
    // One message for a run of failures, shown once the edit has returned.
    if (m_errorShown)
        return;
    m_errorShown = true;
    QTimer::singleShot(0, this, [this, error] {
        MessageBox::warning(this, error + QStringLiteral("\nThe change is shown but was not saved."));
        m_errorShown = false;
    });
}

} // namespace Tactiko
