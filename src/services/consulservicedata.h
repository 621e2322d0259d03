#pragma once

#include <QHostAddress>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

namespace Consul {

//! One instance of a service in the agent's catalogue.
class ServiceData2
{
public:
    virtual ~ServiceData2() = default;

    //! Clears the record, then reads the members present. Always true.
    bool fromVariant(const QVariant &value);

    QString id() const { return m_id; }
    QString service() const { return m_service; }
    QVariantList tags() const { return m_tags; }
    //! Null when the instance names no address of its own.
    QHostAddress address() const { return m_address; }
    QVariantMap taggedAddresses() const { return m_taggedAddresses; }
    QVariantMap meta() const { return m_meta; }
    //! -1 when missing or not a 32-bit number.
    qint32 port() const { return m_port; }
    QVariantMap weights() const { return m_weights; }

private:
    QString m_id;
    QString m_service;
    QVariantList m_tags;
    QHostAddress m_address;
    QVariantMap m_taggedAddresses;
    QVariantMap m_meta;
    qint32 m_port = -1;
    QVariantMap m_weights;
};

} // namespace Consul
