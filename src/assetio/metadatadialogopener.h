#pragma once

#include "assetio/metadataimport.h"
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

    //! Applies an import to the entries on a worker thread, entry after entry,
    //! while a progress dialog counts them and offers Cancel. A cancel takes
    //! effect between two entries, so that each entry is applied whole or not
    //! at all; the entries after it are left unchanged. Returns the entries
    //! applied, in order.
    static QList<AssetEntry> applyImport(const QSharedPointer<AssetIO::MetaDataImport> &importer,
                                         const QList<AssetEntry> &entries, QWidget *parent = nullptr);
    //! How long a cancelled application may take to finish its entry (5 s).
    static void setStopWaitForTest(int milliseconds);
};
