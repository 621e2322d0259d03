#pragma once

#include "data/customconfigurationdata.h"

namespace Kelm {

//! A handle around one metadata template. Copies are independent; a handle
//! belongs to the thread that holds it.
class CustomConfiguration
{
public:
    //! An empty template (id -1).
    CustomConfiguration() = default;
    //! Loads the template with its fields sorted through the metadata service;
    //! empty (id -1) when the id is no server id or the load fails, so callers
    //! test id(). Blocks: call it off the GUI thread.
    explicit CustomConfiguration(int id);
    explicit CustomConfiguration(const CustomMetaDataConfigurationData &data) : m_data(data) {}
    CustomConfiguration(const CustomConfiguration &) = default;
    CustomConfiguration &operator=(const CustomConfiguration &) = default;
    virtual ~CustomConfiguration() = default;

    int id() const { return m_data.id(); }
    bool isValid() const { return m_data.id() > 0; }
    QString name() const { return m_data.name(); }
    const CustomMetaDataConfigurationData &data() const { return m_data; }
    //! The template's fields, in the template's order.
    const QList<CustomMetaDataFieldData> &fields() const { return m_data.fields(); }
    //! The template's UI groups.
    const QList<CustomMetaDataUIGroupData> &groups() const { return m_data.groups(); }
    QList<CustomMetaDataUIGroupData> &groups() { return m_data.groups(); }
    //! The template's fields of that kind (0 assets, 1 log entries, 2 markers), in
    //! the template's order; empty for any other kind.
    QList<CustomMetaDataFieldData> fieldsExtending(int extends) const { return m_data.fieldsExtending(extends); }
    //! Those of fieldsExtending(extends) that must be filled in, in the same order.
    QList<CustomMetaDataFieldData> requiredFields(int extends) const;

private:
    CustomMetaDataConfigurationData m_data;
};

} // namespace Kelm
