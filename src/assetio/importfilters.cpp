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
    const Media::FrameRate &read = time.frameRate();
    if (!target.isValid() || !read.isValid() || read == placeholderRate() || read.nominalFps() == target.nominalFps()) {
        // A time written without a rate keeps the frame written, which may lie
        // past the target's last frame of a second: the entry stays, at that frame.
        if (!target.isValid() || time.frame() < target.nominalFps())
            return time.withFrameRate(target);
        qWarning().noquote() << "AssetIO::timeOnTargetRate: frame" << time.frame() << "of" << time.toString()
                             << "lies past the last frame at" << target.nominalFps() << "fps; taking the last";
        return Media::Timecode(time.hours(), time.minutes(), time.seconds(), target.nominalFps() - 1, target);
    }
    // Frames counted in the read rate's seconds, moved to the target's.
    const qint64 frame = qMax(0, time.frame());
    const qint64 scaled = frame * target.nominalFps() / read.nominalFps();
    const int bounded = int(qMin<qint64>(scaled, target.nominalFps() - 1));
    return Media::Timecode(time.hours(), time.minutes(), time.seconds(), bounded, target);
}

QList<Kelm::OldCaptureMarker> filterMarkers(const QList<Kelm::OldCaptureMarker> &imported,
                                            const QList<Kelm::OldCaptureMarker> &existing,
                                            const ImportOptions &options, const Media::TimecodePeriod &bounds)
{
    const Media::FrameRate rate = bounds.start().frameRate();
    QList<Kelm::OldCaptureMarker> result;
    for (Kelm::OldCaptureMarker marker : imported) {
        Media::Timecode time = timeOnTargetRate(marker.time(), rate);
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
        if (!passes("entry", in, existing, options, bounds,
                    [&](const Kelm::LogEntryData &e) { return e.inTime() == in && e.outTime() == out; }))
            continue;
        entry.clearModified();
        result.append(entry);
    }
    return result;
}

} // namespace AssetIO
