#pragma once

#include "player/audiosystem.h"

struct ALCdevice_struct;
struct ALCcontext_struct;

//! The audio system over OpenAL: the default device, opened once, with one
//! context made current for the whole process.
class OpenAlSystem : public AudioSystem
{
public:
    OpenAlSystem();
    ~OpenAlSystem() override;

    AudioPlayer *createPlayer(Media::AudioSpec spec) override;
    bool hasDevice() const { return m_device != nullptr; }

private:
    ALCdevice_struct *m_device = nullptr;
    ALCcontext_struct *m_context = nullptr;
};
