// Reads arbitrary bytes as the clip descriptions a user imports: KELM XML
// assets, CatDV, EVS, Final Cut Pro 7 and Sports Code XML. The first byte picks the reader.
// fuzz-sources: assetio/assetxml.cpp assetio/clipimport.cpp assetio/logentryimport.cpp assetio/markerimport.cpp assetio/logentryexport.cpp assetio/colournames.cpp assetio/timecodetext.cpp assetio/kelmxml.cpp assetio/thumbnailurl.cpp assetio/sportscode.cpp assetio/fcpclipdata.cpp
#include "assetio/assetxml.h"
#include "assetio/clipimport.h"
#include "assetio/sportscode.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), int(size - 1));
    switch (data[0] % 5) {
    case 0: {
        const QList<AssetIO::ClipLogData> clips = AssetIO::clipsFromXMLData(bytes);
        AssetIO::imagesFromXMLData(bytes);
        AssetIO::filesFromXMLData(bytes);
        // What was read writes and reads back to as many clips.
        if (AssetIO::clipsFromXMLData(AssetIO::assetsToXML(clips, {}, {}, AssetIO::ExportOptions())).size()
            != clips.size())
            __builtin_trap();
        break;
    }
    case 1:
        AssetIO::catDVClipsFromXMLData(bytes);
        break;
    case 2:
        AssetIO::evsClipFromXMLData(bytes);
        AssetIO::xmlHasElement(bytes, QStringLiteral("XT_ClipName"));
        // The one-pass scan of the importer choice finds what the look for
        // one element finds. Each look reads the whole input: a few names
        // keep a wide input's check as cheap as its read.
        for (const QString &name : AssetIO::xmlElementNames(bytes).mid(0, 16)) {
            if (!AssetIO::xmlHasElement(bytes, name))
                __builtin_trap();
        }
        break;
    case 3:
        AssetIO::logEntriesFromSportsCodeInstances(AssetIO::sportsCodeInstancesFromXML(bytes),
                                                   Media::FrameRate(25, 1, false));
        break;
    default:
        for (const AssetIO::FCPClipData &clip : AssetIO::fcpClipsFromXMLData(bytes))
            AssetIO::clipLogDataFromFCPClip(clip);
        break;
    }
    return 0;
}
