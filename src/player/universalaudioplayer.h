#pragma once

#include "player/audioplayer.h"

#include <memory>

//! A front that makes the right inner player for the format that arrives
//! and replaces it (dropping what it had queued) when the format changes.
class UniversalAudioPlayer : public AudioPlayer
{
public:
    UniversalAudioPlayer();
    ~UniversalAudioPlayer() override;

    bool init() override;
    void push(Media::InterleavedAudio audio) override;
    void play() override;
    qint64 stop() override;
    void blockingPlayToFinishThenStop() override;
    qint64 sampleSetsPlayed() override;
    void setAutoPlayAfter(quint32 count) override;

    AudioPlayer *inner() const { return m_inner.get(); }

private:
    std::unique_ptr<AudioPlayer> m_inner;
    Media::AudioSpec m_lastSpec;
    bool m_autoPlay = false;
    quint32 m_autoPlayCount = 0;
};
