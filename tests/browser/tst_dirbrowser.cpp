/*
 * Drives a DirBrowser over a real temporary folder tree and checks what it announces, what its
 * tree shows and what it tells the DevicesMonitor. The tests share one temporary folder for the
 * whole run, so they build trees with names of their own and then root a new browser there. They
 * act through base(), which holds the model and the activation and menu code, and read the outcome
 * from the signals gathered in Chosen. Folder checks and model loading finish after the call that
 * began them, which is why most results are waited for.
 */
#include "browser/assetview.h"
#include "browser/dirbrowser.h"
#include "browser/dirbrowserbase.h"
#include "browser/dirbrowserrestorable.h"
#include "data/userdata.h"
#include "devices/devicesmonitor.h"
#include "support/cardbuilder.h"
#include "support/eventloopgap.h"
#include "support/heldmount.h"
#include "widgets/highlightedtreeview.h"

#include "support/xvfbdisplay.h"

#include <QtTest>

#include <QFileSystemModel>
#include <QMenu>
#include <QTemporaryDir>

namespace {

// Gathers the browser's choices in the order they come. The connected lambdas hold this object's
// address, so it must not be copied or moved once built.
struct Chosen
{
    explicit Chosen(DirBrowser *browser)
    {
        QObject::connect(browser, &DirBrowser::dirChosen, browser, [this](const QDir &dir, bool device) {
            // Both lists grow in the same call, so one index in paths and devices describes one
            // choice.
            paths << dir.absolutePath();
            devices << device;
        });
        QObject::connect(browser, &DirBrowser::dirChosenForWalk, browser,
                         [this](const QDir &dir) { walks << dir.absolutePath(); });
    }
    QStringList paths;
    QList<bool> devices;
    QStringList walks;
};

} // namespace

class TestDirBrowser : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // Makes the folder with its parents, or leaves one that is there as it is, so a test may call
    // this again just to get the path. The absolute form is what the model and the signals are
    // compared with.
    QString folder(const QString &relative) const
    {
        QDir().mkpath(m_dir.filePath(relative));
        return QFileInfo(m_dir.filePath(relative)).absoluteFilePath();
    }

private slots:
    // The feature check is static: one left behind would decide what the next test's browser
    // offers. This slot runs after each data row, also after a failed one.
    void cleanup() { AssetView::setFeatureCheck(nullptr); }

    // A plain folder is announced at each activation and its row opens, then closes again. A card
    // is announced as a device, stays closed and becomes known to the monitor.
    void activatingAFolderTellsWhetherItIsACard()
    {
        const QString plain = folder(QStringLiteral("plain"));
        // Gives the plain folder a row to unfold.
        folder(QStringLiteral("plain/inner"));
        const QString card = folder(QStringLiteral("card"));
        TestSupport::CardBuilder(card).files({QStringLiteral("DCIM/100CANON/MVI_0001.MOV")});
        DevicesMonitor monitor(nullptr);
        DirBrowser browser(nullptr, false, &monitor);
        browser.setRootPath(m_dir.path());
        Chosen chosen(&browser);
        QFileSystemModel *model = browser.base()->model();

        // The answers come after the model has sorted its rows again: each
        // folder's row is looked up when it is used.
        browser.base()->dirActivated(model->index(plain));
        QTRY_COMPARE(chosen.paths.size(), 1);
        QVERIFY(browser.treeView()->isExpanded(model->index(plain)));
        browser.base()->dirActivated(model->index(plain));
        QTRY_COMPARE(chosen.paths.size(), 2);
        QVERIFY(!browser.treeView()->isExpanded(model->index(plain)));

        browser.base()->dirActivated(model->index(card));
        QTRY_COMPARE(chosen.paths.size(), 3);
        QVERIFY(!browser.treeView()->isExpanded(model->index(card)));
        QCOMPARE(chosen.paths, (QStringList{plain, plain, card}));
        QCOMPARE(chosen.devices, (QList<bool>{false, false, true}));
        QVERIFY(monitor.device(QDir(card)));
        QCOMPARE(browser.base()->lastActivatedPath(), card);
    }

    void aHeldFolderNeverFreezesTheWindow_data()
    {
        // The names are activated in this order. The flag tells how the last one must be
        // announced: in the second row the card is overtaken by a plain folder, so just heldplain
        // is chosen, with false.
        QTest::addColumn<QStringList>("activated");
        QTest::addColumn<bool>("device");
        QTest::newRow("card") << QStringList{"heldcard"} << true;
        QTest::newRow("a folder activated since") << QStringList{"heldcard", "heldplain"} << false;
    }

    // Folders on a mount that hangs (a pulled card, a silent share): the window
    // goes on while the folder's check is held, and the folder activated last is
    // chosen, as a card or a folder, once the mount answers; one activated before
    // it is not.
    void aHeldFolderNeverFreezesTheWindow()
    {
        QFETCH(QStringList, activated);
        QFETCH(bool, device);
        const QString card = folder(QStringLiteral("heldcard"));
        TestSupport::CardBuilder(card).files({QStringLiteral("DCIM/100CANON/MVI_0001.MOV")});
        folder(QStringLiteral("heldplain/inner"));
        TestSupport::HeldMount mount;
        DevicesMonitor monitor(nullptr);
        DirBrowser browser(nullptr, false, &monitor);
        browser.setRootPath(m_dir.path());
        Chosen chosen(&browser);
        QFileSystemModel *model = browser.base()->model();
        // Measures from before the first activation. The figure is read before the mount is
        // released, so it covers just the time in which the checks were held.
        TestSupport::EventLoopGap gap;
        for (const QString &name : activated)
            browser.base()->dirActivated(model->index(folder(name)));
        // One held check for each activation, so 1 in the first row and 2 in the second. Nothing
        // may have been chosen by then.
        QTRY_VERIFY_WITH_TIMEOUT(mount.asked() == activated.size(), 10000);
        QVERIFY(chosen.paths.isEmpty());
        const qint64 held = gap.longest();
        mount.release();
        const QString last = folder(activated.last());
        QTRY_COMPARE_WITH_TIMEOUT(chosen.paths, QStringList{last}, 10000);
        QCOMPARE(chosen.devices, QList<bool>{device});
        // An overtaken card must not reach the monitor either: in the second row its device stays
        // null although its check was answered too.
        QCOMPARE(monitor.device(QDir(card)) != nullptr, device);
        QCOMPARE(browser.treeView()->isExpanded(model->index(last)), !device);
        QVERIFY2(held < TestSupport::guiStallLimitMs,
                 qPrintable(QStringLiteral("the event loop stood still for %1 ms").arg(held)));
    }

    void searchingAFolderForCardsNeedsTheDevicesRight_data()
    {
        QTest::addColumn<int>("features");
        QTest::addColumn<bool>("offered");
        QTest::newRow("devices") << int(Kelm::DevicesFeature) << true;
        QTest::newRow("no devices") << int(Kelm::MetaDataWritesFeature) << false;
    }

    void searchingAFolderForCardsNeedsTheDevicesRight()
    {
        QFETCH(int, features);
        QFETCH(bool, offered);
        // Grants a request only if every wanted bit is among the row's features.
        AssetView::setFeatureCheck([features](int wanted) { return (features & wanted) == wanted; });
        const QString shoot = folder(QStringLiteral("shoot"));
        DevicesMonitor monitor(nullptr);
        DirBrowser browser(nullptr, false, &monitor);
        browser.setRootPath(m_dir.path());
        Chosen chosen(&browser);
        // The folder is made current before the menu is asked for; the menu's text and the walk
        // must both name it.
        browser.treeView()->setCurrentIndex(browser.base()->model()->index(shoot));
        browser.base()->onCustomContextMenuRequested(QPoint(2, 2));
        QMenu *menu = browser.base()->contextMenu();
        // Without the right there is no menu at all, not one with a disabled entry, and the row
        // ends here.
        QCOMPARE(menu != nullptr, offered);
        if (!menu)
            return;
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Search 'shoot' for Devices..."));
        // The walk is announced within the trigger itself, so it is compared without waiting.
        menu->actions().first()->trigger();
        QCOMPARE(chosen.walks, QStringList{shoot});
        menu->close();
    }

    void aRestoredBrowserReopensItsFoldersAndSelects()
    {
        const QString a = folder(QStringLiteral("r/a"));
        const QString b = folder(QStringLiteral("r/a/b"));
        folder(QStringLiteral("r/a/b/c"));
        DevicesMonitor monitor(nullptr);
        // With true as the second argument the base is a DirBrowserRestorable, which the cast
        // below relies on.
        DirBrowser browser(nullptr, true, &monitor);
        browser.setRootPath(m_dir.path());
        auto *restorable = qobject_cast<DirBrowserRestorable *>(browser.base());
        QVERIFY(restorable);
        // The second folder lies inside the first, so its row can be opened once the first one's
        // rows are there. The model reads folders in the background; pendingFolders() runs empty
        // when the last has been opened.
        restorable->restore({a, b}, b);
        QTRY_VERIFY(restorable->pendingFolders().isEmpty());
        QFileSystemModel *model = browser.base()->model();
        QVERIFY(browser.treeView()->isExpanded(model->index(a)));
        QVERIFY(browser.treeView()->isExpanded(model->index(b)));
        QTRY_COMPARE(model->filePath(browser.treeView()->currentIndex()), b);
        // A folder that is gone is skipped.
        QVERIFY(!browser.base()->selectFolder(m_dir.filePath(QStringLiteral("gone"))));
    }

    // Saves a picture of a restored browser with one folder open and one of its subfolders
    // selected.
    void picture()
    {
        const QString a = folder(QStringLiteral("p/Shoot"));
        const QString day = folder(QStringLiteral("p/Shoot/Day 1"));
        folder(QStringLiteral("p/Shoot/Day 2"));
        folder(QStringLiteral("p/Archive"));
        DevicesMonitor monitor(nullptr);
        DirBrowser browser(nullptr, true, &monitor);
        // Rooted one level deeper than in the other tests, so that their leftovers in the shared
        // folder stay out of the picture.
        browser.setRootPath(m_dir.filePath(QStringLiteral("p")));
        auto *restorable = qobject_cast<DirBrowserRestorable *>(browser.base());
        restorable->restore({a}, day);
        browser.resize(320, 200);
        browser.show();
        QVERIFY(QTest::qWaitForWindowExposed(&browser));
        // The selection arrives after the window is shown; a grab before that would miss it.
        QTRY_COMPARE(browser.base()->model()->filePath(browser.treeView()->currentIndex()), day);
        const QString artefacts = QDir(QCoreApplication::applicationDirPath()).filePath("../../test-artefacts");
        QVERIFY(QDir().mkpath(artefacts) && browser.grab().save(QDir(artefacts).filePath("folder-browser.png")));
    }
};

// The picture is taken as a user sees it: on a real (private) X display.
int main(int argc, char **argv)
{
    return TestSupport::runOnDisplay<TestDirBrowser>(argc, argv);
}
#include "tst_dirbrowser.moc"
