// SPDX-License-Identifier: GPL-3.0-or-later
// The folder tree of the extraction window as a model, without any widget:
// it reads folders on a worker thread and hands the rows over on the
// program's own, watched by QAbstractItemModelTester.

#include "extract/widgets/foldertreemodel.h"
#include "support/testsupport.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QSignalSpy>
#include <QTest>

using namespace Tactiko;
using TestSupport::writeFile;

class TestFolderTreeModel : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void init() { m_dir = TestSupport::temporaryFolder(); }
    void cleanup() { FolderTreeModel::setListingHook({}); }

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
};

QTEST_GUILESS_MAIN(TestFolderTreeModel)
#include "tst_foldertreemodel.moc"
