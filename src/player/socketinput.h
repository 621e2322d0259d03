#pragma once

#include "media/frame.h"
#include "media/framerate.h"
#include "media/timecode.h"
#include "player/frameinput.h"

#include <memory>

class QObject;
class SocketInputImpl;

//! The frames of a live ingest channel, read from the two TCP connections of
//! its raw-socket output (pictures and sound) on a thread of its own. The
//! newest 25 frames wait in a ring; the player's pacing thread walks the ring
//! behind the writer, skipping ahead when it falls behind and repeating the
//! newest frame when it is ahead. It offers the operations of a frame input
//! (frame count, position, stepping, the current frame) and the four a live
//! player passes on.
class SocketInput : public FrameInput
{
public:
    //! Takes both sockets over (either may be null): they move to the input's
    //! thread, which starts at once; the caller must not use them afterwards.
    SocketInput(QObject *videoSocket, QObject *audioSocket);
    ~SocketInput() override;
    SocketInput(const SocketInput &) = delete;
    SocketInput &operator=(const SocketInput &) = delete;

    //! A live input has no end.
    int frameCount() override;
    //! The frame number (timecode as frames) of the frame at the reader's
    //! place; -1 before any picture arrived.
    int position() override;
    //! Steps one frame forward whatever is asked; see the class comment.
    bool setPosition(int position) override;
    //! The frame at the reader's place; the input keeps its memory alive until
    //! the next call.
    Media::Frame getFrame() override;
    void refreshIndex() override;

    Media::FrameRate frameRate() const;
    //! The newest frame received, not the one being shown.
    Media::Timecode currentTimecode() const;
    //! Whether the picture of the frame at the reader's place carries that
    //! frame's own timecode.
    bool hasNewFrame();
    //! The further wait after a frame, in milliseconds: long while few frames
    //! wait, none once ten or more do.
    int frameDelay();

    //! Frames published so far.
    int writeCount() const;

private:
    std::shared_ptr<SocketInputImpl> d;
};
