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
//! receivers listen for. Only signed-in callers are answered.
class MetadataService
{
public:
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

private:
    struct Call;
    TestSupport::HttpStandInReply route(Call &call);
    TestSupport::HttpStandInReply collection(Call &call);
    TestSupport::HttpStandInReply thumbnail(Call &call);
    void announce(const Call &call, const QString &change, const QVariantMap &record, const QVariantMap &changes);

    SiteDatabase &m_database;
    SiteAccess &m_access;
    SiteMessages *m_messages;
    QString m_mediaRoot;
};

} // namespace StandIn
