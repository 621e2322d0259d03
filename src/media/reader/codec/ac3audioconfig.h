#pragma once

#include <QVariantMap>

namespace Media {

//! The AC-3 decoder's settings as the program configures them: read from
//! the settings group "dolby", then overridden by a decoder's configuration
//! map. Values are kept whole; the decoder checks their ranges before they
//! reach the codec. The three output fields are configurable but not used.
class Ac3AudioConfig
{
public:
    virtual ~Ac3AudioConfig();

    //! The values of the "dolby/..." settings, each field's default where unset.
    static Ac3AudioConfig fromSettings();
    //! Registers the ten "dolby/..." keys (once per process).
    static void registerSettings();
    //! Takes the map's keys ("output_num_channels", "compression_mode", ...)
    //! over the fields; absent keys leave them.
    void apply(const QVariantMap &map);

    qint32 outputWordSize = 0;
    qint32 outputMode = 0;
    qint32 outputLfe = -1;
    qint32 outputNumChannels = 0;
    qint32 stereoOutputMode = 0;
    qint32 compressionMode = -1;
    qint32 dynamicRangeScaleLow = -1;
    qint32 dynamicRangeScaleHigh = -1;
    bool errorConcealFlag = true;
    qint32 errorConcealBlockRepeats = -1;
};

} // namespace Media
