/*
 * Runs one AMQP 0-9-1 connection over a QSslSocket: handshake, cutting the byte stream into
 * frames, dispatch, heartbeats and reconnection. Once the protocol header is out, the broker
 * leads: its start and tune are answered from _q_method(), and its open-ok raises connected(), on
 * which the channel objects open. _q_readyRead() gives connection methods to the private part and
 * other frames to the handlers registered for their channel. The closing flag tells an expected
 * end of the socket from a failure, and reconnectPending lets the end of the socket start the
 * reconnect timer.
 */
#include "qamqpclient.h"

#include "qamqpchannel.h"
#include "qamqpchannel_p.h"
#include "qamqpchannelhash.h"
#include "qamqpclient_p.h"
#include "qamqpcodec_p.h"
#include "qamqpcontentbodyframe.h"
#include "qamqpcontentframe.h"
#include "qamqpexchange.h"
#include "qamqpmethodframe.h"
#include "qamqpplainauthenticator.h"
#include "qamqpqueue.h"
#include "qamqptable.h"

#include "util/secretmask.h"
#include "util/settings.h"

#include <QDataStream>
#include <QMutex>
#include <QSet>
#include <QUrl>
#include <QtEndian>

#include <limits>

namespace {

// The login a client uses until a URL or its owner gives one. Kept in the
// settings so that no password is built into the program.
const Settings::Key defaultLoginKey("amqp-client-login");
const Settings::Key defaultPasswordKey("amqp-client-password");
const char builtInLogin[] = "pilko";

// Milliseconds. The ceiling is compared with the wait before it is multiplied, so the waits run
// 1000, 5000, 25000, 125000 and then stay at 125000.
constexpr int backOffStart = 1000;
constexpr int backOffFactor = 5;
constexpr int backOffCeiling = 120000;

// Brokers whose last connection attempt failed. The system-message layer makes
// new connections to a broker that is down every few seconds: its failure is
// worth one warning, not one per attempt of every connection.
struct FailingBrokers
{
    // Guards the set, which all clients of the process share, whatever thread they live in.
    QMutex lock;
    QSet<QString> brokers;
};

FailingBrokers &failingBrokers()
{
    // Built at the first call, which C++ makes safe against two threads arriving together.
    static FailingBrokers failing;
    return failing;
}

//! True for the first failure since the broker last took a connection.
bool noteBrokerFailed(const QString &broker)
{
    FailingBrokers &failing = failingBrokers();
    QMutexLocker locker(&failing.lock);
    // The test and the insertion happen under one lock, so of two clients failing at the same
    // moment just one is told true and warns.
    if (failing.brokers.contains(broker))
        return false;
    failing.brokers.insert(broker);
    return true;
}

//! True when the broker had failed before.
bool noteBrokerConnected(const QString &broker)
{
    FailingBrokers &failing = failingBrokers();
    QMutexLocker locker(&failing.lock);
    // remove() answers whether the broker was in the set, so the check and the clearing are one
    // step.
    return failing.brokers.remove(broker);
}

} // namespace

// ---------------------------------------------------------------------------
// QAmqpClientPrivate

QAmqpClientPrivate::QAmqpClientPrivate(QAmqpClient *q) : q(q) {}

QAmqpClientPrivate::~QAmqpClientPrivate()
{
    // The two indexes have no QObject parent and are freed here. ~QAmqpClient has deleted the
    // channels by then, so their destroyed() signals still found the indexes alive.
    delete exchanges;
    delete queues;
}

void QAmqpClientPrivate::init()
{
    // Must run before any other method of this class, since they use the socket, the timers and
    // the authenticator without testing them for null.
    QAMQP::registerMetaTypes();
    initSocket();
    // This timer repeats and sends our own heartbeats; heartbeatWatch below waits for signs of
    // life from the broker.
    heartbeatTimer = new QTimer(q);
    QObject::connect(heartbeatTimer.data(), &QTimer::timeout, q, &QAmqpClient::_q_heartbeat);
    heartbeatWatch = new QTimer(q);
    // Arriving data restarts the watch, so it fires once, after a full interval of silence.
    heartbeatWatch->setSingleShot(true);
    QObject::connect(heartbeatWatch, &QTimer::timeout, q, &QAmqpClient::_q_heartbeatTimeout);
    reconnectTimer = new QTimer(q);
    // One shot for one attempt: if that attempt fails, _q_socketError() works out the next wait
    // and starts the timer again.
    reconnectTimer->setSingleShot(true);
    QObject::connect(reconnectTimer, &QTimer::timeout, q, &QAmqpClient::_q_reconnectTimeout);
    exchanges = new QAmqpChannelHash;
    queues = new QAmqpChannelHash;
    // The settings are read once, here; a later change to them does not reach a client that
    // already exists.
    Settings *settings = Settings::instance();
    authenticator = QSharedPointer<QAmqpAuthenticator>(new QAmqpPlainAuthenticator(
        settings->value(defaultLoginKey, QString::fromLatin1(builtInLogin)).toString(),
        settings->value(defaultPasswordKey, QString::fromLatin1(builtInLogin)).toString()));
}

void QAmqpClientPrivate::initSocket()
{
    socket = new QSslSocket(q);
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    QObject::connect(socket, &QSslSocket::connected, q, &QAmqpClient::_q_socketConnected);
    QObject::connect(socket, &QSslSocket::disconnected, q, &QAmqpClient::_q_socketDisconnected);
    QObject::connect(socket, &QSslSocket::readyRead, q, &QAmqpClient::_q_readyRead);
    QObject::connect(socket, &QAbstractSocket::errorOccurred, q, &QAmqpClient::_q_socketError);
    // Connected after _q_socketError(), and Qt calls slots in the order of connection, so whoever
    // listens to socketError() finds errorString() already up to date.
    QObject::connect(socket, &QAbstractSocket::errorOccurred, q, &QAmqpClient::socketError);
    QObject::connect(socket, &QAbstractSocket::stateChanged, q, &QAmqpClient::socketStateChanged);
    QObject::connect(socket, QOverload<const QList<QSslError> &>::of(&QSslSocket::sslErrors), q,
                     &QAmqpClient::sslErrors);
}

void QAmqpClientPrivate::parseConnectionString(const QString &uri)
{
    const QUrl url = QUrl::fromUserInput(uri);
    // A URL with another scheme leaves host, port, virtual host and login as they were.
    if (url.scheme() != QLatin1String("amqp") && url.scheme() != QLatin1String("amqps")) {
        qAmqpDebug() << Q_FUNC_INFO << "invalid scheme: " << url.scheme();
        return;
    }
    useSsl = url.scheme() == QLatin1String("amqps");
    // The scheme picks the default port, which counts just when the URL names none; useSsl must
    // therefore be set first.
    port = quint16(url.port(useSsl ? defaultTlsPort : defaultPort));
    host = url.host(QUrl::FullyDecoded);
    const QString path = url.path(QUrl::FullyDecoded);
    // The leading slash separates and is no part of the name: "/prod" gives "prod". A lone "/" is
    // kept as the virtual host of that name, and a URL without a path gives an empty one.
    if (path.startsWith(QLatin1Char('/')) && path.size() > 1)
        virtualHost = path.mid(1);
    else
        virtualHost = path;
    // An authenticator of another kind has no login or password to set, so the URL's are ignored.
    if (auto *plain = dynamic_cast<QAmqpPlainAuthenticator *>(authenticator.data())) {
        plain->setPassword(url.password(QUrl::FullyDecoded));
        plain->setLogin(url.userName(QUrl::FullyDecoded));
    }
}

void QAmqpClientPrivate::_q_connect()
{
    // A connect asked for by hand replaces one that was waiting for the timer.
    reconnectTimer->stop();
    reconnectPending = false;
    if (socket->state() != QAbstractSocket::UnconnectedState) {
        qAmqpDebug() << Q_FUNC_INFO << "socket already connected, disconnecting..";
        // This must come before requestReconnect(), because it clears reconnectPending. If the
        // socket was aborted, the timer starts at once; if a close was sent,
        // _q_socketDisconnected() starts it when the socket ends.
        _q_disconnect();
        // Connect again once the old connection has ended.
        requestReconnect();
        return;
    }
    // Back to the state before a handshake: socket errors count as failures again, and our own
    // limits hold until the new broker has sent its tune.
    closing = false;
    tuned = false;
    buffer.clear();
    qAmqpDebug() << "connecting to host: " << host << ", port: " << port;
    if (useSsl)
        socket->connectToHostEncrypted(host, port);
    else
        socket->connectToHost(host, port);
}

void QAmqpClientPrivate::_q_disconnect()
{
    reconnectTimer->stop();
    // A wanted disconnect also calls off a reconnect that was already planned.
    reconnectPending = false;
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        qAmqpDebug() << Q_FUNC_INFO << "already disconnected";
        return;
    }
    buffer.clear();
    // Set before the socket is touched, since abort() can raise signals inside the call and their
    // slots must see that this end is expected.
    closing = true;
    if (socket->state() == QAbstractSocket::ConnectedState) {
        // The socket stays open after the close method is sent; closeOk() shuts it when the broker
        // has confirmed.
        close(200, QStringLiteral("client disconnect"));
        socket->flush();
    } else {
        socket->abort(); // still looking up or connecting: nothing to close
    }
}

void QAmqpClientPrivate::sendFrame(const QAmqpFrame &frame)
{
    // A frame sent without a connection is dropped, not kept for the next one. Channels send their
    // requests again after connected().
    if (socket->state() != QAbstractSocket::ConnectedState) {
        qAmqpDebug() << Q_FUNC_INFO << "socket not connected: " << socket->state();
        return;
    }
    // The frame goes into the socket's buffer, which the event loop writes out:
    // waiting here would dispatch incoming frames inside the sender's call.
    QDataStream stream(socket);
    stream << frame;
}

void QAmqpClientPrivate::close(int code, const QString &text, int classId, int methodId)
{
    // Sends the method and changes no state: setting closing and ending the socket are left to the
    // caller.
    QAmqpMethodFrame frame(QAmqpFrame::Connection, miClose);
    frame.setArguments(QAmqpCodec::closeArguments({code, text, quint16(classId), quint16(methodId)}));
    qAmqpDebug("<- connection#close( reply-code=%d, reply-text=%s, class-id=%d, method-id:%d )", code,
               qPrintable(text), classId, methodId);
    sendFrame(frame);
}

void QAmqpClientPrivate::framingError(int code, const QString &text)
{
    qWarning().noquote() << QStringLiteral("QAmqpClient: broken frame from %1:%2 (%3 %4); closing the connection")
                                .arg(host)
                                .arg(port)
                                .arg(code)
                                .arg(text);
    // The close must be written while the socket is still connected; disconnectFromHost() below
    // lets pending data out before it ends the connection.
    close(code, text);
    // With closing set, the errors and silence that may follow are not treated as a new failure.
    closing = true;
    connected = false;
    buffer.clear();
    // After a broken frame the start of the next one cannot be found, so what has already arrived
    // is thrown away. Callers must return without reading on.
    socket->readAll();
    socket->disconnectFromHost();
}

quint32 QAmqpClientPrivate::inboundFrameLimit() const
{
    // Until tune has been handled just our own maximum is known. If ours is 131072 and the broker
    // asks for 65536, the limit drops to 65536 from then on.
    return quint32(tuned ? negotiatedFrameMax : frameMax);
}

void QAmqpClientPrivate::stepBackOff()
{
    // A wait set through setAutoReconnect() stays the same after each failure.
    if (reconnectFixedTimeout)
        return;
    // The first failure after a successful connect finds 0 here and sets 1000;
    // _q_socketConnected() puts it back to 0.
    if (timeout <= 0)
        timeout = backOffStart;
    else if (timeout < backOffCeiling)
        timeout *= backOffFactor;
}

void QAmqpClientPrivate::requestReconnect()
{
    // Remembered in case the socket is still going down: then the timer is not started here, and
    // _q_socketDisconnected() does it when it sees the flag.
    reconnectPending = true;
    if (socket->state() == QAbstractSocket::UnconnectedState)
        reconnectTimer->start(qMax(timeout, 0));
}

quint16 QAmqpClientPrivate::channelLimit() const
{
    // The agreed maximum comes first, then our own, then the largest 16-bit number. A value of 0
    // at either step means that it sets no limit.
    if (tuned && negotiatedChannelMax > 0)
        return negotiatedChannelMax;
    if (channelMax > 0)
        return quint16(channelMax);
    return std::numeric_limits<quint16>::max();
}

quint16 QAmqpClientPrivate::reserveChannel(int requested, bool *needOpen)
{
    const quint16 limit = channelLimit();
    quint16 number = 0;
    // A requested number is taken without comparing it with the limit; QAmqpChannelPrivate::open()
    // does that once the limit is known.
    if (requested > 0 && requested <= std::numeric_limits<quint16>::max()) {
        number = quint16(requested);
    } else {
        // A negative number is the ordinary way to ask for the next free one and gives no warning.
        if (requested == 0 || requested > std::numeric_limits<quint16>::max())
            qWarning() << "QAmqpClient: channel number" << requested << "is not usable; taking the next free one";
        // The next number after the last one handed out, wrapping to the lowest
        // free one, so numbers of this connection never exceed its maximum.
        for (quint32 n = quint32(lastChannel) + 1; n <= limit && !number; ++n) {
            if (!channelUsers.contains(quint16(n)))
                number = quint16(n);
        }
        // Runs just when nothing above the last number was free. The counter is wider than 16
        // bits, so that with a limit of 65535 it can pass the limit and end the loop.
        for (quint32 n = 1; n <= limit && !number; ++n) {
            if (!channelUsers.contains(quint16(n)))
                number = quint16(n);
        }
        if (!number) {
            qWarning() << "QAmqpClient: no free channel number up to" << limit;
            *needOpen = false;
            // Channel 0 belongs to the connection itself, so here it means that no number was
            // reserved; nothing is counted for it.
            return 0;
        }
    }
    // An object given a number that another object of this connection holds
    // shares that channel, which the other one opens.
    *needOpen = !channelUsers.contains(number);
    // Counted after needOpen is worked out, or the number would look taken by someone else. A new
    // entry starts at 0 and becomes 1.
    ++channelUsers[number];
    // The mark just rises: after 7, an object asking for 3 leaves it at 7 and the next free number
    // tried is 8. A number released a moment ago is therefore not reused at once.
    if (number > lastChannel)
        lastChannel = number;
    return number;
}

void QAmqpClientPrivate::releaseChannel(quint16 channel)
{
    auto it = channelUsers.find(channel);
    // An object that got no number releases channel 0, which has no entry.
    if (it == channelUsers.end())
        return;
    // The entry must go at zero, because reserveChannel() takes a number as used when it has an
    // entry, whatever the count.
    if (--it.value() <= 0)
        channelUsers.erase(it);
}

bool QAmqpClientPrivate::_q_method(const QAmqpMethodFrame &frame)
{
    // False tells the caller that the frame is not for the connection. Unknown ids within the
    // class are logged and count as handled.
    if (frame.methodClass() != QAmqpFrame::Connection)
        return false;
    switch (frame.id()) {
    case miStart:
        start(frame);
        break;
    case miSecure:
        secure(frame);
        break;
    case miTune:
        tune(frame);
        break;
    case miOpenOk:
        openOk(frame);
        break;
    case miClose:
        closeReceived(frame);
        break;
    case miCloseOk:
        closeOk(frame);
        break;
    case miBlocked:
        blockedReceived(frame);
        break;
    case miUnblocked:
        unblockedReceived();
        break;
    default:
        qAmqpDebug("Unknown method-id %d", frame.id());
        break;
    }
    return true;
}

void QAmqpClientPrivate::start(const QAmqpMethodFrame &frame)
{
    QByteArray data = frame.arguments();
    QDataStream stream(&data, QIODevice::ReadOnly);
    quint8 versionMajor = 0;
    quint8 versionMinor = 0;
    // The fields have no names on the wire, so they must be read in the order of the method: two
    // version bytes, the properties table, then mechanisms and locales as long strings.
    stream >> versionMajor >> versionMinor;
    QAmqpTable serverProperties;
    stream >> serverProperties;
    const QString mechanisms = QAmqpFrame::readAmqpField(stream, QAmqpMetaType::LongString).toString();
    const QString locales = QAmqpFrame::readAmqpField(stream, QAmqpMetaType::LongString).toString();
    // The mechanisms come as one string parted by spaces: "PLAIN AMQPLAIN" becomes two entries.
    // The test below compares whole entries, so a name that is just part of another does not
    // match.
    const QStringList mechanismList = mechanisms.split(QLatin1Char(' '));
    qAmqpDebug("-> connection#start( version_major=%d, version_minor=%d, mechanisms=(%s), locales=%s )",
               versionMajor, versionMinor, qPrintable(mechanismList.join(QLatin1Char(','))),
               qPrintable(locales));
    if (!QAmqpCodec::ok(stream) || !mechanismList.contains(authenticator->type())) {
        qWarning() << "QAmqpClient: the broker at" << host << "does not offer the login mechanism"
                   << authenticator->type() << "; closing";
        socket->disconnectFromHost();
        return;
    }
    startOk();
}

void QAmqpClientPrivate::secure(const QAmqpMethodFrame &)
{
    qAmqpDebug("-> connection#secure()");
}

void QAmqpClientPrivate::tune(const QAmqpMethodFrame &frame)
{
    QByteArray data = frame.arguments();
    QDataStream stream(&data, QIODevice::ReadOnly);
    quint16 brokerChannelMax = 0;
    quint32 brokerFrameMax = 0;
    quint16 brokerHeartbeat = 0;
    stream >> brokerChannelMax >> brokerFrameMax >> brokerHeartbeat;
    // Checked before the values are used, as a frame cut short would leave zeros, which mean "no
    // limit" here.
    if (!QAmqpCodec::ok(stream)) {
        framingError(QAMQP::SyntaxError, QStringLiteral("malformed connection.tune"));
        return;
    }
    // 0 is let through because it stands for no limit, not for a tiny frame.
    if (brokerFrameMax != 0 && brokerFrameMax < quint32(minFrameMax)) {
        framingError(QAMQP::SyntaxError, QStringLiteral("frame-max below 4096"));
        return;
    }
    // Each side's maximum is a limit: the smaller one holds, 0 meaning none.
    const quint16 ourChannelMax = quint16(qMax<qint16>(channelMax, 0));
    // If one side has no limit, the larger value is the other side's limit: 0 and 2047 give 2047.
    // If both have one, the smaller holds: 100 and 2047 give 100. Two zeros stay 0, which
    // channelLimit() reads as no agreed maximum.
    if (ourChannelMax == 0 || brokerChannelMax == 0)
        negotiatedChannelMax = qMax(ourChannelMax, brokerChannelMax);
    else
        negotiatedChannelMax = qMin(ourChannelMax, brokerChannelMax);
    negotiatedFrameMax = frameMax;
    if (brokerFrameMax != 0 && brokerFrameMax < quint32(frameMax))
        negotiatedFrameMax = qint32(brokerFrameMax);
    // With 0 on our side the broker's interval is taken, cut to 32767 because heartbeatDelay is a
    // signed 16-bit number.
    if (heartbeatDelay == 0)
        heartbeatDelay = qint16(qMin<quint16>(brokerHeartbeat, quint16(std::numeric_limits<qint16>::max())));
    // From here on inboundFrameLimit(), channelLimit() and frameMax() answer with the agreed
    // values, so those must be complete by now.
    tuned = true;

    qAmqpDebug("-> connection#tune( channel_max=%d, frame_max=%d, heartbeat=%d )", negotiatedChannelMax,
               negotiatedFrameMax, heartbeatDelay);
    heartbeatTimer->setInterval(heartbeatDelay * 1000);
    // An interval of 0 means that neither side wants heartbeats, so silence must not end the
    // connection either.
    if (heartbeatTimer->interval() == 0) {
        heartbeatTimer->stop();
        heartbeatWatch->stop();
    } else {
        heartbeatTimer->start();
        // Two intervals of silence are allowed: with a delay of 60 we send every 60 seconds and
        // give the broker up after 120. Even 32767 seconds, doubled and in milliseconds, fits an
        // int.
        heartbeatWatch->setInterval(2 * heartbeatDelay * 1000);
        heartbeatWatch->start();
    }
    // The broker sends no reply to tune-ok, so open follows straight away; the order of the two is
    // fixed by the protocol.
    tuneOk();
    open();
}

void QAmqpClientPrivate::openOk(const QAmqpMethodFrame &)
{
    qAmqpDebug("-> connection#openOk()");
    // Must be true before connected() is emitted, as the channels open in that signal and
    // QAmqpChannelPrivate::open() returns early on a client that is not connected.
    connected = true;
    brokerCloseText.clear();
    // The key must be built just as in _q_socketError(), or the broker would stay marked as
    // failing.
    if (noteBrokerConnected(QStringLiteral("%1:%2").arg(host).arg(port)))
        qInfo().noquote() << QStringLiteral("QAmqpClient: connected to %1:%2 again").arg(host).arg(port);
    emit q->connected();
}

void QAmqpClientPrivate::closeReceived(const QAmqpMethodFrame &frame)
{
    const QAmqpCodec::CloseReason reason = QAmqpCodec::readClose(frame.arguments());
    const int code = reason.code;
    const QString &text = reason.text;
    qAmqpDebug("-> connection#close( reply-code=%d, reply-text=%s, class-id=%d, method-id:%d )", code,
               qPrintable(text), reason.classId, reason.methodId);
    if (code != 0) {
        error = QAMQP::Error(code);
        errorString = text;
        // A close without a text still leaves something to show: code 320 with an empty text gives
        // "320".
        brokerCloseText = text.isEmpty() ? QString::number(code) : text;
        qWarning().noquote() << QStringLiteral("QAmqpClient: the broker at %1:%2 closed the connection: %3 %4")
                                    .arg(host)
                                    .arg(port)
                                    .arg(code)
                                    .arg(Util::maskKnownSecret(text, q->password()));
        emit q->error(error);
    }
    // The end of the socket that follows is then expected and brings neither a back-off nor a
    // failure message.
    closing = true;
    // A forced close, as when a broker shuts down, ends the socket from our side through
    // closeOk(). _q_socketDisconnected() then emits disconnected() and, with reconnectPending set,
    // starts the timer.
    if (code == QAMQP::ConnectionForcedError) {
        if (autoReconnect)
            reconnectPending = true; // started once the socket is down
        closeOk(frame);
        return;
    }
    connected = false;
    // For other codes the socket is still up here and the close-ok goes out next. When the socket
    // ends, _q_socketDisconnected() emits the signal again, so slots must bear being called twice.
    emit q->disconnected();
    sendCloseOk();
}

void QAmqpClientPrivate::closeOk(const QAmqpMethodFrame &)
{
    qAmqpDebug("-> connection#closeOk()");
    connected = false;
    closing = true;
    // Both timers stop before the socket does, so no heartbeat is sent and no silence reported
    // while the connection is ending.
    heartbeatTimer->stop();
    heartbeatWatch->stop();
    socket->disconnectFromHost();
}

void QAmqpClientPrivate::blockedReceived(const QAmqpMethodFrame &frame)
{
    QByteArray data = frame.arguments();
    QDataStream stream(&data, QIODevice::ReadOnly);
    const QString reason = QAmqpFrame::readAmqpField(stream, QAmqpMetaType::ShortString).toString();
    qAmqpDebug("-> connection#blocked( reason=%s )", qPrintable(reason));
    // The warning is given for the change to blocked alone, while the signal is emitted for each
    // message, as the reason may differ.
    const bool wasBlocked = blocked;
    blocked = true;
    blockedReason = reason;
    if (!wasBlocked) {
        qWarning().noquote() << QStringLiteral("QAmqpClient: the broker at %1:%2 blocks publishing: %3")
                                    .arg(host)
                                    .arg(port)
                                    .arg(reason);
    }
    emit q->blocked(reason);
}

void QAmqpClientPrivate::unblockedReceived()
{
    qAmqpDebug("-> connection#unblocked()");
    // An unblocked message without a block before it is ignored, so unblocked() pairs with an
    // earlier blocked().
    if (!blocked)
        return;
    blocked = false;
    blockedReason.clear();
    qInfo().noquote() << QStringLiteral("QAmqpClient: the broker at %1:%2 takes publishing again").arg(host).arg(port);
    emit q->unblocked();
}

void QAmqpClientPrivate::startOk()
{
    QAmqpTable clientProperties;
    // Without this capability a broker under a resource alarm just stops
    // reading, and what is published piles up unseen in the socket.
    // A refused login is told by a connection.close with the broker's reason
    // only to a client that asks; else the socket just ends, as when the broker
    // is away.
    clientProperties.insert(QStringLiteral("capabilities"),
                            QVariantHash{{QStringLiteral("connection.blocked"), true},
                                         {QStringLiteral("authentication_failure_close"), true}});
    clientProperties.insert(QStringLiteral("product"), QStringLiteral("QAMQP"));
    clientProperties.insert(QStringLiteral("version"), QStringLiteral("0.5.0"));
    clientProperties.insert(QStringLiteral("platform"), QStringLiteral("Qt %1").arg(QLatin1String(qVersion())));
    QByteArray arguments;
    QDataStream stream(&arguments, QIODevice::WriteOnly);
    stream << clientProperties;
    // The authenticator writes two fields, mechanism and response, which belong between the client
    // properties and the locale; an implementation must write both, in that order.
    authenticator->write(stream);
    QAmqpFrame::writeAmqpField(stream, QAmqpMetaType::ShortString, QStringLiteral("en_US"));
    QAmqpMethodFrame frame(QAmqpFrame::Connection, miStartOk);
    frame.setArguments(arguments);
    qAmqpDebug("<- connection#startOk()");
    sendFrame(frame);
}

void QAmqpClientPrivate::tuneOk()
{
    QByteArray arguments;
    QDataStream stream(&arguments, QIODevice::WriteOnly);
    // The widths are part of the method: 16, 32 and 16 bits. QDataStream writes big-endian unless
    // told otherwise, as AMQP needs.
    stream << quint16(negotiatedChannelMax) << quint32(negotiatedFrameMax) << quint16(heartbeatDelay);
    QAmqpMethodFrame frame(QAmqpFrame::Connection, miTuneOk);
    frame.setArguments(arguments);
    qAmqpDebug("<- connection#tuneOk( channelMax=%d, frameMax=%d, heartbeatDelay=%d )", negotiatedChannelMax,
               negotiatedFrameMax, heartbeatDelay);
    sendFrame(frame);
}

void QAmqpClientPrivate::open()
{
    QByteArray arguments;
    QDataStream stream(&arguments, QIODevice::WriteOnly);
    QAmqpFrame::writeAmqpField(stream, QAmqpMetaType::ShortString, virtualHost);
    // Two reserved fields follow the virtual host: an empty short string, which is one zero byte,
    // and a byte of flags.
    stream << quint8(0) << quint8(0);
    QAmqpMethodFrame frame(QAmqpFrame::Connection, miOpen);
    frame.setArguments(arguments);
    qAmqpDebug("<- connection#open( virtualHost=%s, reserved-1=%d, reserved-2=%d )", qPrintable(virtualHost), 0, 0);
    sendFrame(frame);
}

void QAmqpClientPrivate::sendCloseOk()
{
    QAmqpMethodFrame frame(QAmqpFrame::Connection, miCloseOk);
    qAmqpDebug("<- connection#closeOk()");
    sendFrame(frame);
}

// ---------------------------------------------------------------------------
// QAmqpClient

QAmqpClient::QAmqpClient(QObject *parent) : QObject(parent), d(new QAmqpClientPrivate(this))
{
    d->init();
}

QAmqpClient::~QAmqpClient()
{
    // Set first: from here on clientPrivate() gives the channels null, so they neither send nor
    // unregister, and socket errors are not acted on.
    d->destroying = true;
    d->heartbeatTimer->stop();
    d->heartbeatWatch->stop();
    d->reconnectTimer->stop();
    if (d->connected)
        d->_q_disconnect();
    // The channel objects go first, while the connection they point at still
    // exists; they do not unregister from a connection that is going away.
    const QList<QAmqpChannel *> channels = findChildren<QAmqpChannel *>(QString(), Qt::FindDirectChildrenOnly);
    // Done by hand, because QObject would delete the children after d is gone.
    qDeleteAll(channels);
    // Deleting a socket can still emit signals, which must not reach slots of a client that is
    // half destroyed.
    d->socket->disconnect(this);
    // The event loop will not write for this socket again, so a close method still in its buffer
    // is pushed out now.
    d->socket->flush();
    delete d->socket;
    d->socket = nullptr;
    delete d;
    d = nullptr;
}

quint32 QAmqpClient::port() const
{
    return d->port;
}

void QAmqpClient::setPort(quint32 port)
{
    d->port = quint16(port);
}

QString QAmqpClient::host() const
{
    return d->host;
}

void QAmqpClient::setHost(const QString &host)
{
    // Takes effect at the next connect; a running connection is not moved.
    d->host = host;
}

QString QAmqpClient::virtualHost() const
{
    return d->virtualHost;
}

void QAmqpClient::setVirtualHost(const QString &virtualHost)
{
    d->virtualHost = virtualHost;
}

QString QAmqpClient::username() const
{
    if (auto *plain = dynamic_cast<QAmqpPlainAuthenticator *>(d->authenticator.data()))
        return plain->login();
    // Another kind of authenticator has no login to tell, so the answer is empty.
    return QString();
}

void QAmqpClient::setUsername(const QString &username)
{
    if (auto *plain = dynamic_cast<QAmqpPlainAuthenticator *>(d->authenticator.data()))
        plain->setLogin(username);
}

QString QAmqpClient::password() const
{
    if (auto *plain = dynamic_cast<QAmqpPlainAuthenticator *>(d->authenticator.data()))
        return plain->password();
    return QString();
}

void QAmqpClient::setPassword(const QString &password)
{
    if (auto *plain = dynamic_cast<QAmqpPlainAuthenticator *>(d->authenticator.data()))
        plain->setPassword(password);
}

void QAmqpClient::setAuthenticator(const QSharedPointer<QAmqpAuthenticator> &authenticator)
{
    // A null pointer is ignored, so there is one at all times; start() and startOk() use it
    // without a test.
    if (authenticator)
        d->authenticator = authenticator;
}

QSharedPointer<QAmqpAuthenticator> QAmqpClient::authenticator() const
{
    return d->authenticator;
}

bool QAmqpClient::autoReconnect() const
{
    return d->autoReconnect;
}

void QAmqpClient::setAutoReconnect(bool value)
{
    setAutoReconnect(value, 0);
}

void QAmqpClient::setAutoReconnect(bool value, int timeout)
{
    d->autoReconnect = value;
    // A wait of at least 1 ms is used unchanged for each retry: 3000 means three seconds after
    // every failure. Otherwise the growing waits of stepBackOff() apply, starting from 0.
    if (value && timeout >= 1) {
        d->reconnectFixedTimeout = true;
        d->timeout = timeout;
    } else {
        d->reconnectFixedTimeout = false;
        d->timeout = 0;
    }
}

qint16 QAmqpClient::channelMax() const
{
    return d->channelMax;
}

bool QAmqpClientPrivate::canModify(const char *setter) const
{
    if (connected) {
        qAmqpDebug() << setter << "can't modify value while connected";
    }
    // The limits are agreed during the handshake, so a change made while connected would not match
    // what the broker was told.
    return !connected;
}

void QAmqpClient::setChannelMax(qint16 channelMax)
{
    if (d->canModify(Q_FUNC_INFO))
        d->channelMax = channelMax;
}

qint32 QAmqpClient::frameMax() const
{
    // The agreed value is still returned after a disconnect, until the next connect clears tuned.
    return d->tuned ? d->negotiatedFrameMax : d->frameMax;
}

void QAmqpClient::setFrameMax(qint32 frameMax)
{
    // Smaller values are raised to the minimum, the same one that tune() demands of the broker.
    if (d->canModify(Q_FUNC_INFO))
        d->frameMax = qMax(frameMax, QAmqpClientPrivate::minFrameMax);
}

qint16 QAmqpClient::heartbeatDelay() const
{
    return d->heartbeatDelay;
}

void QAmqpClient::setHeartbeatDelay(qint16 delay)
{
    // Negative values become 0, which leaves the choice to the broker's tune.
    if (d->canModify(Q_FUNC_INFO))
        d->heartbeatDelay = qMax<qint16>(delay, 0);
}

bool QAmqpClient::isConnected() const
{
    return d->connected;
}

bool QAmqpClient::isBlocked() const
{
    return d->blocked;
}

QString QAmqpClient::blockedReason() const
{
    return d->blockedReason;
}

qint64 QAmqpClient::bytesToWrite() const
{
    // sendFrame() does not wait for the socket, so this number is how a caller notices that frames
    // are piling up.
    return d->socket ? d->socket->bytesToWrite() : 0;
}

QAbstractSocket::SocketState QAmqpClient::socketState() const
{
    return d->socket->state();
}

QAMQP::Error QAmqpClient::error() const
{
    return d->error;
}

QString QAmqpClient::errorString() const
{
    return d->errorString;
}

QString QAmqpClient::brokerCloseText() const
{
    return d->brokerCloseText;
}

QAmqpExchange *QAmqpClient::createExchange(int channelNumber)
{
    return createExchange(QString(), channelNumber);
}

QAmqpExchange *QAmqpClient::createExchange(const QString &name, int channelNumber)
{
    // An empty name is looked up as well, so asking twice for an unnamed exchange gives the same
    // object. When one is found, channelNumber has no effect.
    if (auto *existing = qobject_cast<QAmqpExchange *>(d->exchanges->get(name)))
        return existing;
    auto *exchange = new QAmqpExchange(channelNumber, this);
    QAmqpChannelPrivate *cd = QAmqpChannelPrivate::get(exchange);
    // Registered before anything is sent, so that the broker's open-ok finds its handler.
    d->methodHandlersByChannel[exchange->channelNumber()].append(cd);
    connect(this, &QAmqpClient::connected, exchange, &QAmqpChannel::_q_open);
    connect(this, &QAmqpClient::disconnected, exchange, &QAmqpChannel::_q_disconnected);
    // The name must be set before put(), which files the exchange under it.
    if (!name.isEmpty())
        exchange->setName(name);
    // Opens at once on a live connection; on one that is still down it does nothing, and the
    // connected() signal wired above opens the channel later.
    cd->open();
    d->exchanges->put(exchange);
    return exchange;
}

QAmqpQueue *QAmqpClient::createQueue(int channelNumber)
{
    return createQueue(QString(), channelNumber);
}

QAmqpQueue *QAmqpClient::createQueue(const QString &name, int channelNumber)
{
    // Unlike exchanges, each request without a name makes a new queue; the index takes it in when
    // the broker has named it.
    if (!name.isEmpty()) {
        if (auto *existing = qobject_cast<QAmqpQueue *>(d->queues->get(name)))
            return existing;
    }
    auto *queue = new QAmqpQueue(channelNumber, this);
    QAmqpChannelPrivate *cd = QAmqpChannelPrivate::get(queue);
    const quint16 channel = queue->channelNumber();
    d->methodHandlersByChannel[channel].append(cd);
    // A message reaches a queue as a method, a content header and body frames, and each kind has
    // its own table of handlers.
    d->contentHandlerByChannel[channel].append(QAmqpQueue::contentHandler(queue));
    d->bodyHandlersByChannel[channel].append(QAmqpQueue::bodyHandler(queue));
    connect(this, &QAmqpClient::connected, queue, &QAmqpChannel::_q_open);
    connect(this, &QAmqpClient::disconnected, queue, &QAmqpChannel::_q_disconnected);
    if (!name.isEmpty())
        queue->setName(name);
    cd->open();
    d->queues->put(queue);
    return queue;
}

void QAmqpClient::connectToHost(const QString &uri)
{
    // An empty URI connects with the settings already in place.
    if (!uri.isEmpty())
        d->parseConnectionString(uri);
    d->_q_connect();
}

void QAmqpClient::disconnectFromHost()
{
    d->_q_disconnect();
}

void QAmqpClient::ignoreSslErrors(const QList<QSslError> &errors)
{
    d->socket->ignoreSslErrors(errors);
}

void QAmqpClient::_q_socketConnected()
{
    // Reaching the host is enough to start the growing waits afresh, even if the login is refused
    // later.
    if (!d->reconnectFixedTimeout)
        d->timeout = 0;
    // The protocol name, a zero byte and version 0-9-1. It must be the first thing sent, and the
    // array has no closing zero, so sizeof gives exactly 8. On a TLS connection QSslSocket holds
    // it back until the handshake is done.
    static const char header[] = {'A', 'M', 'Q', 'P', 0, 0, 9, 1};
    d->socket->write(header, sizeof(header));
}

void QAmqpClient::_q_socketDisconnected()
{
    d->buffer.clear();
    d->heartbeatWatch->stop();
    // The channels forget their state before disconnected() is emitted, so its slots see them
    // closed.
    const QList<QAmqpChannel *> channels = findChildren<QAmqpChannel *>(QString(), Qt::FindDirectChildrenOnly);
    for (QAmqpChannel *channel : channels)
        QAmqpChannelPrivate::get(channel)->resetInternalState();
    d->connected = false;
    // A new connection starts unblocked; the broker tells it again if need be.
    d->blocked = false;
    d->blockedReason.clear();
    emit disconnected();
    // The state is asked again because a slot of disconnected() may have started a new connection
    // already.
    if (d->reconnectPending && d->socket->state() == QAbstractSocket::UnconnectedState)
        d->reconnectTimer->start(qMax(d->timeout, 0));
}

void QAmqpClient::_q_readyRead()
{
    // Every byte from the broker shows it is alive.
    if (d->heartbeatTimer && d->heartbeatTimer->isActive())
        d->heartbeatWatch->start();
    // Handlers run foreign code that may delete this client; after that d must not be touched, so
    // the guard is tested first wherever a handler may have run.
    const QPointer<QAmqpClient> guard(this);
    // Seven bytes are the frame header: one for the type, two for the channel and four for the
    // size of the payload.
    while (d->socket->bytesAvailable() >= 7) {
        char header[7];
        // The header is peeked, not read: if the rest has not arrived, all bytes stay in the
        // socket and the next readyRead() starts again from the same place.
        if (d->socket->peek(header, sizeof(header)) != qint64(sizeof(header)))
            return;
        const quint8 type = quint8(header[0]);
        const quint16 channel = qFromBigEndian<quint16>(header + 1);
        const quint32 size = qFromBigEndian<quint32>(header + 3);
        // The announced size is checked before anything is buffered for it.
        if (size > d->inboundFrameLimit()) {
            d->framingError(QAMQP::FrameError, QStringLiteral("frame size too large"));
            return;
        }
        // The payload is framed by the header and one end byte, so a size of 100 needs 108 bytes
        // on the wire.
        if (d->socket->bytesAvailable() < qint64(size) + QAmqpFrame::FrameOverhead)
            return;
        d->buffer = d->socket->read(qint64(size) + QAmqpFrame::FrameOverhead);
        // A wrong last byte means that the announced size did not match the frame, so the position
        // of later frames cannot be relied on.
        if (quint8(d->buffer.at(d->buffer.size() - 1)) != QAmqpFrame::FrameEnd) {
            d->framingError(QAMQP::UnexpectedFrameError, QStringLiteral("wrong end of frame"));
            return;
        }
        QDataStream stream(&d->buffer, QIODevice::ReadOnly);
        switch (type) {
        case QAmqpFrame::Method: {
            QAmqpMethodFrame frame;
            stream >> frame;
            if (!QAmqpCodec::ok(stream)) {
                d->framingError(QAMQP::FrameError, QStringLiteral("malformed method frame"));
                return;
            }
            // Connection methods are handled by the client itself and do not go through the
            // channel tables.
            if (frame.methodClass() == QAmqpFrame::Connection) {
                d->_q_method(frame);
                break;
            }
            // The list is copied, since a handler may change the table during the loop. A channel
            // without handlers gives an empty list, and its frame is dropped.
            const QList<QAmqpMethodFrameHandler *> handlers = d->methodHandlersByChannel.value(channel);
            for (QAmqpMethodFrameHandler *handler : handlers) {
                // A handler may delete channels (or this client) while the frame is dispatched.
                if (!guard || !d->methodHandlersByChannel.value(channel).contains(handler))
                    continue;
                handler->_q_method(frame);
            }
            break;
        }
        case QAmqpFrame::Header: {
            // Channel 0 carries the connection's own methods and heartbeats, never message
            // content.
            if (channel == 0) {
                d->framingError(QAMQP::ChannelError, QStringLiteral("channel number must be greater than zero"));
                return;
            }
            QAmqpContentFrame frame;
            stream >> frame;
            if (!QAmqpCodec::ok(stream)) {
                d->framingError(QAMQP::FrameError, QStringLiteral("malformed content header"));
                return;
            }
            const QList<QAmqpContentFrameHandler *> handlers = d->contentHandlerByChannel.value(channel);
            for (QAmqpContentFrameHandler *handler : handlers) {
                if (!guard || !d->contentHandlerByChannel.value(channel).contains(handler))
                    continue;
                handler->_q_content(frame);
            }
            break;
        }
        case QAmqpFrame::Body: {
            if (channel == 0) {
                d->framingError(QAMQP::ChannelError, QStringLiteral("channel number must be greater than zero"));
                return;
            }
            QAmqpContentBodyFrame frame;
            stream >> frame;
            const QList<QAmqpContentBodyFrameHandler *> handlers = d->bodyHandlersByChannel.value(channel);
            for (QAmqpContentBodyFrameHandler *handler : handlers) {
                if (!guard || !d->bodyHandlersByChannel.value(channel).contains(handler))
                    continue;
                handler->_q_body(frame);
            }
            break;
        }
        case QAmqpFrame::Heartbeat:
            if (channel != 0) {
                d->framingError(QAMQP::FrameError, QStringLiteral("heartbeat must have channel id zero"));
                return;
            }
            qAmqpDebug("AMQP: Heartbeat");
            break;
        default:
            qAmqpDebug() << "AMQP: Unknown frame type: " << type;
            d->framingError(QAMQP::FrameError, QStringLiteral("invalid frame type"));
            return;
        }
        // Tested before the loop condition reads d again.
        if (!guard)
            return;
    }
}

void QAmqpClient::_q_socketError(QAbstractSocket::SocketError error)
{
    Q_UNUSED(error)
    d->errorString = d->socket->errorString();
    // The end of a connection that either side closed is no failure.
    if (d->closing || d->destroying)
        return;
    // This failure came from the network, so the text of an earlier close by the broker no longer
    // explains it.
    d->brokerCloseText.clear();
    // Must come before requestReconnect(), which starts the timer with the wait worked out here.
    d->stepBackOff();
    qAmqpDebug() << "socket error: " << d->socket->errorString();
    const QString failure =
        QStringLiteral("QAmqpClient: connection to %1:%2 failed: %3").arg(d->host).arg(d->port).arg(d->errorString);
    if (noteBrokerFailed(QStringLiteral("%1:%2").arg(d->host).arg(d->port)))
        qWarning().noquote() << failure;
    else
        qDebug().noquote() << failure;
    const QAbstractSocket::SocketState state = d->socket->state();
    // Brings the socket to the unconnected state, so that requestReconnect() can start the timer
    // itself.
    if (state != QAbstractSocket::UnconnectedState)
        d->socket->abort();
    if (d->autoReconnect) {
        qAmqpDebug() << "trying to reconnect after: " << d->timeout << "ms";
        d->requestReconnect();
    }
}

void QAmqpClient::_q_heartbeat()
{
    QAmqpHeartbeatFrame frame;
    // Sent at each interval, whether or not other frames went out in between.
    d->sendFrame(frame);
}

void QAmqpClient::_q_heartbeatTimeout()
{
    if (d->closing || d->destroying)
        return;
    d->errorString = QStringLiteral("no frame from the broker for %1 ms").arg(d->heartbeatWatch->interval());
    d->brokerCloseText.clear();
    qWarning().noquote() << QStringLiteral("QAmqpClient: %1 at %2:%3; the connection is taken as dead")
                                .arg(d->errorString)
                                .arg(d->host)
                                .arg(d->port);
    d->stepBackOff();
    // Set before abort(), which makes the socket emit disconnected() within the call;
    // _q_socketDisconnected() needs the flag to start the timer.
    if (d->autoReconnect)
        d->reconnectPending = true;
    d->heartbeatTimer->stop();
    // The peer is taken as gone, so nothing is sent to it and no close-ok is awaited.
    d->socket->abort();
    // Catches the case where the end of the socket did not start the timer. The flag is tested
    // again because a slot may have connected or disconnected by hand, which clears it.
    if (d->reconnectPending && !d->reconnectTimer->isActive())
        d->requestReconnect();
}

void QAmqpClient::_q_connect()
{
    d->_q_connect();
}

void QAmqpClient::_q_disconnect()
{
    d->_q_disconnect();
}

void QAmqpClient::_q_reconnectTimeout()
{
    d->reconnectPending = false;
    d->_q_connect();
}
