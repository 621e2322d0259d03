/*
 * Serves many assets of one CatDV catalogue from data kept per device, and falls back to the plain
 * reader whenever that data does not apply. clips() fills a name table that findMatch() looks up,
 * so the quick match needs clips() to have run first. readClip() runs its queries on a small
 * document cut out for one clip.
 */
#include "assetio/cachedmetadatacatdvxmlreader.h"

#include "assetio/metadataimportbase.h"

#include <QBuffer>
#include <QDebug>
#include <QFileInfo>
#include <QXmlQuery>

#include <algorithm>

namespace AssetIO {

QList<ImportAsset> CachedMetadataCatDVXMLReader::clips(QIODevice *device)
{
    const QList<ImportAsset> list = CachedMetadataXMLReader<MetadataCatDVXMLReader>::clips(device);
    // The base class returns the same shared list while its device lives and stays the same, so
    // shared storage means the name table still fits. The copy in m_namedClips keeps that storage
    // alive, so no new list can turn up at its address.
    if (!list.isSharedWith(m_namedClips)) {
        m_namedClips = list;
        m_firstByName.clear();
        for (int i = 0; i < list.size(); ++i) {
            const QString name = list.at(i).clip.metadata().clipName();
            if (name.isEmpty())
                qWarning() << "no clip name for asset" << assetName(list.at(i));
            else if (!m_firstByName.contains(name))
                m_firstByName.insert(name, i);
        }
    }
    return list;
}

ImportAsset CachedMetadataCatDVXMLReader::findMatch(const QList<ImportAsset> &candidates, const ImportAsset &b) const
{
    // The table holds positions, which are right only for the list it was built from.
    if (!candidates.isSharedWith(m_namedClips))
        return MetadataCatDVXMLReader::findMatch(candidates, b);
    const QString fileName = QFileInfo(b.name).completeBaseName();
    const QString clipName = b.clip.metadata().clipName();
    if (fileName.isEmpty() && clipName.isEmpty())
        qWarning() << "no filename or clipname to match on" << b.name;
    // As the plain reader: the media file's name first, then the clip name.
    for (const QString &name : {fileName, clipName}) {
        // For "A001.v2.mov" the first look-up is "A001.v2", as completeBaseName() drops only the
        // last suffix. An empty name counts as not found.
        const auto found = name.isEmpty() ? m_firstByName.cend() : m_firstByName.constFind(name);
        if (found != m_firstByName.cend()) {
            qDebug() << "matched" << name;
            return candidates.at(found.value());
        }
    }
    qDebug() << "MetadataCatDVXMLReader::findMatch unable to find match for" << assetName(base());
    return ImportAsset();
}

const CatDVCatalogueIndex &CachedMetadataCatDVXMLReader::catalogueOf(QIODevice *device)
{
    if (!m_catalogueDevice || device != m_catalogueDevice) {
        m_catalogue = CatDVCatalogueIndex(deviceBytes(device));
        m_catalogueDevice = device;
    }
    return m_catalogue;
}

ImportAsset CachedMetadataCatDVXMLReader::readClip(QIODevice *device, bool strict, const ImportAsset &merged,
                                                   const Kelm::MetadataMapping &restricted, const QString &index)
{
    const QList<Kelm::MetadataFieldMapping> fieldMappings = restricted.fieldMappings();
    // A single targeted field whose query may leave the clip sends the whole read to the plain
    // reader. The list is tested for emptiness because all_of is true for an empty one.
    const bool confined =
        !index.isEmpty() && !fieldMappings.isEmpty()
        && std::all_of(fieldMappings.cbegin(), fieldMappings.cend(), [](const Kelm::MetadataFieldMapping &f) {
               return !f.hasTarget() || CatDVCatalogueIndex::staysInClip(convertMatch(f.matchCriteria()));
           });
    if (!confined)
        return MetadataCatDVXMLReader::readClip(device, strict, merged, restricted, index);
    const CatDVCatalogueIndex &catalogue = catalogueOf(device);
    if (!catalogue.isValid())
        return MetadataCatDVXMLReader::readClip(device, strict, merged, restricted, index);
    QBuffer clip;
    clip.setData(catalogue.clipDocument(index));
    clip.open(QIODevice::ReadOnly);
    const QSharedPointer<QXmlQuery> q = confinedQuery();
    if (!focus(*q, &clip)) {
        qWarning() << "CatDV catalogue: the document of clip" << index << "could not be read; reading the whole file";
        return MetadataCatDVXMLReader::readClip(device, strict, merged, restricted, index);
    }
    // The namespaces come from the whole file's device, though the query reads the cut document.
    return readWithQuery(q, namespacesOf(device), strict, merged, restricted);
}

} // namespace AssetIO
