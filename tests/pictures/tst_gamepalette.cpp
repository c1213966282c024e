// SPDX-License-Identifier: GPL-3.0-or-later
#include "pictures/core/gamepalette.h"
#include "support/testsupport.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Tactiko;
using TestSupport::readFile;
using TestSupport::writeFile;

// Tests loading palette.dat into a GamePalette, its colour table, and writing palette.dat from a
// 1024-byte PAL entry, each test in a fresh temporary data folder.
class TestGamePalette : public QObject
{
    Q_OBJECT

private:
    // Path of a file at the top of this test's data folder.
    QString file(const QString &name) const { return m_dir->filePath(name); }

    // The four raw bytes of palette entry i.
    static QByteArray entry(const GamePalette &palette, int i)
    {
        return QByteArray(reinterpret_cast<const char *>(palette.entries.data()) + 4 * i, 4);
    }

private slots:
    // Runs before each test, so every test starts with an empty folder and a DataFolder on it.
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        m_data = DataFolder(m_dir->path());
    }

    void loadGamePalette()
    {
        // Every colour not set below is 0x40, 0x40, 0x40, which entry 2 checks.
        QByteArray rgb(768, '\x40');
        rgb[0] = char(255), rgb[1] = 0, rgb[2] = 0; // colour 0: red
        rgb[3] = 1, rgb[4] = 2, rgb[5] = 3; // colour 1
        rgb[765] = 10, rgb[766] = 20, rgb[767] = 30; // colour 255
        // The name is found in any letter case; bytes past 768 are not read.
        writeFile(file(QStringLiteral("PALETTE.DAT")), rgb + "extra");
        GamePalette palette;
        QString error;
        QVERIFY2(Tactiko::loadGamePalette(m_data, palette, &error), qPrintable(error));
        // File colour 0 is red 255, green 0, blue 0, stored as 00 00 FF 00. Each RGB triple is
        // kept in reverse order and padded with a zero byte.
        QCOMPARE(entry(palette, 0), QByteArray("\x00\x00\xFF\x00", 4));
        QCOMPARE(entry(palette, 1), QByteArray("\x03\x02\x01\x00", 4));
        QCOMPARE(entry(palette, 2), QByteArray("\x40\x40\x40\x00", 4));
        QCOMPARE(entry(palette, 255), QByteArray("\x1E\x14\x0A\x00", 4));

        // colorTable turns the entries back into QRgb values with the file's red, green and blue.
        const QList<QRgb> table = palette.colorTable();
        QCOMPARE(table.size(), 256);
        QCOMPARE(table[0], qRgb(255, 0, 0));
        QCOMPARE(table[1], qRgb(1, 2, 3));
        QCOMPARE(table[255], qRgb(10, 20, 30));
    }

    void shortOrMissingPaletteIsBlackWhereItEnds()
    {
        // The palette starts non-black, so the test can see that a failed load resets it.
        GamePalette palette = GamePalette::fromRgb(QByteArray(768, '\x7F'));
        QString error;
        QVERIFY(!Tactiko::loadGamePalette(m_data, palette, &error));
        QVERIFY2(error.startsWith(QStringLiteral("Cannot read \"%1\": ")
                                      .arg(QDir::toNativeSeparators(file(QStringLiteral("palette.dat"))))),
            qPrintable(error));
        // A missing file leaves entries equal to those of a default GamePalette.
        QCOMPARE(palette.entries, GamePalette().entries);

        // Five bytes are one full colour plus two spare bytes. Only colour 0 is filled, and the
        // rest are black.
        writeFile(file(QStringLiteral("palette.dat")), "\x01\x02\x03\x04\x05");
        QVERIFY(!Tactiko::loadGamePalette(m_data, palette, &error));
        QCOMPARE(error,
            QStringLiteral("\"%1\" holds 5 of the 768 bytes of a palette; the missing colours are black.")
                .arg(QDir::toNativeSeparators(file(QStringLiteral("palette.dat")))));
        // File bytes 1, 2, 3 become entry bytes 3, 2, 1 and a zero.
        QCOMPARE(entry(palette, 0), QByteArray("\x03\x02\x01\x00", 4));
        QCOMPARE(entry(palette, 1), QByteArray(4, '\0'));
        QCOMPARE(palette.colorTable()[255], qRgb(0, 0, 0));
    }

    void palEntryName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isPal");
        // isPalettePalEntry accepts only PALETTE.PAL directly inside a palettes folder, in any
        // letter case and with either separator.
        QTest::newRow("as the game names it") << "palettes\\PALETTE.PAL" << true;
        QTest::newRow("other case and separator") << "Palettes/palette.pal" << true;
        QTest::newRow("other folder") << "anims\\PALETTE.PAL" << false;
        QTest::newRow("no folder") << "PALETTE.PAL" << false;
        QTest::newRow("longer name") << "palettes\\PALETTE.PAL.bak" << false;
    }

    void palEntryName()
    {
        QFETCH(QString, name);
        QFETCH(bool, isPal);
        QCOMPARE(isPalettePalEntry(name), isPal);
    }

    void paletteDatFromPal()
    {
        QByteArray pal, expected;
        for (int i = 0; i < 256; ++i) {
            // Each PAL colour is four bytes: red, green, blue and a fourth byte that palette.dat
            // leaves out. So 256 x 4 = 1024 bytes go in and 768 come out.
            pal += char(i), pal += char(255 - i), pal += char(i ^ 0x55), pal += char(0x99);
            expected += char(i), expected += char(255 - i), expected += char(i ^ 0x55);
        }
        bool written = false;
        QString error;
        QVERIFY2(writePaletteDatFromPal(m_data, pal, &written, &error), qPrintable(error));
        QVERIFY(written);
        QCOMPARE(readFile(file(QStringLiteral("palette.dat"))), expected);

        // An existing palette.dat, in whatever case, is the user's: kept.
        QFile::remove(file(QStringLiteral("palette.dat")));
        writeFile(file(QStringLiteral("Palette.DAT")), "mine");
        // Returns true with written false: keeping the user's file counts as success, not as an
        // error.
        QVERIFY(writePaletteDatFromPal(m_data, pal, &written, &error));
        QVERIFY(!written);
        QCOMPARE(readFile(file(QStringLiteral("Palette.DAT"))), QByteArray("mine"));
        // No lower-case palette.dat is created next to the user's file.
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList { QStringLiteral("Palette.DAT") });
    }

    void shortPalWritesNothing()
    {
        bool written = true;
        QString error;
        // 1023 bytes, one short of 256 x 4, fails before anything is written. written is set to
        // false even though it started true.
        QVERIFY(!writePaletteDatFromPal(m_data, QByteArray(1023, '\x01'), &written, &error));
        QVERIFY(!written);
        QVERIFY2(error.contains(QStringLiteral("1023 of its 1024 bytes")), qPrintable(error));
        QVERIFY(!QFileInfo::exists(file(QStringLiteral("palette.dat"))));
    }

private:
    // Owned here so that init can replace the folder for each test; QTemporaryDir removes the old
    // folder when it is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
    DataFolder m_data;
};

QTEST_GUILESS_MAIN(TestGamePalette)
#include "tst_gamepalette.moc"
