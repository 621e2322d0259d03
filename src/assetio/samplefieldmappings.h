#pragma once

#include "data/metadatafieldmapping.h"

#include <QMap>
#include <QVariant>

//! The samples a mapping keeps from the file it was built from: typed, checked
//! against the field mapping's type, and turned into new field mappings.
namespace AssetIO {

//! Stores the text unless the type check is asked for, the field mapping has
//! a type and the text does not convert to it.
void setSampleValue(Kelm::MetadataFieldMapping &fieldMapping, const QString &text, bool checkType);
//! A list becomes the samples; any other value is written as text first.
void setSampleVariant(Kelm::MetadataFieldMapping &fieldMapping, const QVariant &value, bool checkType);
//! The samples as a string list, or the sample text as a value of the type.
QVariant sampleVariant(const Kelm::MetadataFieldMapping &fieldMapping);
//! One new field mapping per sample, in key order, numbered from 1.
QList<Kelm::MetadataFieldMapping> fieldMappingsFromSamples(const QMap<QString, QVariant> &samples);

} // namespace AssetIO
