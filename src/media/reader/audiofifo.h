#pragma once

#include "media/audio.h"
#include "media/ownedaudio.h"

#include <deque>

//! Decoded audio blocks in arrival order, handed out by sample sets. The
//! compressed-audio decoders push one block per decoded frame (the codec
//! chooses its size) and their callers take any number of sample sets: a
//! request that ends inside a block splits it and keeps the rest in front.
class AudioFifo
{
public:
    //! A FIFO whose format is taken from the first block pushed.
    AudioFifo() = default;
    explicit AudioFifo(const Media::AudioSpec &spec) : m_spec(spec) {}

    //! Appends a copy of the samples (the caller may reuse its buffer at once).
    //! The first push sets the format of a FIFO made without one; blocks of
    //! another format are held as they are.
    void push(const Media::InterleavedAudio &audio);
    //! Fills `out` from the oldest samples. Asking for more than is held cuts
    //! `out` to what is held, with a warning.
    void takeSamples(Media::InterleavedAudio &out);
    //! Removes and returns the oldest block; the FIFO must not be empty.
    Media::OwnedInterleavedAudio takeFront();
    void clear();

    const Media::AudioSpec &spec() const { return m_spec; }
    //! Sample sets held.
    int sampleCount() const { return m_sampleCount; }
    int blockCount() const { return int(m_blocks.size()); }

private:
    Media::AudioSpec m_spec;
    std::deque<Media::OwnedInterleavedAudio> m_blocks;
    qint32 m_sampleCount = 0;
};
