// Reads arbitrary bytes as each of the text log lists a user can import: Avid
// Log Exchange, Avid subtitle and marker lists, transcripts and CSV. The first
// byte picks the reader; a list the marker writer writes must read back.
// fuzz-sources: assetio/logentryimport.cpp assetio/markerimport.cpp assetio/colournames.cpp assetio/timecodetext.cpp assetio/kelmxml.cpp
#include "assetio/logentryimport.h"
#include "assetio/markerimport.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    QList<Kelm::LogEntryData> entries;
    switch (data[0] % 5) {
    case 0:
        entries = AssetIO::logEntriesFromAvidSubtitle(bytes);
        break;
    case 1:
        entries = AssetIO::logEntriesFromSubtitleBody(bytes);
        AssetIO::logEntriesFromSubtitleBody(AssetIO::logEntriesToAvidSubtitle(entries));
        break;
    case 2:
        entries = AssetIO::logEntriesFromTranscript(bytes);
        break;
    case 3:
        entries = AssetIO::logEntriesFromCSV(bytes);
        break;
    default: {
        entries = AssetIO::markerListFromAvidMarkers(bytes);
        const QList<Kelm::LogEntryData> back =
            AssetIO::markerListFromAvidMarkers(AssetIO::markerListToAvidMarkers(entries, AssetIO::ExportOptions()));
        if (back.size() != entries.size())
            __builtin_trap();
        break;
    }
    }
    for (const Kelm::LogEntryData &entry : entries) {
        if (entry.rating() < 1 || entry.rating() > 5)
            __builtin_trap();
    }
    return 0;
}
