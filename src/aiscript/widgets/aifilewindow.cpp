// SPDX-License-Identifier: GPL-3.0-or-later

#include "aifilewindow.h"

#include "aitextview.h"
#include "common/savefile.h"
#include "common/settings.h"
#include "common/widgets/filedialog.h"
#include "common/widgets/messagebox.h"

#include <algorithm>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTimer>
#include <QTreeWidget>
#include <QUndoStack>
#include <QVBoxLayout>

namespace Tactiko {

namespace {

    // How many refused units a message names before it sums up the rest.
    constexpr int kListedRefusals = 25;

    // Value cells edit in a spin box: a game weight 0..100, a limit of -1
    // ("unlimited") or more.
    class ValueDelegate : public QStyledItemDelegate
    {
    public:
        using QStyledItemDelegate::QStyledItemDelegate;

        // Value columns get a spin box fitted to the value's range; any other column keeps the
        // default editor. The object name is the one UnitTableView::openEditor looks for, so only
        // these spin boxes can be committed or dropped from outside.
        QWidget *createEditor(
            QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override
        {
            // Weight stays the kind for a column that valueColumn does not report as a value
            // column.
            AiValue what = AiValue::Weight;
            if (!AiUnitModel::valueColumn(index.column(), &what))
                return QStyledItemDelegate::createEditor(parent, option, index);
            auto *box = new QSpinBox(parent);
            box->setObjectName(QStringLiteral("valueEditor"));
            box->setFrame(false);
            box->setAlignment(Qt::AlignRight);
            // A row is too low for legible arrows; the wheel and the arrow
            // keys still step the value.
            box->setButtonSymbols(QAbstractSpinBox::NoButtons);
            // For a limit, the minimum -1 shows as the special text "unlimited" rather than a
            // number, and typing that word gives -1 back.
            if (what == AiValue::Weight) {
                box->setRange(0, 100);
            } else {
                box->setRange(-1, 999999);
                box->setSpecialValueText(QStringLiteral("unlimited"));
            }
            return box;
        }

        // The editor starts from the cell's edit value with its text selected, so a key press
        // replaces the value instead of appending to it.
        void setEditorData(QWidget *editor, const QModelIndex &index) const override
        {
            if (auto *box = qobject_cast<QSpinBox *>(editor)) {
                box->setValue(index.data(Qt::EditRole).toInt());
                box->selectAll();
                return;
            }
            QStyledItemDelegate::setEditorData(editor, index);
        }

        // interpretText takes in text typed but not yet applied, so a commit made from outside
        // (before a save or a close) writes what the user sees. The model may refuse the value;
        // AiUnitModel::editRefused then reaches AiFileWindow::showRefusal.
        void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
        {
            if (auto *box = qobject_cast<QSpinBox *>(editor)) {
                box->interpretText();
                model->setData(index, box->value());
                return;
            }
            QStyledItemDelegate::setModelData(editor, model, index);
        }
    };

    // The units table: an open cell editor can be committed or dropped from
    // outside, before a save or a close.
    class UnitTableView : public QTableView
    {
    public:
        using QTableView::QTableView;

        // Returns nothing unless the view is editing. Only editors named "valueEditor", the spin
        // boxes of value columns, are found here.
        QWidget *openEditor() const
        {
            if (state() != EditingState)
                return nullptr;
            // Closed editors wait hidden for their deletion.
            const QList<QWidget *> editors = viewport()->findChildren<QWidget *>(QStringLiteral("valueEditor"));
            for (QWidget *editor : editors) {
                if (!editor->isHidden())
                    return editor;
            }
            return nullptr;
        }
        // With commit false the typed value is lost; the destructor uses that path, while saves,
        // closes and the bulk commands use commit true.
        void finishEdit(bool commit)
        {
            if (QWidget *editor = openEditor()) {
                if (commit)
                    commitData(editor);
                closeEditor(editor, QAbstractItemDelegate::NoHint);
            }
        }
    };

    // Findings wrapped to their column: a tree view asks a row's size
    // without the column's width, which the style then measures as one line.
    class WrappingDelegate : public QStyledItemDelegate
    {
    public:
        explicit WrappingDelegate(QTreeView *view)
            : QStyledItemDelegate(view)
            , m_view(view)
        { }

        // Giving the rect the column's real width lets the style wrap the text and return the
        // height of all its lines. The height is kept at one or more so the rect never has zero
        // height while the text is measured.
        QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
        {
            QStyleOptionViewItem wrapped(option);
            wrapped.rect.setWidth(m_view->columnWidth(index.column()));
            wrapped.rect.setHeight(std::max(1, wrapped.rect.height()));
            return QStyledItemDelegate::sizeHint(wrapped, index);
        }

    private:
        QTreeView *m_view;
    };

    // An archive copy is titled by its label; a loose file by its name and its folder, e.g. "x.txt
    // (C:\game\ai)" for "C:/game/ai/x.txt" on Windows.
    QString sourceTitle(const AiFileSource &source)
    {
        if (source.inArchive())
            return source.label();
        return QStringLiteral("%1 (%2)").arg(
            source.fileName(), QDir::toNativeSeparators(QFileInfo(source.path).absolutePath()));
    }

} // namespace

// The members are built in this order because each needs the one before it: the editor holds the
// text and units, the unit model reads the editor, and the filter model sorts and hides the
// model's rows for the table. Layout and splitter sizes set here are then overridden by any saved
// ones in restoreLayout.
AiFileWindow::AiFileWindow(
    const AiFileSource &source, const QByteArray &bytes, const QList<GameUnit> &units, QWidget *parent)
    : QMainWindow(parent)
    , m_source(source)
    , m_editor(new AiFileEditor(bytes, units, this))
    , m_model(new AiUnitModel(m_editor, this))
    , m_filter(new AiUnitFilterModel(this))
{
    setObjectName(QStringLiteral("AiFileWindow"));
    // Every index the table hands out belongs to m_filter, so row numbers must pass through
    // mapToSource before m_model->unitRow.
    m_filter->setUnitModel(m_model);

    // The table side: search and filters, the units, the commands.
    auto *left = new QWidget(this);
    m_search = new QLineEdit(left);
    m_search->setObjectName(QStringLiteral("searchBox"));
    m_search->setPlaceholderText(QStringLiteral("Search units (Ctrl+F)"));
    m_search->setClearButtonEnabled(true);
    connect(m_search, &QLineEdit::textChanged, m_filter, &AiUnitFilterModel::setSearchText);
    m_category = new QComboBox(left);
    m_category->setObjectName(QStringLiteral("categoryFilter"));
    // Entry 0 means no category and is passed on as an empty string; every other entry passes its
    // own text.
    m_category->addItem(QStringLiteral("Any category"));
    m_category->addItems(m_model->categoryWords());
    m_category->setToolTip(QStringLiteral("Units whose unit file lists this category"));
    connect(m_category, &QComboBox::currentIndexChanged, this,
        [this](int i) { m_filter->setCategory(i > 0 ? m_category->itemText(i) : QString()); });
    m_state = new QComboBox(left);
    m_state->setObjectName(QStringLiteral("stateFilter"));
    // Each state entry carries its filter state as item data, so the slot below reads the state
    // from the data and not from the entry's position.
    m_state->addItem(QStringLiteral("All units"), AiUnitFilterModel::AnyState);
    m_state->addItem(QStringLiteral("Named in the file"), AiUnitFilterModel::Named);
    m_state->addItem(QStringLiteral("Not named"), AiUnitFilterModel::NotNamed);
    m_state->addItem(QStringLiteral("Not installed"), AiUnitFilterModel::NotInstalled);
    m_state->addItem(QStringLiteral("Never built somewhere"), AiUnitFilterModel::NeverBuilt);
    m_state->addItem(QStringLiteral("Differ by difficulty"), AiUnitFilterModel::ByDifficulty);
    connect(m_state, &QComboBox::currentIndexChanged, this,
        [this](int i) { m_filter->setState(AiUnitFilterModel::State(m_state->itemData(i).toInt())); });

    m_table = new UnitTableView(left);
    m_table->setObjectName(QStringLiteral("unitTable"));
    m_table->setModel(m_filter);
    m_table->setItemDelegate(new ValueDelegate(m_table));
    m_table->setSortingEnabled(true);
    // Column -1 leaves the rows in the model's own order until a header is clicked.
    m_table->sortByColumn(-1, Qt::AscendingOrder);
    // Single cells, not whole rows, are selected: the current cell's column tells
    // setAllDifficulties whether a weight or a limit is set.
    m_table->setSelectionBehavior(QAbstractItemView::SelectItems);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->setEditTriggers(
        QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    m_table->setWordWrap(false);
    m_table->setAlternatingRowColors(true);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Fixed rows one text line high plus 8 pixels; the spin box shows no arrows so that it fits in
    // this height.
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    m_table->horizontalHeader()->setStretchLastSection(true);
    // Columns as wide as their contents need (a name up to ten wide letters),
    // so that the whole table shows beside the text at the first size.
    const QFontMetrics metrics = m_table->fontMetrics();
    // The name column fits the widest unit name or the header, whichever is wider, but never more
    // than ten "M"s. A 300-pixel name would be cut back to that cap.
    int nameWidth = metrics.horizontalAdvance(QStringLiteral("Unit"));
    for (int row = 0; row < m_model->rowCount(); ++row)
        nameWidth = std::max(nameWidth, metrics.horizontalAdvance(m_model->unitRow(row).name));
    nameWidth = std::min(nameWidth, metrics.horizontalAdvance(QStringLiteral("MMMMMMMMMM")));
    m_table->setColumnWidth(AiUnitModel::Unit, nameWidth + 16);
    // The loop relies on the weight and limit columns lying next to each other from WeightEasy to
    // LimitHard; each is as wide as the word "unlimited" plus padding.
    for (int c = AiUnitModel::WeightEasy; c <= AiUnitModel::LimitHard; ++c)
        m_table->setColumnWidth(c, metrics.horizontalAdvance(QStringLiteral("unlimited")) + 12);
    m_table->setColumnWidth(AiUnitModel::Lines, metrics.horizontalAdvance(QStringLiteral("000, 000, 000")) + 12);
    // The stretched last column is never narrower than the width it was given.
    m_table->setColumnWidth(AiUnitModel::Note, metrics.horizontalAdvance(QStringLiteral("not installed")) + 16);
    // The whole table's width: scroll bar, both frame sides and every column from Unit to Note.
    // The main splitter's first size further down is built from it.
    int tableWidth = m_table->verticalScrollBar()->sizeHint().width() + 2 * m_table->frameWidth();
    for (int c = AiUnitModel::Unit; c <= AiUnitModel::Note; ++c)
        tableWidth += m_table->columnWidth(c);
    // A value the model refuses is reported after the edit ends (see showRefusal).
    connect(m_model, &AiUnitModel::editRefused, this, &AiFileWindow::showRefusal);

    auto *allDifficulties = new QPushButton(QStringLiteral("All &difficulties..."), left);
    allDifficulties->setObjectName(QStringLiteral("allDifficultiesButton"));
    allDifficulties->setToolTip(QStringLiteral("Set the selected units' weight or limit at easy, medium and hard"));
    connect(allDifficulties, &QPushButton::clicked, this, &AiFileWindow::setAllDifficulties);
    // This button only forwards to m_applyWorking and mirrors its enabled state, so it stays
    // disabled until setWorkingValues supplies a table.
    auto *applyWorking = new QPushButton(QStringLiteral("Apply wor&king values"), left);
    applyWorking->setObjectName(QStringLiteral("applyWorkingButton"));
    applyWorking->setToolTip(
        QStringLiteral("Give every unit the weight and limits the export would write from the working values"));
    m_count = new QLabel(left);
    m_count->setObjectName(QStringLiteral("lblCount"));

    auto *filters = new QHBoxLayout;
    filters->addWidget(m_search, 1);
    filters->addWidget(m_category);
    filters->addWidget(m_state);
    auto *commands = new QHBoxLayout;
    commands->addWidget(allDifficulties);
    commands->addWidget(applyWorking);
    commands->addStretch(1);
    commands->addWidget(m_count);
    auto *leftLayout = new QVBoxLayout(left);
    // No right margin on the table side: the splitter handle separates it from the text.
    leftLayout->setContentsMargins(6, 6, 0, 6);
    leftLayout->addLayout(filters);
    leftLayout->addWidget(m_table, 1);
    leftLayout->addLayout(commands);

    // The text side: the text, and the game check's findings under it.
    m_text = new AiTextView(this);
    m_text->setObjectName(QStringLiteral("aiText"));
    auto *checkPane = new QWidget(this);
    m_summary = new QLabel(checkPane);
    m_summary->setObjectName(QStringLiteral("lblCheckSummary"));
    m_findings = new QTreeWidget(checkPane);
    m_findings->setObjectName(QStringLiteral("lstFindings"));
    m_findings->setRootIsDecorated(false);
    m_findings->setHeaderLabels({ QStringLiteral("Line"), QStringLiteral("Kind"), QStringLiteral("Finding") });
    m_findings->setColumnWidth(0, 50);
    m_findings->setColumnWidth(1, 80);
    m_findings->header()->setStretchLastSection(true);
    m_findings->setWordWrap(true);
    // The delegate takes the tree itself so it can read the current column widths when asked for a
    // row's height.
    m_findings->setItemDelegate(new WrappingDelegate(m_findings));
    m_findings->setTextElideMode(Qt::ElideNone);
    // Whole finding texts, wrapped to the column as it is now wide.
    connect(m_findings->header(), &QHeaderView::sectionResized, m_findings, [this] { m_findings->doItemsLayout(); });
    connect(m_findings, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem *item) {
        // The line number sits in the first column's user data; findings without a line store 0 or
        // less and do nothing when activated.
        const int line = item ? item->data(0, Qt::UserRole).toInt() : 0;
        if (line > 0) {
            selectLine(line);
            m_text->setFocus(Qt::OtherFocusReason);
        }
    });
    auto *checkLayout = new QVBoxLayout(checkPane);
    checkLayout->setContentsMargins(0, 0, 6, 6);
    auto *findingsLabel = new QLabel(QStringLiteral("Game check:"), checkPane);
    auto *summaryRow = new QHBoxLayout;
    summaryRow->addWidget(findingsLabel);
    summaryRow->addWidget(m_summary, 1);
    checkLayout->addLayout(summaryRow);
    checkLayout->addWidget(m_findings, 1);

    m_rightSplit = new QSplitter(Qt::Vertical, this);
    m_rightSplit->setObjectName(QStringLiteral("textSplitter"));
    m_rightSplit->addWidget(m_text);
    m_rightSplit->addWidget(checkPane);
    // The text gets three parts of extra height to one part for the findings; the main split below
    // gives the table three parts of extra width to two for the text.
    m_rightSplit->setStretchFactor(0, 3);
    m_rightSplit->setStretchFactor(1, 1);
    // Neither splitter can collapse a pane; together with the minimum widths this keeps both the
    // table and the text on screen.
    m_rightSplit->setChildrenCollapsible(false);
    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->setObjectName(QStringLiteral("mainSplitter"));
    m_split->addWidget(left);
    m_split->addWidget(m_rightSplit);
    m_split->setStretchFactor(0, 3);
    m_split->setStretchFactor(1, 2);
    m_split->setChildrenCollapsible(false);
    left->setMinimumWidth(360);
    m_rightSplit->setMinimumWidth(260);
    setCentralWidget(m_split);
    statusBar()->setObjectName(QStringLiteral("statusBar"));

    m_applyWorking = new QAction(QStringLiteral("Apply wor&king values"), this);
    m_applyWorking->setObjectName(QStringLiteral("actApplyWorking"));
    m_applyWorking->setEnabled(false);
    connect(m_applyWorking, &QAction::triggered, this, &AiFileWindow::applyWorkingValues);
    // Clicking the button triggers the action, and the action's enabled state is copied to the
    // button, so the menu entry and the button always agree.
    connect(applyWorking, &QPushButton::clicked, m_applyWorking, &QAction::trigger);
    connect(m_applyWorking, &QAction::enabledChanged, applyWorking, &QPushButton::setEnabled);
    applyWorking->setEnabled(false);
    buildMenus();

    // Every change of the editor's text, whether by a cell edit, a bulk command or undo, passes
    // through textChanged, which redraws the text, the marks, the findings and the title.
    connect(m_editor, &AiFileEditor::textChanged, this, &AiFileWindow::textChanged);
    connect(m_editor, &AiFileEditor::modifiedChanged, this, &AiFileWindow::updateTitle);
    // The count shows filtered rows against all rows, e.g. "12 of 340 units"; it is refreshed on
    // each signal by which the filter's row count can change.
    const auto count = [this] {
        m_count->setText(QStringLiteral("%1 of %2 units").arg(m_filter->rowCount()).arg(m_model->rowCount()));
    };
    connect(m_filter, &QAbstractItemModel::layoutChanged, this, count);
    connect(m_filter, &QAbstractItemModel::modelReset, this, count);
    connect(m_filter, &QAbstractItemModel::rowsInserted, this, count);
    connect(m_filter, &QAbstractItemModel::rowsRemoved, this, count);

    setMinimumSize(720, 420);
    // The size is set before the splitter sizes because the text pane's share is computed from
    // width(): here 1180 minus the table, its 6-pixel left margin and the handle.
    resize(1180, 720);
    // The table whole (the left margin too), the text the rest.
    m_split->setSizes({ tableWidth + 6, width() - tableWidth - 6 - m_split->handleWidth() });
    m_rightSplit->setSizes({ 480, 180 });
    // Saved geometry and splitter states, when present, replace the sizes set just above.
    restoreLayout();
    // m_shown is set first so that textChanged's first call compares the text with itself rather
    // than with an empty string.
    m_shown = m_editor->text();
    textChanged();
    m_table->setFocus();
    if (m_model->rowCount() > 0)
        m_table->setCurrentIndex(m_filter->index(0, AiUnitModel::WeightEasy));
}

AiFileWindow::~AiFileWindow()
{
    // Nothing the closing of the widgets does reaches this half-destroyed
    // window: an open cell editor is dropped, not committed.
    static_cast<UnitTableView *>(m_table)->finishEdit(false);
    // Disconnecting the editor and both models keeps their signals from calling slots of this
    // window while its members are being torn down.
    m_editor->disconnect(this);
    m_model->disconnect(this);
    m_filter->disconnect(this);
}

// Called before every save, close and bulk command so a value still open in a cell counts.
void AiFileWindow::commitOpenEdit()
{
    static_cast<UnitTableView *>(m_table)->finishEdit(true);
}

void AiFileWindow::buildMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    QAction *save = file->addAction(QStringLiteral("&Save"));
    save->setObjectName(QStringLiteral("actSave"));
    save->setShortcut(QKeySequence::Save);
    connect(save, &QAction::triggered, this, &AiFileWindow::save);
    QAction *saveAs = file->addAction(QStringLiteral("Save &As..."));
    saveAs->setObjectName(QStringLiteral("actSaveAs"));
    saveAs->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    connect(saveAs, &QAction::triggered, this, &AiFileWindow::saveAs);
    file->addSeparator();
    QAction *close = file->addAction(QStringLiteral("&Close"));
    close->setObjectName(QStringLiteral("actClose"));
    close->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    // Close goes through QWidget::close and so through closeEvent, where unsaved changes are asked
    // about.
    connect(close, &QAction::triggered, this, &QWidget::close);

    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    // The undo and redo actions come from the editor's undo stack, which keeps their enabled state
    // and text up to date with the stack.
    QAction *undo = m_editor->undoStack()->createUndoAction(this, QStringLiteral("&Undo"));
    undo->setObjectName(QStringLiteral("actUndo"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction *redo = m_editor->undoStack()->createRedoAction(this, QStringLiteral("&Redo"));
    redo->setObjectName(QStringLiteral("actRedo"));
    redo->setShortcuts({ QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y) });
    edit->addAction(undo);
    edit->addAction(redo);
    edit->addSeparator();
    QAction *all = edit->addAction(QStringLiteral("All &difficulties..."));
    all->setObjectName(QStringLiteral("actAllDifficulties"));
    all->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    connect(all, &QAction::triggered, this, &AiFileWindow::setAllDifficulties);
    // The apply action was made in the constructor because the button there is tied to it; the
    // menu only adds it here.
    edit->addAction(m_applyWorking);
    edit->addSeparator();
    QAction *find = edit->addAction(QStringLiteral("&Find unit"));
    find->setObjectName(QStringLiteral("actFind"));
    find->setShortcut(QKeySequence::Find);
    connect(find, &QAction::triggered, this, [this] {
        m_search->setFocus(Qt::ShortcutFocusReason);
        m_search->selectAll();
    });
    QAction *toTable = edit->addAction(QStringLiteral("Go to the &table"));
    toTable->setObjectName(QStringLiteral("actGoTable"));
    toTable->setShortcut(QKeySequence(Qt::Key_F6));
    connect(toTable, &QAction::triggered, this, [this] { m_table->setFocus(Qt::ShortcutFocusReason); });
    QAction *toFindings = edit->addAction(QStringLiteral("Go to the f&indings"));
    toFindings->setObjectName(QStringLiteral("actGoFindings"));
    toFindings->setShortcut(QKeySequence(Qt::Key_F7));
    connect(toFindings, &QAction::triggered, this, [this] { m_findings->setFocus(Qt::ShortcutFocusReason); });
}

// An empty table function disables the apply command; an empty export-settings function makes
// applyWorkingValues use default ExportPercents.
void AiFileWindow::setWorkingValues(
    const std::function<UnitTable()> &table, const std::function<ExportPercents()> &exportSettings)
{
    m_workingValues = table;
    m_exportSettings = exportSettings;
    m_applyWorking->setEnabled(bool(table));
}

void AiFileWindow::textChanged()
{
    // The changed lines are found against the text shown before this change, so m_shown is
    // replaced only after the comparison.
    const QList<int> anew = changedLineNumbers(m_shown, m_editor->text());
    m_shown = m_editor->text();
    m_text->setAiText(m_shown);
    QList<int> serious;
    // Only crash and misdirect findings that name a line are marked in the text as serious; the
    // list below shows every finding.
    for (const GameFinding &f : m_editor->document().check().findings) {
        if (f.line > 0 && (f.severity == GameSeverity::Crash || f.severity == GameSeverity::Misdirect))
            serious.append(f.line);
    }
    const QList<int> unsaved = m_editor->unsavedLines();
    m_text->setMarks(m_editor->changedLines(), unsaved, serious);
    // Where the text changed (an edit, an undo), the view shows it.
    if (!anew.isEmpty() && anew.size() < m_text->blockCount())
        m_text->showLine(anew.first());
    fillFindings();
    updateTitle();
    m_count->setText(QStringLiteral("%1 of %2 units").arg(m_filter->rowCount()).arg(m_model->rowCount()));
}

// The list is rebuilt from the document's current check each time; the items are made first and
// added in one call.
void AiFileWindow::fillFindings()
{
    const GameCheck &check = m_editor->document().check();
    m_summary->setText(check.summary());
    m_findings->clear();
    QList<QTreeWidgetItem *> items;
    for (const GameFinding &finding : check.findings) {
        // A finding without a line gets an empty line cell.
        auto *item = new QTreeWidgetItem(QStringList { finding.line > 0 ? QString::number(finding.line) : QString(),
            gameSeverityName(finding.severity), finding.text });
        item->setData(0, Qt::UserRole, finding.line);
        item->setToolTip(2, finding.text);
        for (int c = 0; c < 3; ++c)
            item->setTextAlignment(c, Qt::AlignLeft | Qt::AlignTop);
        // The kind turns red for the same two severities textChanged marks as serious.
        if (finding.severity == GameSeverity::Crash || finding.severity == GameSeverity::Misdirect)
            item->setForeground(1, QColor(Qt::red));
        items.append(item);
    }
    m_findings->addTopLevelItems(items);
}

void AiFileWindow::updateTitle()
{
    // Qt replaces "[*]" with an asterisk while the window is marked modified and drops it
    // otherwise.
    setWindowTitle(sourceTitle(m_source) + QStringLiteral("[*] - AI File"));
    setWindowModified(m_editor->isModified());
}

void AiFileWindow::selectLine(int line)
{
    m_text->selectLine(line);
}

void AiFileWindow::showRefusal(const QString &unit, const QString &reason)
{
    // Shown once the edit has returned: the cell's editor is gone by then.
    statusBar()->showMessage(QStringLiteral("%1: not set").arg(unit), 5000);
    // unit and reason are copied into the lambda because it runs after this call has returned.
    QTimer::singleShot(0, this, [this, unit, reason] {
        MessageBox::warning(this, QStringLiteral("The value of %1 was not set: %2").arg(unit, reason));
    });
}

void AiFileWindow::setAllDifficulties()
{
    // A value still open in a cell is written first, so the bulk set starts from it.
    commitOpenEdit();
    const QModelIndex current = m_table->currentIndex();
    AiValue what = AiValue::Weight;
    // The kind is taken from the current cell's column.
    AiUnitModel::valueColumn(current.column(), &what);
    QList<int> rows;
    const QModelIndexList selected = m_table->selectionModel()->selectedIndexes();
    // Several selected cells may share a row, so each source row is taken once; units that are not
    // installed are skipped.
    for (const QModelIndex &index : selected) {
        const int row = m_filter->mapToSource(index).row();
        if (!rows.contains(row) && m_model->unitRow(row).installed)
            rows.append(row);
    }
    // With nothing usable selected, the current cell's row stands in if its unit is installed.
    if (rows.isEmpty() && current.isValid() && m_model->unitRow(m_filter->mapToSource(current).row()).installed)
        rows.append(m_filter->mapToSource(current).row());
    if (rows.isEmpty()) {
        MessageBox::information(this, QStringLiteral("Select the installed units to set first."));
        return;
    }
    // Sorted so the requests and any refusals follow the model's row order.
    std::sort(rows.begin(), rows.end());
    const QString units = rows.size() == 1 ? m_model->unitRow(rows.first()).name
                                           : QStringLiteral("the %1 selected units").arg(rows.size());
    const QString prompt = what == AiValue::Weight
        ? QStringLiteral("Weight of %1 at easy, medium and hard (0 to 100):").arg(units)
        : QStringLiteral("Limit of %1 at easy, medium and hard (-1 for unlimited):").arg(units);
    const QString typed = MessageBox::inputText(this, prompt, QStringLiteral("All difficulties")).trimmed();
    if (typed.isEmpty())
        return;
    bool ok = false;
    // "unlimited" is taken, in any case, only for a limit, and only then becomes -1; every other
    // text goes through toInt.
    const int value = typed.compare(QLatin1String("unlimited"), Qt::CaseInsensitive) == 0 && what == AiValue::Limit
        ? -1
        : typed.toInt(&ok);
    // The word "unlimited" leaves ok false but gives -1, which is why -1 is let through. Garbage
    // gives 0 with ok false and is refused; "150" as a weight or "-2" as a limit is refused by
    // range.
    if ((!ok && value != -1) || (what == AiValue::Weight && (value < 0 || value > 100))
        || (what == AiValue::Limit && value < -1)) {
        MessageBox::warning(this,
            what == AiValue::Weight
                ? QStringLiteral("A weight is a whole number from 0 to 100, not \"%1\".").arg(typed)
                : QStringLiteral("A limit is a whole number of -1 (unlimited) or more, not \"%1\".").arg(typed));
        return;
    }
    QList<AiSetRequest> requests;
    for (int row : std::as_const(rows))
        requests.append(AiUnitModel::request(m_model->unitRow(row).name, what, value, { true, true, true }));
    const QString label = QStringLiteral("%1 of %2 at all difficulties")
                              .arg(what == AiValue::Weight ? QStringLiteral("weight") : QStringLiteral("limit"), units);
    // Every request is set under one label; the results are read by the index of their request.
    const QList<AiSetResult> results = m_editor->setAll(requests, label);
    QStringList refused;
    for (qsizetype i = 0; i < results.size(); ++i) {
        if (!results.at(i).ok)
            refused.append(QStringLiteral("%1: %2").arg(requests.at(i).unit, results.at(i).error));
    }
    if (!refused.isEmpty()) {
        // At most 25 refusals are named; with 30 the message lists 25 and ends "and 5 more."
        MessageBox::warning(this,
            QStringLiteral("Not set at all difficulties:\n%1")
                    .arg(refused.mid(0, kListedRefusals).join(QLatin1Char('\n')))
                + (refused.size() > kListedRefusals
                        ? QStringLiteral("\nand %1 more.").arg(refused.size() - kListedRefusals)
                        : QString()));
    }
    // The units set are the rows minus the refusals: 4 rows with 1 refused read "3 units".
    statusBar()->showMessage(
        QStringLiteral("%1 set at all difficulties")
            .arg(rows.size() - refused.size() == 1 ? QStringLiteral("1 unit")
                                                   : QStringLiteral("%1 units").arg(rows.size() - refused.size())),
        5000);
}

void AiFileWindow::applyWorkingValues()
{
    if (!m_workingValues)
        return;
    commitOpenEdit();
    // Without an export-settings function the default percentages are used.
    const ExportPercents percents = m_exportSettings ? m_exportSettings() : ExportPercents();
    QList<ExportedUnitValues> values;
    QString error;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The wait cursor covers only the export and the apply, and is restored before any message box
    // appears. When the export fails, the report stays empty and only the error is shown.
    const bool exported = exportedValues(m_workingValues(), percents, m_editor->units(), &values, &error);
    const WorkingValuesReport report = exported ? m_editor->applyWorkingValues(values) : WorkingValuesReport();
    QApplication::restoreOverrideCursor();
    if (!exported) {
        MessageBox::warning(this, error);
        return;
    }
    QString text;
    if (report.changedUnits.isEmpty() && report.refused.isEmpty())
        text = QStringLiteral("The game already reads the working values of every unit the export writes from this "
                              "file; nothing changed.");
    else
        text = QStringLiteral("%1 given the working values.")
                   .arg(report.changedUnits.size() == 1
                           ? QStringLiteral("1 unit was")
                           : QStringLiteral("%1 units were").arg(report.changedUnits.size()));
    if (!report.refused.isEmpty()) {
        QStringList lines;
        // Each refusal is listed by its reason alone; after 25 lines the rest are summed up in one
        // line and the loop stops.
        for (const auto &[unit, reason] : report.refused) {
            if (lines.size() == kListedRefusals) {
                lines.append(QStringLiteral("and %1 more.").arg(report.refused.size() - kListedRefusals));
                break;
            }
            lines.append(reason);
        }
        text += QStringLiteral("\n\nThese could not be set:\n") + lines.join(QLatin1Char('\n'));
        MessageBox::warning(this, text, QStringLiteral("Apply working values"));
    } else {
        MessageBox::information(this, text, QStringLiteral("Apply working values"));
    }
    // The status bar shows only the text's first line, the count of changed units.
    statusBar()->showMessage(text.section(QLatin1Char('\n'), 0, 0), 8000);
}

bool AiFileWindow::writeTo(const QString &path)
{
    QString error;
    // saveFileAtomically reports why a write failed through error; the window keeps its source and
    // modified state then.
    if (!saveFileAtomically(path, m_editor->text(), &error)) {
        MessageBox::warning(this, error);
        return false;
    }
    // Once written to another place, or from an archive copy to a loose file, the window follows
    // the new file: a loose file at that path, with no archive entry, the copy the game reads.
    if (m_source.inArchive() || QFileInfo(path) != QFileInfo(m_source.path)) {
        m_source.path = path;
        m_source.entry.clear();
        m_source.wins = true;
    }
    // Marked saved only after a successful write, so a failed save keeps the modified mark and the
    // close prompt.
    m_editor->markSaved();
    updateTitle();
    statusBar()->showMessage(QStringLiteral("Saved to %1").arg(QDir::toNativeSeparators(path)), 8000);
    return true;
}

bool AiFileWindow::save()
{
    commitOpenEdit();
    if (!m_source.inArchive())
        return writeTo(m_source.path);
    // An archive copy cannot be written back; it is offered as a loose file, which the game reads
    // in place of the archive's copy.
    const QString loose = looseAiFilePath(m_source);
    QString question
        = QStringLiteral("%1 comes from the archive %2. Save it as the loose file %3? The game reads a loose file "
                         "instead of the archive's copy.")
              .arg(m_source.fileName(), m_source.place(), QDir::toNativeSeparators(loose));
    if (QFileInfo::exists(loose))
        question += QStringLiteral(" The loose file there now is replaced.");
    // Any answer but Yes cancels, and false tells mayClose the save did not happen.
    if (MessageBox::question(this, question) != QMessageBox::Yes)
        return false;
    return writeTo(loose);
}

bool AiFileWindow::saveAs()
{
    commitOpenEdit();
    // The dialog starts at the file's own folder and name, or, for an archive copy, at the loose
    // path it would be saved to.
    const QString current = m_source.inArchive() ? looseAiFilePath(m_source) : m_source.path;
    const QString path
        = FileDialog::getSaveFileName(this, QStringLiteral("Save AI File As"), QFileInfo(current).absolutePath(),
            QStringLiteral("AI text (*.txt)|*.txt"), QStringLiteral("txt"), QFileInfo(current).fileName());
    if (path.isEmpty())
        return false;
    return writeTo(path);
}

bool AiFileWindow::mayClose()
{
    // A value still being typed counts as a change.
    commitOpenEdit();
    if (!m_editor->isModified())
        return true;
    // maySaveFirst is handed save() so that saving from the prompt goes through the same archive
    // question and error handling.
    return MessageBox::maySaveFirst(this,
        QStringLiteral("%1 has unsaved changes. Save them before closing?").arg(m_source.fileName()),
        [this] { return save(); });
}

void AiFileWindow::closeEvent(QCloseEvent *event)
{
    // m_closing skips the prompt once a close has been accepted, so a repeated close event does
    // not ask again.
    if (!m_closing && !mayClose()) {
        event->ignore();
        return;
    }
    m_closing = true;
    rememberLayout();
    event->accept();
}

void AiFileWindow::rememberLayout()
{
    // Geometry and splitter states are stored as Base64 text. The two splitter states are joined
    // by a comma, which Base64 never contains, so restoreLayout can split them apart again.
    Settings::set(Settings::Key::WindowAiFileGeometry, QString::fromLatin1(saveGeometry().toBase64()));
    Settings::set(Settings::Key::WindowAiFileSplitters,
        QString::fromLatin1(m_split->saveState().toBase64()) + QLatin1Char(',')
            + QString::fromLatin1(m_rightSplit->saveState().toBase64()));
}

void AiFileWindow::restoreLayout()
{
    const QString geometry = Settings::get(Settings::Key::WindowAiFileGeometry);
    if (!geometry.isEmpty())
        restoreGeometry(QByteArray::fromBase64(geometry.toLatin1()));
    const QStringList splitters = Settings::get(Settings::Key::WindowAiFileSplitters).split(QLatin1Char(','));
    // A missing or malformed setting does not give two parts, and the constructor's sizes stay.
    if (splitters.size() == 2) {
        m_split->restoreState(QByteArray::fromBase64(splitters.at(0).toLatin1()));
        m_rightSplit->restoreState(QByteArray::fromBase64(splitters.at(1).toLatin1()));
    }
}

} // namespace Tactiko
