#include "media/reader/imageseqvideostream.h"

#include "media/encodings.h"
#include "media/reader/cineonimage.h"
#include "media/reader/imageconverter.h"
#include "media/reader/picturepacket.h"
#include "util/imageutils.h"

#include <QDebug>
#include <QFile>
#include <QImage>

namespace Media {

namespace {

Encoding encodingOfStillType(const Util::FileType &type)
{
    if (type == Util::FileType::bmp())
        return Encodings::bmp();
    if (type == Util::FileType::png())
        return Encodings::png();
    if (type == Util::FileType::jpeg())
        return Encodings::jpeg();
    if (type == Util::FileType::jpeg2000())
        return Encodings::jpeg2000();
    if (type == Util::FileType::tiff())
        return Encodings::tiff();
    return Encoding();
}

} // namespace

ImageSeqVideoStream::ImageSeqVideoStream(const Util::FileType &fileType, const QDir &folder)
    : m_fileType(fileType)
    , m_dir(std::make_unique<ImageSeqDir>(fileType, folder))
    , m_buffer(std::make_unique<StreamPacketBuffer>())
{
    m_buffer->setMaxPacketCount(PacketLimit);
    if (fileType == Util::FileType::jpeg2000()) {
        // Qt reads no JPEG 2000; the in-process decoder does, from the first frame on.
        m_useQtReader = false;
        m_qtReads = false;
    }
    const ImageFileInfo info = loadImage();
    if (!info.encoding.isNull()) {
        m_encoding = info.encoding;
        m_frameSize = info.picture.picture().frameSize();
    }
    m_timecode = info.timecode;
    m_frameRate = info.timecode.frameRate();
}

ImageSeqVideoStream::~ImageSeqVideoStream() = default;

Mem::Section ImageSeqVideoStream::getPacketByIndex(int frame)
{
    return m_buffer->packetAt(frame);
}

Mem::Section ImageSeqVideoStream::getData()
{
    while (!m_buffer->hasPacket()) {
        const ImageFileInfo info = loadImage();
        if (info.picture.isNull()) {
            // This frame has no picture; the next read is the next frame's.
            if (m_readIndex >= 0 && m_readIndex < frameCount() - 1) {
                ++m_readIndex;
                m_buffer->reset(m_readIndex);
            }
            return Mem::Section();
        }
        ++m_readIndex;
        m_buffer->append(std::make_unique<PicturePacket>(info.picture));
    }
    return m_buffer->nextPacket();
}

void ImageSeqVideoStream::consume(int bytes)
{
    m_buffer->consume(bytes);
}

int ImageSeqVideoStream::frameCount() const
{
    return m_dir->count();
}

bool ImageSeqVideoStream::seek(int frame)
{
    if (frame < 0 || frame >= frameCount()) {
        qWarning() << "ImageSeqStream: seek to non-existent position" << frame;
        return false;
    }
    m_readIndex = frame;
    // Pictures read before the seek must not reach the decoder as frames of
    // the new position, and the buffer's numbering must stay the frames'.
    m_buffer->reset(frame);
    return true;
}

ImageFileInfo ImageSeqVideoStream::loadImage()
{
    const QString path = m_dir->at(m_readIndex);
    if (path.isEmpty() || !QFile::exists(path)) {
        qWarning() << "file does not exist at expected path" << path;
        return ImageFileInfo();
    }
    const Util::FileType &type = m_fileType;
    if (type == Util::FileType::dng()) {
        qWarning() << "DNG Image format not supported on this platform";
        return ImageFileInfo();
    }
    if (type == Util::FileType::exr()) {
        qWarning() << "OpenEXR Image format not supported on this platform";
        return ImageFileInfo();
    }
    if (type == Util::FileType::cineon() || type == Util::FileType::dpx())
        return Cineon::loadImageFile(path);
    if (type == Util::FileType::arriRaw()) {
        qWarning() << "ArriRaw Image format not supported on this platform";
        return ImageFileInfo();
    }
    if (type.isRawImage())
        return ImageFileInfo();
    if (encodingOfStillType(type).isNull())
        return ImageFileInfo();
    return loadWithQt(path);
}

ImageFileInfo ImageSeqVideoStream::loadWithQt(const QString &path)
{
    // The reader that read the frames before goes first. Qt failing on a
    // frame the converter reads makes the converter go first from then on
    // (a sequence Qt cannot read is tried by Qt once). A frame neither reads
    // (cut short, damaged) fails alone: the frames after it, and those
    // before it visited again, are read as before.
    auto readWithQt = [this, &path] {
        return Util::pictureFromFile(path, QSize(), m_fileType.name().toLatin1().constData(), Util::MaxStillPixels);
    };
    QImage image;
    bool triedQt = false;
    if (m_useQtReader) {
        triedQt = true;
        image = readWithQt();
        if (image.isNull())
            qWarning() << "failed to load image file using qimage" << path;
    }
    if (image.isNull()) {
        image = loadImageWithConverter(path);
        if (image.isNull())
            qWarning() << "failed to load image file using imagemagick" << path;
        else if (m_useQtReader)
            m_useQtReader = false;
    }
    if (image.isNull() && !triedQt && m_qtReads)
        image = readWithQt();
    if (image.isNull()) {
        qWarning() << "failed to load image file" << path;
        return ImageFileInfo();
    }
    // Palette, grey-scale and deeper images are shown like the others.
    if (image.format() != QImage::Format_RGB32 && image.format() != QImage::Format_ARGB32)
        image = image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    Mem::BlockPtr keeper;
    const Picture picture = Picture::fromQImage(image, keeper);
    if (picture.isNull())
        return ImageFileInfo();
    ImageFileInfo info;
    info.fileType = m_fileType;
    info.picture = OwnedPicture(picture);
    info.encoding = encodingOfStillType(m_fileType);
    info.encoding.setPixelPacking(picture.packing(), false);
    info.encoding.setGeometry(picture.geometry(), false);
    return info;
}

} // namespace Media
