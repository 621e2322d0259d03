/*
 * The constructor makes one owned picture from the image; getFrame() hands it out without sound,
 * frameCount() and position() stay 0, and setPosition() accepts any number.
 */
#pragma once

#include "media/ownedpicture.h"
#include "player/frameinput.h"

#include <QImage>

//! A still picture at every position (cards, gaps, image assets).
class ImageInput : public FrameInput
{
public:
    explicit ImageInput(const QImage &image);
    ~ImageInput() override;

    int frameCount() override;
    int position() override;
    bool setPosition(int position) override;
    Media::Frame getFrame() override;
    void refreshIndex() override;

    QImage image() const { return m_image; }

private:
    QImage m_image;
    Media::OwnedPicture m_picture;
};
