#include "nle/dragdata.h"

#include "clients/json/kelmapi.h"

#include <QDataStream>
#include <QDebug>
#include <QMimeData>

#include <algorithm>
#include <limits>

void markersFromLogEntries(const QList<Kelm::LogEntryData> &entries, const Media::TimecodePeriod &period,
                           const Media::Timecode &origin, QList<Kelm::InterchangeMarker> &markers,
                           QList<NLE::FCP::FCPMarkerData> &fcpMarkers)
{
    const qint64 originFrames = origin.isNull() ? 0 : origin.frames();
    for (const Kelm::LogEntryData &entry : entries) {
        if (!period.contains(entry.inTime()))
            continue;
        const qint64 frame = Media::Timecode::compare(period.start(), entry.inTime()) + originFrames;
        if (frame < std::numeric_limits<qint32>::min() || frame > std::numeric_limits<qint32>::max()) {
            qWarning() << "clipMarkersForDrag: marker position out of range" << frame;
            continue;
        }
        Kelm::InterchangeMarker marker;
        marker.frame = qint32(frame);
        marker.color = entry.color();
        marker.text = entry.comment();
        qDebug() << marker.frame << marker.color.name() << marker.text;
        markers.append(marker);
        NLE::FCP::FCPMarkerData fcp;
        fcp.in = entry.inTime();
        fcp.out = entry.outTime();
        fcp.colour = entry.color();
        fcp.name = entry.name();
        fcp.comment = entry.comment();
        fcpMarkers.append(fcp);
    }
    sortInterchangeMarkers(markers);
}

void clipMarkersForDrag(int captureId, const Media::TimecodePeriod &period, const Media::Timecode &origin,
                        QList<Kelm::InterchangeMarker> &markers, QList<NLE::FCP::FCPMarkerData> &fcpMarkers)
{
    if (captureId <= 0)
        return;
    markersFromLogEntries(KelmAPI::getLogEntriesForCapture(captureId), period, origin, markers, fcpMarkers);
}

void sortInterchangeMarkers(QList<Kelm::InterchangeMarker> &markers)
{
    std::stable_sort(markers.begin(), markers.end(),
                     [](const Kelm::InterchangeMarker &a, const Kelm::InterchangeMarker &b) { return a.frame < b.frame; });
}

void addInterchangeField(const QString &name, QList<Kelm::InterchangeField> &fields, const QString &value)
{
    if (value.isEmpty())
        return;
    if (std::any_of(fields.cbegin(), fields.cend(), [&name](const Kelm::InterchangeField &f) { return f.name == name; }))
        return;
    fields.append(Kelm::InterchangeField{name, value});
}

QList<qint32> idListFromMimeData(const QMimeData *data, const QString &format)
{
    QList<qint32> ids;
    if (!data || format.isEmpty())
        return ids;
    const QByteArray bytes = data->data(format);
    // Whole ids only: a torn last one is not an id.
    const int whole = bytes.size() / int(sizeof(qint32));
    QDataStream stream(bytes);
    ids.reserve(whole);
    for (int i = 0; i < whole; ++i) {
        qint32 id = 0;
        stream >> id;
        ids.append(id);
    }
    return ids;
}
