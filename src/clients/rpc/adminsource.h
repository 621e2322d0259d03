#pragma once

#include <QDataStream>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

namespace iadmin {

//! An input that a channel's user may record from, as the admin server lists it.
struct Source
{
    QUuid serverId;
    QString name;
    qint32 index = -1;
    QString description;

    bool operator==(const Source &o) const { return serverId == o.serverId && name == o.name && index == o.index && description == o.description; }
};

QDataStream &operator<<(QDataStream &stream, const Source &value);
QDataStream &operator>>(QDataStream &stream, Source &value);
//! A list with a checked count; a list cut short comes back empty.
QDataStream &operator>>(QDataStream &stream, QList<Source> &list);

} // namespace iadmin

Q_DECLARE_METATYPE(iadmin::Source)
Q_DECLARE_METATYPE(QList<iadmin::Source>)
