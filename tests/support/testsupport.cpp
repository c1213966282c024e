// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTest>

namespace TestSupport {

// Parent folders are made first, so a path into a folder that does not exist yet (as copyTree
// gives) can still be opened. On failure QVERIFY2 and QCOMPARE only return from this function, so
// a caller that must stop checks QTest::currentTestFailed().
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    QVERIFY2(f.open(QIODevice::WriteOnly | QIODevice::Truncate), qPrintable(path));
    // Comparing the count written with the size catches a short write as well as a failed open.
    QCOMPARE(f.write(bytes), bytes.size());
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // A missing file and an unreadable one both give the same empty array as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QByteArray unitFileText(const QString &unitName, const QString &name, const QString &side, const QString &tedClass,
    const QString &description)
{
    QByteArray text = "[UNITINFO]\r\n{\r\n";
    // Empty values are left out, and toLatin1 loses any character outside Latin-1. For example,
    // unitName "ARMCOM" with the rest empty gives UnitName, Version and BuildCostEnergy lines
    // only.
    auto line = [&](const char *key, const QString &value) {
        if (!value.isEmpty())
            text += QByteArray("\t") + key + '=' + value.toLatin1() + ";\r\n";
    };
    line("UnitName", unitName);
    line("Version", QStringLiteral("1.2"));
    line("Side", side);
    line("Name", name);
    line("Description", description);
    line("BuildCostEnergy", QStringLiteral("1000"));
    line("TEDClass", tedClass);
    text += "}\r\n";
    return text;
}

void copyTree(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString file = it.next();
        // The part after `from` is kept: from "/a" and file "/a/x/y.txt" write to `to` +
        // "/x/y.txt".
        writeFile(to + file.mid(from.size()), readFile(file));
    }
}

QString sharedDir()
{
    const QString dir = QStringLiteral(TACTIKO_SHARED_DIR);
    return QFileInfo(dir).isDir() ? QDir(dir).absolutePath() : QString();
}

std::unique_ptr<QTemporaryDir> temporaryFolder()
{
    auto folder = std::make_unique<QTemporaryDir>();
    // qFail records the failure but the invalid folder is still returned, so the caller must not
    // go on using it.
    if (!folder->isValid())
        QTest::qFail(qPrintable(QStringLiteral("no temporary folder: ") + folder->errorString()), __FILE__, __LINE__);
    return folder;
}

void testModel(QAbstractItemModel *model, bool fetchMore)
{
    // The tester is parented to the model, which deletes it along with the model.
    auto *tester = new QAbstractItemModelTester(model, QAbstractItemModelTester::FailureReportingMode::QtTest, model);
    tester->setUseFetchMore(fetchMore);
}

} // namespace TestSupport
