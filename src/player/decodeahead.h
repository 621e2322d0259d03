#pragma once

#include "media/frame.h"
#include "media/framerate.h"
#include "media/ownedaudio.h"
#include "media/ownedpicture.h"
#include "media/picturepool.h"
#include "media/timecode.h"

#include <QMutex>
#include <QWaitCondition>

#include <atomic>
#include <deque>
#include <vector>

class ControlInterface;
class PacingClock;
class QThread;

//! Fetches the frames of a forward run on a thread of its own, a few pictures
//! ahead of the pacing thread, so that a brief stall of decoding is taken from
//! pictures already decoded. The pacing thread starts it, takes its frames in
//! order and flushes it before it touches the player itself (a command, a
//! hand-over, the end of the run); between start() and flush() only the
//! reader moves the player's input.
class DecodeAhead
{
public:
    //! A fetched frame with what the pacing loop asks the player about it, as
    //! the player answered right after the fetch.
    struct Entry
    {
        bool hasPicture = false;
        //! What keeps the picture's pixels when it was taken ahead; null for a
        //! frame fetched in the pacing loop itself (used before the next fetch).
        Media::OwnedPicture kept;
        Media::Picture picture;
        //! A copy: the frame's sound may be the reader's buffer, read again.
        Media::OwnedInterleavedAudio sound;
        Media::FrameRate rate;
        bool fresh = false;
        //! -1 when the frame has no picture.
        qint32 position = -1;
        //! The input's position when the frame was fetched, with or without
        //! a picture: where a picture that failed to decode stands.
        qint32 fetchedAt = -1;
        qint32 frameCount = 0;
        double playerSpeed = 0.0;
        int frameDelay = 0;
        Media::Timecode timecode;
        //! Pictures the view let go of while this frame was handed over:
        //! dropped with the entry.
        std::vector<Media::OwnedPicture> letGo;
    };

    //! Picture memory the queue may take at once; past it fewer pictures are
    //! decoded ahead (at least one).
    static constexpr qint64 MemoryBudget = 128 * 1024 * 1024;

    //! The stall start is set while fetches fail or take long, -1 while
    //! pictures come (as the pacing thread keeps it when it fetches); the
    //! reader notes its waits for the proxy server in \a serverSince.
    DecodeAhead(PacingClock *clock, std::atomic<qint64> *stallStart, std::atomic<qint64> *serverSince);
    ~DecodeAhead();
    DecodeAhead(const DecodeAhead &) = delete;
    DecodeAhead &operator=(const DecodeAhead &) = delete;

    //! The frame just fetched from the player; with a pool the picture is
    //! kept (held, or copied into one of the pool's blocks).
    static Entry capture(ControlInterface *control, const Media::Frame &frame, Media::PicturePool *pool);

    //! Begins fetching frames one after another (seek one on, fetch) until
    //! the queue is full, the end or a frame without picture. Only while
    //! idle(): call flush() first.
    void start(ControlInterface *control);
    //! The oldest fetched frame, without waiting; false when there is none.
    bool take(Entry *entry);
    //! Lets go of a frame taken, in order: on the reader's thread before its
    //! next fetch while it fetches, else at once. The last reference to a
    //! decoder's buffer hands it back to the decoder's pool, whose lock the
    //! decoder may hold for a long while (allocating its next buffer), and the
    //! pacing thread must not wait for that. flush() drops what the reader
    //! left.
    void release(Entry &&entry);
    bool hasEntry() const;
    //! Whether it holds as many frames as it decodes ahead.
    bool full() const;
    //! Neither fetching nor holding frames.
    bool idle() const;
    bool fetching() const;
    //! Waits for the reader to stop after the fetch under way (which gives up
    //! its reads at once when abortReads: a hand-over, the end of the thread,
    //! a network read) and drops the frames it fetched, oldest first, so that
    //! held buffers go back to their decoder in order. True when the player's
    //! input was moved past the last frame taken.
    bool flush(bool abortReads = true);
    //! Pictures decoded ahead at most, for the size of the pictures fetched.
    int depth() const;

private:
    void loop();
    void readRun(ControlInterface *control);
    //! Drops the frames given back by release(), oldest first.
    void dropReleased();

    PacingClock *m_clock;
    std::atomic<qint64> *m_stallStart;
    std::atomic<qint64> *m_serverSince;
    QThread *m_thread = nullptr;
    mutable QMutex m_lock;
    QWaitCondition m_started;
    std::deque<Entry> m_entries;
    //! Frames taken and let go of, for the reader to drop.
    std::deque<Entry> m_released;
    ControlInterface *m_control = nullptr;
    bool m_fetching = false;
    bool m_quit = false;
    //! Raised by flush(): the reader stops after the fetch under way.
    std::atomic<bool> m_stop{false};
    //! Raised by flush() too when the fetch under way is to give up its reads.
    std::atomic<bool> m_abortReads{false};
    //! Fetches begun (the input moved on) and frames taken since the last flush.
    qint64 m_fetched = 0;
    qint64 m_taken = 0;
    int m_depth;
    //! Used on the reader thread only.
    Media::PicturePool m_pool;
};
