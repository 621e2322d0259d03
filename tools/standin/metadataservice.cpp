/*
 * Serves a site's records (clips, sequences, projects, users, log entries and more) over HTTP out
 * of a SiteDatabase. A request enters at handle, which takes it apart, asks SiteAccess who is
 * calling, parses the body and lets the database follow what clients changed by SQL; rightNeeded
 * and holds then decide whether the caller may go on. route serves the paths that have rules of
 * their own and passes the rest to collection, which works from one table of collections. Changes
 * made there are merged into the stored record, checked for uuid clashes, stored, mirrored into
 * the asset schema and then announced through SiteMessages, in that order, so a refused or failed
 * change is neither mirrored nor announced.
 */
#include "standin/metadataservice.h"

#include "data/resourcelocation.h"
#include "data/userdata.h"
#include "standin/siteaccess.h"
#include "standin/sitedatabase.h"
#include "standin/sitemessages.h"
#include "support/httpstandin.h"
#include "util/httplogmask.h"
#include "util/json.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUuid>

#include <algorithm>
#include <limits>

namespace StandIn {

namespace {

using Reply = TestSupport::HttpStandInReply;
using TestSupport::HttpStandIn;

using Right = MetadataService::Right;

//! One collection of records: the path it is served under, the key of its id
//! (and uuid), whether a creation answers with the whole record instead of the
//! id, the key a creation's path segment fills ("/sequence_markers/<entry>"),
//! and the rights its creations and changes, and its deletions, need.
struct CollectionInfo
{
    // Matched exactly against the first path segment, and also the name under which the database
    // keeps the records.
    const char *name;
    // The key create writes the new number under. A PUT has this key taken out of its body, so a
    // record can't be renumbered.
    const char *idKey;
    // Null where records have no uuid at their top level: a path segment must then be a number,
    // create adds no such uuid and uuidConflict has no top-level key to compare.
    const char *uuidKey;
    // Also lets a creation come without a body: collection takes an empty one just for these, so a
    // bare POST to "sequences" makes a record from defaults.
    bool replyRecord;
    // Null where a creation takes no second path segment; collection answers such a path with 400.
    const char *pathParentKey;
    // What rightNeeded falls back on when no special rule applies. The rows for log entries,
    // sequence markers and users say None because loggingRight and userRight decide those from the
    // record's owner, so None there doesn't mean that a change needs no right.
    Right write;
    Right removal;
};

// A new row is enough to get listing, reading, creating, changing and deleting through collection.
// Two things hang on the name itself: one that starts with "project" is judged by projectRight,
// and messages are sent just for the names announce knows.
const CollectionInfo collections[] = {
    // Logging: anybody signed in logs; see rightNeeded for changing an entry.
    { "log_entries", "log_entry_id", "log_entry_uuid", false, nullptr, Right::None, Right::None },
    { "sequence_markers", "sequence_marker_id", "sequence_marker_uuid", false, "sequence_entry_id", Right::None,
      Right::None },
    // Projects and what they hold: see rightNeeded for the owner of a project.
    { "projects", "project_id", "project_uuid", false, nullptr, Right::ProjectWrites, Right::ProjectWrites },
    { "project_folders", "project_folder_id", nullptr, false, nullptr, Right::ProjectWrites, Right::ProjectWrites },
    { "project_entries", "project_entry_id", nullptr, false, nullptr, Right::ProjectWrites, Right::ProjectWrites },
    { "project_clips", "project_clip_id", "project_clip_uuid", false, nullptr, Right::ProjectWrites,
      Right::ProjectWrites },
    // A sequence is edited material, as a clip's metadata is.
    { "sequences", "sequence_id", nullptr, true, nullptr, Right::MetadataWrites, Right::MetadataWrites },
    { "sequence_entries", "sequence_entry_id", "sequence_entry_uuid", false, nullptr, Right::MetadataWrites,
      Right::MetadataWrites },
    { "custom_metadata_fields", "custom_field_id", "uuid", false, nullptr, Right::MetadataWrites,
      Right::MetadataWrites },
    { "custom_metadata_configurations", "configuration_id", nullptr, false, nullptr, Right::MetadataWrites,
      Right::MetadataWrites },
    { "shared_resources", "id", nullptr, true, nullptr, Right::MetadataWrites, Right::MetadataWrites },
    // Users' records: see rightNeeded.
    { "users", "user_id", nullptr, false, nullptr, Right::None, Right::None },
    { "clips", "clip_id", nullptr, false, nullptr, Right::MetadataWrites, Right::Deletion },
    { "files", "file_id", nullptr, false, nullptr, Right::MetadataWrites, Right::Deletion },
    { "images", "image_id", "image_uuid", false, nullptr, Right::MetadataWrites, Right::Deletion },
    { "metadata_mappings", "metadata_mapping_id", nullptr, false, nullptr, Right::MetadataWrites,
      Right::MetadataWrites },
    // Events record what was done; a download's needs the right to download
    // (see eventRight); what is recorded is changed or removed by an administrator only.
    { "asset_events", "event_id", "event_uuid", true, nullptr, Right::Administration, Right::Administration },
};

//! The keys of a user's record that say what the user may do, or who it is.
const QStringList userRightKeys{ QStringLiteral("username"),
                                 QStringLiteral("is_administrator"),
                                 QStringLiteral("is_inherited_administrator"),
                                 QStringLiteral("is_suspended"),
                                 QStringLiteral("is_inherited_suspended"),
                                 QStringLiteral("is_enabled"),
                                 QStringLiteral("features"),
                                 QStringLiteral("applications"),
                                 QStringLiteral("group_features"),
                                 QStringLiteral("group_applications"),
                                 QStringLiteral("groups") };

//! Each event type the client knows, with the right of the act it records: a
//! user records only what its rights let it do. Logging and commenting need
//! none; acts of the site's servers on an asset's media (syncs, transcodes,
//! copies, backups) are writes of its metadata; media that leave the site
//! (downloads, a drag out of the client, a send or read by another site) are
//! downloads.
const QHash<QString, Right> &eventRights()
{
    // Built on the first call and shared by the later ones. The keys must be lower case, since
    // eventRight and normaliseEvent lower the type before they look it up. A key added here is at
    // once accepted as an event type, with its value as the right it needs.
    static const QHash<QString, Right> rights{
        { QStringLiteral("scan"), Right::Scan },
        { QStringLiteral("ingest"), Right::Ingest },
        { QStringLiteral("upload"), Right::Upload },
        { QStringLiteral("sync_create"), Right::MetadataWrites },
        { QStringLiteral("transcode_create"), Right::MetadataWrites },
        { QStringLiteral("comment"), Right::None },
        { QStringLiteral("sync_update"), Right::MetadataWrites },
        { QStringLiteral("import"), Right::MetadataWrites },
        { QStringLiteral("sent_to_site"), Right::Download },
        { QStringLiteral("deleted"), Right::Deletion },
        { QStringLiteral("copied"), Right::MetadataWrites },
        { QStringLiteral("moved"), Right::MetadataWrites },
        { QStringLiteral("marker_added"), Right::None },
        { QStringLiteral("marker_updated"), Right::None },
        { QStringLiteral("marker_deleted"), Right::None },
        { QStringLiteral("log_entry_added"), Right::None },
        { QStringLiteral("log_entry_updated"), Right::None },
        { QStringLiteral("log_entry_deleted"), Right::None },
        { QStringLiteral("project_added"), Right::ProjectWrites },
        { QStringLiteral("project_updated"), Right::ProjectWrites },
        { QStringLiteral("project_deleted"), Right::ProjectWrites },
        { QStringLiteral("project_contents_deleted"), Right::ProjectWrites },
        { QStringLiteral("project_entry_added"), Right::ProjectWrites },
        { QStringLiteral("project_entry_deleted"), Right::ProjectWrites },
        { QStringLiteral("transcode"), Right::MetadataWrites },
        { QStringLiteral("playout"), Right::MetadataWrites },
        { QStringLiteral("download"), Right::Download },
        { QStringLiteral("proxy_download"), Right::Download },
        { QStringLiteral("sync_read"), Right::Download },
        { QStringLiteral("backedup"), Right::MetadataWrites },
        { QStringLiteral("restored"), Right::Restore },
        { QStringLiteral("partial_restore"), Right::Restore },
        { QStringLiteral("drag_and_drop"), Right::Download },
    };
    return rights;
}

//! A uuid key of a collection's records that names one record: its path in
//! the record, and the collections whose records share its uuids (an asset
//! header is a clip's or a sequence's).
struct UuidKey
{
    // The collection whose records carry the key; uuidConflict picks the entries by it.
    const char *collection;
    // Steps into nested maps, parted by slashes: "asset/uuid" is the key "uuid" inside the map
    // "asset".
    const char *path;
    // Names the key's own collection too; without it, two clips could hold the same uuid
    // unnoticed.
    QStringList sharedWith;
};

// Holds just the nested uuids. The top-level ones come from CollectionInfo::uuidKey, and
// uuidConflict puts both kinds together.
const QList<UuidKey> &uuidKeys()
{
    // A clip has two entries and both are checked. A header uuid is looked for among clips and
    // sequences, a metadata uuid among clips alone.
    static const QList<UuidKey> keys{
        { "clips", "asset/uuid", { QStringLiteral("clips"), QStringLiteral("sequences") } },
        { "sequences", "asset/uuid", { QStringLiteral("clips"), QStringLiteral("sequences") } },
        { "clips", "metadata/metadata_uuid", { QStringLiteral("clips") } },
    };
    return keys;
}

//! The thumbnail kinds whose picture is a medium's metadata, or a sequence's.
const QStringList metadataThumbnails{ QStringLiteral("asset"), QStringLiteral("image"), QStringLiteral("sequence"),
                                      QStringLiteral("sequence_entry"), QStringLiteral("custom_field") };
//! The thumbnail kinds whose picture is a project's.
const QStringList projectThumbnails{ QStringLiteral("project"), QStringLiteral("project_clip_entry") };

// Gives null for a name that has no row. The pointer leads into the constant table, so it stays
// valid and may be kept. Callers that use it unchecked, such as projectRight and mirror, rely on a
// name already known to be in the table.
const CollectionInfo *collectionInfo(const QString &name)
{
    for (const CollectionInfo &info : collections) {
        if (name == QLatin1String(info.name))
            return &info;
    }
    return nullptr;
}

// Query items that shape an answer rather than filter the records.
const QStringList shapingItems{ QStringLiteral("custom"),   QStringLiteral("sort"),     QStringLiteral("countitems"),
                                QStringLiteral("force"),    QStringLiteral("contents"), QStringLiteral("proxy"),
                                QStringLiteral("metadata"), QStringLiteral("details"),  QStringLiteral("basic"),
                                QStringLiteral("names"),    QStringLiteral("acquire"),  QStringLiteral("release"),
                                QStringLiteral("folder_id"), QStringLiteral("list"),    QStringLiteral("user"),
                                QStringLiteral("extends"),  QStringLiteral("source") };

// The thumbnail kinds of the client, in its order, with the collection whose
// record names the picture.
const char *const thumbnailCollections[] = { "assets",        "sequences", "sequence_entries", "log_entries",
                                             "custom_metadata_fields", "projects", "project_clips", "users",
                                             "usergroups",    "images",    "timeline" };
// Runs parallel to thumbnailCollections: the index found here picks the collection there, so both
// lists need the same length and order. "project_clip_entry" is index 6, for example, and leads to
// "project_clips". A kind put in at one place in one list alone would send pictures to the wrong
// records.
const char *const thumbnailKinds[] = { "asset",      "sequence", "sequence_entry", "log_entry",
                                       "custom_field", "project", "project_clip_entry", "user",
                                       "usergroup",  "image",    "timeline" };

// Errors are JSON of the form {"error": text}, even for a caller that asked for the QVariant
// stream.
Reply error(int status, const QString &text)
{
    return HttpStandIn::json(QVariantMap{ { QStringLiteral("error"), text } }, status);
}

//! The answer to a record that names a uuid it may not hold.
Reply uuidRefused(int status)
{
    // Takes the status uuidConflict returned, 400 or 409; a result of 0 means no conflict and must
    // not be passed on to here.
    return error(status, status == 409 ? QStringLiteral("The uuid is taken") : QStringLiteral("Invalid uuid"));
}

Reply notFound()
{
    return error(404, QStringLiteral("Not found"));
}

//! A positive 32-bit id from a path segment; -1 for anything else.
int idFrom(const QString &text)
{
    // Ten characters are as many as the largest id, 2147483647, has. "2147483648" passes this test
    // and is stopped by the range check below. A uuid is longer, so it gives -1, and callers then
    // try the text as a uuid.
    if (text.isEmpty() || text.size() > 10)
        return -1;
    bool ok = false;
    const qlonglong value = text.toLongLong(&ok);
    if (!ok || value < 1 || value > std::numeric_limits<qint32>::max())
        return -1;
    return int(value);
}

// The same range as idFrom, for values out of records and bodies, which may be numbers or numeric
// texts. A missing key gives -1, the same value idFrom gives for a missing query item; the folder
// filter in route relies on the two being equal.
int idOf(const QVariant &value)
{
    bool ok = false;
    const qlonglong id = value.toLongLong(&ok);
    return ok && id > 0 && id <= std::numeric_limits<qint32>::max() ? int(id) : -1;
}

// UTC with milliseconds, in one fixed form, so that two stamps can be compared as texts.
QString nowText()
{
    return QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
}

// A change of a record merges the keys sent; nested maps (the asset header,
// custom values, metadata) take the keys sent inside them.
void merge(QVariantMap &stored, const QVariantMap &changes)
{
    // With {"asset": {"name": "a", "revision": 3}} stored, the change {"asset": {"name": "b"}}
    // leaves {"asset": {"name": "b", "revision": 3}}. Keys that aren't sent stay, so a merge can't
    // remove a key; a null that is sent is stored as null.
    for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
        // Both sides must be maps to be merged. A list is replaced whole, and so is a map over
        // which something else is sent.
        if (it.value().type() == QVariant::Map && stored.value(it.key()).type() == QVariant::Map) {
            // toMap gives a copy, so the merged map has to be put back under its key.
            QVariantMap inner = stored.value(it.key()).toMap();
            merge(inner, it.value().toMap());
            stored.insert(it.key(), inner);
        } else {
            stored.insert(it.key(), it.value());
        }
    }
}

// True when the record passes the filters of the query. The items must agree together: one that
// differs is enough to drop the record.
bool matches(const QVariantMap &record, const QUrlQuery &query)
{
    for (const auto &item : query.queryItems(QUrl::FullyDecoded)) {
        // An item whose key the record lacks doesn't filter, so an unknown query item leaves a
        // list as it is instead of emptying it.
        if (shapingItems.contains(item.first) || !record.contains(item.first))
            continue;
        // Compared as text, so the number 12 matches "12" and a true flag matches "true".
        if (record.value(item.first).toString() != item.second)
            return false;
    }
    // "source" is among the shaping items because it names a choice and not one value: source=3,7
    // keeps the records whose source is 3 or 7. The plain comparison above would look for the text
    // "3,7".
    if (query.hasQueryItem(QStringLiteral("source"))) {
        const QStringList sources =
            query.queryItemValue(QStringLiteral("source"), QUrl::FullyDecoded).split(QLatin1Char(','));
        if (!sources.contains(record.value(QStringLiteral("source")).toString()))
            return false;
    }
    return true;
}

} // namespace

// One request taken apart. handle fills it once; the rights methods read it and route serves it,
// so both judge the same path, query and body.
struct MetadataService::Call
{
    QByteArray method;
    // Decoded and without empty parts, so "/clips//12/" gives "clips" and "12". Much of the code
    // reads the collection's name from the first one.
    QStringList segments;
    QUrlQuery query;
    // A map or a list once handle has parsed it. It stays invalid for an empty body and for
    // thumbnail requests, and toMap on it then gives an empty map, which lets the rights methods
    // read it without asking first.
    QVariant body;
    // The bytes as they came; thumbnail takes the picture from here.
    QByteArray rawBody;
    // The signed-in user's name. It isn't empty once handle has passed its sign-in check.
    QString caller;
    // Goes out with the messages a change causes.
    QString origin;
    // Set when the Accept header names the QVariant stream type.
    bool stream = false;

    // For replies that hand out records, in the form the caller asked for. Ids, errors and the
    // empty replies to changes are sent as JSON directly.
    Reply answer(const QVariant &value, int status = 200) const
    {
        return stream ? HttpStandIn::qvariant(value, status) : HttpStandIn::json(value, status);
    }
    // Just the exact text "true" counts; "1", "TRUE" or a missing item are all false.
    bool flag(const char *name) const { return query.queryItemValue(QLatin1String(name)) == QLatin1String("true"); }
};

// messages may be null: its uses are behind checks, and changes are then stored without being
// announced. mediaRoot is the folder under which the pictures and proxies lie.
MetadataService::MetadataService(SiteDatabase &database, SiteAccess &access, SiteMessages *messages,
                                 const QString &mediaRoot)
    : m_database(database), m_access(access), m_messages(messages), m_mediaRoot(mediaRoot)
{
}

// One handler takes every path of these five methods, and the choice by path is made in handle and
// route. The handler holds this object's address, so the service must live as long as rest can
// still call it.
void MetadataService::addTo(HttpStandIn &rest)
{
    for (const char *method : { "GET", "HEAD", "POST", "PUT", "DELETE" })
        rest.addRoute(method, "/*", [this](const TestSupport::HttpStandInRequest &request) { return handle(request); });
}

// The order of the steps matters. "ping" and "version" come before the sign-in check, so a client
// can reach them without an account. The body is parsed before the rights because several rights
// depend on what is sent, and the database follows the SQL changes before the rights because those
// are judged by stored records.
Reply MetadataService::handle(const TestSupport::HttpStandInRequest &request)
{
    // "/clips/12?proxy=true" is split into the path "/clips/12" and the query "proxy=true";
    // without a question mark the query is empty.
    const int queryAt = request.target.indexOf('?');
    const QByteArray path = queryAt < 0 ? request.target : request.target.left(queryAt);
    Call call;
    call.method = request.method;
    call.query = QUrlQuery(QString::fromUtf8(queryAt < 0 ? QByteArray() : request.target.mid(queryAt + 1)));
    // The path is decoded before it is split, so an encoded slash parts two segments just as a
    // plain one does.
    for (const QString &segment : QString::fromUtf8(QByteArray::fromPercentEncoding(path)).split(QLatin1Char('/'))) {
        if (!segment.isEmpty())
            call.segments.append(segment);
    }
    call.caller = m_access.caller(request);
    qInfo().noquote() << "MetadataService:" << request.method << HttpLog::url(QUrl(QString::fromUtf8(request.target)))
                      << (call.caller.isEmpty() ? QStringLiteral("(not signed in)") : QStringLiteral("by ") + call.caller);
    if (call.segments == QStringList{ QStringLiteral("ping") })
        return HttpStandIn::json(QVariantMap{ { QStringLiteral("server_time"), nowText() } });
    if (call.segments == QStringList{ QStringLiteral("version") })
        return HttpStandIn::json(QVariantList{ 5, 0, 0 });
    // From here on the caller has a name. The rights methods depend on that: they compare it with
    // the "user" or "owner_name" of a record, and an empty name would equal a missing one.
    if (call.caller.isEmpty())
        return SiteAccess::refused();
    // Cut to 256 characters, since the text is the client's own and is passed on with the
    // messages.
    call.origin = QString::fromUtf8(request.header("X-Kelm-Origin")).left(256);
    call.stream = request.header("Accept").contains("application/x-qvariant");
    call.rawBody = request.body;
    const QByteArray type = request.header("Content-Type");
    // The body of a thumbnail request is a picture and would fail as JSON, so it stays in rawBody
    // alone.
    if (!request.body.isEmpty() && call.segments.value(0) != QLatin1String("thumbnail")) {
        call.body = Util::JSON::toVariant(request.body);
        // A bare number, text or null is refused here. A list gets through, and the routes that
        // need a map refuse it themselves.
        if (!call.body.isValid() || (call.body.type() != QVariant::Map && call.body.type() != QVariant::List))
            return error(400, QStringLiteral("Invalid JSON body"));
    }
    Q_UNUSED(type);
    // Clients keep captures and delete metadata by SQL: what they changed there
    // is what the records say before any is read or written.
    static const QStringList followed{ QStringLiteral("clips"),    QStringLiteral("log_entries"),
                                       QStringLiteral("captures"), QStringLiteral("metadata"),
                                       QStringLiteral("assets"),   QStringLiteral("thumbnail") };
    // Just these paths read records that clients also change by SQL, so the others are spared the
    // work.
    if (followed.contains(call.segments.value(0))) {
        bool read = false;
        const QString first = call.segments.value(0);
        // Set just for a path of exactly two segments that ends in a number. "/clips/12" follows
        // clip 12 alone, while "/clips", "/clips/12/subclip" and a path with a uuid follow the
        // whole schema.
        const int id = call.segments.size() == 2 ? idFrom(call.segments.at(1)) : -1;
        if ((first == QLatin1String("clips") || first == QLatin1String("log_entries")) && id > 0)
            read = m_database.followRecord(first, id); // a request on one record: that record's rows
        else if (first == QLatin1String("log_entries") && call.segments.size() == 1 && call.method == "POST")
            read = true; // a new entry names its capture itself
        else
            m_database.followAssetSchema(&read);
        // Not an error for the caller: the request goes on with the records as they were last
        // stored.
        if (!read)
            qWarning() << "MetadataService::handle - the asset schema could not be followed; the records are answered "
                          "as stored";
    }
    // Worked out after the records have followed the SQL changes, since owners and authors are
    // read from them.
    const Right right = rightNeeded(call);
    if (!holds(call.caller, right)) {
        qInfo().noquote() << "MetadataService: refused to" << call.caller << "for want of a right:" << request.method
                          << HttpLog::url(QUrl(QString::fromUtf8(request.target)));
        return error(403, QStringLiteral("Forbidden: %1 may not do this").arg(call.caller));
    }
    return route(call);
}

// Names the right a request needs; holds then says whether the caller has it. The first branch
// that fits decides, so the special cases have to stay above the general ones.
MetadataService::Right MetadataService::rightNeeded(const Call &call) const
{
    const QString first = call.segments.value(0);
    const int n = call.segments.size();
    const bool reading = call.method == "GET" || call.method == "HEAD";
    // Whoever is signed in may read; rights guard changes alone.
    if (reading)
        return Right::None;
    // "thumbnail", "metadata", "assets" and "captures" have no row in the table of collections, so
    // they must be settled before the lookup below, which would give them None.
    if (first == QLatin1String("thumbnail"))
        return thumbnailRight(call);
    if (first == QLatin1String("metadata"))
        return Right::MetadataWrites; // a clip's metadata, and the mappings
    // Has to come before the general rule for assets, which would ask for the right to write
    // metadata even for a comment event, which needs none.
    if (first == QLatin1String("assets") && n == 3 && call.segments.at(2) == QLatin1String("events"))
        return eventRight(call);
    if (first == QLatin1String("assets"))
        return Right::MetadataWrites; // the asset header
    // A capture's record is part of its clips' metadata.
    if (first == QLatin1String("captures"))
        return Right::MetadataWrites;
    // A name without a row needs no right, because collection answers it with 404.
    const CollectionInfo *info = collectionInfo(first);
    if (!info)
        return Right::None;
    // The row of "asset_events" asks for an administrator; a creation is judged by its event type
    // instead, and the row stays in force for changes and deletions.
    if (first == QLatin1String("asset_events") && call.method == "POST")
        return eventRight(call);
    // A sequence's edit lock is taken by a user who may edit the sequence, and
    // given back by the one who holds it (the route answers 409 to anyone else).
    if (first == QLatin1String("sequences") && call.method == "PUT" && call.flag("acquire"))
        return Right::MetadataWrites;
    // "acquire" is looked at first both here and in route, so a request that carries both flags is
    // judged and served as an acquire.
    if (first == QLatin1String("sequences") && call.method == "PUT" && call.flag("release"))
        return Right::None;
    if (first == QLatin1String("log_entries") || first == QLatin1String("sequence_markers"))
        return loggingRight(call);
    // Covers projects, folders, entries and clips of projects. Other names that begin the same way
    // have already left at the lookup above.
    if (first.startsWith(QLatin1String("project")))
        return projectRight(call);
    if (first == QLatin1String("users"))
        return userRight(call);
    return call.method == "DELETE" ? info->removal : info->write;
}

// Judged by the kind in the path, since the body is a picture and says nothing of the record. The
// kinds in the two lists are settled without the database; for a log entry or a user it depends on
// whose record it is.
MetadataService::Right MetadataService::thumbnailRight(const Call &call) const
{
    // A picture changes the record it is sent for: the right to change that
    // record.
    const QString kind = call.segments.value(1);
    if (metadataThumbnails.contains(kind))
        return Right::MetadataWrites;
    if (projectThumbnails.contains(kind))
        return Right::ProjectWrites;
    // -1 when the segment is missing or no number; thumbnail refuses such a request with 400.
    const int id = idFrom(call.segments.value(2));
    if (kind == QLatin1String("log_entry")) {
        // The same rule as in loggingRight: one's own entry is free, another's needs the right
        // over everyone's metadata.
        const QVariantMap entry = m_database.read(QStringLiteral("log_entries"), id);
        return entry.isEmpty() || entry.value(QStringLiteral("user")).toString() == call.caller
                   ? Right::None
                   : Right::AllMetadataWrites;
    }
    // Changing one's own picture needs no right, though another user's record is an
    // administrator's matter.
    if (kind == QLatin1String("user")) {
        const QVariantMap user = m_database.read(QStringLiteral("users"), id);
        return user.isEmpty() || user.value(QStringLiteral("username")).toString() == call.caller
                   ? Right::None
                   : Right::Administration;
    }
    return Right::None; // no such records: 400 or 404
}

MetadataService::Right MetadataService::loggingRight(const Call &call) const
{
    // Whoever may browse may log, and keeps what it logged: changing or removing
    // an entry or a marker of another user, or putting one under another
    // user's name, is a change of everyone's metadata.
    const QString author = QStringLiteral("user");
    // A deletion usually has no body; the map is then empty, and the stored author alone decides.
    const QVariantMap body = call.body.toMap();
    const QString named = body.value(author).toString();
    // Comes before the test for POST, so that making an entry under another user's name needs the
    // right as well. Without a name the creation is free, and collection fills in the caller.
    if (!named.isEmpty() && named != call.caller)
        return Right::AllMetadataWrites;
    if (call.method == "POST")
        return Right::None;
    // A stored entry without an author isn't the caller's either, so changing it needs
    // AllMetadataWrites.
    const QVariantMap stored = storedRecord(call);
    if (stored.isEmpty())
        return Right::None; // answered 400 or 404 on the way
    return stored.value(author).toString() == call.caller ? Right::None : Right::AllMetadataWrites;
}

// Two owners can matter: the one the project has now, and the one the body names. If either is
// somebody else, the request is an administrator's; otherwise the collection's own right is
// enough.
MetadataService::Right MetadataService::projectRight(const Call &call) const
{
    // Not null: rightNeeded has already found the name in the table.
    const CollectionInfo &info = *collectionInfo(call.segments.value(0));
    // Making and arranging projects is the right to make projects; a project
    // that has an owner is arranged by its owner, or by an administrator.
    int projectId = -1;
    // Something new inside a project names its project in the body. A new project has none yet, so
    // the id stays -1 and there is no present owner to ask.
    if (call.method == "POST" && QLatin1String(info.name) != QLatin1String("projects"))
        projectId = idOf(call.body.toMap().value(QStringLiteral("project_id")));
    else if (call.method != "POST")
        projectId = idOf(storedRecord(call).value(QStringLiteral("project_id")));
    // Stays empty when there is no project or the project has no owner; the right to make projects
    // is then enough.
    const QString owner =
        projectId > 0 ? m_database.read(QStringLiteral("projects"), projectId).value(QStringLiteral("owner_name")).toString()
                      : QString();
    if (!owner.isEmpty() && owner != call.caller)
        return Right::Administration;
    const QVariantMap body = call.body.toMap();
    // Applies to making a project and to changing one, so a user can neither make a project for
    // somebody else nor give its own away. The name being present is what counts: an empty one
    // differs from the caller too.
    if (body.contains(QStringLiteral("owner_name")) && body.value(QStringLiteral("owner_name")).toString() != call.caller
        && QLatin1String(info.name) == QLatin1String("projects"))
        return Right::Administration;
    return call.method == "DELETE" ? info.removal : info.write;
}

MetadataService::Right MetadataService::userRight(const Call &call) const
{
    // A user's record is its owner's, or an administrator's: making and
    // removing records, changing another's, and what a user may do or is
    // called are an administrator's.
    if (call.method != "PUT")
        return Right::Administration;
    // Found by the path, so the user is the one named there and not one named in the body.
    const QVariantMap stored = storedRecord(call);
    if (stored.isEmpty())
        return Right::None; // answered 400 or 404 on the way
    if (stored.value(QStringLiteral("username")).toString() != call.caller)
        return Right::Administration;
    const QVariantMap body = call.body.toMap();
    // A key's presence is enough, whether or not its value differs from the stored one. A client
    // without administrator rights must therefore leave these keys out when it changes its own
    // record, or the whole change is refused.
    const bool rights = std::any_of(userRightKeys.cbegin(), userRightKeys.cend(),
                                    [&](const QString &key) { return body.contains(key); });
    return rights ? Right::Administration : Right::None;
}

// Used for both ways to record an event, under an asset and in "asset_events", so the same rule
// holds whichever path is taken.
MetadataService::Right MetadataService::eventRight(const Call &call) const
{
    // An event records what its sender did: it carries the sender's name (the
    // route fills it in when missing), never another's, whoever sends it.
    const QVariantMap body = call.body.toMap();
    const QString named = body.value(QStringLiteral("user")).toString();
    // Nobody is refused to administrators too, because holds tests for it before it looks at the
    // user.
    if (!named.isEmpty() && named != call.caller)
        return Right::Nobody;
    // A type that names no act is answered 400 by the route.
    return eventRights().value(body.value(QStringLiteral("event_type")).toString().toLower(), Right::None);
}

// Gives false and leaves the event as it was when the type isn't known. Otherwise the type is
// written back in lower case, so "INGEST" is stored as "ingest", and events made through either
// path are spelled alike.
bool MetadataService::normaliseEvent(QVariantMap &event)
{
    const QString type = event.value(QStringLiteral("event_type")).toString().toLower();
    if (!eventRights().contains(type))
        return false;
    event.insert(QStringLiteral("event_type"), type);
    return true;
}

// Returns 0 when nothing stands in the way, 400 for a text that is no uuid and 409 for a uuid
// another record holds. record is the whole record as it would be stored; changes holds just what
// was sent, nested the same way. For a new record id is -1 and changes is empty, so 400 can't come
// up, and the callers test for 409 alone.
int MetadataService::uuidConflict(const QString &collection, int id, const QVariantMap &record,
                                  const QVariantMap &changes)
{
    QList<UuidKey> keys;
    const CollectionInfo *info = collectionInfo(collection);
    // A top-level uuid has to be unique within its own collection alone.
    if (info && info->uuidKey)
        keys.append(UuidKey{ info->name, info->uuidKey, { collection } });
    for (const UuidKey &key : uuidKeys()) {
        if (collection == QLatin1String(key.collection))
            keys.append(key);
    }
    for (const UuidKey &key : qAsConst(keys)) {
        // "asset/uuid" becomes two steps, of which the loop below takes the first and leaves the
        // last as the key to read. A key without a slash takes no step at all.
        const QStringList path = QString::fromLatin1(key.path).split(QLatin1Char('/'));
        QVariantMap inRecord = record;
        QVariantMap inChanges = changes;
        // A map that is missing on the way gives an empty one, so the walk ends with no uuid
        // found.
        for (int i = 0; i + 1 < path.size(); ++i) {
            inRecord = inRecord.value(path.at(i)).toMap();
            inChanges = inChanges.value(path.at(i)).toMap();
        }
        // A change never blanks a record's uuid or puts another text there.
        if (inChanges.contains(path.last()) && QUuid(inChanges.value(path.last()).toString()).isNull())
            return 400;
        // A change is checked for what it changes: records kept from before
        // may share a uuid, and a change of their other keys is theirs to make.
        if (id > 0 && !inChanges.contains(path.last()))
            continue;
        // Read from the merged record and not from the changes, because a new record comes with no
        // changes.
        const QUuid uuid(inRecord.value(path.last()).toString());
        if (uuid.isNull())
            continue; // a new record gets a uuid of its own
        for (const QString &holder : key.sharedWith) {
            const int held = m_database.idByUuid(holder, QLatin1String(key.path), uuid);
            // A record may keep its own uuid, which takes both the same collection and the same
            // id. Clip 7 that sends its own header uuid again passes; sequence 7 with that uuid is
            // refused, though the numbers are equal.
            if (held > 0 && !(holder == collection && held == id))
                return 409;
        }
    }
    return 0;
}

// Finds the record by id or uuid the same way collection does, so that the rights are judged on
// the very record the request then changes. The two must be kept in step. An empty map stands for
// no such record, and the callers leave the answer to the route.
QVariantMap MetadataService::storedRecord(const Call &call) const
{
    const CollectionInfo *found = collectionInfo(call.segments.value(0));
    // Just a path of the form collection and record names one; a longer or shorter path gives
    // nothing.
    if (!found || call.segments.size() != 2)
        return QVariantMap();
    const CollectionInfo &info = *found;
    const QString name = QLatin1String(info.name);
    int id = idFrom(call.segments.at(1));
    // The number is tried first, and a uuid just where the collection has a key for it.
    if (id < 1 && info.uuidKey) {
        const QUuid uuid(call.segments.at(1));
        if (uuid.isNull())
            return QVariantMap();
        id = m_database.idByUuid(name, QLatin1String(info.uuidKey), uuid);
    }
    return id > 0 ? m_database.read(name, id) : QVariantMap();
}

// Should two records carry the same name, the one with the lowest id counts, so the result doesn't
// depend on the order in which the database gives them. An empty map means there is no such user.
QVariantMap MetadataService::userRecord(const QString &name)
{
    QVariantMap record;
    for (const QVariantMap &user : m_database.all(QStringLiteral("users"))) {
        if (user.value(QStringLiteral("username")).toString() == name
            && (record.isEmpty() || idOf(user.value(QStringLiteral("user_id"))) < idOf(record.value(QStringLiteral("user_id")))))
            record = user;
    }
    return record;
}

// Called after the record is stored. A failure is logged and not returned, because the change
// itself has been kept and the caller's request has succeeded. The collection must have a row in
// the table.
void MetadataService::mirror(const QString &collection, const QVariantMap &record)
{
    if (!m_database.mirror(collection, record))
        qWarning().noquote() << "MetadataService: stored" << collection
                             << record.value(QLatin1String(collectionInfo(collection)->idKey)).toString()
                             << "but not its rows in the asset schema; they are written again at the next start";
}

// Reads the user's record anew for each question that isn't settled at once, so a right granted or
// taken away counts from the next request on.
bool MetadataService::holds(const QString &caller, Right right)
{
    // None and Nobody are settled before the record is read: the first is held even by a caller
    // without a user record, the second not even by an administrator.
    if (right == Right::None)
        return true;
    if (right == Right::Nobody)
        return false;
    // A caller without a record, or with one that can't be read as a user, holds nothing beyond
    // None.
    const QVariantMap record = userRecord(caller);
    Kelm::UserData user;
    if (record.isEmpty() || !user.fromJSON(record))
        return false;
    if (user.isAdministrator() || user.inheritedAdministrator())
        return true;
    // The user's own rights and those of its groups.
    const Kelm::Features features = user.effectiveFeatures() | user.effectiveGroupFeatures();
    // Each remaining right stands for one feature, except Deletion, for which either of the two
    // deletion features will do.
    switch (right) {
    case Right::MetadataWrites:
        return features.testFlag(Kelm::MetaDataWritesFeature);
    case Right::Deletion:
        return features.testFlag(Kelm::DeleteOwnFilesFeature) || features.testFlag(Kelm::DeleteAllFilesFeature);
    case Right::Download:
        return features.testFlag(Kelm::DownloadFeature);
    case Right::AllMetadataWrites:
        return features.testFlag(Kelm::UpdateAllMetaDataFeature);
    case Right::ProjectWrites:
        return features.testFlag(Kelm::CreateProjectsFeature);
    case Right::Scan:
        return features.testFlag(Kelm::ScanFeature);
    case Right::Ingest:
        return features.testFlag(Kelm::IngestFeature);
    case Right::Upload:
        return features.testFlag(Kelm::UploadFeature);
    case Right::Restore:
        return features.testFlag(Kelm::ZuvFileRestoreFeature);
    // Administrators have returned above, so whoever gets here isn't one. With no default label, a
    // compiler can warn about a right that is added and not handled here.
    case Right::Administration:
    case Right::None:
    case Right::Nobody:
        break;
    }
    return false;
}

// Compares the first segment, the number of segments and the method in turn, and the first branch
// that fits answers. What fits none ends in collection. handle has checked the right before, so
// the branches check just the input, and the holder where a sequence is locked.
Reply MetadataService::route(Call &call)
{
    const QString first = call.segments.value(0);
    const int n = call.segments.size();
    if (first == QLatin1String("thumbnail"))
        return thumbnail(call);
    if (first == QLatin1String("captures") && n == 3 && call.segments.at(2) == QLatin1String("clips")
        && call.method == "GET") {
        const int captureId = idFrom(call.segments.at(1));
        if (captureId < 1)
            return error(400, QStringLiteral("Invalid capture id"));
        QVariantList clips;
        // There is no index from a capture to its clips, so the clips are gone through one by one.
        for (const QVariantMap &clip : m_database.all(QStringLiteral("clips"))) {
            // The clip record keeps it under "capture"; sites seeded before
            // kept it among the clip's metadata.
            QVariant id = clip.value(QStringLiteral("capture")).toMap().value(QStringLiteral("capture_id"));
            // The older place is looked at just where the newer one gives no valid id.
            if (idOf(id) < 1)
                id = clip.value(QStringLiteral("metadata")).toMap().value(QStringLiteral("capture_id"));
            // The client reads the capture's clip ids, then each clip.
            if (idOf(id) == captureId)
                clips.append(clip.value(QStringLiteral("clip_id")));
        }
        return call.answer(clips);
    }
    if (first == QLatin1String("captures") && n == 2 && call.method == "PUT")
        return QUuid(call.segments.at(1)).isNull() ? error(400, QStringLiteral("Invalid capture uuid"))
                                                    : HttpStandIn::json(QVariantMap());
    // Served as the collection "metadata_mappings", by putting that name in place of both
    // segments. It has to stand before the next branch, which would take "mappings" for a uuid and
    // answer 400.
    if (first == QLatin1String("metadata") && n == 2 && call.segments.at(1) == QLatin1String("mappings")) {
        call.segments = QStringList{ QStringLiteral("metadata_mappings") };
        return collection(call);
    }
    if (first == QLatin1String("metadata") && n == 2 && call.method == "PUT") {
        // A clip's metadata, named by its uuid.
        const QUuid uuid(call.segments.at(1));
        if (uuid.isNull() || call.body.type() != QVariant::Map)
            return error(400, QStringLiteral("Invalid metadata"));
        const int found = m_database.idByUuid(QStringLiteral("clips"), QStringLiteral("metadata/metadata_uuid"), uuid);
        QVariantMap clip = m_database.read(QStringLiteral("clips"), found);
        if (!clip.isEmpty()) {
            // A copy, like the clip itself: nothing is kept until store, so a refusal below leaves
            // the stored clip as it was.
            QVariantMap metadata = clip.value(QStringLiteral("metadata")).toMap();
            const QVariantMap changes = call.body.toMap();
            merge(metadata, changes);
            clip.insert(QStringLiteral("metadata"), metadata);
            const int clipId = clip.value(QStringLiteral("clip_id")).toInt();
            // The changes are wrapped in "metadata" because uuidConflict walks the path
            // "metadata/metadata_uuid" through the changes as well as through the record.
            // Unwrapped, a uuid that was sent would not be seen.
            const int conflict =
                uuidConflict(QStringLiteral("clips"), clipId, clip, QVariantMap{ { QStringLiteral("metadata"), changes } });
            if (conflict != 0)
                return uuidRefused(conflict);
            if (!m_database.store(QStringLiteral("clips"), clipId, clip))
                return error(500, QStringLiteral("Database error"));
            mirror(QStringLiteral("clips"), clip);
            // Receivers find the live clip by its metadata id and the field by
            // its column's name; the ids of the record are no change.
            static const QHash<QString, QString> columns{ { QStringLiteral("clip_name"), QStringLiteral("clipname") } };
            // If the metadata has no id of its own, the message gives the clip's instead, which is
            // the number create gives to the metadata too.
            const int metadataId = idOf(metadata.value(QStringLiteral("metadata_id")));
            // One message for each field sent: a change of two fields posts two. The name is put
            // as the column has it, so "clip_name" goes out as "clipname", and a name without an
            // entry goes out unchanged.
            for (auto it = changes.constBegin(); it != changes.constEnd(); ++it) {
                if (!m_messages || it.key() == QLatin1String("metadata_id") || it.key() == QLatin1String("metadata_uuid"))
                    continue;
                m_messages->post(QStringLiteral("clip:metadata:updated"),
                                 QVariantMap{ { QStringLiteral("metadata_id"), metadataId > 0 ? metadataId : clipId },
                                              { QStringLiteral("clip_id"), clipId },
                                              { QStringLiteral("field_name"), columns.value(it.key(), it.key()) },
                                              { QStringLiteral("field_value"), it.value() } },
                                 call.origin);
            }
            return HttpStandIn::json(QVariantMap());
        }
        return notFound();
    }
    if (first == QLatin1String("assets") && n >= 2) {
        const int assetId = idFrom(call.segments.at(1));
        if (assetId < 1)
            return error(400, QStringLiteral("Invalid asset id"));
        if (n == 3 && call.segments.at(2) == QLatin1String("events") && call.method == "POST") {
            if (call.body.type() != QVariant::Map)
                return error(400, QStringLiteral("Invalid event"));
            QVariantMap event = call.body.toMap();
            if (!normaliseEvent(event))
                return error(400, QStringLiteral("Unknown event type"));
            // The asset comes from the path and the user from the sign-in, over whatever the body
            // said.
            event.insert(QStringLiteral("asset_id"), assetId);
            event.insert(QStringLiteral("user"), call.caller);
            // A uuid the sender chose is kept when it is free; a missing one is filled in by
            // create.
            if (uuidConflict(QStringLiteral("asset_events"), -1, event, {}) == 409)
                return uuidRefused(409);
            // create writes the new id and uuid into the event, so the reply below shows the event
            // as it was stored.
            if (create(QStringLiteral("asset_events"), event) < 1)
                return error(500, QStringLiteral("Database error"));
            return HttpStandIn::json(event);
        }
        if (n != 2 || call.method != "PUT")
            return notFound();
        if (call.body.type() != QVariant::Map)
            return error(400, QStringLiteral("Invalid asset"));
        // The asset header lives in its clip or sequence.
        for (const char *owner : { "clips", "sequences" }) {
            const QString name = QLatin1String(owner);
            // Taken by value, since the copy is changed and then stored whole.
            for (QVariantMap record : m_database.all(name)) {
                QVariantMap asset = record.value(QStringLiteral("asset")).toMap();
                if (idOf(asset.value(QStringLiteral("asset_id"))) != assetId)
                    continue;
                QVariantMap changes = call.body.toMap();
                // The header was found by this id, so a body can't move it to another one.
                changes.remove(QStringLiteral("asset_id"));
                merge(asset, changes);
                // Counted after the merge, in the same store as the change: 3 becomes 4, and a
                // header without a revision gets 1.
                asset.insert(QStringLiteral("revision"), asset.value(QStringLiteral("revision"), 0).toInt() + 1);
                asset.insert(QStringLiteral("last_modified"), nowText());
                record.insert(QStringLiteral("asset"), asset);
                const int id = record.value(QLatin1String(collectionInfo(name)->idKey)).toInt();
                const int conflict = uuidConflict(name, id, record, QVariantMap{ { QStringLiteral("asset"), changes } });
                if (conflict != 0)
                    return uuidRefused(conflict);
                if (!m_database.store(name, id, record))
                    return error(500, QStringLiteral("Database error"));
                mirror(name, record);
                // The condition on m_messages keeps the loop from running at all when there is
                // nobody to tell.
                for (auto it = changes.constBegin(); it != changes.constEnd() && m_messages; ++it) {
                    // Custom values are announced one by one under a message of their own:
                    // {"custom": {"a": 1, "b": 2}} posts two messages, for "a" and "b", and none
                    // for "custom" itself.
                    if (it.key() == QLatin1String("custom")) {
                        const QVariantMap custom = it.value().toMap();
                        for (auto c = custom.constBegin(); c != custom.constEnd(); ++c)
                            m_messages->post(QStringLiteral("asset:metadata:custom:updated"),
                                             QVariantMap{ { QStringLiteral("asset_id"), assetId },
                                                          { QStringLiteral("field_name"), c.key() },
                                                          { QStringLiteral("field_value"), c.value() } },
                                             call.origin);
                        continue;
                    }
                    m_messages->post(QStringLiteral("asset:metadata:updated"),
                                     QVariantMap{ { QStringLiteral("asset_id"), assetId },
                                                  { QStringLiteral("field_name"), it.key() },
                                                  { QStringLiteral("field_value"), it.value() } },
                                     call.origin);
                }
                return HttpStandIn::json(QVariantMap());
            }
        }
        return notFound();
    }
    if (first == QLatin1String("clips") && n == 3 && call.segments.at(2) == QLatin1String("subclip")
        && call.method == "POST") {
        const int parentId = idFrom(call.segments.at(1));
        QVariantMap parent = parentId > 0 ? m_database.read(QStringLiteral("clips"), parentId) : QVariantMap();
        if (parent.isEmpty())
            return notFound();
        if (call.body.type() != QVariant::Map)
            return error(400, QStringLiteral("Invalid subclip"));
        // A subclip starts as a copy of its parent. What identifies the parent must then be taken
        // off or replaced, or two records would claim the same asset or metadata.
        QVariantMap clip = parent;
        clip.remove(QStringLiteral("clip_id"));
        QVariantMap asset = clip.value(QStringLiteral("asset")).toMap();
        // Without an id in the header, create draws a new one; left in, it would be kept, and the
        // subclip would share its parent's asset.
        asset.remove(QStringLiteral("asset_id"));
        asset.insert(QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces));
        clip.insert(QStringLiteral("asset"), asset);
        clip.insert(QStringLiteral("virtual_parent_clip_id"), parentId);
        QVariantMap metadata = clip.value(QStringLiteral("metadata")).toMap();
        // With no name sent, the subclip keeps the one copied from its parent. A longer name is
        // cut to 255 characters, not refused.
        const QString name = call.body.toMap().value(QStringLiteral("name")).toString();
        if (!name.isEmpty())
            metadata.insert(QStringLiteral("clip_name"), name.left(255));
        metadata.insert(QStringLiteral("metadata_uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces));
        clip.insert(QStringLiteral("metadata"), metadata);
        // No check for a uuid conflict is needed first, because both uuids were made just now.
        // create also puts the new clip's number over the metadata id copied from the parent.
        const int id = create(QStringLiteral("clips"), clip);
        if (id < 1)
            return error(500, QStringLiteral("Database error"));
        if (m_messages)
            m_messages->post(QStringLiteral("clip:added"), id, call.origin);
        return HttpStandIn::json(id);
    }
    // Tells who holds a sequence's edit lock; an owner id of -1 means that none is recorded.
    if (first == QLatin1String("sequences") && n == 3 && call.method == "GET"
        && call.segments.at(2) == QLatin1String("owner")) {
        const QVariantMap sequence = m_database.read(QStringLiteral("sequences"), idFrom(call.segments.at(1)));
        if (sequence.isEmpty())
            return notFound();
        return HttpStandIn::json(QVariantMap{ { QStringLiteral("owner_id"), sequence.value(QStringLiteral("owner_id"), -1) },
                                              { QStringLiteral("owner_name"), sequence.value(QStringLiteral("owner_name")) } });
    }
    if (first == QLatin1String("sequences") && n == 3 && call.method == "GET"
        && call.segments.at(2) == QLatin1String("project_entries")) {
        const int sequenceId = idFrom(call.segments.at(1));
        QVariantList entries;
        for (const QVariantMap &entry : m_database.all(QStringLiteral("project_entries"))) {
            if (idOf(entry.value(QStringLiteral("sequence_id"))) == sequenceId)
                entries.append(entry);
        }
        return call.answer(entries);
    }
    // Makes a new sequence from the stored one that "source" names. Without that item a POST goes
    // on to collection, which makes one from the body.
    if (first == QLatin1String("sequences") && n == 1 && call.method == "POST"
        && call.query.hasQueryItem(QStringLiteral("source"))) {
        QVariantMap sequence = m_database.read(QStringLiteral("sequences"),
                                               idFrom(call.query.queryItemValue(QStringLiteral("source"))));
        if (sequence.isEmpty())
            return notFound();
        // The copy gets a number of its own from create and starts unlocked, whoever holds the
        // original.
        sequence.remove(QStringLiteral("sequence_id"));
        sequence.remove(QStringLiteral("owner_id"));
        sequence.remove(QStringLiteral("owner_name"));
        // The copy is an asset of its own: its header gets its own id and uuid.
        QVariantMap asset = sequence.value(QStringLiteral("asset")).toMap();
        // create fills in what is missing here, so the copy starts with a new asset id, a new uuid
        // and revision 1.
        asset.remove(QStringLiteral("asset_id"));
        asset.remove(QStringLiteral("uuid"));
        asset.remove(QStringLiteral("revision"));
        sequence.insert(QStringLiteral("asset"), asset);
        if (create(QStringLiteral("sequences"), sequence) < 1)
            return error(500, QStringLiteral("Database error"));
        return HttpStandIn::json(sequence);
    }
    // The edit lock is kept in the sequence's own record as "owner_name" and "owner_id". Other
    // changes with PUT, which carry neither flag, go on to collection.
    if (first == QLatin1String("sequences") && n == 2 && call.method == "PUT"
        && (call.flag("acquire") || call.flag("release"))) {
        const int id = idFrom(call.segments.at(1));
        QVariantMap sequence = m_database.read(QStringLiteral("sequences"), id);
        if (sequence.isEmpty())
            return notFound();
        // No name means the lock is free. The holder passes as well, so it may acquire again what
        // it already has, and releasing a free lock does no harm.
        const QString owner = sequence.value(QStringLiteral("owner_name")).toString();
        if (!owner.isEmpty() && owner != call.caller)
            return error(409, QStringLiteral("Sequence is owned by %1").arg(owner));
        if (call.flag("acquire")) {
            sequence.insert(QStringLiteral("owner_name"), call.caller);
            sequence.insert(QStringLiteral("owner_id"), userRecord(call.caller).value(QStringLiteral("user_id"), -1));
        } else {
            sequence.remove(QStringLiteral("owner_name"));
            sequence.remove(QStringLiteral("owner_id"));
        }
        if (!m_database.store(QStringLiteral("sequences"), id, sequence))
            return error(500, QStringLiteral("Database error"));
        return HttpStandIn::json(QVariantMap());
    }
    if (first == QLatin1String("projects") && n == 2 && call.method == "GET" && call.flag("contents")) {
        // One level of a project: its folders and entries directly under the folder
        // named (the top for -1 or none), folders first, each folder as its
        // project's entry holding the folder record.
        const int projectId = idFrom(call.segments.at(1));
        if (projectId < 1)
            return error(400, QStringLiteral("Invalid project id"));
        if (m_database.read(QStringLiteral("projects"), projectId).isEmpty())
            return notFound();
        // -1 when the item is missing, is "-1" or is no number. idOf gives -1 for a record without
        // a parent folder too, so the two are equal and the top level is found by the same
        // comparison as a folder.
        const int folderId = idFrom(call.query.queryItemValue(QStringLiteral("folder_id")));
        auto inFolder = [&](const QVariantMap &record) {
            return idOf(record.value(QStringLiteral("project_id"))) == projectId
                   && idOf(record.value(QStringLiteral("parent_folder_id"))) == folderId;
        };
        QVariantList contents;
        // The folder record is wrapped, so a reader can tell a folder from an entry by its
        // "folder" key.
        for (const QVariantMap &folder : m_database.all(QStringLiteral("project_folders"))) {
            if (inFolder(folder))
                contents.append(QVariantMap{ { QStringLiteral("project_id"), projectId },
                                             { QStringLiteral("parent_folder_id"), folderId },
                                             { QStringLiteral("folder"), folder } });
        }
        for (const QVariantMap &entry : m_database.all(QStringLiteral("project_entries"))) {
            if (inFolder(entry))
                contents.append(entry);
        }
        return call.answer(contents);
    }
    if (first == QLatin1String("projects") && n == 2 && call.method == "DELETE" && call.flag("contents")) {
        const int projectId = idFrom(call.segments.at(1));
        // -1 here means the whole project: entries and folders go whatever folder they are in.
        // With a folder named, just those directly under it go.
        const int folderId = idFrom(call.query.queryItemValue(QStringLiteral("folder_id")));
        for (const char *name : { "project_entries", "project_folders" }) {
            // The two collections name their ids differently, so the key comes from the table.
            const CollectionInfo *info = collectionInfo(QLatin1String(name));
            for (const QVariantMap &entry : m_database.all(QLatin1String(name))) {
                if (idOf(entry.value(QStringLiteral("project_id"))) != projectId)
                    continue;
                if (folderId > 0 && idOf(entry.value(QStringLiteral("parent_folder_id"))) != folderId)
                    continue;
                m_database.remove(QLatin1String(name), entry.value(QLatin1String(info->idKey)).toInt());
            }
        }
        return HttpStandIn::json(QVariantMap());
    }
    // Folders are read one level at a time through their project's contents; a list of them isn't
    // served. One folder by its id still is, through collection.
    if (first == QLatin1String("project_folders") && n == 1 && call.method == "GET")
        return notFound();
    // With "location_id", one copy of a file is taken off and its record stays. Without it, the
    // same method and path go on to collection and delete the file's record.
    if (first == QLatin1String("files") && n == 2 && call.method == "DELETE"
        && call.query.hasQueryItem(QStringLiteral("location_id")))
        return removeLocation(idFrom(call.segments.at(1)),
                              idFrom(call.query.queryItemValue(QStringLiteral("location_id"))));
    return collection(call);
}

Reply MetadataService::removeLocation(int fileId, int locationId)
{
    if (fileId < 1 || locationId < 1)
        return error(400, QStringLiteral("Invalid id"));
    // The copy leaves the file's current copies for its gone ones, in every
    // clip that holds the file; the media itself stays where the site keeps it
    // (its proxy and other copies are made from it).
    bool found = false;
    // Clips hold their own copies of a file's description, so one file can appear in several of
    // them, and each has to be changed.
    for (QVariantMap clip : m_database.all(QStringLiteral("clips"))) {
        bool changed = false;
        for (const char *kind : { "video", "audio" }) {
            QVariantList essences = clip.value(QLatin1String(kind)).toList();
            // The maps taken out below are copies, so each one has to be written back into the one
            // around it: locations into the file, the file into the essence, the essence into the
            // list and the list into the clip.
            for (QVariant &item : essences) {
                QVariantMap essence = item.toMap();
                if (idOf(essence.value(QStringLiteral("file_id"))) != fileId)
                    continue;
                QVariantMap file = essence.value(QStringLiteral("file")).toMap();
                QVariantList locations = file.value(QStringLiteral("locations")).toList();
                QVariantList gone = file.value(QStringLiteral("gone_locations")).toList();
                // Goes backwards, because takeAt moves the later items down. With three locations,
                // taking out index 1 leaves index 0 still in its place; going forwards, the item
                // that moved into index 1 would be skipped.
                for (int i = locations.size() - 1; i >= 0; --i) {
                    if (idOf(locations.at(i).toMap().value(QStringLiteral("media_space_location_id"))) != locationId)
                        continue;
                    gone.append(locations.takeAt(i));
                    changed = true;
                }
                file.insert(QStringLiteral("locations"), locations);
                file.insert(QStringLiteral("gone_locations"), gone);
                essence.insert(QStringLiteral("file"), file);
                item = essence;
            }
            clip.insert(QLatin1String(kind), essences);
        }
        // Clips without this copy are neither stored nor mirrored.
        if (!changed)
            continue;
        const int clipId = idOf(clip.value(QStringLiteral("clip_id")));
        if (!m_database.store(QStringLiteral("clips"), clipId, clip))
            return error(500, QStringLiteral("Database error"));
        mirror(QStringLiteral("clips"), clip);
        found = true;
    }
    // 404 when no clip had the copy among its current ones. Asking again for a copy that is
    // already gone therefore gives 404 too.
    return found ? HttpStandIn::json(QVariantMap()) : notFound();
}

// Serves a path of one or two segments for whichever collection it names, with the few differences
// between collections written out where they arise. It reads the name from the segments, so route
// can send a path here under another name.
Reply MetadataService::collection(Call &call)
{
    const QString name = call.segments.value(0);
    const CollectionInfo *info = collectionInfo(name);
    const int n = call.segments.size();
    if (!info || n > 2)
        return notFound();
    const QString idKey = QLatin1String(info->idKey);
    if (call.method == "POST") {
        // An empty body is let through just for collections that answer with the whole record. One
        // that needs more, such as an event with its type, still fails further down.
        if (call.body.type() != QVariant::Map && !(call.body.isNull() && info->replyRecord))
            return error(400, QStringLiteral("Invalid record"));
        QVariantMap record = call.body.toMap();
        // Passwords are the site's own (made per run); a user record never keeps
        // one, since records are served to every signed-in caller and announced.
        if (name == QLatin1String("users"))
            record.remove(QStringLiteral("password"));
        // "/sequence_markers/15" makes a marker for sequence entry 15; the number in the path
        // replaces one in the body.
        if (n == 2) {
            const int parent = idFrom(call.segments.at(1));
            if (!info->pathParentKey || parent < 1)
                return error(400, QStringLiteral("Invalid path"));
            record.insert(QLatin1String(info->pathParentKey), parent);
        }
        // A marker sent with just its entry gets its sequence from that entry. announce needs it,
        // since a marker's message names the sequence.
        if (name == QLatin1String("sequence_markers") && !record.contains(QStringLiteral("sequence_id"))) {
            const QVariantMap entry = m_database.read(QStringLiteral("sequence_entries"),
                                                      idOf(record.value(QStringLiteral("sequence_entry_id"))));
            if (!entry.isEmpty())
                record.insert(QStringLiteral("sequence_id"), entry.value(QStringLiteral("sequence_id")));
        }
        // A date the client sends is kept; just a missing one is set to now.
        if (!record.contains(QStringLiteral("created_date")) && (name == QLatin1String("log_entries") || name == QLatin1String("sequence_markers")))
            record.insert(QStringLiteral("created_date"), nowText());
        // A new project is its maker's.
        if (name == QLatin1String("projects") && record.value(QStringLiteral("owner_name")).toString().isEmpty())
            record.insert(QStringLiteral("owner_name"), call.caller);
        // Fills in a missing name alone. A name that was sent has already been judged by
        // loggingRight or eventRight.
        if (record.value(QStringLiteral("user")).toString().isEmpty()
            && (name == QLatin1String("log_entries") || name == QLatin1String("sequence_markers")
                || name == QLatin1String("asset_events")))
            record.insert(QStringLiteral("user"), call.caller);
        // Done before create, so that the type is stored in its lower-case form.
        if (name == QLatin1String("asset_events") && !normaliseEvent(record))
            return error(400, QStringLiteral("Unknown event type"));
        // A uuid names one record: a second one under it would be its twin.
        if (uuidConflict(name, -1, record, {}) == 409)
            return uuidRefused(409);
        // create takes the record by reference and adds its id and the other keys it makes. The
        // announcement and the reply below both depend on that.
        const int id = create(name, record);
        if (id < 1)
            return error(500, QStringLiteral("Database error"));
        // The record stands in for the changes as well, since for a new record everything in it is
        // new.
        announce(call, QStringLiteral("added"), record, record);
        return info->replyRecord ? HttpStandIn::json(record) : HttpStandIn::json(id);
    }
    if (n == 1) {
        if (call.method != "GET")
            return error(405, QStringLiteral("Method not allowed"));
        const QList<QVariantMap> records = m_database.all(name);
        // A short form for projects: their names alone, without the records.
        if (name == QLatin1String("projects") && call.flag("names")) {
            QStringList names;
            for (const QVariantMap &project : records)
                names.append(project.value(QStringLiteral("name")).toString());
            return HttpStandIn::json(names);
        }
        // Lookups by name answer one record.
        for (const char *single : { "username", "name" }) {
            const QString key = QLatin1String(single);
            // Together with "extends" a name is one filter among others, and the answer stays a
            // list, even an empty one.
            if (!call.query.hasQueryItem(key) || call.query.hasQueryItem(QStringLiteral("extends")))
                continue;
            // The first record that passes the whole query is the answer, so further items narrow
            // the lookup.
            for (const QVariantMap &record : records) {
                if (matches(record, call.query))
                    return call.answer(record);
            }
            return notFound();
        }
        // Compared here and not in matches, where "extends" is a shaping item, because "all" and
        // an empty value mean no filter.
        const QString extends = call.query.queryItemValue(QStringLiteral("extends"));
        QVariantList list;
        for (const QVariantMap &record : records) {
            if (!matches(record, call.query))
                continue;
            if (!extends.isEmpty() && extends != QLatin1String("all")
                && record.value(QStringLiteral("extends")).toString() != extends)
                continue;
            list.append(record);
        }
        return call.answer(list);
    }
    // One record, by id or uuid.
    int id = idFrom(call.segments.at(1));
    // A text that is no id is tried as a uuid, just where the collection has a uuid key.
    // storedRecord does the same for the rights.
    if (id < 1 && info->uuidKey) {
        const QUuid uuid(call.segments.at(1));
        if (!uuid.isNull())
            id = m_database.idByUuid(name, QLatin1String(info->uuidKey), uuid);
    }
    // A segment that leads to no id either way is answered 400; a valid id without a record gets
    // 404 below.
    if (id < 1)
        return error(400, QStringLiteral("Invalid id"));
    // A copy of the record, used in three ways: a read answers it, a change merges into it, and a
    // deletion announces it after it is gone.
    QVariantMap stored = m_database.read(name, id);
    if (stored.isEmpty())
        return notFound();
    if (call.method == "GET" || call.method == "HEAD") {
        // The entries are added to the answer alone and aren't written into the sequence's record.
        if (name == QLatin1String("sequences"))
            stored.insert(QStringLiteral("entries"), sequenceEntries(id));
        return call.answer(stored);
    }
    if (call.method == "PUT") {
        if (call.body.type() != QVariant::Map)
            return error(400, QStringLiteral("Invalid record"));
        QVariantMap changes = call.body.toMap();
        // Without this, a body with another id would leave a record whose key and number disagree.
        changes.remove(idKey);
        if (name == QLatin1String("users"))
            changes.remove(QStringLiteral("password"));
        merge(stored, changes);
        // Takes the merged record and the bare changes: uuids are read from the first, and the
        // second tells which of them this request touches. The store comes after, so a refusal
        // changes nothing.
        const int conflict = uuidConflict(name, id, stored, changes);
        if (conflict != 0)
            return uuidRefused(conflict);
        if (!m_database.store(name, id, stored))
            return error(500, QStringLiteral("Database error"));
        mirror(name, stored);
        announce(call, QStringLiteral("updated"), stored, changes);
        return HttpStandIn::json(QVariantMap());
    }
    if (call.method == "DELETE" && name == QLatin1String("clips")
        && (call.query.hasQueryItem(QStringLiteral("proxy")) || call.query.hasQueryItem(QStringLiteral("metadata")))) {
        // "proxy" removes the clip's proxy; "metadata" (on unless "false")
        // removes the clip itself, for everybody.
        const QString proxyItem = call.query.queryItemValue(QStringLiteral("proxy"));
        const QString metadataItem = call.query.queryItemValue(QStringLiteral("metadata"));
        // Gives false for a text other than "true" or "false", which is answered 400. An empty or
        // missing item takes the value given as absent, so a mistyped flag can't count as the
        // default and delete the clip.
        const auto flagValue = [](const QString &text, bool absent, bool *value) {
            if (text.isEmpty())
                *value = absent;
            else if (text == QLatin1String("true") || text == QLatin1String("false"))
                *value = text == QLatin1String("true");
            else
                return false;
            return true;
        };
        // The defaults give these cases: "proxy=true" alone goes on and removes the clip,
        // "proxy=true&metadata=false" removes just the proxy, and "metadata=false" alone leaves
        // nothing to do and is answered 400.
        bool proxy = false;
        bool metadata = true;
        if (!flagValue(proxyItem, false, &proxy) || !flagValue(metadataItem, true, &metadata))
            return error(400, QStringLiteral("Invalid query"));
        if (!proxy && !metadata)
            return error(400, QStringLiteral("Nothing to delete"));
        if (!metadata)
            return removeProxy(call, id, stored);
    }
    if (call.method == "DELETE") {
        // The record goes first and its mirrored rows after it. If the rows can't be removed, that
        // is logged, and the deletion still counts as done.
        if (!m_database.remove(name, id))
            return error(500, QStringLiteral("Database error"));
        if (!m_database.removeMirror(name, id))
            qWarning().noquote() << "MetadataService: removed" << name << id
                                 << "but not its rows in the asset schema; they go at the next start";
        // The record read before the deletion still holds the ids that the message needs.
        announce(call, QStringLiteral("deleted"), stored, {});
        return HttpStandIn::json(QVariantMap());
    }
    return error(405, QStringLiteral("Method not allowed"));
}

// Works on its own copy of the clip. The record is stored without its proxy before the file is
// removed, so a failure in between leaves a file nobody names and not a clip that names a missing
// file.
Reply MetadataService::removeProxy(const Call &call, int clipId, QVariantMap clip)
{
    // Read before the keys are taken off, since it is needed afterwards to find the file.
    const QString name = clip.value(QStringLiteral("proxy_filename")).toString();
    for (const char *key : { "proxy_id", "proxy_filename", "proxy_path", "proxy_has_index_file" })
        clip.remove(QLatin1String(key));
    if (!m_database.store(QStringLiteral("clips"), clipId, clip))
        return error(500, QStringLiteral("Database error"));
    // The file goes once the record no longer names it; a name that is no
    // plain file name of the proxy folder names nothing of the site's.
    if (!name.isEmpty() && name.size() >= 36 && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))
        && !name.startsWith(QLatin1Char('.'))) {
        // The folder is named after characters 35 and 36 of the file name, the last two of a uuid
        // written without braces: "12345678-1234-1234-1234-1234567890ab.mp4" lies in "proxy-ab". A
        // shorter name can't give them, hence the test for 36 characters above.
        const QString path = QStringLiteral("%1/proxy/proxy-%2/%3").arg(m_mediaRoot, name.mid(34, 2), name);
        // A file that is already missing is no error, and one that can't be removed is just
        // logged, as the record has been changed by then.
        if (QFile::exists(path) && !QFile::remove(path))
            qWarning() << "MetadataService::removeProxy - cannot remove" << path;
    }
    // The clients that show the clip read it again, without its proxy.
    if (m_messages)
        m_messages->post(QStringLiteral("refresh:clip"), clipId, call.origin);
    return HttpStandIn::json(QVariantMap());
}

QVariantList MetadataService::sequenceEntries(int sequenceId)
{
    // A sequence is read with its clips in their order on the timeline, as the
    // client builds its time span from them; the entries live in their own
    // collection, so what the client wrote there is what it reads back.
    QList<QVariantMap> entries;
    for (const QVariantMap &entry : m_database.all(QStringLiteral("sequence_entries"))) {
        if (idOf(entry.value(QStringLiteral("sequence_id"))) == sequenceId)
            entries.append(entry);
    }
    // Entries with the same index keep the order the database gave them, so reading twice doesn't
    // swap them. An entry without an index counts as -1 and comes before those numbered from 0.
    std::stable_sort(entries.begin(), entries.end(), [](const QVariantMap &a, const QVariantMap &b) {
        return a.value(QStringLiteral("sequence_index"), -1).toInt() < b.value(QStringLiteral("sequence_index"), -1).toInt();
    });
    QVariantList list;
    for (const QVariantMap &entry : qAsConst(entries))
        list.append(entry);
    return list;
}

// Turns a change made through collection into the messages its readers know. Collections without a
// branch here send none. changes is looked at just for the renaming of a configuration.
void MetadataService::announce(const Call &call, const QString &change, const QVariantMap &record,
                               const QVariantMap &changes)
{
    if (!m_messages)
        return;
    const QString name = call.segments.value(0);
    if (name == QLatin1String("log_entries")) {
        // change is "added", "updated" or "deleted" and ends the message's name, as in
        // "capture:logging:added". A new word in collection would change these names too.
        m_messages->post(QStringLiteral("capture:logging:") + change,
                         QVariantMap{ { QStringLiteral("capture_id"), record.value(QStringLiteral("capture_id")) },
                                      { QStringLiteral("log_entry_id"), record.value(QStringLiteral("log_entry_id")) } },
                         call.origin);
    } else if (name == QLatin1String("sequence_markers")) {
        m_messages->post(QStringLiteral("sequence:marker:") + change,
                         QVariantMap{ { QStringLiteral("sequence_id"), record.value(QStringLiteral("sequence_id")) },
                                      { QStringLiteral("sequence_marker_id"),
                                        record.value(QStringLiteral("sequence_marker_id")) } },
                         call.origin);
    } else if (name == QLatin1String("custom_metadata_configurations")) {
        // These messages don't use the same words as change, so they are looked up instead of put
        // together.
        static const QMap<QString, QString> keys{ { QStringLiteral("added"), QStringLiteral("template:added") },
                                                  { QStringLiteral("updated"), QStringLiteral("template:changed") },
                                                  { QStringLiteral("deleted"), QStringLiteral("template:removed") } };
        const int id = record.value(QStringLiteral("configuration_id")).toInt();
        m_messages->post(keys.value(change), id, call.origin);
        // A second message, after "template:changed", when the body held a name, whether or not it
        // differs from the old one.
        if (change == QLatin1String("updated") && changes.contains(QStringLiteral("name")))
            m_messages->post(QStringLiteral("template:renamed"), id, call.origin);
    } else if (name == QLatin1String("clips")) {
        // An update of a clip through collection sends nothing here; route announces a clip's
        // fields where its metadata or header is changed by itself.
        if (change == QLatin1String("deleted"))
            m_messages->post(QStringLiteral("clip:removed"), record.value(QStringLiteral("clip_id")), call.origin);
        else if (change == QLatin1String("added"))
            m_messages->post(QStringLiteral("clip:added"), record.value(QStringLiteral("clip_id")), call.origin);
    } else if (name == QLatin1String("users")) {
        static const QMap<QString, QString> keys{ { QStringLiteral("added"), QStringLiteral("user:added") },
                                                  { QStringLiteral("updated"), QStringLiteral("user:updated:metadata") },
                                                  { QStringLiteral("deleted"), QStringLiteral("user:deleted") } };
        // Sends the whole record and not just an id, unlike the messages above.
        m_messages->post(keys.value(change), record, call.origin);
    }
}

// Numbers, completes, stores and mirrors a new record. It changes the caller's record in place, so
// the caller can answer with it afterwards. It gives the new id, or -1 when the collection is
// unknown, no number can be had or the store fails. It doesn't look for uuid conflicts: a caller
// that takes uuids from a client must have asked uuidConflict first.
int MetadataService::create(const QString &collection, QVariantMap &record)
{
    const CollectionInfo *info = collectionInfo(collection);
    if (!info)
        return -1;
    const int id = m_database.nextId(collection);
    if (id < 1)
        return -1;
    // Replaces an id the client sent; the numbers are the database's to give.
    record.insert(QLatin1String(info->idKey), id);
    // A valid uuid that was sent is kept; a missing or unreadable one is replaced by a new one.
    if (info->uuidKey && QUuid(record.value(QLatin1String(info->uuidKey)).toString()).isNull())
        record.insert(QLatin1String(info->uuidKey), QUuid::createUuid().toString(QUuid::WithoutBraces));
    if (collection == QLatin1String("clips") || collection == QLatin1String("sequences")) {
        // The asset header gets its id from the asset table's own counter.
        QVariantMap asset = record.value(QStringLiteral("asset")).toMap();
        // A header that already has an id keeps it. Code that copies a record must therefore take
        // the id out first, as the copies in route do.
        if (idOf(asset.value(QStringLiteral("asset_id"))) < 1)
            asset.insert(QStringLiteral("asset_id"), m_database.nextId(QStringLiteral("assets")));
        if (QUuid(asset.value(QStringLiteral("uuid")).toString()).isNull())
            asset.insert(QStringLiteral("uuid"), QUuid::createUuid().toString(QUuid::WithoutBraces));
        // Counting starts at 1, and a change of the header in route adds one.
        if (!asset.contains(QStringLiteral("revision")))
            asset.insert(QStringLiteral("revision"), 1);
        asset.insert(QStringLiteral("last_modified"), nowText());
        record.insert(QStringLiteral("asset"), asset);
    }
    if (collection == QLatin1String("clips")) {
        // The clip's metadata row is numbered by the clip (see SiteDatabase::mirrorClip).
        QVariantMap metadata = record.value(QStringLiteral("metadata")).toMap();
        // Set in any case, over an id that was sent or copied along with the metadata.
        metadata.insert(QStringLiteral("metadata_id"), id);
        record.insert(QStringLiteral("metadata"), metadata);
    }
    if (!m_database.store(collection, id, record))
        return -1;
    // The id is returned even if mirroring fails, because the record itself is stored.
    mirror(collection, record);
    return id;
}

// Gives the bare file name, which is what records keep, or an empty text when the picture could
// not be written.
QString MetadataService::storeImage(const QByteArray &bytes, const QString &suffix)
{
    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces) + QLatin1Char('.') + suffix;
    // The last two characters of the uuid pick the folder, so a name that ends in "ab" before its
    // suffix goes to "images-ab". They are hexadecimal digits, which spreads the pictures over at
    // most 256 folders.
    const QString folder = QStringLiteral("%1/images/images-%2").arg(m_mediaRoot, name.mid(34, 2));
    if (!QDir().mkpath(folder))
        return QString();
    // QSaveFile writes to a temporary file and puts it under its real name at commit, so a
    // half-written picture is not found under a name that a record could use.
    QSaveFile file(folder + QLatin1Char('/') + name);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qWarning() << "MetadataService::storeImage - cannot write" << file.fileName();
        return QString();
    }
    return name;
}

// Checks the kind, the id, the picture's format and, for records of their own, that the record
// exists; then it stores the picture and writes its name into the record. The picture comes before
// the record, so a record doesn't name a file that failed to be written.
Reply MetadataService::thumbnail(Call &call)
{
    if (call.method != "POST" || call.segments.size() != 3)
        return notFound();
    int kind = -1;
    // kind stays -1 for a name that isn't in the list, which is answered 400 below.
    for (int i = 0; i < int(sizeof(thumbnailKinds) / sizeof(thumbnailKinds[0])); ++i) {
        if (call.segments.at(1) == QLatin1String(thumbnailKinds[i]))
            kind = i;
    }
    const int id = idFrom(call.segments.at(2));
    if (kind < 0 || id < 1)
        return error(400, QStringLiteral("Invalid thumbnail target"));
    const QByteArray &bytes = call.rawBody;
    QString suffix;
    // The format is told by the bytes the picture opens with, not by the Content-Type header, and
    // it also picks the suffix of the file.
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        suffix = QStringLiteral("png");
    else if (bytes.startsWith("\xff\xd8\xff"))
        suffix = QStringLiteral("jpg");
    else
        return error(415, QStringLiteral("The picture is no PNG or JPEG"));
    const QString collection = QLatin1String(thumbnailCollections[kind]);
    QVariantMap record;
    // An asset has no record of its own to read; its header is looked for in clips and sequences
    // further down.
    if (collection != QLatin1String("assets"))
        record = m_database.read(collection, id);
    // Tested before the picture is written, so for these kinds a wrong id leaves no file behind.
    if (collection != QLatin1String("assets") && record.isEmpty())
        return notFound();
    const QString name = storeImage(bytes, suffix);
    if (name.isEmpty())
        return error(500, QStringLiteral("Cannot store the picture"));
    if (collection == QLatin1String("assets")) {
        // Goes through both collections to the end, so each clip or sequence whose header has this
        // id gets the picture.
        for (const char *owner : { "clips", "sequences" }) {
            for (QVariantMap item : m_database.all(QLatin1String(owner))) {
                QVariantMap asset = item.value(QStringLiteral("asset")).toMap();
                if (idOf(asset.value(QStringLiteral("asset_id"))) != id)
                    continue;
                asset.insert(QStringLiteral("thumbnail"), name);
                // Kept beside the name and made from it, so the two have to be set together.
                asset.insert(QStringLiteral("thumbnail_path"), ResourceLocation::pathFor(ResourceLocation::Images, name));
                item.insert(QStringLiteral("asset"), asset);
                const QString ownerName = QLatin1String(owner);
                m_database.store(ownerName, item.value(QLatin1String(collectionInfo(ownerName)->idKey)).toInt(), item);
                if (ownerName == QLatin1String("clips"))
                    mirror(ownerName, item);
            }
        }
    } else {
        // The record is served as stored: the path beside the name is the
        // stored picture's, not the one the client wrote while it was on its way.
        record.insert(QStringLiteral("thumbnail"), name);
        record.insert(QStringLiteral("thumbnail_path"), ResourceLocation::pathFor(ResourceLocation::Images, name));
        // The picture's new name replaces the one the record had; the reply gives it to the
        // client.
        if (!m_database.store(collection, id, record))
            return error(500, QStringLiteral("Database error"));
    }
    return HttpStandIn::json(QVariantMap{ { QStringLiteral("thumbnail"), name } });
}

} // namespace StandIn
