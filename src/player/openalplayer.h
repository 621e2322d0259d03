/*
 * Declares an audio output that is built from a Media::AudioSpec and driven through the
 * AudioPlayer interface. Construction and set-up are separate steps: init() reports failure
 * through its result, and OpenAlSystem::createPlayer() deletes a player whose init() returned
 * false. The inline accessors read plain members without a lock.
 */
#pragma once

#include "player/audioplayer.h"

#include <QLoggingCategory>

#include <map>
#include <vector>

Q_DECLARE_LOGGING_CATEGORY(lcOpenAlPlayer)

//! The real output over OpenAL: one source per channel pair (the last alone
//! when the count is odd), buffers recycled through a pool made once.
class OpenAlPlayer : public AudioPlayer
{
public:
    explicit OpenAlPlayer(const Media::AudioSpec &spec);
    ~OpenAlPlayer() override;

    bool init() override;
    void push(Media::InterleavedAudio audio) override;
    void play() override;
    qint64 stop() override;
    void blockingPlayToFinishThenStop() override;
    qint64 sampleSetsPlayed() override;
    void setAutoPlayAfter(quint32 count) override;

    int sourceCount() const { return int(m_sources.size()); }
    int freeBufferCount() const { return int(m_freeBuffers.size()); }
    bool isPlaying() const { return m_playing; }

private:
    bool initBufferPool(int count);
    bool checkError(const char *call) const;
    bool getBuffer(unsigned &buffer);
    void pushToOneSource(int index, const Media::InterleavedAudio &audio);
    void cleanFinishedBuffersForSource(unsigned source);
    void cleanFinishedBuffers();
    int firstSourceState();
    void playSources();
    void stopSources();

    Media::AudioSpec m_spec;
    // OpenAL names its sources and buffers by unsigned integers, so the containers here hold
    // handles: erasing an entry does not free the OpenAL object behind it.
    std::vector<unsigned> m_sources;
    bool m_autoPlay = false;
    quint32 m_autoPlayCount = 0;
    bool m_playing = false;
    quint32 m_pushCount = 0;
    qint64 m_samplesPlayed = 0;
    std::map<unsigned, qint64> m_buffersAndSampleCounts;
    std::vector<unsigned> m_freeBuffers;
};
