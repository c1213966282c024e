// SPDX-License-Identifier: GPL-3.0-or-later
#include "inicache.h"

#include "inidocument.h"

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
