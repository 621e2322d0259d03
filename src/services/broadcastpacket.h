#pragma once

#include "util/version.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>
#include <QVariant>

class QDebug;

//! One announcement of a host daemon: the machine, its cluster, its version and a
//! message that lists its services. On the wire a datagram is the JSON object in
//! Qt's compressed form (a 4-byte big-endian length, then a zlib stream).
class BroadcastPacket
{
public:
    //! The most bytes a datagram may unpack to. Real announcements are a few
    //! kilobytes; a length above this, or a stream that unpacks to more than its
    //! length says, is refused before anything of that size is allocated.
    static constexpr int maxUnpackedSize = 1 << 20;

    BroadcastPacket() = default;

    //! The packet of a datagram; the default packet (null id) when the datagram does
    //! not unpack, is no JSON object or lacks "id" or "ip".
    static BroadcastPacket fromJSON(const QByteArray &datagram);
    //! Fills the packet from a variant map; false when it is none or lacks "id" or "ip".
    bool fromVariant(const QVariant &value);

    //! Compares id, ip, groupId, bids, key and data only.
    bool operator!=(const BroadcastPacket &other) const;
    bool operator==(const BroadcastPacket &other) const { return !(*this != other); }

    QUuid id;
    QUuid groupId;
    QString groupName;
    QHostAddress ip;
    QString hostname;
    Version version;
    QString buildId;
    QList<QUuid> bids;
    //! The address the datagram came from; set by the receiver, never read from JSON.
    QHostAddress receivedOn;
    QString key;
    QVariant data;
};

QDebug operator<<(QDebug debug, const BroadcastPacket &packet);

Q_DECLARE_METATYPE(BroadcastPacket)
