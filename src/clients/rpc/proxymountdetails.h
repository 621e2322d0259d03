#pragma once

#include <QDataStream>
#include <QMetaType>
#include <QString>

namespace iadmin {

//! Where the proxy share is and how to mount it: six texts whose meaning is the
//! admin server's (they may hold credentials, so this record is never logged).
struct ProxyMountDetails
{
    QString text1;
    QString text2;
    QString text3;
    QString text4;
    QString text5;
    QString text6;

    bool operator==(const ProxyMountDetails &o) const
    {
        return text1 == o.text1 && text2 == o.text2 && text3 == o.text3 && text4 == o.text4 && text5 == o.text5
            && text6 == o.text6;
    }
};

QDataStream &operator<<(QDataStream &stream, const ProxyMountDetails &value);
QDataStream &operator>>(QDataStream &stream, ProxyMountDetails &value);

} // namespace iadmin

Q_DECLARE_METATYPE(iadmin::ProxyMountDetails)
