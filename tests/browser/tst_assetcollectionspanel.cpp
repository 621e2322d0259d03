// The collections panel against the throwaway MariaDB (the collection tables)
// and the RabbitMQ node (the "asset:collection:" messages, read on a queue of
// their own); the files behind the members come from the HTTP stand-in.

#include "assets/assetregister.h"
#include "assets/assetsfixture.h"
#include "assets/file.h"
#include "support/windowwait.h"
#include "browser/assetcollectionspanel.h"
#include "browser/assetcollectionspanel_p.h"
#include "browser/assetview.h"
#include "data/userdata.h"
#include "database/databasetest.h"
#include "services/messages/systemmessagehandler.h"
#include "services/messages/systemmessagehandlerinterface.h"
#include "support/eventloopgap.h"
#include "support/rabbitmqnode.h"

#include "support/xvfbdisplay.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QtTest>

using AssetCollections::AssetRemoveButton;
using AssetCollections::ClickableLabel;
using AssetCollections::Panel;
using TestSupport::HttpStandIn;
using TestSupport::MariaDbServer;
using TestSupport::RabbitMqNode;

namespace {

class Receiver : public SystemMessageHandlerInterface
{
public:
    bool handleMessage(const QString &key, const QVariant &value) override
    {
        if (key.startsWith(QLatin1String("asset:collection:")) || key == QLatin1String("test:marker")) {
            keys << key;
            values << value;
        }
        return true;
    }
    using SystemMessageHandlerInterface::handleMessage;
    QStringList keys;
    QVariantList values;
};

Kelm::FileLocationData fileRecord(int id)
{
    Kelm::FileData data;
    data.setFileID(id);
    data.asset().setAssetID(id + 3000);
    Kelm::FileLocationData record(data);
    record.locations() << Kelm::LocationData(id, 500 + id, QStringLiteral("News"), QUuid(), QString(),
                                             QStringLiteral("interview/cam %1.mov").arg(id), false, QDateTime(), QVariant());
    record.clearModified();
    record.fileData().clearModified();
    return record;
}

//! The member asset ids of the collection as stored, in stored order.
QList<int> storedMembers(int collectionId)
{
    QList<int> ids;
    const QString listed = MariaDbServer::scalar(QStringLiteral("SELECT GROUP_CONCAT(linked_asset_id ORDER BY "
                                                                "linked_asset_id) FROM quillmere.asset_collection_links "
                                                                "WHERE linked_collection_id = %1")
                                                     .arg(collectionId))
                               .toString();
    for (const QString &id : listed.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids << id.toInt();
    return ids;
}

AssetRemoveButton *removeButtonFor(const Panel &panel, int assetId)
{
    for (AssetRemoveButton *button : panel.findChildren<AssetRemoveButton *>()) {
        if (button->assetId() == assetId)
            return button;
    }
    return nullptr;
}

//! Clicks the remove button of \a assetId; false when the panel shows none.
bool clickRemove(const Panel &panel, int assetId)
{
    AssetRemoveButton *button = removeButtonFor(panel, assetId);
    if (!button)
        return false;
    button->click();
    return true;
}

} // namespace

class TestAssetCollectionsPanel : public QObject
{
    Q_OBJECT

    AssetsFixture m_fixture;
    std::unique_ptr<SystemMessageHandler> m_listener;
    Receiver m_receiver;

    //! Collection 1 holds the members given (asset ids, files), in that order.
    void storeCollection(const QString &name, const QList<int> &assetIds)
    {
        QStringList statements{QStringLiteral("INSERT INTO quillmere.asset_collections (collection_id, collection_uuid, "
                                              "name) VALUES (1, '{0000000a-0000-0000-0000-000000000001}', '%1')")
                                   .arg(name)};
        for (int assetId : assetIds)
            statements << QStringLiteral("INSERT INTO quillmere.asset_collection_links VALUES (1, %1, 1, 'file %1')")
                              .arg(assetId);
        QVERIFY(MariaDbServer::exec(statements));
    }

    //! Waits for the marker sent after the panel's message: whatever the panel
    //! sent is in by then.
    void drainMessages()
    {
        SystemMessageHandler::systemMessages()->sendMessage(SystemMessage(QStringLiteral("test:marker"), 1));
        QTRY_VERIFY_WITH_TIMEOUT(m_receiver.keys.contains(QStringLiteral("test:marker")), 10000);
    }

    //! The statements the server ran while \a action ran, the probes' own left out.
    template<typename Action>
    static qint64 statementsSince(Action action)
    {
        const auto questions = [] {
            return MariaDbServer::scalar(QStringLiteral("SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS "
                                                        "WHERE VARIABLE_NAME = 'QUESTIONS'"))
                .toLongLong();
        };
        const qint64 probe = questions();
        const qint64 before = questions();
        const qint64 idle = before - probe;
        action();
        return questions() - before - idle;
    }

    //! The panel shows what it read: the database is asked on a worker.
    static bool read(const Panel &panel)
    {
        return QTest::qWaitFor([&panel] { return !panel.isReading(); }, 30000);
    }

    Kelm::AssetPtr currentAsset() { return Kelm::AssetPtr(Kelm::File::get(1, Kelm::Clip::Synchronous).data()); }

private slots:
    void initTestCase()
    {
        QVERIFY(DatabaseTest::connectToServer());
        QString why;
        QVERIFY2(RabbitMqNode::load(QStringLiteral(KELM_RABBITMQ_STATE), &why), qPrintable(why));
        QVERIFY(m_fixture.start());
        m_fixture.server.addRoute("GET", "/files/*", [](const TestSupport::HttpStandInRequest &request) {
            return HttpStandIn::qvariant(fileRecord(request.target.mid(int(qstrlen("/files/"))).toInt()).toJSON());
        });
        const Util::Credentials broker(RabbitMqNode::user(), RabbitMqNode::password());
        SystemMessageHandler *sender = SystemMessageHandler::systemMessages();
        sender->setTiming({20, 2000, 100});
        sender->setCredentials(broker);
        sender->setProviders({RabbitMqNode::host()}, RabbitMqNode::port());
        m_listener = std::make_unique<SystemMessageHandler>(QStringLiteral("kelm_system_messages"));
        m_listener->setTiming({20, 2000, 100});
        m_listener->setCredentials(broker);
        m_listener->registerHandler(&m_receiver);
        m_listener->setProviders({RabbitMqNode::host()}, RabbitMqNode::port());
        QTRY_VERIFY_WITH_TIMEOUT(m_listener->isSubscribed() && sender->isSubscribed(), 20000);
    }

    void cleanupTestCase()
    {
        if (m_listener)
            m_listener->unregisterHandler(&m_receiver);
        m_listener.reset();
    }

    void init()
    {
        QVERIFY(DatabaseTest::resetServer());
        QStringList files;
        for (int id = 1; id <= 4; ++id)
            files << QStringLiteral("INSERT INTO quillmere.files (file_id, asset_id, hash) VALUES (%1, %2, 'h%1')")
                         .arg(id)
                         .arg(id + 3000);
        QVERIFY(MariaDbServer::exec(files));
        m_receiver.keys.clear();
        m_receiver.values.clear();
        AssetView::setFeatureCheck([](int) { return true; });
    }

    void cleanup() { AssetView::setFeatureCheck(nullptr); }

    void anAssetInNoCollectionHidesTheFrame()
    {
        Panel panel;
        panel.show();
        panel.setAsset(currentAsset());
        QVERIFY(!panel.frame()->isVisible());
        // A collection with only the current asset: a block with its header, no rows.
        storeCollection(QStringLiteral("Alone"), {3001});
        panel.refresh();
        QVERIFY(read(panel));
        QVERIFY(panel.frame()->isVisible());
        QCOMPARE(panel.findChildren<ClickableLabel *>().size(), 0);
        QCOMPARE(panel.frame()->findChild<QLabel *>(QStringLiteral("group_header"))->text(), QStringLiteral("Alone"));
    }

    void removingAMember_data()
    {
        QTest::addColumn<QList<int>>("members");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QList<int>>("left");
        QTest::newRow("three: written back") << QList<int>{3001, 3002, 3003} << "asset:collection:updated"
                                             << QList<int>{3001, 3003};
        QTest::newRow("two: deleted") << QList<int>{3001, 3002} << "asset:collection:deleted" << QList<int>{};
    }

    void removingAMember()
    {
        QFETCH(QList<int>, members);
        QFETCH(QList<int>, left);
        storeCollection(QStringLiteral("Shoot"), members);
        Panel panel;
        panel.show();
        panel.setAsset(currentAsset());
        QVERIFY(read(panel));
        QCOMPARE(panel.findChildren<AssetRemoveButton *>().size(), members.size() - 1);
        QVERIFY2(clickRemove(panel, 3002), "no remove button for member 3002");
        QTRY_VERIFY(!removeButtonFor(panel, 3002));
        QCOMPARE(storedMembers(1), left);
        QCOMPARE(MariaDbServer::scalar(QStringLiteral("SELECT COUNT(*) FROM quillmere.asset_collections")).toInt(),
                 left.isEmpty() ? 0 : 1);
        drainMessages();
        QFETCH(QString, key);
        QCOMPARE(m_receiver.keys.count(key), 1);
        const QVariantMap value = m_receiver.values.at(m_receiver.keys.indexOf(key)).toMap();
        QCOMPARE(value.value("asset_collection_id").toInt(), 1);
        QCOMPARE(value.value("asset_collection_uuid").toString(), QStringLiteral("0000000a-0000-0000-0000-000000000001"));
        QCOMPARE(value.value("name").toString(), QStringLiteral("Shoot"));
        QList<int> listed;
        for (const QVariant &id : value.value("members").toList())
            listed << id.toInt();
        QCOMPARE(listed, left);
        QCOMPARE(panel.frame()->isVisible(), !left.isEmpty());
    }

    void aCollectionChangedByAnotherClientIsNotOverwritten()
    {
        storeCollection(QStringLiteral("Shoot"), {3001, 3002, 3003, 3004});
        Panel first;
        Panel second;
        first.setAsset(currentAsset());
        second.setAsset(currentAsset());
        QVERIFY(read(first) && read(second));
        // The second client takes 3004 out while the first still shows it.
        QVERIFY2(clickRemove(second, 3004), "no remove button for member 3004");
        QTRY_COMPARE(storedMembers(1), (QList<int>{3001, 3002, 3003}));
        QVERIFY2(clickRemove(first, 3002), "no remove button for member 3002");
        // Refused: what the first client shows is out of date. It shows the
        // collection as it is now instead, and nothing more goes out.
        QTRY_VERIFY(!removeButtonFor(first, 3004));
        QVERIFY(read(first));
        QCOMPARE(storedMembers(1), (QList<int>{3001, 3002, 3003}));
        drainMessages();
        QCOMPARE(m_receiver.keys.count(QStringLiteral("asset:collection:updated")), 1);
        // Now up to date, the same click goes through.
        QVERIFY2(clickRemove(first, 3002), "no remove button for member 3002");
        QTRY_COMPARE(storedMembers(1), (QList<int>{3001, 3003}));
    }

    void aMemberAnotherViewHoldsUnloadedIsShown()
    {
        // Another view (a browser, a second panel) made the member's file and has
        // not loaded it yet, or is loading it now: the panel still shows the member.
        storeCollection(QStringLiteral("Shoot"), {3001, 3002, 3004});
        bool created = false;
        const Kelm::FilePtr held = Kelm::AssetRegister::instance()->findOrCreateFile(4, created);
        QVERIFY(created && !held->isValid());
        Panel panel;
        panel.setAsset(currentAsset());
        QVERIFY(read(panel));
        QVERIFY2(removeButtonFor(panel, 3004), "no row for member 3004");
        QVERIFY(removeButtonFor(panel, 3002));
        QVERIFY(held->isValid());
    }

    void removeButtonsNeedTheRightToWrite_data()
    {
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<int>("features");
        QTest::addColumn<int>("buttons");
        QTest::newRow("writer") << false << int(Kelm::MetaDataWritesFeature) << 2;
        QTest::newRow("no right") << false << int(Kelm::UpdateAllMetaDataFeature) << 0;
        QTest::newRow("read-only panel") << true << int(Kelm::MetaDataWritesFeature) << 0;
    }

    void removeButtonsNeedTheRightToWrite()
    {
        QFETCH(bool, readOnly);
        QFETCH(int, features);
        AssetView::setFeatureCheck([features](int wanted) { return (features & wanted) == wanted; });
        storeCollection(QString(), {3001, 3002, 3003});
        Panel panel(nullptr, readOnly);
        panel.setAsset(currentAsset());
        QVERIFY(read(panel));
        QTEST(panel.findChildren<AssetRemoveButton *>().size(), "buttons");
        // Each state has its own picture (no fall-back glyph).
        for (const AssetRemoveButton *button : panel.findChildren<AssetRemoveButton *>()) {
            const QImage image = button->image().toImage();
            QVERIFY(!image.isNull() && !button->hoverImage().isNull() && !button->pressedImage().isNull());
            QVERIFY(image != button->hoverImage().toImage() && image != button->pressedImage().toImage());
        }
        // No name: no header.
        QVERIFY(!panel.frame()->findChild<QLabel *>(QStringLiteral("group_header")));
    }

    void readsOncePerAssetAndChangeThatMatters()
    {
        storeCollection(QStringLiteral("Shoot"), {3001, 3002, 3003});
        const Kelm::AssetPtr asset = currentAsset();
        Panel panel;
        panel.show();
        const qint64 first = statementsSince([&] {
            panel.setAsset(asset);
            QVERIFY(read(panel));
        });
        QVERIFY(first > 0);
        QCOMPARE(panel.findChildren<ClickableLabel *>().size(), 4);
        // Edits, pictures and status of the asset itself leave its collections as they are.
        QCOMPARE(statementsSince([&] {
                     for (Kelm::Field field : {Kelm::CommentField, Kelm::ThumbnailField, Kelm::CustomField})
                         asset->notifyValueChanged(field);
                     QCoreApplication::processEvents();
                     QVERIFY(!panel.isReading());
                 }),
                 qint64(0));
        QCOMPARE(panel.findChildren<ClickableLabel *>().size(), 4);
        // An asset that stops being valid is shown as none, without asking the database.
        QCOMPARE(statementsSince([&] { asset->invalidate(); }), qint64(0));
        QVERIFY(!panel.frame()->isVisible());
        QVERIFY(panel.findChildren<ClickableLabel *>().isEmpty());
        // Valid again: read once more.
        const qint64 again = statementsSince([&] {
            asset->generate();
            QVERIFY(read(panel));
        });
        QVERIFY(again > 0 && again <= first);
        QVERIFY(panel.frame()->isVisible());
        QCOMPARE(panel.findChildren<ClickableLabel *>().size(), 4);
    }

    void onlyALeftClickOpensAMember()
    {
        storeCollection(QStringLiteral("Shoot"), {3001, 3002});
        Panel panel;
        panel.show();
        panel.setAsset(currentAsset());
        QVERIFY(read(panel));
        QList<AssetEntry> activated;
        connect(&panel, &Panel::assetActivated, this, [&activated](const AssetEntry &entry) { activated << entry; });
        ClickableLabel *label = panel.findChildren<ClickableLabel *>().value(1);
        QVERIFY(label);
        QTest::mouseClick(label, Qt::RightButton);
        QCOMPARE(activated.size(), 0);
        QTest::mouseClick(label, Qt::LeftButton);
        QCOMPARE(activated.size(), 1);
        QCOMPARE(activated.first().file()->id(), 2);
    }

    // A read that fails is said to have failed: it is not shown as an asset in
    // no collection (the frame hidden), which would tell the user there is none.
    void aFailedReadIsNotShownAsNoCollection()
    {
        storeCollection(QStringLiteral("Shoot"), {3001, 3002});
        Panel panel;
        panel.show();
        panel.setAsset(currentAsset());
        QVERIFY(read(panel));
        QCOMPARE(panel.findChildren<ClickableLabel *>().size(), 2);
        // The links table gone: a statement error that no retry cures.
        QVERIFY(MariaDbServer::exec({QStringLiteral("RENAME TABLE quillmere.asset_collection_links TO "
                                                    "quillmere.asset_collection_links_away")}));
        const auto back = qScopeGuard([] {
            MariaDbServer::exec({QStringLiteral("RENAME TABLE quillmere.asset_collection_links_away TO "
                                                "quillmere.asset_collection_links")});
        });
        panel.refresh();
        QVERIFY(read(panel));
        QVERIFY(panel.frame()->isVisible());
        const QLabel *failed = panel.frame()->findChild<QLabel *>(QStringLiteral("collections_error"));
        QVERIFY(failed);
        QTRY_VERIFY(failed->isVisible());
        QVERIFY(failed->text().contains(QStringLiteral("could not be read")));
        QVERIFY(panel.findChildren<ClickableLabel *>().isEmpty());
        // Readable again: the collection is shown as before.
        QVERIFY(MariaDbServer::exec({QStringLiteral("RENAME TABLE quillmere.asset_collection_links_away TO "
                                                    "quillmere.asset_collection_links")}));
        panel.refresh();
        QVERIFY(read(panel));
        QVERIFY(!panel.frame()->findChild<QLabel *>(QStringLiteral("collections_error")));
        QCOMPARE(panel.findChildren<ClickableLabel *>().size(), 2);
    }

    // The collections are read, and a member taken out, while the database
    // server's process is stopped (it takes the statements and answers nothing
    // until it goes on): the window goes on meanwhile, and the answers are shown
    // once the server answers.
    void aStoppedServerDoesNotHoldTheWindow()
    {
        storeCollection(QStringLiteral("Shoot"), {3001, 3002, 3003});
        Panel panel;
        panel.show();
        panel.setAsset(currentAsset());
        QVERIFY(read(panel));
        QCOMPARE(panel.findChildren<ClickableLabel *>().size(), 4);
        QVERIFY(MariaDbServer::freeze());
        const auto thaw = qScopeGuard([] { MariaDbServer::thaw(); });
        TestSupport::EventLoopGap gap;
        QVERIFY2(clickRemove(panel, 3002), "no remove button for member 3002");
        panel.refresh();
        // The server stays stopped for longer than the window may stand still, and
        // less than the connect time-out (3 s): a connection made meanwhile waits.
        QTest::qWait(int(TestSupport::guiStallLimitMs) + 500);
        const qint64 stood = gap.longest();
        qInfo() << "longest stand-still of the window while the server was stopped:" << stood << "ms";
        QVERIFY(MariaDbServer::thaw());
        QTRY_VERIFY_WITH_TIMEOUT(!removeButtonFor(panel, 3002) && !panel.isReading(), 60000);
        QCOMPARE(storedMembers(1), (QList<int>{3001, 3003}));
        QCOMPARE(panel.findChildren<ClickableLabel *>().size(), 2);
        QVERIFY2(stood < TestSupport::guiStallLimitMs,
                 qPrintable(QStringLiteral("the window stood still %1 ms").arg(stood)));
    }

    // The files behind the members come from a metadata service that is slow
    // to answer: the window goes on meanwhile, and the members are shown once
    // their files are in.
    void aSlowMetadataServiceDoesNotHoldTheWindow()
    {
        QVERIFY(MariaDbServer::exec({QStringLiteral("INSERT INTO quillmere.files (file_id, asset_id, hash) VALUES "
                                                    "(5, 3005, 'h5'), (6, 3006, 'h6')")}));
        storeCollection(QStringLiteral("Slow"), {3001, 3005, 3006});
        const Kelm::AssetPtr asset = currentAsset();
        // Files 5 and 6 (asked for by no other case) wait for the gate; the
        // bound only ends the wait of a window that holds it.
        const auto gate = std::make_shared<QSemaphore>();
        m_fixture.server.addRoute("GET", "/files/*", [gate](const TestSupport::HttpStandInRequest &request) {
            const int id = request.target.mid(int(qstrlen("/files/"))).toInt();
            if (id >= 5)
                gate->tryAcquire(1, 15000);
            return HttpStandIn::qvariant(fileRecord(id).toJSON());
        });
        const auto open = qScopeGuard([this, gate] {
            gate->release(100);
            m_fixture.server.addRoute("GET", "/files/*", [](const TestSupport::HttpStandInRequest &request) {
                return HttpStandIn::qvariant(fileRecord(request.target.mid(int(qstrlen("/files/"))).toInt()).toJSON());
            });
        });
        Panel panel;
        panel.show();
        TestSupport::EventLoopGap gap;
        panel.setAsset(asset);
        QTRY_VERIFY_WITH_TIMEOUT(!m_fixture.server.requests("GET", "/files/5").isEmpty()
                                     || !m_fixture.server.requests("GET", "/files/6").isEmpty(),
                                 30000);
        // The service holds the answer for longer than the window may stand still.
        QTest::qWait(int(TestSupport::guiStallLimitMs) + 500);
        const qint64 stood = gap.longest();
        qInfo() << "longest stand-still of the window while the service held the files:" << stood << "ms";
        gate->release(100);
        QVERIFY(read(panel));
        QCOMPARE(panel.findChildren<ClickableLabel *>().size(), 4);
        QVERIFY2(stood < TestSupport::guiStallLimitMs,
                 qPrintable(QStringLiteral("the window stood still %1 ms").arg(stood)));
    }

    void picture()
    {
        storeCollection(QStringLiteral("Interview, two angles"), {3001, 3002, 3003, 3004});
        Panel panel;
        panel.resize(360, 320);
        panel.setAsset(currentAsset());
        QVERIFY(read(panel));
        panel.show();
        QVERIFY(TestSupport::exposed(&panel));
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath("../../test-artefacts");
        QVERIFY(QDir().mkpath(folder) && panel.grab().save(QDir(folder).filePath("asset-collections-panel.png")));
    }
};

// The picture is taken as a user sees it: on a real (private) X display.
int main(int argc, char **argv)
{
    return TestSupport::runOnDisplay<TestAssetCollectionsPanel>(argc, argv);
}
#include "tst_assetcollectionspanel.moc"
