/*
 * Turns UDP datagrams into a list of the hosts that are announcing themselves. A datagram is
 * parsed, filtered by id, group and version, and compared with the last accepted one; a packet
 * that passes first updates the host list through processPacket and addHost, then goes out as a
 * signal. A repeating timer ages the records and removes hosts that stay silent. The mutex keeps
 * socket replacement and reading apart and stays locked while the read loop emits, whereas this
 * machine's addresses have their own lock, so a receiver may call isLocal.
 */
#include "services/broadcastlistener.h"

#include "services/broadcastlistener_p.h"
#include "services/serviceinfo.h"
#include "util/settings.h"

#include <QDebug>
#include <QUdpSocket>

#include <limits>

namespace {

// The trailing space matters in these prefixes: trace() joins its pieces without a separator.
const QString setEnabledName = QStringLiteral("BroadcastListener: BroadcastListenerPrivate::setEnabled ");
const QString readName = QStringLiteral("BroadcastListener: BroadcastListenerPrivate::onReadyRead ");
const QString addHostName = QStringLiteral("BroadcastListener: BroadcastListenerPrivate::addHost ");

struct WarningSettings
{
    bool deformed;
    // Not the only switch: a mismatch is also logged whenever the listener is bound to a group.
    bool versionMismatch;
};

// Read once per run, at the first datagram.
const WarningSettings &warningSettings()
{
    static const WarningSettings settings{
        Settings::instance()->value(Settings::Key("broadcast-warn-deformed-packets"), false).toBool(),
        Settings::instance()->value(Settings::Key("broadcast-warn-version-mismatch"), false).toBool(),
    };
    return settings;
}

const int defaultSilentTicks = 3;

// Read once per run, at the first tick.
int timeoutCount()
{
    static const int count = BroadcastListener::BroadcastListenerPrivate::silentTickLimit(
        Settings::instance()->value(Settings::Key("broadcast-timeout-count"), defaultSilentTicks));
    return count;
}

QString dump(const BroadcastPacket &packet)
{
    // The temporary QDebug writes its buffer into the text when it is destroyed at the end of that
    // statement, so the text is complete on return.
    QString text;
    QDebug(&text) << packet;
    return text;
}

QString uuidText(const QUuid &uuid)
{
    return uuid.toString();
}

} // namespace

BroadcastListener::BroadcastListenerPrivate::BroadcastListenerPrivate(BroadcastListener *owner)
    : QObject(owner), version(Version::current()), owner(owner)
{
    // The static initialiser registers the types once per process. Queued connections need the
    // registration to copy these signal and slot arguments.
    static const int types[] = {
        qRegisterMetaType<QNetworkAddressEntry>("QNetworkAddressEntry"),
        qRegisterMetaType<QAbstractSocket::SocketState>("QAbstractSocket::SocketState"),
        qRegisterMetaType<BroadcastPacket>("BroadcastPacket"),
        qRegisterMetaType<QHostAddress>("QHostAddress"),
    };
    Q_UNUSED(types);
    const int configured = Settings::instance()->value(Settings::Key("broadcast-port"), 10101).toInt();
    // The range is checked before the cast, because quint16 would wrap: 70000 would become port
    // 4464. Anything outside 1 to 65535 gives 10101.
    port = configured > 0 && configured <= 65535 ? quint16(configured) : quint16(10101);
    // With 5-second ticks and the default limit of 3, a host is dropped at the fourth tick without
    // a packet, 15 to 20 seconds after its last one.
    timer.setInterval(5000);
    connect(&timer, &QTimer::timeout, this, &BroadcastListenerPrivate::onTimerTimeout);
    {
        QMutexLocker entries(&entriesLock);
        localEntries = ipMonitor.entries();
    }
    connect(&ipMonitor, &IPMonitor::networkEntryAdded, this, &BroadcastListenerPrivate::onNetworkEntryAdded);
    connect(&ipMonitor, &IPMonitor::networkEntryRemoved, this, &BroadcastListenerPrivate::onNetworkEntryRemoved);
}

BroadcastListener::BroadcastListenerPrivate::~BroadcastListenerPrivate()
{
    timer.stop();
    // Deleted here while the members still exist; QObject would delete this child only after they
    // are gone.
    delete socket;
}

void BroadcastListener::BroadcastListenerPrivate::trace(const QStringList &pieces)
{
    // setEnabled and onReadyRead call this with the mutex held, and it is not recursive, so a
    // directly connected receiver of logMessage must not call setEnabled either.
    emit owner->logMessage(pieces.join(QString()));
}

void BroadcastListener::BroadcastListenerPrivate::setEnabled(bool enable)
{
    // An existing socket is dropped in both cases, so enabling twice simply rebinds, with the port
    // set by then. The host list is left alone: while disabled no tick runs, so no host is
    // reported as stopped.
    QMutexLocker lock(&mutex);
    timer.stop();
    if (socket) {
        socket->close();
        // Deferred deletion lets events and signals of the old socket that are still being handled
        // finish first.
        socket->deleteLater();
        socket = nullptr;
    }
    if (!enable)
        return;
    socket = new QUdpSocket(this);
    connect(socket, &QUdpSocket::readyRead, this, &BroadcastListenerPrivate::onReadyRead);
    // The two flags let other sockets on this machine bind the same port. A failed bind is only
    // logged; the next attempt comes with the next setEnabled(true).
    if (socket->bind(QHostAddress::AnyIPv4, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        qDebug() << "BroadcastListener: Socket bound successfully!" << port;
        trace({ setEnabledName, QStringLiteral("Socket bound successfully!") });
    } else {
        qDebug() << "BroadcastListener: Failed to bind socket!" << port << socket->errorString();
        trace({ setEnabledName, QStringLiteral("Failed to bind socket!") });
    }
    // Connected after the bind, so onStateChanged reports only later changes, not those of binding
    // itself.
    connect(socket, &QUdpSocket::stateChanged, this, &BroadcastListenerPrivate::onStateChanged);
    timer.start();
}

void BroadcastListener::BroadcastListenerPrivate::onStateChanged(QAbstractSocket::SocketState state)
{
    trace({ QStringLiteral("BroadcastListener: BroadcastListenerPrivate::onStateChanged. State =  "),
            QString::number(int(state)) });
}

void BroadcastListener::BroadcastListenerPrivate::onNetworkEntryAdded(QNetworkAddressEntry entry)
{
    QMutexLocker entries(&entriesLock);
    localEntries.append(entry);
}

void BroadcastListener::BroadcastListenerPrivate::onNetworkEntryRemoved(QNetworkAddressEntry entry)
{
    QMutexLocker entries(&entriesLock);
    localEntries.removeAll(entry);
}

bool BroadcastListener::BroadcastListenerPrivate::isLocal(const QHostAddress &address) const
{
    QMutexLocker entries(&entriesLock);
    for (const QNetworkAddressEntry &entry : localEntries) {
        if (entry.ip() == address)
            return true;
    }
    return false;
}

void BroadcastListener::BroadcastListenerPrivate::onReadyRead()
{
    const WarningSettings &warn = warningSettings();
    QMutexLocker lock(&mutex);
    trace({ readName });
    // Its null id differs from that of any packet reaching the comparison, so the first accepted
    // packet in a call is never taken for a repeat. It lives for one call only.
    BroadcastPacket previous;
    // The queue has to be emptied: QUdpSocket does not emit readyRead again while an earlier
    // datagram is left unread.
    while (socket && socket->hasPendingDatagrams()) {
        const qint64 size = socket->pendingDatagramSize();
        // pendingDatagramSize() returns -1 when nothing is waiting, hence the lower bound. The
        // bytes may start uninitialised because the array is cut to the length actually read.
        QByteArray datagram(int(qBound<qint64>(0, size, 65536)), Qt::Uninitialized);
        QHostAddress sender;
        const qint64 read = socket->readDatagram(datagram.data(), datagram.size(), &sender);
        if (read < 0)
            break;
        datagram.truncate(int(read));
        BroadcastPacket packet = BroadcastPacket::fromJSON(datagram);
        // Set after parsing, since fromJSON returns a whole new packet.
        packet.receivedOn = sender;
        trace({ readName, QStringLiteral("BroadcastPacket received") });
        // Covers both a datagram that fromJSON refused and one whose "id" is present but is no
        // uuid text.
        if (packet.id.isNull()) {
            trace({ readName, QStringLiteral("BroadcastPacket received with null id") });
            if (warn.deformed)
                qWarning().noquote() << "BroadcastListener: found malformed broadcast packet:" << dump(packet);
            continue;
        }
        if (!groupId.isNull() && packet.groupId != groupId) {
            trace({ readName, QStringLiteral("BroadcastPacket group id don't match ") });
            continue;
        }
        // If this program's own version is not valid, the check is skipped and every version is
        // accepted.
        if (version.isValid() && !version.matches(packet.version, Version::AllFields)) {
            trace({ readName, QStringLiteral("BroadcastPacket versions don't match ") });
            // With a group set, the sender has already passed the group check, so the mismatch
            // lies within one server group and is logged whatever the setting says.
            if (warn.versionMismatch || !groupId.isNull()) {
                qWarning() << "Received broadcast from server running a different version of Kelm";
                qWarning() << " this server:\t" << version;
                qWarning() << " other server:\t" << packet.version << "(" << sender.toString() << ")";
                qWarning() << "Please make sure all servers in this Server Group are running the same version";
            }
            continue;
        }
        if (!packet.data.isValid()) {
            qWarning().noquote() << "BroadcastListener: no message in broadcast packet:" << dump(packet);
            trace({ QStringLiteral("BroadcastListener: no message in broadcast packet") });
        }
        // The host record is updated before the packet is emitted, so for a new host
        // broadcastingStarted comes before broadcastPacketReceived.
        if (packet != previous) {
            processPacket(packet);
            trace({ readName, QStringLiteral("BroadcastPacket about to emit ") });
            emit owner->broadcastPacketReceived(packet);
            trace({ readName, QStringLiteral("BroadcastPacket emitted ") });
        } else {
            trace({ readName, QStringLiteral("repeated packet") });
        }
        previous = packet;
    }
}

void BroadcastListener::BroadcastListenerPrivate::processPacket(const BroadcastPacket &packet)
{
    // Looks at the address the packet names, not the one it came from. Only the record is skipped;
    // onReadyRead still emits the packet.
    if (ignoreLocal && isLocal(packet.ip))
        return;
    for (Host &host : hosts) {
        // Id and address must both match, so a machine announcing itself under two addresses has
        // two records, each ageing on its own.
        if (host.id == packet.id && host.address == packet.ip) {
            host.missedTicks = 0;
            return;
        }
    }
    Host host;
    host.id = packet.id;
    host.address = packet.ip;
    host.hostName = packet.hostname;
    host.groupId = packet.groupId;
    host.groupName = packet.groupName;

    // The services are parsed for the log only; elements that cannot be read are left out, and if
    // none remains the raw data is logged instead.
    QList<ServiceInfo> services;
    for (const QVariant &element : packet.data.toList()) {
        ServiceInfo service;
        if (service.fromVariant(element))
            services << service;
    }
    QString line;
    {
        // The inner block ends the stream's life, which flushes it into the line before the line
        // is used.
        QDebug out(&line);
        out.noquote() << "BroadcastListener:" << packet.ip.toString();
        if (services.isEmpty())
            out << packet.data;
        out << "\n\t machine id:" << uuidText(packet.id) << "is broadcasting"
            << "\n\t   group id:" << uuidText(packet.groupId) << "group name:" << packet.groupName;
    }
    qDebug().noquote() << line;
    trace({ line });
    if (!services.isEmpty()) {
        qDebug() << "Services:";
        for (const ServiceInfo &service : qAsConst(services))
            qDebug() << service;
    }
    addHost(host);
}

// The checks only warn; the host is appended in every case. The same id under another address is
// accepted silently if the group matches, as with one machine on two networks, but is reported if
// the groups differ, which suggests a copied machine id.
void BroadcastListener::BroadcastListenerPrivate::addHost(const Host &host)
{
    qDebug().noquote() << addHostName + QStringLiteral("About to add host");
    trace({ addHostName, QStringLiteral("About to add host") });
    for (const Host &known : qAsConst(hosts)) {
        if (known.id != host.id)
            continue;
        if (known.address == host.address) {
            qWarning() << "BroadcastListener: host added twice";
            trace({ QStringLiteral("BroadcastListener: host added twice") });
        } else if (known.groupId != host.groupId) {
            QStringList lines{ QStringLiteral(
                "BroadcastListener: same machine id seen on two servers in different clusters") };
            for (const Host *one : { &host, &known })
                lines << QStringLiteral("\t%1 machine: %2 group: %3 %4")
                             .arg(one->address.toString(), uuidText(one->id), uuidText(one->groupId), one->groupName);
            lines << QStringLiteral("Make sure /etc/quillmere/machine.uuid and /etc/quillmere/cluster.conf are different");
            for (const QString &text : qAsConst(lines)) {
                qWarning().noquote() << text;
                trace({ text });
            }
        }
    }
    // Appended before the signal, so a receiver that calls hosts() finds the new host there.
    hosts.append(host);
    emit owner->broadcastingStarted(host.address, host.id);
    qDebug().noquote() << addHostName + QStringLiteral("Broadcasting started emitted!");
    trace({ addHostName, QStringLiteral("Broadcasting started emitted!") });
}

void BroadcastListener::BroadcastListenerPrivate::removeHost(const Host &host)
{
    qDebug() << "BroadcastListener::removeHost:" << owner << host.address.toString() << uuidText(host.id)
             << "stopped broadcasting";
    trace({ QStringLiteral("BroadcastListener::removeHost: %1 %2 stopped broadcasting")
                .arg(host.address.toString(), uuidText(host.id)) });
    int removed = 0;
    // Runs backwards so that removeAt() does not shift the entries still to be checked.
    for (int i = hosts.size() - 1; i >= 0; --i) {
        if (hosts.at(i).id == host.id && hosts.at(i).address == host.address) {
            hosts.removeAt(i);
            ++removed;
        }
    }
    if (removed == 0) {
        qWarning() << "host wasn't in hosts_";
        trace({ QStringLiteral("host wasn't in hosts_") });
        return;
    }
    // Emitted once, after the removal, however many entries matched.
    emit owner->broadcastingStopped(host.address, host.id);
}

int BroadcastListener::BroadcastListenerPrivate::silentTickLimit(const QVariant &setting)
{
    // A negative count would drop every host at each tick, to come back with
    // its next packet, and with it every service found on it.
    bool ok = false;
    const qlonglong count = setting.toLongLong(&ok); // toInt() would cut a long text to 32 bits
    // Text such as "abc" leaves ok false, while "-1" and "4294967297" parse but lie outside the
    // range; all of them end in the warning and the default.
    if (ok && count >= 0 && count <= std::numeric_limits<int>::max())
        return int(count);
    qWarning().noquote() << "BroadcastListener: setting \"broadcast-timeout-count\" is not a number of ticks:"
                         << setting.toString() << "- using" << defaultSilentTicks;
    return defaultSilentTicks;
}

void BroadcastListener::BroadcastListenerPrivate::onTimerTimeout()
{
    // Waiting datagrams are read before the counts go up, so a host whose packet is already queued
    // starts again from 0 and ends this tick at 1. onReadyRead locks the mutex itself, so it must
    // not be held here.
    if (socket && socket->state() == QAbstractSocket::BoundState && socket->hasPendingDatagrams())
        onReadyRead();
    const int count = timeoutCount();
    QList<Host> silent;
    for (Host &host : hosts) {
        ++host.missedTicks;
        if (host.missedTicks > count) {
            qDebug() << "BroadcastListener: no packets received from"
                     << "host:" << host.address.toString() << "id:" << uuidText(host.id);
            // Copies are collected first because removeHost changes the list this loop is walking,
            // and its argument must outlive the removed entry.
            silent << host;
        }
    }
    for (const Host &host : qAsConst(silent))
        removeHost(host);
}

BroadcastListener::BroadcastListener(QObject *parent) : QObject(parent), d(new BroadcastListenerPrivate(this)) {}

// The private object is a QObject child of the listener, so QObject's destructor deletes it.
BroadcastListener::~BroadcastListener() = default;

void BroadcastListener::setEnabled(bool enable)
{
    d->setEnabled(enable);
}

void BroadcastListener::setPort(quint16 port)
{
    d->port = port;
}

quint16 BroadcastListener::port() const
{
    return d->port;
}

void BroadcastListener::setInterval(int ms)
{
    // Also scales the silence limit: at 1000 ms and 3 allowed ticks a host is dropped 3 to 4
    // seconds after its last packet.
    d->timer.setInterval(ms);
}

void BroadcastListener::setGroup(const QUuid &id, const QString &name)
{
    d->groupId = id;
    d->groupName = name;
}

void BroadcastListener::setIgnoreLocal(bool on)
{
    d->ignoreLocal = on;
}

bool BroadcastListener::isLocal(const QHostAddress &address) const
{
    return d->isLocal(address);
}

QList<QHostAddress> BroadcastListener::localAddresses() const
{
    QList<QHostAddress> addresses;
    QMutexLocker entries(&d->entriesLock);
    for (const QNetworkAddressEntry &entry : d->localEntries)
        addresses << entry.ip();
    return addresses;
}

QList<BroadcastListener::Host> BroadcastListener::hosts() const
{
    return d->hosts;
}
