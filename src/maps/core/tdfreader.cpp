// SPDX-License-Identifier: GPL-3.0-or-later
#include "tdfreader.h"

#include "common/textfile.h"

#include <QDir>

#include <vector>

namespace Tactiko {

namespace {

    bool isBlank(char c)
    {
        // A line end is not a blank: the parser counts lines on it, and every range handed to
        // text() already stops before one.
        return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
    }

    // Drops blanks at both ends of the byte range [begin, end) and turns what is left into text,
    // one character per byte (Latin-1).
    QString text(const QByteArray &bytes, qsizetype begin, qsizetype end)
    {
        while (begin < end && isBlank(bytes[begin]))
            ++begin;
        while (end > begin && isBlank(bytes[end - 1]))
            --end;
        return QString::fromLatin1(bytes.constData() + begin, end - begin);
    }

    // Parses one text once: it holds the bytes as its own QByteArray, so blanking comments through
    // data() leaves the caller's array unchanged.
    class Parser
    {
    public:
        Parser(const QByteArray &bytes, const QString &fileName)
            : m_bytes(bytes)
            , m_fileName(fileName)
        { }

        bool parse(TdfSection *root, QString *error);

    private:
        // Stores the message and always returns false, so a caller can write `return fail(...)`; a
        // line of 0 leaves the line out, as for the size check, which concerns no line.
        bool fail(int line, const QString &reason)
        {
            m_error = line > 0
                ? QStringLiteral("Cannot read \"%1\": line %2: %3")
                      .arg(QDir::toNativeSeparators(m_fileName))
                      .arg(line)
                      .arg(reason)
                : QStringLiteral("Cannot read \"%1\": %2").arg(QDir::toNativeSeparators(m_fileName), reason);
            return false;
        }
        bool stripComments();
        // Counts one block or value; the count that passes Tdf::kMaxEntries fails, so with 100000
        // the 100001st entry is refused.
        bool countEntry(int line)
        {
            if (++m_entries <= Tdf::kMaxEntries)
                return true;
            return fail(line,
                QStringLiteral("the file holds more than %1 blocks and values, more than this program "
                               "reads.")
                    .arg(Tdf::kMaxEntries));
        }

        QByteArray m_bytes; // the text with every comment blanked out, line ends kept
        QString m_fileName;
        QString m_error;
        int m_entries = 0;
    };

    // Comments become blanks, so that lines keep their numbers and a comment
    // still parts the words on either side of it.
    bool Parser::stripComments()
    {
        const qsizetype n = m_bytes.size();
        char *b = m_bytes.data();
        int line = 1;
        for (qsizetype i = 0; i < n; ++i) {
            if (b[i] == '\n') {
                ++line;
                continue;
            }
            // A "/" as the last byte cannot start a comment and stays as it is.
            if (b[i] != '/' || i + 1 >= n)
                continue;
            if (b[i + 1] == '/') {
                while (i < n && b[i] != '\n')
                    b[i++] = ' ';
                // The inner loop leaves i on the '\n' (or at n); stepping back lets the for loop's
                // ++i land on the '\n', so the branch above counts it.
                --i; // the line end is counted above
            } else if (b[i + 1] == '*') {
                const int opened = line;
                b[i] = b[i + 1] = ' ';
                i += 2;
                while (i < n && !(b[i] == '*' && i + 1 < n && b[i + 1] == '/')) {
                    if (b[i] == '\n')
                        ++line;
                    else
                        b[i] = ' ';
                    ++i;
                }
                if (i >= n)
                    return fail(opened, QStringLiteral("a \"/*\" comment is not closed."));
                b[i] = b[i + 1] = ' ';
                ++i;
            }
        }
        return true;
    }

    bool Parser::parse(TdfSection *root, QString *error)
    {
        // Copies the message out only on failure, so `*error` is left as it was on success.
        const auto done = [&](bool ok) {
            if (!ok && error)
                *error = m_error;
            return ok;
        };
        // Checked before any work; the message shows the bound in MiB, 4 for Tdf::kMaxFileBytes =
        // 4 << 20.
        if (m_bytes.size() > Tdf::kMaxFileBytes) {
            fail(0,
                QStringLiteral("the file is larger than %1 MiB, more than this program reads.")
                    .arg(Tdf::kMaxFileBytes >> 20));
            return done(false);
        }
        if (!stripComments())
            return done(false);

        const QByteArray &b = m_bytes;
        const qsizetype n = b.size();
        // The open blocks, the root first; a block joins its parent when it
        // closes.
        std::vector<TdfSection> open(1);
        int line = 1;
        qsizetype i = 0;
        while (i < n) {
            const char c = b[i];
            if (c == '\n') {
                ++line;
                ++i;
            } else if (isBlank(c) || c == ';') {
                ++i;
            } else if (c == '[') {
                // The "]" is looked for on the header's own line only: a look
                // to the end of the text at each header would make a text of
                // many headers take the square of its length.
                qsizetype close = i + 1;
                while (close < n && b[close] != ']' && b[close] != '\n')
                    ++close;
                // Fails when the text or the line ends first, as for "[Name" followed by a line
                // end.
                if (close >= n || b[close] != ']')
                    return done(fail(line, QStringLiteral("the header \"%1\" has no \"]\".").arg(text(b, i, close))));
                TdfSection section;
                section.name = text(b, i + 1, close);
                section.line = line;
                i = close + 1;
                // Blanks and whole lines may stand between "]" and "{", so the "{" can sit on the
                // next line.
                while (i < n && (isBlank(b[i]) || b[i] == '\n')) {
                    if (b[i] == '\n')
                        ++line;
                    ++i;
                }
                if (i >= n || b[i] != '{')
                    return done(fail(section.line,
                        QStringLiteral("the header [%1] is not followed by a \"{\" block.").arg(section.name)));
                ++i;
                // open counts the root too: with a bound of 32, a header met while the root and 32
                // blocks are open fails, so blocks nest at most 32 deep.
                if (int(open.size()) > Tdf::kMaxDepth)
                    return done(fail(section.line,
                        QStringLiteral("blocks are nested more than %1 deep, more than this program reads.")
                            .arg(Tdf::kMaxDepth)));
                if (!countEntry(section.line))
                    return done(false);
                open.push_back(std::move(section));
            } else if (c == '{') {
                return done(fail(line, QStringLiteral("a \"{\" block has no [Name] header before it.")));
            } else if (c == '}') {
                if (open.size() == 1)
                    return done(fail(line, QStringLiteral("a \"}\" closes no block.")));
                TdfSection closed = std::move(open.back());
                open.pop_back();
                // Blocks join their parent as they close, and siblings close in the order they
                // appear, so `sections` keeps file order.
                open.back().sections.append(std::move(closed));
                ++i;
            } else {
                // An entry "key=value;", or text without "=" that is passed over.
                qsizetype k = i;
                // The key ends at "=", or at any byte that ends the line or starts or ends a
                // block, so a key can never run into the next structure.
                while (k < n && b[k] != '=' && b[k] != ';' && b[k] != '\n' && b[k] != '{' && b[k] != '}' && b[k] != '[')
                    ++k;
                if (k >= n || b[k] != '=') {
                    // Text without "=" is passed over: past its ";" if it has one, else up to the
                    // byte that stopped it, which the main loop then handles, as the "}" of
                    // "junk}" that closes a block.
                    i = (k < n && b[k] == ';') ? k + 1 : k;
                    continue;
                }
                qsizetype v = k + 1;
                // A value ends at ";", a line end or "}"; "=", "{" and "[" stay part of it.
                while (v < n && b[v] != ';' && b[v] != '\n' && b[v] != '}')
                    ++v;
                const QString key = text(b, i, k);
                // An entry with an empty key, as "=5;", is dropped and not counted.
                if (!key.isEmpty()) {
                    if (!countEntry(line))
                        return done(false);
                    open.back().values.append({ key, text(b, k + 1, v) });
                }
                // A "}" that ends the value is not consumed, so the next round closes the block
                // with it.
                i = (v < n && b[v] == ';') ? v + 1 : v;
            }
        }
        if (open.size() > 1) {
            const TdfSection &last = open.back();
            // Names the innermost block left open.
            return done(fail(last.line, QStringLiteral("the block [%1] is not closed.").arg(last.name)));
        }
        // A null root just checks the text.
        if (root)
            *root = std::move(open.front());
        return done(true);
    }

} // namespace

// Looks through the values in order, so the first duplicate wins; a key that is present returns a
// non-null string even when its value is empty, which is what hasValue tells apart from a missing
// key.
QString TdfSection::value(QStringView key) const
{
    for (const auto &[k, v] : values) {
        if (QStringView(k).compare(key, Qt::CaseInsensitive) == 0)
            return v.isNull() ? QLatin1String("") : v;
    }
    return QString();
}

bool TdfSection::hasValue(QStringView key) const
{
    return !value(key).isNull();
}

// The pointer points into `sections` and holds only while that list is not changed.
const TdfSection *TdfSection::section(QStringView name) const
{
    for (const TdfSection &s : sections) {
        if (QStringView(s.name).compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

bool parseTdf(const QByteArray &bytes, const QString &fileName, TdfSection *root, QString *error)
{
    return Parser(bytes, fileName).parse(root, error);
}

bool readTdfFile(const QString &path, TdfSection *root, QString *error)
{
    QByteArray bytes;
    if (!readFileBytes(path, &bytes, error, Tdf::kMaxFileBytes))
        return false;
    // The path is passed as the file name, so parse errors name the full path.
    return parseTdf(bytes, path, root, error);
}

} // namespace Tactiko
