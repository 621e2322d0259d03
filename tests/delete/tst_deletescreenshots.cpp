// The advanced delete dialog on a real display, kept as a picture for people
// to look at: every grouping fills the tree, and the columns are readable.

#include "deletefixture.h"
#include "delete/assetdeletedialog.h"
#include "delete/deleteenvironment.h"
#include "support/xvfbdisplay.h"

#include <QDir>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

using namespace DeleteFixture;

class TestDeleteScreenshots : public QObject
{
    Q_OBJECT

private slots:
    void advancedDialog()
    {
        Services services;
        DeleteEnvironment environment;
        environment.services = &services;
        environment.context = [] { return servedContext(); };
        environment.lockLookup = lockTable({});
        const QString disk = QStringLiteral("x-y-z-news-RAID7");
        QList<DeletableAsset> assets;
        for (int i = 1; i <= 4; ++i) {
            DeletableAsset::Values v = clip(i, {location(i, 10 + i, i % 2 ? QStringLiteral("news") : QStringLiteral("sport"))},
                                            {backup(i, 1, i, disk)}, 11)
                                           .values();
            v.fileSize = qint64(i) * 1536 * 1024 * 1024;
            assets << DeletableAsset(v);
        }
        AssetDeleteDialog dialog(nullptr, &environment);
        dialog.setAssets(assets, 32, 15);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTreeView *tree = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
        tree->expandAll();
        QCoreApplication::processEvents();
        const QString dir = QStringLiteral(KELM_BINARY_DIR "/screenshots");
        QDir().mkpath(dir);
        QVERIFY(dialog.grab().toImage().save(dir + QStringLiteral("/advanced-delete.png")));
        QCOMPARE(tree->model()->rowCount(), 4);
        // The size column shows a size, not a cut-off text.
        const QModelIndex online = tree->model()->index(2, 2);
        QCOMPARE(tree->model()->index(2, 0).data().toString(), QStringLiteral("Online Storage"));
        QVERIFY(online.data().toString().endsWith(QStringLiteral("GB")));
        QVERIFY(tree->columnWidth(0) >= 300);
    }
};

int main(int argc, char **argv)
{
    return TestSupport::runOnDisplay<TestDeleteScreenshots>(argc, argv);
}
#include "tst_deletescreenshots.moc"
