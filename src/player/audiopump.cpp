/*
 * Reads one audio file and feeds it to the output player, driven by posted messages and a regular
 * tick. open() provides the reader, play() creates a range pump that starts at the current
 * position, and each tick() moves it on and reports time and levels. The existence of the range
 * pump is what marks playback. m_position, counted in sample sets, outlives it, so the next play()
 * continues from there.
 */
#include "player/audiopump.h"

#include "media/reader/reader.h"
#include "media/reader/uncompressedaudiostream.h"
#include "player/audioplayer.h"
#include "player/audiorangepump.h"
#include "player/audiosystem.h"
#include "util/filetype.h"

#include <QDebug>

AudioPump::AudioPump(QObject *parent) : Thread::MessageProcessor(parent)
{
    // Without an audio system (a run without sound) the pump still keeps time
    // by what it hands over.
    m_player.reset(AudioSystem::exists() ? AudioSystem::instance()->createUniversalPlayer()
                                         : static_cast<AudioPlayer *>(new NullAudioPlayer));
}

AudioPump::~AudioPump()
{
    // The range pump works on raw pointers to the player and the reader, so it has to go before
    // either of them.
    m_rangePump.reset();
    m_reader.reset();
}

int AudioPump::tickInterval()
{
    return 20;
}

void AudioPump::open(const QUrl &url)
{
    m_rangePump.reset();
    m_reader.reset();
    // Set directly and not through setPosition(), so opening a file emits no playing time.
    m_position = 0;
    Media::OpenSpec spec;
    spec.setFileType(Util::FileType::mp4());
    spec.setPrimary(url);
    std::unique_ptr<Media::Reader> reader = Media::Reader::create(spec);
    if (!reader) {
        qWarning() << "AudioPump: could not open" << url;
        emit openFailed(url);
        return;
    }
    reader->setAllowUnsafeEncodings(true);
    reader->setAllowUnindexed(true);
    if (!reader->initialize()) {
        qWarning() << "AudioPump: could not open" << url;
        emit openFailed(url);
        return;
    }
    if (!reader->audioOutputStream()) {
        qWarning() << "AudioPump: no audio stream in" << url;
        emit openFailed(url);
        return;
    }
    // Stored only after all checks have passed. A failed open leaves no reader, and play() and
    // seek() then only warn.
    m_reader = std::move(reader);
}

Media::AudioLevels AudioPump::effectiveGains() const
{
    // Until setLevels() is called, each channel of the open file gets a gain of 1.0; a stereo file
    // gets two. Gains once set are used as they are, whatever the file.
    if (m_gainsSet || !m_reader || !m_reader->audioOutputStream())
        return m_gains;
    return Media::AudioLevels(m_reader->audioOutputStream()->spec().channelCount(), 1.0);
}

void AudioPump::play()
{
    if (!m_reader) {
        qWarning() << "AudioPump: play with no file";
        return;
    }
    if (m_rangePump)
        return;
    m_rangePump = std::make_unique<AudioRangePump>(m_player.get(), m_reader.get(), m_position);
    m_rangePump->setGains(effectiveGains());
}

void AudioPump::stop()
{
    if (!m_rangePump)
        return;
    m_rangePump->stop();
    // The position is read after stop() and before the range pump is dropped, so the final value
    // is reported and kept for the next play().
    if (m_rangePump->position() != m_position)
        setPosition(m_rangePump->position());
    m_rangePump.reset();
}

void AudioPump::seek(const Rational &seconds)
{
    if (m_rangePump) {
        qWarning() << "AudioPump::seek: won't seek while playing";
        return;
    }
    Media::UncompressedAudioStream *stream = m_reader ? m_reader->audioOutputStream() : nullptr;
    if (!stream) {
        qWarning() << "AudioPump::seek: no file";
        return;
    }
    if (!seconds.isValid() || seconds.numerator() < 0) {
        qWarning() << "AudioPump::seek failed to" << seconds;
        return;
    }
    // The time is cut to whole hundredths before it becomes a sample. At 48000 Hz, 1001/1000
    // seconds gives 100 hundredths and so sample 48000, not 48048.
    const qint64 hundredths = qint64(seconds.numerator()) * 100 / seconds.denominator();
    const qint64 sample = qint64(stream->spec().sampleRate()) * hundredths / 100;
    if (!stream->seek(sample)) {
        qWarning() << "AudioPump::seek failed to" << sample;
        return;
    }
    if (sample != m_position)
        setPosition(sample);
}

void AudioPump::setLevels(const Media::AudioLevels &levels)
{
    m_gains = levels;
    m_gainsSet = true;
    if (m_rangePump)
        m_rangePump->setGains(m_gains);
}

void AudioPump::setPosition(qint64 position)
{
    m_position = position;
    // Without a known sample rate the position is kept but no time is emitted. At 48000 Hz,
    // position 72000 is reported as 3/2 seconds.
    const int rate = m_reader && m_reader->audioOutputStream() ? m_reader->audioOutputStream()->spec().sampleRate() : 0;
    if (rate > 0)
        emit playingTime(Rational::fromInt64(m_position, rate));
}

void AudioPump::tick()
{
    if (!m_rangePump)
        return;
    m_rangePump->pump();
    if (m_rangePump->position() != m_position)
        setPosition(m_rangePump->position());
    emit levels(m_rangePump->levels());
    if (m_rangePump->hasEnded()) {
        // Dropped before the signal goes out, so that a play() answering reachedEnd builds a new
        // range pump and does not return early. The position stays at the end until a seek moves
        // it.
        m_rangePump.reset();
        emit reachedEnd();
    }
}
