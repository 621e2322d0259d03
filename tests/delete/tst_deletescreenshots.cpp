// The advanced delete dialog on a real display, kept as a picture for people
// to look at: every grouping fills the tree, and the columns are readable.

#include "deletefixture.h"
#include "support/windowwait.h"
#include "delete/assetdeletedialog.h"
#include "delete/deleteenvironment.h"
#include "delete/quickdeletedialog.h"
#include "support/xvfbdisplay.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>

using namespace DeleteFixture;

namespace {

// Shows the dialog with its tree open, ready for a picture (null when it never shows).
QTreeView *showOpen(AssetDeleteDialog &dialog)
{
    dialog.show();
    if (!TestSupport::exposed(&dialog))
        return nullptr;
    QTreeView *tree = readTree(&dialog);
    if (tree)
        tree->expandAll();
    QCoreApplication::processEvents();
    return tree;
}

QString picturePath(const char *name)
{
    const QString dir = QStringLiteral(KELM_BINARY_DIR "/screenshots");
    QDir().mkpath(dir);
    return dir + QLatin1Char('/') + QLatin1String(name);
}

} // namespace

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
        QTreeView *tree = showOpen(dialog);
        QVERIFY(tree);
        QVERIFY(dialog.grab().toImage().save(picturePath("advanced-delete.png")));
        QCOMPARE(tree->model()->rowCount(), 4);
        // The size column shows a size, not a cut-off text.
        const QModelIndex online = tree->model()->index(2, 2);
        QCOMPARE(tree->model()->index(2, 0).data().toString(), QStringLiteral("Online Storage"));
        QVERIFY(online.data().toString().endsWith(QStringLiteral("GB")));
        QVERIFY(tree->columnWidth(0) >= 300);
    }

    // While the servers of the backups are read, and once they could not be:
    // the dialog says so above the tree.
    void serverListsStates()
    {
        Services services;
        DeleteEnvironment environment;
        environment.services = &services;
        environment.context = [] { return servedContext(); };
        environment.lockLookup = lockTable({});
        std::function<void(const DeleteServerLists &)> answer;
        environment.serverLists = [&answer](QObject *, std::function<void(const DeleteServerLists &)> done) {
            answer = std::move(done);
        };
        QList<DeletableAsset> assets;
        for (int i = 1; i <= 2; ++i)
            assets << clip(i, {location(i, 10 + i, QStringLiteral("news"))}, {backup(i, 1, i, QStringLiteral("RAID7"))}, 11);
        AssetDeleteDialog dialog(nullptr, &environment);
        dialog.setAssets(assets, 64, 15);
        QTreeView *tree = showOpen(dialog);
        QVERIFY(tree);
        QVERIFY(dialog.grab().toImage().save(picturePath("advanced-delete-reading.png")));
        QVERIFY(answer);
        DeleteServerLists lists;
        lists.failures << QStringLiteral("the archive server's backup lists (no answer to packet 12 within 10000 ms)");
        answer(lists);
        // The lists' arrival builds the tree again, on a worker: the picture is
        // of the tree once read.
        QVERIFY(readTree(&dialog));
        QTRY_VERIFY_WITH_TIMEOUT(tree->isEnabled(), 20000);
        tree->expandAll();
        QCoreApplication::processEvents();
        QVERIFY(dialog.grab().toImage().save(picturePath("advanced-delete-unread.png")));
    }

    // No media-space list from the storage server: both dialogs say why no
    // online copy is offered.
    void missingMediaSpaces()
    {
        Services services;
        DeleteEnvironment environment;
        environment.services = &services;
        environment.context = [] {
            DeleteContext c = context({});
            c.mediaSpacesMissing = QStringLiteral("the admin service did not answer");
            return c;
        };
        environment.lockLookup = lockTable({});
        QList<DeletableAsset> assets;
        for (int i = 1; i <= 2; ++i)
            assets << clip(i, {location(i, 10 + i, QStringLiteral("news"))});
        QuickDeleteDialog quick(nullptr, &environment);
        quick.setAssets(assets, 15);
        quick.show();
        QVERIFY(TestSupport::exposed(&quick));
        QVERIFY(quick.grab().toImage().save(picturePath("quick-delete-no-spaces.png")));
        AssetDeleteDialog advanced(nullptr, &environment);
        advanced.setAssets(assets, 32, 15);
        QVERIFY(showOpen(advanced));
        QVERIFY(advanced.grab().toImage().save(picturePath("advanced-delete-no-spaces.png")));
        QVERIFY(advanced.findChild<QLabel *>(QStringLiteral("serverLists_label"))->isVisible());
    }
};

int main(int argc, char **argv)
{
    return TestSupport::runOnDisplay<TestDeleteScreenshots>(argc, argv);
}
#include "tst_deletescreenshots.moc"
