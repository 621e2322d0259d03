/*
 * Forwards picture settings to the view and frame requests to the input, and does the arithmetic
 * between 0-based input positions and absolute frames. Calls without a view or input fall back to
 * empty or -1 results. Replacing or deleting the input goes through the pacing thread when that
 * thread is playing this player, since it may be fetching from the same object.
 */
#include "player/controlinterface.h"

#include "player/frameinput.h"
#include "player/mediaplayerthread.h"
#include "player/player.h"
#include "util/settings.h"

#include <QDebug>

namespace {

const Settings::Key &displayAspectRatioKey()
{
    static const Settings::Key key("playback/display-aspect-ratio");
    return key;
}

} // namespace

ControlInterface::ControlInterface(Player *view, QObject *parent) : PreviewInterface(parent), m_view(view)
{
    Settings::instance()->connectChanged(displayAspectRatioKey(), this, SLOT(onAspectRatioChanged()));
}

ControlInterface::~ControlInterface()
{
    qDebug() << "ControlInterface DTOR >>";
    // The last moment before the input (and the decoder in it) goes, for a
    // player whose own destructor did not let go of the pacing thread.
    detachFromPacer();
    delete m_input;
    m_input = nullptr;
    m_inFrame = m_outFrame = m_startFrame = m_frameCount = 0;
    qDebug() << "ControlInterface DTOR <<";
}

QImage ControlInterface::getImage()
{
    return m_view ? m_view->image() : QImage();
}

Media::Timecode ControlInterface::currentTimecode()
{
    if (!isValid())
        return Media::Timecode();
    // The input counts from 0, so position 5 with start frame 100 gives the timecode of frame 105.
    return Media::Timecode::fromFrames(m_startFrame + currentFrame(), frameRate());
}

void ControlInterface::setAspectRatio(const Media::AspectRatio &ratio)
{
    if (m_view)
        m_view->setAspectRatio(ratio);
}

bool ControlInterface::isValid()
{
    return m_input != nullptr;
}

bool ControlInterface::hasNewFrame()
{
    // By default every fetched picture counts as fresh when DecodeAhead::capture asks.
    return true;
}

bool ControlInterface::readsOverNetwork()
{
    return m_input && m_input->readsOverNetwork();
}

int ControlInterface::frameDelay()
{
    return 0;
}

void ControlInterface::setScaleToFit(bool scale)
{
    if (m_view)
        m_view->setScaleToFit(scale);
}

bool ControlInterface::seek(int frame, bool relative)
{
    if (!m_input)
        return false;
    // The target is not clamped here: relative -1 at position 0 asks the input for -1, and its
    // answer is returned.
    return m_input->setPosition(relative ? m_input->position() + frame : frame);
}

int ControlInterface::currentFrame()
{
    return m_input ? m_input->position() : -1;
}

void ControlInterface::shutdown() {}

Media::Frame ControlInterface::getFrame()
{
    return m_input ? m_input->getFrame() : Media::Frame();
}

void ControlInterface::setInputSpeed(double) {}

void ControlInterface::setInput(FrameInput *input)
{
    // Without this test, setting the same input again would delete it and keep a dangling pointer.
    if (input == m_input)
        return;
    whileInputIdle([this, input] {
        delete m_input;
        m_input = input;
    });
}

void ControlInterface::detachFromPacer()
{
    // The QPointer reads null once the thread object is destroyed, so a player that outlives its
    // pacer skips the release.
    if (MediaPlayerThread *pacer = m_pacer.data())
        pacer->release(this);
    m_pacer = nullptr;
}

void ControlInterface::whileInputIdle(const std::function<void()> &work)
{
    MediaPlayerThread *pacer = m_pacer.data();
    // The pacer may have been given another player since; then it does not read this input and
    // need not be parked.
    if (pacer && pacer->controlInterface() == this)
        pacer->whileParked(work);
    else
        work();
}

qint64 ControlInterface::absoluteFrame()
{
    return isValid() ? m_startFrame + currentFrame() : -1;
}

Media::Timecode ControlInterface::startTimecode()
{
    if (!isValid())
        return Media::Timecode();
    return Media::Timecode::fromFrames(m_startFrame, frameRate());
}

void ControlInterface::setInTime(const Media::Timecode &timecode)
{
    const qint64 in = timecode.frames();
    // With start 100 and 50 frames, lastFrame() is 149: 99 and 149 both fall back to 100, and 148
    // is the highest in point accepted. With no frames, lastFrame() lies before the start, so
    // every value falls back.
    if (in < m_startFrame || in >= lastFrame()) {
        m_inFrame = m_startFrame;
        return;
    }
    // An in point past the out point is pulled back to it: 130 with out at 120 becomes 120.
    m_inFrame = qMax(m_startFrame, qMin(in, m_outFrame));
    qDebug() << "Set in frame:" << m_inFrame;
}

void ControlInterface::setOutTime(const Media::Timecode &timecode)
{
    const qint64 out = timecode.frames();
    // Mirrors setInTime: the last frame is allowed here but the start frame is not, and values
    // outside fall back to the last frame.
    if (out <= m_startFrame || out > lastFrame()) {
        m_outFrame = lastFrame();
        return;
    }
    // An out point before the in point is raised to it, so in 110 and out 105 give 110.
    m_outFrame = qMax(m_inFrame, out);
    qDebug() << "Set out frame:" << m_outFrame;
}

void ControlInterface::setStartTime(const Media::Timecode &timecode)
{
    m_startFrame = timecode.frames();
    m_inFrame = m_startFrame;
}

void ControlInterface::singleFrameBack()
{
    framesBack(1);
}

void ControlInterface::singleFrameForward()
{
    framesForward(1);
}

void ControlInterface::reset()
{
    whileInputIdle([this] {
        delete m_input;
        m_input = nullptr;
    });
    m_inFrame = m_outFrame = m_startFrame = m_frameCount = 0;
}

void ControlInterface::onAspectRatioChanged()
{
    const QVariant value = Settings::instance()->value(displayAspectRatioKey());
    Media::AspectRatio ratio;
    // A value that does not convert leaves the default-constructed ratio, which is still handed to
    // the view.
    if (value.canConvert<Media::AspectRatio>())
        ratio = value.value<Media::AspectRatio>();
    if (m_view)
        m_view->setAspectRatio(ratio);
}
