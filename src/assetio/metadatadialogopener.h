#pragma once

#include "assets/clip.h"
#include "browser/assetmetadatadialogs.h"
#include "data/logentrydata.h"

//! Opens the metadata import, update and export dialogs for the asset view
//! (registered through AssetMetaDataDialogs at start-up), and the project
//! tree's metadata export (through ProjectHandOvers).
class MetaDataDialogOpener : public AssetMetaDataDialogs
{
public:
    //! Makes the process-wide opener and registers it.
    static void registerInstance();

    QList<AssetEntry> importMetaData(const QList<AssetEntry> &entries) override;
    void exportMetaData(const QList<AssetEntry> &entries) override;
    void exportMarkers(const AssetEntry &entry) override;
    void updateMetaData(const QList<AssetEntry> &entries) override;

    //! The log entries and markers of the clip's capture, as the metadata
    //! service keeps them; none for a clip without a capture.
    static QList<Kelm::LogEntryData> captureLogEntries(const Kelm::ClipPtr &clip);
};
