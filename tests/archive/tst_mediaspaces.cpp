// The media-space store, tree model, filter and panel over a media-space cache
// fed by the HTTP stand-in.

#include "archive/filteredmediaspacesmodel.h"
#include "archive/mediaspacebrowser.h"
#include "archive/mediaspaceitem.h"
#include "archive/mediaspacesmodel.h"
#include "archive/mediaspacestore.h"
#include "archive/storageserver.h"
#include "clients/json/adminjsonclient.h"
#include "clients/json/standinclients.h"
#include "services/servicekind.h"
#include "services/servicemonitor.h"
#include "session/simpleautomationservice.h"
#include "support/threadcputime.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTreeView>
#include <QtTest>

using TestSupport::HttpStandIn;

namespace {

QVariantMap space(int id, const QString &name, const QString &kind, const QVariantMap &extra = {})
{
    // The id is padded to two digits to fill the uuid's last group, so 3 ends in 000000000003. An
    // id of 100 or more would make that group 13 digits long; a test with that many spaces has to
    // pass its own uuid in extra.
    QVariantMap map{{"mediaspace_id", id},
                    {"uuid", QStringLiteral("0f0e0d0c-0b0a-4900-8000-0000000000%1").arg(id, 2, 10, QLatin1Char('0'))},
                    {"name", name},
                    {"mount_type", kind},
                    {"browse", true},
                    {"credentials", QVariantMap{{"smb_share", name.toLower()}, {"smb_host", "10.0.0.9"}}}};
    for (auto it = extra.cbegin(); it != extra.cend(); ++it)
        map.insert(it.key(), it.value());
    return map;
}

// Parses the map with the product's own fromJSON, so that a test can get the uuid of an entry in
// m_spaces and look its row up by it.
Kelm::MediaSpaceData record(const QVariantMap &json)
{
    Kelm::MediaSpaceData data;
    data.fromJSON(json);
    return data;
}

} // namespace

class TestMediaSpaces : public QObject
{
    Q_OBJECT

private:
    HttpStandIn m_http;
    // Held for the life of the test object, so that the pauses between a client's retries are
    // recorded instead of slept in all of these tests.
    TestSupport::RecordedPauses m_pauses;
    // Stored with release and loaded with acquire, so the route's handler sees the switch
    // whichever thread it runs on.
    std::shared_ptr<QAtomicInt> m_down = std::make_shared<QAtomicInt>(0);
    QVariantList m_spaces;
    // Share name to local directory, handed to the models through their callback. It stays empty
    // in these tests; the cases with mounts give theirs to the store directly.
    QMap<QString, QDir> m_mounts;

    std::unique_ptr<Storage::Server> server()
    {
        const quint16 port = m_http.port();
        return std::make_unique<Storage::Server>([port] {
            return std::make_unique<TestSupport::AtStandIn<Admin::JSONClient>>(port, 0, QStringLiteral("ann"),
                                                                               QStringLiteral("pw"));
        });
    }

    //! A model whose server has answered once.
    void load(Storage::Server &s, MediaSpacesModel &model)
    {
        // The spy is set up before the first update(), so that a quick answer is not missed.
        QSignalSpy changed(&s, &Storage::Server::mediaSpacesChanged);
        model.update();
        QVERIFY(changed.wait(10000));
        // Asked again once the answer is in, so that the rows are there when load() returns,
        // without relying on the model to follow the signal by itself.
        model.update();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_http.start());
        m_http.addRoute("GET", "/mediaspaces", [this](const TestSupport::HttpStandInRequest &) {
            return m_down->loadAcquire() ? HttpStandIn::json(QStringLiteral("admin service down"), 503)
                                         : HttpStandIn::qvariant(m_spaces);
        });
    }

    void init()
    {
        m_down->storeRelease(0);
        m_mounts.clear();
        // Spaces 1 and 2 lie on either side of the limit for showing fullness: 96 of 100 bytes is
        // shown, 95 is not. Space 3 has markup in its description and bucket name, space 4 names
        // its bucket and region under other keys than space 3, and space 5 has a region but no
        // bucket.
        m_spaces = {space(1, "News", "smb", {{"mount_size_bytes", 100}, {"mount_used_bytes", 96}}),
                    space(2, "Sport", "smb", {{"mount_size_bytes", 100}, {"mount_used_bytes", 95}}),
                    space(3, "Bucket", "s3",
                          {{"description", "<b>raw</b> & cooked"},
                           {"credentials", QVariantMap{{"bucket_name", "clips<1>"}, {"aws_region", "eu-west-1"}}}}),
                    space(4, "Wasabi", "generic_s3",
                          {{"credentials", QVariantMap{{"bucket", "rushes"}, {"region", "eu-central-1"}}}}),
                    space(5, "Empty", "s3", {{"credentials", QVariantMap{{"aws_region", "eu-west-1"}}}})};
    }

    // The share each storage kind mounts by, compared exactly.
    void storeOnline()
    {
        Storage::MediaSpaceStore store;
        const Kelm::MediaSpaceData smb = record(space(1, "News", "smb"));
        const Kelm::MediaSpaceData s3 = record(space(3, "Bucket", "s3"));
        // The third record has id 1 and so the uuid of the first. It replaces that one in its
        // place: two spaces remain and the first is now called "Later".
        store.setMediaSpaces({smb, s3, record(space(1, "Later", "smb"))});
        // space() lowers the name to make the share, so "Later" mounts by "later", which is the
        // key given here.
        store.setMountPoints({{QStringLiteral("later"), QDir(QStringLiteral("/mnt/a"))}});
        QList<Storage::MediaSpaceWithState> spaces = store.mediaSpaces();
        QCOMPARE(spaces.size(), 2);
        QCOMPARE(spaces.first().name(), QStringLiteral("Later"));
        QVERIFY(spaces.first().online);
        // "LATER" differs from the share "later" in case alone, and that is enough to take the SMB
        // space offline. The S3 space goes online through the empty key although its record still
        // holds the smb_share "bucket" from space().
        store.setMountPoints({{QStringLiteral("LATER"), QDir()}, {QString(), QDir()}});
        spaces = store.mediaSpaces();
        QVERIFY(!spaces.first().online);
        QVERIFY(spaces.last().online); // S3 has the empty share name
        QVERIFY(!store.icon(smb.uuid()).isNull());
        // A uuid the store does not know still gets a picture, not a null pixmap.
        QVERIFY(!store.icon(QUuid::createUuid()).isNull());
    }

    // The icons start with the shipped pictures of a space that is or is not
    // mounted here.
    void storeIcons()
    {
        Storage::MediaSpaceStore store;
        const Kelm::MediaSpaceData smb = record(space(1, "News", "smb"));
        store.setMediaSpaces({smb});
        store.setMountPoints({{QStringLiteral("news"), QDir(QStringLiteral("/mnt/a"))}});
        // True if the icon is the picture, pixel for pixel, with 8 more pixels of width to its
        // right. The conversion is needed because images of different formats do not compare
        // equal, and the null check makes a missing resource fail the test.
        const auto startsWith = [](const QPixmap &icon, const char *path) {
            const QPixmap picture(QString::fromLatin1(path));
            return !picture.isNull() && icon.width() == picture.width() + 8
                   && icon.copy(0, 0, picture.width(), picture.height()).toImage()
                          == picture.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        };
        QVERIFY(startsWith(store.icon(smb.uuid()), ":/icons/mediaspace-on"));
        // An unknown uuid gets the picture of a space that is not mounted.
        QVERIFY(startsWith(store.icon(QUuid::createUuid()), ":/icons/mediaspace"));
        QVERIFY(!QPixmap(QStringLiteral(":/icons/assetgroup-on")).isNull());
    }

    // One model goes through all the steps, each starting from the state the last one left:
    // grouped, with a scan running, flat, then grouped again under the filter.
    void model()
    {
        auto s = server();
        Storage::MediaSpaceStore store;
        MediaSpacesModel model(nullptr, s.get(), &store, [this] { return m_mounts; });
        // Attached before the first rows arrive, so that it checks the signals of their insertion
        // too and reports a breach as a failure of this test.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        load(*s, model);
        QCOMPARE(model.mediaSpaceCount(), 5);
        QCOMPARE(model.rowCount(), 3); // the SMB, S3 and generic S3 groups
        const QModelIndex news = model.indexOf(model.root(), record(m_spaces.at(0).toMap()).uuid());
        QVERIFY(news.isValid());
        QCOMPARE(news.sibling(news.row(), 1).data().toString(), QStringLiteral("<i>96% full</i>"));
        const QModelIndex sport = model.indexOf(model.root(), record(m_spaces.at(1).toMap()).uuid());
        // At 95% there is no state at all: the cell gives an invalid value, not an empty string.
        QVERIFY(!sport.sibling(sport.row(), 1).data().isValid());
        const QModelIndex bucket = model.indexOf(model.root(), record(m_spaces.at(2).toMap()).uuid());
        const QString tip = bucket.data(Qt::ToolTipRole).toString();
        QVERIFY2(tip.contains(QStringLiteral("&lt;b&gt;raw&lt;/b&gt; &amp; cooked")), qPrintable(tip));
        // The bucket line comes first, with the region's display name; a bucket name is no markup.
        QVERIFY2(tip.startsWith(QStringLiteral("<qt><qt>Bucket: clips&lt;1&gt; (Ireland)</qt>")), qPrintable(tip));
        const QModelIndex wasabi = model.indexOf(model.root(), record(m_spaces.at(3).toMap()).uuid());
        // The region of a generic S3 space is shown as it was sent, whereas "eu-west-1" of the S3
        // space above became "Ireland".
        QVERIFY2(wasabi.data(Qt::ToolTipRole).toString().contains(QStringLiteral("Bucket: rushes (eu-central-1)")),
                 qPrintable(wasabi.data(Qt::ToolTipRole).toString()));
        // A region alone makes no bucket line.
        const QModelIndex empty = model.indexOf(model.root(), record(m_spaces.at(4).toMap()).uuid());
        QVERIFY(!empty.data(Qt::ToolTipRole).toString().contains(QStringLiteral("Bucket")));

        // The status lists hold names of spaces, not uuids, and take effect at the next update().
        model.scanning = QStringList{QStringLiteral("News")};
        model.update();
        // The index was taken before this update(), so the test also counts on update() keeping
        // the rows it has rather than building them anew.
        QVERIFY(news.sibling(news.row(), 1).data().toString().contains(QStringLiteral("scanning")));

        model.setGrouped(false);
        QCOMPARE(model.rowCount(), 5);

        FilteredMediaSpacesModel filter;
        filter.setSourceModel(&model);
        // Grouping is switched back on with the filter already attached, so the filter has to
        // follow the change of its source from five flat rows to three groups.
        model.setGrouped(true);
        // The part before the colon picks the kind and the part after it the name: the SMB group
        // is left with "News" alone, "Sport" and both S3 groups are gone. "new" matches despite
        // the capital N.
        filter.setFilter(QStringLiteral("smb:new"), true, true);
        QCOMPARE(filter.rowCount(), 1);
        QCOMPARE(filter.rowCount(filter.index(0, 0)), 1);
        // Text with two colons is not taken as a kind and a name that match nothing: all three
        // groups stay.
        filter.setFilter(QStringLiteral("a:b:c"), true, true);
        QCOMPARE(filter.rowCount(), 3);
    }

    // The servers' lists of spaces being scanned or given proxies may be long:
    // 200,000 names over 1,000 spaces were searched once per space and list
    // (seconds on the window's thread); each space's state is looked up.
    void longStatusListsAreLookedUp()
    {
        const int spaces = 1000;
        const auto name = [](int id) { return QStringLiteral("Space%1").arg(id, 8, 10, QLatin1Char('0')); };
        m_spaces.clear();
        // The uuid is given here because space() pads to two digits only; twelve digits keep it
        // valid for all 1,000 ids.
        for (int id = 1; id <= spaces; ++id)
            m_spaces << space(
                id, name(id), "smb",
                {{"uuid", QStringLiteral("0f0e0d0c-0b0a-4900-8000-%1").arg(id, 12, 10, QLatin1Char('0'))}});
        auto s = server();
        Storage::MediaSpaceStore store;
        MediaSpacesModel model(nullptr, s.get(), &store, [this] { return m_mounts; });
        load(*s, model);
        QCOMPARE(model.mediaSpaceCount(), spaces);
        // Names of the spaces' length that none of them has, and one space's own.
        QStringList others;
        for (int i = 0; i < 200000; ++i)
            others << QStringLiteral("Other%1").arg(i, 8, 10, QLatin1Char('0'));
        // The one name that matches stands last in each list, so a search from the front would
        // pass all the others: 1,000 spaces x 4 lists x 200,000 names make the 8e8 comparisons.
        model.queuedForScan = others + QStringList{name(7)};
        model.scanning = others + QStringList{name(8)};
        model.queuedForProxies = others + QStringList{name(7)};
        model.creatingProxies = others + QStringList{name(9)};
        // The thread's processor time: the wall clock also counts a busy
        // machine's other work.
        const TestSupport::ThreadCpuTimer clock;
        model.update();
        const qint64 took = clock.elapsed();
        qInfo() << "the update took" << took << "ms of processor time";
        // A search per space and list costs seconds (8e8 name comparisons).
        QVERIFY2(took < 3000, qPrintable(QString::number(took)));
        // Ids start at 1 and the list at 0, so space 7 is entry 6.
        const auto state = [&](int id) {
            const QModelIndex index = model.indexOf(model.root(), record(m_spaces.at(id - 1).toMap()).uuid());
            return index.sibling(index.row(), 1).data().toString();
        };
        // Space 7 is in two lists, and both states are joined in one text, the scan before the
        // proxies.
        QCOMPARE(state(7), QStringLiteral("<i>queued for scan, queued for proxy creation</i>"));
        QCOMPARE(state(8), QStringLiteral("<i>scanning</i>"));
        QCOMPARE(state(9), QStringLiteral("<i>creating proxies</i>"));
        QCOMPARE(state(10), QString());
    }

    // A failed fetch is shown as such, not as a panel without media spaces.
    void panelShowsTheFailure()
    {
        // Set before the model exists, so that no request can be answered with the spaces.
        m_down->storeRelease(1);
        auto s = server();
        Storage::MediaSpaceStore store;
        auto *model = new MediaSpacesModel(nullptr, s.get(), &store, [this] { return m_mounts; });
        QSignalSpy changed(s.get(), &Storage::Server::mediaSpacesChanged);
        // Declared after the server and the store, so the panel is destroyed while both still
        // exist.
        MediaSpaceBrowser panel(nullptr, model);
        panel.show();
        QVERIFY(changed.wait(10000));
        // Polled, since the panel may write its text only after the server's signal.
        QTRY_VERIFY(panel.stateText().contains(QStringLiteral("could not be fetched")));
        QVERIFY(panel.stateText().contains(QStringLiteral("503")));
        QVERIFY(!panel.findChild<QTreeView *>("treeView")->isVisible());
    }

    void panelShowsTheSpaces()
    {
        auto s = server();
        Storage::MediaSpaceStore store;
        auto *model = new MediaSpacesModel(nullptr, s.get(), &store, [this] { return m_mounts; });
        MediaSpaceBrowser panel(nullptr, model);
        panel.show();
        QTRY_VERIFY_WITH_TIMEOUT(model->isEnabled(), 10000);
        QVERIFY(panel.stateText().isEmpty());
        QTreeView *tree = panel.findChild<QTreeView *>("treeView");
        QVERIFY(tree->isVisible());
        // The tree shows the groups as its top rows: SMB, S3 and generic S3.
        QCOMPARE(tree->model()->rowCount(), 3);
    }
    // A space's context menu offers the automation service's media-space
    // templates; choosing one triggers it for that space.
    void automationSubmenu()
    {
        HttpStandIn automation;
        QVERIFY(automation.start());
        const QByteArray templates("/automation/templates/external");
        // The path has the template's id without braces, while the list below gives it with them.
        // The request is found at the end only if the id was converted.
        const QByteArray trigger("/automation/templates/external/7e000000-0000-4000-8000-000000000003/trigger");
        automation.addRoute("GET", "/version", {HttpStandIn::json(QVariantList{1})});
        automation.addRoute(
            "GET", templates,
            {HttpStandIn::json(QVariantList{QVariantMap{
                {"name", "Archive space"},
                {"id", "{7e000000-0000-4000-8000-000000000003}"},
                {"trigger", QVariantMap{{"properties", QVariantList{QVariantMap{
                                                           {"key", "trigger_on"}, {"value", QStringList{"media_spaces"}}}}}}}}})});
        automation.addRoute("PUT", trigger, {HttpStandIn::json(QUuid::createUuid().toString())});
        // Port and host are set before the service is enabled, as it has to be available right
        // after that, with no wait in between.
        SimpleAutomationService::instance()->setServicePort(automation.port(), 0);
        ServiceMonitor::instance()->setStaticHost(ServiceKind::Automation, QHostAddress(QHostAddress::LocalHost));
        ServiceMonitor::instance()->publishStaticHosts();
        SimpleAutomationService::instance()->setEnabled(true);
        QVERIFY(SimpleAutomationService::instance()->isAvailable());

        auto s = server();
        Storage::MediaSpaceStore store;
        auto *model = new MediaSpacesModel(nullptr, s.get(), &store, [this] { return m_mounts; });
        MediaSpaceBrowser panel(nullptr, model);
        panel.show();
        QTRY_VERIFY_WITH_TIMEOUT(model->isEnabled(), 10000);
        QTreeView *tree = panel.findChild<QTreeView *>("treeView");
        // A row under a collapsed group has no rectangle, and the menu is asked for at the centre
        // of the row of "News".
        tree->expandAll();
        // Searches the groups' children too and stops at the first hit; value(0) turns an empty
        // result into an invalid index.
        const QModelIndex news = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, "News", 1,
                                                      Qt::MatchRecursive).value(0);
        QVERIFY(news.isValid());
        emit tree->clicked(news);

        QStringList top;
        QStringList offered;
        // Armed before the menu is asked for, because the emit below is expected to return only
        // when the menu has closed: the texts are compared right after it. The timer fires while
        // the menu is open.
        QTimer::singleShot(50, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // Without a menu both lists stay empty and the comparisons below fail.
            if (!menu)
                return;
            for (QAction *action : menu->actions()) {
                top << action->text();
                if (action->menu()) {
                    for (QAction *sub : action->menu()->actions())
                        offered << sub->text();
                    // Triggered only after the submenu's texts have been noted.
                    if (!action->menu()->actions().isEmpty())
                        action->menu()->actions().first()->trigger();
                }
            }
            menu->close();
        });
        emit tree->customContextMenuRequested(tree->visualRect(news).center());
        QCOMPARE(top, (QStringList{"Copy Name", "Automation..."}));
        QCOMPARE(offered, QStringList{"Archive space"});
        // The request leaves after the menu has closed, so it is waited for; it must be exactly
        // one.
        QTRY_COMPARE(automation.requests("PUT", trigger).size(), 1);
        // The service is a singleton that outlives this test, so it is switched off again.
        SimpleAutomationService::instance()->setEnabled(false);
    }
};

QTEST_MAIN(TestMediaSpaces)
#include "tst_mediaspaces.moc"
