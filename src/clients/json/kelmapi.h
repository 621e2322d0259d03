#pragma once

#include "clients/json/metadatajsonclient.h"

//! The one metadata-service client of the user interface, the live assets and their
//! worker threads, and one forwarding function per metadata operation they use.
//! The client is made on first use (no credentials, address from discovery) and
//! lives to the end of the program; the login sets its credentials before worker
//! threads use it. Each thread has its own connection and last error, so the client
//! serves every thread at once.
namespace KelmAPI {

//! The shared client, made on first use; no checks.
Metadata::JSONClient *instance();
//! The shared client; warns when it is used before the credentials are set.
Metadata::JSONClient *client();
void setCredentials(const QString &userName, const QString &password);
//! The shared client's time-out in seconds.
int timeout();

bool acquireSequence(const Kelm::SequenceData &sequence, const QString &ownerName);
Kelm::SequenceData cloneSequence(int sourceSequenceId);
bool createLogEntry(Kelm::LogEntryData &entry);
bool createProject(Kelm::ProjectData &project);
bool createProjectClipEntry(Kelm::ProjectClipEntryData &entry);
bool createProjectEntry(Kelm::ProjectEntryData &entry);
bool createProjectFolder(Kelm::FolderData &folder);
bool createSequence(Kelm::SequenceData &sequence, int projectFolderId);
bool createSequenceEntry(Kelm::SequenceEntryData &entry);
bool createSequenceMarker(Kelm::SequenceMarkerData &marker);
bool deleteClipProxy(int clipId);
bool deleteLogEntry(int id);
bool deleteProject(const Kelm::ProjectData &project, bool force);
bool deleteProjectContents(const Kelm::ProjectData &project);
bool deleteProjectEntry(const Kelm::ProjectEntryData &entry);
bool deleteProjectFolder(const Kelm::FolderData &folder);
bool deleteSequence(const Kelm::SequenceData &sequence);
bool deleteSequenceEntry(const Kelm::SequenceEntryData &entry);
bool deleteSequenceMarker(const Kelm::SequenceMarkerData &marker);
QByteArray getAafData(const QString &name);
QList<Kelm::CustomMetaDataFieldData> getAllCustomMetaDataFields();
QList<Kelm::ClipData> getCaptureClips(int captureId);
Kelm::ClipData getClip(int clipId);
Kelm::CustomMetaDataConfigurationData getCustomMetaDataConfiguration(int id, bool sort);
Kelm::CustomMetaDataFieldData getCustomMetaDataFieldById(int id);
Kelm::FileLocationData getFileLocations(int fileId);
Kelm::ImageEssenceData getImageData(int imageId);
//! Every source: no filter.
QList<Kelm::LogEntryData> getLogEntriesForCapture(int captureId);
Kelm::LogEntryData getLogEntry(int id, bool custom);
//! Without item counts.
Kelm::ProjectData getProject(int id);
Kelm::ProjectClipEntryData getProjectClipEntry(int id);
Kelm::ProjectEntryData getProjectEntry(int id);
Kelm::FolderData getProjectFolder(int id);
QList<Kelm::ProjectData> getProjects(const QString &user);
Kelm::SequenceData getSequence(int id);
Kelm::SequenceMarkerData getSequenceMarker(int id);
QList<Kelm::SequenceMarkerData> getSequenceMarkers(int sequenceId);
Kelm::EntryOwner getSequenceOwner(int sequenceId);
QList<Kelm::ProjectEntryData> getSequenceProjectEntries(int sequenceId);
QImage getThumbnail(const QString &name);
QPixmap getThumbnailPixmap(const QString &name);
//! The caller owns the result; null on failure.
AafKelmDescription *readAafData(const QByteArray &aaf);
bool releaseSequence(const Kelm::SequenceData &sequence);
bool updateAssetData(Kelm::AssetData &asset);
bool updateCaptureData(Kelm::CaptureData &capture);
bool updateClipMetaData(Kelm::ClipMetaData &metadata);
//! Sends the modified fields only.
bool updateCustomMetaDataField(Kelm::CustomMetaDataFieldData &field);
bool updateFolderEntry(Kelm::FolderData &folder);
bool updateLogEntry(Kelm::LogEntryData &entry);
bool updateProject(Kelm::ProjectData &project);
bool updateProjectClipEntry(Kelm::ProjectClipEntryData &entry);
bool updateProjectEntry(Kelm::ProjectEntryData &entry);
bool updateSequenceEntry(Kelm::SequenceEntryData &entry);
bool updateSequenceMarker(Kelm::SequenceMarkerData &marker);

} // namespace KelmAPI
