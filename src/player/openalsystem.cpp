/*
 * Opens the default OpenAL device with one context and makes players on it. A failure in the
 * constructor only leaves the later members null, and createPlayer() then still returns an object,
 * falling back to a NullAudioPlayer when init() fails.
 */
#include "player/openalsystem.h"

#include "player/openalplayer.h"

#include <AL/alc.h>

#include <QDebug>

OpenAlSystem::OpenAlSystem()
{
    m_device = alcOpenDevice(nullptr);
    if (!m_device) {
        qWarning() << "OpenAlSystem: failed to open device";
        return;
    }
    m_context = alcCreateContext(m_device, nullptr);
    if (!m_context) {
        qWarning() << "OpenAlSystem: failed to create a context";
        return;
    }
    alcMakeContextCurrent(m_context);
}

OpenAlSystem::~OpenAlSystem()
{
    if (m_context) {
        // A context cannot be destroyed while it is current, and the device can be closed only
        // once its contexts are gone, hence this order.
        alcMakeContextCurrent(nullptr);
        alcDestroyContext(m_context);
    }
    if (m_device)
        alcCloseDevice(m_device);
}

AudioPlayer *OpenAlSystem::createPlayer(Media::AudioSpec spec)
{
    auto *player = new OpenAlPlayer(spec);
    if (player->init())
        return player;
    delete player;
    auto *null = new NullAudioPlayer;
    null->init();
    return null;
}
