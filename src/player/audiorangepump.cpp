/*
 * Feeds the player's queue from a sound stream and turns the player's count of played sample sets
 * into a position. Each pump() call goes through one of three stages: the first fill, topping up
 * while the stream still has sound, and playing out what is queued. m_reading and m_playing select
 * the stage; both false means the end.
 */
#include "player/audiorangepump.h"

#include "media/ownedaudio.h"
#include "media/reader/reader.h"
#include "media/reader/uncompressedaudiostream.h"
#include "player/audioplayer.h"

AudioRangePump::AudioRangePump(AudioPlayer *player, Media::Reader *reader, qint64 start)
    : m_player(player), m_reader(reader), m_start(start), m_position(start)
{
}

AudioRangePump::~AudioRangePump()
{
    if (m_playing)
        m_player->stop();
}

bool AudioRangePump::readChunk()
{
    Media::UncompressedAudioStream *stream = m_reader ? m_reader->audioOutputStream() : nullptr;
    if (!stream)
        return false;
    const qint64 length = stream->duration().value_or(0);
    // No position is handed to the stream, so it must already stand at m_start when the first
    // chunk is read.
    const qint64 remaining = length - (m_start + m_pushed);
    if (remaining < 1)
        return false;
    const Media::InterleavedAudio read = stream->getAudio(int(qMin<qint64>(remaining, ChunkSize)));
    if (read.isNull() || read.sampleCount() <= 0 || read.data().isNull())
        return false;
    // Gains are applied to a copy: the stream may hand out a buffer of its own.
    Media::OwnedInterleavedAudio owned(read);
    Media::InterleavedAudio audio = owned.toInterleavedAudio();
    m_levels = audio.peakLevels();
    audio.applyGains(m_gains);
    m_player->push(audio);
    m_pushed += audio.sampleCount();
    return true;
}

void AudioRangePump::pump()
{
    if (m_reading && !m_playing) {
        // The first fill: the player starts once the queue is full or the
        // stream has nothing more.
        for (;;) {
            // Stops after 13 chunks of 1000: 12000 is not yet above ReadAhead, 13000 is.
            if (m_pushed > ReadAhead)
                break;
            if (!readChunk()) {
                m_reading = false;
                break;
            }
        }
        m_player->play();
        m_playing = true;
        return;
    }
    if (m_reading && m_playing) {
        for (;;) {
            // With 13000 pushed, nothing more is read until 1000 have been played.
            const qint64 played = m_player->sampleSetsPlayed();
            if (m_pushed - played > ReadAhead) {
                m_position = played + m_start;
                return;
            }
            if (!readChunk()) {
                m_reading = false;
                m_position = played + m_start;
                return;
            }
        }
    }
    if (m_playing) {
        const qint64 played = m_player->sampleSetsPlayed();
        if (played < m_pushed) {
            m_position = played + m_start;
        } else {
            // An empty sound ends here on the second call, with 0 played and 0 pushed.
            m_position = m_player->stop() + m_start;
            m_playing = false;
        }
    }
}

void AudioRangePump::stop()
{
    m_position = m_player->stop() + m_start;
    m_reading = false;
    m_playing = false;
}
