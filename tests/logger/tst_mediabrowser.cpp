/*
 * Drives a real Logging::MediaBrowser panel and checks which tab it opens on, which store its
 * asset browser shows and what it writes to Settings. Choices are made by emitting the child
 * browsers' signals or invoking them by name, after which the store behind assetBrowser()->view()
 * is inspected. Media spaces come from a replacement lookup that runs on a worker thread, so the
 * tests poll for tab 0 or for the recorded names before they act. Settings and the list of
 * looked-up names outlive a single test, so leftovers reach the next one unless they are cleared.
 */
#include "archive/mediaspacebrowser.h"
#include "support/windowwait.h"
#include "browser/assetbrowser.h"
#include "browser/assetview.h"
#include "browser/devicestore.h"
#include "browser/directorystore.h"
#include "browser/searchfieldwidget.h"
#include "browser/searchitem.h"
#include "browser/searchpage.h"
#include "browser/searchstore.h"
#include "data/mediaspacedata.h"
#include "logger/mediabrowser.h"
#include "devices/devicesmonitor.h"
#include "support/cardbuilder.h"
#include "support/messagelog.h"
#include "archive/storageserver.h"
#include "util/settings.h"
#include "widgets/customui/customui.h"

#include <QtTest>

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTemporaryDir>

using TestSupport::MessageLog;

namespace {

//! Stands where the search page goes: it announces searches and restores itself.
class FakeSearchPage : public QWidget
{
    Q_OBJECT

public:
    // Tests wait for this to become 1, which shows that the panel has started the page they gave
    // it, and has done so once.
    int loads = 0;

signals:
    void search(Search::Description description);

public slots:
    void load() { ++loads; }
};

// Sets nothing but the name; a test that has to recognise a space by its id adds the uuid itself.
Kelm::MediaSpaceData space(const QString &name)
{
    Kelm::MediaSpaceData data;
    data.setName(name);
    return data;
}

} // namespace

class TestMediaBrowser : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void restoresItsMediaSpace();
    void disabledPanelOnlySelects();
    void passesSearchesAndEntriesOn();
    void eachTabShowsItsChoiceAgain();
    void cardsAndFoldersFillTheBrowser();
    void folderSearchedForDevices();
    void opensOnTheChosenTab_data();
    void opensOnTheChosenTab();
    void criteriaWholeAtNarrowest();

private:
    // Returns a copy made while the lock is held, so the main thread can poll it in QTRY_COMPARE
    // while a worker is still appending.
    QStringList lookups()
    {
        QMutexLocker lock(&m_lookupsMutex);
        return m_lookups;
    }
    // To be called before a panel is constructed, so that a test counting lookups counts just
    // those of its own panel.
    void clearLookups()
    {
        QMutexLocker lock(&m_lookupsMutex);
        m_lookups.clear();
    }

    // Guards m_lookups, which the worker thread writes and the test's thread reads and clears.
    QMutex m_lookupsMutex;
    QStringList m_lookups;
};

void TestMediaBrowser::initTestCase()
{
    AssetDataStore::setSettingReader([](bool &answered) {
        answered = true;
        return false;
    });
    // The lambda captures this, so it must not stay installed beyond the test object;
    // cleanupTestCase() takes it out again.
    Logging::MediaBrowser::setMediaSpaceLookup([this](const QString &name) {
        // Called on a worker thread.
        QMutexLocker lock(&m_lookupsMutex);
        m_lookups << name;
        return space(name);
    });
    // restoresItsMediaSpace() expects its first lookup to be for an empty name, which holds only
    // if no media space is stored at that point.
    Settings::instance()->remove(Settings::Key("mediabrowser/mediaspace"));
}

void TestMediaBrowser::cleanupTestCase()
{
    Logging::MediaBrowser::setMediaSpaceLookup(nullptr);
    CustomUI::shutdownInstance(2000);
    // The media-space source is process-wide; its worker must end while the
    // application still runs (left to the end of the process it crashes).
    delete Storage::Server::instance();
}

// Covers a full round: with nothing stored the panel looks up an empty name, a choice made in it
// is stored, and a second panel looks that name up.
void TestMediaBrowser::restoresItsMediaSpace()
{
    MessageLog log;
    clearLookups();
    {
        Logging::MediaBrowser panel;
        QCOMPARE(panel.tabs()->currentIndex(), 1); // "Search" until the panel has started
        QTRY_COMPARE(lookups(), QStringList{ QString() });
        // The lookup runs on a worker; its answer is applied here afterwards.
        QTRY_COMPARE(panel.tabs()->currentIndex(), 0);
        QCOMPARE(Settings::instance()->value(Settings::Key("mediabrowser/mode")).toString(), QStringLiteral("mediaspace"));
        QVERIFY(qobject_cast<SearchStore *>(panel.assetBrowser()->view()->store()));
        // Emitting the browser's signal stands for the user's choice. The panel handles it before
        // emit returns, so the setting can be compared without waiting.
        emit panel.mediaSpaceBrowser()->mediaSpaceChosen(space(QStringLiteral("Studio B")));
        QCOMPARE(Settings::instance()->value(Settings::Key("mediabrowser/mediaspace")).toString(),
                 QStringLiteral("Studio B"));
    }
    // The first panel is gone by now, and the list was not cleared in between: it holds the empty
    // name from the first start, then "Studio B", which makes two.
    Logging::MediaBrowser again;
    QTRY_COMPARE(lookups().size(), 2);
    QCOMPARE(lookups().last(), QStringLiteral("Studio B"));
}

void TestMediaBrowser::disabledPanelOnlySelects()
{
    MessageLog log;
    clearLookups();
    Logging::MediaBrowser panel;
    // Comes before the event loop runs again, so the panel is already disabled when the worker's
    // answer is applied.
    panel.setEnabled(false);
    QTRY_COMPARE(lookups().size(), 1);
    QTRY_COMPARE(panel.tabs()->currentIndex(), 0); // the space is applied
    // This means something only after the wait for tab 0: before the space is applied, a missing
    // store would prove nothing.
    QCOMPARE(panel.assetBrowser()->view()->store(), nullptr);
}

void TestMediaBrowser::passesSearchesAndEntriesOn()
{
    MessageLog log;
    // A marker value: running a search must leave the stored media space alone, which is compared
    // again after the search.
    Settings::instance()->setValue(Settings::Key("mediabrowser/mediaspace"), QStringLiteral("Kept"));
    Logging::MediaBrowser panel;
    auto page = new FakeSearchPage;
    panel.setSearchPage(page);
    QCOMPARE(panel.searchPage(), page);
    // Waits until the panel has started its page, so that the search below meets a panel that is
    // already running.
    QTRY_COMPARE(page->loads, 1);
    Search::Description description(QStringLiteral("interviews"));
    description.root.filters.append(Search::Filter(Search::CLIPNAME, Search::EQUAL_TO, QStringLiteral("Interview")));
    emit page->search(description);
    // The cast gives null for any other kind of store, so the check that follows covers both a
    // missing store and one of the wrong type.
    auto store = qobject_cast<SearchStore *>(panel.assetBrowser()->view()->store());
    QVERIFY(store);
    QCOMPARE(store->description().name, QStringLiteral("interviews"));
    QCOMPARE(Settings::instance()->value(Settings::Key("mediabrowser/mediaspace")).toString(), QStringLiteral("Kept"));
    QStringList chosen;
    connect(&panel, &Logging::MediaBrowser::entryChosen, this,
            [&chosen](const AssetEntry &entry) { chosen << entry.name(); });
    // An empty entry is enough, since what counts is that one signal from the asset browser leads
    // to exactly one from the panel.
    emit panel.assetBrowser()->entryChosen(AssetEntry());
    QCOMPARE(chosen.size(), 1);
}

// Back on a tab after a search, the asset browser shows that tab's choice
// again: the media space's clips, not the search's hits under another heading.
void TestMediaBrowser::eachTabShowsItsChoiceAgain()
{
    MessageLog log;
    Kelm::MediaSpaceData studio = space(QStringLiteral("Studio B"));
    // The fresh id is what later tells this space's store from that of the search, whose
    // description carries a name instead.
    studio.setUuid(QUuid::createUuid());
    Logging::MediaBrowser panel;
    auto page = new FakeSearchPage;
    panel.setSearchPage(page);
    QTRY_COMPARE(page->loads, 1);
    // The restored space has to be applied first; arriving later, it could replace the store that
    // the steps below have just chosen.
    QTRY_COMPARE(panel.tabs()->currentIndex(), 0);
    // Fetches the store anew on each call, because the panel replaces it as choices change. The
    // result is null if the current store is not a SearchStore.
    const auto shown = [&panel] { return qobject_cast<SearchStore *>(panel.assetBrowser()->view()->store()); };
    emit panel.mediaSpaceBrowser()->mediaSpaceChosen(studio);
    QVERIFY(shown());
    QCOMPARE(shown()->mediaSpaceUuid(), studio.uuid());

    panel.tabs()->setCurrentWidget(page);
    Search::Description description(QStringLiteral("interviews"));
    description.root.filters.append(Search::Filter(Search::CLIPNAME, Search::EQUAL_TO, QStringLiteral("Interview")));
    emit page->search(description);
    QCOMPARE(shown()->description().name, QStringLiteral("interviews"));

    panel.tabs()->setCurrentWidget(panel.mediaSpaceBrowser());
    QVERIFY(shown());
    QCOMPARE(shown()->mediaSpaceUuid(), studio.uuid());
    const SearchStore *spaceStore = shown();
    // Opening the Search tab shows its search again; a tab whose choice is
    // still shown is not read again.
    panel.tabs()->setCurrentWidget(page);
    QCOMPARE(shown()->description().name, QStringLiteral("interviews"));
    panel.tabs()->setCurrentWidget(panel.mediaSpaceBrowser());
    QCOMPARE(shown()->mediaSpaceUuid(), studio.uuid());
    // Taken after the switch back, as the address to compare with once the same tab is selected
    // again.
    spaceStore = shown();
    panel.tabs()->setCurrentWidget(panel.mediaSpaceBrowser());
    // Compares addresses, not contents: an equal store built anew would fail here.
    QCOMPARE(shown(), spaceStore);

    // A search the asset view itself starts (a value searched for from a row)
    // leaves the space too; the tab brings it back.
    panel.assetBrowser()->setSearch(description);
    QCOMPARE(shown()->description().name, QStringLiteral("interviews"));
    // The media space tab is still the current one, since setSearch() went past the tabs.
    // Selecting it directly would be no change for QTabWidget, so the test leaves it first and
    // then returns.
    panel.tabs()->setCurrentWidget(page);
    panel.tabs()->setCurrentWidget(panel.mediaSpaceBrowser());
    QCOMPARE(shown()->mediaSpaceUuid(), studio.uuid());
}

void TestMediaBrowser::cardsAndFoldersFillTheBrowser()
{
    MessageLog log;
    QTemporaryDir dir;
    Logging::MediaBrowser panel;
    QTRY_COMPARE(panel.tabs()->currentIndex(), 0);
    // The browsers watch the machine's volumes: none is made before its tab opens.
    QVERIFY(!panel.findChild<QWidget *>(QStringLiteral("folder_browser")));
    QVERIFY(!panel.findChild<QWidget *>(QStringLiteral("device_browser")));

    // The page exists from the start, while the browser inside it is made when the page becomes
    // current. That is why folder_browser is looked up again after this line.
    panel.tabs()->setCurrentWidget(panel.findChild<QWidget *>(QStringLiteral("folders_page")));
    QWidget *folders = panel.findChild<QWidget *>(QStringLiteral("folder_browser"));
    QVERIFY(folders);
    // Invoked by name, so the test needs no header for the folder browser. invokeMethod() returns
    // false if no method matches these arguments, so QVERIFY checks the signature as well. The
    // flag decides the store: false leads to a DirectoryStore, true to a DeviceStore.
    QVERIFY(QMetaObject::invokeMethod(folders, "dirChosen", Q_ARG(QDir, QDir(dir.path())), Q_ARG(bool, false)));
    QVERIFY(qobject_cast<DirectoryStore *>(panel.assetBrowser()->view()->store()));
    // A folder that is a card.
    QVERIFY(QMetaObject::invokeMethod(folders, "dirChosen", Q_ARG(QDir, QDir(dir.path())), Q_ARG(bool, true)));
    QVERIFY(qobject_cast<DeviceStore *>(panel.assetBrowser()->view()->store()));

    panel.tabs()->setCurrentWidget(panel.findChild<QWidget *>(QStringLiteral("devices_page")));
    QWidget *devices = panel.findChild<QWidget *>(QStringLiteral("device_browser"));
    QVERIFY(devices);
    // Shows a plain folder in between; otherwise the DeviceStore left from the folder step could
    // already satisfy the last check, whatever devicesChosen did.
    panel.assetBrowser()->setDirectory(QDir(dir.path()));
    QVERIFY(QMetaObject::invokeMethod(devices, "devicesChosen", Q_ARG(QList<QDir>, QList<QDir>{QDir(dir.path())})));
    QVERIFY(qobject_cast<DeviceStore *>(panel.assetBrowser()->view()->store()));
}

void TestMediaBrowser::folderSearchedForDevices()
{
    MessageLog log;
    QTemporaryDir media;
    // The tree has a plain folder, Letters, beside CARD1, which holds an AVCHD structure. The
    // search must list one device, so a result of two would mean that Letters or the stick itself
    // was taken for a card.
    const TestSupport::CardBuilder stick(media.filePath(QStringLiteral("STICK")));
    stick.files({"Letters/letter.txt"});
    const TestSupport::CardBuilder card(stick.path(QStringLiteral("CARD1")));
    card.files({"AVCHD/BDMV/STREAM/00000.MTS"});
    // The monitor is process-wide and would keep the folder for later tests. The guard also runs
    // when a check fails and returns early. Being declared after media and before panel, it runs
    // once the panel is gone but while the folder still exists.
    const auto cleanup = qScopeGuard([&stick] { DevicesMonitor::instance()->removeDrive(QDir(stick.root())); });

    Logging::MediaBrowser panel;
    QTRY_COMPARE(panel.tabs()->currentIndex(), 0);
    panel.tabs()->setCurrentWidget(panel.findChild<QWidget *>(QStringLiteral("folders_page")));
    QWidget *folders = panel.findChild<QWidget *>(QStringLiteral("folder_browser"));
    QVERIFY(folders);
    // The folder menu's "Search '<folder>' for Devices...".
    QVERIFY(QMetaObject::invokeMethod(folders, "dirChosenForWalk", Q_ARG(QDir, QDir(stick.root()))));
    // Asking for the search brings the devices tab to the front at once; only the result has to be
    // waited for.
    QCOMPARE(panel.tabs()->currentWidget()->objectName(), QStringLiteral("devices_page"));
    auto *devices = panel.findChild<QTreeWidget *>(QStringLiteral("device_browser"));
    QVERIFY(devices);
    // The folder is searched by the monitor's next scan, off the window's thread.
    QTRY_COMPARE_WITH_TIMEOUT(devices->topLevelItemCount(), 1, 30000);
    QVERIFY2(devices->topLevelItem(0)->text(0).contains(QStringLiteral("CARD1")),
             qPrintable(devices->topLevelItem(0)->text(0)));
}

void TestMediaBrowser::opensOnTheChosenTab_data()
{
    // A QVariant column lets a row say that nothing is stored: an invalid value makes the test
    // remove the key instead of writing an empty one.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("page");
    QTest::newRow("unset") << QVariant() << "media_space_page";
    QTest::newRow("media spaces") << QVariant("media spaces") << "media_space_page";
    QTest::newRow("search") << QVariant("search") << "search_page";
    QTest::newRow("devices") << QVariant("devices") << "devices_page";
    QTest::newRow("folders") << QVariant("folders") << "folders_page";
    // Stored by older versions, whose browser had other tabs.
    QTest::newRow("former local tab") << QVariant("local") << "folders_page";
    QTest::newRow("former projects tab") << QVariant("projects") << "media_space_page";
    // Values that match no tab fall back to the media spaces. The match is exact, so "Folders" in
    // the next row counts as unknown although "folders" is a tab.
    QTest::newRow("unknown") << QVariant("archive") << "media_space_page";
    QTest::newRow("case differs") << QVariant("Folders") << "media_space_page";
}

void TestMediaBrowser::opensOnTheChosenTab()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, page);
    MessageLog log;
    const Settings::Key tabKey("mediabrowser/tab");
    const Settings::Key modeKey("mediabrowser/mode");
    if (stored.isValid())
        Settings::instance()->setValue(tabKey, stored);
    else
        Settings::instance()->remove(tabKey);
    // Removed for each row so that finding the key again proves that this panel wrote it, not the
    // one of the row before.
    Settings::instance()->remove(modeKey);
    Logging::MediaBrowser panel;
    // The mode is written once the stored media space has been restored.
    QTRY_VERIFY(Settings::instance()->value(modeKey).isValid());
    // Compared after the media space has been restored, so it also shows that the restoring does
    // not pull the panel away from the chosen tab.
    QCOMPARE(panel.tabs()->currentWidget()->objectName(), page);
    // A card or folder tab opened at start makes its browser as when clicked.
    if (page == QLatin1String("folders_page"))
        QVERIFY(panel.findChild<QWidget *>(QStringLiteral("folder_browser")));
    // criteriaWholeAtNarrowest() waits for tab 0, which a leftover "folders" or "search" would
    // keep from being the opening tab.
    Settings::instance()->remove(tabKey);
}


// Saves a search with five criteria, opens it in a real SearchPage at the panel's least width,
// then checks for each control that it can be scrolled to, is not cut at the sides and is what a
// click at its centre would hit.
void TestMediaBrowser::criteriaWholeAtNarrowest()
{
    MessageLog log;
    const Settings::Key saved(QStringLiteral("search/saved/search-0"));
    Search::Description description(QStringLiteral("Long names"));
    using namespace Search;
    // The values are texts, a date, a time and a number, so that the rows need different kinds of
    // value editor, each of which has to fit.
    description.root.filters << Filter(SEQUENCE_ENTRY_COMMENTS, CONTAINS, QStringLiteral("interview"))
                             << Filter(ARCHIVE_DATE, LATER_THAN, QDate(2020, 1, 2))
                             << Filter(CLIP_START_TIME, EARLIER_THAN, QTime(10, 0))
                             << Filter(LOG_RATING, GREATER_THAN, 3)
                             << Filter(MEDIA_SPACES_NAMES, EQUAL_TO, QStringLiteral("News"));
    Settings::instance()->setValue(saved, QVariant::fromValue(description));
    // Removes the saved search even if a check fails, so that it does not turn up in another
    // search page.
    const auto cleanup = qScopeGuard([&saved] { Settings::instance()->remove(saved); });

    // The left dock squeezed to the panel's least width, its criteria open.
    clearLookups();
    Logging::MediaBrowser panel;
    auto *page = new SearchPage;
    panel.setSearchPage(page);
    // Loaded by the test itself, so the page reads the search saved above without depending on
    // when the panel starts it.
    page->load();
    QTRY_COMPARE(lookups().size(), 1);
    QTRY_COMPARE(panel.tabs()->currentIndex(), 0); // the stored space is shown first
    panel.resize(panel.minimumWidth(), 600);
    // Pins the width that the rest of the test relies on. It is compared again after the criteria
    // are opened, because wide rows could push the panel's minimum up and so hide the very cutting
    // this test looks for.
    QCOMPARE(panel.width(), 320);
    panel.show();
    QVERIFY(TestSupport::exposed(&panel));
    panel.tabs()->setCurrentWidget(panel.tabs()->findChild<QWidget *>("search_page"));
    QCOMPARE(page->itemCount(), 1);
    SearchItem *item = page->item(0);
    QCOMPARE(item->criterionCount(), 5);
    // The item may come up open already, so the button is clicked only if it is closed.
    if (!item->isOpen())
        QTest::mouseClick(item->findChild<QWidget *>("settings_button"), Qt::LeftButton);
    QTRY_VERIFY(item->isOpen());
    QCOMPARE(panel.width(), 320);

    // Every control of every criterion can be scrolled into sight whole and
    // takes a click there: none is cut at the panel's edge.
    auto *scroll = page->findChild<QScrollArea *>("search_scroll_area");
    QVERIFY(scroll);
    QWidget *shown = scroll->viewport();
    for (int i = 0; i < item->criterionCount(); ++i) {
        SearchFieldWidget *row = item->criterion(i);
        auto *field = row->findChild<QComboBox *>("field");
        // The text must be strictly narrower than the box, which also needs room for its frame and
        // arrow. Polled because the layout may still be settling.
        QTRY_VERIFY(field->fontMetrics().horizontalAdvance(field->currentText()) < field->width());
        QList<QWidget *> controls{field, row->findChild<QWidget *>("match"), row->findChild<QWidget *>("add"),
                                  row->findChild<QWidget *>("remove")};
        for (QWidget *child : row->findChildren<QWidget *>()) {
            // findChildren() descends into nested widgets, so the parent check keeps inner parts,
            // such as the line edit of a spin box, from being counted. Hidden children are skipped
            // too.
            if (child->parentWidget() == row && !controls.contains(child) && child->isVisible())
                controls << child; // the value editor
        }
        // Four named controls and one value editor make five. A row without a visible editor gives
        // 4, one with two editors gives 6, and both fail.
        QCOMPARE(controls.size(), 5);
        for (QWidget *control : qAsConst(controls)) {
            // findChild() gives null for a missing name and the list still counts it, so each
            // pointer is checked before use.
            QVERIFY(control);
            const QString what = field->currentText() + QLatin1Char(' ') + control->metaObject()->className();
            // A lambda, so that the position in the failure message is measured when the wait has
            // ended, not before the scrolling.
            const auto where = [&] {
                const QPoint left = control->mapTo(shown, QPoint(0, 0));
                return QStringLiteral("%1 at %2..%3 of %4 px")
                    .arg(what)
                    .arg(left.x())
                    .arg(left.x() + control->width())
                    .arg(shown->width());
            };
            // Scrolled to as the user would, once the rows have settled.
            const auto reachable = [&] {
                scroll->ensureWidgetVisible(control, 0, 0);
                const QPoint left = control->mapTo(shown, QPoint(0, 0));
                // childAt() returns the innermost widget at that point, which may be a part of the
                // control, hence isAncestorOf() below. If the centre is scrolled out of sight or
                // covered, something else or null comes back.
                QWidget *hit = panel.childAt(control->mapTo(&panel, control->rect().center()));
                // Both edges must lie inside the viewport: in one 300 px wide, a control at x 250
                // with a width of 60 ends at 310 and fails, even though its centre at 280 could be
                // clicked.
                return left.x() >= 0 && left.x() + control->width() <= shown->width() && hit
                       && (hit == control || control->isAncestorOf(hit));
            };
            // Each attempt scrolls again, so rows that move while the layout settles do not fail
            // the check.
            QTRY_VERIFY2_WITH_TIMEOUT(reachable(), qPrintable(where()), 10000);
        }
    }
}

QTEST_MAIN(TestMediaBrowser)
#include "tst_mediabrowser.moc"
