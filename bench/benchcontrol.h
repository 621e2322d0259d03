#pragma once

// The player the playback benches hand the pacing thread: a frame input and
// its rate, with a transport that the bench drives through the thread itself.

#include "media/reader/framestream.h"
#include "player/controlinterface.h"
#include "player/mediainput.h"

class BenchControl : public ControlInterface
{
public:
    BenchControl(MediaInput *input, Player *view = nullptr) : ControlInterface(view)
    {
        setInput(input);
        setFrameCount(input->frameCount());
        if (input->frameStream() && !input->frameStream()->frameRate().isNull())
            m_rate = input->frameStream()->frameRate();
    }
    bool isLive() override { return false; }
    State state() override { return Stopped; }
    bool isPlaying() override { return false; }
    double speed() override { return 1.0; }
    Media::FrameRate frameRate() override { return m_rate; }
    void toStart() override {}
    void toEnd() override {}
    void rewind() override {}
    void forward() override {}
    void framesBack(int) override {}
    void framesForward(int) override {}
    void stop() override {}
    void play() override {}
    void shuttle(double) override {}
    void seek(const Media::Timecode &) override {}
    using ControlInterface::seek;
    void jog(int) override {}

private:
    Media::FrameRate m_rate{25, 1, false};
};
