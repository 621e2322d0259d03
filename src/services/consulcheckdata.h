#pragma once

#include <QString>
#include <QVariantList>

namespace Consul {

//! One health check of a service instance.
class CheckData
{
public:
    virtual ~CheckData() = default;

    //! Clears the record, then reads the members present. Always true.
    bool fromVariant(const QVariant &value);
    bool isValid() const { return !m_checkId.isEmpty(); }
    bool isPassing() const { return m_status == QLatin1String("passing"); }

    QString node() const { return m_node; }
    QString checkId() const { return m_checkId; }
    QString name() const { return m_name; }
    QString serviceName() const { return m_serviceName; }
    QString notes() const { return m_notes; }
    QString status() const { return m_status; }
    //! Empty for a check of the whole node.
    QString serviceId() const { return m_serviceId; }
    QVariantList serviceTags() const { return m_serviceTags; }
    QString output() const { return m_output; }

private:
    QString m_node;
    QString m_checkId;
    QString m_name;
    QString m_serviceName;
    QString m_notes;
    QString m_status;
    QString m_serviceId;
    QVariantList m_serviceTags;
    QString m_output;
};

} // namespace Consul
