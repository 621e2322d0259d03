#pragma once

#include "media/audio.h"

//! One output player: 16-bit little-endian samples are pushed in, queued on
//! the device and played; the sample sets already played are its clock.
//! A player is used by one thread at a time.
class AudioPlayer
{
public:
    virtual ~AudioPlayer();
    virtual bool init() = 0;
    virtual void push(Media::InterleavedAudio audio) = 0;
    virtual void play() = 0;
    //! Discards what is queued; returns the sample sets counted as played
    //! since the last stop (everything pushed, when it was playing).
    virtual qint64 stop() = 0;
    virtual void blockingPlayToFinishThenStop() = 0;
    virtual qint64 sampleSetsPlayed() = 0;
    //! Output starts by itself when the push counter reaches count.
    virtual void setAutoPlayAfter(quint32 count) = 0;
};

//! Discards everything: the player of a format the device cannot take.
class NullAudioPlayer : public AudioPlayer
{
public:
    bool init() override;
    void push(Media::InterleavedAudio audio) override;
    void play() override;
    qint64 stop() override;
    void blockingPlayToFinishThenStop() override;
    qint64 sampleSetsPlayed() override;
    void setAutoPlayAfter(quint32 count) override;
};
