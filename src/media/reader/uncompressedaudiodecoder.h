#pragma once

#include "media/reader/audiodecoder.h"

#include <QByteArray>

namespace Media {

//! Base of the decoders of plain samples: buffers whole packets and hands
//! out sample sets of channelCount x bytesPerSample bytes.
class UncompressedAudioDecoder : public AudioDecoder
{
public:
    UncompressedAudioDecoder(int sampleRate, int channelCount, int bytesPerSample);

    //! 0 before initialize; else the whole packet (warned when it is no whole
    //! number of sample sets).
    int addData(const Mem::Section &packet) override;
    int samplesReady() const override;
    void reset() override;

    int bytesPerSample() const { return m_bytesPerSample; }
    int sampleSetBytes() const { return m_channelCount * m_bytesPerSample; }

protected:
    //! The buffered bytes not yet read.
    const uchar *pending() const { return reinterpret_cast<const uchar *>(m_buffer.constData()) + m_readOffset; }
    int pendingBytes() const { return m_buffer.size() - m_readOffset; }
    //! Drops the first bytes of what is pending.
    void drop(int bytes);

    qint32 m_bytesPerSample;

private:
    QByteArray m_buffer;
    int m_readOffset = 0;
};

} // namespace Media
