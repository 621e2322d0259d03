#pragma once

#include <QString>
#include <QVariantMap>

class DeletableAsset;

//! Removes an asset's rows from the asset database: the links of its copies,
//! its file rows, media-space locations nothing uses any more, and the clip,
//! image or file asset rows. Everything runs in one transaction on the calling
//! thread's connection and every statement's result is checked: on failure
//! nothing is removed and the error names the failing statement.
class AssetRowRemover
{
public:
    //! On success \a message holds "asset_id" and the clip's, image's or file's id.
    static bool remove(const DeletableAsset &asset, QVariantMap *message, QString *error);
};
