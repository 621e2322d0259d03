// fuzz-sources: assetio/assetxml.cpp assetio/cachedmetadatacatdvxmlreader.cpp assetio/catdvcatalogueindex.cpp assetio/catdvxmlmetadatamapping.cpp assetio/clipimport.cpp assetio/colournames.cpp assetio/fcpclipdata.cpp assetio/importprogress.cpp assetio/fieldmappingvalidation.cpp assetio/jsonmetadatamapping.cpp assetio/kelmxml.cpp assetio/kelmxmlmetadatamapping.cpp assetio/logentryexport.cpp assetio/logentryimport.cpp assetio/markerimport.cpp assetio/metadataaafreader.cpp assetio/metadatacatdvxmlreader.cpp assetio/metadataevsxmlreader.cpp assetio/metadatafcp7xmlreader.cpp assetio/metadatafilenamereader.cpp assetio/metadatafilepathreader.cpp assetio/metadataimportbase.cpp assetio/metadatakelmxmlreader.cpp assetio/metadatamapreader.cpp assetio/metadatareader.cpp assetio/metadatasportscodexmlreader.cpp assetio/metadatatranscriptreader.cpp assetio/metadataxmlreader.cpp assetio/pathmetadatamapping.cpp assetio/pathrules.cpp assetio/queryliteral.cpp assetio/samplefieldmappings.cpp assetio/samplevalues.cpp assetio/sportscode.cpp assetio/storevalue.cpp assetio/thumbnailurl.cpp assetio/timecodetext.cpp assetio/xmlmetadatamapping.cpp
// fuzz-libs: Qt5::XmlPatterns
// Builds a metadata mapping from arbitrary bytes as its sample or mapping
// file, with the kind the first byte picks (XML, KELM XML, CatDV, FCP, EVS,
// file path, file name, mapping JSON); the same bytes go through the CatDV
// catalogue index and its query check.
#include "assetio/catdvcatalogueindex.h"
#include "assetio/jsonmetadatamapping.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    static const AssetIO::ImportExportFormat formats[] = {
        AssetIO::ImportExportXML,      AssetIO::ImportExportKelmXML,  AssetIO::ImportExportCatDVXML,
        AssetIO::ImportExportFCPXML,   AssetIO::ImportExportEVSXML,   AssetIO::ImportExportFilePath,
        AssetIO::ImportExportFileName, AssetIO::ImportExportP2Device};
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    Kelm::MetadataMapping mapping;
    mapping.setBaseFormat(formats[data[0] % 8]);
    mapping.setImportType(data[0] & 0x80 ? Kelm::MetadataMapping::MappingFile : Kelm::MetadataMapping::SampleFile);
    mapping.setImportData(bytes);
    AssetIO::importMetadataMapping(mapping, {QStringLiteral("Shoot Day"), QStringLiteral("Tags")});
    mapping.toJSON();

    const AssetIO::CatDVCatalogueIndex index(bytes);
    index.clipDocument(QStringLiteral("1"));
    AssetIO::CatDVCatalogueIndex::staysInClip(QString::fromUtf8(bytes));
    return 0;
}
