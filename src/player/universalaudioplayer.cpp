/*
 * Forwards playback calls to an inner player that exists only from the first push on; until then
 * they do nothing or return 0. The auto-play setting is also kept here, so an inner player made
 * later gets it before its first audio.
 */
#include "player/universalaudioplayer.h"

#include "player/audiosystem.h"

UniversalAudioPlayer::UniversalAudioPlayer() = default;

UniversalAudioPlayer::~UniversalAudioPlayer() = default;

bool UniversalAudioPlayer::init()
{
    return true;
}

void UniversalAudioPlayer::push(Media::InterleavedAudio audio)
{
    if (!m_inner || audio.spec() != m_lastSpec) {
        m_lastSpec = audio.spec();
        // The new player is created before reset() deletes the old one, so both exist for a
        // moment.
        m_inner.reset(AudioSystem::instance()->createPlayer(m_lastSpec));
        if (m_autoPlay)
            m_inner->setAutoPlayAfter(m_autoPlayCount);
    }
    m_inner->push(audio);
}

void UniversalAudioPlayer::play()
{
    if (m_inner)
        m_inner->play();
}

qint64 UniversalAudioPlayer::stop()
{
    return m_inner ? m_inner->stop() : 0;
}

void UniversalAudioPlayer::blockingPlayToFinishThenStop()
{
    if (m_inner)
        m_inner->blockingPlayToFinishThenStop();
}

qint64 UniversalAudioPlayer::sampleSetsPlayed()
{
    return m_inner ? m_inner->sampleSetsPlayed() : 0;
}

void UniversalAudioPlayer::setAutoPlayAfter(quint32 count)
{
    m_autoPlay = true;
    m_autoPlayCount = count;
    if (m_inner)
        m_inner->setAutoPlayAfter(count);
}
