#pragma once

#include "data/metadatamapping.h"

namespace Kelm {

//! A mapping built from a sample media path: each folder and the file name
//! become a rule with one "?" selector in place of that part.
class FilePathMetadataMapping : public MetadataMapping
{
public:
    FilePathMetadataMapping() { setBaseFormat(AssetIO::ImportExportFilePath); }
    QString import(const QStringList &customFieldNames) override;
};

//! A mapping built from a sample file name: its parts, numbered from 1.
class FileNameMetadataMapping : public MetadataMapping
{
public:
    FileNameMetadataMapping() { setBaseFormat(AssetIO::ImportExportFileName); }
    QString import(const QStringList &customFieldNames) override;
};

//! The media containers, whose mappings cannot be built from a sample yet.
class R3DMetadataMapping : public MetadataMapping
{
public:
    R3DMetadataMapping() { setBaseFormat(AssetIO::ImportExportR3DContainer); }
    QString import(const QStringList &customFieldNames) override;
};

class MXFMetadataMapping : public MetadataMapping
{
public:
    MXFMetadataMapping() { setBaseFormat(AssetIO::ImportExportMXFContainer); }
    QString import(const QStringList &customFieldNames) override;
};

} // namespace Kelm
