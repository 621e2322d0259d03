#pragma once

#include "services/mountpoint.h"

#include <QHostAddress>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

class QDataStream;

//! How to reach and log in to one service: address, port, credentials, share and
//! mount. It has no debug form on purpose: it carries a password.
class ServiceDetails
{
public:
    //! Reads a JSON object; false, with a warning and nothing changed, for an empty
    //! or non-object value. Address, port, user name, password, root and share are
    //! always assigned; keys none of the fields take are kept in `other`.
    bool fromJSON(const QVariant &json);
    bool isValid() const { return !address.isNull(); }

    QHostAddress address;
    quint16 port = 0;
    QString username;
    QString password;
    QString root;
    QString share;
    QString serverHostName;
    bool hasMount = false;
    Util::MountPoint mount;
    QVariantMap other;
};

//! Address, port (as qint16), user name, password and root; the rest is not carried.
QDataStream &operator<<(QDataStream &stream, const ServiceDetails &details);
QDataStream &operator>>(QDataStream &stream, ServiceDetails &details);

Q_DECLARE_METATYPE(ServiceDetails)
