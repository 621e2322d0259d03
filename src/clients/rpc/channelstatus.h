#pragma once

#include <QDataStream>
#include <QList>
#include <QMetaType>
#include <QString>

namespace iadmin {

//! Whether a recording channel is acquired, and by whom.
struct ChannelStatus
{
    qint32 channelId = -1;
    bool acquired = false;
    QString user;

    bool operator==(const ChannelStatus &o) const { return channelId == o.channelId && acquired == o.acquired && user == o.user; }
};

QDataStream &operator<<(QDataStream &stream, const ChannelStatus &value);
QDataStream &operator>>(QDataStream &stream, ChannelStatus &value);
//! A list with a checked count; a list cut short comes back empty.
QDataStream &operator>>(QDataStream &stream, QList<ChannelStatus> &list);

} // namespace iadmin

Q_DECLARE_METATYPE(iadmin::ChannelStatus)
Q_DECLARE_METATYPE(QList<iadmin::ChannelStatus>)
