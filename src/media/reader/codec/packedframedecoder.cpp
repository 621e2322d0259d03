/*
 * Decodes one packet into one packed 4:2:2 picture that the decoder owns and reuses. openHandle
 * and allocatePicture must both have succeeded before decode can: it hands the codec a record
 * pointing straight at the picture's first plane, so no copy follows. m_frameReady is set by a
 * successful decode and cleared by the next decode, takePicture or reset.
 */
#include "media/reader/codec/packedframedecoder.h"

#include "media/fielddominance.h"
#include "media/reader/codec/planelayout.h"

#include <QDebug>

namespace Media {

PackedFrameDecoder::PackedFrameDecoder(const QString &className, const Encoding &encoding,
                                       CodecFrameDecoder::Codec codec)
    : VideoDecoder(encoding)
    , m_className(className)
    , m_codec(codec)
    , m_callbacks(className, CodecCallbacks::tagFor(this))
{
}

// Members are destroyed in reverse order of declaration, so m_handle goes before the m_callbacks
// it was opened with.
PackedFrameDecoder::~PackedFrameDecoder() = default;

bool PackedFrameDecoder::openHandle()
{
    m_handle = CodecFrameDecoder::open(m_codec, m_callbacks);
    return bool(m_handle);
}

bool PackedFrameDecoder::allocatePicture(const Encoding &encoding)
{
    const QPair<bool, qint32> dominance = encoding.dominance();
    const QPair<bool, qint32> physical = encoding.physicalDominance();
    m_picture = std::make_unique<OwnedPicture>(PackingYuv422, pictureDominance(dominance),
                                               physical.first ? physical.second : 0, encoding.geometry(),
                                               ColorTable());
    // A null picture is dropped at once, so decode can take a set m_picture as one with pixels to
    // write to.
    if (m_picture->isNull())
        m_picture.reset();
    return bool(m_picture);
}

int PackedFrameDecoder::decode(const Mem::Section &packet, int &used, int &)
{
    // Cleared first, so that a failed decode does not leave an earlier picture marked as ready.
    m_frameReady = false;
    // Stays 0 when the handle or the picture is missing, which then ends in the same warning and
    // error as a codec failure; 1 is the success value.
    int result = 0;
    if (m_handle && m_picture) {
        Picture &picture = m_picture->picture();
        const FrameSize size = effectiveEncoding().frameSize();
        CodecFrameRecord record;
        // A negative size would turn into a huge unsigned one (-1 into 4294967295), so it is
        // raised to 0 before the cast.
        record.width = quint32(qMax(0, size.width()));
        record.height = quint32(qMax(0, size.height()));
        record.fourcc = fourccCode("YUYV");
        record.plane[0] = picture.plane(0).data().data();
        record.stride[0] = picture.plane(0).stride();
        // The picture's own size bounds what is written.
        record.width = qMin<quint32>(record.width, quint32(picture.frameSize().width()));
        record.height = qMin<quint32>(record.height, quint32(picture.frameSize().height()));
        result = m_handle->decompress(packet.constData(), int(qMin<quint32>(packet.size(), quint32(INT_MAX))), record);
    }
    if (result == 1) {
        m_frameReady = true;
        used = int(packet.size());
        return 2;
    }
    qWarning().noquote() << m_className + QStringLiteral(": decode error") << result;
    return DecodeError;
}

Picture PackedFrameDecoder::takePicture()
{
    // The flag is cleared but not tested: ask hasPicture first, since pixels of an earlier or
    // failed decode are handed out just the same. Without an allocated picture the result is a
    // default Picture.
    m_frameReady = false;
    return m_picture ? m_picture->picture() : Picture();
}

} // namespace Media
