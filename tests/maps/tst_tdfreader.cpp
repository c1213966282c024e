// SPDX-License-Identifier: GPL-3.0-or-later
#include "extract/core/hpiarchive.h"
#include "maps/core/mapscan.h"
#include "maps/core/tdfreader.h"

#include <QElapsedTimer>
#include <QTest>

#include "support/testsupport.h"

using namespace Tactiko;

namespace {

// The tree as one line: "[Name]{key=value;...[Inner]{...}}", values before
// the blocks of each level.
QString dump(const TdfSection &s)
{
    QString out;
    for (const auto &[key, value] : s.values)
        out += key + '=' + value + ';';
    for (const TdfSection &inner : s.sections)
        out += '[' + inner.name + "]{" + dump(inner) + '}';
    return out;
}

// Writes "(none)" when hasProfile is false, so a schema with no profile key cannot be mistaken for
// a profile name.
QString dump(const MapInfo &info)
{
    QStringList parts { info.title };
    for (const MapSchema &s : info.schemas)
        parts.append(s.type + '=' + (s.hasProfile ? s.profile : QStringLiteral("(none)")));
    return parts.join('|');
}

QByteArray nested(int depth)
{
    QByteArray text;
    for (int i = 0; i < depth; ++i)
        text += "[B" + QByteArray::number(i) + "]\n{\n";
    text += "x=1;\n";
    for (int i = 0; i < depth; ++i)
        text += "}\n";
    return text;
}

// A map file as the game's editor writes it, CR LF lines.
const QByteArray Ota = "[GlobalHeader]\r\n"
                       "\t{\r\n"
                       "\tmissionname=Metal Heck;\r\n"
                       "\tmissiondescription=Four players, lots of metal.;\r\n"
                       "\tplanet=Metal;\r\n"
                       "\tSCHEMACOUNT=3;\r\n"
                       "\t[Schema 0]\r\n"
                       "\t\t{\r\n"
                       "\t\tType=Network 1;\r\n"
                       "\t\taiprofile=default;\r\n"
                       "\t\tSurfaceMetal=3;\r\n"
                       "\t\t[specials]\r\n"
                       "\t\t\t{\r\n"
                       "\t\t\t[special0]\r\n"
                       "\t\t\t\t{\r\n"
                       "\t\t\t\tspecialwhat=StartPos1;\r\n"
                       "\t\t\t\tXPos=320;\r\n"
                       "\t\t\t\tZPos=288;\r\n"
                       "\t\t\t\t}\r\n"
                       "\t\t\t}\r\n"
                       "\t\t}\r\n"
                       "\t[Schema 1]\r\n"
                       "\t\t{\r\n"
                       "\t\tType=Network 2;\r\n"
                       "\t\tAIPROFILE=Metal;\r\n"
                       "\t\t}\r\n"
                       "\t[schema 2]\r\n"
                       "\t\t{\r\n"
                       "\t\ttype=Easy;\r\n"
                       "\t\t}\r\n"
                       "\t}\r\n";

} // namespace

// Tests parseTdf and readMapInfo: the tree they build, case-blind lookup, each refusal and its
// message, the size limits, the speed on long lines, and definition files from real archives.
class TestTdfReader : public QObject
{
    Q_OBJECT

private slots:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected");
        // CR LF line ends are accepted, and the blanks before the key are dropped.
        QTest::newRow("one block") << QByteArray("[A]\r\n{\r\n  key=value;\r\n}\r\n") << "[A]{key=value;}";
        // z=26 follows block [B] in the text but still joins [A]'s values, which dump prints
        // before [A]'s blocks.
        QTest::newRow("nested, values after a block")
            << QByteArray("[A]\n{\n a=1;\n [B]\n {\n  [C]\n  {\n   c=3;\n  }\n  b=2;\n }\n z=26;\n}\n[D]{}")
            << "[A]{a=1;z=26;[B]{b=2;[C]{c=3;}}}[D]{}";
        QTest::newRow("comments") << QByteArray("// [X]{x=0;}\n[A] /* a } */ {\n x=1; // y=2;\n /* z=3;\n w=4; */ "
                                                "v=5;\n}")
                                  << "[A]{x=1;v=5;}";
        QTest::newRow("several on a line, blanks dropped")
            << QByteArray("[ A ]{a=1;b = two words ;c=3}") << "[A]{a=1;b=two words;c=3;}";
        // A value without ";" ends at the line end; in the case before, c=3 ends at the closing
        // brace.
        QTest::newRow("value ends at the line end") << QByteArray("[A]{\na=1\nb=2;\n}") << "[A]{a=1;b=2;}";
        // A line without "=" is dropped, and so are empty statements such as ";;".
        QTest::newRow("line without = passed over") << QByteArray("[A]{\njunk text\na=1;\n;;\n}") << "[A]{a=1;}";
        // Only the first "=" splits the key from the value, and an empty value is kept.
        QTest::newRow("empty value, value with =") << QByteArray("[A]{a=;b=x=y;}") << "[A]{a=;b=x=y;}";
        QTest::newRow("brace lines apart") << QByteArray("[A]\n\n\n{\n}\n") << "[A]{}";
        // An empty text reads without error and gives an empty root.
        QTest::newRow("empty file") << QByteArray() << "";
        // 32 is the deepest nesting accepted; 33 is refused below.
        QTest::newRow("32 deep") << nested(32) << [] {
            QString open, close;
            for (int i = 0; i < 32; ++i) {
                open += QStringLiteral("[B%1]{").arg(i);
                close += '}';
            }
            return open + "x=1;" + close;
        }();
    }
    void parse()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        // The root stands for the file itself; its sections are the file's top-level blocks.
        TdfSection root;
        QString error;
        QVERIFY2(parseTdf(text, "t.ota", &root, &error), qPrintable(error));
        QCOMPARE(dump(root), expected);
    }

    void lookupIsCaseBlind()
    {
        TdfSection root;
        // Both keys are kept, and lookup returns the first. The call passes no error pointer.
        QVERIFY(parseTdf("[GlobalHeader]{Type=first;TYPE=second;[Schema 0]{aiprofile=x;}}", "t.ota", &root));
        // Names and keys are compared without regard to case.
        const TdfSection *header = root.section(u"globalheader");
        QVERIFY(header);
        QCOMPARE(header->value(u"type"), QStringLiteral("first"));
        QVERIFY(header->section(u"SCHEMA 0"));
        QCOMPARE(header->section(u"SCHEMA 0")->value(u"AIProfile"), QStringLiteral("x"));
        // value() looks only among the section's own values, not inside its blocks; a missing key
        // gives a null QString.
        QVERIFY(header->value(u"aiprofile").isNull());
        QVERIFY(!header->section(u"Schema 1"));
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected");
        // Every message names the file given to parseTdf, and errors found at a place add the
        // line.
        const QString prefix = "Cannot read \"t.ota\": ";
        QTest::newRow("block not closed")
            << QByteArray("[A]\n{\n[B]\n{\na=1;\n}\n") << prefix + "line 1: the block [A] is not closed.";
        QTest::newRow("} too many") << QByteArray("[A]{\n}\n}\n") << prefix + "line 3: a \"}\" closes no block.";
        QTest::newRow("header without ]")
            << QByteArray("\n[A\n{}") << prefix + "line 2: the header \"[A\" has no \"]\".";
        QTest::newRow("header without block")
            << QByteArray("[A]\nb=1;\n") << prefix + "line 1: the header [A] is not followed by a \"{\" block.";
        QTest::newRow("block without header")
            << QByteArray("[A]{}\n{}") << prefix + "line 2: a \"{\" block has no [Name] header before it.";
        QTest::newRow("comment not closed")
            << QByteArray("[A]{\n/* a=1;\n}\n") << prefix + "line 2: a \"/*\" comment is not closed.";
        QTest::newRow("33 deep") << nested(
            33) << prefix + "line 65: blocks are nested more than 32 deep, more than this program reads.";
        // The size is checked before any parsing, so a text of blanks one byte over the limit is
        // refused with no line number.
        QTest::newRow("too large") << QByteArray(Tdf::kMaxFileBytes + 1, ' ')
                                   << prefix + "the file is larger than 4 MiB, more than this program reads.";
        QTest::newRow("too many values") << "[A]{\n" + QByteArray("a=1;\n").repeated(Tdf::kMaxEntries) + "}"
                                         << prefix
                + "line 100001: the file holds more than 100000 blocks and values, more than this program reads.";
    }
    void refused()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        TdfSection root;
        // The name set here must survive a refusal, showing the output tree is left alone when
        // parsing fails.
        root.name = "untouched";
        QString error;
        QVERIFY(!parseTdf(text, "t.ota", &root, &error));
        QCOMPARE(error, expected);
        QCOMPARE(root.name, QStringLiteral("untouched"));
    }

    // Reading is linear in the text: a text of 99,990 headers on one line,
    // padded to 4 MiB, reads about as fast as the same headers one per line.
    // A header's "]" was looked for to the end of the text, so that such a
    // text took seconds (a scan of eight of them, 43 s).
    void manyHeadersOnOneLine()
    {
        // Each text is one block holding 99,990 empty blocks, padded with blanks to exactly
        // kMaxFileBytes, the largest size still accepted.
        auto text = [](const QByteArray &separator) {
            QByteArray t = "[GlobalHeader]{" + QByteArray("[a]{}" + separator).repeated(99990) + "}";
            return t + QByteArray(Tdf::kMaxFileBytes - t.size(), ' ');
        };
        // Returns -1 when the parse fails or the tree has the wrong shape, so a wrong result fails
        // the check below rather than being timed.
        auto parseTime = [](const QByteArray &t) {
            QElapsedTimer timer;
            timer.start();
            TdfSection root;
            QString error;
            const bool ok = parseTdf(t, "t.ota", &root, &error);
            const qint64 ms = timer.elapsed();
            return ok && root.sections.size() == 1 && root.sections[0].sections.size() == 99990 ? ms : qint64(-1);
        };
        const qint64 lines = parseTime(text("\n"));
        const qint64 oneLine = parseTime(text(""));
        QVERIFY(lines >= 0 && oneLine >= 0);
        qInfo("99,990 headers in 4 MiB: %lld ms one per line, %lld ms on one line", lines, oneLine);
        // The bound, ten times the per-line time plus 500 ms, allows for noisy timing yet still
        // fails a cost that grows with the square of the text.
        QVERIFY2(oneLine <= 10 * lines + 500, qPrintable(QString::number(oneLine)));
    }

    // The definition files of real add-on archives read as the game reads
    // them: comments after values, blocks inside blocks, blank lines.
    void realArchives()
    {
        const QString shared = TestSupport::sharedDir();
        // The test is skipped, not failed, when the shared fixtures are absent.
        if (shared.isEmpty() || !QFileInfo::exists(shared + "/fixtures/real/ArmBani.ufo"))
            QSKIP("the shared fixtures are not beside the project");
        int files = 0;
        QHash<QString, TdfSection> read;
        for (const QString name : { "ArmBani.ufo", "ArmImp.ufo", "deployablebridgev6.ufo" }) {
            HpiArchive archive;
            QString error;
            QVERIFY2(archive.open(shared + "/fixtures/real/" + name, &error), qPrintable(error));
            for (qsizetype i = 0; i < archive.entries().size(); ++i) {
                const HpiEntry &entry = archive.entries()[i];
                if (entry.folder || !entry.path.endsWith(".tdf", Qt::CaseInsensitive))
                    continue;
                // Each entry is read under the same size cap that parseTdf enforces.
                const std::optional<QByteArray> bytes = archive.read(i, Tdf::kMaxFileBytes, &error);
                QVERIFY2(bytes, qPrintable(error));
                TdfSection root;
                QVERIFY2(parseTdf(*bytes, entry.path, &root, &error), qPrintable(error));
                // Keyed by the file name after the last backslash, lower-cased, so lookups ignore
                // the folder and case.
                read.insert(entry.path.section('\\', -1).toLower(), root);
                ++files;
            }
        }
        // Exactly five .tdf files across the three archives.
        QCOMPARE(files, 5);
        const TdfSection &menu = read.value("deployablebridge.tdf");
        QCOMPARE(menu.sections.size(), 3);
        QCOMPARE(menu.section(u"menuentry1")->value(u"menu"), QStringLiteral("3"));
        QCOMPARE(menu.section(u"MENUENTRY3")->value(u"UnitName"), QStringLiteral("DeployableBridge"));
        const TdfSection *weapon = read.value("armbani_weapon.tdf").section(u"armbani_weapon");
        QVERIFY(weapon);
        QCOMPARE(weapon->value(u"weaponvelocity"), QStringLiteral("820"));
        QCOMPARE(weapon->section(u"damage")->value(u"default"), QStringLiteral("20"));
    }

    void mapInfo_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("expected");
        // The keys "AIPROFILE" and "type" and the block name "schema 2" match in any case. The
        // schema without aiprofile shows "(none)".
        QTest::newRow("game's layout") << Ota << "Metal Heck|Network 1=default|Network 2=Metal|Easy=(none)";
        // A header with no missionname and no schemas still reads as a map, with an empty title.
        QTest::newRow("no schemas, no title") << QByteArray("[GlobalHeader]{planet=Moon;}") << "";
        // The parser trims the blanks around " My AI ". [Other] holds Type and aiprofile but is
        // ignored, because schemas are picked by block name.
        QTest::newRow("profile as written") << QByteArray("[GlobalHeader]{[Schema 0]{type=Hard;aiprofile= My AI ;}"
                                                          "[Other]{Type=Network 9;aiprofile=x;}}")
                                            << "|Hard=My AI";
        // Schema blocks outside the header do not count, and the header's name itself matches in
        // any case.
        QTest::newRow("schemas only inside the header")
            << QByteArray("[Schema 0]{Type=Network 1;aiprofile=x;}[GLOBALHEADER]{missionname=M;}") << "M";
    }
    void mapInfo()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, expected);
        MapInfo info;
        QString error;
        QVERIFY2(readMapInfo(text, "m.ota", &info, &error), qPrintable(error));
        QCOMPARE(dump(info), expected);
    }

    void mapInfoRefused()
    {
        MapInfo info;
        QString error;
        // This text parses but has no [GlobalHeader]. The second call shows that parse errors pass
        // through unchanged.
        QVERIFY(!readMapInfo("[Header]{missionname=x;}", "m.ota", &info, &error));
        QCOMPARE(error, QStringLiteral("Cannot read \"m.ota\": it has no [GlobalHeader] block, so it is no map file."));
        QVERIFY(!readMapInfo("[GlobalHeader]{", "m.ota", &info, &error));
        QCOMPARE(error, QStringLiteral("Cannot read \"m.ota\": line 1: the block [GlobalHeader] is not closed."));
    }
};

QTEST_GUILESS_MAIN(TestTdfReader)
#include "tst_tdfreader.moc"
