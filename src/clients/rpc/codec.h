#pragma once

#include <QDataStream>
#include <QList>
#include <QMetaType>
#include <QString>

namespace iadmin {

//! A codec a channel's user may record with.
struct Codec
{
    qint32 id = -1;
    QString name;

    bool operator==(const Codec &o) const { return id == o.id && name == o.name; }
};

QDataStream &operator<<(QDataStream &stream, const Codec &value);
QDataStream &operator>>(QDataStream &stream, Codec &value);
//! A list with a checked count; a list cut short comes back empty.
QDataStream &operator>>(QDataStream &stream, QList<Codec> &list);

} // namespace iadmin

Q_DECLARE_METATYPE(iadmin::Codec)
Q_DECLARE_METATYPE(QList<iadmin::Codec>)
