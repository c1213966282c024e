// SPDX-License-Identifier: GPL-3.0-or-later
#include "profilediff.h"

#include "aiscript/core/aiscriptwriter.h"
#include "aiscript/core/gamecheck.h"
#include "common/numbertext.h"
#include "common/textfile.h"
#include "unitdb/core/categories.h"
#include "unitdb/core/inifile.h"
#include "unitdb/core/races.h"
#include "unitdb/core/storedvalues.h"
#include "unitdb/core/unittable.h"

#include <QDir>
#include <QHash>
#include <QSet>

namespace Tactiko {

namespace {

    // Names match without case, so "info" or "AIPROPERTIES" are also treated as settings sections
    // and not units.
    bool isSettingsSection(const QString &name)
    {
        for (const char *s : { "Info", "AIProperties", "AdvancedWeights" }) {
            if (name.compare(QLatin1String(s), Qt::CaseInsensitive) == 0)
                return true;
        }
        return false;
    }

    QString orDefault(const QString &value, const char *fallback)
    {
        // The value is trimmed before the default is chosen: "  " gives the fallback, and " 7 "
        // gives "7".
        const QString v = value.trimmed();
        return v.isEmpty() ? QString::fromLatin1(fallback) : v;
    }

    // The weight as the AI file writes it; a text that is no number stays as stored.
    QString weightText(const QString &stored)
    {
        bool ok = false;
        const double tenths = stored.toDouble(&ok);
        // Stored weights are tenths: "55" becomes 5.5 and is written "5.5"; a text such as "abc"
        // is returned unchanged.
        return ok ? shortestDecimal(tenths * 0.1) : stored;
    }

} // namespace

ProfileSide storedValuesOf(const QByteArray &unitDatabase)
{
    const IniDocument doc = IniDocument::fromBytes(unitDatabase, IniDocument::Dialect::OwnFile);
    ProfileSide side;
    // The keys are lower-cased names, so for "[Tank]" followed by "[TANK]" only the first section
    // becomes a unit.
    QHash<QString, bool> seen;
    for (const QString &section : doc.sectionNames()) {
        if (isSettingsSection(section) || seen.contains(section.toLower()))
            continue;
        seen.insert(section.toLower(), true);
        StoredUnitValues u;
        // The closing ";" is dropped, so "Tank;" is listed as "Tank", the name the diff matches
        // on.
        u.unit = section.endsWith(QLatin1Char(';')) ? section.chopped(1) : section;
        u.weight = weightText(orDefault(doc.value(section, u"Weight"), "0"));
        u.limit = orDefault(doc.value(section, u"Limit"), "0");
        // BuildMe and IncludeMe default to "1", as for a new unit; weight and limit default to
        // "0".
        u.buildMe = orDefault(doc.value(section, u"BuildMe"), "1");
        u.includeMe = orDefault(doc.value(section, u"IncludeMe"), "1");
        side.units.append(u);
    }
    return side;
}

namespace {

    // Reads the unit database file of a side. A file named by the user or
    // kept as a profile must read as one, as a profile import requires
    // (random bytes, UTF-16 text are refused); the working file "current" is
    // the program's own, which may hold no unit yet, and must be 8-bit text.
    bool readSideBytes(const CompareSource &source, QByteArray *bytes, QString *error)
    {
        // A side whose name gave no file fails with that problem, before anything is read.
        if (!source.problem.isEmpty()) {
            if (error)
                *error = source.problem;
            return false;
        }
        // The read is capped at MaxIniFileBytes.
        if (!readFileBytes(source.path, bytes, error, MaxIniFileBytes))
            return false;
        QString why = notEightBitTextReason(*bytes);
        // Every side must be 8-bit text, but only a file other than the working file must also
        // pass the unit-database check, so an empty "current" is accepted.
        if (why.isEmpty() && !source.workingFile)
            why = notUnitDatabaseReason(*bytes);
        if (why.isEmpty())
            return true;
        if (error)
            *error = QStringLiteral("Cannot compare \"%1\": it is not a profile file: %2.")
                         .arg(QDir::toNativeSeparators(source.path), why);
        return false;
    }

} // namespace

bool readProfileSide(const CompareSource &source, ProfileSide *side, QString *error)
{
    QByteArray bytes;
    if (!readSideBytes(source, &bytes, error))
        return false;
    *side = storedValuesOf(bytes);
    // The label is set here because storedValuesOf returns a side without one.
    side->label = source.label;
    return true;
}

namespace {

    // The differences of two lists of units matched by name without regard to
    // case: `compare` adds those of a unit found on both sides; a unit on one
    // side only is listed as "Present". Units in the order of the left side,
    // then those only on the right.
    template <typename Unit, typename Compare>
    QList<ProfileDifference> diffByUnit(const QList<Unit> &left, const QList<Unit> &right, Compare compare)
    {
        // With a name repeated on the right, insert keeps the last position, so left units are
        // compared against the last of the repeats.
        QHash<QString, qsizetype> rightIndex;
        for (qsizetype i = 0; i < right.size(); ++i)
            rightIndex.insert(right[i].unit.toLower(), i);
        // The left names are kept so that the second pass can find the units present only on the
        // right.
        QSet<QString> leftNames;
        QList<ProfileDifference> out;
        const QString yes = QStringLiteral("yes");
        const QString no = QStringLiteral("no");
        for (const Unit &l : left) {
            leftNames.insert(l.unit.toLower());
            const auto found = rightIndex.constFind(l.unit.toLower());
            if (found == rightIndex.constEnd())
                out.append({ l.unit, QStringLiteral("Present"), yes, no });
            else
                compare(l, right[found.value()], out);
        }
        // The second pass keeps the right side's order for units it adds.
        for (const Unit &r : right) {
            if (!leftNames.contains(r.unit.toLower()))
                out.append({ r.unit, QStringLiteral("Present"), no, yes });
        }
        return out;
    }

} // namespace

QList<ProfileDifference> diffProfileSides(const ProfileSide &left, const ProfileSide &right)
{
    return diffByUnit(left.units, right.units,
        [](const StoredUnitValues &l, const StoredUnitValues &r, QList<ProfileDifference> &out) {
            // The fields are compared as text, in this order; "5.5" against "6" on Weight adds {
            // unit, "Weight", "5.5", "6" }, while "1" against "01" also counts as a difference.
            const std::pair<const char *, QString StoredUnitValues::*> fields[] = {
                { "Weight", &StoredUnitValues::weight },
                { "Limit", &StoredUnitValues::limit },
                { "BuildMe", &StoredUnitValues::buildMe },
                { "IncludeMe", &StoredUnitValues::includeMe },
            };
            for (const auto &[name, member] : fields) {
                if (l.*member != r.*member)
                    out.append({ l.unit, QString::fromLatin1(name), l.*member, r.*member });
            }
        });
}

namespace {

    // The table with the unit values of a unit database file, as the table's
    // build would read them from it (missing keys give the defaults).
    UnitTable tableWithValues(const UnitTable &table, const IniDocument &doc)
    {
        // The table is copied; only records with a UnitName get this file's values, and the others
        // keep theirs.
        UnitTable out = table;
        // This local helper hides the one above and does not trim, so a value of spaces is kept as
        // stored.
        auto orDefault
            = [](const QString &v, const char *fallback) { return v.isEmpty() ? QString::fromLatin1(fallback) : v; };
        for (UnitRecord &r : out) {
            if (r.UnitName.isEmpty())
                continue;
            // The lookup uses the UnitName as the section name, including a trailing ";" if it has
            // one.
            r.Weight = orDefault(doc.value(r.UnitName, u"Weight"), "0");
            r.Limit = orDefault(doc.value(r.UnitName, u"Limit"), "0");
            r.BuildMe = readFlag(orDefault(doc.value(r.UnitName, u"BuildMe"), "1"));
            r.IncludeMe = readFlag(orDefault(doc.value(r.UnitName, u"IncludeMe"), "1"));
        }
        return out;
    }

} // namespace

bool readEffectiveSide(const UnitTable &table, const CompareSource &source, const ComparePercents &percents,
    EffectiveSide *side, QString *error)
{
    if (!source.problem.isEmpty()) {
        if (error)
            *error = source.problem;
        return false;
    }
    QString aiText;
    if (source.aiText) {
        QByteArray bytes;
        if (!readFileBytes(source.path, &bytes, error))
            return false;
        // As the text import: a file with NUL bytes is no AI text.
        const QString why = bytes.contains('\0') ? QStringLiteral("it holds NUL bytes") : QString();
        if (!why.isEmpty()) {
            if (error)
                *error = QStringLiteral("Cannot compare \"%1\": it is not an AI text file: %2.")
                             .arg(QDir::toNativeSeparators(source.path), why);
            return false;
        }
        // Latin-1 maps each byte to one character, so this decoding cannot fail.
        aiText = QString::fromLatin1(bytes);
    } else {
        QByteArray bytes;
        if (!readSideBytes(source, &bytes, error))
            return false;
        UnitTable values = tableWithValues(table, IniDocument::fromBytes(bytes, IniDocument::Dialect::OwnFile));
        QList<ExportError> errors;
        // The unit database side is overlaid on the table and exported with the given percents,
        // giving the AI text that side would produce.
        aiText = exportWholeText(values, percents, &errors);
        if (!errors.isEmpty()) {
            if (error) {
                *error = QStringLiteral("%1: its AI text cannot be written: %2")
                             .arg(source.label, errors.first().description);
            }
            return false;
        }
    }
    // Both branches end in the same game check, so the two kinds of side give per-difficulty
    // numbers that can be compared directly.
    const GameCheck check = checkAiText(aiText, gameUnits(table));
    side->label = source.label;
    // Clearing the list lets a reused side drop the units of an earlier read.
    side->units.clear();
    for (const UnitEffect &u : check.units) {
        EffectiveUnitValues v;
        v.unit = u.name;
        for (int d = 0; d < kGameDifficultyCount; ++d) {
            v.weight[d] = u.values[d].weight;
            v.limit[d] = u.values[d].limit;
        }
        side->units.append(v);
    }
    return true;
}

QList<ProfileDifference> diffEffectiveSides(const EffectiveSide &left, const EffectiveSide &right)
{
    return diffByUnit(left.units, right.units,
        [](const EffectiveUnitValues &l, const EffectiveUnitValues &r, QList<ProfileDifference> &out) {
            // All weight differences come before any limit difference; for example, weights
            // differing at the first and last difficulty and a limit at the second give two Weight
            // lines, then one Limit line.
            for (int d = 0; d < kGameDifficultyCount; ++d) {
                if (l.weight[d] != r.weight[d]) {
                    out.append({ l.unit, QStringLiteral("Weight ") + gameDifficultyName(d),
                        QString::number(l.weight[d]), QString::number(r.weight[d]) });
                }
            }
            for (int d = 0; d < kGameDifficultyCount; ++d) {
                if (l.limit[d] != r.limit[d]) {
                    out.append({ l.unit, QStringLiteral("Limit ") + gameDifficultyName(d), QString::number(l.limit[d]),
                        QString::number(r.limit[d]) });
                }
            }
        });
}

void lockUnitsWithoutPicture(ProfileSide &side, const UnitTable &table)
{
    // The keys are lower-cased names without their ";", matching how the sides name units.
    QHash<QString, bool> noPicture; // by unit, as the sides name it
    for (const UnitRecord &r : table) {
        // Records without a unit file path or a UnitName cannot lock anything and are skipped.
        if (r.FbiPath.isEmpty() || r.UnitName.isEmpty())
            continue;
        const QString name = (r.UnitName.endsWith(QLatin1Char(';')) ? r.UnitName.chopped(1) : r.UnitName).toLower();
        // With a name used twice, the first record decides and later ones are ignored.
        if (!noPicture.contains(name))
            noPicture.insert(name, r.NoPicture);
    }
    for (StoredUnitValues &u : side.units) {
        // Units missing from the table default to false and keep their stored IncludeMe.
        if (noPicture.value(u.unit.toLower(), false))
            u.includeMe = QStringLiteral("0");
    }
}

bool compareSides(const UnitTable &table, const CompareSource &left, const CompareSource &right,
    const ComparePercents &percents, QList<ProfileDifference> *diffs, QString *error)
{
    // If either side is an AI text file, both sides are read as effective values, since stored
    // values and effective values cannot be compared with each other.
    if (left.aiText || right.aiText) {
        EffectiveSide l;
        EffectiveSide r;
        // The left side is read first; if it fails, the right is not read and the error holds the
        // left side's text.
        if (!readEffectiveSide(table, left, percents, &l, error)
            || !readEffectiveSide(table, right, percents, &r, error))
            return false;
        *diffs = diffEffectiveSides(l, r);
        return true;
    }
    ProfileSide l;
    ProfileSide r;
    if (!readProfileSide(left, &l, error) || !readProfileSide(right, &r, error))
        return false;
    // Locking both sides means a unit without a picture shows "0" on each; for example, a left "1"
    // against a right "0" then gives no IncludeMe line.
    if (!percents.unlockUnitsWithoutPicture) {
        lockUnitsWithoutPicture(l, table);
        lockUnitsWithoutPicture(r, table);
    }
    *diffs = diffProfileSides(l, r);
    return true;
}

} // namespace Tactiko
