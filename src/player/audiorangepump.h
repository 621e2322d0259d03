#pragma once

#include "media/audiolevels.h"

#include <QtGlobal>

class AudioPlayer;

namespace Media {
class Reader;
}

//! Plays the sound of a reader from one position on: reads ahead in small
//! chunks, a bounded amount beyond what was heard, and follows the player's
//! clock. Lives on the audio pump's thread.
class AudioRangePump
{
public:
    //! Sample sets queued ahead of what was heard.
    static constexpr qint64 ReadAhead = 12000;
    //! Sample sets read at a time.
    static constexpr int ChunkSize = 1000;

    AudioRangePump(AudioPlayer *player, Media::Reader *reader, qint64 start);
    virtual ~AudioRangePump();
    AudioRangePump(const AudioRangePump &) = delete;
    AudioRangePump &operator=(const AudioRangePump &) = delete;

    void setGains(const Media::AudioLevels &gains) { m_gains = gains; }
    //! Tops the queue up and moves the position; called on every idle tick.
    void pump();
    void stop();

    qint64 position() const { return m_position; }
    qint64 pushed() const { return m_pushed; }
    //! Peak levels of the last chunk read, before the gains.
    Media::AudioLevels levels() const { return m_levels; }
    bool isReading() const { return m_reading; }
    bool isPlaying() const { return m_playing; }
    bool hasEnded() const { return !m_reading && !m_playing; }

private:
    bool readChunk();

    AudioPlayer *m_player;
    Media::Reader *m_reader;
    qint64 m_start;
    Media::AudioLevels m_gains;
    qint64 m_pushed = 0;
    bool m_reading = true;
    bool m_playing = false;
    qint64 m_position;
    Media::AudioLevels m_levels;
};
