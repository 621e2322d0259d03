/*
 * Plays a clip's proxy sound by posting messages to an AudioPump on its own thread. setClip()
 * turns the clip into a proxy URL and opens it; play(), stop() and seek() post the work and return
 * without waiting. The state kept here therefore runs ahead of the pump, and signals coming back
 * correct it when the sound ends or the proxy fails to open. The playing time is likewise the last
 * one reported.
 */
#include "player/audiopreview.h"

#include "player/audiopump.h"
#include "player/httpfilestreamer.h"
#include "player/messageprocessorthread.h"

#include <QDebug>

namespace {

const Media::FrameRate Hundredths(100, 1, false);

} // namespace

AudioPreview::AudioPreview(QObject *parent) : PreviewInterface(parent)
{
    // The pump's signals cross threads as queued calls, which need their argument types
    // registered.
    qRegisterMetaType<Rational>("Rational");
    qRegisterMetaType<Media::AudioLevels>("Media::AudioLevels");
    // Created without a parent, since an object with a parent cannot be moved to another thread.
    // The signals are connected before the thread starts, so none is missed.
    auto *pump = new AudioPump;
    connect(pump, &AudioPump::playingTime, this, &AudioPreview::onPlayingTime);
    connect(pump, &AudioPump::reachedEnd, this, &AudioPreview::onReachedEnd);
    connect(pump, &AudioPump::levels, this, &AudioPreview::levelsChanged);
    connect(pump, &AudioPump::openFailed, this, &AudioPreview::onOpenFailed);
    m_thread = std::make_unique<Thread::MessageProcessorThread<AudioPump>>(pump);
    m_thread->start();
}

AudioPreview::~AudioPreview()
{
    m_clip.reset();
    // m_thread is declared before the position and the URL and would by itself be destroyed after
    // them. Resetting it here ends it while those members still exist.
    m_thread.reset();
}

QImage AudioPreview::getImage()
{
    warnUnsupported("AudioPreview::getImage called");
    return QImage();
}

Media::Timecode AudioPreview::currentTimecode()
{
    if (!m_position.isValid())
        return Media::Timecode::fromFrames(0, Hundredths);
    // Rounds down to whole hundredths: 5/2 seconds gives 250, 1/3 gives 33. The product is taken
    // in 64 bits because a numerator counted in samples times 100 can exceed an int.
    const qint64 hundredths = qint64(m_position.numerator()) * 100 / m_position.denominator();
    return Media::Timecode::fromFrames(hundredths, Hundredths);
}

bool AudioPreview::canRecord()
{
    return false;
}

bool AudioPreview::hasTransportControl()
{
    return true;
}

bool AudioPreview::hasControl()
{
    return false;
}

bool AudioPreview::isLive()
{
    return false;
}

PreviewInterface::State AudioPreview::state()
{
    return m_state;
}

bool AudioPreview::isPlaying()
{
    return m_state == Playing;
}

bool AudioPreview::isRecording()
{
    return false;
}

double AudioPreview::speed()
{
    return m_state == Playing ? 1.0 : 0.0;
}

void AudioPreview::setAspectRatio(const Media::AspectRatio &)
{
    warnUnsupported("AudioPreview::setAspectRatio called");
}

void AudioPreview::toStart()
{
    if (!m_clip) {
        qWarning() << "AudioPreview::toStart with no clip";
        return;
    }
    seek(m_clip->startTimecode());
}

void AudioPreview::toEnd()
{
    if (!m_clip) {
        qWarning() << "AudioPreview::toEnd with no clip";
        return;
    }
    seek(m_clip->endTimecode());
}

void AudioPreview::rewind()
{
    qWarning() << "TODO AudioPreview::rewind";
}

void AudioPreview::forward()
{
    qWarning() << "TODO AudioPreview::forward";
}

void AudioPreview::framesBack(int)
{
    qWarning() << "TODO AudioPreview::framesBack";
}

void AudioPreview::framesForward(int)
{
    qWarning() << "TODO AudioPreview::framesForward";
}

void AudioPreview::shuttle(double)
{
    qWarning() << "TODO AudioPreview::shuttle";
}

void AudioPreview::stop()
{
    if (m_state == Invalid) {
        qWarning() << "AudioPreview: won't stop while invalid";
        return;
    }
    m_thread->post(&AudioPump::stop);
    setState(Stopped);
}

void AudioPreview::play()
{
    if (m_state == Invalid) {
        qWarning() << "AudioPreview: won't play while invalid";
        return;
    }
    m_thread->post(&AudioPump::play);
    // Set without waiting for the pump. The way back to Stopped is a call to stop() or the pump's
    // reachedEnd.
    setState(Playing);
}

bool AudioPreview::startRecord()
{
    qWarning() << "AudioPreview::startRecord called";
    return false;
}

bool AudioPreview::stopRecord()
{
    qWarning() << "AudioPreview::stopRecord called";
    return false;
}

bool AudioPreview::chunkNow(const Media::Timecode &)
{
    qWarning() << "AudioPreview::chunkNow called";
    return false;
}

void AudioPreview::seek(const Media::Timecode &timecode)
{
    // The pump refuses to seek while it plays, so the stop is posted ahead of the seek. Playback
    // does not resume afterwards, and it stops even when the time turns out to be invalid.
    stop();
    const Media::FrameRate rate = timecode.frameRate();
    if (timecode.isNull() || rate.numerator() <= 0 || rate.denominator() <= 0) {
        qWarning() << "AudioPreview::seek: invalid time" << timecode;
        return;
    }
    // Seconds are frames divided by the rate, kept as a fraction: 50 frames at 25/1 give 2, and 30
    // frames at 30000/1001 give 30030/30000, which is 1.001 seconds.
    m_thread->post(&AudioPump::seek, Rational::fromInt64(qint64(timecode.frames()) * rate.denominator(),
                                                         rate.numerator()));
}

void AudioPreview::setInTime(const Media::Timecode &)
{
    warnUnsupported("AudioPreview::setInTime called");
}

void AudioPreview::setOutTime(const Media::Timecode &)
{
    warnUnsupported("AudioPreview::setOutTime called");
}

void AudioPreview::setStartTime(const Media::Timecode &)
{
    warnUnsupported("AudioPreview::setStartTime called");
}

void AudioPreview::warnUnsupported(const char *text)
{
    const QByteArray key(text);
    if (m_warned.contains(key))
        return;
    m_warned.insert(key);
    qWarning().noquote() << text;
}

void AudioPreview::setClip(Kelm::ClipPtr clip)
{
    m_clip = clip;
    m_thread->post(&AudioPump::stop);
    // Cleared before the early returns below, so that a late openFailed for the previous proxy no
    // longer matches and cannot change the state of the new clip.
    m_url.clear();
    if (!clip) {
        setState(Invalid);
        return;
    }
    const QString proxyName = clip->proxyPath();
    if (proxyName.isEmpty()) {
        qWarning() << "AudioPreview::setClip: the clip has no proxy file" << clip->displayName(0);
        setState(Invalid);
        return;
    }
    const HttpFileStreamer::FileServer server = HttpFileStreamer::fileServer();
    if (server.address.isNull()) {
        qWarning() << "AudioPreview::setClip: address of proxy file server is empty";
        setState(Invalid);
        return;
    }
    const QUrl url = HttpFileStreamer::proxyUrl(server.address, server.port, proxyName);
    if (url.isEmpty()) {
        setState(Invalid);
        return;
    }
    openUrl(url);
}

void AudioPreview::openUrl(const QUrl &url)
{
    m_url = url;
    // Makes currentTimecode() read zero until the pump reports a time for the new file.
    m_position = Rational();
    m_thread->post(&AudioPump::open, url);
    // Stopped is provisional: the file is opened later on the pump's thread, and a failure arrives
    // through onOpenFailed(), which changes the state to Invalid.
    setState(Stopped);
}

void AudioPreview::setLevels(Media::AudioLevels levels)
{
    // The pump keeps the gains across files, so they can be set before a clip is opened.
    m_thread->post(&AudioPump::setLevels, levels);
}

void AudioPreview::onPlayingTime(Rational seconds)
{
    m_position = seconds;
    emit currentTimeChanged(currentTimecode());
}

void AudioPreview::onReachedEnd()
{
    // The pump has already dropped its playback by itself, so no stop is posted.
    setState(Stopped);
}

void AudioPreview::onOpenFailed(QUrl url)
{
    // A failure of a URL given up since is no news.
    if (url != m_url)
        return;
    qWarning() << "AudioPreview: the proxy does not play:" << url;
    setState(Invalid);
}

void AudioPreview::setState(State state)
{
    // Listeners hear of changes only: opening another clip while Stopped emits nothing.
    if (m_state == state)
        return;
    m_state = state;
    emit stateChanged(state);
}
