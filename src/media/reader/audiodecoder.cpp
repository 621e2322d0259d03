/*
 * Supplies the default behaviour that audio decoders inherit, and the view trimming their read
 * methods share. A decoder with no setup data, settings or held-back sound can leave these
 * defaults as they are.
 */
#include "media/reader/audiodecoder.h"

#include <QDebug>

namespace Media {

AudioDecoder::AudioDecoder(int sampleRate, int channelCount)
    : m_sampleRate(sampleRate)
    , m_channelCount(channelCount)
{
}

AudioDecoder::~AudioDecoder() = default;

int AudioDecoder::initialize()
{
    // Derived decoders may refuse packets until this flag is set.
    m_initialized = true;
    return Ready;
}

int AudioDecoder::initializeWithData(const Mem::Section &, int &byteCount)
{
    qWarning() << "AudioDecoder::initializeWithData not implemented";
    // Reports that no byte of the packet was taken.
    byteCount = 0;
    return Failed;
}

void AudioDecoder::reset()
{
}

void AudioDecoder::endOfData() {}

void AudioDecoder::setConfig(const QVariant &)
{
    qWarning() << "AudioDecoder::setConfig() not implemented";
}

AudioSpec AudioDecoder::spec() const
{
    return AudioSpec(AudioPacking::pcm16le, m_sampleRate, m_channelCount);
}

// With 500 sets ready and 800 requested, both views shrink to 500. The caller's own view objects
// are replaced, so it learns the real count from them. A request that can be met leaves both
// untouched.
void AudioDecoder::cutToReady(InterleavedAudio &decoded, InterleavedAudio *raw, const char *warning) const
{
    const int ready = samplesReady();
    if (decoded.sampleCount() <= ready)
        return;
    qWarning() << warning;
    decoded = decoded.left(ready);
    // The raw view may already be shorter than the ready count, so it is never asked for more than
    // it has.
    if (raw)
        *raw = raw->left(qMin(ready, raw->sampleCount()));
}

} // namespace Media
