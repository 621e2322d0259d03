#pragma once

#include "data/clipdata.h"
#include "data/filelocationdata.h"
#include "data/imageessencedata.h"
#include "data/logentrydata.h"
#include "data/projectdata.h"

#include <QString>

#include <functional>

//! What the project tree hands to folders that come after it: they register
//! their dialogs here, and the tree calls them without knowing their types.
namespace ProjectHandOvers {

using AafImport = std::function<void(const QString &path, const Kelm::ProjectData &project)>;

//! Registers the AAF import; an empty function removes it.
void setAafImport(const AafImport &import);
//! Runs the registered import modally; false when none is registered.
bool runAafImport(const QString &path, const Kelm::ProjectData &project);

//! What the tree exports of one entry: clips with the log entries of their
//! captures, images and files.
struct ExportRecords
{
    QList<Kelm::ClipData> clips;
    QList<QList<Kelm::LogEntryData>> clipLogEntries; //!< one list per clip
    QList<Kelm::ImageEssenceData> images;
    QList<Kelm::FileLocationData> files;
};

using MetadataExport = std::function<void(const ExportRecords &records)>;

//! Registers the metadata export dialog; an empty function removes it.
void setMetadataExport(const MetadataExport &exporter);
//! Runs the registered export modally; false when none is registered.
bool runMetadataExport(const ExportRecords &records);

} // namespace ProjectHandOvers
