/*
 * Registers the one audio system in a process-wide atomic pointer, which the constructor sets and
 * instance() reads, ending the program when it is null. The player at the end accepts sound and
 * drops it; its clock stays at 0.
 */
#include "player/audiosystem.h"

#include "player/audioplayer.h"
#include "player/universalaudioplayer.h"

#include <QtGlobal>

#include <atomic>

namespace {

std::atomic<AudioSystem *> currentSystem{nullptr};

} // namespace

AudioSystem::AudioSystem()
{
    currentSystem = this;
}

AudioSystem::~AudioSystem()
{
    AudioSystem *self = this;
    // Clears the pointer if it still names this object; a system created later stays registered.
    currentSystem.compare_exchange_strong(self, nullptr);
}

AudioPlayer *AudioSystem::createUniversalPlayer()
{
    return new UniversalAudioPlayer;
}

AudioSystem *AudioSystem::instance()
{
    AudioSystem *system = currentSystem;
    if (!system)
        qFatal("AudioSystem: no instance");
    return system;
}

bool AudioSystem::exists()
{
    return currentSystem != nullptr;
}

AudioPlayer::~AudioPlayer() = default;

bool NullAudioPlayer::init()
{
    return true;
}

void NullAudioPlayer::push(Media::InterleavedAudio) {}

void NullAudioPlayer::play() {}

qint64 NullAudioPlayer::stop()
{
    return 0;
}

void NullAudioPlayer::blockingPlayToFinishThenStop() {}

qint64 NullAudioPlayer::sampleSetsPlayed()
{
    return 0;
}

void NullAudioPlayer::setAutoPlayAfter(quint32) {}
