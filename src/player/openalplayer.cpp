/*
 * Plays interleaved 16-bit audio through OpenAL by splitting its channels into pairs, one source
 * per pair. Buffer names are generated once, at construction, and then circulate: push() takes
 * them from the free list, fills and queues them, and later clean passes return the finished ones.
 * The map of queued buffers to sample counts turns those returns into the played total. Sources
 * appear with the first push and go when playback stops, while the pool lives until destruction.
 */
#include "player/openalplayer.h"

#include "media/ownedaudio.h"

#include <AL/al.h>

#include <QDebug>
#include <QThread>

Q_LOGGING_CATEGORY(lcOpenAlPlayer, "openAlPlayer", QtInfoMsg)

namespace {

// Pool sizes tried in turn, largest first, once the initial request has failed.
const int BufferLadder[] = {1024, 896, 768, 640, 512, 384, 256, 128, 16};

// Reading the error also resets it, so an older failure is not blamed on the next checked call.
void clearError()
{
    alGetError();
}

} // namespace

OpenAlPlayer::OpenAlPlayer(const Media::AudioSpec &spec) : m_spec(spec)
{
    qCInfo(lcOpenAlPlayer) << "CTOR" << spec;
    if (!initBufferPool(1024))
        qCWarning(lcOpenAlPlayer) << "initBufferPool failed";
}

OpenAlPlayer::~OpenAlPlayer()
{
    qCDebug(lcOpenAlPlayer) << "DTOR begins";
    // Sources go first: OpenAL refuses to delete a buffer that is still attached to one, and this
    // call also puts queued names back in the free list.
    if (!m_sources.empty())
        stopSources();
    qCInfo(lcOpenAlPlayer) << "deleteBuffers:" << m_freeBuffers.size() << "free buffers";
    if (!m_freeBuffers.empty()) {
        alDeleteBuffers(ALsizei(m_freeBuffers.size()), m_freeBuffers.data());
        checkError("alDeleteBuffers");
    }
    if (!m_buffersAndSampleCounts.empty())
        qCWarning(lcOpenAlPlayer) << "Buffer and sample counts array is not empty; warning!";
    qCInfo(lcOpenAlPlayer) << "DTOR";
}

// alGenBuffers grants all names or none, so a failed try leaves nothing to release before the next
// one.
bool OpenAlPlayer::initBufferPool(int count)
{
    clearError();
    m_freeBuffers.resize(size_t(count));
    alGenBuffers(count, m_freeBuffers.data());
    if (!checkError("alGenBuffers")) {
        qCInfo(lcOpenAlPlayer) << "initBufferPool: allocated " << count << " buffers";
        return true;
    }
    for (int attempt : BufferLadder) {
        qCWarning(lcOpenAlPlayer) << "initBufferPool: retry with" << attempt << " buffers";
        m_freeBuffers.assign(size_t(attempt), 0);
        alGenBuffers(attempt, m_freeBuffers.data());
        if (!checkError("alGenBuffers")) {
            qCInfo(lcOpenAlPlayer) << "initBufferPool: allocated " << attempt << " buffers";
            return true;
        }
    }
    qCWarning(lcOpenAlPlayer) << "initBufferPool: still failed, give up";
    // Names that were never generated are not handed to OpenAL later.
    m_freeBuffers.clear();
    return false;
}

bool OpenAlPlayer::checkError(const char *call) const
{
    const ALenum error = alGetError();
    if (error == AL_NO_ERROR)
        return false;
    qCWarning(lcOpenAlPlayer) << "error" << error << "in" << call;
    return true;
}

// Creates one source per channel pair, rounding up: 5 channels give (5 + 1) / 2 = 3 sources, two
// stereo and one mono.
bool OpenAlPlayer::init()
{
    // The buffers are declared to OpenAL as 16-bit samples; anything else
    // would be played as noise.
    if (m_spec.isNull() || m_spec.channelCount() < 1 || m_spec.sampleRate() < 1
        || m_spec.packing() != Media::AudioPacking::pcm16le)
        return false;
    clearError();
    const int count = (m_spec.channelCount() + 1) / 2;
    qCDebug(lcOpenAlPlayer) << "init:" << count << "sources";
    m_sources.assign(size_t(count), 0);
    alGenSources(count, m_sources.data());
    if (checkError("alGenSources")) {
        m_sources.clear();
        return false;
    }
    return true;
}

// Audio with a null spec passes the first check and still recycles finished buffers, but does not
// count towards auto-play.
void OpenAlPlayer::push(Media::InterleavedAudio audio)
{
    if (!audio.spec().isNull() && audio.spec() != m_spec) {
        qCWarning(lcOpenAlPlayer) << "push: can't accept audio" << audio.spec();
        return;
    }
    if (m_sources.empty())
        init();
    cleanFinishedBuffers();
    if (audio.spec().isNull() || audio.data().isNull() || audio.sampleCount() < 1)
        return;
    for (int i = 0; i < int(m_sources.size()); ++i)
        pushToOneSource(i, audio);
    ++m_pushCount;
    // Equality makes this a single trigger: with a count of 3 the third push starts playback and
    // later ones skip it, until stop() resets the counter.
    if (m_autoPlay && m_pushCount == m_autoPlayCount) {
        if (!m_playing)
            qCDebug(lcOpenAlPlayer) << "push: turns on user playing";
        m_playing = true;
    }
    if (m_playing)
        playSources();
}

void OpenAlPlayer::pushToOneSource(int index, const Media::InterleavedAudio &audio)
{
    clearError();
    unsigned buffer = 0;
    if (!getBuffer(buffer)) {
        qCWarning(lcOpenAlPlayer) << "pushToOneSource: failed to get buffer for source#" << index
                                  << "; dropping samples";
        return;
    }
    const int first = 2 * index;
    // Only the last source of an odd layout is mono: with 3 channels, source 1 has first = 2, and
    // 2 + 1 equals the channel count, so there is no partner to copy.
    const bool stereo = first + 1 != audio.channelCount();
    const int channels = stereo ? 2 : 1;
    Media::OwnedInterleavedAudio owned(m_spec.withChannelCount(channels), audio.sampleCount());
    Media::InterleavedAudio pair = owned.toInterleavedAudio();
    pair.copyChannel(0, audio, first);
    if (stereo)
        pair.copyChannel(1, audio, first + 1);
    const ALenum format = stereo ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
    // OpenAL copies the samples during this call, so the local pair need not outlive the method.
    alBufferData(buffer, format, pair.data().constData(), ALsizei(pair.data().size()), m_spec.sampleRate());
    if (checkError("alBufferData"))
        return;
    alSourceQueueBuffers(m_sources[size_t(index)], 1, &buffer);
    if (checkError("alSourceQueueBuffers"))
        return;
    // Recorded only once queued, so the later clean pass can tell how many sample sets the
    // finished buffer held.
    m_buffersAndSampleCounts[buffer] = audio.sampleCount();
    qCDebug(lcOpenAlPlayer) << "pushToOneSource: buffersAndSampleCounts: size" << m_buffersAndSampleCounts.size();
}

bool OpenAlPlayer::getBuffer(unsigned &buffer)
{
    if (m_freeBuffers.empty()) {
        qCWarning(lcOpenAlPlayer) << "getBuffer: no buffers available";
        return false;
    }
    buffer = m_freeBuffers.back();
    m_freeBuffers.pop_back();
    if (m_freeBuffers.size() >= 20)
        qCDebug(lcOpenAlPlayer) << "getBuffer:" << m_freeBuffers.size() << "free buffers";
    else
        qCWarning(lcOpenAlPlayer) << "getBuffer:" << m_freeBuffers.size() << "free buffers";
    return true;
}

// Asks for the processed count first, because OpenAL rejects a request to unqueue more buffers
// than a source has finished.
void OpenAlPlayer::cleanFinishedBuffersForSource(unsigned source)
{
    ALint processed = 0;
    alGetSourcei(source, AL_BUFFERS_PROCESSED, &processed);
    if (checkError("alGetSourcei"))
        return;
    if (processed < 1) {
        qCDebug(lcOpenAlPlayer) << "cleanFinishedBuffersForSource: no buffers finished";
        return;
    }
    qCDebug(lcOpenAlPlayer) << "cleanFinishedBuffersForSource:" << processed << "buffers";
    std::vector<unsigned> names(size_t(processed), 0);
    alSourceUnqueueBuffers(source, processed, names.data());
    if (checkError("alSourceUnqueueBuffers"))
        return;
    qCDebug(lcOpenAlPlayer) << "releaseBuffers: num buffers =" << processed;
    const bool first = !m_sources.empty() && source == m_sources.front();
    for (unsigned name : names) {
        qCDebug(lcOpenAlPlayer) << "releaseBuffers:" << name;
        m_freeBuffers.push_back(name);
        const auto it = m_buffersAndSampleCounts.find(name);
        if (it != m_buffersAndSampleCounts.end()) {
            // Every push puts the same sample sets on each source, so the
            // first source stands for all of them.
            if (first)
                m_samplesPlayed += it->second;
            m_buffersAndSampleCounts.erase(it);
        }
    }
}

void OpenAlPlayer::cleanFinishedBuffers()
{
    for (unsigned source : m_sources)
        cleanFinishedBuffersForSource(source);
}

// Neither 0 (no sources) nor -1 (failed query) equals AL_PLAYING, so callers treat both as not
// playing.
int OpenAlPlayer::firstSourceState()
{
    if (m_sources.empty())
        return 0;
    ALint state = 0;
    alGetSourcei(m_sources.front(), AL_SOURCE_STATE, &state);
    if (checkError("alGetSourcei"))
        return -1;
    return state;
}

void OpenAlPlayer::playSources()
{
    qCDebug(lcOpenAlPlayer) << "playSources";
    // The first source stands for all, as they are started and stopped together. The check matters
    // because playing a source that already plays would restart it from the head of its queue.
    if (m_sources.empty() || firstSourceState() == AL_PLAYING)
        return;
    // Restarts sources that ran dry: OpenAL stops a source whose queue ends.
    alSourcePlayv(ALsizei(m_sources.size()), m_sources.data());
    checkError("alSourcePlayv");
}

void OpenAlPlayer::play()
{
    qCDebug(lcOpenAlPlayer) << "play";
    m_playing = true;
    playSources();
}

void OpenAlPlayer::stopSources()
{
    qCInfo(lcOpenAlPlayer) << "stopSources:" << m_freeBuffers.size() << "free buffers";
    cleanFinishedBuffers();
    const int state = firstSourceState();
    if (state == AL_PLAYING) {
        alSourceStopv(ALsizei(m_sources.size()), m_sources.data());
        if (checkError("alSourceStopv"))
            return;
        qCInfo(lcOpenAlPlayer) << "stopSources: after stopv " << m_freeBuffers.size() << "free buffers";
        // Stopping marks all queued buffers as processed, so this second pass can unqueue them;
        // the first source's counts go into m_samplesPlayed as well.
        cleanFinishedBuffers();
        qCInfo(lcOpenAlPlayer) << "stopSources: after 2nd clean " << m_freeBuffers.size() << "free buffers";
    }
    // Deleting a source unqueues whatever it still holds: those buffers go
    // back to the pool too.
    for (const auto &entry : m_buffersAndSampleCounts)
        m_freeBuffers.push_back(entry.first);
    m_buffersAndSampleCounts.clear();
    if (!m_sources.empty()) {
        alDeleteSources(ALsizei(m_sources.size()), m_sources.data());
        checkError("alDeleteSources");
    }
    m_sources.clear();
    qCDebug(lcOpenAlPlayer) << "stopSources: all cleared";
}

qint64 OpenAlPlayer::stop()
{
    qCDebug(lcOpenAlPlayer) << "stop";
    if (!m_playing) {
        qCDebug(lcOpenAlPlayer) << "stop when already stopped";
        return 0;
    }
    // The total is read after this call, whose clean passes still add to it, and before the reset
    // below.
    stopSources();
    const qint64 played = m_samplesPlayed;
    m_pushCount = 0;
    m_samplesPlayed = 0;
    m_playing = false;
    return played;
}

// Polls every 10 ms and blocks the calling thread until the first source leaves the playing state,
// which OpenAL brings about when its queue runs out.
void OpenAlPlayer::blockingPlayToFinishThenStop()
{
    qCDebug(lcOpenAlPlayer) << "blockingPlayToFinishThenStop";
    while (firstSourceState() == AL_PLAYING)
        QThread::msleep(10);
    stop();
}

// Advances by whole buffers: with pushes of 1920 sample sets and the third one sounding, the
// result is 3840. The clean pass also refills the free list.
qint64 OpenAlPlayer::sampleSetsPlayed()
{
    if (!m_playing) {
        qCWarning(lcOpenAlPlayer) << "sampleSetsPlayed: when not playing";
        return 0;
    }
    cleanFinishedBuffers();
    qCDebug(lcOpenAlPlayer) << "sampleSetsPlayed:" << m_samplesPlayed << "samples";
    return m_samplesPlayed;
}

// The count is compared with the pushes made since the counter was last reset, so set it before
// that many have been made.
void OpenAlPlayer::setAutoPlayAfter(quint32 count)
{
    m_autoPlay = true;
    m_autoPlayCount = count;
}
