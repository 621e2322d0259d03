#include "clients/json/kelmapi.h"

#include <QDebug>

namespace KelmAPI {

Metadata::JSONClient *instance()
{
    static Metadata::JSONClient shared;
    return &shared;
}

Metadata::JSONClient *client()
{
    Metadata::JSONClient *shared = instance();
    if (shared->userName().isEmpty())
        qWarning() << "KelmAPI::client() - attempt to use client before setting username and password";
    return shared;
}

void setCredentials(const QString &userName, const QString &password)
{
    instance()->setCredentials(userName, password);
}

int timeout()
{
    return instance()->timeout();
}

bool deleteSequence(const Kelm::SequenceData &sequence)
{
    return client()->deleteSequence(sequence.sequenceID());
}

bool deleteLogEntry(int id)
{
    return client()->deleteLogEntry(id);
}

QList<Kelm::LogEntryData> getLogEntriesForCapture(int captureId)
{
    return client()->getLogEntriesForCapture(captureId, 0);
}

Kelm::ProjectData getProject(int id)
{
    return client()->getProject(id, false);
}

QList<Kelm::ProjectData> getProjects(const QString &user)
{
    return client()->getProjects(user, false);
}

Kelm::SequenceMarkerData getSequenceMarker(int id)
{
    return client()->getSequenceMarker(id, false);
}

bool updateCustomMetaDataField(Kelm::CustomMetaDataFieldData &field)
{
    return client()->updateCustomMetaDataField(field, false);
}

AafKelmDescription *readAafData(const QByteArray &aaf)
{
    return client()->readAafData(QByteArray(aaf));
}

bool acquireSequence(const Kelm::SequenceData &sequence, const QString &ownerName)
{
    return client()->acquireSequence(sequence, ownerName);
}

Kelm::SequenceData cloneSequence(int sourceSequenceId)
{
    return client()->cloneSequence(sourceSequenceId);
}

bool createLogEntry(Kelm::LogEntryData &entry)
{
    return client()->createLogEntry(entry);
}

bool createProject(Kelm::ProjectData &project)
{
    return client()->createProject(project);
}

bool createProjectClipEntry(Kelm::ProjectClipEntryData &entry)
{
    return client()->createProjectClipEntry(entry);
}

bool createProjectEntry(Kelm::ProjectEntryData &entry)
{
    return client()->createProjectEntry(entry);
}

bool createProjectFolder(Kelm::FolderData &folder)
{
    return client()->createProjectFolder(folder);
}

bool createSequence(Kelm::SequenceData &sequence, int projectFolderId)
{
    return client()->createSequence(sequence, projectFolderId);
}

bool createSequenceEntry(Kelm::SequenceEntryData &entry)
{
    return client()->createSequenceEntry(entry);
}

bool createSequenceMarker(Kelm::SequenceMarkerData &marker)
{
    return client()->createSequenceMarker(marker);
}

bool deleteClipProxy(int clipId)
{
    return client()->deleteClipProxy(clipId);
}

bool deleteProject(const Kelm::ProjectData &project, bool force)
{
    return client()->deleteProject(project, force);
}

bool deleteProjectContents(const Kelm::ProjectData &project)
{
    return client()->deleteProjectContents(project);
}

bool deleteProjectEntry(const Kelm::ProjectEntryData &entry)
{
    return client()->deleteProjectEntry(entry);
}

bool deleteProjectFolder(const Kelm::FolderData &folder)
{
    return client()->deleteProjectFolder(folder);
}

bool deleteSequenceEntry(const Kelm::SequenceEntryData &entry)
{
    return client()->deleteSequenceEntry(entry);
}

bool deleteSequenceMarker(const Kelm::SequenceMarkerData &marker)
{
    return client()->deleteSequenceMarker(marker);
}

QByteArray getAafData(const QString &name)
{
    return client()->getAafData(name);
}

QList<Kelm::CustomMetaDataFieldData> getAllCustomMetaDataFields()
{
    return client()->getAllCustomMetaDataFields();
}

QList<Kelm::ClipData> getCaptureClips(int captureId)
{
    return client()->getCaptureClips(captureId);
}

Kelm::ClipData getClip(int clipId)
{
    return client()->getClip(clipId);
}

Kelm::CustomMetaDataConfigurationData getCustomMetaDataConfiguration(int id, bool sort)
{
    return client()->getCustomMetaDataConfiguration(id, sort);
}

Kelm::CustomMetaDataFieldData getCustomMetaDataFieldById(int id)
{
    return client()->getCustomMetaDataFieldById(id);
}

Kelm::FileLocationData getFileLocations(int fileId)
{
    return client()->getFileLocations(fileId);
}

Kelm::ImageEssenceData getImageData(int imageId)
{
    return client()->getImageData(imageId);
}

Kelm::LogEntryData getLogEntry(int id, bool custom)
{
    return client()->getLogEntry(id, custom);
}

Kelm::ProjectClipEntryData getProjectClipEntry(int id)
{
    return client()->getProjectClipEntry(id);
}

Kelm::ProjectEntryData getProjectEntry(int id)
{
    return client()->getProjectEntry(id);
}

Kelm::FolderData getProjectFolder(int id)
{
    return client()->getProjectFolder(id);
}

Kelm::SequenceData getSequence(int id)
{
    return client()->getSequence(id);
}

QList<Kelm::SequenceMarkerData> getSequenceMarkers(int sequenceId)
{
    return client()->getSequenceMarkers(sequenceId);
}

Kelm::EntryOwner getSequenceOwner(int sequenceId)
{
    return client()->getSequenceOwner(sequenceId);
}

QList<Kelm::ProjectEntryData> getSequenceProjectEntries(int sequenceId)
{
    return client()->getSequenceProjectEntries(sequenceId);
}

QImage getThumbnail(const QString &name)
{
    return client()->getThumbnail(name);
}

QPixmap getThumbnailPixmap(const QString &name)
{
    return client()->getThumbnailPixmap(name);
}

bool releaseSequence(const Kelm::SequenceData &sequence)
{
    return client()->releaseSequence(sequence);
}

bool updateAssetData(Kelm::AssetData &asset)
{
    return client()->updateAssetData(asset);
}

bool updateCaptureData(Kelm::CaptureData &capture)
{
    return client()->updateCaptureData(capture);
}

bool updateClipMetaData(Kelm::ClipMetaData &metadata)
{
    return client()->updateClipMetaData(metadata);
}

bool updateFolderEntry(Kelm::FolderData &folder)
{
    return client()->updateFolderEntry(folder);
}

bool updateLogEntry(Kelm::LogEntryData &entry)
{
    return client()->updateLogEntry(entry);
}

bool updateProject(Kelm::ProjectData &project)
{
    return client()->updateProject(project);
}

bool updateProjectClipEntry(Kelm::ProjectClipEntryData &entry)
{
    return client()->updateProjectClipEntry(entry);
}

bool updateProjectEntry(Kelm::ProjectEntryData &entry)
{
    return client()->updateProjectEntry(entry);
}

bool updateSequenceEntry(Kelm::SequenceEntryData &entry)
{
    return client()->updateSequenceEntry(entry);
}

bool updateSequenceMarker(Kelm::SequenceMarkerData &marker)
{
    return client()->updateSequenceMarker(marker);
}

} // namespace KelmAPI
