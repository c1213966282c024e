// SPDX-License-Identifier: GPL-3.0-or-later
#include "inifile.h"

#include "common/savefile.h"
#include "common/textfile.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

namespace Tactiko {

namespace {

    bool isBlank(QChar c)
    {
        return c == QLatin1Char(' ') || c == QLatin1Char('\t');
    }

    QString fold(QStringView s)
    {
        return s.toString().toCaseFolded();
    }

    // The section name of a header line, or a null string when the line is none.
    QString headerName(const QString &text)
    {
        qsizetype i = 0;
        while (i < text.size() && isBlank(text[i]))
            ++i;
        if (i >= text.size() || text[i] != QLatin1Char('['))
            return QString();
        const qsizetype close = text.indexOf(QLatin1Char(']'), i + 1);
        if (close < 0)
            return QString();
        QString name = text.mid(i + 1, close - i - 1).trimmed();
        if (name.isNull())
            name = QLatin1String("");
        return name;
    }

} // namespace

IniDocument::Dialect IniDocument::dialectOf(const QString &path)
{
    return path.endsWith(QLatin1String(".fbi"), Qt::CaseInsensitive) ? Dialect::UnitFile : Dialect::OwnFile;
}

IniDocument::Line IniDocument::parseLine(const QString &text) const
{
    Line line;
    line.text = text;
    const qsizetype eq = text.indexOf(QLatin1Char('='));
    if (eq < 0)
        return line;
    qsizetype kb = 0, ke = eq;
    while (kb < ke && isBlank(text[kb]))
        ++kb;
    while (ke > kb && isBlank(text[ke - 1]))
        --ke;
    qsizetype vb = eq + 1, ve = text.size();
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
        if (!name.isNull()) {
            Section section;
            section.name = name;
            section.header = text;
            const QString key = name.toCaseFolded();
            if (!doc.m_sectionIndex.contains(key))
                doc.m_sectionIndex.insert(key, int(doc.m_sections.size()));
            doc.m_sections.append(std::move(section));
            continue;
        }
        Line line = doc.parseLine(text);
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
            while (m_dialect == Dialect::UnitFile && vb < line.text.size() && isBlank(line.text[vb]))
                ++vb;
            line = parseLine(line.text.left(vb) + value);
            return;
        }
        lastKey = i;
    }
    QString indent;
    qsizetype insertAt = 0;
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
    for (const Line &line : m_sections[s].lines) {
        if (line.isKey())
            names.append(line.key().toString());
    }
    return names;
}

// ---------------------------------------------------------------------------

namespace {

    struct DiskStamp
    {
        bool exists = false;
        qint64 size = 0;
        qint64 mtime = 0;
        quint64 identity = 0;
        bool operator==(const DiskStamp &o) const
        {
            return exists == o.exists && size == o.size && mtime == o.mtime && identity == o.identity;
        }
    };

    DiskStamp stampOf(const QString &path)
    {
        DiskStamp stamp;
#ifdef Q_OS_UNIX
        struct stat st;
        if (::stat(QFile::encodeName(path).constData(), &st) != 0)
            return stamp;
        stamp.exists = true;
        stamp.size = st.st_size;
        stamp.mtime = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        stamp.identity = quint64(st.st_ino) ^ (quint64(st.st_dev) << 32);
#else
        const QFileInfo info(path);
        if (!info.exists())
            return stamp;
        stamp.exists = true;
        stamp.size = info.size();
        stamp.mtime = info.lastModified().toMSecsSinceEpoch();
#endif
        return stamp;
    }

    struct CachedFile
    {
        IniDocument doc;
        DiskStamp stamp;
        bool dirty = false; // holds writes not yet on disk (batch)
        quint64 checkedInBatch = 0; // batch generation in which the disk was last checked
        quint64 lastUse = 0;
        qint64 cost = 0; // memory the parsed file takes, estimated
    };

    // The memory a file's parsed lines take: two bytes per character, and for
    // each line its record, string header and allocation.
    qint64 parsedCost(const QByteArray &bytes)
    {
        constexpr qint64 kPerLine = 112;
        const qint64 lines = std::count(bytes.cbegin(), bytes.cend(), '\n') + 1;
        return 2 * qint64(bytes.size()) + kPerLine * lines;
    }

    class IniCache
    {
    public:
        static IniCache &instance()
        {
            static IniCache cache;
            return cache;
        }

        QString read(const QString &path, const QString &section, const QString &key, QString *error)
        {
            QMutexLocker lock(&m_mutex);
            CachedFile *file = load(path, error);
            return file ? file->doc.value(section, key) : QString();
        }

        bool write(
            const QString &path, const QString &section, const QString &key, const QString &value, QString *error)
        {
            if (section.contains(QLatin1Char(']')) || section.contains(QLatin1Char('\n'))
                || section.contains(QLatin1Char('\r'))) {
                if (error)
                    *error = QStringLiteral("Cannot write \"%1\": the section name \"%2\" is not allowed.")
                                 .arg(QDir::toNativeSeparators(path), section);
                return false;
            }
            if (key.trimmed().isEmpty() || key.contains(QLatin1Char('=')) || key.contains(QLatin1Char('\n'))
                || key.contains(QLatin1Char('\r')) || key.trimmed().startsWith(QLatin1Char('['))) {
                if (error)
                    *error = QStringLiteral("Cannot write \"%1\": the key name \"%2\" is not allowed.")
                                 .arg(QDir::toNativeSeparators(path), key);
                return false;
            }
            QString oneLine = value;
            oneLine.replace(QLatin1String("\r\n"), QLatin1String(" "));
            oneLine.replace(QLatin1Char('\r'), QLatin1Char(' '));
            oneLine.replace(QLatin1Char('\n'), QLatin1Char(' '));

            QMutexLocker lock(&m_mutex);
            QString readError;
            CachedFile *file = load(path, &readError);
            if (!file) {
                // The file exists but cannot be read: writing would lose its text.
                if (error)
                    *error = readError;
                return false;
            }
            file->doc.setValue(section, key, oneLine);
            if (m_depth > 0) {
                file->dirty = true;
                return true;
            }
            return flush(path, *file, error);
        }

        void begin()
        {
            QMutexLocker lock(&m_mutex);
            if (m_depth++ == 0)
                ++m_generation;
        }

        bool end(QString *error)
        {
            QMutexLocker lock(&m_mutex);
            if (m_depth == 0 || --m_depth > 0)
                return true;
            ++m_generation; // files are checked against the disk again after the batch
            bool ok = m_evictError.isEmpty();
            if (!ok && error)
                *error = m_evictError;
            m_evictError.clear();
            const QStringList paths = m_files.keys();
            for (const QString &path : paths) {
                auto it = m_files.find(path);
                if (!it.value()->dirty)
                    continue;
                QString err;
                // The batch's writes were made to the text it read; should another
                // program have replaced the file since, writing would undo that
                // program's work, so the batch's changes to it are dropped.
                if (!(stampOf(path) == it.value()->stamp)) {
                    m_files.erase(it);
                    if (ok && error)
                        *error = QStringLiteral("Cannot write \"%1\": another program changed it while this one was "
                                                "working on it; its changes were kept and these were not written. "
                                                "Try again.")
                                     .arg(QDir::toNativeSeparators(path));
                    ok = false;
                    continue;
                }
                if (!flush(path, *it.value(), &err)) {
                    if (ok && error)
                        *error = err;
                    ok = false;
                }
            }
            trim();
            return ok;
        }

        void clear()
        {
            QMutexLocker lock(&m_mutex);
            m_files.clear();
        }

    private:
        // Writes a file's text to disk. On failure the cached copy is dropped, so
        // that the next read sees the file as it is on disk.
        bool flush(const QString &path, CachedFile &file, QString *error)
        {
            file.dirty = false;
            const QByteArray bytes = file.doc.toBytes();
            // A file with stray NUL bytes is read while they are few; a write that
            // shortens its text could leave a file that would no longer be read.
            const QString notText = notEightBitTextReason(bytes);
            if (!notText.isEmpty()) {
                if (error)
                    *error = QStringLiteral("Cannot write \"%1\": after this change %2; the file is left as it is.")
                                 .arg(QDir::toNativeSeparators(path), notText);
                m_files.remove(path);
                return false;
            }
            if (!saveFileAtomically(path, bytes, error)) {
                m_files.remove(path);
                return false;
            }
            file.stamp = stampOf(path);
            return true;
        }

        CachedFile *load(const QString &path, QString *error)
        {
            auto it = m_files.find(path);
            CachedFile *file = it != m_files.end() ? it.value().get() : nullptr;
            if (file) {
                file->lastUse = ++m_clock;
                if (file->dirty || (m_depth > 0 && file->checkedInBatch == m_generation))
                    return file;
            }
            const DiskStamp stamp = stampOf(path);
            if (file && file->stamp == stamp) {
                file->checkedInBatch = m_generation;
                return file;
            }
            auto fresh = std::make_shared<CachedFile>();
            if (stamp.exists) {
                QByteArray bytes;
                if (!readFileBytes(path, &bytes, error, MaxIniFileBytes)) {
                    m_files.remove(path);
                    return nullptr;
                }
                // Text of another encoding would be rewritten as 8-bit lines and
                // spoilt; such a file is neither read nor written.
                const QString notText = notEightBitTextReason(bytes);
                if (!notText.isEmpty()) {
                    if (error)
                        *error = QStringLiteral("Cannot read \"%1\": %2; the file is left as it is.")
                                     .arg(QDir::toNativeSeparators(path), notText);
                    m_files.remove(path);
                    return nullptr;
                }
                fresh->cost = parsedCost(bytes);
                fresh->doc = IniDocument::fromBytes(bytes, IniDocument::dialectOf(path));
            } else {
                fresh->doc = IniDocument::fromBytes(QByteArray(), IniDocument::dialectOf(path));
            }
            fresh->stamp = stamp;
            fresh->checkedInBatch = m_generation;
            fresh->lastUse = ++m_clock;
            file = fresh.get();
            m_files.insert(path, std::move(fresh));
            if (m_files.size() > m_trimAt)
                trim();
            shrinkToBudget(file);
            return file;
        }

        // Keeps the parsed files within kMaxBytes, dropping the least recently
        // used first, files without pending writes before those with them; a
        // file with pending writes is written out before it is dropped (so a batch
        // over large files writes some of them early). `inUse` always stays, and
        // so does the file used last before it: work that goes back and forth
        // between two files (a unit table build reads each unit file and then the
        // unit database file) keeps both parsed however large they are, instead
        // of parsing the larger again at every turn.
        void shrinkToBudget(const CachedFile *inUse)
        {
            qint64 total = 0;
            const CachedFile *previous = nullptr;
            for (const auto &f : std::as_const(m_files)) {
                total += f->cost;
                if (f.get() != inUse && (!previous || f->lastUse > previous->lastUse))
                    previous = f.get();
            }
            while (total > kMaxBytes) {
                auto victim = m_files.end();
                for (auto it = m_files.begin(); it != m_files.end(); ++it) {
                    const CachedFile *f = it.value().get();
                    if (f == inUse || f == previous)
                        continue;
                    if (victim == m_files.end() || f->dirty < victim.value()->dirty
                        || (f->dirty == victim.value()->dirty && f->lastUse < victim.value()->lastUse))
                        victim = it;
                }
                if (victim == m_files.end())
                    return;
                total -= victim.value()->cost;
                if (victim.value()->dirty) {
                    QString err;
                    const QString path = victim.key();
                    if (!flush(path, *victim.value(), &err)) {
                        if (m_evictError.isEmpty())
                            m_evictError = err;
                        continue; // flush() has dropped it
                    }
                }
                m_files.erase(victim);
            }
        }

        // Keeps the most recently used files; pending writes are never dropped.
        // The next trim waits until kKeep more files were loaded, so that a batch
        // holding many pending files does not trim at every load.
        void trim()
        {
            if (m_files.size() <= kKeep) {
                m_trimAt = 2 * kKeep;
                return;
            }
            QList<quint64> uses;
            for (const auto &f : std::as_const(m_files))
                uses.append(f->lastUse);
            std::sort(uses.begin(), uses.end(), std::greater<>());
            const quint64 cutoff = uses.at(kKeep - 1);
            for (auto it = m_files.begin(); it != m_files.end();) {
                if (!it.value()->dirty && it.value()->lastUse < cutoff)
                    it = m_files.erase(it);
                else
                    ++it;
            }
            m_trimAt = std::max(m_files.size(), kKeep) + kKeep;
        }

        static constexpr qsizetype kKeep = 64;
        static constexpr qint64 kMaxBytes = qint64(64) << 20; // parsed files kept, see shrinkToBudget()
        QString m_evictError; // the first write that failed while shrinking in a batch
        qsizetype m_trimAt = 2 * kKeep;
        QMutex m_mutex;
        QHash<QString, std::shared_ptr<CachedFile>> m_files;
        int m_depth = 0;
        quint64 m_generation = 1;
        quint64 m_clock = 0;
    };

} // namespace

namespace Ini {

    QString read(const QString &filePath, const QString &section, const QString &key, QString *error)
    {
        return IniCache::instance().read(filePath, section, key, error);
    }

    bool write(
        const QString &filePath, const QString &section, const QString &key, const QString &value, QString *error)
    {
        return IniCache::instance().write(filePath, section, key, value, error);
    }

    bool writeKeys(const QString &filePath, const QString &section, const QList<std::pair<QString, QString>> &keyValues,
        QString *error)
    {
        IniBatch batch;
        QString firstError;
        for (const auto &[key, value] : keyValues) {
            QString writeError;
            if (!write(filePath, section, key, value, &writeError) && firstError.isEmpty())
                firstError = writeError;
        }
        QString commitError;
        if (!batch.commit(&commitError) && firstError.isEmpty())
            firstError = commitError;
        if (!firstError.isEmpty() && error)
            *error = firstError;
        return firstError.isEmpty();
    }

    void clearCache()
    {
        IniCache::instance().clear();
    }

} // namespace Ini

IniBatch::IniBatch()
{
    IniCache::instance().begin();
}

IniBatch::~IniBatch()
{
    if (m_open)
        IniCache::instance().end(nullptr);
}

bool IniBatch::commit(QString *error)
{
    if (!m_open)
        return true;
    m_open = false;
    return IniCache::instance().end(error);
}

} // namespace Tactiko
