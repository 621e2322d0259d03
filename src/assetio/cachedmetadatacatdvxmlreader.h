#pragma once

#include "assetio/cachedmetadataxmlreader.h"
#include "assetio/catdvcatalogueindex.h"
#include "assetio/metadatacatdvxmlreader.h"

#include <QHash>

namespace AssetIO {

//! The CatDV reader of an import of many assets from one catalogue: the file
//! is indexed once by clip name and by INDEX, so that finding an asset's
//! clip is a look-up and its queries read that clip's own document.
class CachedMetadataCatDVXMLReader : public CachedMetadataXMLReader<MetadataCatDVXMLReader>
{
public:
    using CachedMetadataXMLReader<MetadataCatDVXMLReader>::CachedMetadataXMLReader;

    QList<ImportAsset> clips(QIODevice *device) override;
    ImportAsset findMatch(const QList<ImportAsset> &candidates, const ImportAsset &base) const override;

protected:
    ImportAsset readClip(QIODevice *device, bool strict, const ImportAsset &merged,
                         const Kelm::MetadataMapping &restricted, const QString &index) override;

private:
    const CatDVCatalogueIndex &catalogueOf(QIODevice *device);

    QList<ImportAsset> m_namedClips;
    //! The position of the first clip of each name in m_namedClips.
    QHash<QString, int> m_firstByName;
    QPointer<QIODevice> m_catalogueDevice;
    CatDVCatalogueIndex m_catalogue;
};

} // namespace AssetIO
