// SPDX-License-Identifier: GPL-3.0-or-later
#include "unitextractdialog.h"

#include "common/settings.h"
#include "common/widgets/filedialog.h"
#include "common/widgets/messagebox.h"
#include "foldertreemodel.h"
#include "ui_unitextractdialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStorageInfo>
#include <QToolBar>

#include <algorithm>

namespace Tactiko {

namespace {

    /// Whether two paths name one folder: without regard to case where the
    /// file system does so.
    bool samePath(const QString &a, const QString &b)
    {
#ifdef Q_OS_WIN
        return a.compare(b, Qt::CaseInsensitive) == 0;
#else
        return a == b;
#endif
    }

    /// The part of a volume list text that names the volume: the text less a
    /// trailing " [name]", with "/" separators and no trailing one. A drive
    /// letter is compared without regard to case.
    QString volumeKey(const QString &text)
    {
        QString key = text;
        if (const qsizetype bracket = key.indexOf(QLatin1String(" [")); bracket >= 0)
            key.truncate(bracket);
        key = QDir::fromNativeSeparators(key.trimmed());
        while (key.size() > 1 && key.endsWith(QLatin1Char('/')))
            key.chop(1);
        if (key.size() >= 2 && key.at(1) == QLatin1Char(':'))
            key = key.toLower();
        return key;
    }

} // namespace

// Builds the window in an order the later steps rely on: setupUi creates the form's widgets, the
// model exists before chooseFolder() reveals into it, the volume list is filled before
// chooseFolder() looks a volume up in it, and restoreSettings() runs last, after every connection
// is made.
UnitExtractDialog::UnitExtractDialog(const DataFolder &data, std::function<void()> restart, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
    , m_data(data)
    , m_restart(std::move(restart))
    , m_ui(std::make_unique<Ui::UnitExtractDialog>())
{
    m_ui->setupUi(this);

    QToolBar *bar = m_ui->Toolbar1;
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_extract = bar->addAction(QStringLiteral("Extract "));
    m_extract->setObjectName(QStringLiteral("Toolbar1Extract"));
    m_extract->setToolTip(QStringLiteral("Extract unit information "));
    bar->addSeparator();
    m_advanced = bar->addAction(QStringLiteral("Advanced"));
    m_advanced->setObjectName(QStringLiteral("Toolbar1Advanced"));
    m_advanced->setToolTip(QStringLiteral("Allow unit file to be selected manually"));
    m_advanced->setCheckable(true);
    bar->addSeparator();
    // The flag of the last archive opened sits on the toolbar, never shown.
    bar->addWidget(m_ui->Check1)->setVisible(false);

    m_statusPanel = new QLabel(m_ui->StatusBar1);
    m_statusPanel->setObjectName(QStringLiteral("StatusBar1Panel1"));
    m_ui->StatusBar1->addWidget(m_statusPanel, 1);
    m_progressBar = new QProgressBar(m_ui->StatusBar1);
    m_progressBar->setObjectName(QStringLiteral("ProgressBar1"));
    m_progressBar->setTextVisible(false);
    m_progressBar->setMaximumWidth(160);
    m_ui->StatusBar1->addPermanentWidget(m_progressBar);
    m_progressBar->setVisible(false);

    // The archive list lies where the options frame is; the window keeps its
    // size whichever of the two shows.
    for (QWidget *w : { static_cast<QWidget *>(m_ui->Frame2), static_cast<QWidget *>(m_ui->List1) }) {
        // Frame2 and List1 each keep their space while hidden, so toggling Advanced swaps them
        // without resizing the window.
        QSizePolicy policy = w->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        w->setSizePolicy(policy);
    }

    m_model = new FolderTreeModel(this);
    m_model->setFolderIcon(QFileIconProvider().icon(QAbstractFileIconProvider::Folder));
    m_ui->Dir1->setModel(m_model);

    // The chosen folder's whole path, which may be typed or browsed to; the
    // tree is wide enough for long folder names and scrolls sideways.
    m_ui->Dir1->setMinimumWidth(340);
    // With ResizeToContents and no stretched last section, a long folder name widens the column
    // beyond the view, and the tree scrolls sideways instead of eliding the name.
    m_ui->Dir1->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_ui->Dir1->header()->setStretchLastSection(false);
    m_pathField = new QLineEdit(m_ui->Frame1);
    m_pathField->setObjectName(QStringLiteral("txtFolder"));
    m_pathField->setToolTip(QStringLiteral("The game folder; type a path and press Enter"));
    auto *browse = new QPushButton(QStringLiteral("Browse..."), m_ui->Frame1);
    browse->setObjectName(QStringLiteral("cmdBrowse"));
    browse->setToolTip(QStringLiteral("Choose the game folder in a folder dialog"));
    // Without this, Enter in the path field could also press Browse, because a dialog's
    // auto-default buttons react to Enter.
    browse->setAutoDefault(false);
    auto *pathRow = new QHBoxLayout;
    pathRow->addWidget(m_pathField, 1);
    pathRow->addWidget(browse);
    // Frame1's layout from the form is taken to be a box layout; the path row is appended below
    // its existing contents.
    static_cast<QBoxLayout *>(m_ui->Frame1->layout())->addLayout(pathRow);
    connect(m_pathField, &QLineEdit::returnPressed, this, [this] {
        // A path that is empty or not a folder is refused, and the field goes back to the chosen
        // folder so it never shows one that is not chosen.
        if (!chooseFolder(QDir::fromNativeSeparators(m_pathField->text())))
            m_pathField->setText(QDir::toNativeSeparators(m_folder));
    });
    connect(browse, &QPushButton::clicked, this, [this] {
        const QString folder = FileDialog::getExistingDirectory(this, QStringLiteral("Game folder"), m_folder);
        // An empty result means the folder dialog was cancelled, so the chosen folder stays.
        if (!folder.isEmpty())
            chooseFolder(folder);
    });
    // The tree fills in as folders are read; the chosen one is selected and
    // brought into view once its parents are there.
    connect(m_model, &FolderTreeModel::revealed, this, &UnitExtractDialog::folderRevealed);

    fillDrives();
    // The home folder is a first choice, so a folder is chosen even when restoreSettings() below
    // finds nothing usable.
    chooseFolder(QDir::homePath());

    connect(m_extract, &QAction::triggered, this, &UnitExtractDialog::extractChosen);
    connect(m_advanced, &QAction::toggled, this, &UnitExtractDialog::advancedToggled);
    connect(m_ui->cmdClose, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_ui->Drive1, &QComboBox::currentIndexChanged, this, &UnitExtractDialog::driveChanged);
    // This connects after setModel(), because setModel() gives the view a new selection model;
    // connecting earlier would reach the old one.
    connect(
        m_ui->Dir1->selectionModel(), &QItemSelectionModel::currentChanged, this, &UnitExtractDialog::folderChanged);

    restoreSettings();
}

UnitExtractDialog::~UnitExtractDialog() = default;

void UnitExtractDialog::fillDrives()
{
    // Sorting by root path keeps the list order stable whatever order the system reports volumes
    // in.
    QList<QStorageInfo> volumes = QStorageInfo::mountedVolumes();
    std::sort(volumes.begin(), volumes.end(),
        [](const QStorageInfo &a, const QStorageInfo &b) { return a.rootPath() < b.rootPath(); });
    // Blocking signals stops clear() and addItem() from running driveChanged() and choosing a
    // folder.
    const QSignalBlocker block(m_ui->Drive1);
    m_ui->Drive1->clear();
    for (const QStorageInfo &volume : std::as_const(volumes)) {
        // Volumes that are not ready, such as an empty drive, and roots that are not folders never
        // get an entry.
        if (!volume.isValid() || !volume.isReady() || !QFileInfo(volume.rootPath()).isDir())
            continue;
        QString text = QDir::toNativeSeparators(volume.rootPath());
        if (!volume.name().isEmpty())
            text += QStringLiteral(" [") + volume.name() + QLatin1Char(']');
        // The text is native and may carry " [name]"; the item data is the root in Qt's "/" form,
        // which driveChanged() chooses as a folder.
        m_ui->Drive1->addItem(text, volume.rootPath());
    }
}

int UnitExtractDialog::driveIndexOf(const QString &text) const
{
    const int exact = m_ui->Drive1->findText(text);
    if (exact >= 0)
        return exact;
    const QString key = volumeKey(text);
    for (int i = 0; i < m_ui->Drive1->count(); ++i) {
        if (volumeKey(m_ui->Drive1->itemData(i).toString()) == key)
            return i;
    }
    return -1;
}

void UnitExtractDialog::setTreeRoot(const QString &rootPath)
{
    // Paths are cleaned before comparing, so a new folder on the volume already shown keeps the
    // tree as it was read instead of restarting the model.
    if (m_model->rootPath() == QDir::cleanPath(rootPath))
        return;
    m_model->setRootPath(rootPath);
}

void UnitExtractDialog::driveChanged(int index)
{
    const QString root = m_ui->Drive1->itemData(index).toString();
    // An index of -1, as from an empty list, has no item data and chooses nothing.
    if (!root.isEmpty())
        chooseFolder(root);
}

bool UnitExtractDialog::chooseFolder(const QString &folder)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return false;
    // The path is made absolute and cleaned, so comparisons with m_folder and with the model's
    // paths see one spelling per folder.
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());

    // The volume list and the tree follow the volume that holds the folder.
    const int drive = driveIndexOf(QStorageInfo(path).rootPath());
    // The index is set with signals blocked; otherwise driveChanged() would choose the volume root
    // in place of this folder.
    if (drive >= 0) {
        const QSignalBlocker block(m_ui->Drive1);
        m_ui->Drive1->setCurrentIndex(drive);
    }
    // A folder whose volume is not listed is shown under the system root instead.
    setTreeRoot(drive >= 0 ? m_ui->Drive1->itemData(drive).toString() : QDir::rootPath());

    // The archive list is rebuilt only for a new folder, so choosing the same folder again keeps
    // the archives' checks.
    if (m_folder != path) {
        m_folder = path;
        listArchives();
    }
    // The tree follows once it has read the folders on the way.
    m_model->reveal(path);
    return true;
}

void UnitExtractDialog::folderRevealed(const QString &path)
{
    // A folder chosen meanwhile, in the tree or otherwise, stays chosen.
    if (!samePath(path, m_folder))
        return;
    const QModelIndex index = m_model->index(path);
    // The row can be missing when the tree's root has changed since the reveal began.
    if (!index.isValid())
        return;
    // Collapsing first leaves only the path down to the chosen folder open.
    m_ui->Dir1->collapseAll();
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        m_ui->Dir1->expand(parent);
    m_ui->Dir1->setCurrentIndex(index); // runs folderChanged, which finds the folder chosen
    m_ui->Dir1->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void UnitExtractDialog::folderChanged(const QModelIndex &current)
{
    if (!current.isValid())
        return;
    // The view reports rows, so the folder comes from the model; when it is already chosen,
    // nothing changes and the archive checks are kept.
    const QString path = m_model->filePath(current);
    if (samePath(path, m_folder))
        return;
    m_folder = path;
    listArchives();
}

void UnitExtractDialog::listArchives()
{
    // The path field always shows the chosen folder, whether it came from the tree, the field,
    // Browse or a volume.
    m_pathField->setText(QDir::toNativeSeparators(m_folder));
    m_ui->List1->clear();
    const QList<ArchiveLine> lines = listedArchives(m_folder);
    for (const ArchiveLine &line : lines) {
        auto *item = new QListWidgetItem(line.name, m_ui->List1);
        // Each rebuild starts every archive unchecked; the checks of the previous folder are lost.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

void UnitExtractDialog::advancedToggled(bool pressed)
{
    // Advanced shows the archive list in place of the options frame, and the other way round.
    m_ui->Frame2->setVisible(!pressed);
    m_ui->List1->setVisible(pressed);
    setEnabled(true);
}

ExtractionChoice UnitExtractDialog::currentChoice() const
{
    ExtractionChoice choice;
    choice.folder = m_folder;
    choice.original = m_ui->chkOriginal->isChecked();
    choice.coreContingency = m_ui->chkCC->isChecked();
    choice.patch31 = m_ui->chk31->isChecked();
    choice.thirdParty = m_ui->chk3p->isChecked();
    choice.deleteCurrent = m_ui->chkDelete->isChecked();
    choice.advanced = m_advanced->isChecked();
    // Archives are passed in list order, each with whether its box is checked.
    for (int i = 0; i < m_ui->List1->count(); ++i) {
        const QListWidgetItem *item = m_ui->List1->item(i);
        choice.archives.append({ item->text(), item->checkState() == Qt::Checked });
    }
    return choice;
}

// Builds the callbacks through which the run talks to the window. They capture this, so they hold
// only while the dialog lives.
ExtractionWindow UnitExtractDialog::windowChannels()
{
    ExtractionWindow window;
    window.setStatus = [this](const QString &text) { m_statusPanel->setText(text); };
    window.progress = [this](int value, int maximum, bool show) {
        // A negative maximum becomes 0; a range of 0 to 0 makes the progress bar show busy instead
        // of a fraction.
        m_progressBar->setRange(0, std::max(maximum, 0));
        m_progressBar->setValue(value);
        // show only makes the bar visible; nothing here hides it again.
        if (show)
            m_progressBar->setVisible(true);
    };
    window.askYesNo = [this](const QString &text, const QString &title) {
        return MessageBox::question(this, text, title) == QMessageBox::Yes;
    };
    window.showMessage = [this](const QString &text, const QString &title) {
        // Each message shown is kept, and extractionSummary() uses those texts as the reasons
        // archives failed.
        m_runMessages.append(text);
        MessageBox::warning(this, text, title);
    };
    window.processEvents = [] { QCoreApplication::processEvents(); };
    // The hidden flag Check1 is set while the last archive failed to open.
    window.archiveOpened = [this](bool opened) { m_ui->Check1->setChecked(!opened); };
    return window;
}

void UnitExtractDialog::extractChosen()
{
    // The run pumps events through processEvents, so a second trigger could arrive mid-run; the
    // flag ignores it, as done() and closeEvent() do.
    if (m_running)
        return;
    m_running = true;
    QCoreApplication::processEvents();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    setEnabled(false);
    m_runMessages.clear();
    // The run is synchronous; the window stays disabled until it returns.
    m_lastRun = runExtraction(m_data, currentChoice(), windowChannels());
    QApplication::restoreOverrideCursor();
    m_running = false;
    setEnabled(true);
    // A summary appears only when archives were processed; a run that processed none shows none.
    if (m_lastRun.archivesProcessed) {
        const ExtractionSummary summary = extractionSummary(m_lastRun, m_runMessages);
        MessageBox::information(this, summary.text, QStringLiteral("Extraction summary"), summary.details);
    }
    // accept() runs before restart, so settings are saved through done() first; the window stays
    // open when the units were not rebuilt.
    if (m_lastRun.unitDataGenerated) {
        accept();
        if (m_restart)
            m_restart();
    }
}

void UnitExtractDialog::restoreSettings()
{
    // The stored volume is restored first, choosing its root; a stored folder that exists then
    // takes its place, and otherwise a proposed game folder is tried. When both fail, the folder
    // stays the volume root or the home folder.
    const int drive = driveIndexOf(Settings::get(Settings::Key::PreferencesDrive));
    if (drive >= 0) {
        {
            const QSignalBlocker block(m_ui->Drive1);
            m_ui->Drive1->setCurrentIndex(drive);
        }
        // driveChanged() is called directly because the index was set with signals blocked.
        driveChanged(drive);
    }
    const QString stored = QDir::fromNativeSeparators(Settings::get(Settings::Key::PreferencesTADir));
    if (!chooseFolder(stored))
        chooseFolder(proposeGameFolder(usualGameFolders(QDir::homePath(), qEnvironmentVariable("WINEPREFIX"))));
}

void UnitExtractDialog::saveSettings() const
{
    Settings::set(Settings::Key::PreferencesTADir, QDir::toNativeSeparators(m_folder));
    // The volume is stored as its shown text, name included; driveIndexOf() still finds it by key
    // if the name changes.
    Settings::set(Settings::Key::PreferencesDrive, m_ui->Drive1->currentText());
}

void UnitExtractDialog::done(int result)
{
    // Closing is refused mid-run. Saving here covers accept, reject and the close button alike,
    // since each of them ends in done().
    if (m_running)
        return;
    saveSettings();
    QDialog::done(result);
}

void UnitExtractDialog::closeEvent(QCloseEvent *event)
{
    // A close request during a run is ignored, so the window and the callbacks the run holds stay
    // alive.
    if (m_running) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

ExtractionSummary extractionSummary(const ExtractionReport &report, const QStringList &messages)
{
    // The box shows the counts and the first few of each list; the details
    // area below it, which scrolls, holds every line.
    constexpr qsizetype kMaxListed = 5;
    QStringList lines;
    QStringList details;
    // Lists at most five texts, indented. Eight texts give five lines and then "... and 3 more
    // (see the details)".
    auto listed = [&lines](const QStringList &texts) {
        for (qsizetype i = 0; i < texts.size() && i < kMaxListed; ++i)
            lines.append(QStringLiteral("  ") + texts.at(i));
        if (texts.size() > kMaxListed)
            lines.append(QStringLiteral("  ... and %1 more (see the details)").arg(texts.size() - kMaxListed));
    };
    // Adds a heading and every text; an empty list adds nothing, and each later group is set apart
    // by a blank line.
    auto detail = [&details](const QString &heading, const QStringList &texts) {
        if (texts.isEmpty())
            return;
        if (!details.isEmpty())
            details.append(QString());
        details.append(heading);
        for (const QString &text : texts)
            details.append(QStringLiteral("  ") + text);
    };

    if (report.deleted)
        lines.append(QStringLiteral("Deleted the current units, pictures and unit database file."));
    // Refused archives count as tried: 3 opened, 1 failed and 1 refused give "Archives opened: 3
    // of 5".
    const qsizetype tried = report.opened.size() + report.failed.size() + report.refused.size();
    lines.append(QStringLiteral("Archives opened: %1 of %2").arg(report.opened.size()).arg(tried));
    // The reasons of the failed archives: the messages shown and the
    // problems that name one of them, as the archive reader gave them.
    QStringList reasons = messages;
    QStringList problems;
    const QStringList failedArchives = report.failed + report.refused;
    for (const QString &problem : report.problems) {
        // A problem counts as a failure reason when it names a failed or refused archive in native
        // or "/" form; any other problem is listed under Other problems.
        const bool namesFailed = std::any_of(failedArchives.begin(), failedArchives.end(), [&](const QString &path) {
            return problem.contains(QDir::toNativeSeparators(path)) || problem.contains(path);
        });
        (namesFailed ? reasons : problems).append(problem);
    }
    if (!failedArchives.isEmpty()) {
        lines.append(QStringLiteral("Archives that failed: %1").arg(failedArchives.size()));
        listed(reasons);
        detail(QStringLiteral("Archives that failed:"), reasons);
    }
    // One line per archive for its entries that could not be read, however
    // many they are.
    lines.append(unreadableEntriesSummary(report));
    for (const ArchiveFailures &archive : report.unreadable) {
        QStringList texts;
        for (const HpiEntryFailure &failure : archive.entries)
            texts.append(failure.text);
        detail(QStringLiteral("Entries left out of %1:").arg(archive.archive), texts);
    }
    lines.append(QStringLiteral("Files extracted: %1").arg(report.filesExtracted));
    if (report.paletteWritten)
        lines.append(QStringLiteral("Palette: palette.dat made from the game's palette."));
    // Unit counts and pictures appear only when the units were rebuilt; otherwise one line says
    // they were not.
    if (report.unitDataGenerated) {
        lines.append(QStringLiteral("Units: %1").arg(report.units));
        if (!report.unreadableUnitFiles.isEmpty()) {
            lines.append(
                QStringLiteral("Unit files that could not be read: %1").arg(report.unreadableUnitFiles.size()));
            listed(report.unreadableUnitFiles);
            detail(QStringLiteral("Unit files that could not be read:"), report.unreadableUnitFiles);
        }
        lines.append(QStringLiteral("Pictures converted: %1").arg(report.pictures.converted));
        // The pictures that could not be read: their count, then the first
        // ones with their reasons.
        if (!report.pictures.unreadable.isEmpty()) {
            lines.append(unreadablePicturesSummary(report.pictures));
            listed(report.pictures.unreadable);
            detail(QStringLiteral("Pictures that could not be read:"), report.pictures.unreadable);
        }
    } else if (noUnitFileCameOut(report)) {
        lines.append(QStringLiteral("Units: not rebuilt. ") + noUnitFileText());
    } else {
        lines.append(QStringLiteral("Units: not rebuilt"));
    }
    if (!report.unwritten.isEmpty()) {
        lines.append(QStringLiteral("Files that could not be written: %1").arg(report.unwritten.size()));
        listed(report.unwritten);
        detail(QStringLiteral("Files that could not be written:"), report.unwritten);
    }
    if (!problems.isEmpty()) {
        lines.append(QStringLiteral("Other problems: %1").arg(problems.size()));
        listed(problems);
        detail(QStringLiteral("Other problems:"), problems);
    }
    // Lines are joined with newlines; details stays empty when no list had anything in it.
    return { lines.join(QLatin1Char('\n')), details.join(QLatin1Char('\n')) };
}

bool showUnitExtraction(QWidget *parent, const DataFolder &data, const std::function<void()> &restart)
{
    // The dialog lives only for this call, and the result comes from the last run once exec()
    // returns.
    UnitExtractDialog dialog(data, restart, parent);
    dialog.exec();
    return dialog.lastRun().unitDataGenerated;
}

} // namespace Tactiko
