// SPDX-License-Identifier: GPL-3.0-or-later
// Replays every input that the fuzz targets once found (kept in
// tests/data/fuzz/TARGET/ by scripts/fuzz.sh) through the same entry points.

#include "fuzzentries.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

class TestFuzzRegressions : public QObject
{
    Q_OBJECT

private slots:
    // Redirects the standard locations to test folders, so replayed inputs never touch the user's
    // own files.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void replay_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("file");
        // Keeps the table from being empty when no inputs are stored; replay returns at once for
        // this row.
        QTest::newRow("no input") << QString() << QString();
        const QDir root(QStringLiteral(TACTIKO_TEST_DATA_DIR "/fuzz"));
        // Each subfolder's name is a target name, and each file in it becomes one row named
        // "target/file".
        for (const QString &target : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QDir folder(root.filePath(target));
            for (const QString &name : folder.entryList(QDir::Files))
                QTest::newRow(qPrintable(target + "/" + name)) << target << folder.filePath(name);
        }
    }

    void replay()
    {
        QFETCH(QString, target);
        QFETCH(QString, file);
        if (file.isEmpty())
            return;
        const Tactiko::Fuzz::Entry entry = Tactiko::Fuzz::entry(target);
        // A folder whose name matches no entry point fails here rather than being skipped.
        QVERIFY2(entry, qPrintable("no fuzz target named " + target));
        QFile input(file);
        QVERIFY(input.open(QIODevice::ReadOnly));
        // The entry point returns an empty string when the input passes; otherwise it returns a
        // description, which becomes the failure message.
        const QString broken = entry(input.readAll());
        QVERIFY2(broken.isEmpty(), qPrintable(broken));
    }
};

QTEST_GUILESS_MAIN(TestFuzzRegressions)
#include "tst_fuzzregressions.moc"
