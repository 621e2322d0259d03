#pragma once

#include "assetio/importasset.h"

#include <QString>

class AssetEntry;

namespace AssetIO {

//! A finished metadata import of a few asset entries, as its callers see it.
class MetaDataImport
{
public:
    virtual ~MetaDataImport() = default;
    //! Writes the entry's imported values to its live clip and asset, once.
    virtual void import(const AssetEntry &entry) = 0;
    virtual ImportAsset metaDataFor(const AssetEntry &entry) const = 0;
    //! The report, or the error text of a failed import.
    virtual QString report() const = 0;
};

} // namespace AssetIO
