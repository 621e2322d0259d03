#pragma once

#include "assetio/importasset.h"
#include "data/metadatafieldmapping.h"
#include "data/metadatamapping.h"

#include <QString>
#include <QStringList>
#include <QVariant>

//! How one mapped value is stored into the field a field mapping targets,
//! with its overwrite behaviour: 0 append, 1 overwrite, 2 keep.
namespace AssetIO {

//! The value in the field mapping's value format: "?" is the value, "\?" a
//! literal question mark, a format without "?" a prefix, and a leading
//! "[sep]" the separator with which append follows \a current.
QString formatValue(const QString &value, const Kelm::MetadataFieldMapping &fieldMapping,
                    const QString &current = QString());
//! The current value in \a asset of the field the mapping targets (a null
//! variant for fields without one, such as the clip start and end times).
QVariant currentValue(const ImportAsset &asset, const Kelm::MetadataFieldMapping &fieldMapping);
//! True when stored, or kept out by the keep behaviour (with a message in the
//! target's messages); false when refused, the target unchanged.
bool storeValue(const Kelm::MetadataFieldMapping &fieldMapping, const QString &value, ImportAsset &target,
                bool strict);
//! A list into a custom field; a list replaces the current value also on append.
bool storeMultiValue(const Kelm::MetadataFieldMapping &fieldMapping, const QStringList &values, ImportAsset &target,
                     bool strict);

//! One field's value of \a source into \a target, overwriting: a fixed field
//! (\a fixedField not 0) or the custom field \a customName.
void copyField(ImportAsset &target, const ImportAsset &source, int fixedField, const QString &customName);
//! What a format's own parse found and the mapping does not cover: always the
//! name, log entries and markers; with a built-in mapping also every unmapped
//! standard field and clip custom value.
void mergeUnmappedFields(ImportAsset &target, const ImportAsset &source, const Kelm::MetadataMapping &mapping);

} // namespace AssetIO
