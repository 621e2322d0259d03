#include "systemmessagehandler.h"

#include "messagesenders.h"

#include "amqppublish.h"
#include "amqpsubscribe.h"
#include "systemmessagehandlerinterface.h"

#include "services/servicekind.h"
#include "util/secretmask.h"
#include "util/settings.h"
#include "util/utilities.h"

#include <QDebug>
#include <QMap>
#include <QMutexLocker>
#include <QSet>
#include <QThread>

#include <algorithm>
#include <limits>

namespace {

const char systemExchange[] = "kelm_system_messages";
const char jsonType[] = "application/json";

int timeToLiveSetting(const QVariant &value)
{
    // The broker takes a time-to-live of 0 to 2^32-1 ms; a negative or unreadable
    // value would go out wrapped round (some 49 days) or as "never expires".
    bool ok = false;
    const qlonglong ttl = value.toLongLong(&ok);
    if (ok && ttl >= 0 && ttl <= std::numeric_limits<int>::max())
        return int(ttl);
    qWarning().noquote() << "SystemMessageHandler: setting \"amqp-ttl\" is not a time in ms:" << value.toString()
                         << "- using" << SystemMessageHandler::defaultTtl;
    return SystemMessageHandler::defaultTtl;
}

} // namespace

SystemMessageHandler *SystemMessageHandler::instance(const QString &exchange)
{
    // The handlers live for the whole run; worker threads read origin() through here.
    // Never destroyed either: a map freed among the static destructors would leave
    // the handlers it held unreachable (and reported as leaks) while they still live.
    static QMutex lock;
    static auto *handlers = new QMap<QString, SystemMessageHandler *>;
    QMutexLocker locker(&lock);
    SystemMessageHandler *&handler = (*handlers)[exchange];
    if (!handler)
        handler = new SystemMessageHandler(exchange);
    return handler;
}

SystemMessageHandler *SystemMessageHandler::systemMessages()
{
    return instance(QString::fromLatin1(systemExchange));
}

SystemMessageHandler::SystemMessageHandler(const QString &exchange, QObject *parent)
    : QObject(parent), m_origin(Util::uuidString(Util::newUuid())), m_exchange(exchange)
{
    qRegisterMetaType<SystemMessage>("SystemMessage");
    const Settings::Key ttlKey("amqp-ttl");
    const Settings::Key debugKey("amqp-debug");
    m_ttl = timeToLiveSetting(Settings::instance()->value(ttlKey, defaultTtl));
    m_debugLevel = Settings::instance()->value(debugKey, 0).toInt();
    // The site's broker: on 5672 unless the site was moved ("service-ports/amqp").
    m_port = ServiceKind::port(ServiceKind::AMQP);
    m_credentials = Kelm::AMQP::Connection::defaultCredentials();

    m_sendTimer.setInterval(m_timing.sendInterval);
    connect(&m_sendTimer, &QTimer::timeout, this, &SystemMessageHandler::onTimeout);
    m_sendTimer.start();
    m_checkTimer.setInterval(m_timing.checkInterval);
    connect(&m_checkTimer, &QTimer::timeout, this, &SystemMessageHandler::onConnectionCheckTimeout);
    m_checkTimer.start();
}

SystemMessageHandler::~SystemMessageHandler()
{
    m_sendTimer.stop();
    m_checkTimer.stop();
    // No message read meanwhile may reach the handler on its way out.
    if (m_readThread) {
        m_readThread->quit();
        m_readThread->wait();
        delete m_reader;
        delete m_readThread;
    }
    // The connections are children; they go with the handler, and none of
    // their signals may reach it on the way.
    for (Kelm::AMQP::Publish *publisher : qAsConst(m_publishers))
        publisher->disconnect(this);
    if (m_subscriber)
        m_subscriber->disconnect(this);
}

void SystemMessageHandler::setTiming(const Timing &timing)
{
    m_timing = timing;
    m_sendTimer.start(timing.sendInterval);
    m_checkTimer.start(timing.checkInterval);
}

void SystemMessageHandler::registerHandler(SystemMessageHandlerInterface *receiver)
{
    QMutexLocker locker(&m_receiversLock);
    if (!m_receivers.contains(receiver))
        m_receivers.append(receiver);
}

void SystemMessageHandler::unregisterHandler(SystemMessageHandlerInterface *receiver)
{
    QMutexLocker locker(&m_receiversLock);
    m_receivers.removeAll(receiver);
}

void SystemMessageHandler::post(const SystemMessage &msg)
{
    if (!msg.isValid())
        return;
    QMutexLocker locker(&m_queueLock);
    m_queue.append(msg);
}

void SystemMessageHandler::postMessage(const QString &key, const QString &msg)
{
    post(SystemMessage(key, QVariant(msg)));
}

void SystemMessageHandler::sendMessage(const SystemMessage &msg)
{
    if (m_debugLevel >= 2)
        qDebug() << "SystemMessageHandler::sendMessage:" << msg.key;
    if (msg.isValid())
        publishQueued({msg});
}

QString SystemMessageHandler::origin() const
{
    return m_origin;
}

int SystemMessageHandler::queuedCount() const
{
    QMutexLocker locker(&m_queueLock);
    return m_queue.size();
}

int SystemMessageHandler::pendingCount(const QString &host) const
{
    return m_backlogs.value(host).size();
}

bool SystemMessageHandler::isSubscribed() const
{
    return m_subscriber && m_subscriber->isOpen();
}

QString SystemMessageHandler::brokerCloseText() const
{
    if (isSubscribed())
        return QString();
    // A new subscription still on its way has not said anything yet: the
    // last one's end is what is known.
    QString text = m_subscriber ? m_subscriber->brokerCloseText() : QString();
    if (text.isEmpty())
        text = m_droppedCloseText;
    return Util::maskKnownSecret(text, m_credentials.password);
}

bool SystemMessageHandler::brokerRefuses() const
{
    if (isSubscribed())
        return false;
    if (m_subscriber && !m_subscriber->brokerCloseText().isEmpty())
        return m_subscriber->isRefused();
    return m_droppedRefused;
}

void SystemMessageHandler::onTimeout()
{
    QList<SystemMessage> messages;
    {
        QMutexLocker locker(&m_queueLock);
        messages.swap(m_queue);
    }
    publishQueued(messages);
}

QStringList SystemMessageHandler::publishTargets() const
{
    QStringList targets;
    for (const QString &host : m_publishHosts) {
        if (!host.isEmpty() && !targets.contains(host))
            targets.append(host);
    }
    return targets;
}

void SystemMessageHandler::trim(QList<Pending> &backlog, const QString &host)
{
    if (backlog.size() <= maxQueued)
        return;
    qDebug() << "SystemMessageHandler: queue size:" << backlog.size() << host;
    qWarning() << "SystemMessageHandler: queue has got too big.  discarding older messages.";
    backlog.erase(backlog.begin(), backlog.end() - maxQueued);
}

void SystemMessageHandler::requeue(const QList<SystemMessage> &messages)
{
    if (messages.isEmpty())
        return;
    QMutexLocker locker(&m_queueLock);
    m_queue = messages + m_queue;
    if (m_queue.size() > maxQueued) {
        qDebug() << "SystemMessageHandler: queue size:" << m_queue.size();
        qWarning() << "SystemMessageHandler: queue has got too big.  discarding older messages.";
        m_queue.erase(m_queue.begin(), m_queue.end() - maxQueued);
    }
}

void SystemMessageHandler::buildPublishers()
{
    deleteConnections();
    const QStringList targets = publishTargets();
    for (const QString &host : targets) {
        auto *publisher = new Kelm::AMQP::Publish(this);
        publisher->setHost(host);
        publisher->setPort(m_port);
        publisher->setExchange(m_exchange);
        publisher->setTtl(m_ttl);
        publisher->setCredentials(m_credentials.userName, m_credentials.password);
        publisher->setReconnectInterval(m_timing.reconnectInterval);
        if (!publisher->init()) {
            publisher->deleteLater();
            break; // the next attempt builds them again
        }
        m_publishers.insert(host, publisher);
    }
}

void SystemMessageHandler::deleteConnections()
{
    for (Kelm::AMQP::Publish *publisher : qAsConst(m_publishers)) {
        publisher->disconnect(this);
        publisher->deleteLater();
    }
    m_publishers.clear();
}

void SystemMessageHandler::publishQueued(const QList<SystemMessage> &messages)
{
    const bool backlogWaiting = std::any_of(m_backlogs.cbegin(), m_backlogs.cend(),
                                            [](const QList<Pending> &backlog) { return !backlog.isEmpty(); });
    if (messages.isEmpty() && !backlogWaiting)
        return;
    const QStringList targets = publishTargets();
    if (targets.isEmpty()) {
        // No broker known yet: the messages wait for one.
        requeue(messages);
        return;
    }
    if (m_publishers.size() != targets.size())
        buildPublishers();

    for (const SystemMessage &message : messages) {
        const quint64 sequence = m_nextSequence++;
        for (const QString &host : targets) {
            QList<Pending> &backlog = m_backlogs[host];
            backlog.append(Pending{sequence, message});
            trim(backlog, host);
        }
    }

    bool allOpen = true;
    bool unsent = false;
    int sent = 0;
    int waiting = 0;
    for (const QString &host : targets) {
        QList<Pending> &backlog = m_backlogs[host];
        if (backlog.isEmpty())
            continue;
        Kelm::AMQP::Publish *publisher = m_publishers.value(host);
        if (!publisher || !publisher->isOpen()) {
            qDebug() << "SystemMessageHandler: exchange isn't open. can't send" << host;
            allOpen = false;
        } else {
            // Each message leaves this broker's list once the broker has it, so
            // a later attempt never sends it there again. A blocking broker
            // stops the list before the socket holds more than a bounded amount.
            while (!backlog.isEmpty() && !publisher->isBlocked()
                   && publisher->sendMessage(backlog.first().message.toJSON(m_origin), QString::fromLatin1(jsonType))) {
                backlog.removeFirst();
                ++sent;
            }
            noteBlocked(host, publisher->isBlocked() ? publisher->blockedReason() : QString());
        }
        if (!backlog.isEmpty()) {
            unsent = true;
            waiting = qMax(waiting, backlog.size());
        }
    }

    if (!unsent) {
        if (sent > 0 && m_lastAttemptQueued && !m_lastAttemptAllOpen)
            qDebug() << "SystemMessageHandler: exchange has opened. messages sent";
        m_lastAttemptQueued = false;
        m_lastAttemptAllOpen = allOpen;
        m_failedAttempts = 0;
        return;
    }
    // The first failure is worth a warning; the ticks after it only repeat it.
    if (!m_lastAttemptQueued)
        qWarning() << "SystemMessageHandler: failed to send" << waiting << "messages. queuing them.";
    else if (m_debugLevel >= 2)
        qDebug() << "SystemMessageHandler: failed to send" << waiting << "messages. queuing them.";
    m_lastAttemptQueued = true;
    m_lastAttemptAllOpen = allOpen;
    // A broker that blocks publishing is alive: a new connection would only be
    // blocked in turn, and would lose what waits in the old one's socket.
    if (!allOpen && ++m_failedAttempts > maxFailedAttempts) {
        qWarning() << "SystemMessageHandler: too many failed attempts to publish.  resetting";
        deleteConnections();
        m_failedAttempts = 0;
    }
}

void SystemMessageHandler::noteBlocked(const QString &host, const QString &reason)
{
    if (!reason.isEmpty() && !m_blockedHosts.contains(host)) {
        m_blockedHosts.insert(host);
        qWarning().noquote() << "SystemMessageHandler: broker" << host << "blocks publishing (" + reason
                                    + "); messages wait for it";
    } else if (reason.isEmpty() && m_blockedHosts.remove(host)) {
        qInfo().noquote() << "SystemMessageHandler: broker" << host << "takes messages again";
    }
}

void SystemMessageHandler::dropSubscriber()
{
    if (!m_subscriber)
        return;
    m_droppedCloseText = m_subscriber->brokerCloseText();
    m_droppedRefused = m_subscriber->isRefused();
    m_subscriber->disconnect(this);
    m_subscriber->deleteLater();
    m_subscriber = nullptr;
}

void SystemMessageHandler::makeNewConnections()
{
    auto *subscriber = new Kelm::AMQP::Subscribe(this);
    subscriber->setHost(m_subscribeHost);
    subscriber->setPort(m_port);
    subscriber->setExchange(m_exchange);
    subscriber->setTtl(m_ttl);
    subscriber->setCredentials(m_credentials.userName, m_credentials.password);
    subscriber->setReconnectInterval(m_timing.reconnectInterval);
    if (!subscriber->init()) {
        subscriber->deleteLater();
        m_subscriber = nullptr;
        qDebug() << "SystemMessageHandler::makeNewConnections: failed to initialise";
        return;
    }
    connect(subscriber, &Kelm::AMQP::Subscribe::messageReceived, this,
            qOverload<const QByteArray &, const QString &>(&SystemMessageHandler::onNewAMQPMessage));
    m_subscriber = subscriber;
    m_subscriberAge.start();
}

void SystemMessageHandler::onConnectionCheckTimeout()
{
    if (m_lastReceived.isNull()) {
        qDebug() << "SystemMessageHandler::onConnectionCheckTimeout: no messages received";
    } else if (m_lastReceived.secsTo(QDateTime::currentDateTimeUtc()) > 60) {
        qDebug() << "SystemMessageHandler::onConnectionCheckTimeout: no messages received since"
                 << m_lastReceived.toString(Qt::ISODate);
    }
    // A subscriber gets one whole interval to connect, declare and consume.
    const bool young = m_subscriber && m_subscriberAge.elapsed() < m_timing.checkInterval;
    if (!m_subscriber) {
        if (m_debugLevel >= 2)
            qDebug() << "SystemMessageHandler::onConnectionCheckTimeout: not subscribed";
    } else if (m_subscriber->isErrored()) {
        if (m_debugLevel >= 2)
            qDebug() << "SystemMessageHandler::onConnectionCheckTimeout: subscribe is errored";
        dropSubscriber();
    } else if (young && !m_subscriber->isOpen()) {
        if (m_debugLevel >= 2)
            qDebug() << "SystemMessageHandler::onConnectionCheckTimeout: still connecting";
    } else if (!m_subscriber->isOpen()) {
        if (m_debugLevel >= 2)
            qDebug() << "SystemMessageHandler::onConnectionCheckTimeout: not connected";
        dropSubscriber();
    } else if (!m_subscriber->isSocketConnected()) {
        if (m_debugLevel >= 2)
            qDebug() << "SystemMessageHandler::onConnectionCheckTimeout: socket not connected";
        dropSubscriber();
    }
    if (m_subscribeHost.isEmpty()) {
        if (m_debugLevel >= 2)
            qDebug() << "SystemMessageHandler::onConnectionCheckTimeout: no host";
        return;
    }
    if (!m_subscriber) {
        if (m_debugLevel >= 2)
            qDebug() << "SystemMessageHandler::onConnectionCheckTimeout: make new connection";
        makeNewConnections();
        return;
    }
    if (m_debugLevel >= 3) {
        if (m_lastReceived.isNull())
            qDebug() << "SystemMessageHandler::onConnectionCheckTimeout: connected.";
        else
            qDebug() << "SystemMessageHandler::onConnectionCheckTimeout: connected. last message received"
                     << m_lastReceived.toString(Qt::ISODate);
    }
}

QObject *SystemMessageHandler::reader()
{
    if (!m_reader) {
        m_readThread = new QThread;
        m_readThread->setObjectName(QStringLiteral("system-message reader"));
        m_reader = new QObject;
        m_reader->moveToThread(m_readThread);
        m_readThread->start();
    }
    return m_reader;
}

void SystemMessageHandler::onNewAMQPMessage(const QByteArray &data)
{
    onNewAMQPMessage(data, QString());
}

void SystemMessageHandler::onNewAMQPMessage(const QByteArray &data, const QString &sender)
{
    if (m_debugLevel >= 2)
        qDebug() << "SystemMessageHandler::onNewAMQPMessage";
    if (data.size() > maxReceivedBytes) {
        qWarning() << "SystemMessageHandler::onNewAMQPMessage: a message of" << data.size()
                   << "bytes is larger than" << maxReceivedBytes << "bytes; dropped";
        return;
    }
    if (m_reading == 0 && data.size() <= inlineReadBytes) {
        SystemMessage read = SystemMessage::fromJSON(data);
        read.sender = sender;
        takeReceived(read);
        return;
    }
    // Messages that come while one is read elsewhere wait behind it, small ones too.
    ++m_reading;
    QObject *readBy = reader();
    QMetaObject::invokeMethod(
        readBy,
        [this, readBy, data, sender] {
            SystemMessage read = SystemMessage::fromJSON(data);
            read.sender = sender;
            QMetaObject::invokeMethod(
                this,
                [this, readBy, read]() mutable {
                    --m_reading;
                    takeReceived(read);
                    // Its last copy goes back: freeing a large message takes
                    // a good part of the time reading it took.
                    QMetaObject::invokeMethod(readBy, [done = std::move(read)] { Q_UNUSED(done) }, Qt::QueuedConnection);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void SystemMessageHandler::takeReceived(const SystemMessage &msg)
{
    if (!msg.isValid()) {
        if (m_debugLevel >= 2)
            qDebug() << "SystemMessageHandler::onNewAMQPMessage: invalid message";
        return;
    }
    if (!msg.origin.isEmpty() && !m_origin.isEmpty() && msg.origin == m_origin)
        return; // our own echo
    m_lastReceived = QDateTime::currentDateTimeUtc();
    if (!fromAllowedSender(msg))
        return;
    handleMessage(msg);
}

bool SystemMessageHandler::fromAllowedSender(const SystemMessage &msg)
{
    if (!MessageSenders::isServiceOnly(msg.key))
        return true;
    const QStringList accounts = MessageSenders::serviceAccounts();
    if (accounts.isEmpty() || accounts.contains(m_credentials.userName)) {
        // One account for services and clients (the built-in one, or whichever
        // the site hands out and names no other beside): any client could name
        // it as the sender, so dropping what names none, or the client's own
        // account, would only lose the services' announcements.
        if (!m_sharedAccountTold) {
            m_sharedAccountTold = true;
            if (accounts.isEmpty())
                qWarning().noquote() << "SystemMessageHandler::takeReceived: the site named no broker account of its "
                                        "services (amqp-service-users): what only the site's services announce cannot "
                                        "be told from what a client sends";
            else
                qWarning().noquote() << "SystemMessageHandler::takeReceived: this client's broker account"
                                     << m_credentials.userName
                                     << "is also a service account: what only the site's services announce cannot be "
                                        "told from what another client of the same account sends";
        }
        return true;
    }
    if (MessageSenders::accepts(msg.key, msg.sender, accounts))
        return true;
    // The value is not logged: it is the sender's, and may be large.
    qWarning().noquote() << "SystemMessageHandler::takeReceived: dropped" << msg.key << "from"
                         << (msg.sender.isEmpty() ? QStringLiteral("a publisher that gave no broker account")
                                                  : QStringLiteral("broker account ") + msg.sender)
                         << "- only the site's services send it";
    return false;
}

void SystemMessageHandler::handleMessage(const SystemMessage &msg)
{
    if (m_debugLevel >= 2)
        qDebug() << "SystemMessageHandler::handleMessage: handling:" << msg.key;
    QList<SystemMessageHandlerInterface *> snapshot;
    {
        QMutexLocker locker(&m_receiversLock);
        snapshot = m_receivers;
    }
    bool handled = false;
    for (SystemMessageHandlerInterface *receiver : qAsConst(snapshot)) {
        {
            QMutexLocker locker(&m_receiversLock);
            if (!m_receivers.contains(receiver))
                continue; // unregistered by an earlier receiver
        }
        handled |= receiver->handleMessage(msg.key, msg.value);
    }
    if (m_debugLevel >= 2)
        qDebug() << "SystemMessageHandler::handleMessage: handled:" << handled;
}

void SystemMessageHandler::handleMessage(const QByteArray &msg)
{
    QList<SystemMessageHandlerInterface *> snapshot;
    {
        QMutexLocker locker(&m_receiversLock);
        snapshot = m_receivers;
    }
    for (SystemMessageHandlerInterface *receiver : qAsConst(snapshot)) {
        {
            QMutexLocker locker(&m_receiversLock);
            if (!m_receivers.contains(receiver))
                continue;
        }
        receiver->handleMessage(msg);
    }
}

void SystemMessageHandler::handOverBacklogs(const QStringList &oldTargets)
{
    const QStringList newTargets = publishTargets();
    QList<Pending> orphans;
    QSet<quint64> seen;
    for (const QString &host : oldTargets) {
        if (newTargets.contains(host))
            continue;
        for (const Pending &pending : m_backlogs.take(host)) {
            if (!seen.contains(pending.sequence)) {
                seen.insert(pending.sequence);
                orphans.append(pending);
            }
        }
    }
    if (orphans.isEmpty())
        return;
    std::sort(orphans.begin(), orphans.end(),
              [](const Pending &a, const Pending &b) { return a.sequence < b.sequence; });
    // Messages that never reached a broker that is gone go to the brokers that
    // came instead, or back to the send queue when none is known.
    QStringList added;
    for (const QString &host : newTargets) {
        if (!oldTargets.contains(host))
            added.append(host);
    }
    if (added.isEmpty()) {
        if (newTargets.isEmpty()) {
            QList<SystemMessage> messages;
            for (const Pending &pending : qAsConst(orphans))
                messages.append(pending.message);
            requeue(messages);
        }
        return;
    }
    for (const QString &host : qAsConst(added)) {
        QList<Pending> &backlog = m_backlogs[host];
        backlog = orphans + backlog;
        trim(backlog, host);
    }
}

void SystemMessageHandler::setProviders(const QStringList &hosts, quint16 port)
{
    if (port == 0)
        port = ServiceKind::port(ServiceKind::AMQP);
    if (hosts.isEmpty())
        qWarning() << "SystemMessageHandler: no provider of AMQP service";
    const QString newSubscribeHost = hosts.value(0);
    const bool hostsChanged = newSubscribeHost != m_subscribeHost || hosts != m_publishHosts;
    const bool portChanged = port != m_port;
    if (hostsChanged) {
        if (newSubscribeHost.isEmpty() && !m_subscribeHost.isEmpty())
            qDebug() << "SystemMessageHandler: AMQP service provider no longer at" << m_subscribeHost;
        else if (!newSubscribeHost.isEmpty() && !m_subscribeHost.isEmpty())
            qDebug() << "SystemMessageHandler: AMQP service provider changed from" << m_subscribeHost << "to"
                     << newSubscribeHost;
        else if (!newSubscribeHost.isEmpty())
            qDebug() << "SystemMessageHandler: AMQP service provider available at" << newSubscribeHost;
    }
    if (portChanged)
        qDebug() << "SystemMessageHandler: AMQP service provider port change from" << m_port << "to" << port;
    const QStringList oldTargets = publishTargets();
    if (hostsChanged || portChanged) {
        deleteConnections();
        dropSubscriber();
        m_droppedCloseText.clear();
        m_droppedRefused = false;
    }
    m_subscribeHost = newSubscribeHost;
    m_publishHosts = hosts;
    m_port = port;
    if (hostsChanged)
        handOverBacklogs(oldTargets);
    if (!m_subscribeHost.isEmpty() && !m_subscriber)
        makeNewConnections();
    if (hostsChanged || portChanged)
        emit providerChanged();
}

void SystemMessageHandler::setProviders(const QStringList &hosts)
{
    setProviders(hosts, m_port);
}

void SystemMessageHandler::setProvider(const QString &host)
{
    setProviders(host.isNull() ? QStringList() : QStringList{host}, m_port);
}

void SystemMessageHandler::setCredentials(const Util::Credentials &credentials)
{
    if (credentials.userName == m_credentials.userName && credentials.password == m_credentials.password)
        return;
    m_credentials = credentials;
    m_sharedAccountTold = false;
    deleteConnections();
    dropSubscriber();
    m_droppedCloseText.clear();
    m_droppedRefused = false;
    makeNewConnections();
    emit providerChanged();
}
