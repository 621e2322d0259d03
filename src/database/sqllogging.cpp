/*
 * Counts log entries and markers of a capture, moves them from one capture to another, and stores
 * new capture markers. Both kinds of row hang on a capture through chain_id, so a move is one
 * UPDATE of that column, shared by both tables through the local helper. Adding a marker takes
 * several steps: insert the row, store its custom values under the new id, then update the clip
 * revisions.
 */
#include "database/sqllogging.h"

#include "data/logentrydata.h"
#include "data/markerdata.h"
#include "database/databaseutil.h"
#include "database/sqlcapture.h"
#include "database/sqlcustommetadata.h"
#include "util/utilities.h"

#include <QDebug>

namespace {

const QString q = QStringLiteral("quillmere");

// Moving a chain onto itself succeeds without touching the database, while an id of 0 or below is
// refused. The UPDATE goes through executeDelete, and any result other than DeleteFailed counts as
// success. Note the argument order: the target fills %2 and the source %3.
bool move(const char *table, int from, int to, const char *warning)
{
    if (from <= 0 || to <= 0)
        return false;
    if (from == to)
        return true;
    if (DatabaseUtil::executeDelete(QStringLiteral("UPDATE quillmere.%1 SET chain_id='%2' WHERE chain_id = '%3'")
                                        .arg(QLatin1String(table))
                                        .arg(to)
                                        .arg(from),
                                    q)
        == DatabaseUtil::DeleteFailed) {
        qWarning() << warning << from << "into" << to;
        return false;
    }
    return true;
}

} // namespace

namespace SQL::Logging {

// The text starts with AND, so it has to follow an existing WHERE condition. Two names a and b
// give " AND ( source = 'a' OR source = 'b' )"; the brackets keep the OR from loosening the
// chain_id condition before it.
QString sourceFilter(int sources)
{
    QStringList conditions;
    for (const QString &key : Kelm::LogEntryData::sourceNames(sources))
        conditions << QStringLiteral("source = '%1'").arg(key);
    if (conditions.isEmpty())
        return QString();
    return QStringLiteral(" AND ( ") + conditions.join(QStringLiteral(" OR ")) + QStringLiteral(" )");
}

int logEntryCount(int chainId, int sources)
{
    QString statement = QStringLiteral("SELECT COUNT(*) FROM quillmere.logging WHERE chain_id = '%1'").arg(chainId);
    if (sources != 0)
        statement += sourceFilter(sources);
    return DatabaseUtil::selectSingleInt(statement, q);
}

bool moveLogEntriesBetweenCaptures(int fromChainId, int toChainId)
{
    return move("logging", fromChainId, toChainId,
                "SQL::Logging::moveLogEntriesBetweenCaptures: failed to move log entries from");
}

} // namespace SQL::Logging

namespace SQL::Markers {

int markerCount(int chainId)
{
    return DatabaseUtil::selectSingleInt(
        QStringLiteral("SELECT COUNT(*) FROM quillmere.markers WHERE chain_id = '%1'").arg(chainId), q);
}

bool moveMarkersBetweenCaptures(int fromChainId, int toChainId)
{
    return move("markers", fromChainId, toChainId,
                "SQL::Markers::moveMarkersBetweenCaptures: failed to move markers from");
}

} // namespace SQL::Markers

namespace Kelm::Marker {

bool addCaptureMarker(Kelm::OldCaptureMarker &marker)
{
    qDebug() << "Kelm::Marker::addCaptureMarker:" << marker.captureID()
             << marker.time().toString(Media::Timecode::FormatColons) << marker.color().name() << marker.comment();
    // Only a marker that has a capture but no id of its own is accepted, so storing the same
    // record a second time is refused.
    if (marker.captureID() <= 0 || marker.markerID() >= 1) {
        qWarning() << "invalid ids in capture marker";
        return false;
    }
    // A uuid that the caller has set is kept. A new one stays on the record even if the insert
    // then fails.
    if (marker.markerUuid().isNull())
        marker.setMarkerUuid(Util::newUuid());
    int id = -1;
    if (!DatabaseUtil::executeInsert(QStringLiteral("INSERT INTO quillmere.markers ( chain_id, time, comment, color, "
                                                    "marker_uuid ) VALUES( ?, ?, ?, ?, ? )"),
                                     q,
                                     {marker.captureID(), marker.time().toString(Media::Timecode::FormatWithRate),
                                      marker.comment(), static_cast<uint>(marker.color().rgb()),
                                      Util::uuidString(marker.markerUuid())},
                                     &id)) {
        qWarning() << "Markers::SQL - failed to add Markers database entry";
        return false;
    }
    // The custom values are stored under the id the insert returned, so this part cannot move
    // ahead of it.
    marker.setMarkerID(id);
    SQL::CustomMetaData::ensureMarkerRow(id);
    const QVariantMap custom = marker.custom();
    for (auto it = custom.cbegin(); it != custom.cend(); ++it) {
        // A result of 0 is only logged: the marker row already exists, so the loop goes on and the
        // function still returns true.
        if (SQL::CustomMetaData::setMarkerValue(id, it.key(), it.value()) == 0)
            qWarning() << "Marker::SQL - custom field add failed";
    }
    SQL::Capture::updateClipRevisions(marker.captureID());
    marker.clearModified();
    return true;
}

} // namespace Kelm::Marker
