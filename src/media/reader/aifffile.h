#pragma once

#include "media/reader/aiffcommon.h"
#include "media/reader/byterange.h"

#include <memory>

class QIODevice;

namespace Aiff {

//! An AIFF or AIFF-C file: its "COMM" description and where its "SSND"
//! samples lie.
class File
{
public:
    explicit File(QIODevice *device);
    virtual ~File();
    File(const File &) = delete;
    File &operator=(const File &) = delete;

    //! Walks the chunks and checks that the sound data holds every sample frame.
    bool read();

    int bitsPerSample() const { return m_common ? m_common->bitsPerSample() : -1; }
    int sampleRate() const { return m_common ? m_common->sampleRate() : -1; }
    int channelCount() const { return m_common ? m_common->channelCount() : 0; }
    qint64 sampleFrames() const { return m_common ? m_common->sampleFrames() : 0; }
    int compression() const { return m_common ? m_common->compression() : 0; }
    qint64 soundOffset() const { return m_sound ? m_sound->offset() : 0; }
    qint64 soundLength() const { return m_sound ? m_sound->length() : 0; }

    //! Bytes of one sample of a compression code at a bit depth; 0 when unknown.
    static int bytesPerSample(int compression, int bits);

private:
    static Media::ByteRange soundData(Binary::Reader data);

    Binary::Reader m_reader;
    std::unique_ptr<Common> m_common;
    std::unique_ptr<Media::ByteRange> m_sound;
};

} // namespace Aiff
