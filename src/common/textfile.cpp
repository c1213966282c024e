// SPDX-License-Identifier: GPL-3.0-or-later
#include "textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Tactiko {

// Splits and joins 8-bit text and reads files under size and type bounds. readFileBytes and
// readFileStart both go through readRegularFile: the first refuses an oversized file, the second
// cuts it. unreadableFileReason gives the same refusals from the file's metadata alone, without
// opening it. notEightBitTextReason tells text that a rewrite as Latin-1 lines would change.
QStringList splitLines(const QByteArray &bytes)
{
    QStringList lines;
    const qsizetype n = bytes.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char c = bytes[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(QString::fromLatin1(bytes.constData() + start, i - start));
        // A CR directly followed by LF is one line end, so "a\r\nb" gives "a" and "b", while
        // "a\r\r" gives "a" and "".
        if (c == '\r' && i + 1 < n && bytes[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // Text after the last line end becomes the final line; empty input gives an empty list.
    if (start < n)
        lines.append(QString::fromLatin1(bytes.constData() + start, n - start));
    return lines;
}

QByteArray joinLinesCrLf(const QStringList &lines)
{
    // Each line takes two more bytes for its CR LF, so the output is reserved once.
    qsizetype total = 0;
    for (const QString &line : lines)
        total += line.size() + 2;
    QByteArray out;
    out.reserve(total);
    for (const QString &line : lines) {
        out += line.toLatin1();
        out += "\r\n";
    }
    return out;
}

namespace {

    enum class Oversize { Refuse, Cut };

    QString megabytes(qint64 bytes)
    {
        // Only exact multiples of a MiB are shown in MiB: 16 << 20 reads "16 MiB", anything else
        // is shown in bytes.
        if (bytes % (1 << 20) != 0)
            return QStringLiteral("%1 bytes").arg(bytes);
        return QStringLiteral("%1 MiB").arg(bytes >> 20);
    }

    QString notRegular(bool isDir)
    {
        return isDir ? QStringLiteral("it is a folder, not a file.")
                     : QStringLiteral("it is not a regular file (a device, a pipe or a socket).");
    }

    QString tooLarge(qint64 maxBytes)
    {
        return QStringLiteral("the file is larger than %1, more than this program reads.").arg(megabytes(maxBytes));
    }

    bool readRegularFile(const QString &path, QByteArray *bytes, QString *error, qint64 maxBytes, Oversize oversize)
    {
        auto fail = [&](const QString &reason) {
            if (error)
                *error = QStringLiteral("Cannot read \"%1\": %2").arg(QDir::toNativeSeparators(path), reason);
            return false;
        };
        QByteArray out;
#ifdef Q_OS_UNIX
        // Opened without blocking, so that a pipe without a writer cannot stall
        // the open; then checked to be a regular file before anything is read.
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return fail(qt_error_string(errno));
        struct FdCloser
        {
            int fd;
            ~FdCloser() { ::close(fd); }
        } closer { fd };
        struct stat st;
        if (::fstat(fd, &st) != 0)
            return fail(qt_error_string(errno));
        if (!S_ISREG(st.st_mode))
            return fail(notRegular(S_ISDIR(st.st_mode)));
        // Refuse mode fails here on the reported size, before any read; Cut mode goes on and reads
        // at most the bound.
        if (st.st_size > maxBytes && oversize == Oversize::Refuse)
            return fail(tooLarge(maxBytes));
        // Read one byte past the bound to tell a file that grew meanwhile.
        const qint64 limit = oversize == Oversize::Refuse ? maxBytes + 1 : maxBytes;
        // The buffer starts at the reported size, capped at the limit; a file reporting size 0
        // starts empty and grows in the loop below.
        out.resize(qsizetype(std::min<qint64>(std::max<qint64>(st.st_size, 0), limit)));
        qsizetype filled = 0;
        for (;;) {
            if (filled == out.size()) {
                if (out.size() >= limit)
                    break;
                // Growth doubles the buffer, with at least 64 KiB and never beyond the limit: from
                // 0 it goes to 65536, then 131072.
                out.resize(qsizetype(std::min<qint64>(limit, std::max<qint64>(out.size() * 2, 64 * 1024))));
            }
            const ssize_t n = ::read(fd, out.data() + filled, size_t(out.size() - filled));
            if (n < 0) {
                // A read cut short by a signal is retried, not reported.
                if (errno == EINTR)
                    continue;
                return fail(qt_error_string(errno));
            }
            if (n == 0)
                break;
            filled += n;
        }
        // The buffer may have been grown past what was read; only the filled bytes are kept.
        out.truncate(filled);
#else
        const QFileInfo info(path);
        // A missing file passes this check, so that the open below reports why it cannot be read.
        if (info.exists() && !info.isFile())
            return fail(notRegular(info.isDir()));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(file.errorString());
        if (file.size() > maxBytes && oversize == Oversize::Refuse)
            return fail(tooLarge(maxBytes));
        out = file.read(oversize == Oversize::Refuse ? maxBytes + 1 : maxBytes);
        if (file.error() != QFileDevice::NoError)
            return fail(file.errorString());
#endif
        // Only Refuse mode can exceed the bound here, by the one extra byte that shows the file
        // grew after its size was checked.
        if (out.size() > maxBytes)
            return fail(tooLarge(maxBytes));
        *bytes = std::move(out);
        return true;
    }

} // namespace

QString unreadableFileReason(const QString &path, qint64 maxBytes)
{
#ifdef Q_OS_UNIX
    struct stat st;
    // stat follows links; when it fails, "" is returned and the later open reports the reason.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return QString(); // missing, or not to be looked at: an open says why
    if (!S_ISREG(st.st_mode))
        return notRegular(S_ISDIR(st.st_mode));
    if (st.st_size > maxBytes)
        return tooLarge(maxBytes);
#else
    const QFileInfo info(path);
    if (!info.exists())
        return QString();
    if (!info.isFile())
        return notRegular(info.isDir());
    if (info.size() > maxBytes)
        return tooLarge(maxBytes);
#endif
    return QString();
}

bool readFileBytes(const QString &path, QByteArray *bytes, QString *error, qint64 maxBytes)
{
    return readRegularFile(path, bytes, error, maxBytes, Oversize::Refuse);
}

bool readFileStart(const QString &path, qint64 count, QByteArray *bytes, QString *error)
{
    return readRegularFile(path, bytes, error, count, Oversize::Cut);
}

QString notEightBitTextReason(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QStringLiteral("it is UTF-8 text with a byte-order mark, not 8-bit text");
    // The four-byte mark with FF FE first begins with the two-byte FF FE mark, so it must be
    // tested before the two-byte marks.
    if (bytes.startsWith(QByteArrayView("\x00\x00\xFE\xFF", 4))
        || bytes.startsWith(QByteArrayView("\xFF\xFE\x00\x00", 4)))
        return QStringLiteral("it is UTF-32 text, not 8-bit text");
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return QStringLiteral("it is UTF-16 text, not 8-bit text");
    // Without a mark: UTF-16 text of Latin letters has a NUL in every other
    // byte. A stray NUL or two in 8-bit text does not count.
    const qsizetype sample = std::min<qsizetype>(bytes.size(), 4096);
    const qsizetype nuls = std::count(bytes.cbegin(), bytes.cbegin() + sample, '\0');
    // At least a quarter of the first 4096 bytes must be NUL: 1024 NULs in 4096 bytes is refused,
    // 2 in 100 bytes is not.
    if (sample > 0 && nuls * 4 >= sample)
        return QStringLiteral("it holds NUL bytes as UTF-16 or UTF-32 text does, not 8-bit text");
    return QString();
}

} // namespace Tactiko
