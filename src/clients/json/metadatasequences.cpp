// Sequences, sequence entries, AAF and interchange exports of the metadata client.

#include "clients/json/metadatajsonclient_p.h"

#include "data/aafkelmdescription.h"
#include "util/json.h"

#include <QDebug>

namespace Metadata {

// An empty ownerName sends an empty body; otherwise the body is the JSON form of the name alone,
// not an object with a key. The reply is dropped and sequence is not changed, so true says no more
// than that the PUT went through.
bool JSONClient::acquireSequence(const Kelm::SequenceData &sequence, const QString &ownerName)
{
    Util::JSONClientLastError scope(this);
    const QByteArray body = ownerName.isEmpty() ? QByteArray() : Util::JSON::toJson(QVariant(ownerName));
    QByteArray reply;
    return doPut(idPath("/sequences/%1?acquire=true", sequence.sequenceID()), scope, body, reply);
}

// The path is that of acquireSequence and the query tells the two apart: sequence 12 gives
// /sequences/12?release=true here and /sequences/12?acquire=true there.
bool JSONClient::releaseSequence(const Kelm::SequenceData &sequence)
{
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    return doPut(idPath("/sequences/%1?release=true", sequence.sequenceID()), scope, QByteArray(), reply);
}

namespace {

//! The sequence of a create or clone reply; false when the reply is none.
bool readSequence(const QByteArray &reply, Kelm::SequenceData &sequence)
{
    // toMap makes an empty map of a reply that is no JSON object, so refusing it rests with
    // fromJSON. After false, sequence may hold part of the reply; both callers therefore read into
    // a local record first.
    if (!sequence.fromJSON(Util::JSON::toVariant(reply).toMap()))
        return false;
    sequence.clearModified();
    return true;
}

} // namespace

// Posts to the collection with an empty body and the source id in the query, such as
// /sequences?source=12. A reply that cannot be read gives a default sequence, not the half-read
// one.
Kelm::SequenceData JSONClient::cloneSequence(int sourceSequenceId)
{
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    if (!doCreate(idPath("/sequences?source=%1", sourceSequenceId), scope, QByteArray(), reply))
        return Kelm::SequenceData();
    Kelm::SequenceData sequence;
    if (!readSequence(reply, sequence)) {
        logLastError(scope, QStringLiteral("Failed to get parse object"));
        return Kelm::SequenceData();
    }
    return sequence;
}

// The stored record comes from the reply to the POST itself, so there is no second request as in
// createProject. False stands for a failed POST as well as an unreadable reply, and in both cases
// the caller's sequence is left alone.
bool JSONClient::createSequence(Kelm::SequenceData &sequence, int projectFolderId)
{
    Util::JSONClientLastError scope(this);
    QVariantMap body = sequence.toJSON(0).toMap();
    // A folder id of 8 puts project_folder_id 8 into the body, replacing any value toJSON gave
    // that key; 0 or less leaves the body as it is.
    if (projectFolderId > 0)
        body.insert(QStringLiteral("project_folder_id"), projectFolderId);
    QByteArray reply;
    if (!doCreate(QStringLiteral("/sequences"), scope, Util::JSON::toJson(body), reply))
        return false;
    Kelm::SequenceData stored;
    if (!readSequence(reply, stored)) {
        logLastError(scope, QStringLiteral("Failed to get parse object"));
        return false;
    }
    sequence = stored;
    return true;
}

Kelm::SequenceData JSONClient::getSequence(int id)
{
    Util::JSONClientLastError scope(this);
    return getRecordById<Kelm::SequenceData>(QStringLiteral("/sequences"), scope, id);
}

Kelm::EntryOwner JSONClient::getSequenceOwner(int sequenceId)
{
    Util::JSONClientLastError scope(this);
    if (sequenceId < 1) {
        qWarning() << "invalid sequence id";
        return Kelm::EntryOwner();
    }
    QByteArray reply;
    if (!doGet(idPath("/sequences/%1/owner", sequenceId), scope, reply))
        return Kelm::EntryOwner();
    Kelm::EntryOwner owner;
    owner.fromJSON(Util::JSON::toVariant(reply));
    return owner;
}

// The picture belongs to the asset inside the sequence: the upload goes by the asset's id, the PUT
// by the sequence's id. header is a reference, so changing its marks changes what putModified
// finds in sequence.
bool JSONClient::updateSequence(Kelm::SequenceData &sequence)
{
    using Asset = Kelm::AssetData;
    Asset &header = sequence.asset();
    bool uploadFailed = false;
    if (header.isFieldModified(Asset::ThumbnailField) && !header.thumbnailImage().isNull()) {
        const QString name = setThumbnail(AssetThumbnail, header.assetID(), header.thumbnailImage());
        if (name.isEmpty()) {
            uploadFailed = true;
            header.unmarkModified(Asset::ThumbnailField);
        } else {
            header.setThumbnail(name); // stays marked: the PUT carries it
        }
    }
    const bool ok = putModified(idPath("/sequences/%1", sequence.sequenceID()), sequence);
    // asset() is asked again so that the mark lands in the asset the sequence holds after
    // putModified.
    if (uploadFailed)
        sequence.asset().markModified(Asset::ThumbnailField);
    return ok;
}

bool JSONClient::deleteSequence(int id)
{
    Util::JSONClientLastError scope(this);
    return doDelete(idPath("/sequences/%1", id), scope);
}

// Follows the same order as createProjectClipEntry: POST for the id, upload under that id, PUT of
// the thumbnail name, read back. Once the id is there the result is true whatever the later steps
// give, because the entry exists by then and a repeat would post it again.
bool JSONClient::createSequenceEntry(Kelm::SequenceEntryData &entry)
{
    Util::JSONClientLastError scope(this);
    const int id = postNew(QStringLiteral("/sequence_entries"), scope, Util::JSON::toJson(entry.toJSON(0)));
    if (id < 1)
        return false;
    entry.setSequenceEntryID(id);
    entry.clearModified();
    if (!entry.thumbnailImage().isNull()) {
        // One upload; the entry's update then carries the name.
        const QString name = setThumbnail(SequenceEntryThumbnail, id, entry.thumbnailImage());
        if (!name.isEmpty()) {
            entry.setThumbnail(name);
            updateEntry(idPath("/sequence_entries/%1", id), SequenceEntryThumbnail, entry, false);
        } else {
            entry.markModified(Kelm::SequenceEntryData::ThumbnailField);
        }
    }
    Kelm::SequenceEntryData stored;
    bool readBack = false;
    {
        Util::JSONClientLastError readScope(this);
        stored = getRecordById<Kelm::SequenceEntryData>(QStringLiteral("/sequence_entries"), readScope, id);
        readBack = !hasError() && stored.sequenceEntryID() == id;
    }
    // Without a confirmed read, entry keeps the caller's values, the new id and the marks set
    // above.
    if (readBack)
        entry = stored;
    return true;
}

bool JSONClient::updateSequenceEntry(Kelm::SequenceEntryData &entry)
{
    return updateEntry(idPath("/sequence_entries/%1", entry.sequenceEntryID()), SequenceEntryThumbnail, entry, true);
}

bool JSONClient::deleteSequenceEntry(const Kelm::SequenceEntryData &entry)
{
    Util::JSONClientLastError scope(this);
    return doDelete(idPath("/sequence_entries/%1", entry.sequenceEntryID()), scope);
}

bool JSONClient::createSequenceAAF(int sequenceId)
{
    return requestSequenceAaf(sequenceId, QVariantMap{ { QStringLiteral("multicam"), false } });
}

bool JSONClient::createMulticamSequenceAAF(int sequenceId)
{
    return requestSequenceAaf(sequenceId, QVariantMap{ { QStringLiteral("multicam"), true } });
}

// The reply is not handed on: true means that the request succeeded, and no AAF bytes come back to
// the caller.
bool JSONClient::requestSequenceAaf(int sequenceId, const QVariant &body)
{
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    return doCreate(idPath("/sequences/%1/aaf", sequenceId), scope, Util::JSON::toJson(body), reply);
}

// Puts raw bytes at the address that requestSequenceAaf posts to, so they go through doPutData
// with a binary content type instead of through toJson.
bool JSONClient::updateSequenceAaf(int sequenceId, const QByteArray &aaf)
{
    Util::JSONClientLastError scope(this);
    return doPutData(idPath("/sequences/%1/aaf", sequenceId), scope, aaf, QStringLiteral("application/octet-stream"));
}

// The AAF bytes travel as the body of a GET, hence doGetWithData. The caller owns the returned
// object and has to check for nullptr, which stands for a failed request.
AafKelmDescription *JSONClient::readAafData(const QByteArray &aaf)
{
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    if (!doGetWithData(QStringLiteral("/aaf/"), scope, aaf, reply)) {
        qWarning() << "Failed to read aaf data";
        return nullptr;
    }
    auto *description = new AafKelmDescription;
    // A reply that is no JSON object becomes an empty map, so the caller then gets a description
    // filled from that map rather than nullptr.
    description->fromVariant(Util::JSON::toVariant(reply).toMap());
    return description;
}

namespace {

// An empty input gives an empty list, so the exports below still send keys such as markers and
// fields when there are none.
template<typename T>
QVariantList mapsOf(const QList<T> &items)
{
    QVariantList list;
    for (const T &item : items)
        list.append(item.toJSON());
    return list;
}

} // namespace

// Posts the body and hands the reply bytes on unparsed as the file's data. A failed request gives
// a default result.
Kelm::InterchangeResult JSONClient::exportInterchange(const QString &path, const QVariantMap &body,
                                                      const QString &suffix)
{
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    if (!doPost(path, scope, Util::JSON::toJson(body), reply))
        return Kelm::InterchangeResult();
    Kelm::InterchangeResult result;
    // A new uuid keeps two exports of the same clip from sharing a name. The suffix is appended as
    // it stands, so it has to bring its own underscore and extension, as in "_clip.aaf".
    result.fileName = QUuid::createUuid().toString(QUuid::WithoutBraces) + suffix;
    result.data = reply;
    return result;
}

Kelm::InterchangeResult JSONClient::createMasterClip(const Kelm::InterchangeFile &clip,
                                                     const QList<Kelm::InterchangeMarker> &markers,
                                                     const QList<Kelm::InterchangeField> &fields)
{
    return exportInterchange(QStringLiteral("/interchange/master_clip"),
                             { { QStringLiteral("clip"), clip.toJSON() },
                               { QStringLiteral("markers"), mapsOf(markers) },
                               { QStringLiteral("fields"), mapsOf(fields) } },
                             QStringLiteral("_clip.aaf"));
}

Kelm::InterchangeResult JSONClient::createMulticam(const QList<Kelm::InterchangeClip> &angles, const QString &name,
                                                   const QList<Kelm::InterchangeMarker> &markers,
                                                   const QList<Kelm::InterchangeField> &fields)
{
    return exportInterchange(QStringLiteral("/interchange/multicam_clip"),
                             { { QStringLiteral("angles"), mapsOf(angles) },
                               { QStringLiteral("name"), name },
                               { QStringLiteral("markers"), mapsOf(markers) },
                               { QStringLiteral("fields"), mapsOf(fields) } },
                             QStringLiteral("_multicam_clip.aaf"));
}

// The angles go under the key "sequence" here, whereas createMulticam puts its clips under
// "angles".
Kelm::InterchangeResult JSONClient::createMulticamSequence(const QList<Kelm::InterchangeAngle> &angles,
                                                           const QString &name,
                                                           const QList<Kelm::InterchangeMarker> &markers,
                                                           const QList<Kelm::InterchangeField> &fields)
{
    return exportInterchange(QStringLiteral("/interchange/multicam_sequence"),
                             { { QStringLiteral("sequence"), mapsOf(angles) },
                               { QStringLiteral("name"), name },
                               { QStringLiteral("markers"), mapsOf(markers) },
                               { QStringLiteral("fields"), mapsOf(fields) } },
                             QStringLiteral("_multicam_sequence.aaf"));
}

// Shares its name with the method that stores a sequence; the argument types choose between them.
// This one posts clips and returns a file, and touches no sequence record.
Kelm::InterchangeResult JSONClient::createSequence(const QList<Kelm::InterchangeClip> &clips, const QString &name,
                                                   const QList<Kelm::InterchangeMarker> &markers,
                                                   const QList<Kelm::InterchangeField> &fields)
{
    return exportInterchange(QStringLiteral("/interchange/sequence"),
                             { { QStringLiteral("sequence"), mapsOf(clips) },
                               { QStringLiteral("name"), name },
                               { QStringLiteral("markers"), mapsOf(markers) },
                               { QStringLiteral("fields"), mapsOf(fields) } },
                             QStringLiteral("_sequence.aaf"));
}

// The sub clip is a single value in the body, so it does not go through mapsOf as the lists do.
Kelm::InterchangeResult JSONClient::createSubClip(const Kelm::InterchangeClip &subclip, const QString &name,
                                                  const QList<Kelm::InterchangeMarker> &markers,
                                                  const QList<Kelm::InterchangeField> &fields)
{
    return exportInterchange(QStringLiteral("/interchange/sub_clip"),
                             { { QStringLiteral("subclip"), subclip.toJSON() },
                               { QStringLiteral("name"), name },
                               { QStringLiteral("markers"), mapsOf(markers) },
                               { QStringLiteral("fields"), mapsOf(fields) } },
                             QStringLiteral("_subclip.aaf"));
}

} // namespace Metadata
