// SPDX-License-Identifier: GPL-3.0-or-later
// The folder tree of the extraction window as a model, without any widget:
// it reads folders on a worker thread and hands the rows over on the
// program's own, watched by QAbstractItemModelTester.

#include "extract/widgets/foldertreemodel.h"
#include "support/testsupport.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QMutex>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>

using namespace Tactiko;
using TestSupport::writeFile;

class TestFolderTreeModel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void init() { m_dir = TestSupport::temporaryFolder(); }
    void cleanup()
    {
        // No reading of this test's may call its hook later.
        QThreadPool::globalInstance()->waitForDone();
        FolderTreeModel::setListingHook({});
    }

    // The tree's model: folders only, sorted without regard to case, hidden
    // ones only on a revealed path, subfolders read when a folder is expanded.
    void folderTreeModel()
    {
        const QString root = m_dir->path() + "/tree";
        for (const QString folder : { "b", "A", ".hidden/inner", "c/d" })
            QVERIFY(QDir().mkpath(root + "/" + folder));
        writeFile(root + "/file.txt", "not a folder");

        FolderTreeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy revealed(&model, &FolderTreeModel::revealed);
        model.setRootPath(root);
        QCOMPARE(model.rootPath(), root);
        QTRY_COMPARE(model.rowCount(), 3);
        auto names = [&model](const QModelIndex &parent) {
            QStringList list;
            for (int row = 0; row < model.rowCount(parent); ++row)
                list << model.index(row, 0, parent).data().toString();
            return list;
        };
        QCOMPARE(names({}), (QStringList { "A", "b", "c" }));
        QCOMPARE(model.filePath(model.index(2, 0)), root + "/c");
        QCOMPARE(model.index(root + "/c"), model.index(2, 0));

        // (The model tester may have asked for some subfolders already.)
        const QModelIndex c = model.index(root + "/c");
        QVERIFY(model.hasChildren(c));
        model.fetchMore(c);
        QTRY_COMPARE(names(c), QStringList { "d" });
        QVERIFY(!model.canFetchMore(c));

        const QModelIndex b = model.index(root + "/b");
        model.fetchMore(b);
        QTRY_VERIFY(!model.hasChildren(b));

        model.reveal(root + "/.hidden/inner");
        QTRY_COMPARE(revealed.size(), 1);
        QCOMPARE(revealed.first().first().toString(), root + "/.hidden/inner");
        QCOMPARE(names({}), (QStringList { ".hidden", "A", "b", "c" }));
        QVERIFY(model.index(root + "/.hidden/inner").isValid());

        // A path outside the root is never revealed.
        model.reveal(m_dir->path() + "/game");
        QCoreApplication::processEvents();
        QCOMPARE(revealed.size(), 1);
    }
    // The root is read once, also when a view (here the tester) asks for
    // its rows as soon as the reset is announced.
    void rootIsReadOnce()
    {
        const QString root = m_dir->path() + "/once";
        QVERIFY(QDir().mkpath(root + "/a"));
        QMutex mutex;
        QStringList listed;
        FolderTreeModel::setListingHook([&mutex, &listed](const QString &folder) {
            const QMutexLocker lock(&mutex);
            listed.append(folder);
        });

        FolderTreeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRootPath(root);
        QTRY_COMPARE(model.rowCount(), 1);
        QThreadPool::globalInstance()->waitForDone();
        QCOMPARE(listed.count(root), 1);
    }

    // A folder of more rows than come at once arrives in parts, each one
    // insertion; a hidden folder revealed meanwhile gets its row once the
    // last part is in, in its sorted place.
    void largeFolderComesInParts()
    {
        const QString root = m_dir->path() + "/large";
        const int count = 2001; // the fewest that take two parts: many folders are slow to remove
        for (int i = 0; i < count; ++i)
            QVERIFY(QDir().mkpath(root + QStringLiteral("/f%1").arg(i, 4, 10, QLatin1Char('0'))));
        QVERIFY(QDir().mkpath(root + "/.h"));

        FolderTreeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        tester.setUseFetchMore(false); // only the root's listing is looked at here
        QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
        QSignalSpy revealed(&model, &FolderTreeModel::revealed);
        model.setRootPath(root);
        model.reveal(root + "/.h");
        QTRY_COMPARE(revealed.size(), 1);
        QCOMPARE(model.rowCount(), count + 1);
        QCOMPARE(inserted.size(), 3);
        const QList<std::pair<int, int>> parts { { 0, 1999 }, { 2000, 2000 }, { 0, 0 } };
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(inserted.at(i).at(0).toModelIndex(), QModelIndex());
            QCOMPARE(inserted.at(i).at(1).toInt(), parts[i].first);
            QCOMPARE(inserted.at(i).at(2).toInt(), parts[i].second);
        }
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral(".h"));
        QCOMPARE(model.index(1, 0).data().toString(), QStringLiteral("f0000"));
        QCOMPARE(model.index(count, 0).data().toString(), QStringLiteral("f2000"));
    }

    // A listing of a tree that has been replaced while it was read is
    // dropped: the rows are those of the new root.
    void replacedRootDropsTheOldListing()
    {
        const QString before = m_dir->path() + "/before";
        const QString after = m_dir->path() + "/after";
        for (const QString &folder : { before + "/a", before + "/b", after + "/x" })
            QVERIFY(QDir().mkpath(folder));
        // Held back until the new root is set (bounded, so that a second
        // listing of the old root cannot hang the test).
        QSemaphore gate;
        FolderTreeModel::setListingHook([&gate, before](const QString &folder) {
            if (folder == before)
                gate.tryAcquire(1, 10000);
        });

        FolderTreeModel model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        model.setRootPath(before);
        model.setRootPath(after);
        gate.release();
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QTRY_COMPARE(model.rowCount(), 1);
        QCOMPARE(model.index(0, 0).data().toString(), QStringLiteral("x"));
        QCOMPARE(model.filePath(model.index(0, 0)), after + "/x");
    }
};

QTEST_GUILESS_MAIN(TestFolderTreeModel)
#include "tst_foldertreemodel.moc"
