#pragma once

#include <QDataStream>
#include <QList>
#include <QMetaType>
#include <QString>

namespace iingest {

//! One entry of an ingest server's directory listing; the two flags are the
//! server's and are passed on unread.
struct Directory
{
    QString name;
    bool flag1 = false;
    bool flag2 = false;

    bool operator==(const Directory &o) const { return name == o.name && flag1 == o.flag1 && flag2 == o.flag2; }
};

QDataStream &operator<<(QDataStream &stream, const Directory &entry);
QDataStream &operator>>(QDataStream &stream, Directory &entry);
//! A list with a checked count; a list cut short comes back empty.
QDataStream &operator>>(QDataStream &stream, QList<Directory> &list);

} // namespace iingest

Q_DECLARE_METATYPE(iingest::Directory)
