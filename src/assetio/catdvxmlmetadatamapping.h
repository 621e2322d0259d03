#pragma once

#include "assetio/xmlmetadatamapping.h"

namespace Kelm {

//! A mapping built from a CatDV catalogue: a user field is found by its name
//! ("USER1 name=..."), not by its number, and each one met is offered as a
//! default target under that name.
class CatDVXMLMetadataMapping : public XMLMetadataMapping
{
public:
    CatDVXMLMetadataMapping();

    QMap<QString, QString> defaultFieldMappings() const override { return m_defaults; }

protected:
    void startElement() override;
    void addSample(const QString &xpath, const QVariant &value) override;

private:
    QMap<QString, QString> m_defaults;
};

} // namespace Kelm
