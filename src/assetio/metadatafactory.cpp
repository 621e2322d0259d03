#include "assetio/metadatafactory.h"

#include "assetio/clipimport.h"
#include "assetio/importprogress.h"
#include "assetio/metadataaaf.h"
#include "assetio/metadatacatdvxml.h"
#include "assetio/metadataevsxml.h"
#include "assetio/metadatafcpxml.h"
#include "assetio/metadatakelmxml.h"
#include "assetio/metadatamapping.h"
#include "assetio/metadatareader.h"
#include "assetio/metadatasportscodexml.h"

#include <QFileInfo>

namespace AssetIO {

QSharedPointer<MetaDataImportBase> MetaDataFactory::create(const QString &fileName, const QByteArray &bytes,
                                                           const QList<Kelm::MetadataMapping> &mappings)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    // A mapping that reads no metadata file (a device, path or name mapping)
    // fits any file, so it serves only when no file mapping fits this one.
    const Kelm::MetadataMapping *withoutFile = nullptr;
    for (const Kelm::MetadataMapping &mapping : mappings) {
        if (!mapping.usesMetadataFile()) {
            if (!withoutFile)
                withoutFile = &mapping;
            continue;
        }
        if (!mapping.matchesFileName(fileName))
            continue;
        ImportBuffer device(bytes);
        if (canReadMetaData(mapping, &device))
            return MetaDataMapping::create(mapping);
    }
    if (withoutFile)
        return MetaDataMapping::create(*withoutFile);
    return createBuiltIn(suffix, bytes);
}

QSharedPointer<MetaDataImportBase> MetaDataFactory::createBuiltIn(const QString &suffix, const QByteArray &bytes)
{
    const bool xml = suffix == QLatin1String("xml");
    // One pass over the file answers every row of the choice.
    const QStringList names = xml ? xmlElementNames(bytes) : QStringList();
    auto has = [&names](const char *name) { return names.contains(QLatin1String(name)); };
    if (has("xmeml"))
        return QSharedPointer<MetaDataFCPXML>::create();
    // The program's own XML may carry a "CLIP" element in a custom value; it
    // is still the program's own XML.
    if (has("CLIP") && names.first() != QLatin1String("kelm"))
        return QSharedPointer<MetaDataCatDVXML>::create();
    if (has("ALL_INSTANCES"))
        return QSharedPointer<MetaDataSportsCodeXML>::create();
    if (suffix == QLatin1String("aaf"))
        return QSharedPointer<MetaDataAAF>::create();
    if (has("EVS_Metadatas"))
        return QSharedPointer<MetaDataEVSXML>::create();
    if (has("clip"))
        return QSharedPointer<MetaDataKelmXML>::create();
    return nullptr;
}

QString importMetaDataForAssets(const QString &fileName, QList<ImportAsset> &assets,
                                QList<Kelm::CustomMetaDataFieldData> &fields, QList<Kelm::MetadataMapping> &mappings,
                                const MetaDataImportBase::MatchFunction &matchFunction)
{
    return importErrorOf([&] {
        const QByteArray bytes = checkSidecarFile(fileName);
        const QSharedPointer<MetaDataImportBase> importer = MetaDataFactory::create(fileName, bytes, mappings);
        MetaDataImportBase::importAssets(importer, bytes, assets, fields, matchFunction);
        mappings.clear();
        if (Kelm::MetadataMapping *served = importer->mapping())
            mappings.append(*served);
    });
}

} // namespace AssetIO
