// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Tactiko {

/// How a unit moves, taken from its unit file by the first rule that holds:
/// structure ("BMcode" 0), air ("CanFly" 1), hover ("CanHover" 1), sea
/// ("Floater" 1 or "MinWaterDepth" above 0), else land.
enum class UnitDomain { Structure, Air, Hover, Sea, Land };

/// The lower-case word of a domain: "structure", "air", "hover", "sea", "land".
QString domainName(UnitDomain domain);

/// What a unit costs and does, as its unit file says. A number that is
/// missing or not a number is unknown (no value), never 0.
struct UnitFacts
{
    std::optional<double> BuildCostMetal;
    std::optional<double> BuildCostEnergy;
    std::optional<double> BuildTime;
    std::optional<double> MaxDamage;
    std::optional<double> WorkerTime;
    bool Builder = false;
    bool Commander = false; // TEDClass COMMANDER or "Commander" 1
    QStringList Weapons; // Weapon1, Weapon2, Weapon3; "" when absent (always 3 entries)
    QStringList Category; // the words of "Category", in order
    UnitDomain Domain = UnitDomain::Land;

    /// The non-empty weapon names, in order.
    QStringList weaponNames() const;

    bool operator==(const UnitFacts &) const = default;
};

/// Reads the facts of the unit file's "UnitInfo" section from its bytes, by
/// the unit files' INI rules (keys without regard to case, the value up to its
/// ";" with a trailing comment dropped, the first key counts).
UnitFacts unitFactsFromBytes(const QByteArray &bytes);

/// Reads a unit file's facts. A file that cannot be read (missing, not a
/// regular file, too large, not 8-bit text) gives false, a text naming the
/// file and the reason, and facts with every number unknown.
bool readUnitFacts(const QString &fbiPath, UnitFacts *facts, QString *error = nullptr);

/// Facts of many unit files, kept by path with each file's size and
/// modification time, so that a file is read again only when it changed. The
/// cache can be saved to and loaded from a file, so that a new start of the
/// program need not read every unit file again.
class UnitFactsCache
{
public:
    /// The facts of a unit file, from the cache when the file's size and
    /// modification time are unchanged, else read (and kept). An unreadable
    /// file gives facts with every number unknown and is not kept.
    UnitFacts facts(const QString &fbiPath);

    /// Facts of all `paths`, in order ("" paths give default facts).
    QList<UnitFacts> factsOf(const QStringList &paths);

    /// Loads a saved cache; a missing or unreadable file leaves it empty.
    bool load(const QString &cachePath);
    /// Saves the cache, keeping only the files met since it was loaded.
    bool save(const QString &cachePath, QString *error = nullptr) const;

    qsizetype size() const { return m_entries.size(); }
    /// How many files were read from disk rather than taken from the cache.
    int filesRead() const { return m_filesRead; }

private:
    struct Entry
    {
        qint64 size = 0;
        qint64 mtime = 0;
        UnitFacts facts;
        bool used = false;
    };
    QHash<QString, Entry> m_entries;
    int m_filesRead = 0;
};

} // namespace Tactiko
