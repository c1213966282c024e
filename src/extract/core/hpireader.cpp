// SPDX-License-Identifier: GPL-3.0-or-later
#include "hpireader.h"

#include "common/savefile.h"

#include <QDir>
#include <QFileInfo>

namespace Tactiko {

namespace {

    const QString ProgramTitle = QStringLiteral("Total Annihilation Tactiko");

} // namespace

HpiReader::HpiReader(const DataFolder &data, HpiReaderWindow window)
    : m_data(data)
    , m_window(std::move(window))
{ }

HpiReader::~HpiReader()
{
    CloseHPIFile();
}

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

bool HpiReader::OpenHPI(const QString &HPIName)
{
    if (m_window.processEvents)
        m_window.processEvents();
    // Callers close before they open; should one not, the old handle is
    // released rather than lost. The list is left alone either way.
    if (m_archiveHandle != 0)
        HPIClose(m_archiveHandle);
    QString error;
    QStringList warnings;
    QList<HpiRefusal> refused;
    m_archiveHandle = HPIOpen(HPIName, &error, &warnings, m_window.entryFailed ? &refused : nullptr);
    if (m_archiveHandle == 0) {
        if (m_window.showMessage)
            m_window.showMessage(QStringLiteral("Error opening ") + HPIName, QStringLiteral("Error"));
        if (m_window.setCheck1)
            m_window.setCheck1(true);
        report(error);
        return false;
    }
    if (m_window.setCheck1)
        m_window.setCheck1(false);
    for (const QString &warning : std::as_const(warnings))
        report(warning);
    for (const HpiRefusal &refusal : std::as_const(refused)) {
        if (isSelected(refusal.path))
            entryFailed({ refusal.path, refusal.text, refusal.fault });
    }
    m_archiveName = HPIName;
    m_destination.emplace(m_data.root(), QStringList { QStringLiteral("units"), QStringLiteral("unitpics") });
    FillList();
    return true;
}

void HpiReader::FillList()
{
    quint32 position = 0;
    for (;;) {
        HpiNameBuffer buffer;
        buffer.fill(' ');
        qint32 type = 0;
        qint32 size = 0;
        position = HPIGetFiles(m_archiveHandle, position, buffer, type, size);
        if (position == 0)
            return;
        m_hpiList.append({ TrimAtNull(QString::fromLatin1(buffer.data(), qsizetype(buffer.size()))), type });
        m_sizes.append(type == 0 ? quint32(size) : 0);
    }
}

int HpiReader::ExtractAIINfo()
{
    // With nothing listed the progress bar's range would be empty: there is
    // nothing to do either.
    if (m_hpiList.isEmpty())
        return 0;
    if (m_window.setProgressRange)
        m_window.setProgressRange(0, int(m_hpiList.size()) - 1);
    // The files of one run reach the disk together, at the end: a sync per
    // file would cost more than the extraction itself.
    m_inRun = true;
    int extracted = 0;
    for (int i = 0; i < m_hpiList.size(); ++i) {
        if (m_window.processEvents)
            m_window.processEvents();
        if (i >= m_hpiList.size()) // the archive was closed meanwhile
            break;
        if (!isSelected(m_hpiList[i].name))
            continue;
        if (Extract(i))
            ++extracted;
        if (m_window.setProgressValue)
            m_window.setProgressValue(i);
    }
    m_inRun = false;
    if (extracted > 0 && !syncFileSystem(m_data.root()))
        report(QStringLiteral("Cannot flush the extracted files to the disk under \"%1\".")
                   .arg(QDir::toNativeSeparators(m_data.root())));
    if (m_window.setProgressValue)
        m_window.setProgressValue(0);
    return extracted;
}

bool HpiReader::Extract(int FileNo)
{
    if (FileNo < 0)
        return false;
    if (FileNo >= m_hpiList.size() || !m_destination) {
        report(QStringLiteral("There is no listed entry number %1.").arg(FileNo));
        return false;
    }
    const HpiListEntry &entry = m_hpiList[FileNo];
    if (entry.itemData != 0) {
        if (m_window.showMessage)
            m_window.showMessage(QStringLiteral("That's a directory, not a file"), ProgramTitle);
        return false;
    }
    QString error;
    const std::optional<QString> destination = m_destination->map(entry.name, &error);
    if (!destination) {
        entryFailed({ entry.name,
            QStringLiteral("Cannot extract \"%1\" from the archive \"%2\": %3")
                .arg(entry.name, QDir::toNativeSeparators(m_archiveName), error),
            HpiFault::UnsafeName });
        return false;
    }
    if (!ensureFolder(QFileInfo(*destination).absolutePath(), &error)) {
        entryFailed({ entry.name, error, HpiFault::Unwritable });
        return false;
    }
    HpiFault fault = HpiFault::None;
    if (!HPIExtractFile(m_archiveHandle, entry.name, *destination, &error, !m_inRun, &fault)) {
        entryFailed({ entry.name, error, fault });
        return false;
    }
    return true;
}

void HpiReader::CloseHPIFile()
{
    if (m_archiveHandle == 0)
        return;
    HPIClose(m_archiveHandle);
    m_hpiList.clear();
    m_sizes.clear();
    m_destination.reset();
    m_archiveHandle = 0;
}

std::optional<QByteArray> HpiReader::ReadEntry(const QString &name, QString *error) const
{
    return HPIReadFile(m_archiveHandle, name, 16 << 20, error);
}

qint64 HpiReader::selectedBytes() const
{
    qint64 total = 0;
    for (qsizetype i = 0; i < m_hpiList.size(); ++i) {
        if (m_hpiList[i].itemData == 0 && isSelected(m_hpiList[i].name))
            total += m_sizes.value(i);
    }
    return total;
}

bool HpiReader::isSelected(const QString &name)
{
    if (name.endsWith(QLatin1String(".fbi"), Qt::CaseInsensitive))
        return true;
    return name.endsWith(QLatin1String(".pcx"), Qt::CaseInsensitive)
        && !name.startsWith(QLatin1String("bit"), Qt::CaseInsensitive)
        && !name.startsWith(QLatin1String("palettes\\"), Qt::CaseInsensitive);
}

} // namespace Tactiko
