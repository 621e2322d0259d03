#pragma once

#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <QVariantMap>

namespace TestSupport {
class HttpStandIn;
struct HttpStandInReply;
struct HttpStandInRequest;
} // namespace TestSupport

namespace StandIn {

class SiteAccess;
class SiteDatabase;
class SiteMessages;

//! The metadata service's routes as the client's REST clients call them: clips,
//! files, assets and their events, images, log entries, sequence markers,
//! projects with their folders and entries, sequences with their entries,
//! custom fields, templates, mappings, shared resources, users and thumbnails.
//! Records are stored in the site's database in the JSON forms the client's
//! records read; each change is announced with the system message its
//! receivers listen for. Only signed-in callers are answered, and only with the
//! rights their user record gives: writing metadata (clips, files, images,
//! their headers and thumbnails, custom fields, templates, mappings,
//! sequences), changing others' log entries and markers, making and arranging
//! projects, deleting media and recording a download each need their right;
//! what a user may do is an administrator's to change. Browsing and logging
//! need none.
class MetadataService
{
public:
    //! What a signed-in caller must hold beyond signing in: the right to write
    //! metadata ("meta_data_writes"; sequences too), to change everyone's
    //! metadata ("update_all_meta_data": another user's log entries and
    //! markers), to make and arrange projects ("create_projects"), to delete
    //! media ("delete_own_files" or "delete_all_files"), to download it
    //! ("download"), or to be an administrator. Browsing, and logging (making
    //! log entries and markers, changing and removing one's own), need none.
    //! Nobody: what no caller may do, an administrator neither (an event
    //! recorded in another user's name).
    //! Scan, Ingest, Upload, Restore: the rights of those acts, which an asset
    //! event may record ("scan", "ingest", "upload", "zuv_file_restore").
    enum class Right { None, MetadataWrites, AllMetadataWrites, ProjectWrites, Deletion, Download, Scan, Ingest,
                       Upload, Restore, Administration, Nobody };

    MetadataService(SiteDatabase &database, SiteAccess &access, SiteMessages *messages, const QString &mediaRoot);

    TestSupport::HttpStandInReply handle(const TestSupport::HttpStandInRequest &request);
    //! Serves every method and path from \a rest.
    void addTo(TestSupport::HttpStandIn &rest);

    //! Stores a new record of a collection ("log_entries", "clips" ...) as the
    //! REST side would, without a message; its id, or -1. The seeding of the
    //! demo project uses it.
    int create(const QString &collection, QVariantMap &record);
    //! Stores a thumbnail picture under a new name in the media folder; the name.
    QString storeImage(const QByteArray &bytes, const QString &suffix);

    //! Whether the user's record gives \a right (the database accounts' checks
    //! read the same answer).
    bool holds(const QString &caller, Right right);
    //! The caller's own user record: the first one kept under the name.
    QVariantMap userRecord(const QString &name);

private:
    struct Call;
    TestSupport::HttpStandInReply route(Call &call);
    TestSupport::HttpStandInReply collection(Call &call);
    //! Takes one copy of a file out of the records that hold it (an online
    //! deletion): it goes to the file's gone copies.
    TestSupport::HttpStandInReply removeLocation(int fileId, int locationId);
    TestSupport::HttpStandInReply thumbnail(Call &call);
    //! Removes the clip's proxy, its record and its file, and keeps the clip.
    TestSupport::HttpStandInReply removeProxy(const Call &call, int clipId, QVariantMap clip);
    //! The right a request needs beyond signing in.
    Right rightNeeded(const Call &call) const;
    Right thumbnailRight(const Call &call) const;
    Right loggingRight(const Call &call) const;
    Right projectRight(const Call &call) const;
    Right userRight(const Call &call) const;
    Right eventRight(const Call &call) const;
    //! An asset event as it is stored: its type's key text in the form the
    //! client reads (types compare without case); false for a type that names
    //! no act.
    static bool normaliseEvent(QVariantMap &event);
    //! 409 when \a record (of \a collection, \a id; -1 for a new one) holds a
    //! uuid another record holds, 400 when \a changes name a uuid that is none,
    //! else 0.
    int uuidConflict(const QString &collection, int id, const QVariantMap &record, const QVariantMap &changes);
    //! The record a call names by the id or uuid of its path, or an empty map.
    QVariantMap storedRecord(const Call &call) const;
    //! Writes a stored record's rows in the client's asset schema. A failure
    //! there leaves the record stored and answered: it is warned of, and the
    //! rows are written again at the next start.
    void mirror(const QString &collection, const QVariantMap &record);
    QVariantList sequenceEntries(int sequenceId);
    void announce(const Call &call, const QString &change, const QVariantMap &record, const QVariantMap &changes);

    SiteDatabase &m_database;
    SiteAccess &m_access;
    SiteMessages *m_messages;
    QString m_mediaRoot;
};

} // namespace StandIn
