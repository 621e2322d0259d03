#pragma once

#include "media/reader/codec/demuxrecords.h"

#include <memory>

namespace Media {

class CodecCallbacks;

//! The codec layer's media-file probe over libavformat: reads the picture
//! size of the first video stream of a program or transport stream, and
//! when asked its field order and whether every picture is a random-access
//! point.
class ImportProbe
{
public:
    //! A zero-filled record for the client.
    static std::unique_ptr<ImportProbeRecord> create(CodecCallbacks *callbacks);
    //! Reads the file the record names through its functions; 0 on success.
    static int run(ImportProbeRecord &record);
};

} // namespace Media
