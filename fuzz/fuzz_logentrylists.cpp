// Reads arbitrary bytes as each of the text log lists a user can import: Avid
// Log Exchange, Avid subtitle and marker lists, transcripts and CSV. The first
// byte picks the reader; a list the marker writer writes must read back, and a
// file that comes a few bytes a read gives what the whole text gives.
// fuzz-sources: assetio/logentryimport.cpp assetio/markerimport.cpp assetio/colournames.cpp assetio/timecodetext.cpp assetio/kelmxml.cpp
#include "assetio/logentryimport.h"
#include "assetio/markerimport.h"
#include "support/tricklebuffer.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

namespace {

bool sameEntries(const QList<Kelm::LogEntryData> &a, const QList<Kelm::LogEntryData> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (a.at(i).name() != b.at(i).name() || a.at(i).comment() != b.at(i).comment()
            || a.at(i).inTime() != b.at(i).inTime() || a.at(i).outTime() != b.at(i).outTime()
            || a.at(i).custom() != b.at(i).custom() || a.at(i).color() != b.at(i).color())
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    using Reader = QList<Kelm::LogEntryData> (*)(QIODevice *);
    static const Reader readers[] = {&AssetIO::logEntriesFromAvidSubtitle, &AssetIO::logEntriesFromSubtitleBody,
                                     &AssetIO::logEntriesFromTranscript, &AssetIO::logEntriesFromCSV,
                                     &AssetIO::markerListFromAvidMarkers};
    const Reader reader = readers[data[0] % 5];
    const QList<Kelm::LogEntryData> entries = AssetIO::readLogList(bytes, reader);
    TestSupport::TrickleBuffer trickle(bytes, 1 + data[0] / 5 % 7);
    if (!sameEntries(reader(&trickle), entries))
        __builtin_trap();
    switch (data[0] % 5) {
    case 1:
        AssetIO::logEntriesFromSubtitleBody(AssetIO::logEntriesToAvidSubtitle(entries));
        break;
    case 4: {
        const QList<Kelm::LogEntryData> back =
            AssetIO::markerListFromAvidMarkers(AssetIO::markerListToAvidMarkers(entries, AssetIO::ExportOptions()));
        if (back.size() != entries.size())
            __builtin_trap();
        break;
    }
    default:
        break;
    }
    for (const Kelm::LogEntryData &entry : entries) {
        if (entry.rating() < 1 || entry.rating() > 5)
            __builtin_trap();
    }
    return 0;
}
