#pragma once

#include "media/dataencoding.h"
#include "media/frame.h"
#include "media/reader/reader.h"

#include <memory>

namespace Media {

class Container;
class VideoDecoder;
class VideoStream;

//! The working reader: one container, at most one video decoder (for the
//! container's first video stream) and one combined audio output. It seeks
//! with group-of-pictures awareness, discards the pictures decoded before a
//! seek target, answers frames of an incomplete group of pictures from the
//! pending picture, and hands out whole frames.
class GeneralReader : public Reader
{
public:
    //! Frames per second of the audio-only frame stream when the clip has no
    //! video to take a rate from (the players' own pace for a clip without one).
    static FrameRate defaultAudioFrameRate() { return FrameRate(25, 1, false); }

    explicit GeneralReader(std::unique_ptr<Container> container);
    ~GeneralReader() override;

    bool refreshIndex(const std::any &index) override;
    bool initialize() override;
    int setDecodeResolution(int level) override;
    bool setDraftDecode(bool draft) override;
    bool setBitDepth(int bits) override;
    //! Replaces the frame stream by an audio-only one at position 0, paced at
    //! the container's video rate, or defaultAudioFrameRate without video.
    bool useAudioFrameStream() override;

    //! The container's frame count while a video stream is chosen, else 0.
    int frameCount() const;
    //! The container's frame rate; the invalid rate for a clip without video.
    FrameRate frameRate() const;
    int position() const;
    AudioEncoding audioEncoding() const;
    AudioEncoding outputAudioEncoding() const;
    DataEncoding dataEncoding() const;
    Encoding videoEncoding() const;
    Encoding decodedEncoding() const;
    int rawVideoBufferSize() const { return m_rawVideoBufferSize; }
    int rawAudioBufferSize() const { return m_rawAudioBufferSize; }
    bool hasVariableFrameRate() const;

    //! The frame at position, then position advances; null on failure.
    Frame getFrame();
    //! The next decoded picture; null on failure.
    Picture getPicture();
    bool decodeFrame();
    bool feedOrFlushDecoder(int &packetsRead, int &packetsLost);
    //! True for a packet on a seek's way to its frame that the frame does not
    //! need: a picture shown before the frame that no picture refers to.
    bool leftOutOnTheWay(VideoStream *stream, const Mem::Section &packet) const;
    //! The audio of frame `position` at the rate, then position advances.
    InterleavedAudio getAudio(const FrameRate &rate);
    bool seek(int frame);
    int gopStartToDecode(int frame) const;
    int gopStartAtOrAfter(int frame) const;

    Container *container() const { return m_container.get(); }
    VideoDecoder *decoder() const { return m_decoder.get(); }
    int framesToDiscard() const { return m_framesToDiscard; }
    //! Packets seeks left out on their way to their frames so far.
    qint64 packetsLeftOut() const { return m_packetsLeftOut; }
    //! Packets handed to the decoder so far: the pictures it decoded where
    //! the stream delivers whole pictures.
    qint64 packetsDecoded() const { return m_packetsDecoded; }
    int duplicatesToInsert() const { return m_duplicatesToInsert; }

private:
    bool setUpVideo();
    bool primeDecoder();
    std::optional<AspectRatio> chooseDisplayAspectRatio() const;
    bool feedPacket(const Mem::Section &packet, int &lost);
    //! The sound of that frame (its count of samples), read on from where
    //! the sound is: frames dropped after a seek count their own.
    InterleavedAudio frameAudio(int frame);
    //! One frame of those a seek decodes on its way to its frame is done
    //! with: its sound goes by (frames before the clip's first have none).
    void passDiscardedFrame();
    FrameData rawEssence(int frame);
    void keepForHolds(const Picture &picture);

    std::unique_ptr<Container> m_container;
    std::unique_ptr<VideoDecoder> m_decoder;
    qint32 m_position = -1;
    qint32 m_videoIndex = -1;
    qint32 m_framesToDiscard = 0;
    //! The first frame a seek decodes on its way to its frame.
    qint32 m_discardFrom = 0;
    qint64 m_packetsLeftOut = 0;
    qint64 m_packetsDecoded = 0;
    qint32 m_duplicatesToInsert = 0;
    //! Frames still to show with the last picture, which is kept for them.
    qint32 m_heldFrames = 0;
    bool m_keepsLastPicture = false;
    Picture m_lastPicture;
    qint32 m_rawVideoBufferSize = 0;
    qint32 m_rawAudioBufferSize = 0;
    qint32 m_audioSampleInSecond = 0;
    qint32 m_audioSecond = 0;
};

} // namespace Media
