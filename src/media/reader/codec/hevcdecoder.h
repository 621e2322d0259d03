#pragma once

#include "media/ownedpicture.h"
#include "media/reader/codec/codeccallbacks.h"
#include "media/reader/codec/codecrecords.h"
#include "media/reader/codec/hevcdecoderconfig.h"
#include "media/reader/codec/planelayout.h"
#include "media/reader/videodecoder.h"

#include <QMap>

#include <memory>
#include <vector>

namespace Media {

class CodecStream;

//! Decodes HEVC essence under the settings group "hevc". It talks to its
//! codec-layer stream itself, writes each picture into one output picture
//! (converted to the configured fourcc, "I444" by default, "v210" for 10-bit
//! and "W412" for 12-bit streams, or copied in the stream's own layout), reads
//! the stream's time code and can check every picture against the MD5
//! digests of the stream's decoded-picture-hash messages. Pictures handed out
//! share their output picture until the next one is taken; one whose block a
//! caller still holds then (a view showing it) is left alone, and the next
//! picture goes to another output picture of the same layout.
class HevcDecoder : public VideoDecoder
{
public:
    //! initializeWithData calls that may pass without a first picture.
    static constexpr int MaxBuffersBeforeFirstPicture = 1000;

    explicit HevcDecoder(const Encoding &encoding);
    ~HevcDecoder() override;

    //! 0 failed, 1 ready for initialisation data.
    int initialize() override;
    int initializeWithData(const Mem::Section &packet, int &used) override;
    int initializeWithoutData() override;
    //! 0 decoding error (counted in `lost`), 1 taken without a picture, 2 a picture is ready.
    int decode(const Mem::Section &packet, int &used, int &lost) override;
    bool flush() override;
    bool hasPicture() const override;
    Picture takePicture() override;
    void reset() override;
    void takeWholePictures() override;
    void skipPictures(int count) override;
    //! Its first picture unit is a sub-layer non-reference picture of the
    //! highest sub-layer the stream's sequence parameter set allows (as read
    //! from the packets decoded so far): no picture refers to it.
    bool isNonReferencePicture(const Mem::Section &packet) const override;
    std::optional<Timecode> timecode() const override;

    bool setDecoderParameter(qint64 value, quint32 id);
    bool initializeParameters();
    void checkForHigherBitDepth(Encoding &encoding);

    const HevcDecoderConfig &config() const { return m_config; }
    bool frameHashPresent() const { return m_frameHashPresent; }
    bool planeMd5Ok(int plane) const { return m_planeMd5Ok[qBound(0, plane, 2)]; }
    quint32 picturesDecoded() const { return m_picturesDecoded; }
    //! Pictures handed out so far (skipped ones are not).
    qint64 picturesWritten() const { return m_picturesWritten; }

    //! The fields the decoder reads of a time-code message.
    struct TimecodeRecord
    {
        qint32 dropFrame = 0;
        qint32 hours = 0;
        qint32 minutes = 0;
        qint32 seconds = 0;
        qint32 frames = 0;
        qint32 framesPerSecond = 0;
    };
    //! The first clock timestamp of a time-code SEI payload (ITU-T H.265 D.2.27).
    static bool parseTimecodeSei(const QByteArray &payload, TimecodeRecord &record);

protected:
    //! Opens the stream; null on failure.
    virtual std::unique_ptr<CodecStream> createVideoStream();

private:
    //! Field order, time code and bit depth, once the first picture is there.
    //! Reads the stream's state; with a picture out, describes the stream from it.
    bool firstPictureOut();
    void discoverFromFirstPicture();
    bool getFrame();
    void initializeFrame();
    void initializeFrameNoConversion();
    bool setUpOutput(quint32 fourcc, qint32 width, qint32 height, bool converting);
    //! Makes the output picture one nobody else holds; false without one.
    bool freeOutputFrame();
    void pointRecordAtOutput();
    bool retrievePicture();
    void checkPictureMd5(const QList<QByteArray> &digests);
    void pictureInfo(qint32 pictureOrderCount, qint32 sliceType, bool error, bool skipped);
    QList<QByteArray> pictureDigests();
    QString commandName(quint32 id) const;

    HevcDecoderConfig m_config;
    bool m_planeMd5Ok[3] = {true, true, true};
    bool m_frameHashPresent = false;
    bool m_wholePictures = false;
    CodecCallbacks m_callbacks;
    std::unique_ptr<CodecStream> m_stream;
    mutable quint32 m_stateWord = 0;
    CodecFrameRecord m_frameRecord;
    PlaneLayout m_layout;
    std::unique_ptr<OwnedPicture> m_outputFrame;
    //! Earlier output pictures, of the output frame's layout, that callers
    //! may still hold.
    std::vector<std::unique_ptr<OwnedPicture>> m_spareFrames;
    bool m_converting = false;
    quint32 m_outputAlignment = 0;
    bool m_outputSetUp = false;
    bool m_discovered = false;
    quint32 m_picturesDecoded = 0;
    qint64 m_picturesWritten = 0;
    //! sps_max_sub_layers_minus1 of the last sequence parameter set decoded; -1 none yet.
    int m_highestTemporalId = -1;
    int m_picturesToSkip = 0;
    int m_buffersBeforeFirstPicture = 0;
    bool m_timecodeFound = false;
    TimecodeRecord m_timecodeRecord;
    QMap<quint32, QString> m_commandNames;
};

} // namespace Media
