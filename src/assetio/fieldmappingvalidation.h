#pragma once

#include "data/importexportformat.h"
#include "data/metadatafieldmapping.h"

#include <QSet>
#include <QStringList>

namespace AssetIO {

//! What checking the field mappings of one mapping shares: its base format,
//! the template's custom field names and the targets used so far.
struct FieldMappingContext
{
    ImportExportFormat baseFormat = ImportExportInvalid;
    QStringList customFieldNames;
    QSet<QString> usedFields;
};

//! Checks one field mapping against its sample, target and match criteria;
//! the findings replace its field info. The mapping is not changed otherwise.
void validateFieldMapping(Kelm::MetadataFieldMapping &fieldMapping, FieldMappingContext &context);
void validateMatchCriteria(Kelm::MetadataFieldMapping &fieldMapping, const FieldMappingContext &context);

} // namespace AssetIO
