// SPDX-License-Identifier: GPL-3.0-or-later
#include "inidocument.h"

#include "common/textfile.h"

namespace Tactiko {

namespace {

    // Only space and tab count as blanks when trimming keys and values; any other whitespace stays
    // part of them.
    bool isBlank(QChar c)
    {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t');
    }

    // Section names are case-folded both when they are indexed and when they are looked up, so
    // section lookups ignore case.
    QString fold(QStringView s)
    {
        return s.toString().toCaseFolded();
    }

    // The section name of a header line, or a null string when the line is none.
    QString headerName(const QString &text)
    {
        // A header is "[" after optional blanks, with the name running to the first "]"; text
        // after "]" is ignored, so "  [ Units ] x" gives "Units".
        qsizetype i = 0;
        while (i < text.size() && isBlank(text[i]))
            ++i;
        if (i >= text.size() || text[i] != QLatin1Char('['))
            return QString();
        const qsizetype close = text.indexOf(QLatin1Char(']'), i + 1);
        if (close < 0)
            return QString();
        QString name = text.mid(i + 1, close - i - 1).trimmed();
        // The caller recognises header lines by a non-null name, so "[]" must give an empty but
        // non-null name to still open a section.
        if (name.isNull())
            name = QLatin1String("");
        return name;
    }

} // namespace

IniDocument::Dialect IniDocument::dialectOf(const QString &path)
{
    // Only ".fbi" paths get the unit-file rules (blanks trimmed, trailing comment cut off); in
    // every other file the value is everything after "=".
    return path.endsWith(QLatin1String(".fbi"), Qt::CaseInsensitive) ? Dialect::UnitFile : Dialect::OwnFile;
}

IniDocument::Line IniDocument::parseLine(const QString &text) const
{
    Line line;
    line.text = text;
    // A line without "=" keeps only its text and gets no key or value bounds.
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq < 0)
        return line;
    qsizetype kb = 0, ke = eq;
    while (kb < ke && isBlank(text[kb]))
        ++kb;
    while (ke > kb && isBlank(text[ke - 1]))
        --ke;
    qsizetype vb = eq + 1, ve = text.size();
    // In the own-file dialect the value keeps its blanks and everything else up to the end of the
    // line.
    if (m_dialect == Dialect::UnitFile) {
        while (vb < ve && isBlank(text[vb]))
            ++vb;
        // A trailing comment after the first ";" is not part of the value.
        const qsizetype semi = text.indexOf(QLatin1Char(';'), vb);
        if (semi >= 0) {
            qsizetype r = semi + 1;
            while (r < ve && isBlank(text[r]))
                ++r;
            const QStringView rest = QStringView(text).mid(r);
            if (rest.isEmpty() || rest.startsWith(u"//") || rest.startsWith(u"/*"))
                ve = semi + 1;
        }
        while (ve > vb && isBlank(text[ve - 1]))
            --ve;
    }
    line.keyBegin = kb;
    line.keyLength = ke - kb;
    line.valueBegin = vb;
    line.valueLength = ve - vb;
    return line;
}

IniDocument IniDocument::fromBytes(const QByteArray &bytes, Dialect dialect)
{
    IniDocument doc;
    doc.m_dialect = dialect;
    const QStringList lines = splitLines(bytes);
    for (const QString &text : lines) {
        const QString name = headerName(text);
        // The line is kept verbatim as the header, so toBytes writes it back exactly as it was
        // read.
        if (!name.isNull()) {
            Section section;
            section.name = name;
            section.header = text;
            const QString key = name.toCaseFolded();
            // When a section name appears twice, only the first occurrence is indexed; the later
            // section's lines are still written out but are never found.
            if (!doc.m_sectionIndex.contains(key))
                doc.m_sectionIndex.insert(key, int(doc.m_sections.size()));
            doc.m_sections.append(std::move(section));
            continue;
        }
        Line line = doc.parseLine(text);
        // Lines before the first header go to the preamble, which no lookup reaches; they are kept
        // only so they are written back.
        if (doc.m_sections.isEmpty())
            doc.m_preamble.append(std::move(line));
        else
            doc.m_sections.last().lines.append(std::move(line));
    }
    return doc;
}

QByteArray IniDocument::toBytes() const
{
    QStringList lines;
    for (const Line &line : m_preamble)
        lines.append(line.text);
    for (const Section &section : m_sections) {
        lines.append(section.header);
        for (const Line &line : section.lines)
            lines.append(line.text);
    }
    return joinLinesCrLf(lines);
}

int IniDocument::findSection(QStringView section) const
{
    return m_sectionIndex.value(fold(section), -1);
}

const IniDocument::Line *IniDocument::findKey(QStringView section, QStringView key) const
{
    const int s = findSection(section);
    if (s < 0)
        return nullptr;
    // The first line whose trimmed key matches, ignoring case, wins; a later duplicate is never
    // read.
    const QStringView wanted = QStringView(key).trimmed();
    for (const Line &line : m_sections[s].lines) {
        if (line.isKey() && line.key().compare(wanted, Qt::CaseInsensitive) == 0)
            return &line;
    }
    return nullptr;
}

QString IniDocument::value(QStringView section, QStringView key) const
{
    const Line *line = findKey(QStringView(section).trimmed(), key);
    return line ? line->value().toString() : QString();
}

bool IniDocument::hasKey(QStringView section, QStringView key) const
{
    return findKey(QStringView(section).trimmed(), key) != nullptr;
}

void IniDocument::setValue(const QString &sectionName, const QString &key, const QString &value)
{
    const QString name = sectionName.trimmed();
    const QString keyName = key.trimmed();
    int s = findSection(name);
    // A missing section is appended at the end of the file with a plain "[name]" header.
    if (s < 0) {
        Section section;
        section.name = name;
        section.header = QLatin1Char('[') + name + QLatin1Char(']');
        s = int(m_sections.size());
        m_sectionIndex.insert(name.toCaseFolded(), s);
        m_sections.append(std::move(section));
    }
    QList<Line> &lines = m_sections[s].lines;
    qsizetype lastKey = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        Line &line = lines[i];
        if (!line.isKey())
            continue;
        if (line.key().compare(keyName, Qt::CaseInsensitive) == 0) {
            // Keep the line's indentation, key spelling and blanks around "=".
            const qsizetype eq = line.text.indexOf(QLatin1Char('='));
            qsizetype vb = eq + 1;
            // Unit files keep the blanks after "=", so "  Name = old" becomes "  Name = new"; in
            // own files the value follows "=" directly.
            while (m_dialect == Dialect::UnitFile && vb < line.text.size() && isBlank(line.text[vb]))
                ++vb;
            // Only the text up to the value is kept, so a trailing comment on the old line is
            // lost; parsing the line again refreshes its key and value bounds.
            line = parseLine(line.text.left(vb) + value);
            return;
        }
        lastKey = i;
    }
    QString indent;
    qsizetype insertAt = 0;
    // A new key copies the indentation of the section's last key and goes right after it, so after
    // "\tA=1" it is written as "\tB=2".
    if (lastKey >= 0) {
        const QString &model = lines[lastKey].text;
        indent = model.left(lines[lastKey].keyBegin);
        insertAt = lastKey + 1;
    } else {
        // No key yet: go after an opening brace that follows the header, as
        // unit files have it, else right after the header.
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QString t = lines[i].text.trimmed();
            if (t == QLatin1String("{")) {
                insertAt = i + 1;
                break;
            }
            if (!t.isEmpty())
                break;
        }
    }
    // The key is written in its trimmed spelling, with no blanks around "=".
    lines.insert(insertAt, parseLine(indent + keyName + QLatin1Char('=') + value));
}

QStringList IniDocument::sectionNames() const
{
    QStringList names;
    names.reserve(m_sections.size());
    for (const Section &section : m_sections)
        names.append(section.name);
    return names;
}

QStringList IniDocument::keyNames(QStringView section) const
{
    QStringList names;
    const int s = findSection(QStringView(section).trimmed());
    if (s < 0)
        return names;
    // Key names are listed in file order, including duplicates, as spelled in the file.
    for (const Line &line : m_sections[s].lines) {
        if (line.isKey())
            names.append(line.key().toString());
    }
    return names;
}

} // namespace Tactiko
