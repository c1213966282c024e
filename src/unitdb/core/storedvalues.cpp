// SPDX-License-Identifier: GPL-3.0-or-later
#include "storedvalues.h"

#include "common/textfile.h"
#include "inifile.h"

#include <QHash>
#include <QSet>

#include <algorithm>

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
            const QString folded = name.toCaseFolded();
            if (!seen.contains(folded)) {
                seen.insert(folded);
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

namespace {

    // The changes of two whole files (or of two runs of whole sections).
    QList<StoredValueChange> changesOf(const QByteArray &was, const QByteArray &now, qsizetype atMost)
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

    // A file cut at its section header lines (as the reader takes them:
    // blanks, "[", a "]" later on the line): the part before the first header,
    // then one part per header line up to the next one.
    struct Part
    {
        qsizetype start = 0;
        qsizetype end = 0;
        qsizetype headerEnd = 0; // where the header line's text ends (none: start)
        qsizetype nameBegin = 0;
        qsizetype nameEnd = 0;
    };
    QList<Part> partsOf(const QByteArray &bytes)
    {
        QList<Part> parts;
        parts.append(Part {}); // before the first header
        const char *data = bytes.constData();
        const qsizetype n = bytes.size();
        qsizetype i = 0;
        while (i < n) {
            const qsizetype start = i;
            qsizetype end = start;
            while (end < n && data[end] != '\r' && data[end] != '\n')
                ++end;
            qsizetype k = start;
            while (k < end && (data[k] == ' ' || data[k] == '\t'))
                ++k;
            if (k < end && data[k] == '[') {
                const char *close = std::find(data + k + 1, data + end, ']');
                if (close != data + end) {
                    parts.last().end = start;
                    parts.append(Part { start, n, end, k + 1, close - data });
                }
            }
            i = end;
            if (i < n && data[i] == '\r')
                ++i;
            if (i < n && data[i] == '\n' && (i == end || data[i - 1] == '\r'))
                ++i;
        }
        parts.last().end = n;
        return parts;
    }

    QString foldedName(const QByteArray &bytes, const Part &part)
    {
        return QString::fromLatin1(bytes.constData() + part.nameBegin, part.nameEnd - part.nameBegin)
            .trimmed()
            .toCaseFolded();
    }

    QByteArrayView view(const QByteArray &bytes, qsizetype begin, qsizetype end)
    {
        return QByteArrayView(bytes.constData() + begin, end - begin);
    }

} // namespace

QList<StoredValueChange> storedValueChanges(const QByteArray &was, const QByteArray &now, qsizetype atMost)
{
    if (was == now || atMost == 0)
        return {};
    // A profile and the unit database file copied from it keep their
    // sections in the same order: when every header line is the same in
    // both, only the sections whose text differs are read. That holds as
    // long as no such section's name stands at another header too (the first
    // of duplicates counts); otherwise the whole files are read.
    const QList<Part> partsWas = partsOf(was);
    const QList<Part> partsNow = partsOf(now);
    if (partsWas.size() != partsNow.size())
        return changesOf(was, now, atMost);
    QList<qsizetype> differing;
    for (qsizetype i = 1; i < partsWas.size(); ++i) {
        const Part &a = partsWas[i];
        const Part &b = partsNow[i];
        if (view(was, a.start, a.headerEnd) != view(now, b.start, b.headerEnd))
            return changesOf(was, now, atMost);
        if (view(was, a.start, a.end) != view(now, b.start, b.end))
            differing.append(i);
    }
    // Lines before the first header belong to no section.
    if (differing.isEmpty())
        return {};
    // Each differing section's name, folded, with the number of header lines
    // that carry it.
    QHash<QString, int> names;
    QSet<qsizetype> lengths; // of the folded names
    for (qsizetype i : std::as_const(differing)) {
        const QString name = foldedName(was, partsWas[i]);
        names.insert(name, 0);
        lengths.insert(name.size());
    }
    for (qsizetype i = 1; i < partsWas.size(); ++i) {
        const Part &part = partsWas[i];
        const QByteArrayView name = view(was, part.nameBegin, part.nameEnd).trimmed();
        // A name of plain ASCII folds to one of its own length.
        const bool plain = std::all_of(name.begin(), name.end(), [](char c) { return uchar(c) < 0x80; });
        if (plain && !lengths.contains(name.size()))
            continue;
        const auto found = names.find(foldedName(was, part));
        if (found != names.end() && ++found.value() > 1)
            return changesOf(was, now, atMost);
    }
    // Section by section, so that the first few changes come without reading
    // every differing section.
    QList<StoredValueChange> changes;
    for (qsizetype i : std::as_const(differing)) {
        const Part &a = partsWas[i];
        const Part &b = partsNow[i];
        changes += changesOf(was.sliced(a.start, a.end - a.start), now.sliced(b.start, b.end - b.start),
            atMost < 0 ? -1 : atMost - changes.size());
        if (atMost >= 0 && changes.size() >= atMost)
            break;
    }
    return changes;
}

QString notUnitDatabaseReason(const QByteArray &bytes)
{
    if (bytes.contains('\0'))
        return QStringLiteral("it holds NUL bytes, so it is not a text file");
    bool inSection = false;
    const QStringList lines = splitLines(bytes);
    for (const QString &line : lines) {
        const QString text = line.trimmed();
        if (text.startsWith(QLatin1Char('[')) && text.indexOf(QLatin1Char(']')) > 0) {
            inSection = true;
            continue;
        }
        const qsizetype eq = text.indexOf(QLatin1Char('='));
        if (inSection && eq > 0)
            return QString();
    }
    return QStringLiteral("it holds no [section] with key=value lines");
}

} // namespace Tactiko
