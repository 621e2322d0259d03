// The asset view's operations behind its context menu, with the later folders'
// dialogs, the deletion and the automation service as fakes and the scan
// service as an HTTP stand-in: which entries the menu offers for which
// selection, rights and file states, and what each action hands on.

#include "assets/assetsfixture.h"
#include "browser/assetdatastore.h"
#include "browser/assetentry.h"
#include "browser/assetmetadatadialogs.h"
#include "browser/assetview.h"
#include "browser/mediametadatasortmodel.h"
#include "clients/json/assetscandata.h"
#include "clients/json/scanjsonclient.h"
#include "data/userdata.h"
#include "support/httpstandin.h"
#include "support/messagelog.h"
#include "util/settings.h"
#include "widgets/assetdeleter.h"

#include <QtTest>

#include <QJsonDocument>
#include <QScopeGuard>
#include <QMenu>

using Kelm::Clip;
using Kelm::ClipPtr;
using TestSupport::MessageLog;

namespace {

// Loading and refreshing do nothing here, so the view shows just the entries a test adds.
class OperationsStore : public AssetDataStore
{
public:
    using AssetDataStore::AssetDataStore;
    void init() override {}
    void refresh() override {}
};

// The data rows carry these as plain ints, and menu() casts them back before it builds the clips.
enum FileState { Own, Foreign, LockedAhead, LockExpired, ArchivedOnly };

// The second number is derived from the file id: file 7 gets 70. Two copies of one file made here
// would share that number, so a test that needs them apart builds the second copy itself.
Kelm::LocationData location(int fileId, const QString &space, const QString &user, const QString &path,
                            bool archive = false, const QDateTime &lockedUntil = QDateTime())
{
    return Kelm::LocationData(fileId, fileId * 10, space, QUuid(), user, path, archive, lockedUntil, QVariant());
}

// Puts all the locations under the file of a single video essence, even when their file ids
// differ. For separate essences use clipWithSoundFiles().
ClipPtr clipWith(int id, const QList<Kelm::LocationData> &locations)
{
    Kelm::ClipData record = clipRecord(id, QStringLiteral("clip %1").arg(id));
    const Media::FrameRate rate(25, 1, false);
    Kelm::VideoEssenceData video;
    video.setFrameRate(rate);
    video.setTimecodeStart(Media::Timecode(10, 0, 0, 0, rate));
    // The essence runs for 30 seconds, which is 750 frames at 25 frames per second.
    video.setTimecodeEnd(Media::Timecode(10, 0, 30, 0, rate));
    video.file().locations() = locations;
    record.setVideo({ video });
    record.clearModified();
    return ClipPtr(new Clip(record, false));
}

//! A clip as the server sends one with separate sound files: the picture file
//! and each sound file are records of their own essences, each with its copies.
ClipPtr clipWithSoundFiles(int id, const QList<QList<Kelm::LocationData>> &files)
{
    Kelm::ClipData record = clipRecord(id, QStringLiteral("clip %1").arg(id));
    const Media::FrameRate rate(25, 1, false);
    // Takes the file id from the first copy, so the list must not be empty and its copies should
    // share one id.
    auto fileOf = [](const QList<Kelm::LocationData> &copies) {
        Kelm::FileLocationData file{ Kelm::FileData{} };
        file.fileData().setFileID(copies.first().fileID());
        file.locations() = copies;
        return file;
    };
    Kelm::VideoEssenceData video;
    video.setFrameRate(rate);
    video.setTimecodeStart(Media::Timecode(10, 0, 0, 0, rate));
    video.setTimecodeEnd(Media::Timecode(10, 0, 30, 0, rate));
    // The first list is the picture file, so at least one list is needed.
    video.file() = fileOf(files.first());
    record.setVideo({ video });
    QList<Kelm::AudioEssenceData> sound;
    // Starts after the picture file, so the index serves as the channel number too: three files
    // give channels 1 and 2.
    for (int i = 1; i < files.size(); ++i) {
        Kelm::AudioEssenceData audio;
        audio.setChannel(i);
        audio.setFile(fileOf(files.at(i)));
        sound << audio;
    }
    record.audio() = sound;
    record.clearModified();
    return ClipPtr(new Clip(record, false));
}

// The id serves as clip id, as file id and in the path: id 1 gives file 1 at /news/clip1.mxf. The
// two locked states and the archived one name no owner, and the menu rows expect the right to
// delete one's own clips to cover such files.
ClipPtr clipIn(int id, FileState state)
{
    const QString path = QStringLiteral("/news/clip%1.mxf").arg(id);
    switch (state) {
    case Foreign:
        return clipWith(id, { location(id, "News", "bob", path) });
    case LockedAhead:
        // Two days either way keep the lock clearly ahead or expired for as long as the test runs.
        return clipWith(id, { location(id, "News", "", path, false, QDateTime::currentDateTime().addDays(2)) });
    case LockExpired:
        return clipWith(id, { location(id, "News", "", path, false, QDateTime::currentDateTime().addDays(-2)) });
    case ArchivedOnly:
        return clipWith(id, { location(id, "Vault", "", path, true) });
    // Shares its branch with the default, so an unexpected value gives a clip owned by the
    // signed-in user.
    case Own:
    default:
        return clipWith(id, { location(id, "News", "ann", path) });
    }
}

//! A view over the entries with every row selected.
struct SelectedView
{
    // Fills a store with copies of the entries, hands it to the view and then selects through the
    // sort model, whose rows are the ones the view shows.
    explicit SelectedView(const QList<AssetEntry> &entries)
    {
        auto *store = new OperationsStore;
        for (const AssetEntry &entry : entries)
            store->addEntry(new AssetEntry(entry));
        view.setStore(store);
        view.setViewMode(0);
        // Rows in the order given: the view sorts by what its header shows.
        view.sortModel()->sort(-1);
        QItemSelectionModel *selection = view.currentItemView()->selectionModel();
        for (int row = 0; row < entries.size(); ++row)
            selection->select(view.sortModel()->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // NoUpdate makes the first row current without touching the selection just made; a
        // selecting flag could reduce it to that one row.
        selection->setCurrentIndex(view.sortModel()->index(0, 0), QItemSelectionModel::NoUpdate);
    }
    // Builds a new menu on every call and destroys the one before it. Pointers to a menu or action
    // from an earlier call are dead after the next call, and action() calls this too.
    QMenu *menu()
    {
        built.reset(view.createContextMenu());
        return built.get();
    }
    // Walks from the top menu down through submenus by their texts: { "Delete...", "All" } finds
    // the entry "All" inside "Delete...". Returns null as soon as a text isn't found, which the
    // tests use to check that an entry is missing.
    QAction *action(const QStringList &path)
    {
        QMenu *at = menu();
        QAction *found = nullptr;
        for (const QString &text : path) {
            found = nullptr;
            // An entry without a submenu leaves a null menu here; the empty list then makes any
            // deeper path end in null.
            for (QAction *a : at ? at->actions() : QList<QAction *>()) {
                if (a->text() == text)
                    found = a;
            }
            if (!found)
                return nullptr;
            at = found->menu();
        }
        return found;
    }

    AssetView view;
    // Declared after the view, so it is destroyed first and the menu goes while the view still
    // exists.
    std::unique_ptr<QMenu> built;
};

// Lists the entries in menu order. A separator would appear as an empty string, so the expected
// lists also fix that there is none.
QStringList texts(const QMenu *menu)
{
    QStringList list;
    for (const QAction *action : menu->actions())
        list << action->text();
    return list;
}

// Records each request as the clip ids with a mode and deletes nothing. An advanced deletion has
// no mode of its own and is noted as -1.
class FakeDeleter : public Deletion::AssetDeleter
{
public:
    void quickDelete(const QVariantList &assets, int mode) override { calls << qMakePair(ids(assets), mode); }
    void advancedDelete(const QVariantList &assets) override { calls << qMakePair(ids(assets), -1); }
    // The cast is unchecked, so each asset handed over must be a clip. The raw pointer is used
    // only within the statement, while the temporary shared pointer still holds the asset.
    static QList<int> ids(const QVariantList &assets)
    {
        QList<int> list;
        for (const QVariant &asset : assets)
            list << static_cast<Kelm::Clip *>(qvariant_cast<Kelm::AssetPtr>(asset).data())->id();
        return list;
    }
    QList<QPair<QList<int>, int>> calls;
};

// Stands in for the dialogs: keeps the entries it was last given, where a later call replaces the
// earlier one, and makes up the result of an import.
class FakeDialogs : public AssetMetaDataDialogs
{
public:
    QList<Imported> importMetaData(const QList<AssetEntry> &entries) override
    {
        imported = entries;
        QList<Imported> got;
        for (int i = 0; i < entries.size(); ++i) {
            // Positions beyond the end of importYields count as true, so with an empty list every
            // entry is imported.
            if (!importYields.value(i, true))
                continue;
            Imported item{ entries.at(i), {}, {} };
            // The file held a log entry for the first entry and a marker for the last.
            if (i == 0)
                item.logEntries << Kelm::LogEntryData(Media::Timecode(10, 0, 1, 0, Media::FrameRate(25, 1, false)),
                                                      QStringLiteral("goal"), QColor());
            // With a single entry, first and last are the same and the item gets both a log entry
            // and a marker.
            if (i == entries.size() - 1)
                item.markers << Kelm::OldCaptureMarker();
            got << item;
        }
        return got;
    }
    void exportMetaData(const QList<AssetEntry> &entries) override { exported = entries; }
    void exportMarkers(const AssetEntry &entry) override { markers = entry; }
    void updateMetaData(const QList<AssetEntry> &entries) override { updated = entries; }

    QList<bool> importYields;
    QList<AssetEntry> imported, exported, updated;
    AssetEntry markers;
};

QStringList names(const QList<AssetEntry> &entries)
{
    QStringList list;
    for (const AssetEntry &entry : entries)
        list << entry.name();
    return list;
}

// Single bits, joined with | for a set of rights: 128, 8 and 32 make 168. The feature checks grant
// a request only if all its bits are in the set.
const int kScan = 128, kWrites = 8, kDeleteOwn = 32, kDeleteAll = 64;

} // namespace

class TestAssetViewOperations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void menu_data();
    void menu();
    void deletionHandsEachClipOnce_data();
    void deletionHandsEachClipOnce();
    void metadataDialogs();
    void scanNamesTheSignedInUser_data();
    void scanNamesTheSignedInUser();
    void everyFileOfTheClipCounts();
    void automationTemplates();

private:
    // Registered by address in init(), so cleanup() has to unregister it and the dialogs before
    // this object goes away.
    FakeDeleter m_deleter;
    FakeDialogs m_dialogs;
    QList<QPair<QString, QList<AutomationItem>>> m_triggered;
    // init() doesn't set this again, so a test that turns it off must turn it back on for the
    // tests after it.
    bool m_triggerResult = true;
};

// This login decides which files count as own, those of "ann", and supplies the name and password
// that the scan request is checked for.
void TestAssetViewOperations::initTestCase()
{
    Kelm::UserData::setCurrentLogin(QStringLiteral("ann"), QStringLiteral("pw"));
}

// Runs before each test function and each data row, so every row starts with empty records and all
// the fakes in place.
void TestAssetViewOperations::init()
{
    m_deleter.calls.clear();
    // Assigning a fresh object also drops importYields left by an earlier test; the address stays
    // the same.
    m_dialogs = FakeDialogs();
    m_triggered.clear();
    Deletion::AssetDeleter::setInstance(&m_deleter);
    AssetMetaDataDialogs::setInstance(&m_dialogs);
    AssetView::Automation automation;
    automation.available = [] { return true; };
    automation.templates = [](const QList<AutomationItem> &items) {
        // Offered for clips only.
        const bool clips = std::all_of(items.cbegin(), items.cend(), [](const AutomationItem &i) { return i.hasValidClip(); });
        return clips ? QStringList{ "Transcode", "Publish" } : QStringList();
    };
    // Keeps the name and items for the test to read, then answers with m_triggerResult, through
    // which a test can play a failing service.
    automation.trigger = [this](const QString &name, const QList<AutomationItem> &items) {
        m_triggered << qMakePair(name, items);
        return m_triggerResult;
    };
    AssetView::setAutomation(automation);
}

// The hooks are static and outlive a test function. Some hold lambdas that refer to the test's
// local variables, so they must be taken out before anything calls them again.
void TestAssetViewOperations::cleanup()
{
    Deletion::AssetDeleter::setInstance(nullptr);
    AssetMetaDataDialogs::setInstance(nullptr);
    AssetView::setAutomation(AssetView::Automation());
    AssetView::setFeatureCheck(nullptr);
    AssetView::setScanSender(nullptr);
}

// Each row gives the clips' states, the rights and whether automation is there, then the exact
// entries in order and those of the export submenu.
void TestAssetViewOperations::menu_data()
{
    QTest::addColumn<QList<int>>("states");
    QTest::addColumn<int>("features");
    QTest::addColumn<bool>("automation");
    QTest::addColumn<QStringList>("menu");
    QTest::addColumn<QStringList>("exports");
    const QStringList both{ "Asset Metadata", "Markers" };
    QTest::newRow("own clip, every right")
        << QList<int>{ Own } << (kScan | kWrites | kDeleteOwn) << false
        << QStringList{ "Search...", "Scan", "Metadata Import...", "Metadata Export...", "Metadata Update...",
                        "Delete...", "Copy..." }
        << both;
    // Without any rights, searching, the metadata import and export and the copy remain; update,
    // scan and deletion depend on the feature bits.
    QTest::newRow("own clip, no rights")
        << QList<int>{ Own } << 0 << false
        << QStringList{ "Search...", "Metadata Import...", "Metadata Export...", "Copy..." } << both;
    // The scan right is granted here, yet the entry is missing because the only copy is in the
    // archive. Deletion doesn't need an online copy.
    QTest::newRow("archived only: not online, no scan")
        << QList<int>{ ArchivedOnly } << (kScan | kDeleteOwn) << false
        << QStringList{ "Search...", "Metadata Import...", "Metadata Export...", "Delete...", "Copy..." } << both;
    QTest::newRow("another user's clip, own deletes")
        << QList<int>{ Foreign } << kDeleteOwn << false
        << QStringList{ "Search...", "Metadata Import...", "Metadata Export...", "Copy..." } << both;
    // Same clip as in the row before; only the right to delete everything makes the difference.
    QTest::newRow("another user's clip, all deletes")
        << QList<int>{ Foreign } << kDeleteAll << false
        << QStringList{ "Search...", "Metadata Import...", "Metadata Export...", "Delete...", "Copy..." } << both;
    // Both deletion rights are granted, so it is the lock alone that removes the entry.
    QTest::newRow("locked ahead: nobody deletes")
        << QList<int>{ LockedAhead } << (kDeleteOwn | kDeleteAll) << false
        << QStringList{ "Search...", "Metadata Import...", "Metadata Export...", "Copy..." } << both;
    QTest::newRow("lock expired")
        << QList<int>{ LockExpired } << kDeleteOwn << false
        << QStringList{ "Search...", "Metadata Import...", "Metadata Export...", "Delete...", "Copy..." } << both;
    // One locked clip takes the deletion away from the whole selection. With two clips the search
    // entry and the marker export are gone, and "Open Captures..." comes in.
    QTest::newRow("two clips, one locked")
        << QList<int>{ Own, LockedAhead } << (kScan | kDeleteOwn) << false
        << QStringList{ "Metadata Import...", "Metadata Export...", "Open Captures...", "Copy..." }
        << QStringList{ "Asset Metadata" };
    QTest::newRow("two clips, automation")
        << QList<int>{ Own, Own } << kDeleteOwn << true
        << QStringList{ "Metadata Import...", "Metadata Export...", "Delete...", "Automation...", "Open Captures...",
                        "Copy..." }
        << QStringList{ "Asset Metadata" };
}

void TestAssetViewOperations::menu()
{
    QFETCH(QList<int>, states);
    QFETCH(int, features);
    QFETCH(bool, automation);
    QFETCH(QStringList, menu);
    QFETCH(QStringList, exports);
    // init() has installed an automation that is available, so rows without one must replace it
    // before the menu is built.
    if (!automation) {
        AssetView::Automation none;
        none.available = [] { return false; };
        AssetView::setAutomation(none);
    }
    MessageLog log;
    // The features are captured by value, as the hook stays installed after this function has
    // returned.
    AssetView::setFeatureCheck([features](int wanted) { return (features & wanted) == wanted; });
    QList<AssetEntry> entries;
    // Ids count from 1, so a selection of two own clips is made of different clips and not of one
    // clip twice.
    for (int i = 0; i < states.size(); ++i)
        entries << AssetEntry(clipIn(i + 1, FileState(states.at(i))));
    SelectedView selected(entries);
    QMenu *built = selected.menu();
    QVERIFY(built);
    // Compared before the next action() call, which destroys this menu.
    QCOMPARE(texts(built), menu);
    // The result is used without a null check: each data row must list "Metadata Export...", and
    // the comparison above ends the test if the menu lacks it.
    QCOMPARE(texts(selected.action({ "Metadata Export..." })->menu()), exports);
    if (automation)
        QCOMPARE(texts(selected.action({ "Automation..." })->menu()), (QStringList{ "Transcode", "Publish" }));
    if (menu.contains("Delete..."))
        QCOMPARE(texts(selected.action({ "Delete..." })->menu()),
                 (QStringList{ "All", "Online Clips", "Backup Clips", "Kelm Proxy Clips", "Kelm Metadata",
                               "Advanced..." }));

    // Without the later folders registered the menu offers none of their entries.
    Deletion::AssetDeleter::setInstance(nullptr);
    // The same view is asked for another menu after this, so the registration has to be looked up
    // whenever a menu is built and not once per view.
    AssetMetaDataDialogs::setInstance(nullptr);
    for (const QString &text : texts(selected.menu()))
        QVERIFY2(!text.startsWith("Metadata") && text != "Delete...", qPrintable(text));
}

// Each kind is one bit and "All" is their sum: 1 + 2 + 4 + 8 = 15. The -1 is the fake's mark for
// the advanced deletion, not a mode the view passes.
void TestAssetViewOperations::deletionHandsEachClipOnce_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<int>("kinds");
    QTest::newRow("all") << "All" << 15;
    QTest::newRow("online") << "Online Clips" << 4;
    QTest::newRow("backups") << "Backup Clips" << 8;
    QTest::newRow("proxies") << "Kelm Proxy Clips" << 2;
    QTest::newRow("metadata") << "Kelm Metadata" << 1;
    QTest::newRow("advanced") << "Advanced..." << -1;
}

void TestAssetViewOperations::deletionHandsEachClipOnce()
{
    QFETCH(QString, action);
    QFETCH(int, kinds);
    AssetView::setFeatureCheck([](int wanted) { return (kDeleteOwn & wanted) == wanted; });
    // Kept in a variable because two entries must share this one clip object.
    const ClipPtr twice = clipIn(1, Own);
    // Two rows of one clip (a clip and its log entry) and another clip.
    SelectedView selected({ AssetEntry(twice), AssetEntry(twice, 5, -1), AssetEntry(clipIn(2, Own)) });
    QAction *item = selected.action({ "Delete...", action });
    QVERIFY(item);
    item->trigger();
    // The whole selection goes out in one call, not in one call per row.
    QCOMPARE(m_deleter.calls.size(), 1);
    QCOMPARE(m_deleter.calls.first().second, kinds);
    QList<int> ids = m_deleter.calls.first().first;
    // The order in which the clips are handed on is left open; only the set matters. Three rows
    // must give the two ids 1 and 2.
    std::sort(ids.begin(), ids.end());
    QCOMPARE(ids, (QList<int>{ 1, 2 }));
}

void TestAssetViewOperations::metadataDialogs()
{
    AssetView::setFeatureCheck([](int wanted) { return (kWrites & wanted) == wanted; });
    SelectedView selected({ AssetEntry(clipIn(1, Own)), AssetEntry(clipIn(2, Own)), AssetEntry(clipIn(3, Own)) });
    // A row activated before: it is shown again after each imported entry.
    emit selected.view.currentItemView()->activated(selected.view.sortModel()->index(1, 0));
    QStringList shown;
    // Connected after the activation above, so that first showing of clip 2 isn't in the list.
    connect(&selected.view, &AssetView::entryChosen, this, [&shown](const AssetEntry &e) { shown << e.name(); });
    // The log entries and markers read for an entry join its logging while it is shown.
    QStringList logged;
    // Labels each import with the entry shown last. This ties the order down: if clip 2 came back
    // before clip 1's log entries were handed on, the label would read "clip 2".
    AssetView::setLogImport(
        [&](const QList<Kelm::LogEntryData> &logEntries, const QList<Kelm::OldCaptureMarker> &marks) {
            logged << QStringLiteral("%1: %2 log entries, %3 markers")
                          .arg(shown.value(shown.size() - 1))
                          .arg(logEntries.size())
                          .arg(marks.size());
        });
    // The hook refers to local variables and cleanup() doesn't remove it. The guard does so even
    // when a failed comparison leaves the function early.
    const auto unhook = qScopeGuard([] { AssetView::setLogImport({}); });
    // The second entry yields nothing, so only clips 1 and 3 come back from the import.
    m_dialogs.importYields = { true, false, true };
    selected.action({ "Metadata Import..." })->trigger();
    QCOMPARE(names(m_dialogs.imported), (QStringList{ "clip 1", "clip 2", "clip 3" }));
    // Clip 2 is here as the row activated before, once after clip 1 and once after clip 3; its own
    // import gave nothing to show.
    QCOMPARE(shown, (QStringList{ "clip 1", "clip 2", "clip 3", "clip 2" }));
    // The fake gives the log entry to the first entry and the marker to the last, so each call
    // must carry its own entry's data and not the sum of both.
    QCOMPARE(logged, (QStringList{ "clip 1: 1 log entries, 0 markers", "clip 3: 0 log entries, 1 markers" }));

    selected.action({ "Metadata Export...", "Asset Metadata" })->trigger();
    QCOMPARE(names(m_dialogs.exported), (QStringList{ "clip 1", "clip 2", "clip 3" }));
    selected.action({ "Metadata Update..." })->trigger();
    QCOMPARE(names(m_dialogs.updated), (QStringList{ "clip 1", "clip 2", "clip 3" }));

    // The marker export takes one entry, so it is offered for a single selection only and needs a
    // view of its own.
    SelectedView one({ AssetEntry(clipIn(4, Own)) });
    one.action({ "Metadata Export...", "Markers" })->trigger();
    QCOMPARE(m_dialogs.markers.name(), QStringLiteral("clip 4"));
}

void TestAssetViewOperations::scanNamesTheSignedInUser_data()
{
    QTest::addColumn<int>("shownFile"); // the file of the media-space location the entry is shown through; 0: none
    QTest::addColumn<QString>("space");
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<bool>("warned");
    // The files of the entry: the one with the lowest id picks the media space;
    // the others are scanned in their copy there, and one without a copy is left out.
    QTest::newRow("by file") << 0 << "News" << QStringList{ "/news/a.wav", "/news/b.wav" } << true;
    // Shown in the folders tree under one media-space location: that file alone,
    // in that media space, whatever the other files and copies.
    QTest::newRow("own media space") << 7 << "Sport" << QStringList{ "/sport/v.mxf" } << false;
    // 33 is the second number of the Sport copy of file 3, not a file id. The News copy of the
    // same file must stay out.
    QTest::newRow("own copy of a shared file") << 33 << "Sport" << QStringList{ "/sport/a.wav" } << false;
}

// Triggers the scan entry and follows it through the real client to a local HTTP server, then
// reads the request that arrived there.
void TestAssetViewOperations::scanNamesTheSignedInUser()
{
    QFETCH(int, shownFile);
    QFETCH(QString, space);
    QFETCH(QStringList, files);
    QFETCH(bool, warned);
    TestSupport::HttpStandIn scanService;
    scanService.addRoute("POST", "/scan/asset*",
                         { TestSupport::HttpStandIn::json(QUuid::createUuid().toString(QUuid::WithoutBraces), 201) });
    QVERIFY(scanService.start());
    Settings::instance()->setValue(Settings::Key("client/allow-basic-over-http"), true, Settings::SessionStore);
    const quint16 port = scanService.port();
    // Captures the port by value, so the hook holds no reference to the local server. The client
    // lives for one scan.
    AssetView::setScanSender([port](const AssetScanData &scan, const Util::Credentials &credentials) {
        Scan::JSONClient client(credentials);
        client.pointAt(QHostAddress(QHostAddress::LocalHost), port, 0);
        client.singleAssetScan(scan);
    });
    AssetView::setFeatureCheck([](int wanted) { return (kScan & wanted) == wanted; });
    // Built directly, because location() would give this copy the number 30, the same as the News
    // copy of file 3.
    const Kelm::LocationData sportAudio(3, 33, "Sport", QUuid(), "bob", "/sport/a.wav", false, QDateTime(), QVariant());
    // Without a shown location, file 3 has the lowest id and leads to News. Files 3 and 5 have
    // copies there; file 7 is only in Sport, so it is left out with a warning.
    const ClipPtr clip = clipWith(1, { location(7, "Sport", "bob", "/sport/v.mxf"),
                                       location(3, "News", "bob", "/news/a.wav"), sportAudio,
                                       location(5, "News", "bob", "/news/b.wav") });
    AssetEntry entry(clip);
    if (shownFile == 7)
        entry.setMediaSpaceLocation(location(7, "Sport", "bob", "/sport/v.mxf"));
    else if (shownFile == 33)
        entry.setMediaSpaceLocation(sportAudio);
    SelectedView selected({ entry });
    // Must exist before the scan is triggered, or the warning would be missed.
    MessageLog log;
    QAction *scan = selected.action({ "Scan" });
    QVERIFY(scan);
    scan->trigger();
    QCOMPARE(log.contains(QtWarningMsg, QStringLiteral("no locations for file in media space:")), warned);
    const QList<TestSupport::HttpStandInRequest> requests = scanService.requests();
    // Read without waiting, so the request has to have reached the server by the time trigger()
    // returns. One request carries all the files.
    QCOMPARE(requests.size(), 1);
    const QVariantMap body = QJsonDocument::fromJson(requests.first().body).toVariant().toMap();
    AssetScanData sent;
    QVERIFY(sent.fromJSON(body));
    QCOMPARE(sent.mediaSpace, space);
    QCOMPARE(sent.files, files);
    // The owner of the files is not who asks for the scan.
    QCOMPARE(sent.user, QStringLiteral("ann"));
    // The name and password set in initTestCase(), joined by a colon and encoded as Basic
    // authentication requires.
    QCOMPARE(requests.first().header("Authorization"), "Basic " + QByteArray("ann:pw").toBase64());
}

// A clip's sound files are files of the clip too: a scan sends them, and a
// sound file locked or owned by another user keeps the clip from deletion.
void TestAssetViewOperations::everyFileOfTheClipCounts()
{
    QList<AssetScanData> sent;
    // Takes the scan data directly, as no HTTP is needed to see which files are sent. The list is
    // captured by reference, and cleanup() drops the hook after the test.
    AssetView::setScanSender([&sent](const AssetScanData &scan, const Util::Credentials &) { sent << scan; });
    AssetView::setFeatureCheck([](int wanted) { return ((kScan | kDeleteOwn) & wanted) == wanted; });
    const ClipPtr free = clipWithSoundFiles(1, { { location(3, "News", "ann", "/news/v.mxf") },
                                                 { location(5, "News", "ann", "/news/a1.mxf") },
                                                 { location(6, "News", "ann", "/news/a2.mxf") } });
    SelectedView one({ AssetEntry(free) });
    // The counterpart to the clips further down: with every file unlocked and owned by "ann", the
    // deletion is offered.
    QVERIFY(one.action({ "Delete..." }));
    QAction *scan = one.action({ "Scan" });
    QVERIFY(scan);
    scan->trigger();
    QCOMPARE(sent.size(), 1);
    // Picture file first, then the sound files in the order of their channels.
    QCOMPARE(sent.first().files, (QStringList{ "/news/v.mxf", "/news/a1.mxf", "/news/a2.mxf" }));

    const QDateTime ahead = QDateTime::currentDateTime().addDays(2);
    // The picture file alone would allow the deletion here and in the next clip. In each, just one
    // sound file stands against it, by its lock or by its owner "bob".
    const ClipPtr lockedSound = clipWithSoundFiles(2, { { location(13, "News", "ann", "/news/v2.mxf") },
                                                        { location(15, "News", "ann", "/news/a3.mxf", true, ahead) } });
    const ClipPtr foreignSound = clipWithSoundFiles(4, { { location(23, "News", "ann", "/news/v4.mxf") },
                                                         { location(25, "News", "bob", "/news/a4.mxf") } });
    for (const ClipPtr &clip : { lockedSound, foreignSound }) {
        SelectedView selected({ AssetEntry(clip) });
        // A null action means the entry isn't in the menu; the clip's name tells which of the two
        // failed.
        QVERIFY2(!selected.action({ "Delete..." }), qPrintable(clip->displayName(0)));
    }
}

void TestAssetViewOperations::automationTemplates()
{
    SelectedView selected({ AssetEntry(clipIn(1, Own)), AssetEntry(clipIn(2, Own)) });
    selected.action({ "Automation...", "Publish" })->trigger();
    QCOMPARE(m_triggered.size(), 1);
    QCOMPARE(m_triggered.first().first, QStringLiteral("Publish"));
    QCOMPARE(m_triggered.first().second.size(), 2);
    // The items follow the order of the selected rows, so the second one is clip 2.
    QCOMPARE(m_triggered.first().second.at(1).clipId, 2);
    // Each item also carries a location of its clip, here the path that clipIn() made from id 1.
    QCOMPARE(m_triggered.first().second.at(0).location.userpath(), QStringLiteral("/news/clip1.mxf"));

    MessageLog log;
    // The service now refuses the trigger. The log, opened just before, must then hold a warning
    // about it.
    m_triggerResult = false;
    selected.action({ "Automation...", "Transcode" })->trigger();
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("failed to trigger template")));
    m_triggerResult = true;
}

QTEST_MAIN(TestAssetViewOperations)
#include "tst_assetviewoperations.moc"
