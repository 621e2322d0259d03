#pragma once

#include "data/metadatamapping.h"

namespace Kelm {

//! A mapping read whole from a mapping file in the record's own JSON, for a
//! mapping of one base format: the file must be of that format, and targets
//! the template does not have are dropped.
class JSONMetadataMapping : public MetadataMapping
{
public:
    explicit JSONMetadataMapping(AssetIO::ImportExportFormat format) { setBaseFormat(format); }
    QString import(const QStringList &customFieldNames) override;
};

} // namespace Kelm

namespace AssetIO {

//! Builds the mapping from its import data with the kind of its base format
//! (or its mapping file); the translated failure, the mapping unchanged, or
//! empty on success.
QString importMetadataMapping(Kelm::MetadataMapping &mapping, const QStringList &customFieldNames);

} // namespace AssetIO
