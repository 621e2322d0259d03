#pragma once

#include "media/audio.h"

namespace Media {

//! Holds the memory of an audio buffer; copies share it.
class OwnedAudio
{
public:
    OwnedAudio() = default;
    OwnedAudio(const AudioSpec &spec, int sampleCount);
    virtual ~OwnedAudio();

    virtual void allocate(int bytes);
    Mem::Section data() const;

protected:
    Mem::BlockPtr m_block;
};

class OwnedInterleavedAudio : public OwnedAudio
{
public:
    OwnedInterleavedAudio() = default;
    OwnedInterleavedAudio(const AudioSpec &spec, int sampleCount);
    //! A deep copy of the source's samples.
    explicit OwnedInterleavedAudio(const InterleavedAudio &source);

    void allocate(int bytes) override;
    InterleavedAudio toInterleavedAudio() const { return m_audio; }

private:
    InterleavedAudio m_audio;
};

} // namespace Media
