#include "support/broadcastsender.h"

#include <QJsonDocument>
#include <QUdpSocket>

#include <zlib.h>

namespace TestSupport {

BroadcastSender::BroadcastSender() : m_socket(new QUdpSocket) {}

BroadcastSender::~BroadcastSender()
{
    delete m_socket;
}

QVariantMap BroadcastSender::packet(const QUuid &id, const QString &ip, const QVariantList &services,
                                    const QUuid &groupId, const QString &groupName, const QString &version)
{
    QVariantMap map{
        { "id", id.toString(QUuid::WithoutBraces) },
        { "ip", ip },
        { "hostname", QStringLiteral("host-") + ip },
        { "build_id", "20230101.120000.abc" },
        { "data", services },
    };
    if (!version.isEmpty())
        map.insert("version", version);
    if (!groupId.isNull())
        map.insert("group_id", groupId.toString(QUuid::WithoutBraces));
    if (!groupName.isEmpty())
        map.insert("group_name", groupName);
    return map;
}

QVariantMap BroadcastSender::service(const QString &name, int port, const QString &state, const QVariant &leader)
{
    QVariantMap map{ { "name", name }, { "port", port }, { "state", state }, { "type", "subprocess" } };
    if (leader.isValid())
        map.insert("leader", leader);
    return map;
}

QByteArray BroadcastSender::datagram(const QVariantMap &packet)
{
    return qCompress(QJsonDocument::fromVariant(packet).toJson(QJsonDocument::Compact));
}

QByteArray BroadcastSender::withLength(const QByteArray &datagram, quint32 length)
{
    QByteArray copy = datagram;
    copy[0] = char(length >> 24);
    copy[1] = char(length >> 16);
    copy[2] = char(length >> 8);
    copy[3] = char(length);
    return copy;
}

QByteArray BroadcastSender::bomb(quint32 declared, int unpacked)
{
    // Made with zlib itself: qCompress would need the whole input in memory.
    z_stream stream{};
    deflateInit(&stream, 9);
    QByteArray out(4, '\0');
    const QByteArray zeros(1 << 16, '\0');
    QByteArray chunk(1 << 16, '\0');
    int left = unpacked;
    int flush = Z_NO_FLUSH;
    do {
        const int take = qMin(left, zeros.size());
        left -= take;
        flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zeros.constData()));
        stream.avail_in = uInt(take);
        do {
            stream.next_out = reinterpret_cast<Bytef *>(chunk.data());
            stream.avail_out = uInt(chunk.size());
            deflate(&stream, flush);
            out.append(chunk.constData(), chunk.size() - int(stream.avail_out));
        } while (stream.avail_out == 0);
    } while (flush != Z_FINISH);
    deflateEnd(&stream);
    return withLength(out, declared);
}

QByteArray BroadcastSender::notJson()
{
    return qCompress(QByteArray("{\"id\": this is no JSON"));
}

quint16 BroadcastSender::freePort()
{
    QUdpSocket probe;
    if (!probe.bind(QHostAddress(QHostAddress::LocalHost), 0))
        return 0;
    return probe.localPort();
}

bool BroadcastSender::send(const QByteArray &datagram, quint16 port)
{
    return m_socket->writeDatagram(datagram, QHostAddress::LocalHost, port) == datagram.size();
}

} // namespace TestSupport
