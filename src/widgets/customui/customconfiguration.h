#pragma once

#include "data/customconfigurationdata.h"

namespace Kelm {

//! A handle around one metadata template.
class CustomConfiguration
{
public:
    //! An empty template (id -1).
    CustomConfiguration() = default;
    //! Loads the template through the metadata service; empty when that fails.
    //! Blocks: call it off the GUI thread.
    explicit CustomConfiguration(int id);
    explicit CustomConfiguration(const CustomMetaDataConfigurationData &data) : m_data(data) {}

    int id() const { return m_data.id(); }
    bool isValid() const { return m_data.id() > 0; }
    QString name() const { return m_data.name(); }
    const CustomMetaDataConfigurationData &data() const { return m_data; }
    //! The template's fields of that kind, in the template's order.
    QList<CustomMetaDataFieldData> fields(int extends) const { return m_data.fieldsExtending(extends); }

private:
    CustomMetaDataConfigurationData m_data;
};

} // namespace Kelm
