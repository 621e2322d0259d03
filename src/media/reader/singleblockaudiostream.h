#pragma once

#include "media/reader/audiostream.h"

#include <QByteArray>

class QIODevice;

namespace Media {

//! The samples of one contiguous block of a file, read strictly forward in
//! pieces of at most 10000 sample sets.
class SingleBlockAudioStream : public AudioStream
{
public:
    static constexpr int PieceSampleSets = 10000;

    //! The device stays the caller's; it is positioned at dataOffset here.
    SingleBlockAudioStream(const AudioEncoding &encoding, int sampleRate, int channelCount, qint64 sampleSetCount,
                           QIODevice *device, qint64 dataOffset);

    //! Random access is not offered.
    Mem::Section getPacketByIndex(int index) override;
    //! The unconsumed bytes, reading the next piece when none are left; null
    //! at the end, after a failed seek and when a read came up short (the
    //! bytes that did arrive follow at the next call, then the stream ends).
    Mem::Section getData() override;
    void consume(int bytes) override;
    AudioEncoding encoding() const override { return m_encoding; }
    int channelCount() const override { return m_channelCount; }
    int sampleRate() const override { return m_sampleRate; }
    std::optional<qint64> duration() const override { return m_sampleSetCount; }

    //! Sample sets read so far; -1 when the device could not be positioned.
    qint64 position() const { return m_position; }
    int sampleSetBytes() const;

private:
    void setCurrent();

    AudioEncoding m_encoding;
    qint32 m_sampleRate;
    qint32 m_channelCount;
    qint64 m_sampleSetCount;
    QIODevice *m_device;
    qint64 m_dataOffset;
    qint64 m_position = -1;
    QByteArray m_buffer;
    int m_consumed = 0;
    // Wraps m_buffer's bytes for the views handed out.
    Mem::BlockPtr m_block;
    bool m_ended = false;
};

} // namespace Media
