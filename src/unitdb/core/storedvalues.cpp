#include "storedvalues.h"

#include "inifile.h"

#include <QSet>

namespace Tactiko {

namespace {

    bool isSection(const QString &name, const char *wanted)
    {
        return name.compare(QLatin1String(wanted), Qt::CaseInsensitive) == 0;
    }

    // Every section but the AI properties and the global weights holds a unit.
    bool isUnitSection(const QString &name)
    {
        return !isSection(name, "AIProperties") && !isSection(name, "AdvancedWeights") && !isSection(name, "Info");
    }

    // The default of a unit's key when the file gives none; null for keys
    // without one.
    QString unitDefault(const QString &key)
    {
        if (isSection(key, "Weight") || isSection(key, "Limit"))
            return QStringLiteral("0");
        if (isSection(key, "BuildMe") || isSection(key, "IncludeMe"))
            return QStringLiteral("1");
        return {};
    }

    // Names in first-seen order, without regard to case.
    void addNames(QStringList &names, QSet<QString> &seen, const QStringList &more)
    {
        for (const QString &name : more) {
            if (!seen.contains(name.toLower())) {
                seen.insert(name.toLower());
                names.append(name);
            }
        }
    }

} // namespace

bool sameStoredValue(const QString &a, const QString &b)
{
    const QString x = a.trimmed();
    const QString y = b.trimmed();
    if (x == y)
        return true;
    bool okX = false, okY = false;
    const double u = x.toDouble(&okX);
    const double v = y.toDouble(&okY);
    return okX && okY && u == v;
}

QList<StoredValueChange> storedValueChanges(const QByteArray &was, const QByteArray &now, qsizetype atMost)
{
    const IniDocument before = IniDocument::fromBytes(was, IniDocument::Dialect::OwnFile);
    const IniDocument after = IniDocument::fromBytes(now, IniDocument::Dialect::OwnFile);
    QStringList sections;
    QSet<QString> seenSections;
    addNames(sections, seenSections, before.sectionNames());
    addNames(sections, seenSections, after.sectionNames());

    QList<StoredValueChange> changes;
    for (const QString &section : std::as_const(sections)) {
        if (isSection(section, "Info"))
            continue;
        const bool unit = isUnitSection(section);
        QStringList keys;
        QSet<QString> seenKeys;
        addNames(keys, seenKeys, before.keyNames(section));
        addNames(keys, seenKeys, after.keyNames(section));
        for (const QString &key : std::as_const(keys)) {
            const QString a = before.value(section, key);
            const QString b = after.value(section, key);
            const QString fallback = unit ? unitDefault(key) : QString();
            auto effective
                = [&](const QString &value) { return value.trimmed().isEmpty() ? fallback : value.trimmed(); };
            if (sameStoredValue(effective(a), effective(b)))
                continue;
            changes.append({ section, key, effective(a), effective(b) });
            if (atMost >= 0 && changes.size() >= atMost)
                return changes;
        }
    }
    return changes;
}

} // namespace Tactiko
