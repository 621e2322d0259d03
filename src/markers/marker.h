#pragma once

#include "data/markerdata.h"

#include <QVariantMap>

namespace Markers {

//! One marker of a sequence: a stored sequence marker on a database sequence, a
//! capture marker (held in memory) otherwise. Exactly one of the two records is
//! live. Every construction takes a new local id from one process-wide counter.
class Marker
{
public:
    explicit Marker(const Kelm::OldCaptureMarker &record);
    explicit Marker(const Kelm::SequenceMarkerData &record);

    int id() const { return m_id; }
    //! Gives the marker a former local id; later new ids stay above it.
    void setId(int id);
    int databaseId() const;
    Media::Timecode time() const;
    QColor color() const;
    QString comment() const;
    QVariantMap customValues() const;
    void setCustomValue(const QString &name, const QVariant &value);
    bool isModified() const;
    //! Takes over the other marker's values (not ids, uuids or custom values)
    //! and clears the marks.
    void updateFrom(const Marker &other);
    bool operator==(const Marker &other) const;
    bool operator!=(const Marker &other) const { return !(*this == other); }

    //! True when \a id is taken by the counter already (a marker may hold it).
    static bool isIssued(int id);

    Kelm::OldCaptureMarker captureMarker;
    Kelm::SequenceMarkerData sequenceMarker;
    int entryKey = -1;
    bool isSequenceMarker = false;

private:
    int m_id = -1;
};

} // namespace Markers
