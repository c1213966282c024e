// SPDX-License-Identifier: GPL-3.0-or-later
#include "gamepalette.h"

#include "common/savefile.h"
#include "common/textfile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace Tactiko {

namespace {

    // 256 red, green, blue triples: the size of "palette.dat" and of a PCX palette block.
    constexpr qsizetype kPaletteDatSize = 256 * 3;
    // 256 entries of four bytes: the size of the game's PALETTE.PAL.
    constexpr qsizetype kPalSize = 256 * 4;

} // namespace

GamePalette GamePalette::fromRgb(QByteArrayView rgb)
{
    GamePalette palette;
    // Whole triples only: a 10-byte input gives 3 colours and drops its last byte; entries past
    // them stay 0, black, from the zero-filled array.
    const qsizetype colours = std::min(rgb.size(), kPaletteDatSize) / 3;
    const auto *in = reinterpret_cast<const uchar *>(rgb.data());
    for (qsizetype i = 0; i < colours; ++i) {
        // Stored reversed, blue first; colorTable() reads them back in the same reversed order.
        palette.entries[4 * i] = in[3 * i + 2];
        palette.entries[4 * i + 1] = in[3 * i + 1];
        palette.entries[4 * i + 2] = in[3 * i];
    }
    return palette;
}

QList<QRgb> GamePalette::colorTable() const
{
    QList<QRgb> table(256);
    for (int i = 0; i < 256; ++i)
        table[i] = qRgb(entries[4 * i + 2], entries[4 * i + 1], entries[4 * i]);
    return table;
}

bool loadGamePalette(const DataFolder &data, GamePalette &palette, QString *error)
{
    const QString path = data.palettePath();
    QByteArray bytes;
    // A failed read resets the palette to all black.
    if (!readFileStart(path, kPaletteDatSize, &bytes, error)) {
        palette = GamePalette();
        return false;
    }
    palette = GamePalette::fromRgb(bytes);
    // A 600-byte file gives colours 0 to 199 and black for the rest, yet returns false with the
    // byte count.
    if (bytes.size() < kPaletteDatSize) {
        if (error)
            *error = QStringLiteral("\"%1\" holds %2 of the 768 bytes of a palette; the missing colours are black.")
                         .arg(QDir::toNativeSeparators(path))
                         .arg(bytes.size());
        return false;
    }
    return true;
}

bool isPalettePalEntry(const QString &entryName)
{
    QString name = entryName;
    // Backslashes become slashes so that either separator matches.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name.compare(QLatin1String("palettes/PALETTE.PAL"), Qt::CaseInsensitive) == 0;
}

bool writePaletteDatFromPal(const DataFolder &data, QByteArrayView pal, bool *written, QString *error)
{
    if (written)
        *written = false;
    const QString path = data.palettePath();
    // An existing file counts as success with written left false; its content is not checked.
    if (QFileInfo::exists(path))
        return true;
    if (pal.size() < kPalSize) {
        if (error)
            *error = QStringLiteral("Cannot make \"%1\": the game's palette file holds %2 of its 1024 bytes.")
                         .arg(QDir::toNativeSeparators(path))
                         .arg(pal.size());
        return false;
    }
    QByteArray rgb(kPaletteDatSize, '\0');
    for (qsizetype i = 0; i < 256; ++i) {
        // Keeps the first three bytes of each four-byte entry in order and drops the fourth; bytes
        // past 1,024 are ignored.
        rgb[3 * i] = pal[4 * i];
        rgb[3 * i + 1] = pal[4 * i + 1];
        rgb[3 * i + 2] = pal[4 * i + 2];
    }
    if (!saveFileAtomically(path, rgb, error))
        return false;
    if (written)
        *written = true;
    return true;
}

} // namespace Tactiko
