// The ingest server list hears the capture messages that another client
// publishes on the real RabbitMQ node: the clips being captured reach the asset
// register, "captures:changed" announces that the recording jobs changed, and a
// broken message changes nothing.

#include "support/messagelog.h"
#include "support/rabbitmqnode.h"
#include "support/rabbitmqservices.h"

#include "ingest/servers.h"
#include "services/messages/systemmessage.h"
#include "services/messages/systemmessagehandler.h"
#include "util/credentials.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using Ingest::Servers;
using TestSupport::RabbitMqNode;

namespace {

// Builds one entry of the list handed to the publisher script. The system message is serialised
// first and stored as a string, so its JSON sits escaped inside the outer JSON and not as a nested
// object.
QJsonObject message(const QString &key, const QVariant &value)
{
    const QByteArray body = SystemMessage(key, value, QStringLiteral("another-client")).toJSON();
    return QJsonObject{ { QStringLiteral("body"), QString::fromUtf8(body) },
                        { QStringLiteral("content_type"), QStringLiteral("application/json") } };
}

} // namespace

// Qt Test runs initTestCase() first and skips the test when it fails. The Servers object is never
// given a handler: it hears the node through the shared one set up there.
class TestIngestServersBroker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QString why;
        QVERIFY2(RabbitMqNode::load(QStringLiteral(KELM_RABBITMQ_STATE), &why), qPrintable(why));
        TestSupport::trustNodeServices();
        SystemMessageHandler *handler = SystemMessageHandler::systemMessages();
        handler->setTiming({ 20, 2000, 100 });
        handler->setCredentials(Util::Credentials(RabbitMqNode::user(), RabbitMqNode::password()));
        handler->setProviders({ RabbitMqNode::host() }, RabbitMqNode::port());
        // Subscribing is asynchronous. The test publishes its list just once, so the subscription
        // has to exist before that.
        QTRY_VERIFY_WITH_TIMEOUT(handler->isSubscribed(), 20000);
    }

    void hearsTheCaptureMessages()
    {
        // Declared ahead of servers because the lambda below holds a reference to it: locals are
        // destroyed in reverse order, so the list outlives its user.
        QList<QList<int>> handedOver;
        Servers::Sources sources;
        sources.ingestServers = [] { return QList<ServiceDetails>(); };
        sources.tulvoServers = [] { return QList<ServiceDetails>(); };
        sources.networkMode = [] { return 1; };
        sources.setCapturingFiles = [&handedOver](const QList<int> &ids) { handedOver.append(ids); };
        // A clock that stands still keeps the capture entries from ageing, however long the broker
        // takes.
        sources.clock = [] { return qint64(1000); };
        Servers servers(sources);
        QSignalSpy jobs(&servers, &Servers::recordingJobsChanged);
        TestSupport::MessageLog log;

        // A random id that matches no listed server, as both server lists are empty; its clips are
        // still expected to count.
        const QString server = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The broken message goes first, so the two after it also show that it does not stop the
        // handling.
        const QJsonArray list{
            message(QStringLiteral("ingest:capture:clips"), QStringLiteral("not a message")),
            message(QStringLiteral("ingest:capture:clips"),
                    QVariantMap{ { "server_id", server }, { "is_transcode_service", false },
                                 { "clip_ids", QVariantList{ 5, 3 } } }),
            message(QStringLiteral("captures:changed"), QVariantMap{ { "channel", 3 } }),
        };
        QVERIFY(RabbitMqNode::python(
            RabbitMqNode::publisherScript(),
            { QStringLiteral("kelm_system_messages"), QString(),
              QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)) }));

        QTRY_COMPARE_WITH_TIMEOUT(jobs.count(), 1, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(handedOver.size(), 1, 10000);
        // The ids were sent as 5, 3 and are handed over in ascending order.
        QCOMPARE(handedOver.first(), (QList<int>{ 3, 5 }));
        servers.stopMonitoring();
    }
};

QTEST_GUILESS_MAIN(TestIngestServersBroker)
#include "tst_serversbroker.moc"
