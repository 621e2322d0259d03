#pragma once

#include <QDataStream>
#include <QDebug>
#include <QHostAddress>
#include <QList>
#include <QMetaType>
#include <QString>

namespace iadmin {

//! How to reach and sign in to one of the family's services, as the admin
//! server's RPC replies carry it: only these five fields travel. The session
//! layer copies them into its own service-details record.
struct ServiceDetails
{
    QHostAddress address;
    quint16 port = 0;
    QString username;
    QString password;
    QString root;

    bool isValid() const { return !address.isNull(); }
    bool operator==(const ServiceDetails &o) const
    {
        return address == o.address && port == o.port && username == o.username && password == o.password
            && root == o.root;
    }
};

//! The port travels as a signed 16-bit value carrying the port's bits.
QDataStream &operator<<(QDataStream &stream, const ServiceDetails &value);
QDataStream &operator>>(QDataStream &stream, ServiceDetails &value);
//! A list with a checked count; a list cut short comes back empty.
QDataStream &operator>>(QDataStream &stream, QList<ServiceDetails> &list);
//! The password is shown masked.
QDebug operator<<(QDebug debug, const ServiceDetails &value);

} // namespace iadmin

Q_DECLARE_METATYPE(iadmin::ServiceDetails)
Q_DECLARE_METATYPE(QList<iadmin::ServiceDetails>)
