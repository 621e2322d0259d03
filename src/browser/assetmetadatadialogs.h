#pragma once

#include "browser/assetentry.h"
#include "data/logentrydata.h"
#include "data/markerdata.h"

#include <QList>

//! Where the asset view opens the metadata dialogs of the import and export
//! folder, which comes later in the build: it registers itself at start-up, and
//! until then the view offers no metadata entries.
class AssetMetaDataDialogs
{
public:
    virtual ~AssetMetaDataDialogs() = default;

    //! An entry the import was applied to, with the log entries and markers the
    //! file held for it: those go to the logging of the entry once it is shown.
    struct Imported
    {
        AssetEntry entry;
        QList<Kelm::LogEntryData> logEntries;
        QList<Kelm::OldCaptureMarker> markers;
    };

    //! Runs the import dialog for the entries and applies what its importer finds
    //! to them; the entries that got something, in order. Empty when the dialog
    //! was cancelled.
    virtual QList<Imported> importMetaData(const QList<AssetEntry> &entries) = 0;
    //! The export dialog with the records of the entries' clips, images and files.
    virtual void exportMetaData(const QList<AssetEntry> &entries) = 0;
    //! The export dialog with the log entries of the clip's capture as markers.
    virtual void exportMarkers(const AssetEntry &entry) = 0;
    //! The batch update dialog for the entries.
    virtual void updateMetaData(const QList<AssetEntry> &entries) = 0;

    //! The registered dialogs, or null. Not owned.
    static AssetMetaDataDialogs *instance();
    static void setInstance(AssetMetaDataDialogs *dialogs);
};
