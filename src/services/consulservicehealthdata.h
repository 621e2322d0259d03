#pragma once

#include "services/consulcheckdata.h"
#include "services/consulnodedata.h"
#include "services/consulservicedata.h"

#include <QList>

namespace Consul {

//! One element of a health reply: the node, the service instance and its checks.
class ServiceHealthData
{
public:
    virtual ~ServiceHealthData() = default;

    //! Clears the record, then reads "Node", "Service" and the valid "Checks".
    bool fromVariant(const QVariant &value);
    //! A list reads element by element; any other value as one element.
    static QList<ServiceHealthData> listFromVariant(const QVariant &value);

    NodeData node() const { return m_node; }
    ServiceData2 service() const { return m_service; }
    QList<CheckData> checks() const { return m_checks; }

private:
    NodeData m_node;
    ServiceData2 m_service;
    QList<CheckData> m_checks;
};

} // namespace Consul
