#pragma once

#include "media/reader/audiodecoder.h"

#include <QVariantMap>

#include <memory>
#include <vector>

namespace Media {

class Ac3AudioDecoder;

//! The decoder of AC-3 ("ac3") and E-AC-3 ("eac3")
//! streams: one Ac3AudioDecoder for the decoded 16-bit output and, when the
//! configuration asks for raw output in another integer format
//! ("produce_raw_decoded_audio", "output_sample_size", "byte_order"), a
//! second one on the same packets for that. Disagreements between the two
//! are logged; the last one's answer counts.
class Ac3Eac3AudioDecoder : public AudioDecoder
{
public:
    Ac3Eac3AudioDecoder(int sampleRate, int channelCount, const QVariant &config);
    ~Ac3Eac3AudioDecoder() override;

    //! Makes the inner decoders: NeedsData, or Failed when one fails.
    int initialize() override;
    int initializeWithData(const Mem::Section &packet, int &byteCount) override;
    void reset() override;
    //! Takes effect at the next initialize.
    void setConfig(const QVariant &config) override;
    AudioSpec spec() const override;
    AudioSpec rawDecodedSpec() const override;
    int addData(const Mem::Section &packet) override;
    int samplesReady() const override;
    void read(InterleavedAudio &decoded, InterleavedAudio *raw) override;

    int decoderCount() const { return int(m_decoders.size()); }

protected:
    //! The inner decoder for one format and configuration.
    virtual std::unique_ptr<Ac3AudioDecoder> makeDecoder(const AudioSpec &spec, const QVariantMap &config);

private:
    QVariantMap m_config;
    std::vector<std::unique_ptr<Ac3AudioDecoder>> m_decoders;
};

} // namespace Media
