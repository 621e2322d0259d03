/*
 * Turns transport requests into speed and timecode commands on the player widget, and reads
 * playing state and speed back from it, so no copy of either is kept here. Stepping and jumping go
 * through goTo(), which suspends playback first; the speed commands leave the position alone. Once
 * the widget is gone, its QPointer is null and these commands do nothing.
 */
#include "player/fileplayer.h"

#include "player/frameinput.h"
#include "player/mediaplayerthread.h"
#include "player/mediaplayerwidget.h"
#include "player/playerevents.h"

#include <QDebug>

FilePlayer::FilePlayer(MediaPlayerWidget *widget, QObject *parent)
    : ControlInterface(widget, parent), m_widget(widget)
{
    // With this as context, the connection ends if the player dies first.
    if (widget)
        connect(widget, &QObject::destroyed, this, [this] { setView(nullptr); });
}

FilePlayer::~FilePlayer()
{
    qDebug() << "FilePlayer DTOR";
    // The pacing thread must not fetch from an input that is going away.
    if (m_widget && m_widget->controlInterface() == this)
        m_widget->setControlInterface(nullptr);
}

bool FilePlayer::isLive()
{
    return false;
}

PreviewInterface::State FilePlayer::state()
{
    // Speed counts only while playing; 0.5 or 0 then still reads as Playing.
    if (!isPlaying())
        return isValid() ? Stopped : Invalid;
    const double s = speed();
    if (s > 1)
        return FastForward;
    if (s < 0)
        return Rewinding;
    return Playing;
}

bool FilePlayer::isPlaying()
{
    return m_widget && m_widget->isPlaying();
}

double FilePlayer::speed()
{
    return m_widget ? m_widget->speed() : 0.0;
}

Media::FrameRate FilePlayer::frameRate()
{
    return m_frameRate;
}

void FilePlayer::goTo(qint64 frame)
{
    if (!m_widget)
        return;
    m_widget->setPlaybackSuspended(true);
    m_widget->setCurrentTimecode(Media::Timecode::fromFrames(frame, m_frameRate));
}

void FilePlayer::toStart()
{
    if (!isValid())
        return;
    // An in point outside the material is ignored in favour of the first frame.
    goTo(startFrame() <= inFrame() && inFrame() <= lastFrame() ? inFrame() : startFrame());
}

void FilePlayer::toEnd()
{
    if (!isValid())
        return;
    // With frames 0 to 99, an out point of 150 or of -1 gives 99.
    goTo(outFrame() >= startFrame() ? qMin(outFrame(), lastFrame()) : lastFrame());
}

void FilePlayer::rewind()
{
    if (!isValid() || !m_widget)
        return;
    const int s = int(speed());
    int next = -1;
    // Repeated calls from normal play give -1, -2, -4, -8, then -2 again.
    if (s < 0)
        next = 2 * s < -8 ? -2 : 2 * s;
    m_widget->setSpeed(next);
}

void FilePlayer::forward()
{
    if (!isValid() || !m_widget)
        return;
    const int s = int(speed());
    // From 1 the steps are 2, 4, 8, then back to 2; rewinding also turns to 2.
    m_widget->setSpeed(s >= 2 && s != 8 ? 2 * s : 2);
}

void FilePlayer::framesBack(int n)
{
    // Stops at the first frame: 10 back from frame 4 of material starting at 0 gives 0.
    if (isValid())
        goTo(qMax(absoluteFrame() - n, startFrame()));
}

void FilePlayer::framesForward(int n)
{
    if (isValid())
        goTo(qMin(absoluteFrame() + n, lastFrame()));
}

void FilePlayer::stop()
{
    if (m_widget)
        m_widget->stopLoop();
}

void FilePlayer::play()
{
    if (isValid() && m_widget)
        m_widget->setSpeed(1.0);
}

void FilePlayer::shuttle(double speed)
{
    if (m_widget)
        m_widget->setSpeed(speed);
}

void FilePlayer::seek(const Media::Timecode &timecode)
{
    if (m_widget)
        m_widget->setCurrentTimecode(timecode);
}

void FilePlayer::jog(int framerate)
{
    if (m_widget)
        m_widget->setSpeed(framerate);
}

void FilePlayer::reset()
{
    replaceInput(nullptr);
    m_frameRate = Media::FrameRate();
}

void FilePlayer::customEvent(QEvent *event)
{
    if (event->type() != StateChangeEvent::EventType)
        return;
    // The input learns the speed before directly connected listeners run.
    setInputSpeed(speed());
    emit stateChanged(state());
}

// The base's reset() is named in full, as a plain call would dispatch to FilePlayer::reset() and
// recurse.
void FilePlayer::replaceInput(FrameInput *input)
{
    // Both wait for a pacing thread that plays this player to park.
    if (input)
        setInput(input);
    else
        ControlInterface::reset();
}

void FilePlayer::announceNewMedia()
{
    // A widget now showing another player keeps its state.
    if (m_widget && m_widget->controlInterface() == this)
        m_widget->playerThread()->resetState();
}
