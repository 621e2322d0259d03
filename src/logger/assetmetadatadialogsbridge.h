#pragma once

#include "browser/assetmetadatadialogs.h"

//! The asset view's metadata entries, answered by the import and export
//! dialogs that the import/export folder registers: the view speaks in asset
//! entries, the dialogs in live assets.
class AssetMetaDataDialogsBridge : public AssetMetaDataDialogs
{
public:
    QList<AssetEntry> importMetaData(const QList<AssetEntry> &entries) override;
    void exportMetaData(const QList<AssetEntry> &entries) override;
    void exportMarkers(const AssetEntry &entry) override;
    void updateMetaData(const QList<AssetEntry> &entries) override;

    //! Makes the bridge the view's dialogs for the rest of the run.
    static void registerInstance();
};
