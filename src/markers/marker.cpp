/*
 * Puts two kinds of marker record behind one set of accessors, with isSequenceMarker choosing the
 * record that a read or write goes to. Local ids come from an atomic counter shared by the
 * process; setId() puts a former id back and keeps the counter from handing it out again.
 */
#include "markers/marker.h"

#include <atomic>

namespace Markers {

namespace {

std::atomic<int> g_lastId{ 0 };

int nextId()
{
    // Raised before use, so the first id is 1, the lower bound that isIssued() tests.
    return ++g_lastId;
}

} // namespace

Marker::Marker(const Kelm::OldCaptureMarker &record) : captureMarker(record), m_id(nextId())
{
}

Marker::Marker(const Kelm::SequenceMarkerData &record)
    : sequenceMarker(record), isSequenceMarker(true), m_id(nextId())
{
}

void Marker::setId(int id)
{
    m_id = id;
    int last = g_lastId.load();
    // Raises the counter to id but never lowers it: at 5, id 9 makes it 9 and the next new marker
    // gets 10, while id 3 leaves it at 5. When another thread gets in between,
    // compare_exchange_weak reloads last and the test runs again.
    while (last < id && !g_lastId.compare_exchange_weak(last, id)) {
    }
}

bool Marker::isIssued(int id)
{
    return id >= 1 && id <= g_lastId.load();
}

int Marker::databaseId() const
{
    return isSequenceMarker ? sequenceMarker.logEntryID() : captureMarker.markerID();
}

Media::Timecode Marker::time() const
{
    return isSequenceMarker ? sequenceMarker.inTime() : captureMarker.time();
}

QColor Marker::color() const
{
    return isSequenceMarker ? sequenceMarker.color() : captureMarker.color();
}

QString Marker::comment() const
{
    return isSequenceMarker ? sequenceMarker.comment() : captureMarker.comment();
}

QVariantMap Marker::customValues() const
{
    return isSequenceMarker ? sequenceMarker.custom() : captureMarker.custom();
}

void Marker::setCustomValue(const QString &name, const QVariant &value)
{
    if (isSequenceMarker)
        sequenceMarker.setCustomValue(name, value);
    else
        captureMarker.setCustomValue(name, value);
}

bool Marker::isModified() const
{
    return isSequenceMarker ? sequenceMarker.isModified() : captureMarker.isModified();
}

// The record is chosen by this marker's own kind, so other must be of the same kind; otherwise
// values would come from its unused record.
void Marker::updateFrom(const Marker &other)
{
    if (isSequenceMarker) {
        Kelm::SequenceMarkerData &mine = sequenceMarker;
        const Kelm::SequenceMarkerData &theirs = other.sequenceMarker;
        mine.setName(theirs.name());
        mine.setComment(theirs.comment());
        mine.setRating(theirs.rating());
        mine.setInTime(theirs.inTime());
        mine.setOutTime(theirs.outTime());
        mine.setColor(theirs.color());
        mine.setUser(theirs.user());
        mine.setSource(theirs.source());
        mine.setSourceMetadata(theirs.sourceMetadata());
        entryKey = other.entryKey;
        mine.setSequenceID(theirs.sequenceID());
        mine.setSequenceEntryID(theirs.sequenceEntryID());
        mine.setTimeInSequence(theirs.timeInSequence());
        // Comes after the setters, so that values taken over from the other marker do not count as
        // edits.
        mine.clearModified();
    } else {
        captureMarker.setComment(other.captureMarker.comment());
        captureMarker.setTime(other.captureMarker.time());
        captureMarker.setColor(other.captureMarker.color());
        captureMarker.clearModified();
    }
}

// For sequence markers the user, source, source metadata, custom values and the marker's own ids
// are left out, so two markers that differ just in these are equal.
bool Marker::operator==(const Marker &other) const
{
    if (isSequenceMarker != other.isSequenceMarker)
        return false;
    if (!isSequenceMarker)
        return captureMarker.comment() == other.captureMarker.comment()
            && captureMarker.time() == other.captureMarker.time()
            && captureMarker.color() == other.captureMarker.color();
    const Kelm::SequenceMarkerData &a = sequenceMarker;
    const Kelm::SequenceMarkerData &b = other.sequenceMarker;
    return a.comment() == b.comment() && a.name() == b.name() && a.inTime() == b.inTime()
        && a.outTime() == b.outTime() && a.rating() == b.rating() && a.color() == b.color()
        && entryKey == other.entryKey && a.sequenceID() == b.sequenceID()
        && a.sequenceEntryID() == b.sequenceEntryID() && a.timeInSequence() == b.timeInSequence();
}

} // namespace Markers
