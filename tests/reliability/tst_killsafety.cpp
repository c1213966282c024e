// SPDX-License-Identifier: GPL-3.0-or-later
// Crash safety of the writes: a child process (this test program started
// again with "--child") writes in a loop and is killed (SIGKILL; on Windows
// TerminateProcess) at a random moment; the files it was writing must then hold a whole state,
// old or new, never a mix.

#include "common/datafolder.h"
#include "common/savefile.h"
#include "common/settings.h"
#include "profiles/core/profileactions.h"
#include "profiles/core/profilestore.h"
#include "unitdb/core/inifile.h"
#include "support/testsupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cstdio>

using namespace Tactiko;

namespace {

constexpr int Sections = 12;
constexpr int KeysPerSection = 4;
constexpr int Keys = Sections * KeysPerSection;
constexpr int Rounds = 25;

QString sectionName(int key) { return QStringLiteral("ARMU%1;").arg(key / KeysPerSection); }
QString keyName(int key)
{
    static const char *const names[KeysPerSection] = { "BuildMe", "IncludeMe", "Weight", "Tag" };
    return QString::fromLatin1(names[key % KeysPerSection]);
}

/// A unit database file where every key holds "0".
QByteArray initialUnitInfo()
{
    QByteArray text = "[Info]\r\nVersion=2.0\r\n";
    for (int s = 0; s < Sections; ++s) {
        text += "[ARMU" + QByteArray::number(s) + ";]\r\n";
        for (int k = 0; k < KeysPerSection; ++k)
            text += "\t" + keyName(k).toLatin1() + "=0\r\n";
    }
    return text;
}

/// A whole profile file, different for each `tag`.
QByteArray profileBytes(char tag)
{
    QByteArray text = "[Info]\r\nVersion=2.0\r\n";
    for (int s = 0; s < 200; ++s)
        text += "[UNIT" + QByteArray::number(s) + ";]\r\nWeight=" + QByteArray(20, tag) + "\r\n";
    return text;
}

void tellParent()
{
    std::fputs("ready\n", stdout);
    std::fflush(stdout);
}

/// The child's loops; each runs until the process is killed.
int runChild(const QString &mode, const QString &root)
{
    const DataFolder data(root);
    const QString file = data.unitInfoPath();
    QString error;
    bool ok = true;
    if (mode == QLatin1String("single")) {
        // Like a slider: write number g to key g mod Keys, one write at a time.
        for (qint64 g = 1; ok; ++g) {
            const int key = int(g % Keys);
            ok = Ini::write(file, sectionName(key), keyName(key), QString::number(g), &error);
            if (g == 1)
                tellParent();
        }
    } else if (mode == QLatin1String("batch")) {
        // A bulk batch: write number g to every key, one file write per batch.
        for (qint64 g = 1; ok; ++g) {
            IniBatch batch;
            for (int key = 0; key < Keys; ++key)
                Ini::write(file, sectionName(key), keyName(key), QString::number(g));
            ok = batch.commit(&error);
            if (g == 1)
                tellParent();
        }
    } else if (mode == QLatin1String("load")) {
        const QStringList names { QStringLiteral("Alpha.dat"), QStringLiteral("Beta.dat") };
        for (qint64 g = 0; ok; ++g) {
            ok = ProfileActions::loadListed(data, names[g % 2], &error);
            if (g == 0)
                tellParent();
        }
    } else if (mode == QLatin1String("import")) {
        const QStringList files { root + QStringLiteral("/in/Alpha.aip"), root + QStringLiteral("/in/Beta.aip") };
        for (qint64 g = 0; ok; ++g) {
            ok = ProfileActions::importExchangeFile(data, files[g % 2], &error);
            if (g == 0)
                tellParent();
        }
    }
    std::fprintf(stderr, "child stopped: %s\n", qPrintable(error));
    return 1;
}

} // namespace

class TestKillSafety : public QObject
{
    Q_OBJECT

private:
    /// Starts the child in `mode` on `root`, waits until it has finished its
    /// first write, lets it run for a random time and kills it.
    void killChildSomewhere(const QString &mode, const QString &root)
    {
        QProcess child;
        child.setProgram(QCoreApplication::applicationFilePath());
        child.setArguments({ QStringLiteral("--child"), mode, root });
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Under Wine a process now and then fails to start on a loaded machine
        // ("Internal error"), which says nothing of the writer under test.
        bool started = false;
        for (int attempt = 0; attempt < 3 && !started; ++attempt) {
            child.start();
            started = child.waitForStarted();
        }
        QVERIFY2(started, qPrintable(child.errorString()));
        while (!child.canReadLine())
            QVERIFY2(child.waitForReadyRead(30000), "the child never finished its first write");
        QThread::usleep(QRandomGenerator::global()->bounded(1000, 30000));
        QCOMPARE(child.state(), QProcess::Running);
        child.kill();
        QVERIFY(child.waitForFinished(30000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    }

    /// Every key's value as a number, failing when one is missing or not a number.
    static QList<qint64> readKeys(const QString &file)
    {
        const IniDocument doc = IniDocument::fromBytes(TestSupport::readFile(file));
        QList<qint64> values;
        for (int key = 0; key < Keys; ++key) {
            bool ok = false;
            const qint64 v = doc.value(sectionName(key), keyName(key)).toLongLong(&ok);
            if (!ok || !doc.hasKey(sectionName(key), keyName(key)))
                return {};
            values << v;
        }
        return values;
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void unitDatabaseWrites_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("single writes") << QStringLiteral("single");
        QTest::newRow("bulk batch") << QStringLiteral("batch");
    }

    void unitDatabaseWrites()
    {
        QFETCH(QString, mode);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const DataFolder data(dir.path());
        for (int round = 0; round < Rounds; ++round) {
            QVERIFY(saveFileAtomically(data.unitInfoPath(), initialUnitInfo()));
            killChildSomewhere(mode, dir.path());
            if (QTest::currentTestFailed())
                return;
            const QList<qint64> values = readKeys(data.unitInfoPath());
            QVERIFY2(values.size() == Keys, "the unit database file lost a key or holds a broken value");
            const qint64 last = *std::max_element(values.begin(), values.end());
            QVERIFY(last >= 1);
            for (int key = 0; key < Keys; ++key) {
                // After the writes 1..last: the newest write to this key, or "0".
                qint64 expected = last;
                if (mode == QLatin1String("single")) {
                    expected = last - ((last - key) % Keys + Keys) % Keys;
                    if (expected < 1)
                        expected = 0;
                }
                QVERIFY2(values[key] == expected,
                         qPrintable(QStringLiteral("round %1: %2 %3 holds %4, not %5 (the last write was %6)")
                                        .arg(round)
                                        .arg(sectionName(key), keyName(key))
                                        .arg(values[key])
                                        .arg(expected)
                                        .arg(last)));
            }
        }
    }

    void profileLoadAndImport_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("profile load") << QStringLiteral("load");
        QTest::newRow(".aip import") << QStringLiteral("import");
    }

    void profileLoadAndImport()
    {
        QFETCH(QString, mode);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const DataFolder data(dir.path());
        const ProfileStore store(data);
        const QByteArray alpha = profileBytes('a'), beta = profileBytes('b'), initial = initialUnitInfo();
        QVERIFY(saveFileAtomically(store.pathOf(QStringLiteral("Alpha")), alpha));
        QVERIFY(saveFileAtomically(store.pathOf(QStringLiteral("Beta")), beta));
        QVERIFY(saveFileAtomically(dir.path() + QStringLiteral("/in/Alpha.aip"), alpha));
        QVERIFY(saveFileAtomically(dir.path() + QStringLiteral("/in/Beta.aip"), beta));
        for (int round = 0; round < Rounds; ++round) {
            QVERIFY(saveFileAtomically(data.unitInfoPath(), initial));
            QVERIFY(Settings::set(Settings::Key::LastProfile, QString()));
            killChildSomewhere(mode, dir.path());
            if (QTest::currentTestFailed())
                return;
            const QByteArray now = TestSupport::readFile(data.unitInfoPath());
            QVERIFY2(now == initial || now == alpha || now == beta,
                     qPrintable(QStringLiteral("round %1: the unit database file is a mix (%2 bytes)")
                                    .arg(round)
                                    .arg(now.size())));
            // The profiles stay whole too (the import rewrites them).
            QCOMPARE(TestSupport::readFile(store.pathOf(QStringLiteral("Alpha"))), alpha);
            QCOMPARE(TestSupport::readFile(store.pathOf(QStringLiteral("Beta"))), beta);
            const QString current = Settings::get(Settings::Key::LastProfile);
            QVERIFY2(current.isEmpty() || current == QLatin1String("Alpha") || current == QLatin1String("Beta"),
                     qPrintable(current));
            // The pair agrees: a current profile names the values the unit
            // database file holds, so that Save cannot write one profile's
            // values over another.
            QVERIFY2(current.isEmpty() || now == TestSupport::readFile(store.pathOf(current)),
                     qPrintable(QStringLiteral("round %1: the current profile is %2 but the unit database file "
                                               "holds other values")
                                    .arg(round)
                                    .arg(current)));
        }
    }
};

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--child") == 0) {
        QStandardPaths::setTestModeEnabled(true);
        return runChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    TestKillSafety test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_killsafety.moc"
