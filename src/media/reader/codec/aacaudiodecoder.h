#pragma once

#include "media/reader/codec/codecaudiodecoder.h"

#include <QByteArray>

namespace Media {

//! AAC, in ADTS frames or as raw frames. Raw frames are described by the
//! AudioSpecificConfig the container stores, when it has one, else by the
//! rate and channel count as low-complexity AAC.
class AacAudioDecoder : public CodecAudioDecoder
{
public:
    AacAudioDecoder(int sampleRate, int channelCount, const QByteArray &specificConfig = QByteArray());

protected:
    std::unique_ptr<AudioCodecStream> openStream() override;
    bool parseHeaderFirst() const override { return false; }
    quint32 parseInit(AudioCodecStream &stream) override;
    quint32 initFrameParser(AudioCodecStream &stream) override;

private:
    QByteArray m_specificConfig;
};

} // namespace Media
