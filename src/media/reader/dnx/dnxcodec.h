#pragma once

#include "media/encoding.h"

#include <QString>

namespace Media {

//! What every DNx decoder shares: the process-wide acquisition of the DNx
//! library under a lock with a use count, error texts, the thread count
//! setting ("avid-dnxhd/thread-count", 4 by default) and the tables between
//! the system's DNxHD/DNxHR encodings, the DNx types 1 to 19 (15 to 19 are
//! DNxHR) and the library's compression ids.
class DnxCodec
{
public:
    static void init();
    static void release();
    static QString errorString(int code);
    static int threadCount();
    static void registerSettings();

    //! The compression id of a type; 1235 (with a warning) for an unknown one.
    static int profileFromType(int type);
    static bool isDnxHr(int type) { return type >= 15 && type <= 19; }
    //! DNxHD encodings by id and geometry, DNxHR ones by id; 0 for any other.
    static int typeFromEncoding(const Encoding &encoding);
    //! The encoding a frame's compression id and bit depth name; null when unknown.
    static Encoding encodingForCompressionId(int compressionId, int bitDepth);

    //! For tests: acquisitions now held, and whether the library is initialised.
    static quint32 useCount();
    static bool libraryInitialised();
};

} // namespace Media
