#pragma once

#include "media/audiospec.h"

class AudioPlayer;

//! The process-wide audio system. Start-up creates exactly one; everyone
//! else reaches it through instance() and asks it for players.
class AudioSystem
{
public:
    AudioSystem();
    virtual ~AudioSystem();
    AudioSystem(const AudioSystem &) = delete;
    AudioSystem &operator=(const AudioSystem &) = delete;

    //! Never null: a player that discards the sound when the device cannot
    //! take the format. The caller owns it.
    virtual AudioPlayer *createPlayer(Media::AudioSpec spec) = 0;
    //! A player that follows whatever format is pushed. The caller owns it.
    virtual AudioPlayer *createUniversalPlayer();

    //! Fatal when no system exists.
    static AudioSystem *instance();
    static bool exists();
};
