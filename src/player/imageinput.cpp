#include "player/imageinput.h"

FrameInput::~FrameInput() = default;

ImageInput::ImageInput(const QImage &image)
{
    // The frames handed out own their pixels: a picture still on its way to
    // a view outlives this input.
    if (!image.isNull()) {
        m_image = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                      ? image
                      : image.convertToFormat(QImage::Format_RGB32);
        Mem::BlockPtr keeper;
        const Media::Picture wrapped = Media::Picture::fromQImage(m_image, keeper);
        if (!wrapped.isNull())
            m_picture = Media::OwnedPicture(wrapped);
    }
}

ImageInput::~ImageInput() = default;

int ImageInput::frameCount()
{
    return 0;
}

int ImageInput::position()
{
    return 0;
}

bool ImageInput::setPosition(int)
{
    return true;
}

Media::Frame ImageInput::getFrame()
{
    return Media::Frame(m_picture.picture(), Media::InterleavedAudio(), Media::FrameAncData());
}

void ImageInput::refreshIndex() {}
