#pragma once

#include "assetio/xmlmetadatamapping.h"

namespace Kelm {

//! A mapping built from the program's own XML: a custom field's values are
//! kept under the field's user name, so a mapping finds them by that name.
class KelmXMLMetadataMapping : public XMLMetadataMapping
{
public:
    KelmXMLMetadataMapping() { setBaseFormat(AssetIO::ImportExportKelmXML); }

    void applyDefaultFieldMappings(const QStringList &customFieldNames) override;
    QMap<QString, QString> defaultFieldMappings() const override;

protected:
    void endElement() override;
    void characters() override;

private:
    QVariant m_customValue;
    //! The user name each custom field's rule was built from.
    QMap<QString, QString> m_userNames;
};

} // namespace Kelm
