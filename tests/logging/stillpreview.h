/*
 * Answers the player interface with constants, the picture and the timecode coming from two public
 * fields that a test assigns directly; transport, seek and range calls have empty bodies, so none
 * of them moves the time.
 */
#pragma once

#include "player/previewinterface.h"

#include <QImage>

//! A player standing still at a set time with a set picture.
class StillPreview : public PreviewInterface
{
public:
    QImage getImage() override { return image; }
    Media::Timecode currentTimecode() override { return now; }
    bool isLive() override { return false; }
    State state() override { return Stopped; }
    bool isPlaying() override { return false; }
    double speed() override { return 0.0; }
    void setAspectRatio(const Media::AspectRatio &) override {}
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
    void setInTime(const Media::Timecode &) override {}
    void setOutTime(const Media::Timecode &) override {}
    void setStartTime(const Media::Timecode &) override {}

    QImage image;
    // seek() leaves this alone, so a test assigns a new value here before it adds an entry at
    // another time.
    Media::Timecode now;
};
