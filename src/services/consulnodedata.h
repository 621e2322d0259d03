#pragma once

#include <QHostAddress>
#include <QString>
#include <QVariantMap>

namespace Consul {

//! A node of the agent's catalogue.
class NodeData
{
public:
    virtual ~NodeData() = default;

    //! Clears the record, then reads the members present. Always true.
    bool fromVariant(const QVariant &value);

    QString node() const { return m_node; }
    QString datacenter() const { return m_datacenter; }
    QVariantMap taggedAddresses() const { return m_taggedAddresses; }
    QVariantMap meta() const { return m_meta; }
    QHostAddress address() const { return m_address; }
    QString id() const { return m_id; }

private:
    QString m_node;
    QString m_datacenter;
    QVariantMap m_taggedAddresses;
    QVariantMap m_meta;
    QHostAddress m_address;
    QString m_id;
};

} // namespace Consul
