#pragma once

#include "assetio/metadataxmlextendedreader.h"

namespace AssetIO {

//! A CatDV file describes many clips: each asset reads only its own clip,
//! found by file or clip name.
class MetadataCatDVXMLReader : public MetadataXMLExtendedReader
{
public:
    using MetadataXMLExtendedReader::MetadataXMLExtendedReader;
    ImportAsset scan(QIODevice *device, bool strict) override;
    //! One asset per clip of the file, in document order.
    QList<ImportAsset> clips(QIODevice *device) override;

    //! The first clip named as the asset's media file, else the first named
    //! as its clip; an empty asset when none is.
    virtual ImportAsset findMatch(const QList<ImportAsset> &candidates, const ImportAsset &base) const;
    //! The criteria restricted to the clip of that index; the criteria
    //! unchanged when the index is not a plain number (it enters the query).
    static QString restrictToClip(const QString &matchCriteria, const QString &clipIndex);

protected:
    //! The field mappings, already restricted to the clip of that index
    //! (empty when the clip has none), over the file.
    virtual ImportAsset readClip(QIODevice *device, bool strict, const ImportAsset &merged,
                                 const Kelm::MetadataMapping &restricted, const QString &index);
};

} // namespace AssetIO
