// Who may announce what, through a real RabbitMQ node with the site's two
// accounts: the services' one and the clients' one, which every signed-in user
// (a viewer too) is handed. A client's login publishes what clients tell each
// other; what only services announce acts only when the services' account sent
// it, and the broker refuses a client that names another account as sender.
#include "amqp/qamqpclient.h"
#include "amqp/qamqpexchange.h"
#include "services/messages/systemmessagehandler.h"
#include "services/messages/systemmessagehandlerinterface.h"
#include "support/messagelog.h"
#include "support/rabbitmqnode.h"
#include "support/rabbitmqservices.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

using TestSupport::RabbitMqNode;

namespace {

const QString exchangeName = QStringLiteral("kelm_system_messages");
// A message any client may send, published after the one under test by the
// same connection: once it is in, the one before it was taken or dropped.
const QString markerKey = QStringLiteral("asset:deleted");

class Receiver : public SystemMessageHandlerInterface
{
public:
    bool handleMessage(const QString &flags, const QVariant &value) override
    {
        keys.append(flags);
        values.append(value);
        return true;
    }
    using SystemMessageHandlerInterface::handleMessage;

    QStringList keys;
    QVariantList values;
};

struct Client
{
    Client(const QString &user, const QString &password, quint16 port = RabbitMqNode::port(),
           const QString &exchange = exchangeName)
        : handler(exchange)
    {
        handler.setTiming({20, 2000, 100});
        handler.setCredentials(Util::Credentials(user, password));
        handler.registerHandler(&receiver);
        handler.setProviders({RabbitMqNode::host()}, port);
    }

    SystemMessageHandler handler;
    Receiver receiver;
};

// The URL a client's own program dials with the clients' login.
QString clientLoginUrl()
{
    return QStringLiteral("amqp://%1:%2@%3:%4/")
        .arg(RabbitMqNode::clientUser(), RabbitMqNode::clientPassword(), RabbitMqNode::host())
        .arg(RabbitMqNode::port());
}

QVariantMap markerValue(int id)
{
    return {{QStringLiteral("asset_id"), id}};
}

// A node of the test's own, stopped when the test ends however it ends.
class OwnNode
{
public:
    explicit OwnNode(const QProcessEnvironment &extra)
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(extra);
        process.setProcessEnvironment(env);
        process.start(RabbitMqNode::fixtureScript(), {QStringLiteral("start"), m_state.path()});
        m_started = process.waitForFinished(120000) && process.exitCode() == 0;
        if (!m_started)
            qWarning().noquote() << "OwnNode: the node did not start:" << process.readAllStandardError();
        QSettings values(m_state.filePath(QStringLiteral("env")), QSettings::IniFormat);
        m_port = quint16(values.value(QStringLiteral("KELM_AMQP_PORT")).toUInt());
    }
    ~OwnNode()
    {
        QProcess process;
        process.start(RabbitMqNode::fixtureScript(), {QStringLiteral("stop"), m_state.path()});
        process.waitForFinished(60000);
    }
    bool isStarted() const { return m_started && m_port != 0; }
    quint16 port() const { return m_port; }

private:
    QTemporaryDir m_state;
    bool m_started = false;
    quint16 m_port = 0;
};

} // namespace

class TstMessageSendersBroker : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void serviceMessagesActFromTheServicesOnly_data();
    void serviceMessagesActFromTheServicesOnly();
    void clientNamingAnotherSenderIsRefused();
    void aClientThatCannotTellSendersApartTakesEverySender_data();
    void aClientThatCannotTellSendersApartTakesEverySender();
    void clientMessagesReachOtherClients_data();
    void clientMessagesReachOtherClients();
    void clientAccountReachesNothingElse();
    void clientAccountCannotRemoveTheExchange();
    void aMissingExchangeIsCreatedWhereTheAccountMay_data();
    void aMissingExchangeIsCreatedWhereTheAccountMay();
    void oneChannelBrokerTakesTheSubscription();
};

void TstMessageSendersBroker::initTestCase()
{
    QString why;
    QVERIFY2(RabbitMqNode::load(QStringLiteral(KELM_RABBITMQ_STATE), &why), qPrintable(why));
    QVERIFY(!RabbitMqNode::clientUser().isEmpty());
    QVERIFY(RabbitMqNode::clientUser() != RabbitMqNode::user());
    TestSupport::trustNodeServices();
}

void TstMessageSendersBroker::serviceMessagesActFromTheServicesOnly_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariantMap>("value");
    const QVariantMap demo{{QStringLiteral("user_id"), 2}, {QStringLiteral("username"), QStringLiteral("demo")}};
    QTest::newRow("disconnect") << "admin:user:disconnect"
                                << QVariantMap{{QStringLiteral("username"), QStringLiteral("demo")},
                                               {QStringLiteral("reason"), QStringLiteral("forged by viewer")},
                                               {QStringLiteral("sessions"), QVariantList()}};
    QTest::newRow("log entry deleted") << "capture:logging:deleted"
                                       << QVariantMap{{QStringLiteral("capture_id"), 4},
                                                      {QStringLiteral("log_entry_id"), 7}};
    QTest::newRow("clip removed") << "clip:removed" << QVariantMap{{QStringLiteral("clip_id"), 5}};
    QTest::newRow("user metadata") << "user:updated:metadata" << demo;
    QTest::newRow("user permissions") << "user:updated:permissions" << demo;
    QTest::newRow("other case") << "Admin:User:Disconnect" << QVariantMap{{QStringLiteral("username"), QStringLiteral("demo")}};
}

void TstMessageSendersBroker::serviceMessagesActFromTheServicesOnly()
{
    QFETCH(QString, key);
    QFETCH(QVariantMap, value);
    TestSupport::MessageLog log;
    Client viewer(RabbitMqNode::clientUser(), RabbitMqNode::clientPassword());
    Client demo(RabbitMqNode::clientUser(), RabbitMqNode::clientPassword());
    Client site(RabbitMqNode::user(), RabbitMqNode::password());
    QTRY_VERIFY_WITH_TIMEOUT(viewer.handler.isSubscribed() && demo.handler.isSubscribed()
                                 && site.handler.isSubscribed(),
                             20000);

    viewer.handler.sendMessage(SystemMessage(key, value));
    viewer.handler.sendMessage(SystemMessage(markerKey, markerValue(1)));
    QTRY_VERIFY_WITH_TIMEOUT(demo.receiver.keys.contains(markerKey), 10000);
    QCOMPARE(demo.receiver.keys, QStringList{markerKey});
    QVERIFY(log.contains(QtWarningMsg, {QStringLiteral("SystemMessageHandler::takeReceived: dropped"), key,
                                        RabbitMqNode::clientUser()}));

    // The services' own announcement acts.
    site.handler.sendMessage(SystemMessage(key, value));
    QTRY_COMPARE_WITH_TIMEOUT(demo.receiver.keys, (QStringList{markerKey, key}), 10000);
    QCOMPARE(demo.receiver.values.last().toMap(), value);
}

// A client that cannot tell the site's services from its clients takes what
// names another sender, or none, as it always did, and says once why, rather
// than lose the services' announcements: one whose broker login is the
// services' own account (the built-in one), and one of a site that hands its
// clients one account and names no account of its services (a site of the
// family whose broker account is not the built-in one).
void TstMessageSendersBroker::aClientThatCannotTellSendersApartTakesEverySender_data()
{
    QTest::addColumn<bool>("servicesNamed");
    QTest::addColumn<bool>("servicesLogin");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("told");
    QTest::newRow("the services' own login") << true << true << "clip:removed" << "is also a service account";
    QTest::newRow("no service account named") << false << false << "capture:logging:added"
                                              << "named no broker account of its services";
}

void TstMessageSendersBroker::aClientThatCannotTellSendersApartTakesEverySender()
{
    QFETCH(bool, servicesNamed);
    QFETCH(bool, servicesLogin);
    QFETCH(QString, key);
    QFETCH(QString, told);
    if (!servicesNamed)
        Settings::instance()->setValue(Settings::Key("amqp-service-users"), QVariant(), Settings::SessionStore);
    const auto trustAgain = qScopeGuard([] { TestSupport::trustNodeServices(); });
    TestSupport::MessageLog log;
    {
        Client other(RabbitMqNode::clientUser(), RabbitMqNode::clientPassword());
        Client receiving(servicesLogin ? RabbitMqNode::user() : RabbitMqNode::clientUser(),
                         servicesLogin ? RabbitMqNode::password() : RabbitMqNode::clientPassword());
        QTRY_VERIFY_WITH_TIMEOUT(other.handler.isSubscribed() && receiving.handler.isSubscribed(), 20000);
        for (int n = 0; n < 2; ++n)
            other.handler.sendMessage(SystemMessage(key, QVariantMap{{QStringLiteral("id"), 5 + n}}));
        QTRY_COMPARE_WITH_TIMEOUT(receiving.receiver.keys, (QStringList{key, key}), 10000);
    }
    QCOMPARE(log.warnings().filter(told).size(), 1);
    QVERIFY(log.warnings().filter(QStringLiteral("SystemMessageHandler::takeReceived: dropped")).isEmpty());
}

void TstMessageSendersBroker::clientNamingAnotherSenderIsRefused()
{
    TestSupport::MessageLog log;
    Client demo(RabbitMqNode::clientUser(), RabbitMqNode::clientPassword());
    Client viewer(RabbitMqNode::clientUser(), RabbitMqNode::clientPassword());
    QTRY_VERIFY_WITH_TIMEOUT(demo.handler.isSubscribed() && viewer.handler.isSubscribed(), 20000);

    // The viewer's own program, with the clients' login, naming the services'
    // account as the sender.
    QAmqpClient forger;
    forger.connectToHost(clientLoginUrl());
    QAmqpExchange *exchange = forger.createExchange(exchangeName);
    QTRY_VERIFY_WITH_TIMEOUT(exchange->isOpen(), 10000);
    QAmqpMessage::PropertyHash properties;
    properties.insert(QAmqpMessage::UserId, RabbitMqNode::user());
    const QByteArray forged =
        SystemMessage(QStringLiteral("capture:logging:deleted"),
                      QVariantMap{{QStringLiteral("capture_id"), 4}, {QStringLiteral("log_entry_id"), 7}})
            .toJSON(QStringLiteral("forger"));
    exchange->publish(forged, QString(), QStringLiteral("application/json"), properties);
    QTRY_COMPARE_WITH_TIMEOUT(exchange->error(), QAMQP::PreconditionFailedError, 10000);

    viewer.handler.sendMessage(SystemMessage(markerKey, markerValue(2)));
    QTRY_VERIFY_WITH_TIMEOUT(demo.receiver.keys.contains(markerKey), 10000);
    QCOMPARE(demo.receiver.keys, QStringList{markerKey});
}

void TstMessageSendersBroker::clientMessagesReachOtherClients_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariantMap>("value");
    QTest::newRow("entry renamed") << "project:entry:renamed"
                                   << QVariantMap{{QStringLiteral("project_id"), 1},
                                                  {QStringLiteral("project_entry_id"), 2},
                                                  {QStringLiteral("name"), QStringLiteral("new")}};
    QTest::newRow("asset deleted") << "asset:deleted" << markerValue(3);
    QTest::newRow("collection updated") << "asset:collection:updated"
                                        << QVariantMap{{QStringLiteral("asset_collection_id"), 4},
                                                       {QStringLiteral("members"), QVariantList{1, 2}}};
    QTest::newRow("collection deleted") << "asset:collection:deleted"
                                        << QVariantMap{{QStringLiteral("asset_collection_id"), 4},
                                                       {QStringLiteral("members"), QVariantList()}};
}

void TstMessageSendersBroker::clientMessagesReachOtherClients()
{
    QFETCH(QString, key);
    QFETCH(QVariantMap, value);
    TestSupport::MessageLog log;
    Client viewer(RabbitMqNode::clientUser(), RabbitMqNode::clientPassword());
    Client demo(RabbitMqNode::clientUser(), RabbitMqNode::clientPassword());
    QTRY_VERIFY_WITH_TIMEOUT(viewer.handler.isSubscribed() && demo.handler.isSubscribed(), 20000);
    viewer.handler.sendMessage(SystemMessage(key, value));
    QTRY_COMPARE_WITH_TIMEOUT(demo.receiver.keys, QStringList{key}, 10000);
    QCOMPARE(demo.receiver.values.first().toMap(), value);
    QVERIFY(!log.contains(QtWarningMsg, {QStringLiteral("SystemMessageHandler::takeReceived")}));
}

void TstMessageSendersBroker::clientAccountReachesNothingElse()
{
    QAmqpClient client;
    client.connectToHost(clientLoginUrl());
    QAmqpExchange *other = client.createExchange(QStringLiteral("kelm_other_exchange"));
    other->declare(QStringLiteral("fanout"), QAmqpExchange::Durable);
    QTRY_COMPARE_WITH_TIMEOUT(other->error(), QAMQP::AccessRefusedError, 10000);
    QAmqpExchange *builtIn = client.createExchange(QStringLiteral("amq.fanout"));
    QTRY_VERIFY_WITH_TIMEOUT(builtIn->isOpen(), 10000);
    builtIn->publish(QByteArray("x"), QString(), QStringLiteral("text/plain"));
    QTRY_COMPARE_WITH_TIMEOUT(builtIn->error(), QAMQP::AccessRefusedError, 10000);
}

// The clients' login is handed to every signed-in user: it may not delete the
// exchange every client of the site listens on.
void TstMessageSendersBroker::clientAccountCannotRemoveTheExchange()
{
    TestSupport::MessageLog log;
    Client site(RabbitMqNode::user(), RabbitMqNode::password());
    Client demo(RabbitMqNode::clientUser(), RabbitMqNode::clientPassword());
    QTRY_VERIFY_WITH_TIMEOUT(demo.handler.isSubscribed() && site.handler.isSubscribed(), 20000);
    QAmqpClient viewer;
    viewer.connectToHost(clientLoginUrl());
    QAmqpExchange *exchange = viewer.createExchange(exchangeName);
    QTRY_VERIFY_WITH_TIMEOUT(exchange->isOpen(), 10000);
    bool removed = false;
    connect(exchange, &QAmqpExchange::removed, this, [&removed] { removed = true; });
    exchange->remove(0);
    QTRY_VERIFY_WITH_TIMEOUT(removed || exchange->error() != QAMQP::NoError, 10000);
    QVERIFY(!removed);
    QCOMPARE(exchange->error(), QAMQP::AccessRefusedError);

    site.handler.sendMessage(SystemMessage(QStringLiteral("clip:removed"), markerValue(6)));
    QTRY_COMPARE_WITH_TIMEOUT(demo.receiver.keys, QStringList{QStringLiteral("clip:removed")}, 10000);
    QVERIFY(demo.handler.isSubscribed());
}

// An exchange the broker does not have yet: an account that may configure it
// creates it and live updates work; the clients' login may not, and is told
// that the exchange is not there.
void TstMessageSendersBroker::aMissingExchangeIsCreatedWhereTheAccountMay_data()
{
    QTest::addColumn<bool>("servicesLogin");
    QTest::addColumn<bool>("created");
    QTest::newRow("the services' login") << true << true;
    QTest::newRow("the clients' login") << false << false;
}

void TstMessageSendersBroker::aMissingExchangeIsCreatedWhereTheAccountMay()
{
    QFETCH(bool, servicesLogin);
    QFETCH(bool, created);
    TestSupport::MessageLog log;
    const QString fresh = QStringLiteral("kelm_new_%1").arg(QString::number(QDateTime::currentMSecsSinceEpoch()));
    const QString user = servicesLogin ? RabbitMqNode::user() : RabbitMqNode::clientUser();
    const QString password = servicesLogin ? RabbitMqNode::password() : RabbitMqNode::clientPassword();
    Client sendingClient(user, password, RabbitMqNode::port(), fresh);
    Client listeningClient(user, password, RabbitMqNode::port(), fresh);
    SystemMessageHandler &sending = sendingClient.handler;
    SystemMessageHandler &listening = listeningClient.handler;
    const Receiver &receiving = listeningClient.receiver;
    if (!created) {
        QTRY_VERIFY_WITH_TIMEOUT(listening.brokerRefuses(), 20000);
        QVERIFY2(listening.brokerCloseText().contains(QStringLiteral("NOT_FOUND")),
                 qPrintable(listening.brokerCloseText()));
        QVERIFY(!listening.isSubscribed());
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(sending.isSubscribed() && listening.isSubscribed(), 20000);
    QVERIFY(!listening.brokerRefuses());
    QVERIFY(listening.brokerCloseText().isEmpty());
    sending.sendMessage(SystemMessage(markerKey, markerValue(8)));
    QTRY_COMPARE_WITH_TIMEOUT(receiving.keys, QStringList{markerKey}, 10000);
}

// A broker that allows one channel per connection: the subscription declares
// the exchange and its queue on one, and live updates work.
void TstMessageSendersBroker::oneChannelBrokerTakesTheSubscription()
{
    QProcessEnvironment extra;
    extra.insert(QStringLiteral("KELM_AMQP_FIXTURE_CHANNEL_MAX"), QStringLiteral("1"));
    OwnNode node(extra);
    QVERIFY(node.isStarted());
    TestSupport::MessageLog log;
    Client site(RabbitMqNode::user(), RabbitMqNode::password(), node.port());
    Client demo(RabbitMqNode::clientUser(), RabbitMqNode::clientPassword(), node.port());
    QTRY_VERIFY_WITH_TIMEOUT(demo.handler.isSubscribed() && site.handler.isSubscribed(), 20000);
    site.handler.sendMessage(SystemMessage(QStringLiteral("clip:removed"), markerValue(6)));
    QTRY_COMPARE_WITH_TIMEOUT(demo.receiver.keys, QStringList{QStringLiteral("clip:removed")}, 10000);
    QVERIFY(!log.contains(QtWarningMsg, {QStringLiteral("no free channel number")}));
}

QTEST_MAIN(TstMessageSendersBroker)
#include "tst_messagesendersbroker.moc"
