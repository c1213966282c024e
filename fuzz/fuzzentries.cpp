// SPDX-License-Identifier: GPL-3.0-or-later
#include "fuzzentries.h"

#include "common/datafolder.h"
#include "common/textfile.h"
#include "exchange/core/textaiimport.h"
#include "extract/core/hpiarchive.h"
#include "maps/core/tdfreader.h"
#include "pictures/core/pcx.h"
#include "unitdb/core/inifile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace Tactiko::Fuzz {

namespace {

    /// One scratch folder per process, emptied before every input.
    QString scratch(const QString &name)
    {
        // The static root lives for the whole process. Each call wipes and recreates only the
        // named subfolder, so an input never sees files left by the one before it.
        static QTemporaryDir root;
        QDir dir(root.path() + QLatin1Char('/') + name);
        dir.removeRecursively();
        QDir().mkpath(dir.path());
        return dir.path();
    }

    // Succeeds only when the file opens and every byte is written.
    bool writeBytes(const QString &path, QByteArrayView bytes)
    {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes.data(), bytes.size()) == bytes.size();
    }

    // Returns the text unchanged. Every entry point reports a broken promise as a non-empty text,
    // and an empty text means every check held.
    QString broken(const QString &what)
    {
        return what;
    }

    /// The reader's blanks: what it drops around names, keys and values.
    bool isTdfBlank(QChar c)
    {
        // Newline is not a blank here: only space, tab, CR, form feed and vertical tab are.
        return c == u' ' || c == u'\t' || c == u'\r' || c == u'\f' || c == u'\v';
    }

    bool trimmedOfBlanks(const QString &text)
    {
        // Empty text passes. Otherwise neither end may be a blank, so "a b" passes and " a" fails.
        return text.isEmpty() || (!isTdfBlank(text.front()) && !isTdfBlank(text.back()));
    }

    /// The name with its ASCII letters in the other case; the game matches
    /// names without regard to the case of those.
    QString otherCase(const QString &name)
    {
        // Only ASCII letters are shifted by 32, so "Schema 0é" becomes "sCHEMA 0é".
        QString out = name;
        for (QChar &c : out) {
            if (c >= u'a' && c <= u'z')
                c = QChar(c.unicode() - 32);
            else if (c >= u'A' && c <= u'Z')
                c = QChar(c.unicode() + 32);
        }
        return out;
    }

    /// Checks one parsed block and those inside it: blanks trimmed from names and
    /// keys, header lines within the text and growing, the bounds kept, and
    /// every key and block found again by its own name in the other letter case.
    QString checkSection(const TdfSection &section, int depth, int lines, int *previousLine, int *entries)
    {
        // The root is depth 0, so a block nested deeper than Tdf::kMaxDepth levels breaks the
        // promise.
        if (depth > Tdf::kMaxDepth)
            return broken(QStringLiteral("a block %1 levels deep").arg(depth));
        *entries += int(section.values.size() + section.sections.size());
        if (*entries > Tdf::kMaxEntries)
            return broken(QStringLiteral("more than %1 blocks and values").arg(Tdf::kMaxEntries));
        for (const auto &[key, value] : section.values) {
            if (!trimmedOfBlanks(key) || !trimmedOfBlanks(value))
                return broken(QStringLiteral("blanks around \"%1\" = \"%2\"").arg(key, value));
            // Each key must be found by its own spelling and by its case-swapped spelling.
            if (!section.hasValue(key) || !section.hasValue(otherCase(key)))
                return broken(QStringLiteral("key \"%1\" is not found by its own name").arg(key));
        }
        for (const TdfSection &inner : section.sections) {
            if (!trimmedOfBlanks(inner.name))
                return broken(QStringLiteral("blanks around the block name \"%1\"").arg(inner.name));
            // previousLine is shared across the recursion, so blocks are checked in file order,
            // each block before its inner blocks. A block may share a line with the one before it
            // but never come earlier.
            if (inner.line < 1 || inner.line > lines || inner.line < *previousLine)
                return broken(QStringLiteral("block \"%1\" on line %2 after line %3 of %4")
                                  .arg(inner.name)
                                  .arg(inner.line)
                                  .arg(*previousLine)
                                  .arg(lines));
            if (!section.section(inner.name) || !section.section(otherCase(inner.name)))
                return broken(QStringLiteral("block \"%1\" is not found by its own name").arg(inner.name));
            *previousLine = inner.line;
            // The first broken promise found deep inside is passed up unchanged.
            const QString innerBroken = checkSection(inner, depth + 1, lines, previousLine, entries);
            if (!innerBroken.isEmpty())
                return innerBroken;
        }
        return QString();
    }

} // namespace

QString archive(QByteArrayView bytes)
{
    const QString base = scratch(QStringLiteral("archive"));
    const QString file = base + QStringLiteral("/in.hpi");
    const QString out = base + QStringLiteral("/out");
    if (!writeBytes(file, bytes) || !QDir().mkpath(out))
        return broken(QStringLiteral("cannot write the scratch files"));

    HpiArchive hpi;
    QString error;
    // A refused archive is acceptable only with a reason; an empty error counts as broken.
    if (!hpi.open(file, &error)) {
        if (error.isEmpty())
            return broken(QStringLiteral("open failed without a reason"));
        return QString();
    }
    const QList<HpiEntry> &entries = hpi.entries();
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const HpiEntry &entry = entries.at(i);
        // A lookup may land on another entry, as with duplicate paths, but that entry's path must
        // match case-insensitively.
        const qsizetype found = hpi.indexOf(entry.path);
        if (found < 0 || entries.at(found).path.compare(entry.path, Qt::CaseInsensitive) != 0)
            return broken(QStringLiteral("entry \"%1\" is not found by its own path").arg(entry.path));

        QString relative = entry.path;
        // Backslashes become slashes before cleanPath resolves the dots. A path like "..\x" gives
        // out/../x, which cleans to a sibling of out and fails the check. An empty path cleans to
        // out itself, which also fails because a slash must follow.
        relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
        const QString target = QDir::cleanPath(out + QLatin1Char('/') + relative);
        if (!target.startsWith(out + QLatin1Char('/')))
            return broken(QStringLiteral("entry \"%1\" leads outside the folder").arg(entry.path));
        if (entry.folder) {
            QDir().mkpath(target);
            continue;
        }
        QDir().mkpath(QFileInfo(target).absolutePath());
        // Only a refusal that gives a reason is skipped.
        if (!hpi.extractToFile(i, target, &error, false)) {
            if (error.isEmpty())
                return broken(QStringLiteral("extraction failed without a reason"));
            continue;
        }
        // Each extracted file must hold exactly the entry's stated size.
        if (QFileInfo(target).size() != entry.size)
            return broken(QStringLiteral("entry \"%1\" gave %2 bytes, not %3")
                              .arg(entry.path)
                              .arg(QFileInfo(target).size())
                              .arg(entry.size));
    }
    // Nothing may appear beside the archive and the output folder.
    const QStringList beside = QDir(base).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    // The comparison against this fixed order relies on the listing being sorted by name.
    if (beside != QStringList { QStringLiteral("in.hpi"), QStringLiteral("out") })
        return broken(QStringLiteral("files appeared outside the folder: ") + beside.join(QLatin1Char(' ')));
    return QString();
}

QString pcx(QByteArrayView bytes)
{
    PcxPicture picture;
    QString reason;
    // A refusal is acceptable only with a reason.
    if (!decodePcx(bytes, picture, &reason))
        return reason.isEmpty() ? broken(QStringLiteral("refused without a reason")) : QString();
    if (picture.width < 1 || picture.height < 1 || picture.width > kMaxPcxDimension
        || picture.height > kMaxPcxDimension)
        return broken(QStringLiteral("accepted a %1 x %2 picture").arg(picture.width).arg(picture.height));
    // The product is taken in qsizetype so large dimensions cannot overflow an int.
    const qsizetype pixels = qsizetype(picture.width) * picture.height;
    if (picture.isRgb()) {
        // A 24-bit picture: three bytes a pixel and no palette.
        if (picture.rgbPixels.size() != 3 * pixels || !picture.pixels.isEmpty() || !picture.palette.isEmpty())
            return broken(QStringLiteral("a 24-bit picture of %1 colour bytes, %2 indexes and a %3-byte palette "
                                         "for %4 x %5")
                              .arg(picture.rgbPixels.size())
                              .arg(picture.pixels.size())
                              .arg(picture.palette.size())
                              .arg(picture.width)
                              .arg(picture.height));
        return QString();
    }
    // An indexed picture has one index byte per pixel and a palette of 256 three-byte colours,
    // which is 768 bytes.
    if (picture.pixels.size() != pixels)
        return broken(
            QStringLiteral("%1 pixels for %2 x %3").arg(picture.pixels.size()).arg(picture.width).arg(picture.height));
    if (picture.palette.size() != 768)
        return broken(QStringLiteral("a palette of %1 bytes").arg(picture.palette.size()));
    return QString();
}

QString ini(QByteArrayView bytes)
{
    const QByteArray input = bytes.toByteArray();
    // In memory: the text survives a round trip, and a value written reads back.
    const IniDocument doc = IniDocument::fromBytes(input);
    // The promise is that text written once reads back and writes out identically. The input
    // itself may change on the first pass.
    const QByteArray text = doc.toBytes();
    if (IniDocument::fromBytes(text).toBytes() != text)
        return broken(QStringLiteral("the written text reads back differently"));
    const QStringList sections = doc.sectionNames();
    // The first section is used when there is one, and otherwise FUZZ;. A name holding a line
    // break is replaced with FUZZ; as well.
    QString section = sections.isEmpty() ? QStringLiteral("FUZZ;") : sections.constFirst();
    if (section.contains(QLatin1Char('\r')) || section.contains(QLatin1Char('\n')))
        section = QStringLiteral("FUZZ;");
    const QString key = QStringLiteral("Weight");
    const QString value = QStringLiteral("12.5");
    IniDocument changed = doc;
    changed.setValue(section, key, value);
    const IniDocument reread = IniDocument::fromBytes(changed.toBytes());
    if (reread.value(section, key) != value)
        return broken(
            QStringLiteral("a value written to [%1] reads back as \"%2\"").arg(section, reread.value(section, key)));
    for (const QString &other : sections) {
        // Sections that differ from the written one only in case are skipped, since they may name
        // the same section.
        if (other.compare(section, Qt::CaseInsensitive) != 0 && reread.value(other, key) != doc.value(other, key))
            return broken(QStringLiteral("writing [%1] changed [%2]").arg(section, other));
    }

    // On disk, through the cached accessor.
    Ini::clearCache();
    const QString file = scratch(QStringLiteral("ini")) + QStringLiteral("/UnitInfo.dat");
    if (!writeBytes(file, bytes))
        return broken(QStringLiteral("cannot write the scratch file"));
    // A file that is no 8-bit text (a byte-order mark, UTF-16, UTF-32, NUL
    // bytes) is refused: it reads as "" with a reason, is never written and
    // stays byte for byte.
    auto unchanged = [&] {
        QFile onDisk(file);
        return onDisk.open(QIODevice::ReadOnly) && onDisk.readAll() == input;
    };
    QString error;
    const QString read = Ini::read(file, section, key, &error);
    if (!error.isEmpty()) {
        if (!read.isEmpty())
            return broken(QStringLiteral("a refused file read as \"%1\"").arg(read));
        QString writeError;
        // A file refused for reading must also refuse writing, give a reason and stay byte for
        // byte the same.
        if (Ini::write(file, section, key, value, &writeError))
            return broken(QStringLiteral("a file refused for reading was written: ") + error);
        if (writeError.isEmpty() || !unchanged())
            return broken(QStringLiteral("a refused write failed without a reason or changed the file"));
        return QString();
    }
    // The disk read must agree with the in-memory document built from the same bytes.
    if (read != doc.value(section, key))
        return broken(QStringLiteral("the file reads differently from the bytes"));
    if (!Ini::write(file, section, key, value, &error)) {
        // Refused only where the written text would no longer read as 8-bit
        // text (it is shorter, its stray NUL bytes then too many).
        IniDocument written = IniDocument::fromBytes(input, IniDocument::dialectOf(file));
        written.setValue(section, key, value);
        if (notEightBitTextReason(written.toBytes()).isEmpty() || error.isEmpty() || !unchanged())
            return broken(QStringLiteral("cannot write the file: ") + error);
        return QString();
    }
    // The value is read back first as Ini holds it, then again after clearing the cache, so that
    // it comes from the disk.
    if (Ini::read(file, section, key) != value)
        return broken(QStringLiteral("the written value does not read back"));
    Ini::clearCache();
    if (Ini::read(file, section, key) != value)
        return broken(QStringLiteral("the written value does not read back from the disk"));
    return QString();
}

QString textAi(QByteArrayView bytes)
{
    Ini::clearCache();
    const QString base = scratch(QStringLiteral("textai"));
    const QString file = base + QStringLiteral("/in.txt");
    if (!writeBytes(file, bytes))
        return broken(QStringLiteral("cannot write the scratch file"));
    // The data folder is not created beforehand, so the import starts from an empty folder.
    const DataFolder data(base + QStringLiteral("/data"));
    TextAiImportReport report;
    QString error;
    if (!importTextAi(data, file, &report, &error)) {
        if (error.isEmpty())
            return broken(QStringLiteral("the import failed without a reason"));
        // A failed import must leave no unit database file behind.
        if (QFileInfo::exists(data.unitInfoPath()))
            return broken(QStringLiteral("a failed import wrote the unit database file"));
        return QString();
    }
    QFile written(data.unitInfoPath());
    if (!written.open(QIODevice::ReadOnly))
        return broken(QStringLiteral("the import wrote no unit database file"));
    const QByteArray text = written.readAll();
    // A unit database file written by the import must stay the same through a read and a rewrite.
    if (IniDocument::fromBytes(text).toBytes() != text)
        return broken(QStringLiteral("the unit database file reads back differently"));
    return QString();
}

QString tdf(QByteArrayView bytes)
{
    const QByteArray input = bytes.toByteArray();
    const QString name = QStringLiteral("fuzz.ota");
    TdfSection root;
    QString error;
    if (!parseTdf(input, name, &root, &error)) {
        // A refusal must name the file, for example fuzz.ota.
        if (!error.contains(name))
            return broken(QStringLiteral("refused without naming the file: ") + error);
        return QString();
    }
    if (!root.name.isEmpty() || root.line != 0)
        return broken(QStringLiteral("the root block is named \"%1\", line %2").arg(root.name).arg(root.line));
    int previousLine = 0;
    int entries = 0;
    // The line count is the newline count plus one, so "a\nb" has 2 lines and text with no newline
    // has 1.
    const QString sectionBroken = checkSection(root, 0, int(input.count('\n')) + 1, &previousLine, &entries);
    if (!sectionBroken.isEmpty())
        return sectionBroken;

    return QString();
}

Entry entry(QStringView name)
{
    // Names match exactly, with case; any other name gives nullptr.
    if (name == QLatin1String("archive"))
        return &archive;
    if (name == QLatin1String("pcx"))
        return &pcx;
    if (name == QLatin1String("ini"))
        return &ini;
    if (name == QLatin1String("textai"))
        return &textAi;
    if (name == QLatin1String("tdf"))
        return &tdf;
    return nullptr;
}

} // namespace Tactiko::Fuzz
