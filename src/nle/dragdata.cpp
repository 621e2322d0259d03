/*
 * Collects what a drag sends along: markers, named field values, media file ids, master mob
 * offsets and the stored AAF of a sequence. The ForDrag functions check the id, fetch through
 * NLE::dragClient or the SQL helpers, and pass the records to a converter that makes no requests
 * itself. Results are appended to the caller's lists, so several sources can fill one list. Each
 * marker goes out in two forms, an interchange marker with a frame number and an FCP marker with
 * timecodes.
 */
#include "nle/dragdata.h"

#include "clients/json/metadatajsonclient.h"
#include "data/markerdata.h"
#include "data/sequencedata.h"
#include "database/smallqueries.h"
#include "database/sqlcapture.h"
#include "database/sqlcustommetadata.h"
#include "nle/dragclient.h"
#include "nle/fcpinterchange.h"

#include <QDebug>

#include <algorithm>
#include <limits>

namespace {

// The server takes 32-bit positions; a marker beyond them is left out.
bool appendInterchangeMarker(qint64 frame, const QColor &colour, const QString &text,
                             QList<Kelm::InterchangeMarker> &markers)
{
    // A false return tells the caller to leave out the FCP marker as well, so both lists describe
    // the same set of markers.
    if (frame < std::numeric_limits<qint32>::min() || frame > std::numeric_limits<qint32>::max()) {
        qWarning() << "marker position out of range for the interchange" << frame;
        return false;
    }
    Kelm::InterchangeMarker marker;
    marker.frame = qint32(frame);
    marker.color = colour;
    marker.text = text;
    qDebug() << marker.frame << marker.color.name() << marker.text;
    markers.append(marker);
    return true;
}

} // namespace

void markersFromLogEntries(const QList<Kelm::LogEntryData> &entries, const Media::TimecodePeriod &period,
                           const Media::Timecode &origin, QList<Kelm::InterchangeMarker> &markers,
                           QList<NLE::FCP::FCPMarkerData> &fcpMarkers)
{
    // A null origin adds nothing. An entry 50 frames after the period's start becomes frame 50, or
    // frame 150 with an origin of 100 frames.
    const qint64 originFrames = origin.isNull() ? 0 : origin.frames();
    for (const Kelm::LogEntryData &entry : entries) {
        if (!period.contains(entry.inTime()))
            continue;
        const qint64 frame =
            Media::Timecode::framesFrom(period.start(), entry.inTime(), period.frameCount()) + originFrames;
        if (!appendInterchangeMarker(frame, entry.color(), entry.comment(), markers))
            continue;
        NLE::FCP::FCPMarkerData fcp;
        fcp.in = entry.inTime();
        fcp.out = entry.outTime();
        fcp.colour = entry.color();
        fcp.name = entry.name();
        fcp.comment = entry.comment();
        fcpMarkers.append(fcp);
    }
    // Only the interchange list is sorted, together with whatever it held before the call. The FCP
    // list keeps the order of the entries, so equal positions in the two lists need not be the
    // same marker.
    sortInterchangeMarkers(markers);
}

void clipMarkersForDrag(int captureId, const Media::TimecodePeriod &period, const Media::Timecode &origin,
                        QList<Kelm::InterchangeMarker> &markers, QList<NLE::FCP::FCPMarkerData> &fcpMarkers)
{
    // Without a stored capture there is nothing to ask for, and no request is made.
    if (captureId <= 0)
        return;
    markersFromLogEntries(NLE::dragClient()->getLogEntriesForCapture(captureId, 0), period, origin, markers, fcpMarkers);
}

void sortInterchangeMarkers(QList<Kelm::InterchangeMarker> &markers)
{
    // The sort must be stable for markers that share a frame: 30, 10 (first), 10 (second) becomes
    // 10 (first), 10 (second), 30.
    std::stable_sort(markers.begin(), markers.end(),
                     [](const Kelm::InterchangeMarker &a, const Kelm::InterchangeMarker &b) { return a.frame < b.frame; });
}

void addInterchangeField(const QString &name, QList<Kelm::InterchangeField> &fields, const QString &value)
{
    if (value.isEmpty())
        return;
    // The first value listed under a name wins. An empty value was turned away above without
    // reserving its name, so a later source can still supply one.
    if (std::any_of(fields.cbegin(), fields.cend(), [&name](const Kelm::InterchangeField &f) { return f.name == name; }))
        return;
    fields.append(Kelm::InterchangeField{name, value});
}

void sequenceMarkersFromRecords(const QList<Kelm::SequenceMarkerData> &records, const Media::Timecode &start,
                                qint64 length, QList<Kelm::InterchangeMarker> &markers,
                                QList<NLE::FCP::FCPMarkerData> &fcpMarkers)
{
    for (const Kelm::SequenceMarkerData &record : records) {
        const Media::Timecode time = record.inTime();
        // A record without a valid in time has no position and is dropped. sequenceMarkersForDrag
        // tries to fill in missing times before it calls this.
        if (!time.isValid())
            continue;
        // Counted on from the start through the sequence's length, as for log
        // entries: a sequence over midnight has markers after it whose day
        // counts are below its start's, and one of a day-long capture runs
        // past half a day.
        const qint64 frame =
            start.isValid() ? Media::Timecode::framesFrom(start, time, length) : time.frames();
        if (!appendInterchangeMarker(frame, record.color(), record.comment(), markers))
            continue;
        NLE::FCP::FCPMarkerData fcp;
        fcp.in = time;
        fcp.colour = record.color();
        // The marker's comment serves as the FCP name here, while log entries fill name and
        // comment separately. The out time and the comment keep their defaults.
        fcp.name = record.comment();
        fcpMarkers.append(fcp);
    }
    sortInterchangeMarkers(markers);
}

void sequenceMarkersForDrag(const Kelm::SequencePtr &sequence, QList<Kelm::InterchangeMarker> &markers,
                            QList<NLE::FCP::FCPMarkerData> &fcpMarkers)
{
    if (!sequence || sequence->id() <= 0)
        return;
    QList<Kelm::SequenceMarkerData> records = NLE::dragClient()->getSequenceMarkers(sequence->id());
    // A marker stored against an entry is placed where that entry sits now.
    for (Kelm::SequenceMarkerData &record : records) {
        // An in time the record already has takes precedence. If the conversion gives no valid
        // time either, sequenceMarkersFromRecords skips the record.
        if (!record.inTime().isValid() && record.timeInSequence().isValid())
            record.setInTime(sequence->toSequenceTime(record.sequenceEntryID(), record.timeInSequence()));
    }
    const Media::TimecodePeriod span(sequence->startTimecode(), sequence->endTimecode());
    sequenceMarkersFromRecords(records, span.start(), span.isValid() ? span.frameCount() : 0, markers,
                               fcpMarkers);
}

void fieldsFromValues(const QVariantMap &values, const QList<Kelm::CustomMetaDataFieldData> &fields,
                      const char *label, QList<Kelm::InterchangeField> &result)
{
    // A field without a stored value is left out; the others still travel.
    for (const Kelm::CustomMetaDataFieldData &field : fields) {
        // Values are looked up by the field's database key but travel under its name, so the map
        // must come from a query over these same fields.
        const QVariant value = values.value(field.dbKey());
        if (!value.isValid() || value.isNull())
            continue;
        const QString text = field.toSimpleString(value);
        qDebug() << label << field.name() << text;
        // Names are not checked for repeats and an empty text is kept, unlike in
        // addInterchangeField.
        result.append(Kelm::InterchangeField{field.name(), text});
    }
}

void clipFieldsForDrag(const Kelm::ClipPtr &clip, const QList<Kelm::CustomMetaDataFieldData> &fields,
                       QList<Kelm::InterchangeField> &result)
{
    // A clip without metadata, or an empty field list, costs no query.
    if (!clip || clip->metadataId() <= 0 || fields.isEmpty())
        return;
    fieldsFromValues(SQL::CustomMetaData::assetValues(clip->assetId(), fields, false), fields, "Clip data:", result);
}

void logEntryFieldsForDrag(int logEntryId, const QList<Kelm::CustomMetaDataFieldData> &fields,
                           QList<Kelm::InterchangeField> &result)
{
    if (logEntryId <= 0 || fields.isEmpty())
        return;
    fieldsFromValues(SQL::CustomMetaData::logEntryValues(logEntryId, fields), fields, "Log entry data:", result);
}

Kelm::InterchangeFile interchangeFileForClip(const Kelm::ClipPtr &clip, int nleType)
{
    Kelm::InterchangeFile file;
    if (!clip)
        return file;
    file.fileId = clip->videoEssenceData().fileData().fileID();
    // Only this program's own editing-system type is in force: the server finds
    // the media by its id, no local paths are sent.
    Q_UNUSED(nleType)
    return file;
}

qint32 masterMobOffset(const Kelm::ClipPtr &clip)
{
    // Zero is the answer for a missing clip and for a recording whose chunks have no master mob
    // ids of their own kind, so callers need no separate check.
    if (!clip || !SQL::Aaf::chunkMasterMobIds(clip->captureData()))
        return 0;
    const qint64 offset = clip->offsetInCapture();
    // The result is 32 bits wide. An offset that does not fit is reported as 0 with a warning
    // rather than cut down to a wrong position.
    if (offset < 0 || offset > std::numeric_limits<qint32>::max()) {
        qWarning() << "masterMobOffset: offset out of range" << offset;
        return 0;
    }
    return qint32(offset);
}

QString storedSequenceAafName(const QString &aaf)
{
    // "cut1" becomes "cut1.aaf", and "cut1.aaf" stays as it is. The caller has already ruled out
    // an empty name.
    return aaf.endsWith(QLatin1String(".aaf")) ? aaf : aaf + QLatin1String(".aaf");
}

bool getStoredSequenceAaf(int sequenceId, QFileInfo &file)
{
    if (sequenceId <= 0)
        return false;
    const Kelm::SequenceData sequence = NLE::dragClient()->getSequence(sequenceId);
    qDebug() << "getStoredSequenceAaf: " << sequence.aaf();
    if (sequence.aaf().isEmpty())
        return false;
    // This is a second request after getSequence, and it can fail on its own. Empty bytes are
    // treated as a failure, so no empty file is written for the drag.
    const QByteArray bytes = NLE::dragClient()->getAafData(storedSequenceAafName(sequence.aaf()));
    if (bytes.isEmpty()) {
        qDebug() << "getStoredSequenceAaf: empty data";
        return false;
    }
    const QString path = NLE::createAaf(QStringLiteral("kelm-sequence"), bytes);
    if (path.isEmpty()) {
        qDebug() << "getStoredSequenceAaf: Call to createAafFile failed";
        return false;
    }
    qDebug() << "getStoredSequenceAaf: created an aaf file:" << path;
    // The output is assigned only once the file exists, so a false return leaves the caller's
    // QFileInfo as it was.
    file = QFileInfo(path);
    return true;
}
