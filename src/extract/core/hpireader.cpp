// SPDX-License-Identifier: GPL-3.0-or-later
#include "hpireader.h"

#include "common/savefile.h"

#include <QDir>
#include <QFileInfo>

namespace Tactiko {

namespace {

    // The title of the message box that extractEntry() shows for a folder entry.
    const QString kProgramTitle = QStringLiteral("Total Annihilation Tactiko");

} // namespace

HpiReader::HpiReader(const DataFolder &data, HpiReaderWindow window)
    : m_data(data)
    , m_window(std::move(window))
{ }

void HpiReader::report(const QString &text) const
{
    if (m_window.reportProblem)
        m_window.reportProblem(text);
}

void HpiReader::entryFailed(const HpiEntryFailure &failure) const
{
    if (m_window.entryFailed)
        m_window.entryFailed(failure);
    else
        report(failure.text);
}

bool HpiReader::open(const QString &archivePath)
{
    if (m_window.processEvents)
        m_window.processEvents();
    // Callers close before they open; should one not, the old archive is
    // closed rather than kept.
    QString error;
    if (!m_archive.open(archivePath, &error)) {
        if (m_window.showMessage)
            m_window.showMessage(QStringLiteral("Error opening ") + archivePath, QStringLiteral("Error"));
        if (m_window.archiveOpened)
            m_window.archiveOpened(false);
        report(error);
        return false;
    }
    if (m_window.archiveOpened)
        m_window.archiveOpened(true);
    // Entries left out while the directory was read are told one by one
    // when the window takes them, else summed up with the case warnings.
    if (m_window.entryFailed) {
        // Here only the archive's general warnings go to reportProblem; refusals are told one
        // entry at a time, and only for entries that isSelected() would have extracted.
        for (const QString &warning : m_archive.warnings())
            report(warning);
        for (const HpiRefusal &refusal : m_archive.refusedEntries()) {
            if (isSelected(refusal.path))
                entryFailed({ refusal.path, refusal.text, refusal.fault });
        }
    } else {
        // Without entryFailed, every refusal text and warning is reported, one text each.
        for (const QString &warning : m_archive.refusals() + m_archive.warnings())
            report(warning);
    }
    // Built anew on each successful open and rooted at the data folder; extractEntry() refuses any
    // index while it is empty.
    m_destination.emplace(m_data.root(), QStringList { QStringLiteral("units"), QStringLiteral("unitpics") });
    return true;
}

int HpiReader::extractSelected()
{
    // With nothing listed the progress bar's range would be empty: there is
    // nothing to do either.
    const QList<HpiEntry> &entries = m_archive.entries();
    // An empty list would also make the progress range 0 to -1.
    if (entries.isEmpty())
        return 0;
    if (m_window.setProgressRange)
        m_window.setProgressRange(0, int(entries.size()) - 1);
    // The files of one run reach the disk together, at the end: a sync per
    // file would cost more than the extraction itself.
    m_inRun = true;
    int extracted = 0;
    // entries refers to the archive's own list, so it is re-read on each pass. processEvents() may
    // run a window handler that closes the archive and empties it, hence the size check just
    // after.
    for (int i = 0; i < entries.size(); ++i) {
        if (m_window.processEvents)
            m_window.processEvents();
        if (i >= entries.size()) // the archive was closed meanwhile
            break;
        if (!isSelected(entries[i].path))
            continue;
        // extractEntry() reports its own failures, so one bad entry does not end the run.
        if (extractEntry(i))
            ++extracted;
        if (m_window.setProgressValue)
            m_window.setProgressValue(i);
    }
    m_inRun = false;
    // The single flush is skipped when nothing was written.
    if (extracted > 0 && !syncFileSystem(m_data.root()))
        report(QStringLiteral("Cannot flush the extracted files to the disk under \"%1\".")
                   .arg(QDir::toNativeSeparators(m_data.root())));
    if (m_window.setProgressValue)
        m_window.setProgressValue(0);
    return extracted;
}

bool HpiReader::extractEntry(int index)
{
    // A negative index is refused without any report.
    if (index < 0)
        return false;
    // An empty m_destination means no archive has been opened since the last close.
    if (index >= m_archive.entries().size() || !m_destination) {
        report(QStringLiteral("There is no listed entry number %1.").arg(index));
        return false;
    }
    const HpiEntry &entry = m_archive.entries()[index];
    if (entry.folder) {
        if (m_window.showMessage)
            m_window.showMessage(QStringLiteral("That's a directory, not a file"), kProgramTitle);
        return false;
    }
    QString error;
    // A path that map() cannot place is told as HpiFault::UnsafeName, with its reason in the text.
    const std::optional<QString> destination = m_destination->map(entry.path, &error);
    if (!destination) {
        entryFailed({ entry.path,
            QStringLiteral("Cannot extract \"%1\" from the archive \"%2\": %3")
                .arg(entry.path, QDir::toNativeSeparators(m_archive.path()), error),
            HpiFault::UnsafeName });
        return false;
    }
    if (!ensureFolder(QFileInfo(*destination).absolutePath(), &error)) {
        entryFailed({ entry.path, error, HpiFault::Unwritable });
        return false;
    }
    HpiFault fault = HpiFault::None;
    // The file is synced by itself only outside a run, because extractSelected() flushes
    // everything once at its end.
    if (!m_archive.extractToFile(index, *destination, &error, !m_inRun, &fault)) {
        entryFailed({ entry.path, error, fault });
        return false;
    }
    return true;
}

void HpiReader::close()
{
    if (!m_archive.isOpen())
        return;
    m_archive.close();
    m_destination.reset();
}

std::optional<QByteArray> HpiReader::readEntry(const QString &name, QString *error) const
{
    const qsizetype index = m_archive.indexOf(name);
    if (index < 0) {
        if (error)
            *error = QStringLiteral("Cannot extract \"%1\" from the archive \"%2\": there is no such entry")
                         .arg(name, QDir::toNativeSeparators(m_archive.path()));
        return std::nullopt;
    }
    // 16 << 20 caps the entry read into memory at 16 MiB.
    return m_archive.read(index, 16 << 20, error);
}

qint64 HpiReader::selectedBytes() const
{
    qint64 total = 0;
    for (const HpiEntry &entry : m_archive.entries()) {
        // Folders are skipped, and the sizes are summed in 64 bits.
        if (!entry.folder && isSelected(entry.path))
            total += entry.size;
    }
    return total;
}

bool HpiReader::isSelected(const QString &name)
{
    // A ".fbi" name is taken from any folder. For ".pcx" the prefix test covers the whole path:
    // "unitpics\armcom.pcx" is taken, while "bitmaps\x.pcx" and "palettes\x.pcx" are not.
    if (name.endsWith(QLatin1String(".fbi"), Qt::CaseInsensitive))
        return true;
    return name.endsWith(QLatin1String(".pcx"), Qt::CaseInsensitive)
        && !name.startsWith(QLatin1String("bit"), Qt::CaseInsensitive)
        && !name.startsWith(QLatin1String("palettes\\"), Qt::CaseInsensitive);
}

} // namespace Tactiko
