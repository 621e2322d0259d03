#pragma once

#include "assetio/metadataimport.h"
#include "assets/clip.h"
#include "browser/assetmetadatadialogs.h"
#include "data/logentrydata.h"

//! Opens the metadata import, update and export dialogs for the asset view
//! (registered through AssetMetaDataDialogs at start-up), and the project
//! tree's metadata export (through ProjectHandOvers). What waits for the
//! metadata service (applying an import, reading the clips' log entries for an
//! export) runs on a worker under a progress dialog with Cancel.
class MetaDataDialogOpener : public AssetMetaDataDialogs
{
public:
    //! Makes the process-wide opener and registers it.
    static void registerInstance();

    QList<Imported> importMetaData(const QList<AssetEntry> &entries) override;
    void exportMetaData(const QList<AssetEntry> &entries) override;
    void exportMarkers(const AssetEntry &entry) override;
    void updateMetaData(const QList<AssetEntry> &entries) override;

    //! Applies an import to the entries on a worker thread, entry after entry,
    //! while a progress dialog counts them and offers Cancel. A cancel takes
    //! effect between two entries, so that each entry is applied whole or not
    //! at all; the entries after it are left unchanged. Returns the entries
    //! applied, in order.
    static QList<AssetEntry> applyImport(const QSharedPointer<AssetIO::MetaDataImport> &importer,
                                         const QList<AssetEntry> &entries, QWidget *parent = nullptr);
    //! applyImport() with the log entries and markers the importer read for
    //! each entry applied (taken before applying: the importer hands each
    //! record out once).
    static QList<Imported> applyImportWithLogs(const QSharedPointer<AssetIO::MetaDataImport> &importer,
                                               const QList<AssetEntry> &entries, QWidget *parent = nullptr);
};
