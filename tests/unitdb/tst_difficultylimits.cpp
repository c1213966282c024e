// SPDX-License-Identifier: GPL-3.0-or-later
#include "unitdb/core/difficultylimits.h"

#include <QTest>

using namespace Tactiko;

// The number rules that the AI export and the All Units table share: a stored
// number, a difficulty percentage and a plan's limit.
class TestDifficultyLimits : public QObject
{
    Q_OBJECT

private slots:
    void storedNumber_data()
    {
        // The rows show that blanks around a number are accepted. A comma decimal, "inf" and a
        // value beyond the range of a double ("1e400") are not numbers.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("isNumber");
        QTest::addColumn<double>("value");
        QTest::newRow("whole") << "75" << true << 75.0;
        QTest::newRow("blanks around") << " 7.5 " << true << 7.5;
        QTest::newRow("exponent") << "1.5e2" << true << 150.0;
        QTest::newRow("negative") << "-3" << true << -3.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("comma") << "7,5" << false << 0.0;
        QTest::newRow("word") << "abc" << false << 0.0;
        QTest::newRow("infinity") << "inf" << false << 0.0;
        QTest::newRow("beyond a double") << "1e400" << false << 0.0;
    }
    void storedNumber()
    {
        QFETCH(QString, text);
        QFETCH(bool, isNumber);
        QFETCH(double, value);
        const std::optional<double> read = readStoredNumber(text);
        QCOMPARE(read.has_value(), isNumber);
        // The value is compared only when a number was read, so the 0.0 in the failing rows is a
        // filler.
        if (isNumber)
            QCOMPARE(*read, value);
    }

    void percent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("read");
        QTest::addColumn<int>("percent");
        // NumberRead is stored as an int so that it can be a data column.
        const int ok = int(NumberRead::Ok);
        QTest::newRow("whole") << "75" << ok << 75;
        // Half-way values round to even. The range is that of a signed 16-bit number,
        // -32768..32767, so "32767.5" is out of range: it rounds to the even 32768.
        QTest::newRow("half down to even") << "2.5" << ok << 2;
        QTest::newRow("half up to even") << "3.5" << ok << 4;
        QTest::newRow("blanks around") << " 50 " << ok << 50;
        QTest::newRow("highest") << "32767.4" << ok << 32767;
        QTest::newRow("lowest") << "-32768" << ok << -32768;
        QTest::newRow("above 16 bits") << "32767.5" << int(NumberRead::OutOfRange) << 0;
        QTest::newRow("below 16 bits") << "-32769" << int(NumberRead::OutOfRange) << 0;
        QTest::newRow("no number") << "half" << int(NumberRead::NotANumber) << 0;
        QTest::newRow("empty") << "" << int(NumberRead::NotANumber) << 0;
    }
    void percent()
    {
        QFETCH(QString, text);
        QFETCH(int, read);
        QFETCH(int, percent);
        // Starting at -1 checks that readDifficultyPercent leaves the output untouched unless it
        // answers Ok.
        int got = -1;
        QCOMPARE(int(readDifficultyPercent(text, &got)), read);
        QCOMPARE(got, read == int(NumberRead::Ok) ? percent : -1);
    }

    void limit_data()
    {
        // Every row agrees with limit × percent / 100, rounded half to even. Percent may exceed
        // 100, and a limit of -1 comes back as -1 whatever the percent.
        QTest::addColumn<double>("limit");
        QTest::addColumn<int>("percent");
        QTest::addColumn<double>("scaled");
        QTest::newRow("full") << 8.0 << 100 << 8.0;
        QTest::newRow("three quarters") << 10.0 << 75 << 8.0; // 7.5, to the even 8
        QTest::newRow("half of 5") << 5.0 << 50 << 2.0; // 2.5, to the even 2
        QTest::newRow("half of 7") << 7.0 << 50 << 4.0; // 3.5, to the even 4
        QTest::newRow("zero") << 12.0 << 0 << 0.0;
        QTest::newRow("unlimited stays") << -1.0 << 100 << -1.0;
        QTest::newRow("more than all") << 3.0 << 150 << 4.0; // 4.5, to the even 4
    }
    void limit()
    {
        QFETCH(double, limit);
        QFETCH(int, percent);
        QFETCH(double, scaled);
        // QCOMPARE on doubles is exact here, which works because every expected result is a whole
        // number or -1.
        QCOMPARE(scaledLimit(limit, percent), scaled);
    }
};

// No widgets are needed, so the test runs without a GUI.
QTEST_GUILESS_MAIN(TestDifficultyLimits)
#include "tst_difficultylimits.moc"
