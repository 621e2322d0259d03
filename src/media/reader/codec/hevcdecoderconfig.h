#pragma once

#include <QString>

namespace Media {

//! The HEVC decoder's configuration, read from the settings group "hevc"
//! when a decoder is initialised. Out-of-range values are warned about and
//! passed on as read.
struct HevcDecoderConfig
{
    quint32 parseOptions = 16;
    qint32 smp = -1;
    qint32 hwAccelerationMode = 0;
    qint32 deinterlacingMode = 0;
    QString hwAcceleration;
    qint32 hwAdapter = -1;
    quint8 previewMode = 0;
    qint64 nodeset = -1;
    qint32 cpuNum = 0;
    qint32 skip = 0;
    quint32 maxTemporalLayer = 6;
    quint8 videoFullRangeMode = 3;
    quint32 fourcc = 0;
    qint32 outputColorimetryValue = -1;
    bool useCallbacks = false;
    bool asyncInputOutput = false;
    bool quiet = true;
    bool progress = false;
    bool verbose = false;
    bool printSeiTypes = false;
    bool parseFrames = true;
    bool copyback = false;
    bool convert = false;
    bool useNativeFrameSize = false;
    bool debugProfile = false;
    bool md5Frame = false;

    //! Reads the settings and derives the rest; true.
    bool initialize();
    //! Registers the group's keys with their defaults (once per process).
    static void registerSettings();
};

} // namespace Media
