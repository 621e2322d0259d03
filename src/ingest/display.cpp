#include "ingest/display.h"

#include "player/mediaplayerwidget.h"
#include "player/socketinput.h"

#include <QDebug>

namespace Ingest {

namespace {
void refuse()
{
    qWarning() << "Display only";
}
} // namespace

Display::Display(MediaPlayerWidget *widget, QObject *parent) : ControlInterface(widget, parent), m_widget(widget) {}

Display::~Display()
{
    qDebug() << "IngestDisplay DTOR";
    // The live input is read on the pacing thread until it lets go of us.
    detachFromPacer();
}

SocketInput *Display::socketInput() const
{
    return dynamic_cast<SocketInput *>(input());
}

Media::Timecode Display::currentTimecode()
{
    if (SocketInput *live = socketInput())
        return live->currentTimecode();
    return ControlInterface::currentTimecode();
}

bool Display::hasNewFrame()
{
    SocketInput *live = socketInput();
    return live ? live->hasNewFrame() : ControlInterface::hasNewFrame();
}

int Display::frameDelay()
{
    SocketInput *live = socketInput();
    return live ? live->frameDelay() : ControlInterface::frameDelay();
}

Media::FrameRate Display::inputFrameRate()
{
    SocketInput *live = socketInput();
    return live ? live->frameRate() : Media::FrameRate();
}

void Display::showSockets(QObject *videoSocket, QObject *audioSocket)
{
    auto *live = new SocketInput(videoSocket, audioSocket);
    // The pacing thread reads the start frame and the frame count beside the
    // input as it fetches: all three change while it is parked.
    whileInputIdle([this, live] {
        setInput(live);
        setStartFrameOnly(0);
        setFrameCount(0);
    });
    if (m_widget)
        m_widget->startLoop();
}

void Display::toStart() { refuse(); }
void Display::toEnd() { refuse(); }
void Display::rewind() { refuse(); }
void Display::forward() { refuse(); }
void Display::framesBack(int) { refuse(); }
void Display::framesForward(int) { refuse(); }
void Display::stop() { refuse(); }
void Display::play() { refuse(); }
void Display::shuttle(double) { refuse(); }
void Display::jog(int) { refuse(); }
void Display::seek(const Media::Timecode &) { refuse(); }

bool Display::record()
{
    refuse();
    return false;
}

} // namespace Ingest
