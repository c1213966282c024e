// SPDX-License-Identifier: GPL-3.0-or-later

#include "aifilechooser.h"

#include "common/filenames.h"
#include "common/widgets/filedialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace Tactiko {

namespace {

    // Lets the user pick an AI file from those a lister function finds under a game folder,
    // narrowed by a filter, or any file through a file dialog. setGameFolder runs the lister into
    // m_files and calls fill, which rebuilds the tree from m_files on every filter change. Each
    // row keeps its index into m_files, so a filtered row still finds its source. openItem and
    // browse both set m_chosen and accept; choose clears m_chosen, runs the dialog modally and
    // returns it only when accepted. Column gives the tree's column indexes.
    enum Column { FileColumn, PlaceColumn, WinsColumn };

} // namespace

AiFileChooserDialog::AiFileChooserDialog(const QString &folder, const Lister &lister, QWidget *parent)
    : QDialog(parent)
    , m_lister(lister)
{
    setObjectName(QStringLiteral("AiFileChooserDialog"));
    setWindowTitle(QStringLiteral("Open AI File"));
    setSizeGripEnabled(true);

    m_folderLabel = new QLabel(this);
    m_folderLabel->setObjectName(QStringLiteral("lblFolder"));
    m_folderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_folderLabel->setWordWrap(true);
    auto *folderButton = new QPushButton(QStringLiteral("Fol&der..."), this);
    folderButton->setObjectName(QStringLiteral("cmdFolder"));
    // Not auto-default, so Enter in the filter box reaches the Open button, which is the default,
    // instead of this one.
    folderButton->setAutoDefault(false);
    connect(folderButton, &QPushButton::clicked, this, &AiFileChooserDialog::chooseFolder);

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("txtFilter"));
    m_filter->setPlaceholderText(QStringLiteral("Filter"));
    m_filter->setClearButtonEnabled(true);
    // Each keystroke rebuilds the whole list from m_files.
    connect(m_filter, &QLineEdit::textChanged, this, &AiFileChooserDialog::fill);
    auto *filterLabel = new QLabel(QStringLiteral("&Filter:"), this);
    filterLabel->setBuddy(m_filter);

    m_list = new QTreeWidget(this);
    m_list->setObjectName(QStringLiteral("lstFiles"));
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setHeaderLabels({ QStringLiteral("AI file"), QStringLiteral("Where"), QStringLiteral("Wins") });
    m_list->header()->setSectionResizeMode(FileColumn, QHeaderView::Stretch);
    m_list->header()->setSectionResizeMode(PlaceColumn, QHeaderView::ResizeToContents);
    m_list->header()->setSectionResizeMode(WinsColumn, QHeaderView::ResizeToContents);
    m_list->header()->setStretchLastSection(false);
    // Activation (double-click or Enter on a row) opens the row at once, without the Open button.
    connect(m_list, &QTreeWidget::itemActivated, this, &AiFileChooserDialog::openItem);

    m_problems = new QLabel(this);
    m_problems->setObjectName(QStringLiteral("lblProblems"));
    m_problems->setWordWrap(true);
    m_problems->setVisible(false);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *open = buttons->addButton(QStringLiteral("&Open"), QDialogButtonBox::AcceptRole);
    open->setObjectName(QStringLiteral("cmdOpen"));
    open->setDefault(true);
    QPushButton *browse = buttons->addButton(QStringLiteral("&Browse..."), QDialogButtonBox::ActionRole);
    browse->setObjectName(QStringLiteral("cmdBrowse"));
    browse->setAutoDefault(false);
    buttons->addButton(QDialogButtonBox::Cancel);
    // With no current row, openItem returns early and the dialog stays open.
    connect(open, &QPushButton::clicked, this, [this] { openItem(m_list->currentItem()); });
    connect(browse, &QPushButton::clicked, this, &AiFileChooserDialog::browse);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *top = new QHBoxLayout;
    top->addWidget(m_folderLabel, 1);
    top->addWidget(folderButton);
    auto *filter = new QHBoxLayout;
    filter->addWidget(filterLabel);
    filter->addWidget(m_filter, 1);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(filter);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_problems);
    layout->addWidget(buttons);
    resize(560, 420);
    // This must come after every widget above exists, since setGameFolder and fill write to the
    // label, the list and the problems label and read the filter.
    setGameFolder(folder);
    m_list->setFocus();
}

AiFileChooserDialog::~AiFileChooserDialog() = default;

void AiFileChooserDialog::setGameFolder(const QString &folder)
{
    m_folder = folder;
    QStringList problems;
    m_files.clear();
    // The lister only runs for an existing folder and a set lister; otherwise m_files stays empty
    // and no problems are shown.
    if (!folder.isEmpty() && QFileInfo(folder).isDir() && m_lister) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        m_files = m_lister(folder, &problems);
        QApplication::restoreOverrideCursor();
    }
    // An empty or missing folder gets the hint text even when the lister was never called; an
    // existing folder with no files gets "No AI file in".
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        m_folderLabel->setText(QStringLiteral("No game folder: choose one with Folder..., or Browse... for a file."));
    else if (m_files.isEmpty())
        m_folderLabel->setText(QStringLiteral("No AI file in %1").arg(QDir::toNativeSeparators(folder)));
    else
        m_folderLabel->setText(QStringLiteral("AI files of %1").arg(QDir::toNativeSeparators(folder)));
    m_problems->setText(problems.join(QLatin1Char('\n')));
    m_problems->setVisible(!problems.isEmpty());
    fill();
}

void AiFileChooserDialog::fill()
{
    // An empty filter shows every file; otherwise a file shows when its name or its place contains
    // the filter, ignoring case.
    const QString filter = m_filter->text().trimmed();
    m_list->clear();
    QList<QTreeWidgetItem *> items;
    for (qsizetype i = 0; i < m_files.size(); ++i) {
        const AiFileSource &file = m_files.at(i);
        if (!filter.isEmpty() && !file.fileName().contains(filter, Qt::CaseInsensitive)
            && !file.place().contains(filter, Qt::CaseInsensitive))
            continue;
        auto *item = new QTreeWidgetItem(
            QStringList { file.fileName(), file.place(), file.wins ? QStringLiteral("wins") : QString() });
        // The index into m_files, not the row number, since filtering leaves gaps; selected and
        // openItem read it back.
        item->setData(FileColumn, Qt::UserRole, int(i));
        item->setToolTip(FileColumn,
            file.inArchive() ? QStringLiteral("%1 inside %2").arg(file.entry, QDir::toNativeSeparators(file.path))
                             : QDir::toNativeSeparators(file.path));
        if (file.wins) {
            item->setToolTip(WinsColumn, QStringLiteral("The copy the game reads"));
        } else {
            item->setToolTip(WinsColumn, QStringLiteral("The game reads another copy of this name"));
            // Copies the game does not read are greyed with the disabled text colour, but they can
            // still be selected and opened.
            for (int c = FileColumn; c <= WinsColumn; ++c)
                item->setForeground(c, palette().color(QPalette::Disabled, QPalette::Text));
        }
        items.append(item);
    }
    m_list->addTopLevelItems(items);
    // Making the first row current lets Open or Enter work without a click.
    if (!items.isEmpty())
        m_list->setCurrentItem(items.first());
}

std::optional<AiFileSource> AiFileChooserDialog::selected() const
{
    const QTreeWidgetItem *item = m_list->currentItem();
    if (!item)
        return std::nullopt;
    // QList::value gives a default AiFileSource should the stored index fall outside m_files.
    return m_files.value(item->data(FileColumn, Qt::UserRole).toInt());
}

void AiFileChooserDialog::openItem(QTreeWidgetItem *item)
{
    if (!item)
        return;
    m_chosen = m_files.value(item->data(FileColumn, Qt::UserRole).toInt());
    accept();
}

std::optional<AiFileSource> AiFileChooserDialog::choose()
{
    // Cleared so a choice from an earlier run is not returned after a cancel.
    m_chosen.reset();
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    return m_chosen;
}

void AiFileChooserDialog::browse()
{
    QString start = m_folder;
    // Starts in the folder's "ai" subfolder, as resolveNoCase finds it, when that is a directory;
    // otherwise in the game folder itself.
    if (!m_folder.isEmpty() && QFileInfo(resolveNoCase(m_folder, QStringLiteral("ai"))).isDir())
        start = resolveNoCase(m_folder, QStringLiteral("ai"));
    const QString path = FileDialog::getOpenFileName(
        this, QStringLiteral("Open AI File"), start, QStringLiteral("AI text (*.txt)|*.txt|All files (*)|*"));
    if (path.isEmpty())
        return;
    AiFileSource source;
    source.path = path;
    // A file of the game folder's "ai" folder keeps the game folder.
    const QFileInfo info(path);
    // For game folder C:/TA, picking C:/TA/AI/my.txt matches "AI" ignoring case and its parent
    // resolves to C:/TA, so gameFolder is set; a file anywhere else leaves gameFolder empty.
    if (!m_folder.isEmpty() && info.dir().dirName().compare(QLatin1String("ai"), Qt::CaseInsensitive) == 0
        && QFileInfo(info.absolutePath() + QStringLiteral("/..")).canonicalFilePath()
            == QFileInfo(m_folder).canonicalFilePath())
        source.gameFolder = m_folder;
    m_chosen = source;
    accept();
}

void AiFileChooserDialog::chooseFolder()
{
    // Cancelling the folder dialog gives an empty string and keeps the current folder and list.
    const QString start = QFileInfo(m_folder).isDir() ? m_folder : QDir::homePath();
    const QString folder = FileDialog::getExistingDirectory(this, QStringLiteral("Choose the game folder"), start);
    if (!folder.isEmpty())
        setGameFolder(folder);
}

} // namespace Tactiko
