// SPDX-License-Identifier: GPL-3.0-or-later
#include "aipreviewdialog.h"

#include "aiscript/core/aiscriptwriter.h"
#include "common/savefile.h"
#include "common/settings.h"
#include "common/textfile.h"
#include "common/widgets/filedialog.h"
#include "common/widgets/messagebox.h"
#include "ui_aipreviewdialog.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QTableWidgetItem>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>
#include <QTreeWidgetItem>

namespace Tactiko {

namespace {

// How long the check waits after the last key before it reads the text again.
constexpr int kCheckDelayMs = 400;

QString valueSource(int line)
{
    if (line == kUnitFileLine)
        return QStringLiteral("Set by the unit file's ai_weight");
    if (line == kDefaultValueLine)
        return QStringLiteral("The game's default");
    return QStringLiteral("Set by line %1").arg(line);
}

// Reuses the item already in the cell when there is one, so a check run again after each edit only
// rewrites values and tooltips and does not rebuild the grid.
void setCell(QTableWidget *table, int row, int column, const QVariant &value, const QString &toolTip)
{
    QTableWidgetItem *item = table->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        table->setItem(row, column, item);
    }
    item->setData(Qt::DisplayRole, value);
    item->setToolTip(toolTip);
}

} // namespace

// The close box is kept but the other title-bar buttons are left off.
AIPreviewDialog::AIPreviewDialog(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_ui(std::make_unique<Ui::AIPreviewDialog>())
{
    m_ui->setupUi(this);
    // Resizable; the size the user gave it last time comes back.
    setMinimumSize(560, 400);
    setSizeGripEnabled(true);
    resize(720, 540);
    // The size is stored as "WIDTHxHEIGHT" by hideEvent, so "800x600" resizes the dialog to 800 by
    // 600. A malformed value, or any value that is not positive, keeps 720 by 540.
    const QStringList stored = Settings::get(Settings::Key::WindowPreviewSize).split(QLatin1Char('x'));
    if (stored.size() == 2 && stored.at(0).toInt() > 0 && stored.at(1).toInt() > 0)
        resize(stored.at(0).toInt(), stored.at(1).toInt());
    connect(m_ui->cmdSave, &QPushButton::clicked, this, &AIPreviewDialog::save);
    connect(m_ui->cmdclose, &QPushButton::clicked, this, [this] { closePreview(true); });
    // Only changes that leave the document marked modified count as edits; setText resets the flag
    // afterwards, so loading text does not count as one.
    connect(m_ui->Text1, &QPlainTextEdit::textChanged, this, [this] {
        if (m_ui->Text1->document()->isModified())
            m_edited = true;
    });

    // Every textChanged restarts this single-shot timer, so a burst of typing leads to a single
    // check 400 ms after the last key.
    m_checkTimer = new QTimer(this);
    m_checkTimer->setSingleShot(true);
    m_checkTimer->setInterval(kCheckDelayMs);
    connect(m_checkTimer, &QTimer::timeout, this, &AIPreviewDialog::refreshGameCheck);
    connect(m_ui->Text1, &QPlainTextEdit::textChanged, m_checkTimer, qOverload<>(&QTimer::start));
    connect(m_ui->cmdGameCheck, &QPushButton::clicked, this, &AIPreviewDialog::showGameCheckPage);
    // Both a click and activation (double-click or Enter) jump to the finding's line.
    connect(m_ui->lstFindings, &QTreeWidget::itemClicked, this, &AIPreviewDialog::findingActivated);
    connect(m_ui->lstFindings, &QTreeWidget::itemActivated, this, &AIPreviewDialog::findingActivated);
    m_ui->lstFindings->header()->setStretchLastSection(true);
    m_ui->lstFindings->setColumnWidth(0, 50);
    m_ui->lstFindings->setColumnWidth(1, 80);
    // Whole finding texts, wrapped within the column.
    m_ui->lstFindings->setWordWrap(true);
    m_ui->lstFindings->setUniformRowHeights(false);
    m_ui->lstFindings->setTextElideMode(Qt::ElideNone);
    m_ui->grdUnits->verticalHeader()->setVisible(false);
    m_ui->grdUnits->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Fills the summary and the page once at the start, even before any text or units are set.
    refreshGameCheck();
}

AIPreviewDialog::~AIPreviewDialog() = default;

void AIPreviewDialog::hideEvent(QHideEvent *event)
{
    // Stored on every hide, including after accept or reject, and read back by the constructor.
    Settings::set(Settings::Key::WindowPreviewSize,
                  QStringLiteral("%1x%2").arg(width()).arg(height()));
    QDialog::hideEvent(event);
}

void AIPreviewDialog::setText(const QString &text)
{
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    m_ui->Text1->setPlainText(plain);
    // The editor takes a lone CR for a line break; until the user edits, the
    // check reads the text as given, as the game would.
    m_source = plain;
    m_ui->Text1->document()->setModified(false);
    m_edited = false;
    // setPlainText started the delayed check; it is stopped and the check is run at once, so the
    // page matches the new text immediately.
    m_checkTimer->stop();
    refreshGameCheck();
}

QString AIPreviewDialog::text() const
{
    // The raw text keeps every character as typed (toPlainText would turn a
    // no-break space into a blank); only the block separators become "\n".
    QString raw = m_ui->Text1->document()->toRawText();
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    raw.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return raw;
}

void AIPreviewDialog::setExportNotes(const QStringList &lines)
{
    m_notes = lines;
    m_ui->txtExportNotes->setPlainText(lines.join(QLatin1Char('\n')));
    m_ui->txtExportNotes->setVisible(!lines.isEmpty());
}

void AIPreviewDialog::setSaveTarget(const QString &folder, const QString &aiName)
{
    m_folder = folder;
    m_aiName = aiName;
}

QString AIPreviewDialog::proposedFileName() const
{
    return m_aiName.isEmpty() ? QString() : m_aiName + QStringLiteral(".txt");
}

bool AIPreviewDialog::save()
{
    const QString path = FileDialog::getSaveFileName(this, QStringLiteral("Save AI"), m_folder,
                                                     QStringLiteral("Text (*.txt)|*.txt"), QString(),
                                                     proposedFileName());
    if (path.isEmpty())
        return false;
    QString error;
    // The file is written only when the user chose a name; m_edited is cleared and `saved` is
    // emitted only after a successful write.
    if (!saveFileAtomically(path, aiFileBytes(text()), &error)) {
        MessageBox::warning(this, error);
        return false;
    }
    m_edited = false;
    emit saved(path);
    return true;
}

bool AIPreviewDialog::mayClose()
{
    if (!m_edited)
        return true;
    // Closing continues only when this returns true; the callback runs save, so a cancelled or
    // failed save leaves the dialog open.
    return MessageBox::maySaveFirst(
        this, QStringLiteral("The AI text was edited here. Save it before closing?"), [this] { return save(); });
}

void AIPreviewDialog::closePreview(bool accepted)
{
    if (!mayClose())
        return;
    // The text is cleared before closing so the dialog does not keep the text once it is gone.
    m_ui->Text1->clear();
    m_edited = false;
    if (accepted)
        accept();
    else
        QDialog::reject();
}

// Esc and the close box go through the same prompt as Close, but end with a rejected result.
void AIPreviewDialog::reject()
{
    closePreview(false);
}

} // namespace Tactiko

namespace Tactiko {

void AIPreviewDialog::setUnits(const QList<GameUnit> &units)
{
    m_units = units;
    refreshGameCheck();
}

void AIPreviewDialog::setUnitTable(const UnitTable &table)
{
    setUnits(gameUnits(table));
}

void AIPreviewDialog::refreshGameCheck()
{
    m_checkTimer->stop();
    // Reads the editor's text once the document is modified, and the text as given before that;
    // this applies the rule set up in setText.
    const QString text = m_ui->Text1->document()->isModified() ? this->text() : m_source;
    m_check = checkAiText(text, m_units);
    fillGameCheck();
}

void AIPreviewDialog::fillGameCheck()
{
    const QString summary = m_check.summary();
    m_ui->cmdGameCheck->setText(summary);
    m_ui->lblCheckSummary->setText(summary);

    m_ui->lstFindings->clear();
    QList<QTreeWidgetItem *> items;
    for (const GameFinding &finding : std::as_const(m_check.findings)) {
        auto *item = new QTreeWidgetItem(QStringList{finding.line > 0 ? QString::number(finding.line) : QString(),
                                                     gameSeverityName(finding.severity), finding.text});
        item->setData(0, Qt::UserRole, finding.line);
        item->setToolTip(2, finding.text);
        items.append(item);
    }
    m_ui->lstFindings->addTopLevelItems(items);

    QTableWidget *grid = m_ui->grdUnits;
    // The grid has one row per unit. Column 0 holds the name, and difficulty d uses columns 1+2d
    // (weight) and 2+2d (limit), so d = 1 fills columns 3 and 4.
    grid->setRowCount(int(m_check.units.size()));
    for (int row = 0; row < m_check.units.size(); ++row) {
        const UnitEffect &unit = m_check.units.at(row);
        setCell(grid, row, 0, unit.name, unit.named ? QString() : QStringLiteral("No line names this unit"));
        for (int d = 0; d < kGameDifficultyCount; ++d) {
            const EffectiveValues &v = unit.values[d];
            setCell(grid, row, 1 + 2 * d, v.weight, valueSource(v.weightLine));
            setCell(grid, row, 2 + 2 * d, v.limit == -1 ? QVariant(QStringLiteral("unlimited")) : QVariant(v.limit),
                    (v.limit == -1 ? QStringLiteral("Unlimited. ")
                                   : v.limit <= 0 ? QStringLiteral("Never built. ") : QString())
                        + valueSource(v.limitLine));
        }
    }
}

void AIPreviewDialog::showGameCheckPage()
{
    m_ui->tabPages->setCurrentWidget(m_ui->pageGameCheck);
}

void AIPreviewDialog::selectLine(int line)
{
    // Lines count from 1 and blocks from 0; a line outside the text leaves the page and the cursor
    // as they are.
    const QTextBlock block = m_ui->Text1->document()->findBlockByNumber(line - 1);
    if (line < 1 || !block.isValid())
        return;
    m_ui->tabPages->setCurrentWidget(m_ui->pageText);
    QTextCursor cursor(block);
    // Selects from the start of the block to its end, so the whole line is highlighted.
    cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    m_ui->Text1->setTextCursor(cursor);
    m_ui->Text1->ensureCursorVisible();
    m_ui->Text1->setFocus();
}

void AIPreviewDialog::findingActivated(QTreeWidgetItem *item)
{
    if (item)
        selectLine(item->data(0, Qt::UserRole).toInt());
}

void showGameCheckWindow(QWidget *parent, const QString &aiFile, const UnitTable &table)
{
    QByteArray bytes;
    QString error;
    if (!readFileBytes(aiFile, &bytes, &error)) {
        MessageBox::warning(parent, error);
        return;
    }
    const QFileInfo info(aiFile);
    AIPreviewDialog preview(parent);
    // Latin-1 maps each byte to one character, so the 8-bit file comes through byte for byte.
    preview.setText(QString::fromLatin1(bytes));
    preview.setUnitTable(table);
    // For "/x/ai/foo.txt" the save dialog starts in "/x/ai" and proposes "foo.txt".
    preview.setSaveTarget(info.absolutePath(), info.completeBaseName());
    preview.showGameCheckPage();
    preview.exec();
}

void offerGameCheck(QWidget *parent, const QString &aiFile, const UnitTable &table)
{
    QByteArray bytes;
    // Read errors are not reported here; the box is simply not shown.
    if (!readFileBytes(aiFile, &bytes))
        return;
    const QString summary = gameCheckSummary(QString::fromLatin1(bytes), table);
    if (MessageBox::question(parent,
                             QStringLiteral("%1: %2.\nOpen the game check?").arg(QFileInfo(aiFile).fileName(), summary),
                             QStringLiteral("Game check"))
        == QMessageBox::Yes)
        showGameCheckWindow(parent, aiFile, table);
}

} // namespace Tactiko
