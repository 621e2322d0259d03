// Reads arbitrary bytes as the program's log-entry and marker XML (both
// versions, both marker forms) and checks that what the writer writes of the
// result reads back to as many entries.
// fuzz-sources: assetio/logentryimport.cpp assetio/markerimport.cpp assetio/colournames.cpp assetio/timecodetext.cpp assetio/kelmxml.cpp assetio/logentryexport.cpp assetio/thumbnailurl.cpp
#include "assetio/logentryexport.h"
#include "assetio/markerimport.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const QList<Kelm::LogEntryData> entries = AssetIO::logEntriesFromXMLData(bytes);
    const QList<Kelm::LogEntryData> back =
        AssetIO::logEntriesFromXMLData(AssetIO::logEntriesToXML(entries, AssetIO::ExportOptions()));
    if (back.size() != entries.size())
        __builtin_trap();
    return 0;
}
