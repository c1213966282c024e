// SPDX-License-Identifier: GPL-3.0-or-later
#include "filenames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace Tactiko {

QString resolveNoCase(const QString &folder, const QString &name)
{
    // An exact match is checked first, so the folder is listed only when the exact spelling is
    // missing.
    const QString exact = folder + QLatin1Char('/') + name;
    if (QFileInfo::exists(exact))
        return exact;
    const QStringList entries
        = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // The first case-insensitive match in the listing's order wins; a missing folder lists
    // nothing.
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return folder + QLatin1Char('/') + entry;
    }
    // With no match the path keeps the spelling asked for, so a new file or folder is made under
    // that name.
    return exact;
}

// Every spelling is returned, so a caller can see when, for example, both "Units" and "units"
// exist.
QStringList spellingsNoCase(const QString &folder, const QString &name)
{
    QStringList found;
    const QStringList entries
        = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            found.append(folder + QLatin1Char('/') + entry);
    }
    return found;
}

QString resolvePathNoCase(const QString &folder, const QString &relativePath)
{
    QString current = folder;
    // Backslashes count as separators and empty parts are skipped, so "units\\armcom.fbi",
    // "/units/armcom.fbi" and "units//armcom.fbi" resolve alike.
    const QStringList parts = QString(relativePath)
                                  .replace(QLatin1Char('\\'), QLatin1Char('/'))
                                  .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts)
        current = resolveNoCase(current, part);
    return current;
}

bool endsWithNoCase(const QString &name, const QString &suffix)
{
    return name.endsWith(suffix, Qt::CaseInsensitive);
}

QString unsafeNameReason(const QString &name)
{
    // An empty result means the name is accepted; the first problem found is reported, and "\t"
    // gives the control character 0x09.
    if (name.isEmpty())
        return QStringLiteral("an empty name");
    if (name == QLatin1String(".") || name == QLatin1String(".."))
        return QStringLiteral("the name \"%1\" points at a folder, not into one").arg(name);
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\'))
            return QStringLiteral("a folder separator inside the name \"%1\"").arg(name);
        if (c == QLatin1Char(':'))
            return QStringLiteral("a drive letter or ':' in the name \"%1\"").arg(name);
        if (c.unicode() < 0x20 || c.unicode() == 0x7F)
            return QStringLiteral("a control character (0x%1) in the name").arg(c.unicode(), 2, 16, QLatin1Char('0'));
    }
    return QString();
}

#ifdef Q_OS_UNIX
namespace {

    /// `name` with each byte outside a valid UTF-8 sequence written as "\xE9".
    QString escapedName(const QByteArray &name)
    {
        QString shown;
        qsizetype i = 0;
        while (i < name.size()) {
            const auto lead = uchar(name[i]);
            // The lead byte gives the sequence length: 0xxxxxxx is 1 byte, 110xxxxx is 2, 1110xxxx
            // is 3, 11110xxx is 4; any other lead gives 0 and is escaped.
            const int length = lead < 0x80 ? 1
                : (lead >> 5) == 0x6       ? 2
                : (lead >> 4) == 0xE       ? 3
                : (lead >> 3) == 0x1E      ? 4
                                           : 0;
            if (length > 0 && i + length <= name.size()) {
                const QByteArray sequence = name.mid(i, length);
                const QString decoded = QString::fromUtf8(sequence);
                // A byte sequence that does not survive decoding and re-encoding unchanged is
                // invalid; a lone 0xE9 followed by ASCII is shown as "\xE9", and the scan resumes
                // at the next byte.
                if (decoded.toUtf8() == sequence) {
                    shown += decoded;
                    i += length;
                    continue;
                }
            }
            shown
                += QStringLiteral("\\x%1").arg(QString::number(lead, 16).toUpper().rightJustified(2, QLatin1Char('0')));
            ++i;
        }
        return shown;
    }

} // namespace
#endif

QStringList undecodableFileNames(const QString &folder)
{
    QStringList names;
#ifdef Q_OS_UNIX
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return names;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        // Names that survive a UTF-8 round trip, including "." and "..", are not reported.
        if (QString::fromUtf8(name).toUtf8() == name)
            continue; // valid: listed and opened as usual
        struct stat info;
        // A flag of 0 follows symbolic links, so a link to a folder is skipped too; an entry that
        // cannot be examined is reported.
        if (::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode))
            continue;
        names.append(escapedName(name));
    }
    ::closedir(dir);
    names.sort();
#else
    // On other systems the list is empty.
    Q_UNUSED(folder);
#endif
    return names;
}

NoCaseDestination::NoCaseDestination(const QString &root, const QStringList &ownFolders)
    : m_root(root)
    , m_ownFolders(ownFolders)
{ }

std::optional<QString> NoCaseDestination::map(const QString &relativePath, QString *reason)
{
    // Empty parts are kept, so that a leading, doubled or trailing separator is
    // refused rather than quietly read as something else.
    const QStringList parts
        = QString(relativePath).replace(QLatin1Char('\\'), QLatin1Char('/')).split(QLatin1Char('/'));
    // Every part is checked before the disk is touched, so a refused path creates or lists
    // nothing.
    for (const QString &part : parts) {
        const QString why = unsafeNameReason(part);
        if (!why.isEmpty()) {
            if (reason)
                *reason = why;
            return std::nullopt;
        }
    }
    if (m_root.isEmpty()) {
        // Joined onto nothing, the path would start at the file system's root.
        if (reason)
            *reason = QStringLiteral("there is no destination folder");
        return std::nullopt;
    }
    QString current = m_root;
    for (qsizetype i = 0; i < parts.size(); ++i)
        current += QLatin1Char('/') + spellingIn(current, parts[i], i == 0);
    return current;
}

QString NoCaseDestination::spellingIn(const QString &folder, const QString &name, bool atRoot)
{
    // Each folder is listed once and kept for the lifetime of this object; entries that appear on
    // disk after that are not seen, apart from the names this object hands out itself.
    auto listing = m_listings.find(folder);
    if (listing == m_listings.end()) {
        QHash<QString, QString> names;
        const QStringList entries
            = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &entry : entries)
            names.insert(entry.toCaseFolded(), entry);
        // Every key matches its spelling without regard to case; when the disk
        // holds several spellings of one name, the one asked for exactly wins.
        for (const QString &entry : entries)
            names.insert(entry, entry);
        listing = m_listings.insert(folder, names);
    }
    if (const auto exact = listing->constFind(name); exact != listing->constEnd())
        return exact.value();
    const QString folded = name.toCaseFolded();
    if (const auto match = listing->constFind(folded); match != listing->constEnd())
        return match.value();
    QString spelling = name;
    // A name missing from the disk takes the spelling of a matching own folder at the top level;
    // with ownFolders ["units"], "UNITS" becomes "units", and the last match wins.
    if (atRoot) {
        for (const QString &own : std::as_const(m_ownFolders)) {
            if (own.compare(name, Qt::CaseInsensitive) == 0)
                spelling = own;
        }
    }
    // The spelling handed out is stored under the folded key, so asking for "Foo.txt" and then
    // "FOO.TXT" gives "Foo.txt" both times.
    listing->insert(folded, spelling);
    return spelling;
}

} // namespace Tactiko
