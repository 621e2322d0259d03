/*
 * Moves imported markers and log entries onto the target's frame rate and start, then keeps the
 * ones that lie inside the bounds and, unless matches are replaced, repeat no existing record. The
 * rate is taken from the start of the bounds, so the bounds steer both the conversion and the
 * range check. Each time is converted first, shifted second and tested last, because the tests
 * compare it with times that are already absolute. Kept records stay in the order of the import.
 */
#include "assetio/importfilters.h"

#include "assetio/timecodetext.h"

#include <QDebug>

#include <algorithm>

namespace {

//! Whether an imported record at \a time is stored: inside the bounds and,
//! unless replacing, matched by no existing record.
template<typename Record, typename Matches>
bool passes(const char *kind, const Media::Timecode &time, const QList<Record> &existing,
            const AssetIO::ImportOptions &options, const Media::TimecodePeriod &bounds, Matches matches)
{
    if (!bounds.contains(time)) {
        qDebug().noquote() << "skipping" << kind << "at" << time.toString() << "as it is outside of bounds";
        return false;
    }
    // The search covers just the existing records, not those accepted earlier in the same import,
    // so two imported markers at one new time both pass.
    if (!options.replaceMatching && std::any_of(existing.cbegin(), existing.cend(), matches)) {
        qDebug().noquote() << "skipping" << kind << "at" << time.toString() << "as it is matched an existing" << kind
                           << "time";
        return false;
    }
    return true;
}

} // namespace

namespace AssetIO {

Media::Timecode timeOnTargetRate(const Media::Timecode &time, const Media::FrameRate &target)
{
    return Kelm::LogEntryData::placedOnRate(time, target);
}

QList<Kelm::OldCaptureMarker> filterMarkers(const QList<Kelm::OldCaptureMarker> &imported,
                                            const QList<Kelm::OldCaptureMarker> &existing,
                                            const ImportOptions &options, const Media::TimecodePeriod &bounds)
{
    const Media::FrameRate rate = bounds.start().frameRate();
    QList<Kelm::OldCaptureMarker> result;
    for (Kelm::OldCaptureMarker marker : imported) {
        Media::Timecode time = timeOnTargetRate(marker.time(), rate);
        // For offsets, 00:00:10:00 with bounds that start at 01:00:00:00 becomes 01:00:10:00.
        if (!options.absoluteTimecodes && rate.isValid())
            time += bounds.start();
        marker.setTime(time);
        if (!passes("marker", time, existing, options, bounds,
                    [&](const Kelm::OldCaptureMarker &m) { return m.time() == time; }))
            continue;
        marker.clearModified();
        result.append(marker);
    }
    return result;
}

QList<Kelm::LogEntryData> filterLogEntries(const QList<Kelm::LogEntryData> &imported,
                                           const QList<Kelm::LogEntryData> &existing,
                                           const ImportOptions &options, const Media::TimecodePeriod &bounds)
{
    const Media::FrameRate rate = bounds.start().frameRate();
    QList<Kelm::LogEntryData> result;
    for (Kelm::LogEntryData entry : imported) {
        Media::Timecode in = timeOnTargetRate(entry.inTime(), rate);
        Media::Timecode out = entry.outTime();
        // An out time without a rate stays as it is: converting it would give it the target's rate
        // and make it look like a real time.
        if (out.frameRate().isValid())
            out = timeOnTargetRate(out, rate);
        if (!options.absoluteTimecodes) {
            if (in.frameRate().isValid())
                in += bounds.start();
            if (out.frameRate().isValid())
                out += bounds.start();
        }
        entry.setInTime(in);
        entry.setOutTime(out);
        // The bounds are checked for the in time alone, so an entry that starts inside them and
        // ends beyond them is kept.
        if (!passes("entry", in, existing, options, bounds,
                    [&](const Kelm::LogEntryData &e) { return e.inTime() == in && e.outTime() == out; }))
            continue;
        entry.clearModified();
        result.append(entry);
    }
    return result;
}

} // namespace AssetIO
