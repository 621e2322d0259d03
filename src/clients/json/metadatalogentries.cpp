// Log entries and sequence markers of the metadata client.

#include "clients/json/metadatajsonclient_p.h"

#include "util/json.h"

#include <QDebug>

namespace Metadata {

bool JSONClient::createLogEntry(Kelm::LogEntryData &entry)
{
    using Entry = Kelm::LogEntryData;
    Util::JSONClientLastError scope(this);
    const QString ownName = entry.thumbnailName();
    // The thumbnail endpoint needs the entry's id: the entry goes first with a
    // placeholder name, the picture once the id is known.
    const bool withPicture = entry.isFieldModified(Entry::ThumbnailField) && entry.hasThumbnailImage();
    if (withPicture)
        entry.setThumbnailName(Entry::pendingThumbnailName());
    int id = -1;
    {
        // An entry that carries its uuid before it is first stored is posted under
        // that uuid as its key, so a repeat after an answer lost on an earlier try
        // finds the record made then instead of making a second one.
        IdempotencyKey lasting(entry.uuid().isNull() ? QString() : entry.uuid().toString(QUuid::WithoutBraces));
        id = postNew(QStringLiteral("/log_entries"), scope, Util::JSON::toJson(entry.toJSON(0)));
    }
    if (id < 1) {
        entry.setThumbnailName(ownName);
        return false;
    }
    entry.setLogEntryID(id);
    bool uploaded = true;
    if (withPicture) {
        const QString name = setThumbnail(LogEntryThumbnail, id, entry.thumbnailPng(), QStringLiteral("image/png"));
        uploaded = !name.isEmpty();
        entry.setThumbnailName(name);
    }
    Entry stored;
    bool readBack = false;
    {
        Util::JSONClientLastError readScope(this);
        stored = getLogEntry(id, true);
        readBack = !hasError() && stored.logEntryID() == id;
    }
    if (readBack) {
        entry = stored;
        return true;
    }
    // The entry exists on the server: keep the caller's values with the new id
    // rather than an empty record; a picture that did not arrive stays marked.
    entry.clearModified();
    if (!uploaded)
        entry.markModified(Entry::ThumbnailField);
    return true;
}

bool JSONClient::updateLogEntry(Kelm::LogEntryData &entry)
{
    using Entry = Kelm::LogEntryData;
    bool uploadFailed = false;
    if (entry.isFieldModified(Entry::ThumbnailField) && entry.hasThumbnailImage()) {
        const QString name = setThumbnail(LogEntryThumbnail, entry.logEntryID(), entry.thumbnailPng(), QStringLiteral("image/png"));
        if (name.isEmpty()) {
            // Keep the name the server has; the picture is sent again next time.
            uploadFailed = true;
            entry.unmarkModified(Entry::ThumbnailField);
        } else {
            entry.setThumbnailName(name);
        }
    }
    const QString name = entry.thumbnailName();
    const bool pending = entry.isFieldModified(Entry::ThumbnailField) && entry.isFieldModified(Entry::InTimeField);
    if (pending)
        entry.setThumbnailName(Entry::pendingThumbnailName());
    const QByteArray body = Util::JSON::toJson(entry.toJSON(Kelm::SystemData::ModifiedOnly));
    if (pending)
        entry.setThumbnailName(name);

    Util::JSONClientLastError scope(this);
    QByteArray reply;
    const bool ok = doPut(idPath("/log_entries/%1", entry.logEntryID()), scope, body, reply);
    if (ok)
        entry.clearModified();
    if (uploadFailed)
        entry.markModified(Entry::ThumbnailField);
    return ok;
}

Kelm::LogEntryData JSONClient::getLogEntry(int id, bool custom)
{
    Util::JSONClientLastError scope(this);
    return getRecord<Kelm::LogEntryData>(
        QStringLiteral("/log_entries/%1?custom=%2").arg(id).arg(boolText(custom)), scope);
}

QList<Kelm::LogEntryData> JSONClient::getLogEntriesForCapture(int captureId, int sources)
{
    Util::JSONClientLastError scope(this);
    if (captureId < 1)
        return {};
    QString path = idPath("/log_entries?capture_id=%1", captureId);
    if (sources != 0)
        path += QStringLiteral("&source=") + Kelm::LogEntryData::sourceNames(sources).join(QLatin1Char(','));
    return getRecordList<Kelm::LogEntryData>(path, scope, streamAccept());
}

bool JSONClient::deleteLogEntry(int id)
{
    Util::JSONClientLastError scope(this);
    return doDelete(idPath("/log_entries/%1", id), scope);
}

bool JSONClient::deleteLogEntry(const Kelm::LogEntryData &entry)
{
    return deleteLogEntry(entry.logEntryID());
}

bool JSONClient::createSequenceMarker(Kelm::SequenceMarkerData &marker)
{
    Util::JSONClientLastError scope(this);
    if (marker.sequenceID() < 0)
        qWarning() << "createSequenceMarker: sequence id missing";
    int id = -1;
    {
        // As for log entries: a marker carrying its uuid is posted under it, so a
        // repeat after a lost answer finds the marker made then.
        IdempotencyKey lasting(marker.uuid().isNull() ? QString() : marker.uuid().toString(QUuid::WithoutBraces));
        id = postNew(idPath("/sequence_markers/%1", marker.sequenceEntryID()), scope,
                     Util::JSON::toJson(marker.toJSON(0)));
    }
    if (id < 1)
        return false;
    marker.setLogEntryID(id);
    Kelm::SequenceMarkerData stored;
    bool readBack = false;
    {
        Util::JSONClientLastError readScope(this);
        stored = getSequenceMarker(id, false);
        readBack = !hasError() && stored.logEntryID() == id;
    }
    if (readBack)
        marker = stored;
    else
        marker.clearModified();
    return true;
}

Kelm::SequenceMarkerData JSONClient::getSequenceMarker(int id, bool custom)
{
    Util::JSONClientLastError scope(this);
    if (id <= 0)
        return Kelm::SequenceMarkerData();
    return readOne<Kelm::SequenceMarkerData>(
        QStringLiteral("/sequence_markers/%1?custom=%2").arg(id).arg(boolText(custom)), scope);
}

QList<Kelm::SequenceMarkerData> JSONClient::getSequenceMarkers(int sequenceId)
{
    Util::JSONClientLastError scope(this);
    if (sequenceId <= 0)
        return {};
    return getRecordList<Kelm::SequenceMarkerData>(idPath("/sequence_markers?sequence_id=%1", sequenceId), scope);
}

bool JSONClient::updateSequenceMarker(Kelm::SequenceMarkerData &marker)
{
    if (marker.sequenceID() < 0)
        qWarning() << "updateSequenceMarker: sequence id missing";
    return putModified(idPath("/sequence_markers/%1", marker.logEntryID()), marker);
}

bool JSONClient::deleteSequenceMarker(const Kelm::SequenceMarkerData &marker)
{
    Util::JSONClientLastError scope(this);
    return doDelete(idPath("/sequence_markers/%1", marker.logEntryID()), scope);
}

} // namespace Metadata
