#pragma once

#include "data/customconfigurationbasicdetails.h"
#include "clients/json/interchangeangle.h"
#include "clients/json/interchangeclip.h"
#include "clients/json/interchangefield.h"
#include "clients/json/interchangefile.h"
#include "clients/json/interchangemarker.h"
#include "clients/json/interchangeresult.h"
#include "clients/json/kelmjsonclient.h"
#include "clients/json/virtualsubclipdata.h"
#include "data/asseteventdata.h"
#include "data/clipdata.h"
#include "data/clipmetadata.h"
#include "data/customconfigurationdata.h"
#include "data/customfielddata.h"
#include "data/filelocationdata.h"
#include "data/imageessencedata.h"
#include "data/logentrydata.h"
#include "data/markerdata.h"
#include "data/metadatamapping.h"
#include "data/projectdata.h"
#include "data/sequencedata.h"
#include "data/sequenceentrydata.h"
#include "data/sharedresourcedata.h"
#include "data/userdata.h"

#include <QImage>
#include <QPixmap>

class AafKelmDescription;

namespace Metadata {

//! The kind of object a thumbnail is uploaded for; its text goes into the path.
enum ThumbnailKind : qint32 {
    AssetThumbnail = 0,
    SequenceThumbnail = 1,
    SequenceEntryThumbnail = 2,
    LogEntryThumbnail = 3,
    CustomFieldThumbnail = 4,
    ProjectThumbnail = 5,
    ProjectClipEntryThumbnail = 6,
    UserThumbnail = 7,
    UserGroupThumbnail = 8,
    ImageThumbnail = 9,
    TimelineThumbnail = 10,
};

//! "asset", "sequence", ... ; empty text for a value outside the table.
QString thumbnailKindName(int kind);

//! The client of the metadata service: clips, captures, files, images, log entries,
//! sequence markers, projects, folders and entries, sequences and their entries,
//! custom fields and templates, mappings, users, shared resources, thumbnails, AAF
//! data and asset events. Every call is synchronous on the calling thread and
//! reports failure by its result and the calling thread's last error.
//!
//! Creation calls carry an idempotency key (Kelm::JSONClient::doCreate), so their
//! retries cannot create a second record; a read-back after a create that fails
//! keeps the caller's record (with its new id) instead of replacing it with an
//! empty one; thumbnails are uploaded once per call and never as empty pictures.
class JSONClient : public Kelm::JSONClient
{
public:
    JSONClient();
    explicit JSONClient(const Util::Credentials &credentials);
    ~JSONClient() override;

    // Thumbnails: the name the service gives the picture, empty on failure.
    QString setThumbnail(int kind, int id, const QImage &image);
    QString setThumbnail(int kind, int id, const QByteArray &bytes, const QString &contentType);

    //! A DELETE whose reply lists an error per item; false when the request or any
    //! item failed (the items' texts are the last error).
    virtual bool deleteWithItemErrors(const QString &path, Util::JSONClientLastError &scope);

    // Log entries and sequence markers.
    bool createLogEntry(Kelm::LogEntryData &entry);
    bool updateLogEntry(Kelm::LogEntryData &entry);
    Kelm::LogEntryData getLogEntry(int id, bool custom);
    QList<Kelm::LogEntryData> getLogEntriesForCapture(int captureId, int sources = 0);
    bool deleteLogEntry(int id);
    bool deleteLogEntry(const Kelm::LogEntryData &entry);
    bool createSequenceMarker(Kelm::SequenceMarkerData &marker);
    Kelm::SequenceMarkerData getSequenceMarker(int id, bool custom);
    QList<Kelm::SequenceMarkerData> getSequenceMarkers(int sequenceId);
    bool updateSequenceMarker(Kelm::SequenceMarkerData &marker);
    bool deleteSequenceMarker(const Kelm::SequenceMarkerData &marker);

    // Clips, captures, files, assets, images and stored resources.
    Kelm::ClipData getClip(int clipId);
    QList<Kelm::ClipData> getCaptureClips(int captureId);
    bool updateCaptureData(Kelm::CaptureData &capture);
    bool updateClipMetaData(Kelm::ClipMetaData &metadata);
    bool updateAssetData(Kelm::AssetData &asset);
    Kelm::FileLocationData getFileLocations(int fileId);
    bool deleteFileLocation(const Kelm::LocationData &location, bool online, bool preserve);
    bool deleteClipProxy(int clipId);
    int createSubclipFromClip(int clipId, const VirtualSubclipData &subclip);
    //! An integer id above 0, or a text holding a uuid; other keys send nothing.
    Kelm::ImageEssenceData getImage(const QVariant &key);
    Kelm::ImageEssenceData getImageData(int imageId);
    QImage getThumbnail(const QString &name);
    QPixmap getThumbnailPixmap(const QString &name);
    QByteArray getAafData(const QString &name);
    //! A stored resource from the file HTTP service (plain GET, port 12010).
    QByteArray fetchUrl(int resourceType, const QString &name);

    // Projects, folders and project entries.
    bool createProject(Kelm::ProjectData &project);
    Kelm::ProjectData getProject(int id, bool countItems);
    QList<Kelm::ProjectData> getProjects(const QString &user, bool countItems);
    QStringList getProjectNames();
    bool updateProject(Kelm::ProjectData &project);
    bool deleteProject(const Kelm::ProjectData &project, bool force);
    bool deleteProjectContents(const Kelm::ProjectData &project);
    QList<Kelm::ProjectEntryData> getProjectContents(int projectId, int folderId);
    QList<Kelm::ProjectEntryData> getSequenceProjectEntries(int sequenceId);
    bool createProjectFolder(Kelm::FolderData &folder);
    Kelm::FolderData getProjectFolder(int id);
    bool updateFolderEntry(Kelm::FolderData &folder);
    bool deleteProjectFolder(const Kelm::FolderData &folder);
    bool createProjectEntry(Kelm::ProjectEntryData &entry);
    Kelm::ProjectEntryData getProjectEntry(int id);
    bool updateProjectEntry(Kelm::ProjectEntryData &entry);
    bool deleteProjectEntry(const Kelm::ProjectEntryData &entry);
    bool createProjectClipEntry(Kelm::ProjectClipEntryData &entry);
    Kelm::ProjectClipEntryData getProjectClipEntry(int id);
    bool updateProjectClipEntry(Kelm::ProjectClipEntryData &entry);

    // Sequences, AAF and interchange exports.
    bool acquireSequence(const Kelm::SequenceData &sequence, const QString &ownerName);
    bool releaseSequence(const Kelm::SequenceData &sequence);
    Kelm::SequenceData cloneSequence(int sourceSequenceId);
    bool createSequence(Kelm::SequenceData &sequence, int projectFolderId);
    Kelm::SequenceData getSequence(int id);
    Kelm::EntryOwner getSequenceOwner(int sequenceId);
    bool updateSequence(Kelm::SequenceData &sequence);
    bool deleteSequence(int id);
    bool createSequenceEntry(Kelm::SequenceEntryData &entry);
    bool updateSequenceEntry(Kelm::SequenceEntryData &entry);
    bool deleteSequenceEntry(const Kelm::SequenceEntryData &entry);
    bool createSequenceAAF(int sequenceId);
    bool createMulticamSequenceAAF(int sequenceId);
    bool requestSequenceAaf(int sequenceId, const QVariant &body);
    bool updateSequenceAaf(int sequenceId, const QByteArray &aaf);
    //! The service's reading of an AAF file; the caller owns it; null on failure.
    AafKelmDescription *readAafData(const QByteArray &aaf);
    Kelm::InterchangeResult createMasterClip(const Kelm::InterchangeFile &clip,
                                             const QList<Kelm::InterchangeMarker> &markers,
                                             const QList<Kelm::InterchangeField> &fields);
    Kelm::InterchangeResult createMulticam(const QList<Kelm::InterchangeClip> &angles, const QString &name,
                                           const QList<Kelm::InterchangeMarker> &markers,
                                           const QList<Kelm::InterchangeField> &fields);
    Kelm::InterchangeResult createMulticamSequence(const QList<Kelm::InterchangeAngle> &angles,
                                                   const QString &name,
                                                   const QList<Kelm::InterchangeMarker> &markers,
                                                   const QList<Kelm::InterchangeField> &fields);
    Kelm::InterchangeResult createSequence(const QList<Kelm::InterchangeClip> &clips, const QString &name,
                                           const QList<Kelm::InterchangeMarker> &markers,
                                           const QList<Kelm::InterchangeField> &fields);
    Kelm::InterchangeResult createSubClip(const Kelm::InterchangeClip &subclip, const QString &name,
                                          const QList<Kelm::InterchangeMarker> &markers,
                                          const QList<Kelm::InterchangeField> &fields);

    // Custom metadata fields, templates and mappings.
    //! An integer id above 0, a byte array holding a uuid, or a text (the name).
    Kelm::CustomMetaDataFieldData getCustomMetaDataField(const QVariant &key);
    Kelm::CustomMetaDataFieldData getCustomMetaDataFieldById(int id);
    QList<Kelm::CustomMetaDataFieldData> getAllCustomMetaDataFields();
    QList<Kelm::CustomMetaDataFieldData> getCustomMetaDataFieldsExtending(const QString &extension,
                                                                          Util::JSONClientLastError &scope);
    bool updateCustomMetaDataField(Kelm::CustomMetaDataFieldData &field, bool whole);
    Kelm::CustomMetaDataConfigurationData getCustomMetaDataConfiguration(int id, bool sort);
    QList<Kelm::CustomMetaDataConfigurationBasicDetails> getAllCustomMetaDataConfigurationsBasicDetails();
    QList<Kelm::MetadataMapping> getMetadataMappings(bool allowManualImport, bool enabled);

    // Users, asset events and shared resources.
    QList<Kelm::UserData> getAllUsersBasicDetails();
    Kelm::UserData getUserByName(const QString &userName);
    bool updateUser(Kelm::UserData &user);
    bool addAssetEvent(Kelm::AssetEventData &event);
    bool postEvents(const QString &path, Util::JSONClientLastError &scope, Kelm::AssetEventData &event,
                    int flags);
    bool createSharedResource(Kelm::SharedResourceData &resource);
    Kelm::SharedResourceData getSharedResource(int id);
    bool updateSharedResource(Kelm::SharedResourceData &resource);
    bool deleteSharedResource(const Kelm::SharedResourceData &resource);

    //! "name=value" pairs, each name and value percent-encoded but for the
    //! unreserved characters, joined with "&".
    static QString encodedQuery(const QList<QPair<QString, QString>> &items);

protected:
    //! The port of the file HTTP service that fetchUrl asks.
    virtual quint16 resourcePort() const;

private:
    //! The accept text of the four calls that may take replies in Qt's stream form.
    QString streamAccept() const;
    //! The decoded reply: Qt's stream form when asked for, JSON otherwise.
    static QVariant decode(const QByteArray &reply, const QString &accept);
    //! The decoded reply of a listing. A reply that is no list is a failed read,
    //! not an empty one ("Invalid reply", false): a caller must not take it for a
    //! level, a log or a sequence with nothing in it.
    bool decodeList(const QByteArray &reply, const QString &accept, Util::JSONClientLastError &scope,
                    const QString &what, QVariantList &list);

    template<typename Record>
    Record getRecord(const QString &path, Util::JSONClientLastError &scope, const QString &accept = QString());
    template<typename Record>
    Record getRecordById(const QString &collection, Util::JSONClientLastError &scope, int id,
                         const QString &accept = QString());
    template<typename Record>
    QList<Record> getRecordList(const QString &path, Util::JSONClientLastError &scope,
                                const QString &accept = QString());
    //! One record from a reply without "Invalid reply"; marks cleared on success or,
    //! with \a clearAlways, whatever the result.
    template<typename Record>
    Record readOne(const QString &path, Util::JSONClientLastError &scope, bool clearAlways = false,
                   const QString &accept = QString());
    template<typename Record>
    static QList<Record> readList(const QVariantList &list);

    //! PUT of a record's marked fields; the marks are cleared on success.
    bool putModified(const QString &path, Kelm::SystemData &record);
    //! POST of a new record; the id the service answers (below 0 on failure).
    int postNew(const QString &path, Util::JSONClientLastError &scope, const QByteArray &body);
    //! The update of a sequence or project clip entry, whose PUT carries the
    //! thumbnail name; \a upload says whether a picture in memory is sent first.
    bool updateEntry(const QString &path, int kind, Kelm::SequenceEntryData &entry, bool upload);
    Kelm::InterchangeResult exportInterchange(const QString &path, const QVariantMap &body, const QString &suffix);
    static QList<Kelm::UserData> parseUsers(const QVariant &value);
};

} // namespace Metadata
