// fuzz-libs: kelm_assetio
// Builds a metadata mapping from arbitrary bytes as its sample or mapping
// file, with the kind the first byte picks (XML, KELM XML, CatDV, FCP, EVS,
// file path, file name, mapping JSON); the same bytes go through the CatDV
// catalogue index and its query check.
#include "assetio/catdvcatalogueindex.h"
#include "assetio/jsonmetadatamapping.h"

#include <cstddef>
#include <cstdint>

namespace {

void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const bool installed = (qInstallMessageHandler(quiet), true);
    Q_UNUSED(installed);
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
