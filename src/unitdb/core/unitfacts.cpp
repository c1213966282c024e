// SPDX-License-Identifier: GPL-3.0-or-later
#include "unitfacts.h"

#include "common/savefile.h"
#include "common/textfile.h"
#include "inifile.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace Tactiko {

namespace {

    // Both helpers below read only this section; the header promises that a key is found whatever
    // its letter case, and the first of duplicate keys counts.
    const QString kSection = QStringLiteral("UnitInfo");

    // The value of a key up to its ";", without blanks.
    QString plainValue(const IniDocument &doc, const char *key)
    {
        QString v = doc.value(kSection, QString::fromLatin1(key));
        // Cuts at the first ";" so that "450; metal" reads as "450"; a value without ";" is kept
        // whole and only trimmed.
        const qsizetype semicolon = v.indexOf(QLatin1Char(';'));
        if (semicolon >= 0)
            v.truncate(semicolon);
        return v.trimmed();
    }

    std::optional<double> number(const IniDocument &doc, const char *key)
    {
        bool ok = false;
        // A missing key, an empty value or text gives no number; an infinite or NaN result is
        // dropped too, so a fact is either a finite number or unknown, never 0.
        const double d = plainValue(doc, key).toDouble(&ok);
        if (!ok || !std::isfinite(d))
            return std::nullopt;
        return d;
    }

    bool isNumber(const IniDocument &doc, const char *key, double expected)
    {
        const std::optional<double> d = number(doc, key);
        // Exact compare after parsing, so "1", " 1.0 " and "1;" all match 1, while a missing key
        // matches nothing, not even 0.
        return d && *d == expected;
    }

    // A file's size and modification time (nanoseconds where the system gives
// them); false for a missing file. One system call: the cache checks 20,000
// files at a start.
bool fileStamp(const QString &path, qint64 *size, qint64 *mtime)
{
#ifdef Q_OS_UNIX
    // One stat call gives both size and time. The time is in nanoseconds here, e.g. 10 s and 5 ns
    // give 10000000005, but in milliseconds on the other branch.
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return false;
    *size = st.st_size;
    *mtime = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
#else
    const QFileInfo info(path);
    if (!info.exists())
        return false;
    *size = info.size();
    *mtime = info.lastModified().toMSecsSinceEpoch();
#endif
    return true;
}

// First value of a saved cache; load rejects any file whose first quint32 differs.
constexpr quint32 kCacheMagic = 0x54554631; // "TUF1"

    QDataStream &operator<<(QDataStream &s, const std::optional<double> &v)
    {
        // Always writes a presence flag and then a double (0.0 when unknown), so every entry has
        // the same layout; operator>> reads the same pair back.
        return s << bool(v) << v.value_or(0.0);
    }

    QDataStream &operator>>(QDataStream &s, std::optional<double> &v)
    {
        bool has = false;
        double d = 0;
        s >> has >> d;
        v = has ? std::optional<double>(d) : std::nullopt;
        return s;
    }

} // namespace

// Land leaves the switch and falls to the final return, so "land" is also the answer for any value
// the switch does not list.
QString domainName(UnitDomain domain)
{
    switch (domain) {
    case UnitDomain::Structure:
        return QStringLiteral("structure");
    case UnitDomain::Air:
        return QStringLiteral("air");
    case UnitDomain::Hover:
        return QStringLiteral("hover");
    case UnitDomain::Sea:
        return QStringLiteral("sea");
    case UnitDomain::Land:
        break;
    }
    return QStringLiteral("land");
}

QStringList UnitFacts::weaponNames() const
{
    QStringList names;
    for (const QString &w : Weapons) {
        if (!w.isEmpty())
            names.append(w);
    }
    return names;
}

UnitFacts unitFactsFromBytes(const QByteArray &bytes)
{
    const IniDocument doc = IniDocument::fromBytes(bytes, IniDocument::Dialect::UnitFile);
    UnitFacts f;
    f.BuildCostMetal = number(doc, "BuildCostMetal");
    f.BuildCostEnergy = number(doc, "BuildCostEnergy");
    f.BuildTime = number(doc, "BuildTime");
    f.MaxDamage = number(doc, "MaxDamage");
    f.WorkerTime = number(doc, "WorkerTime");
    const std::optional<double> builder = number(doc, "Builder");
    // Any nonzero number makes a builder; "0", text and a missing key do not.
    f.Builder = builder && *builder != 0;
    f.Commander = plainValue(doc, "TEDClass").compare(QLatin1String("COMMANDER"), Qt::CaseInsensitive) == 0
        || isNumber(doc, "Commander", 1);
    f.Weapons = { plainValue(doc, "Weapon1"), plainValue(doc, "Weapon2"), plainValue(doc, "Weapon3") };
    // Splits on spaces and then trims, so a word such as "\t" becomes empty and is dropped by
    // removeAll; "ARM  TANK\t" gives ["ARM", "TANK"].
    f.Category = plainValue(doc, "Category").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString &word : f.Category)
        word = word.trimmed();
    f.Category.removeAll(QString());

    const std::optional<double> waterDepth = number(doc, "MinWaterDepth");
    // The first rule that holds wins: a unit with BMcode 0 and CanFly 1 is a structure. A
    // MinWaterDepth of 0 or below does not make it sea.
    if (isNumber(doc, "BMcode", 0))
        f.Domain = UnitDomain::Structure;
    else if (isNumber(doc, "CanFly", 1))
        f.Domain = UnitDomain::Air;
    else if (isNumber(doc, "CanHover", 1))
        f.Domain = UnitDomain::Hover;
    else if (isNumber(doc, "Floater", 1) || (waterDepth && *waterDepth > 0))
        f.Domain = UnitDomain::Sea;
    else
        f.Domain = UnitDomain::Land;
    return f;
}

bool readUnitFacts(const QString &fbiPath, UnitFacts *facts, QString *error)
{
    *facts = UnitFacts();
    // Keeps the three-entry shape even when the read below fails.
    facts->Weapons = { QString(), QString(), QString() };
    QByteArray bytes;
    if (!readFileBytes(fbiPath, &bytes, error, MaxIniFileBytes))
        return false;
    // Bytes that are not 8-bit text are refused with the reason; facts stay all unknown.
    const QString notText = notEightBitTextReason(bytes);
    if (!notText.isEmpty()) {
        if (error)
            *error = QStringLiteral("Cannot read \"%1\": %2.").arg(QDir::toNativeSeparators(fbiPath), notText);
        return false;
    }
    *facts = unitFactsFromBytes(bytes);
    return true;
}

UnitFacts UnitFactsCache::facts(const QString &fbiPath)
{
    UnitFacts f;
    f.Weapons = { QString(), QString(), QString() };
    if (fbiPath.isEmpty())
        return f;
    qint64 size = -1, mtime = 0;
    // The result is ignored: a missing file leaves size at -1, so it never matches a cached entry
    // stored for an existing file.
    fileStamp(fbiPath, &size, &mtime);
    auto it = m_entries.find(fbiPath);
    if (it != m_entries.end() && it->size == size && it->mtime == mtime) {
        // Marks the entry as met, so save keeps it.
        it->used = true;
        return it->facts;
    }
    ++m_filesRead;
    if (!readUnitFacts(fbiPath, &f)) {
        // Drops any old entry, so an unreadable file is neither served from the cache later nor
        // saved.
        m_entries.remove(fbiPath);
        return f;
    }
    m_entries.insert(fbiPath, Entry { size, mtime, f, true });
    return f;
}

QList<UnitFacts> UnitFactsCache::factsOf(const QStringList &paths)
{
    QList<UnitFacts> list;
    list.reserve(paths.size());
    for (const QString &p : paths)
        list.append(facts(p));
    return list;
}

bool UnitFactsCache::load(const QString &cachePath)
{
    // Cleared first, so every failing return below leaves the cache empty.
    m_entries.clear();
    QByteArray bytes;
    if (!readFileBytes(cachePath, &bytes, nullptr, MaxAiFileBytes))
        return false;
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_6_0);
    quint32 magic = 0;
    qint32 count = 0;
    in >> magic >> count;
    if (magic != kCacheMagic || count < 0)
        return false;
    for (qint32 i = 0; i < count && in.status() == QDataStream::Ok; ++i) {
        QString path;
        Entry e;
        qint32 domain = 0;
        in >> path >> e.size >> e.mtime >> e.facts.BuildCostMetal >> e.facts.BuildCostEnergy >> e.facts.BuildTime
            >> e.facts.MaxDamage >> e.facts.WorkerTime >> e.facts.Builder >> e.facts.Commander >> e.facts.Weapons
            >> e.facts.Category >> domain;
        // A bad domain or weapon count stops reading; entries read so far stay, and load still
        // returns true when the stream itself had no error.
        if (domain < 0 || domain > int(UnitDomain::Land) || e.facts.Weapons.size() != 3)
            break;
        e.facts.Domain = UnitDomain(domain);
        // Inserted only when the whole record was read.
        if (in.status() == QDataStream::Ok)
            m_entries.insert(path, e);
    }
    // A truncated or corrupt stream discards everything, even entries read before the error.
    if (in.status() != QDataStream::Ok) {
        m_entries.clear();
        return false;
    }
    return true;
}

bool UnitFactsCache::save(const QString &cachePath, QString *error) const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_0);
    qint32 count = 0;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it)
        count += it->used ? 1 : 0;
    out << kCacheMagic << count;
    for (auto it = m_entries.cbegin(); it != m_entries.cend(); ++it) {
        if (!it->used)
            continue;
        const UnitFacts &f = it->facts;
        // Field order must match the order load reads them in; adding a field to one side alone
        // misreads every later entry.
        out << it.key() << it->size << it->mtime << f.BuildCostMetal << f.BuildCostEnergy << f.BuildTime << f.MaxDamage
            << f.WorkerTime << f.Builder << f.Commander << f.Weapons << f.Category << qint32(f.Domain);
    }
    return saveFileAtomically(cachePath, bytes, error, false);
}

} // namespace Tactiko
