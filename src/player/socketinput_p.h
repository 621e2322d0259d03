#pragma once

#include "media/ownedaudio.h"
#include "media/ownedpicture.h"
#include "media/timecode.h"
#include "player/livepacketparser.h"

#include <QAtomicInt>
#include <QByteArray>
#include <QMutex>
#include <QPointer>
#include <QThread>
#include <QVector>

#include <memory>

class QIODevice;
class SocketInputImpl;

namespace Media {
class VideoDecoder;
}

//! One slot of the frame ring. Pictures and sound are shared, never copied.
struct LiveFrame
{
    std::shared_ptr<Media::OwnedPicture> picture;
    std::shared_ptr<Media::OwnedInterleavedAudio> audio;
    qint32 frameNumber = 0;
    bool inSync = true;
};

//! Reads one socket on the input's thread. The bytes are read straight into
//! one buffer that is kept between reads; parsed packets are only stepped
//! over, and what is left is moved to the front only when that is cheap or
//! the buffer is full, so a 4 MB picture is not moved again with every read
//! that completes the one before it.
class SocketReader : public QObject
{
    Q_OBJECT

public:
    SocketReader(SocketInputImpl *input, QIODevice *socket);

    //! The bytes read and not parsed yet.
    const char *pending() const { return m_buffer.constData() + m_start; }
    int pendingSize() const { return m_end - m_start; }
    //! Steps over \a count parsed bytes.
    void consumed(int count);

    //! After a malformed packet: skipping bytes until the next reset marker.
    bool resyncing = false;
    //! Pending bytes before this offset were searched for a reset marker
    //! inside the packet at the front, so a picture that comes in many reads
    //! is searched once.
    int scanned = 0;

public slots:
    void onReadyRead();

private:
    //! Room for at least \a wanted bytes behind the pending ones.
    bool makeRoom(qint64 wanted);

    SocketInputImpl *m_input;
    QIODevice *m_socket;
    QByteArray m_buffer; // its size is the capacity; [m_start, m_end) pending
    int m_start = 0;
    int m_end = 0;
};

class SocketInputImpl : public QThread
{
    Q_OBJECT

public:
    static constexpr int RingSize = 25;

    SocketInputImpl(QObject *videoSocket, QObject *audioSocket);
    ~SocketInputImpl() override;

    //! Parses what the reader has gathered, publishing the frames it completes.
    void consume(SocketReader *reader);

    // The pacing thread's side.
    int position();
    void step();
    LiveFrame frameAtReader();
    bool hasNewFrame();
    int frameDelay();
    Media::Timecode current() const;
    int writeCount() const { return m_writeCount.loadAcquire(); }

protected:
    void run() override;

private:
    void handle(const LivePacket &packet);
    bool readVideo(const LiveVideoPart &part);
    bool readAudio(const LiveAudioPart &part);
    void publish();
    void setCurrent(const Media::Timecode &timecode);
    //! A picture buffer nobody else holds: from the pool when one is free,
    //! else a new one (the pool keeps what the ring can hold).
    std::shared_ptr<Media::OwnedPicture> acquirePicture(int width, int height, Media::PixelPacking packing);
    void ensureReader();

    // Shared between the two threads, under m_ringMutex.
    mutable QMutex m_ringMutex;
    QVector<LiveFrame> m_ring;
    Media::Timecode m_current;
    QAtomicInt m_writeCount;

    // The input thread's own.
    QPointer<QObject> m_videoSocket;
    QPointer<QObject> m_audioSocket;
    bool m_hasAudioSocket;
    std::shared_ptr<Media::OwnedPicture> m_picture;
    std::shared_ptr<Media::OwnedInterleavedAudio> m_audio;
    Media::Timecode m_videoTimecode;
    std::unique_ptr<Media::VideoDecoder> m_decoder;
    int m_decoderWidth = 0;
    int m_decoderHeight = 0;
    QVector<std::shared_ptr<Media::OwnedPicture>> m_pool;

    // The pacing thread's own.
    qint32 m_readIndex = -1;
    LiveFrame m_lastRead;
};
