#include "player/socketinput.h"

#include "media/encodings.h"
#include "media/framegeometry.h"
#include "media/reader/codec/mjpegdecoder.h"
#include "player/socketinput_p.h"

#include <QDebug>
#include <QAbstractSocket>
#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace {

// Pictures the ring and the reader can hold at once, plus the one being made.
constexpr int LivePoolSize = SocketInputImpl::RingSize + 3;

// Bytes asked of the socket at a time: what is left of a read once a packet is
// done is at most this, which keeps moving it to the front cheap.
constexpr int ReadChunk = 128 * 1024;
constexpr qint64 SocketBufferSize = 8 * ReadChunk;
// Twice the largest packet (a picture and a second of sound at their caps, and
// their headers) and a read.
constexpr qint64 MaxBuffer =
    2 * (qint64(LivePacketParser::MaxVideoPayload) + LivePacketParser::MaxAudioBytes + 64 * 1024 + ReadChunk);

// The first reset marker that lies whole in [begin, end), or null. Pictures of
// megabytes are searched: the marker's first byte is looked for with memchr,
// which walks many bytes at a step, where a search for the whole marker
// compares byte by byte.
const char *nextMarker(const char *begin, const char *end)
{
    const QByteArray &marker = LivePacketParser::ClearMarker;
    const qptrdiff length = marker.size();
    for (const char *at = begin; end - at >= length;) {
        const auto *first = static_cast<const char *>(std::memchr(at, marker.at(0), size_t(end - at - length + 1)));
        if (!first)
            break;
        if (std::memcmp(first, marker.constData(), size_t(length)) == 0)
            return first;
        at = first + 1;
    }
    return nullptr;
}

} // namespace

SocketReader::SocketReader(SocketInputImpl *input, QIODevice *socket) : m_input(input), m_socket(socket)
{
}

void SocketReader::onReadyRead()
{
    for (;;) {
        if (!makeRoom(ReadChunk))
            return;
        const qint64 got = m_socket->read(m_buffer.data() + m_end, ReadChunk);
        if (got <= 0)
            return;
        m_end += int(got);
        m_input->consume(this);
    }
}

void SocketReader::consumed(int count)
{
    count = qBound(0, count, pendingSize());
    m_start += count;
    scanned = qMax(0, scanned - count);
    // A short remainder (the head of the next packet, at most one read) costs
    // little to move now and saves moving it once it has grown into a picture.
    if (pendingSize() <= ReadChunk && m_start > 0) {
        std::memmove(m_buffer.data(), m_buffer.constData() + m_start, size_t(pendingSize()));
        m_end -= m_start;
        m_start = 0;
    }
}

bool SocketReader::makeRoom(qint64 wanted)
{
    if (m_buffer.size() - m_end >= wanted)
        return true;
    // Moving the pending bytes pays when it frees at least as much as it moves;
    // else the buffer grows. Pending bytes never exceed one packet (the parser
    // refuses any size beyond its cap) and one read, which bounds the buffer.
    if (m_start > 0 && m_start >= pendingSize()) {
        std::memmove(m_buffer.data(), m_buffer.constData() + m_start, size_t(pendingSize()));
        m_end -= m_start;
        m_start = 0;
        if (m_buffer.size() - m_end >= wanted)
            return true;
    }
    const qint64 size = qMax(qint64(m_buffer.size()) * 2, qint64(m_end) + wanted);
    if (size > MaxBuffer) {
        qWarning() << "SocketInput: no room to read" << wanted << "more bytes after" << pendingSize();
        return false;
    }
    m_buffer.resize(int(size));
    return true;
}

SocketInputImpl::SocketInputImpl(QObject *videoSocket, QObject *audioSocket)
    : m_ring(RingSize), m_videoSocket(videoSocket), m_audioSocket(audioSocket), m_hasAudioSocket(audioSocket)
{
    for (QObject *socket : { videoSocket, audioSocket }) {
        if (!socket)
            continue;
        socket->setParent(nullptr);
        socket->moveToThread(this);
    }
    start(QThread::InheritPriority);
}

SocketInputImpl::~SocketInputImpl()
{
    // The loop only ever runs short parses between events: it ends promptly.
    quit();
    wait();
}

void SocketInputImpl::run()
{
    QList<SocketReader *> readers;
    QList<QObject *> sockets;
    for (QObject *object : { m_videoSocket.data(), m_audioSocket.data() }) {
        auto *socket = qobject_cast<QIODevice *>(object);
        if (!socket)
            continue;
        // The socket's own buffer, unbounded by default, takes the stream in
        // fresh memory, which costs a page fault every 4 KB: a bound keeps it
        // in reused memory and leaves the rest in the kernel until read.
        if (auto *tcp = qobject_cast<QAbstractSocket *>(object))
            tcp->setReadBufferSize(SocketBufferSize);
        auto *reader = new SocketReader(this, socket);
        connect(socket, &QIODevice::readyRead, reader, &SocketReader::onReadyRead);
        readers.append(reader);
        sockets.append(object);
        // Bytes that arrived before the reader was connected.
        if (socket->bytesAvailable() > 0)
            QMetaObject::invokeMethod(reader, &SocketReader::onReadyRead, Qt::QueuedConnection);
    }
    exec();
    qDeleteAll(readers);
    for (QObject *object : qAsConst(sockets)) {
        if (auto *socket = qobject_cast<QIODevice *>(object))
            socket->close();
        delete object;
    }
    m_decoder.reset();
}

void SocketInputImpl::consume(SocketReader *reader)
{
    // The packets' payloads refer into these bytes, which stay put until consumed().
    const QByteArray buffer = QByteArray::fromRawData(reader->pending(), reader->pendingSize());
    const char *base = buffer.constData();
    const int markerLength = LivePacketParser::ClearMarker.size();
    int at = 0;
    while (at < buffer.size()) {
        if (reader->resyncing) {
            const int marker = buffer.indexOf(LivePacketParser::ClearMarker, at);
            if (marker < 0) {
                // Keep what could be the start of a marker.
                at = qMax(at, buffer.size() - (markerLength - 1));
                break;
            }
            reader->resyncing = false;
            at = marker + markerLength;
            reader->scanned = at;
            continue;
        }
        // A reset marker between packets.
        if (buffer.size() - at >= markerLength
            && std::memcmp(base + at, LivePacketParser::ClearMarker.constData(), size_t(markerLength)) == 0) {
            at += markerLength;
            continue;
        }
        LivePacket packet;
        int used = 0;
        const LivePacketParser::Result result = LivePacketParser::parse(base + at, buffer.size() - at, &packet, &used);
        if (result == LivePacketParser::Malformed) {
            qWarning() << "SocketInput: malformed packet, skipping to the next reset marker";
            reader->resyncing = true;
            ++at;
            continue;
        }
        // A marker within the packet, or within what has come of it so far,
        // is a reset when a packet (or another marker) follows it: the server
        // gave the packet up, and waiting for its declared size would take the
        // next packets for its rest. A marker followed by anything else is
        // picture or sound that happens to read so, as is one that ends where
        // the packet does (the next packet starts there either way).
        const int end = result == LivePacketParser::Complete ? at + used - 1 : buffer.size();
        int searched = end;
        const char *from = base + qMax(at + 1, reader->scanned - (markerLength - 1));
        bool waitForMore = result == LivePacketParser::Incomplete;
        bool reset = false;
        for (const char *found = nextMarker(from, base + end); found; found = nextMarker(found + 1, base + end)) {
            const int after = int(found - base) + markerLength;
            const LivePacketParser::Plausibility next =
                LivePacketParser::plausibleStart(base + after, buffer.size() - after);
            if (next == LivePacketParser::Plausible) {
                at = after;
                reset = true;
                break;
            }
            if (next == LivePacketParser::NeedMore) {
                // Judged again once more bytes are here.
                searched = int(found - base);
                waitForMore = true;
                break;
            }
        }
        if (reset) {
            reader->scanned = at;
            continue;
        }
        reader->scanned = qMax(reader->scanned, searched);
        if (waitForMore)
            break;
        at += used;
        handle(packet);
    }
    reader->consumed(at);
}

void SocketInputImpl::handle(const LivePacket &packet)
{
    if (packet.hasVideo && readVideo(packet.video) && !m_hasAudioSocket) {
        setCurrent(m_videoTimecode);
        publish();
    }
    if (packet.hasAudio && readAudio(packet.audio))
        publish();
}

std::shared_ptr<Media::OwnedPicture> SocketInputImpl::acquirePicture(int width, int height,
                                                                     Media::PixelPacking packing)
{
    const Media::FrameSize size(width, height);
    for (int i = m_pool.size() - 1; i >= 0; --i) {
        const std::shared_ptr<Media::OwnedPicture> &p = m_pool.at(i);
        if (p.use_count() != 1)
            continue;
        if (p->picture().packing() == packing && p->picture().frameSize() == size)
            return p;
        // A free buffer of an old size is of no more use.
        m_pool.remove(i);
    }
    auto made = std::make_shared<Media::OwnedPicture>(packing, 0, 0, Media::FrameGeometry::fromSize(width, height),
                                                      Media::ColorTable());
    if (made->isNull())
        return nullptr;
    if (m_pool.size() < LivePoolSize)
        m_pool.append(made);
    return made;
}

bool SocketInputImpl::readVideo(const LiveVideoPart &part)
{
    QByteArray payload = part.payload;
    if (part.compression == 1) {
        payload = LivePacketParser::uncompress(payload, LivePacketParser::MaxPictureBytes);
        if (payload.isNull()) {
            qWarning() << "SocketInput: video payload does not uncompress - frame dropped";
            return false;
        }
    } else if (part.compression != 0 && part.compression != 2) {
        qWarning() << "unhandled video compression:" << part.compression;
    }
    const int width = part.width;
    const int height = part.height;
    if (width <= 0 || height <= 0 || width > LivePacketParser::MaxWidth || height > LivePacketParser::MaxHeight) {
        qWarning() << "SocketInput: picture size" << width << height << "out of range - frame dropped";
        return false;
    }
    const bool jpeg = part.compression == 2;
    const std::shared_ptr<Media::OwnedPicture> picture =
        acquirePicture(width, height, jpeg ? Media::PackingYuv422 : Media::PackingYuv422p);
    if (!picture)
        return false;
    if (jpeg) {
        if (!m_decoder || m_decoderWidth != width || m_decoderHeight != height) {
            Media::Encoding encoding = Media::Encodings::mjpg();
            encoding.setGeometry(Media::FrameGeometry::fromSize(width, height), true);
            m_decoder = std::make_unique<Media::MjpegDecoder>(encoding);
            m_decoderWidth = width;
            m_decoderHeight = height;
            if (m_decoder->initialize() == Media::VideoDecoder::Failed) {
                qWarning() << "SocketInput: no JPEG decoder for" << width << height;
                m_decoder.reset();
                return false;
            }
        }
        Mem::BlockPtr block = Mem::Section::wrap(const_cast<char *>(payload.constData()), quint32(payload.size()));
        int used = 0;
        int lost = 0;
        m_decoder->decode(Mem::Section::whole(block), used, lost);
        if (!m_decoder->hasPicture() || !Media::Picture::convertTo(picture->picture(), m_decoder->takePicture())) {
            qWarning() << "SocketInput: JPEG picture not decoded - frame dropped";
            return false;
        }
    } else {
        const Mem::Section target = picture->wholeBuffer();
        if (payload.size() < 0 || quint32(payload.size()) != target.size()) {
            qWarning() << "SocketInput: video payload of" << payload.size() << "bytes does not fit a" << width << "x"
                       << height << "picture of" << target.size() << "bytes - frame dropped";
            return false;
        }
        std::memcpy(target.data(), payload.constData(), size_t(payload.size()));
    }
    m_picture = picture;
    m_videoTimecode = part.timecode;
    return true;
}

bool SocketInputImpl::readAudio(const LiveAudioPart &part)
{
    if (!part.hasSound) {
        m_audio.reset();
        setCurrent(part.timecode);
        return true;
    }
    QByteArray payload = part.payload;
    if (part.compression == 1) {
        payload = LivePacketParser::uncompress(payload, LivePacketParser::MaxAudioBytes);
        if (payload.isNull()) {
            qWarning() << "SocketInput: audio payload does not uncompress - frame dropped";
            return false;
        }
    } else if (part.compression != 0) {
        qWarning() << "unhandled audio compression:" << part.compression;
    }
    if (part.channels <= 0 || part.channels > LivePacketParser::MaxChannels || part.sampleRate <= 0
        || part.sampleCount <= 0 || part.sampleCount > LivePacketParser::MaxSampleCount) {
        qWarning() << "SocketInput: sound of" << part.channels << "channels," << part.sampleCount << "samples at"
                   << part.sampleRate << "Hz refused - frame dropped";
        return false;
    }
    const Media::AudioSpec spec(Media::AudioPacking::pcm16le, part.sampleRate, part.channels);
    if (spec.bytesFor(part.sampleCount) != payload.size()) {
        qWarning() << "SocketInput: audio payload of" << payload.size() << "bytes does not fit" << part.channels
                   << "channels of" << part.sampleCount << "samples - frame dropped";
        return false;
    }
    auto audio = std::make_shared<Media::OwnedInterleavedAudio>(spec, part.sampleCount);
    const Mem::Section target = audio->data();
    if (target.size() != quint32(payload.size()))
        return false;
    std::memcpy(target.data(), payload.constData(), size_t(payload.size()));
    m_audio = audio;
    setCurrent(part.timecode);
    return true;
}

void SocketInputImpl::setCurrent(const Media::Timecode &timecode)
{
    QMutexLocker lock(&m_ringMutex);
    m_current = timecode;
}

void SocketInputImpl::publish()
{
    LiveFrame frame;
    frame.picture = m_picture;
    frame.audio = m_audio;
    {
        QMutexLocker lock(&m_ringMutex);
        frame.frameNumber = qint32(m_current.frames());
        frame.inSync = m_current == m_videoTimecode;
        const int next = m_writeCount.loadAcquire() + 1;
        m_ring[next % RingSize] = frame;
    }
    m_writeCount.fetchAndAddRelease(1);
}

Media::Timecode SocketInputImpl::current() const
{
    QMutexLocker lock(&m_ringMutex);
    return m_current;
}

void SocketInputImpl::ensureReader()
{
    if (m_readIndex == -1)
        m_readIndex = writeCount();
}

int SocketInputImpl::position()
{
    ensureReader();
    QMutexLocker lock(&m_ringMutex);
    const LiveFrame &slot = m_ring.at(m_readIndex % RingSize);
    return slot.picture ? slot.frameNumber : -1;
}

void SocketInputImpl::step()
{
    ++m_readIndex;
    const int written = writeCount();
    const qint64 lag = qint64(written) - m_readIndex;
    if (lag < 0 || lag > RingSize)
        m_readIndex = written;
}

LiveFrame SocketInputImpl::frameAtReader()
{
    ensureReader();
    QMutexLocker lock(&m_ringMutex);
    m_lastRead = m_ring.at(m_readIndex % RingSize);
    return m_lastRead;
}

bool SocketInputImpl::hasNewFrame()
{
    ensureReader();
    QMutexLocker lock(&m_ringMutex);
    return m_ring.at(m_readIndex % RingSize).inSync;
}

int SocketInputImpl::frameDelay()
{
    ensureReader();
    const qint64 lag = qint64(writeCount()) - m_readIndex;
    if (lag < 0 || lag > 9)
        return 0;
    const Media::FrameRate rate = current().frameRate();
    // A rate from the stream: the interval is kept to what a player can use.
    qint64 interval = 40;
    if (rate.numerator() >= 1)
        interval = qBound<qint64>(1, 1000 * qint64(qMax(rate.denominator(), 0)) / rate.numerator(), 1000);
    return int(lag == 0 ? interval : interval * 10 / lag);
}

SocketInput::SocketInput(QObject *videoSocket, QObject *audioSocket)
    : d(std::make_shared<SocketInputImpl>(videoSocket, audioSocket))
{
}

SocketInput::~SocketInput() = default;

int SocketInput::frameCount()
{
    return 2147483647;
}

int SocketInput::position()
{
    return d->position();
}

bool SocketInput::setPosition(int)
{
    d->step();
    return true;
}

Media::Frame SocketInput::getFrame()
{
    const LiveFrame frame = d->frameAtReader();
    return Media::Frame(frame.picture ? frame.picture->picture() : Media::Picture(),
                        frame.audio ? frame.audio->toInterleavedAudio() : Media::InterleavedAudio(),
                        Media::FrameAncData());
}

void SocketInput::refreshIndex()
{
}

Media::FrameRate SocketInput::frameRate() const
{
    return d->current().frameRate();
}

Media::Timecode SocketInput::currentTimecode() const
{
    return d->current();
}

bool SocketInput::hasNewFrame()
{
    return d->hasNewFrame();
}

int SocketInput::frameDelay()
{
    return d->frameDelay();
}

int SocketInput::writeCount() const
{
    return d->writeCount();
}
