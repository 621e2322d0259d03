// Two clients' markers tables on one metadata service stand-in, hearing the
// service's announcements through the real RabbitMQ node. The service is
// reached through a TCP relay that falls silent while markers are added, edited
// and deleted on both sides (a dead route: requests time out and are tried
// again); afterwards the service and both tables agree, with one stored record
// per marker.

#include "markersfixture.h"

#include "markers/markersmessagehandler.h"
#include "markers/markersmodel.h"
#include "markers/sequencemarkers.h"
#include "services/messages/systemmessage.h"
#include "services/messages/systemmessagehandler.h"
#include "support/messagelog.h"
#include "support/rabbitmqnode.h"
#include "support/tcpproxy.h"
#include "util/credentials.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using Markers::MarkerListEntry;
using Markers::MarkersModel;
using TestSupport::RabbitMqNode;

namespace {

void settle(const MarkersModel &model)
{
    QTRY_VERIFY_WITH_TIMEOUT(!model.sequenceMarkers()->hasPendingRequests(), 20000);
}

QStringList comments(const MarkersModel &model)
{
    QStringList texts;
    for (int row = 0; row < model.rowCount(); ++row)
        texts << model.index(row, MarkersModel::CommentColumn).data().toString();
    texts.sort();
    return texts;
}

void configure(SystemMessageHandler *handler)
{
    handler->setTiming({ 20, 2000, 100 });
    handler->setCredentials(Util::Credentials(RabbitMqNode::user(), RabbitMqNode::password()));
    handler->setProviders({ RabbitMqNode::host() }, RabbitMqNode::port());
}

} // namespace

class TestMarkersBroker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(RabbitMqNode::load(QStringLiteral(KELM_RABBITMQ_STATE), &why), qPrintable(why));
        setUpMarkerClient();
        QVERIFY(m_store.start());
        QVERIFY(m_relay.listen(QHostAddress::LocalHost, 0, QHostAddress::LocalHost, m_store.server.port()));
        KelmAPI::instance()->pointAt(QHostAddress(QHostAddress::LocalHost), m_relay.port(), 0);
        // A silent route is noticed after a second, not the minute of the default.
        KelmAPI::instance()->setTimeout(1);
        configure(SystemMessageHandler::systemMessages());
        configure(&m_service);
        m_listener.reset(new MarkersMessageHandler);
        QTRY_VERIFY_WITH_TIMEOUT(SystemMessageHandler::systemMessages()->isSubscribed(), 20000);
    }

    void cleanupTestCase()
    {
        m_listener.reset();
    }

    void changesReachTheOtherClientAcrossACut()
    {
        MarkersModel a;
        MarkersModel b;
        a.setSequence(twoEntrySequence());
        b.setSequence(twoEntrySequence());
        settle(a);
        settle(b);

        // B adds and A sees it through the broker; A's own echo adds nothing.
        const int fromB = b.addEntry(MarkerListEntry(seqTime(30), QStringLiteral("from b"), QColor(Qt::red)), -1);
        settle(b);
        announce();
        QTRY_COMPARE_WITH_TIMEOUT(a.rowCount(), 1, 10000);
        QCOMPARE(comments(a), QStringList{ "from b" });
        QCOMPARE(b.rowCount(), 1);

        // The route falls silent while both sides change markers.
        TestSupport::MessageLog log;
        m_relay.setForwarding(false);
        const int fromA = a.addEntry(MarkerListEntry(seqTime(70), QStringLiteral("from a"), QColor(Qt::blue)), -1);
        const int gone = a.addEntry(MarkerListEntry(seqTime(80), QStringLiteral("gone"), QColor(Qt::blue)), -1);
        QVERIFY(b.setData(b.indexForId(fromB, MarkersModel::CommentColumn), QStringLiteral("edited by b"),
                          Qt::EditRole));
        b.sequenceMarkers()->writeChanges();
        QVERIFY(a.removeEntry(gone));
        // Requests time out against the dead route, and the client tries each
        // again after its pause, as in the product.
        QTRY_VERIFY_WITH_TIMEOUT(log.debugs().filter(QRegularExpression("doPost\\(\\) retrying 1")).size() >= 1
                                     && log.debugs().filter(QRegularExpression("doPut\\(\\) retrying 1")).size() >= 1,
                                 20000);
        QVERIFY(a.sequenceMarkers()->hasPendingRequests());
        QVERIFY(b.sequenceMarkers()->hasPendingRequests());
        m_relay.dropConnections();
        m_relay.setForwarding(true);
        settle(a);
        settle(b);
        announce();

        // Service and both tables agree; each marker is stored once.
        QStringList stored;
        for (const QVariantMap &record : m_store.markers())
            stored << record.value("comment").toString();
        stored.sort();
        QCOMPARE(stored, (QStringList{ "edited by b", "from a" }));
        QTRY_COMPARE_WITH_TIMEOUT(comments(a), stored, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(comments(b), stored, 10000);
        QVERIFY(a.indexForId(fromA, 0).isValid());
        QSet<QString> uuids;
        for (const auto &request : m_store.server.requests()) {
            if (request.method == "POST")
                uuids.insert(QJsonDocument::fromJson(request.body).object().value("sequence_marker_uuid").toString());
        }
        // Three markers were created (one deleted since); repeats carried the same key.
        QCOMPARE(uuids.size(), 3);
    }

private:
    //! The service's announcements, published on the node as the servers do.
    void announce()
    {
        for (const auto &message : m_store.takeAnnouncements())
            m_service.post(SystemMessage(message.first, message.second));
    }

    LogStore m_store;
    TestSupport::TcpProxy m_relay;
    SystemMessageHandler m_service{ QStringLiteral("kelm_system_messages") };
    QScopedPointer<MarkersMessageHandler> m_listener;
};

QTEST_MAIN(TestMarkersBroker)
#include "tst_markersbroker.moc"
