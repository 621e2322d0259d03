#include "assetio/metadatatranscriptreader.h"

#include "assetio/logentryimport.h"

namespace AssetIO {

ImportAsset MetadataTranscriptReader::scan(QIODevice *device, bool)
{
    const ImportAsset &from = base();
    if (!device || !from.clip.hasClipID())
        return ImportAsset();
    QList<Kelm::LogEntryData> entries = logEntriesFromTranscript(deviceBytes(device));
    if (entries.isEmpty())
        return ImportAsset();
    const Media::Timecode start = from.clip.timecodeStart();
    const Media::FrameRate rate = start.frameRate();
    for (Kelm::LogEntryData &entry : entries) {
        // Transcript times count from the clip's start; a fraction of a
        // second becomes the frame that holds it at the clip's rate.
        auto place = [&](const Media::Timecode &time) {
            if (time.isNull() || !rate.isValid())
                return time;
            // Added also to a start of 00:00:00:00: the sum is counted in
            // frames, which moves a label drop-frame counting skips (the first
            // of most minutes) onto one that exists.
            return time.convertedTo(rate, false) + start;
        };
        entry.setInTime(place(entry.inTime()));
        entry.setMarkTime(place(entry.markTime()));
        entry.setOutTime(place(entry.outTime()));
        entry.setSource(Kelm::LogEntryData::Import);
    }
    ImportAsset result;
    result.clip = from.clip;
    result.logEntries = entries;
    return result;
}

} // namespace AssetIO
