#pragma once

#include "player/controlinterface.h"

class MediaPlayerWidget;
class SocketInput;

namespace Ingest {

//! A player of live pictures and sound that refuses every transport command:
//! what it shows is driven by the ingest server, not by this client.
class Display : public ControlInterface
{
    Q_OBJECT

public:
    Display(MediaPlayerWidget *widget, QObject *parent = nullptr);
    ~Display() override;

    Media::Timecode currentTimecode() override;
    bool isLive() override { return true; }
    bool isPlaying() override { return true; }
    double speed() override { return 1.0; }
    Media::FrameRate frameRate() override { return inputFrameRate(); }
    bool hasNewFrame() override;
    int frameDelay() override;
    Media::FrameRate inputFrameRate();

public slots:
    void toStart() override;
    void toEnd() override;
    void rewind() override;
    void forward() override;
    void framesBack(int n) override;
    void framesForward(int n) override;
    void stop() override;
    void play() override;
    void shuttle(double speed) override;
    void jog(int framerate) override;
    void seek(const Media::Timecode &timecode) override;
    bool record();

protected:
    //! Installs a frame input over the two sockets (either may be unconnected)
    //! and starts the widget's frame loop.
    void showSockets(QObject *videoSocket, QObject *audioSocket);
    SocketInput *socketInput() const;
    MediaPlayerWidget *widget() const { return m_widget; }

private:
    MediaPlayerWidget *m_widget;
};

} // namespace Ingest
