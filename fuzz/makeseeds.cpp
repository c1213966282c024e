// SPDX-License-Identifier: GPL-3.0-or-later
// Writes the fuzz targets' seed inputs into the folder given as argument,
// one subfolder per target, made by the project's own writers and encoders.
// The AI text seeds are the AI script writer's outputs kept with its tests;
// scripts/fuzz.sh copies them.

#include "extract/core/hpiarchive.h"
#include "extract/core/hpiwriter.h"
#include "pictures/pcxtestfiles.h"
#include "support/testsupport.h"
#include "unitdb/core/inifile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdio>

using Tactiko::HpiWriter;

namespace {

// The output folder, set in main before any writer runs.
QString g_out;

// Creates the target's subfolder on demand. Any write failure ends the process with status 1.
void put(const QString &target, const QString &name, const QByteArray &bytes)
{
    QDir().mkpath(g_out + QLatin1Char('/') + target);
    QFile file(g_out + QLatin1Char('/') + target + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(file.fileName()));
        std::exit(1);
    }
}

// Each step advances a linear congruential state.
QByteArray noise(int size, quint32 seed)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        // When bits 16 to 19 of the state are not all zero (15 cases in 16), the byte is a letter
        // from 'a' to 'f' picked by bits 20 and up. Otherwise it is the raw byte in bits 8 to 15.
        bytes += char((seed >> 16) & 0x0F ? 'a' + (seed >> 20) % 6 : (seed >> 8) & 0xFF);
    }
    return bytes;
}

void archives()
{
    const QByteArray unit = TestSupport::unitFileText(QStringLiteral("ARMPW"), QStringLiteral("Peewee"),
        QStringLiteral("ARM"), QStringLiteral("KBOT"), QStringLiteral("Infantry Kbot"));
    const QByteArray picture = PcxTestFiles::patternPcx(16, 12);
    int n = 0;
    // Two keys, three methods and both scramble settings, with stored entries never scrambled,
    // give 2 x (1 + 2 + 2) = 10 archives, small-1.hpi to small-10.hpi.
    for (quint8 key : { quint8(0), quint8(0x7D) }) {
        for (auto method : { HpiWriter::Stored, HpiWriter::Lz77, HpiWriter::Zlib }) {
            for (bool scramble : { false, true }) {
                if (method == HpiWriter::Stored && scramble)
                    continue;
                HpiWriter w(key);
                w.addFile(QStringLiteral("units/ARMPW.FBI"), unit, method, scramble);
                w.addFile(QStringLiteral("unitpics/ARMPW.PCX"), picture, method, scramble);
                w.addFolder(QStringLiteral("anims"));
                put(QStringLiteral("archive"), QStringLiteral("small-%1.hpi").arg(++n), w.build());
            }
        }
    }
    // Two chunks, and a window that LZ77 copies reach back into.
    for (auto method : { HpiWriter::Lz77, HpiWriter::Zlib }) {
        HpiWriter w(0x21);
        // The noise is seeded with the method's value, so the two archives carry different bytes.
        w.addFile(QStringLiteral("a/b/c/noise.bin"), noise(70000, method), method, true);
        put(QStringLiteral("archive"), QStringLiteral("two-chunks-%1.hpi").arg(int(method)), w.build());
    }
    // An archive with no entries, made with the default key.
    HpiWriter empty;
    put(QStringLiteral("archive"), QStringLiteral("empty.hpi"), empty.build());
}

void pictures()
{
    put(QStringLiteral("pcx"), QStringLiteral("pattern-64x64.pcx"), PcxTestFiles::patternPcx(64, 64));
    put(QStringLiteral("pcx"), QStringLiteral("pattern-1x1.pcx"), PcxTestFiles::patternPcx(1, 1));
    put(QStringLiteral("pcx"), QStringLiteral("pattern-33x7.pcx"), PcxTestFiles::patternPcx(33, 7));
    put(QStringLiteral("pcx"), QStringLiteral("runs-40x3.pcx"),
        PcxTestFiles::pcxFile(0, 0, 39, 2, PcxTestFiles::encode(QByteArray(120, char(200)))));
    put(QStringLiteral("pcx"), QStringLiteral("offset-edges.pcx"),
        PcxTestFiles::pcxFile(10, 20, 17, 23, PcxTestFiles::encode(PcxTestFiles::patternPixels(8, 4))));
}

void iniFiles()
{
    put(QStringLiteral("ini"), QStringLiteral("armpw.fbi"),
        TestSupport::unitFileText(QStringLiteral("ARMPW"), QStringLiteral("Peewee"), QStringLiteral("ARM"),
            QStringLiteral("KBOT"), QStringLiteral("Infantry Kbot")));
    // A unit database file as the program writes it, through the INI accessor.
    QTemporaryDir dir;
    // The file is built only through Ini::write: four keys for each of three units, plus one
    // AdvancedWeights key. Its bytes are then copied into the seed folder.
    const QString file = dir.path() + QStringLiteral("/UnitInfo.dat");
    const char *const units[] = { "ARMPW;", "CORAK;", "ARMCOM;" };
    for (const char *unit : units) {
        Tactiko::Ini::write(file, QString::fromLatin1(unit), QStringLiteral("Weight"), QStringLiteral("55"));
        Tactiko::Ini::write(file, QString::fromLatin1(unit), QStringLiteral("Limit"), QStringLiteral("3"));
        Tactiko::Ini::write(file, QString::fromLatin1(unit), QStringLiteral("BuildMe"), QStringLiteral("1"));
        Tactiko::Ini::write(file, QString::fromLatin1(unit), QStringLiteral("IncludeMe"), QStringLiteral("0"));
    }
    Tactiko::Ini::write(file, QStringLiteral("AdvancedWeights"), QStringLiteral("Arm"), QStringLiteral("2"));
    put(QStringLiteral("ini"), QStringLiteral("UnitInfo.dat"), TestSupport::readFile(file));
}

void definitionFiles()
{
    // A map as the game's editor writes it: CR LF lines, tabs, nested blocks, both comment styles.
    put(QStringLiteral("tdf"), QStringLiteral("map.ota"),
        "[GlobalHeader]\r\n\t{\r\n\tmissionname=Metal Heck; // four players\r\n"
        "\tplanet=Metal;\r\n\tSCHEMACOUNT=2;\r\n"
        "\t[Schema 0]\r\n\t\t{\r\n\t\tType=Network 1;\r\n\t\taiprofile=default;\r\n"
        "\t\t[specials]\r\n\t\t\t{\r\n\t\t\t[special0]\r\n\t\t\t\t{\r\n"
        "\t\t\t\tspecialwhat=StartPos1; XPos=1200; ZPos=800;\r\n\t\t\t\t}\r\n\t\t\t}\r\n\t\t}\r\n"
        "\t/* a second schema */ [Schema 1]\r\n\t\t{\r\n\t\tType=Easy;\r\n\t\taiprofile=Rush\r\n"
        "\t\t}\r\n\t}\r\n");
    // The unit and weapon definitions of the real unit packs.
    const QDir real(QStringLiteral(TACTIKO_SHARED_DIR "/fixtures/real"));
    for (const QString &name : real.entryList({ QStringLiteral("*.ufo") }, QDir::Files)) {
        Tactiko::HpiArchive archive;
        // A .ufo file that does not open as an archive is skipped.
        if (!archive.open(real.filePath(name)))
            continue;
        for (qsizetype i = 0; i < archive.entries().size(); ++i) {
            const Tactiko::HpiEntry &entry = archive.entries().at(i);
            if (entry.folder || !entry.path.endsWith(QStringLiteral(".tdf"), Qt::CaseInsensitive))
                continue;
            const std::optional<QByteArray> bytes = archive.read(i, 1 << 16);
            if (bytes)
                put(QStringLiteral("tdf"), QFileInfo(QString(entry.path).replace(u'\\', u'/')).fileName(), *bytes);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Exactly one argument is required; anything else prints the usage and returns 2.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    g_out = QString::fromLocal8Bit(argv[1]);
    // Each writer fills its own target's subfolder under g_out.
    archives();
    pictures();
    iniFiles();
    definitionFiles();
    return 0;
}
