#pragma once

#include "assets/asset.h"
#include "assets/clip.h"
#include "media/timecode.h"

#include <QColor>
#include <QObject>
#include <QVariantMap>

namespace Kelm {
class Sequence;
}

namespace Markers {

class Marker;

//! The markers of one sequence, kept in step with the metadata service: stored
//! sequence markers on a database sequence (type 2), capture markers held in
//! memory on every other kind. Local changes are written once a second; every
//! request runs on a writer thread, in order, and is tried again until the
//! server answers (see MarkerWriter). Markers are named by local ids; a
//! marker's database id is known once its create has been answered.
class SequenceMarkers : public QObject
{
    Q_OBJECT

public:
    explicit SequenceMarkers(const QExplicitlySharedDataPointer<Kelm::Sequence> &sequence);
    ~SequenceMarkers() override;

    //! The new marker's local id; -1 when a database sequence has no entry at
    //! \a time (such a marker is neither kept nor created). An \a id of 0 or more
    //! that no marker here holds becomes the local id.
    int addDatabaseEntry(const Media::Timecode &time, const QColor &colour, const QString &comment,
                         const QVariantMap &customValues, int id);
    void deleteDatabaseEntry(int id);
    void setColour(int id, const QColor &colour);
    void setComment(int id, const QString &comment);
    //! A time at which no entry of a database sequence lies is refused.
    void setTime(int id, const Media::Timecode &time);
    void setCustomValue(int id, const QString &name, const QVariant &value);
    void updateMarkerFromDatabase(int databaseId);
    void removeMarkerByDatabaseId(int databaseId);
    void resync();

    QList<Marker *> markers() const;
    Marker *marker(int id) const;
    QExplicitlySharedDataPointer<Kelm::Sequence> sequence() const;
    Kelm::ClipPtr clipForMarker(int id) const;
    //! True while the first read has not been answered.
    bool isLoading() const;
    //! True while requests of this object wait for the server.
    bool hasPendingRequests() const;
    //! Writes the modified markers now (the timer does it every second).
    void writeChanges();

signals:
    void timesChanged();
    void markerInvalidated(int marker_id);
    void markerAdded(int marker_id);
    void markerRemoved(int marker_id);
    void markerChanged(int marker_id);
    //! The first read was answered; the markers are there.
    void loaded();
    //! The server refused a change (an addition, an edit or a deletion), as it
    //! does to a user without the right to make it; the markers are read back as
    //! it keeps them.
    void changeRefused();

public:
    class MarkersImpl;

private:
    MarkersImpl *d;
};

} // namespace Markers
