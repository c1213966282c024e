// SPDX-License-Identifier: GPL-3.0-or-later
// The real command-line program under a comma-decimal locale and writing onto
// FIFOs and device nodes. Every child process is bounded by a timeout.
#include "support/testsupport.h"

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

using TestSupport::readFile;

namespace {

const QString kFixture = QStringLiteral(TACTIKO_TEST_DATA_DIR "/aiscript/datafolder");
constexpr int kTimeout = 60000;

struct Run
{
    int code = -1;
    QByteArray out;
    QByteArray err;
};

Run runTactiko(const QStringList &args, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment(),
    const std::function<void()> &inChild = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
#ifdef Q_OS_UNIX
    if (inChild)
        p.setChildProcessModifier(inChild);
#else
    Q_UNUSED(inChild);
#endif
    p.start(QStringLiteral(TACTIKO_BINARY), args);
    Run r;
    if (!p.waitForFinished(kTimeout)) {
        p.kill();
        p.waitForFinished(kTimeout);
        r.err = "timed out";
        return r;
    }
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

#ifdef Q_OS_UNIX
// The type and device number of a path, without following a link.
QString nodeOf(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("fifo");
    if (S_ISCHR(st.st_mode))
        return QStringLiteral("char %1,%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev));
    if (S_ISREG(st.st_mode))
        return QStringLiteral("regular file");
    return QStringLiteral("other");
}
#endif

} // namespace

class TestCliEnvironment : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_data;
    QString m_locales; // a folder for LOCPATH holding de_DE.UTF-8, or ""
    QString m_localeSkip;

    QStringList withData(const QStringList &args) const
    {
        return QStringList { QStringLiteral("--data-dir"), m_data } + args;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A German locale of our own: its decimal separator is a comma.
        const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
        if (localedef.isEmpty()) {
            m_localeSkip = QStringLiteral("localedef is not installed");
            return;
        }
        const QString folder = m_dir.filePath(QStringLiteral("locales"));
        QDir().mkpath(folder);
        QProcess p;
        p.start(localedef,
            { QStringLiteral("-i"), QStringLiteral("de_DE"), QStringLiteral("-f"), QStringLiteral("UTF-8"),
                folder + QStringLiteral("/de_DE.UTF-8") });
        if (!p.waitForFinished(kTimeout * 3) || !QFile::exists(folder + QStringLiteral("/de_DE.UTF-8/LC_NUMERIC"))) {
            m_localeSkip = QStringLiteral("localedef could not build de_DE.UTF-8: ")
                + QString::fromLocal8Bit(p.readAllStandardError());
            return;
        }
        m_locales = folder;
    }

    void init()
    {
        QString tag = QString::fromLatin1(QTest::currentDataTag());
        tag.replace(QLatin1Char(' '), QLatin1Char('-'));
        m_data = m_dir.filePath(QString::fromLatin1(QTest::currentTestFunction()) + QLatin1Char('-') + tag);
        TestSupport::copyTree(kFixture, m_data);
    }

    // Files carry a point under any locale: the export writes 5.5 for the
    // stored 55, and the import reads 1.5 as 15.
    void commaDecimalLocale_data()
    {
        QTest::addColumn<bool>("exporting");
        QTest::newRow("export-ai") << true;
        QTest::newRow("import-ai") << false;
    }

    void commaDecimalLocale()
    {
        QFETCH(bool, exporting);
        if (m_locales.isEmpty())
            QSKIP(qPrintable(m_localeSkip));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("LOCPATH"), m_locales);
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("de_DE.UTF-8"));
        // The locale really has a comma.
        const QString printf = QStandardPaths::findExecutable(QStringLiteral("printf"));
        if (!printf.isEmpty()) {
            QProcess p;
            p.setProcessEnvironment(env);
            p.start(printf, { QStringLiteral("%.1f"), QStringLiteral("1,5") });
            QVERIFY(p.waitForFinished(kTimeout));
            QCOMPARE(p.readAllStandardOutput(), QByteArray("1,5"));
        }

        if (exporting) {
            const QString aiFile = m_data + QStringLiteral("/BLITZ.TXT");
            const Run r = runTactiko(withData({ QStringLiteral("export-ai"), aiFile, QStringLiteral("--easy") }), env);
            QCOMPARE(r.err, QByteArray());
            QCOMPARE(r.code, 0);
            const QByteArray text = readFile(aiFile);
            QVERIFY2(text.contains("\r\nweight ARMPW 5.5\r\n"), text.constData());
            QVERIFY2(text.contains("\r\nweight ARMFAV 3\r\n"), text.constData());
        } else {
            const QString in = m_data + QStringLiteral("/in.txt");
            TestSupport::writeFile(in, "weight AURBOLT 1.5\r\nweight ARMPW 0.25e1\r\n");
            const Run r = runTactiko(withData({ QStringLiteral("import-ai"), in }), env);
            QCOMPARE(r.err, QByteArray());
            QCOMPARE(r.code, 0);
            QCOMPARE(readFile(m_data + QStringLiteral("/UnitInfo.dat")),
                QByteArray("[AURBOLT;]\r\nweight=15\r\nBuildMe=1\r\nIncludeMe=1\r\n"
                           "[ARMPW;]\r\nweight=25\r\nBuildMe=1\r\nIncludeMe=1\r\n"));
        }
    }

    // "-" writes the AI file onto standard output byte for byte, as into a
    // file: CR LF line ends stay CR LF (no CR added before them on Windows).
    void exportOntoStandardOutput()
    {
        const QString aiFile = m_data + QStringLiteral("/BLITZ.TXT");
        const Run toFile = runTactiko(withData({ QStringLiteral("export-ai"), aiFile, QStringLiteral("--easy") }));
        QCOMPARE(toFile.code, 0);
        const Run r
            = runTactiko(withData({ QStringLiteral("export-ai"), QStringLiteral("-"), QStringLiteral("--easy") }));
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.contains("\r\nweight ARMPW 5.5\r\n"), r.out.left(400).constData());
        QVERIFY2(!r.out.contains("\r\r"), r.out.left(400).constData());
        // The date line may differ from the file's by a second.
        auto withoutDate = [](QByteArray bytes) {
            const qsizetype at = bytes.indexOf("\r\n", bytes.indexOf("\r\n") + 2);
            return bytes.mid(at);
        };
        QCOMPARE(withoutDate(r.out), withoutDate(readFile(aiFile)));
    }

    // The two writers of user-named files, onto special files.
    void writers_data()
    {
        QTest::addColumn<QStringList>("args"); // "TARGET" stands for the path
        QTest::addColumn<QByteArray>("start"); // how the written bytes begin
        QTest::newRow("export-ai") << QStringList { QStringLiteral("export-ai"), QStringLiteral("TARGET"),
            QStringLiteral("--easy") }
                                   << QByteArray("// ---Created By Tactiko 2.5--- \\\\\r\n");
        QTest::newRow("profile export") << QStringList { QStringLiteral("profile"), QStringLiteral("export"),
            QStringLiteral("TARGET") } << QByteArray("[Info]\r\n");
    }

    // A FIFO gets the bytes written into it and stays a FIFO.
    void ontoFifo_data() { writers_data(); }
    void ontoFifo()
    {
#ifndef Q_OS_UNIX
        QSKIP("pipes in the file system (FIFOs) are not part of this system");
#else
        QFETCH(QStringList, args);
        QFETCH(QByteArray, start);
        const QString fifo = m_data + QStringLiteral("/pipe");
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QProcess reader;
        reader.start(QStringLiteral("cat"), { fifo });
        QVERIFY(reader.waitForStarted(kTimeout));
        args.replaceInStrings(QStringLiteral("TARGET"), fifo);
        const Run r = runTactiko(withData(args));
        if (r.code != 0 || nodeOf(fifo) != QLatin1String("fifo"))
            reader.kill(); // no writer will come
        QVERIFY(reader.waitForFinished(kTimeout));
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.code, 0);
        const QByteArray got = reader.readAllStandardOutput();
        QVERIFY2(got.startsWith(start), got.left(200).constData());
        if (args.first() == QLatin1String("profile"))
            QCOMPARE(got, readFile(m_data + QStringLiteral("/UnitInfo.dat")));
        QCOMPARE(nodeOf(fifo), QStringLiteral("fifo"));
#endif
    }

    // "/dev/stdout" onto a pipe is written into, not replaced.
    void ontoStandardOutput_data()
    {
        writers_data();
    }
    void ontoStandardOutput()
    {
        QFETCH(QStringList, args);
        QFETCH(QByteArray, start);
        if (!QFileInfo::exists(QStringLiteral("/dev/stdout")))
            QSKIP("this system has no /dev/stdout");
        args.replaceInStrings(QStringLiteral("TARGET"), QStringLiteral("/dev/stdout"));
        const Run r = runTactiko(withData(args));
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.code, 0);
        QVERIFY2(r.out.startsWith(start), r.out.left(200).constData());
    }

    // A device node is refused with a message and stays as it was: copies of
    // /dev/null and /dev/full made here.
    void ontoDevice_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<uint>("minorNumber");
        const QStringList exportAi { QStringLiteral("export-ai"), QStringLiteral("TARGET"), QStringLiteral("--easy") };
        const QStringList profileExport { QStringLiteral("profile"), QStringLiteral("export"),
            QStringLiteral("TARGET") };
        QTest::newRow("export-ai onto null") << exportAi << 3u;
        QTest::newRow("export-ai onto full") << exportAi << 7u;
        QTest::newRow("profile export onto null") << profileExport << 3u;
        QTest::newRow("profile export onto full") << profileExport << 7u;
    }

    void ontoDevice()
    {
#ifndef Q_OS_UNIX
        QSKIP("device files are not part of this system");
#else
        QFETCH(QStringList, args);
        QFETCH(uint, minorNumber);
        if (::geteuid() != 0)
            QSKIP("making a device node needs root");
        const QString node = m_data + QStringLiteral("/device");
        QCOMPARE(::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, minorNumber)), 0);
        args.replaceInStrings(QStringLiteral("TARGET"), node);
        const QStringList before = QDir(m_data).entryList(QDir::AllEntries | QDir::Hidden | QDir::System);
        const Run r = runTactiko(withData(args));
        QCOMPARE(r.code, 1);
        QVERIFY2(r.err.contains(QFile::encodeName(node)) && r.err.contains("device"), r.err.constData());
        QCOMPARE(nodeOf(node), QStringLiteral("char 1,%1").arg(minorNumber));
        QCOMPARE(QDir(m_data).entryList(QDir::AllEntries | QDir::Hidden | QDir::System), before);
#endif
    }

    // A data folder that cannot be written: the commands that only read work
    // without its lock as long as nothing needs writing, and fail, naming
    // the file, when something does; nothing is written either way. Root
    // writes into any folder: under root the program runs as "nobody".
    void readOnlyDataFolder_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("complete"); // the unit database file holds every unit's values
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("says"); // on standard output, or on standard error when failing
        QTest::newRow("units") << QStringList { QStringLiteral("units") } << true << 0 << QByteArray("ARMPW;");
        QTest::newRow("units --json") << QStringList { QStringLiteral("units"), QStringLiteral("--json") } << true << 0
                                      << QByteArray("\"UnitName\": \"ARMPW;\"");
        QTest::newRow("export-ai") << QStringList { QStringLiteral("export-ai"), QStringLiteral("-"),
            QStringLiteral("--easy") }
                                   << true << 0 << QByteArray("\r\nweight ARMPW 5.5\r\n");
        QTest::newRow("units, a unit's values missing")
            << QStringList { QStringLiteral("units") } << false << 1 << QByteArray("not writable");
    }

    void readOnlyDataFolder()
    {
#ifndef Q_OS_UNIX
        QSKIP("a folder that cannot be written is made here with Unix permissions");
#else
        QFETCH(QStringList, args);
        QFETCH(bool, complete);
        QFETCH(int, code);
        QFETCH(QByteArray, says);
        // The build writes what is missing first, while it can.
        QCOMPARE(runTactiko(withData({ QStringLiteral("units") })).code, 0);
        if (!complete) {
            QByteArray db = readFile(m_data + QStringLiteral("/UnitInfo.dat"));
            db.replace("Limit=", "Unknown=");
            TestSupport::writeFile(m_data + QStringLiteral("/UnitInfo.dat"), db);
        }
        const QByteArray before = readFile(m_data + QStringLiteral("/UnitInfo.dat"));
        std::function<void()> asNobody;
        if (::geteuid() == 0) {
            // The child must reach the program and the folder.
            for (QString dir = m_data; dir.startsWith(m_dir.path()) && dir.size() > 1; dir = QFileInfo(dir).path())
                QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0755) == 0);
            QVERIFY(::chmod(QFile::encodeName(m_dir.path()).constData(), 0755) == 0);
            asNobody = [] {
                if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                    ::_exit(99);
            };
        }
        QVERIFY(::chmod(QFile::encodeName(m_data).constData(), 0555) == 0);
        const Run r = runTactiko(withData(args), QProcessEnvironment::systemEnvironment(), asNobody);
        ::chmod(QFile::encodeName(m_data).constData(), 0755);
        QVERIFY2(r.code != 99, "could not run the program as nobody");
        QVERIFY2(r.code == code, r.err.constData());
        if (code == 0) {
            QVERIFY2(r.out.contains(says), r.out.left(600).constData());
        } else {
            QVERIFY2(r.err.contains(says) && r.err.contains("UnitInfo.dat"), r.err.constData());
        }
        QCOMPARE(readFile(m_data + QStringLiteral("/UnitInfo.dat")), before);
        QVERIFY(!QFileInfo::exists(m_data + QStringLiteral("/.tactiko.lock")));
#endif
    }
};

QTEST_GUILESS_MAIN(TestCliEnvironment)
#include "tst_clienvironment.moc"
