#pragma once

#include "media/colormatrix.h"
#include "media/ownedpicture.h"

#include <cstdint>
#include <vector>

namespace Media {

class Picture;

//! Makes the pixels a view shows from a picture in one pass, at the view's
//! size: each output pixel is the bilinear blend of the four nearest samples
//! (what a texture unit's linear filter gives when it draws a larger
//! picture smaller), read from every line of the active area or from every
//! second one (one field of a tall interlaced picture), and written as packed 8-bit
//! Y'CbCr, RGB or 32-bit BGRX. Only the source samples the result needs are
//! read; the common decoder layouts (8-bit 4:2:0, 4:2:2 and 4:4:4, 10-bit
//! planar and `uyvy10`) are sampled where they lie, the others go through one
//! 4:4:4 conversion first. Chroma is up-sampled exactly as the conversion to
//! 4:4:4 does it, so a picture sampled at its own size equals that
//! conversion. The scratch memory is kept from picture to picture: a view
//! that shows one picture after another at one size allocates nothing.
class ViewSampler
{
public:
    enum class Output {
        Ycbcr24, // Y' Cb Cr
        Rgb24,   // R G B
        Bgrx32,  // B G R 255
    };

    struct Target
    {
        int width = 0;
        int height = 0;
        //! Bytes from one output line to the next.
        int stride = 0;
        uint8_t *data = nullptr;
        Output output = Output::Ycbcr24;
        //! The matrix of the RGB outputs.
        YcbcrMatrix matrix = YcbcrMatrix::Bt601;
    };

    //! Bytes per pixel of an output.
    static int bytesPerPixel(Output output);
    //! The lines a view samples of a picture of height lines and field
    //! dominance: every line of a progressive one (one field of it would
    //! throw half its lines away); one field (lineStep 2) of an interlaced or
    //! unknown one from 480 lines up, where its two fields are apart in time;
    //! every line of a smaller one.
    static int lineStepFor(int height, int dominance);
    static int lineStepFor(const Picture &picture);

    //! Fills the target from the active area of the picture, read every
    //! lineStep (1 or 2) lines. False, with a warning, when the picture is
    //! null, its planes do not hold its area, its layout cannot be read or
    //! the target is empty or larger than the area: nothing is written then.
    bool sample(const Picture &picture, int lineStep, const Target &target);

private:
    struct Band;
    bool sampleDirect(const Picture &picture, int lineStep, const Target &target);

    std::vector<int32_t> m_x0;
    std::vector<int32_t> m_x1;
    std::vector<uint16_t> m_fx;
    std::vector<int32_t> m_cx0;
    std::vector<int32_t> m_cx1;
    std::vector<uint8_t> m_lines;
    OwnedPicture m_converted;
};

} // namespace Media
