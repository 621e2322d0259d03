#pragma once

#include "media/heldpictures.h"
#include "media/ownedpicture.h"
#include "media/reader/codec/codecbufstream.h"
#include "media/reader/codec/codeccallbacks.h"
#include "media/reader/codec/codecframe.h"
#include "media/reader/videodecoder.h"

#include <deque>
#include <memory>
#include <vector>

namespace Media {

class CodecStream;

//! The common base of the decoders that feed a codec-layer decoder stream
//! (H.264, AVC-Intra, MPEG-2, JPEG 2000): it opens and initialises the
//! stream, feeds packets, takes each decoded picture into its output frame,
//! queues owned copies and hands them out, drains at the end and restarts
//! after a seek. Subclasses open the stream and may lay out the frame.
class CodecVideoDecoder : public VideoDecoder
{
public:
    //! Reads of the state word in one handleDecoderState before it gives up.
    static constexpr int MaxStateReads = 16;
    //! Pictures one flush drains at most.
    static constexpr int MaxFlushedPictures = 256;
    //! Pictures a player holds at once besides the decoder.
    static constexpr int PicturesHeldByView = Media::PicturesHeldByPlayer;
    //! Released pictures kept for their buffers: enough that one the view has
    //! let go is among them, plus one for a view that is late.
    static constexpr int MaxSparePictures = PicturesHeldByView + 1;

    CodecVideoDecoder(const QString &className, const Encoding &encoding);
    ~CodecVideoDecoder() override;

    //! 0 failed, 1 wants initialisation data, 2 ready.
    int initialize() override;
    //! The result of the last state check: 0 error, 1 more data, 2 a picture.
    //! `lost` counts the pieces of the packet that ended in a decoding error.
    int decode(const Mem::Section &packet, int &used, int &lost) override;
    bool flush() override;
    bool hasPicture() const override { return !m_queue.empty(); }
    Picture takePicture() override;
    void reset() override;
    void takeWholePictures() override;
    void skipPictures(int count) override;

    //! Output buffers made so far (the others were written again).
    qint64 picturesAllocated() const { return m_picturesAllocated; }
    //! Pictures copied out of the stream so far (skipped ones are not).
    qint64 picturesWritten() const { return m_picturesWritten; }
    //! Released pictures kept for their buffers (at most MaxSparePictures).
    int sparePictures() const { return int(m_spare.size()); }

protected:
    virtual bool preallocateOutputFrame();
    virtual quint32 decoderOptions() const { return 0; }
    //! Takes the stream's ready picture straight into the owned picture that
    //! joins the queue (laid out as the output frame's picture), in one pass;
    //! returns the stream's answer (0 taken).
    int takeReadyPicture(CodecBufStream &stream);
    //! Called when the output frame was laid out again for the stream's
    //! chroma (8-bit 4:2:0 or 4:2:2) before a picture is taken.
    virtual void outputPackingChanged(PixelPacking) {}
    //! Opens the subclass's stream with the table of callbacks(); null on failure.
    virtual std::unique_ptr<CodecStream> createVideoStream() = 0;
    virtual bool needsInitializationData() const { return false; }
    virtual int handleDecoderState();

    CodecCallbacks &callbacks() { return m_callbacks; }
    CodecBufStream &bufStream();
    bool hasBufStream() const { return bool(m_bufStream); }
    std::unique_ptr<CodecFrame> &outputFrame() { return m_outputFrame; }
    //! Feeds a whole section as decode does; the error count is returned through `errors`.
    int feedSection(const Mem::Section &packet, int &used, int &errors);

private:
    //! Lays an 8-bit planar output frame out again as 4:2:0 or 4:2:2, as the
    //! stream's next picture is.
    void followStreamChroma(CodecBufStream &stream);
    //! A released picture of the layout whose buffer nobody else holds, else a new one; null when none can be made.
    std::shared_ptr<OwnedPicture> pictureLike(const Picture &layout);
    void keepSpare(std::shared_ptr<OwnedPicture> picture);

    CodecCallbacks m_callbacks;
    std::unique_ptr<CodecBufStream> m_bufStream;
    bool m_wholePictures = false;
    std::unique_ptr<CodecFrame> m_outputFrame;
    //! Null entries stand for skipped pictures.
    std::deque<std::shared_ptr<OwnedPicture>> m_queue;
    int m_picturesToSkip = 0;
    qint64 m_picturesWritten = 0;
    std::shared_ptr<OwnedPicture> m_current;
    //! Pictures taken and released since: their buffers take later pictures
    //! in place of new allocations.
    std::vector<std::shared_ptr<OwnedPicture>> m_spare;
    qint64 m_picturesAllocated = 0;
};

} // namespace Media
