#pragma once

#include "media/reader/picturestream.h"

namespace Media {

class GeneralReader;

//! The picture stream of a general reader: every operation asks the reader.
class GeneralPictureStream : public PictureStream
{
public:
    explicit GeneralPictureStream(GeneralReader *reader);

    FrameRate frameRate() const override;
    //! The geometry of the reader's video encoding.
    FrameGeometry geometry() const override;
    int frameCount() const override;
    int position() const override;
    bool seek(int frame) override;
    int gopStartToDecode(int frame) const override;
    int gopStartAtOrAfter(int frame) const override;
    Picture getPicture() override;

private:
    GeneralReader *m_reader;
};

} // namespace Media
