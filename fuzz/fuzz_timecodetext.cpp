// Reads arbitrary text as an imported timecode and as a colour word, and puts
// the time on a target rate as the import filters do; then as the dates and
// sample values of field mappings, with the formats mapping files use, and
// as a path rule and a file name.
// fuzz-sources: assetio/timecodetext.cpp assetio/colournames.cpp assetio/importfilters.cpp assetio/samplevalues.cpp assetio/pathrules.cpp
#include "assetio/colournames.h"
#include "assetio/importfilters.h"
#include "assetio/pathrules.h"
#include "assetio/samplevalues.h"
#include "assetio/timecodetext.h"

#include <QtGlobal>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), int(size));
    const Media::Timecode time = AssetIO::timecodeFromString(text);
    for (const Media::FrameRate &rate : {Media::FrameRate(25, 1, false), Media::FrameRate(30000, 1001, true)}) {
        const Media::Timecode onTarget = AssetIO::timeOnTargetRate(time, rate);
        if (!time.isNull() && time.frameRate() != AssetIO::placeholderRate() && onTarget.frame() >= rate.nominalFps())
            __builtin_trap();
    }
    const QColor colour = AssetIO::markerColourFromName(text);
    if (colour.isValid() && AssetIO::markerColourName(colour).isEmpty())
        __builtin_trap();
    for (const char *format : {"dd/MM/YY", "dd/MM/UUUU", "yyyy-MM-dd hh:mm+-hh:mm", "yyyy-MM-ddThh:mmZ"}) {
        AssetIO::stringToDate(text, QLatin1String(format));
        AssetIO::stringToDateTime(text, QLatin1String(format));
        AssetIO::sampleTextType(text, QLatin1String(format));
    }
    AssetIO::pathRuleValue(text, QStringLiteral("Projects/Show/Day2/Cam A/A001.mov"));
    AssetIO::pathRuleValue(QStringLiteral("~/?/~"), text);
    AssetIO::fileNameParts(text);
    AssetIO::convertSampleText(text, qMetaTypeId<Media::FrameRate>(), QString());
    AssetIO::convertSampleText(text, qMetaTypeId<Media::Timecode>(), QString());
    return 0;
}
