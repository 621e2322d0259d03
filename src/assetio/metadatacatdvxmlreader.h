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
    virtual QList<ImportAsset> clips(QIODevice *device);

    ImportAsset findMatch(const QList<ImportAsset> &candidates, const ImportAsset &base) const;
    //! The criteria restricted to the clip of that index; the criteria
    //! unchanged when the index is not a plain number (it enters the query).
    static QString restrictToClip(const QString &matchCriteria, const QString &clipIndex);
};

} // namespace AssetIO
