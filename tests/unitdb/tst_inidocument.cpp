// SPDX-License-Identifier: GPL-3.0-or-later
// The INI document alone, in memory: no file and no cache is involved.
#include "unitdb/core/inidocument.h"

#include <QTest>

using namespace Tactiko;

// Each test parses bytes, reads or changes a value, and checks the bytes written back.
class TestIniDocument : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        // The key is taken as absent when "reads" is empty, because the test ties hasKey to a
        // non-empty value.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("unitFile");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("reads");
        QTest::addColumn<QString>("newValue"); // null: nothing is written
        QTest::addColumn<QByteArray>("after");

        QTest::newRow("comments and blank lines kept around a change")
            << QByteArray("; top\r\n\r\n[A]\r\n// note\r\nK=1\r\n\r\n  ; indented\r\n") << false << "A"
            << "K"
            << "1"
            << "2" << QByteArray("; top\r\n\r\n[A]\r\n// note\r\nK=2\r\n\r\n  ; indented\r\n");
        // Section and key lookups ignore case ("sec" finds "[Sec]"). In this dialect, the value
        // keeps its leading blank and the "; c" after it, and the text comes back byte for byte.
        QTest::newRow("CR LF text unchanged when nothing is written")
            << QByteArray("[Sec]\r\n\tKey = v ; c\r\n\r\n# x\r\n") << false << "sec"
            << "KEY"
            << " v ; c" << QString() << QByteArray("[Sec]\r\n\tKey = v ; c\r\n\r\n# x\r\n");
        QTest::newRow("LF lines come back with CR LF") << QByteArray("[A]\nK=1\n\n# x\n") << false << "A"
                                                       << "K"
                                                       << "1" << QString() << QByteArray("[A]\r\nK=1\r\n\r\n# x\r\n");
        QTest::newRow("a last line without line end gains one") << QByteArray("[A]\r\nK=1") << false << "A"
                                                                << "K"
                                                                << "1" << QString() << QByteArray("[A]\r\nK=1\r\n");
        // "k" and "K" are the same key, so the write changes the first and leaves the second line
        // alone.
        QTest::newRow("duplicate keys: the first counts, the second stays")
            << QByteArray("[A]\r\nk=1\r\nK=2\r\n") << false << "A"
            << "K"
            << "1"
            << "3" << QByteArray("[A]\r\nk=3\r\nK=2\r\n");
        QTest::newRow("duplicate sections: the first counts, the second stays")
            << QByteArray("[A]\r\nK=1\r\n[B]\r\n[a]\r\nK=2\r\n") << false << "a"
            << "K"
            << "1"
            << "5" << QByteArray("[A]\r\nK=5\r\n[B]\r\n[a]\r\nK=2\r\n");
        // The new key goes right after the last key line, before the blank line, and copies its
        // tab.
        QTest::newRow("a new key follows the last key line, indented like it")
            << QByteArray("[A]\r\n\tK=1\r\n\r\n[B]\r\n") << false << "A"
            << "New"
            << ""
            << "x" << QByteArray("[A]\r\n\tK=1\r\n\tNew=x\r\n\r\n[B]\r\n");
        // A section name may hold ';'. The section is added after the existing lines, and the
        // comment's LF line end becomes CR LF.
        QTest::newRow("a new section goes at the end") << QByteArray("; only a comment\n") << false << "S;"
                                                       << "K"
                                                       << ""
                                                       << "0" << QByteArray("; only a comment\r\n[S;]\r\nK=0\r\n");
        // Empty input with no write stays empty: no line end is added.
        QTest::newRow("empty text") << QByteArray() << false << "A"
                                    << "K"
                                    << "" << QString() << QByteArray();
        // In the unit file dialect the value loses its blanks and the trailing // comment but
        // keeps ';'. A write drops the comment but keeps the blank after '='.
        QTest::newRow("unit file: value without blanks and comment, blanks after = kept")
            << QByteArray("[UNITINFO]\r\n{\r\n\tSide = ARM; // x\r\n}\r\n") << true << "UNITINFO"
            << "side"
            << "ARM;"
            << "CORE;" << QByteArray("[UNITINFO]\r\n{\r\n\tSide = CORE;\r\n}\r\n");
    }

    void roundTrip()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, unitFile);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, reads);
        QFETCH(QString, newValue);
        QFETCH(QByteArray, after);
        // The same dialect must be used for the re-parse below, or the unit file row would read
        // differently.
        IniDocument doc
            = IniDocument::fromBytes(text, unitFile ? IniDocument::Dialect::UnitFile : IniDocument::Dialect::OwnFile);
        QCOMPARE(doc.value(section, key), reads);
        QCOMPARE(doc.hasKey(section, key), !reads.isEmpty());
        if (!newValue.isNull()) {
            doc.setValue(section, key, newValue);
            QCOMPARE(doc.value(section, key), newValue);
        }
        QCOMPARE(doc.toBytes(), after);
        // What it writes reads back the same.
        const IniDocument again = IniDocument::fromBytes(
            doc.toBytes(), unitFile ? IniDocument::Dialect::UnitFile : IniDocument::Dialect::OwnFile);
        QCOMPARE(again.toBytes(), after);
        QCOMPARE(again.value(section, key), doc.value(section, key));
    }

    void namesAsWritten()
    {
        // The names keep their case as written, but "[ two ]" is trimmed. Duplicate sections are
        // each listed. keyNames finds the first section that matches without case ("ONE" gives
        // One) and lists its key lines, including both spellings of a duplicate key. It skips
        // comments and ignores the later "[one]".
        const IniDocument doc
            = IniDocument::fromBytes("x=0\r\n[One]\r\nA=1\r\n; note\r\na=3\r\n[ two ]\r\n[one]\r\nC=4\r\n");
        QCOMPARE(doc.sectionNames(), QStringList({ "One", "two", "one" }));
        QCOMPARE(doc.keyNames(u"ONE"), QStringList({ "A", "a" }));
        QCOMPARE(doc.keyNames(u"two"), QStringList());
        QCOMPARE(doc.keyNames(u"missing"), QStringList());
        // The key "x", written before any section, cannot be read through an empty section name.
        QCOMPARE(doc.value(u"", u"x"), QString());
    }
};

QTEST_GUILESS_MAIN(TestIniDocument)
#include "tst_inidocument.moc"
