#include "media/reader/codec/codecvideodecoder.h"

#include "media/fielddominance.h"
#include "media/reader/codec/codecassertion.h"
#include "media/reader/codec/codecstream.h"
#include "media/reader/codec/planelayout.h"
#include "util/kelmerror.h"

#include <QDebug>

#include <limits>

namespace Media {

namespace {
constexpr const char *DecoderSource = "media/reader/codec/codecvideodecoder";
}

CodecVideoDecoder::CodecVideoDecoder(const QString &className, const Encoding &encoding)
    : VideoDecoder(encoding)
    , m_callbacks(className, CodecCallbacks::tagFor(this))
{
}

CodecVideoDecoder::~CodecVideoDecoder()
{
    m_current.reset();
    m_queue.clear();
    m_outputFrame.reset();
    m_bufStream.reset();
}

CodecBufStream &CodecVideoDecoder::bufStream()
{
    if (!m_bufStream)
        raiseAssertion(__LINE__, DecoderSource);
    return *m_bufStream;
}

int CodecVideoDecoder::initialize()
{
    try {
        std::unique_ptr<CodecStream> stream = createVideoStream();
        if (!stream)
            raiseAssertion(QStringLiteral("MainConceptVideoDecoder: Failed to create video stream"), __LINE__, DecoderSource);
        if (m_wholePictures)
            stream->takeWholePictures();
        m_bufStream = std::make_unique<CodecBufStream>(std::move(stream));
        m_bufStream->initialize(decoderOptions());
        if (!preallocateOutputFrame())
            raiseAssertion(QStringLiteral("MainConceptVideoDecoder: Decoder failed to pre-allocate output frame"),
                           __LINE__, DecoderSource);
    } catch (const Exceptions::KelmError &error) {
        qWarning().noquote() << error.message();
        return Failed;
    }
    return needsInitializationData() ? NeedsData : Ready;
}

int CodecVideoDecoder::feedSection(const Mem::Section &packet, int &used, int &errors)
{
    CodecBufStream &stream = bufStream();
    used = 0;
    errors = 0;
    const uchar *data = packet.constData();
    const int size = data ? int(qMin<quint32>(packet.size(), quint32(std::numeric_limits<int>::max()))) : 0;
    if (size == 0)
        return 1;
    int result = 1;
    int idle = 0;
    while (used < size) {
        const int taken = qBound(0, stream.feed(data + used, size - used), size - used);
        used += taken;
        result = handleDecoderState();
        if (result == 0)
            ++errors;
        // A stream that takes nothing and gives nothing would hold the loop.
        if (taken == 0 && result != 2) {
            if (++idle >= 2)
                break;
        } else {
            idle = 0;
        }
    }
    return result;
}

int CodecVideoDecoder::decode(const Mem::Section &packet, int &used, int &lost)
{
    return feedSection(packet, used, lost);
}

int CodecVideoDecoder::handleDecoderState()
{
    CodecBufStream &stream = bufStream();
    for (int reads = 0; reads < MaxStateReads; ++reads) {
        const quint32 state = stream.state();
        if (state == 0)
            return 1;
        if (state & CodecStream::DecodingError) {
            qWarning() << "MainConceptVideoDecoder::handleDecoderState Decoding error, the stream might have errors";
            return 0;
        }
        if ((state & CodecStream::PictureReady) == CodecStream::PictureReady && m_outputFrame
            && takeReadyPicture(stream) == 0)
            return 2;
    }
    qWarning() << "MainConceptVideoDecoder::handleDecoderState a ready picture could not be taken";
    return 0;
}

std::shared_ptr<OwnedPicture> CodecVideoDecoder::pictureLike(const Picture &layout)
{
    // A spare a view still shows stays in the list (dropping it would make
    // every next picture a fresh buffer); one nobody holds any more is written
    // again, or dropped when the stream's layout has changed since.
    auto it = m_spare.begin();
    while (it != m_spare.end()) {
        const std::shared_ptr<OwnedPicture> &spare = *it;
        if (spare.use_count() != 1 || spare->wholeBuffer().blockRef().use_count() != 1) {
            ++it;
            continue;
        }
        const Picture &target = spare->picture();
        if (target.packing() == layout.packing() && target.geometry() == layout.geometry()
            && target.dominance() == layout.dominance() && target.physicalDominance() == layout.physicalDominance()) {
            std::shared_ptr<OwnedPicture> free = std::move(*it);
            m_spare.erase(it);
            return free;
        }
        it = m_spare.erase(it);
    }
    auto picture = std::make_shared<OwnedPicture>(layout.packing(), layout.dominance(), layout.physicalDominance(),
                                                  layout.geometry(), layout.colorTable());
    if (picture->isNull())
        return nullptr;
    ++m_picturesAllocated;
    return picture;
}

void CodecVideoDecoder::keepSpare(std::shared_ptr<OwnedPicture> picture)
{
    // Bounded: past the limit the oldest goes, and whoever still holds it keeps it.
    m_spare.push_back(std::move(picture));
    if (m_spare.size() > size_t(MaxSparePictures))
        m_spare.erase(m_spare.begin());
}

void CodecVideoDecoder::followStreamChroma(CodecBufStream &stream)
{
    // An 8-bit 4:2:0 stream comes out as 4:2:0, one plain copy a plane: laid
    // out as 4:2:2 every picture would be up-sampled into twice the chroma.
    // A stream that turns 4:2:2 again gets 4:2:2 again.
    if (!m_outputFrame || !stream.stream())
        return;
    const Picture &current = m_outputFrame->picture();
    if (current.packing() != PackingYuv420p && current.packing() != PackingYuv422p)
        return;
    quint32 native = 0;
    if (stream.stream()->nativeFourcc(native) != 0 || native == 0)
        return;
    const PixelPacking wanted = native == fourccCode("I420") ? PackingYuv420p : PackingYuv422p;
    if (wanted == current.packing())
        return;
    std::unique_ptr<CodecFrame> frame;
    CodecFrame::create(frame, wanted, current.dominance(), current.physicalDominance(), current.geometry(), 8, true);
    if (!frame->isValid())
        return;
    m_outputFrame = std::move(frame);
    outputPackingChanged(wanted);
}

int CodecVideoDecoder::takeReadyPicture(CodecBufStream &stream)
{
    followStreamChroma(stream);
    if (m_picturesToSkip > 0) {
        // Decoded only to reach a later picture: a 1080 4:2:2 copy per
        // picture was most of a seek's cost beyond the decoding itself.
        const int result = stream.skipPicture();
        if (result == 0) {
            --m_picturesToSkip;
            m_queue.push_back(nullptr);
        }
        return result;
    }
    // The output frame only lays the picture out: the stream writes into the
    // queued picture itself, so each picture is converted and copied once.
    CodecFrameRecord record = m_outputFrame->codecRecord();
    std::shared_ptr<OwnedPicture> target = pictureLike(m_outputFrame->picture());
    if (target) {
        Picture &picture = target->picture();
        // Its planes are in picture order (Y, Cb, Cr), not in "YV16"'s memory order.
        if (record.fourcc == fourccCode("YV16"))
            record.fourcc = fourccCode("I422");
        record.width = qMin<quint32>(record.width, quint32(picture.frameSize().width()));
        record.height = qMin<quint32>(record.height, quint32(picture.frameSize().height()));
        for (int i = 0; i < 4; ++i) {
            const bool present = i < picture.planeCount();
            record.plane[i] = present ? picture.plane(i).data().data() : nullptr;
            record.stride[i] = present ? picture.plane(i).stride() : 0;
        }
    }
    const int result = stream.takePicture(record);
    if (result == 0 && target) {
        ++m_picturesWritten;
        target->picture().setAspectRatio(AspectRatio());
        m_queue.push_back(std::move(target));
    } else if (target) {
        keepSpare(std::move(target));
    }
    return result;
}

Picture CodecVideoDecoder::takePicture()
{
    if (!m_queue.empty() && !m_queue.front()) {
        m_queue.pop_front();
        return Picture();
    }
    if (m_outputFrame && !m_queue.empty()) {
        // The picture taken before this one is released: its buffer may take
        // a later picture.
        if (m_current)
            keepSpare(std::move(m_current));
        m_current = m_queue.front();
        m_queue.pop_front();
        // pictureLike() writes a buffer again only when nobody else holds it.
        m_current->picture().setKeepsBufferWhileHeld(true);
        return m_current->picture();
    }
    qWarning() << "No valid frame available, returning empty picture";
    return Picture();
}

bool CodecVideoDecoder::flush()
{
    CodecBufStream &stream = bufStream();
    int count = 0;
    for (int round = 0; round < MaxFlushedPictures; ++round) {
        const int remaining = stream.flush();
        if (m_outputFrame && takeReadyPicture(stream) == 0)
            ++count;
        if (remaining == 0)
            break;
    }
    qDebug() << "MainConceptVideoDecoder::flush Flushed a total of " << count << " pictures from the decoder";
    return true;
}

void CodecVideoDecoder::reset()
{
    CodecBufStream &stream = bufStream();
    qDebug() << "MainConceptVideoDecoder: decoder was notified about a seek";
    // Pictures still in the stream are dropped: the re-initialisation below
    // discards them with everything buffered. Draining them first would
    // decode pictures only to drop them (a few per seek, all wasted).
    try {
        stream.initialize(decoderOptions());
    } catch (const Exceptions::KelmError &error) {
        qWarning().noquote() << "MainConceptVideoDecoder::notifySeeked error re-initializing bufstream: "
                                 + error.message();
    }
    // Their buffers take the pictures after the seek: new ones would cost a
    // page fault every 4 KB of each (a thousand per 1080 4:2:2 picture).
    for (std::shared_ptr<OwnedPicture> &picture : m_queue) {
        if (picture)
            keepSpare(std::move(picture));
    }
    m_queue.clear();
    if (m_current)
        keepSpare(std::move(m_current));
    m_picturesToSkip = 0;
}

void CodecVideoDecoder::skipPictures(int count)
{
    m_picturesToSkip = qMax(0, count);
}

void CodecVideoDecoder::takeWholePictures()
{
    m_wholePictures = true;
    if (m_bufStream && m_bufStream->stream())
        m_bufStream->stream()->takeWholePictures();
}

bool CodecVideoDecoder::preallocateOutputFrame()
{
    FrameGeometry geometry = effectiveEncoding().geometry();
    const FrameSize size = geometry.size();
    if (!size.isNull() && size.height() % 2 != 0)
        geometry = geometry.withSize(FrameSize(size.width(), size.height() + 1));
    const Encoding encoding = effectiveEncoding();
    const QPair<bool, qint32> dominance = encoding.dominance();
    const QPair<bool, qint32> physical = encoding.physicalDominance();
    CodecFrame::create(m_outputFrame, PackingYuv422p, pictureDominance(dominance),
                       physical.first ? physical.second : 0, geometry, 8, true);
    if (!m_outputFrame->isValid())
        m_outputFrame.reset();
    return bool(m_outputFrame);
}

} // namespace Media
