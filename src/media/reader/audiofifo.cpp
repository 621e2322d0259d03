/*
 * Keeps decoded audio as a queue of owned blocks and cuts it to whatever length a caller asks for.
 * The running sample count must equal the sum of the blocks' counts, so whatever adds or removes a
 * block adjusts it too.
 */
#include "media/reader/audiofifo.h"

#include <QDebug>

void AudioFifo::push(const Media::InterleavedAudio &audio)
{
    // Runs before the empty check, so even a block without samples sets the format.
    if (m_spec.isNull())
        m_spec = audio.spec();
    if (audio.sampleCount() <= 0)
        return;
    m_blocks.emplace_back(audio);
    m_sampleCount += audio.sampleCount();
}

Media::OwnedInterleavedAudio AudioFifo::takeFront()
{
    Media::OwnedInterleavedAudio front = m_blocks.front();
    m_blocks.pop_front();
    m_sampleCount -= front.toInterleavedAudio().sampleCount();
    return front;
}

void AudioFifo::takeSamples(Media::InterleavedAudio &out)
{
    if (out.sampleCount() > m_sampleCount) {
        qWarning() << "AudioFifo::takeSamples: not enough samples";
        out = out.left(m_sampleCount);
    }
    Media::InterleavedAudio rest = out;
    while (rest.sampleCount() > 0 && !m_blocks.empty()) {
        const Media::OwnedInterleavedAudio block = takeFront();
        const Media::InterleavedAudio front = block.toInterleavedAudio();
        const int k = qMin(rest.sampleCount(), front.sampleCount());
        Media::InterleavedAudio target = rest.left(k);
        target.copyFrom(front.left(k));
        // takeFront has subtracted the whole block, so the unused tail is counted again: with two
        // blocks of 1024, a request for 1500 takes 1024 and then 476, and puts 548 back.
        if (front.sampleCount() > k) {
            m_blocks.emplace_front(front.toEndFrom(k));
            m_sampleCount += front.sampleCount() - k;
        }
        rest = rest.toEndFrom(k);
    }
}

void AudioFifo::clear()
{
    m_blocks.clear();
    m_sampleCount = 0;
}
