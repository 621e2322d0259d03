/*
 * Turns a container and a decoder into frames. initialize() opens the container, primes the
 * decoder with the first packets and sets up the sound and the streams that players read through.
 * getFrame() then gets the picture for m_position, adds raw essence, sound and ancillary data, and
 * steps the position. seek() decodes nothing: it moves the container to where decoding can start
 * and leaves counts that decodeFrame() works off at the next read. Sound is read in sequence, so
 * frames passed on the way to a target must pull their samples too.
 */
#include "media/reader/generalreader.h"

#include "media/encodings.h"
#include "media/reader/container.h"
#include "media/reader/datastream.h"
#include "media/reader/decoderchoice.h"
#include "media/reader/generalaudioframestream.h"
#include "media/reader/generalframestream.h"
#include "media/reader/generalpicturestream.h"
#include "media/reader/generaluncompressedaudiostream.h"
#include "media/reader/audiostream.h"
#include "media/reader/videodecoder.h"
#include "media/reader/videostream.h"
#include "media/samplecadence.h"

#include "util/stoprequest.h"

#include <QDebug>

namespace Media {

namespace {

// Families whose encoded frames are worth keeping beside the picture.
bool keepsRawVideo(Encoding::Family family)
{
    static const Encoding::Family families[] = {9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 24, 30, 47};
    return std::find(std::begin(families), std::end(families), family) != std::end(families);
}

bool isDolbyDigital(const AudioEncoding &encoding)
{
    return encoding.id() == AudioEncoding::ac3().id() || encoding.id() == AudioEncoding::eac3().id();
}

constexpr int RawVideoBufferBytes = 2 * 1024 * 1024;
constexpr Encoding::Family Mpeg4ProxyFamily = 42;
constexpr Encoding::Family ArriRawFamily = 35;

} // namespace

GeneralReader::GeneralReader(std::unique_ptr<Container> container)
    : m_container(std::move(container))
{
}

GeneralReader::~GeneralReader()
{
    // The order matters: the held picture goes before the decoder, and the decoder before the
    // container it was created from.
    m_lastPicture = Picture();
    m_decoder.reset();
    // The audio output stream reads the container's streams; it goes first.
    setAudioOutputStream(nullptr);
    m_container.reset();
}

bool GeneralReader::refreshIndex(const std::any &index)
{
    return m_container && m_container->refreshIndex(index);
}

bool GeneralReader::initialize()
{
    if (!m_container)
        return false;
    Container &c = *m_container;
    // The options go in before the container initialises, so that they can shape how it opens the
    // file.
    c.setAllowUnsafeEncodings(allowUnsafeEncodings());
    c.setAllowUnindexed(allowUnindexed());
    c.setApproximateGopStart(approximateGopStart());
    c.setBitDepth(bitDepth());
    c.setApplyStartOffset(applyStartOffset());
    c.setProduceRawDecodedAudio(produceRawDecodedAudio());
    c.setAudioPacking(rawDecodedPacking());
    if (!c.initialize())
        return false;
    if (!setUpVideo())
        return false;

    auto audio = std::make_unique<GeneralUncompressedAudioStream>(&c);
    audio->setIgnoreDolbyEStreams(ignoreDolbyEStreams());
    audio->setProduceRawDecodedAudio(produceRawDecodedAudio());
    qint8 channels = 0;
    if (outputChannelCount(&channels))
        audio->setOutputChannelCount(channels);
    if (produceRawDecodedAudio())
        audio->setRawDecodedPacking(rawDecodedPacking());
    // Sound that fails to start does not fail the clip. The stream is kept if it has a
    // specification even so; otherwise audioOutputStream() stays null, and the methods that read
    // sound test for that.
    if (!audio->initialize())
        qWarning() << "Media::GeneralReader: Unable to initialize outAudioStream, can't decode all audio, continuing "
                      "anyway";
    if (!audio->spec().isNull())
        setAudioOutputStream(std::move(audio));

    QList<AudioTrackInfo> audioTracks;
    // Null streams are left out, so a track's place in the list can differ from its stream number:
    // if stream 0 is null, stream 1 becomes the first track. The descriptor is therefore looked up
    // by stream number.
    for (int i = 0; i < c.audioStreamCount(); ++i) {
        AudioStream *stream = c.audioStream(i);
        if (!stream)
            continue;
        AudioTrackInfo track = stream->trackInfo();
        if (const std::optional<AudioDescriptor> descriptor = c.audioDescriptor(i))
            track.setDescriptor(*descriptor);
        audioTracks << track;
    }
    setAudioTracks(audioTracks);
    QList<DataTrackInfo> dataTracks;
    for (int i = 0; i < c.dataStreamCount(); ++i) {
        if (DataStream *stream = c.dataStream(i))
            dataTracks << DataTrackInfo(stream->location(), stream->encodingId());
    }
    setDataTracks(dataTracks);

    setClipName(c.clipName());
    setSourceName(c.sourceName());
    setComment(c.comment());
    setScene(c.scene());
    setTake(c.take());
    setProjectName(c.projectName());
    setCreationDate(c.creationDate());
    setModificationDate(c.modificationDate());
    setStartTimecode(c.startTimecode());
    setImage(c.image());
    setMetadata(c.metadata());
    if (const std::optional<AspectRatio> ratio = chooseDisplayAspectRatio())
        setDisplayAspectRatio(*ratio);

    // A timecode from the decoder replaces the container's, so this must come after the
    // container's was set. One without a frame rate borrows the container's rate; if that is null
    // too, the container's timecode stays.
    if (m_decoder) {
        if (std::optional<Timecode> timecode = m_decoder->timecode()) {
            if (timecode->frameRate().isNull())
                timecode = Timecode(timecode->hours(), timecode->minutes(), timecode->seconds(), timecode->frame(),
                                    c.frameRate());
            if (!timecode->frameRate().isNull())
                setStartTimecode(*timecode);
        }
    }
    // A clip of sound alone is complete here, without picture or frame stream;
    // useAudioFrameStream() supplies the latter.
    if (!m_decoder)
        return true;

    setPictureStream(std::make_unique<GeneralPictureStream>(this));
    setFrameStream(std::make_unique<GeneralFrameStream>(this));
    // seek() refuses frame 0 when the count is 0, so a clip with a decoder but no frames fails
    // here.
    if (!seek(0))
        return false;

    const Encoding effective = m_decoder->effectiveEncoding();
    if (rawVideoEssence() && keepsRawVideo(effective.family())) {
        // Starts at 2 MiB, times 4 for pictures wider than 1920, times 2 for more than 8 bits:
        // 3840 wide at 10 bits gives 16 MiB, while 1920 wide at 8 bits stays at 2. A size above 0
        // is also what makes getFrame() attach raw packets.
        m_rawVideoBufferSize = RawVideoBufferBytes;
        if (effective.activeSize().width() > 1920)
            m_rawVideoBufferSize *= 4;
        const Encoding decoded = m_decoder->decodedEncoding();
        if (!decoded.isNull()) {
            const int depth = pixelPackingBitDepth(decoded.pixelPacking());
            qInfo().noquote() << "GeneralReader::initialize() bitDepth is" << bitDepthName(depth);
            if (depth > 8)
                m_rawVideoBufferSize *= 2;
        }
    }
    return true;
}

// Creates and primes the decoder for the first video stream, then publishes the video track. It
// runs again when the decode resolution changes, so it must clear what an earlier decoder left. A
// container without video counts as success and gets no decoder.
bool GeneralReader::setUpVideo()
{
    Container &c = *m_container;
    if (c.videoStreamCount() == 0)
        return true;
    if (c.videoStreamCount() > 1)
        qWarning() << "GeneralReader: more than one video stream - using first";
    m_videoIndex = 0;
    // The held picture may view the old decoder's buffers.
    m_lastPicture = Picture();
    m_heldFrames = 0;
    m_decoder.reset();
    m_decoder = DecoderChoice::create(c);
    if (!m_decoder)
        return false;
    // The decoder has to know this before priming, which hands it the first packets.
    if (c.videoStream(0) && c.videoStream(0)->deliversWholePictures())
        m_decoder->takeWholePictures();
    if (!primeDecoder())
        return false;
    VideoStream *stream = c.videoStream(0);
    // Where the stream cannot repeat pictures, keepForHolds() does nothing and m_lastPicture stays
    // null, so feedOrFlushDecoder() never hands out a repeat.
    m_keepsLastPicture = stream && stream->mayHoldFrames();
    VideoTrackInfo track(stream ? stream->location() : TrackLocation(), m_decoder->effectiveEncoding());
    const Encoding containerEncoding = c.encoding();
    // A geometry stated by the container wins over the decoder's in the published track; the other
    // properties stay those the decoder found.
    if (!containerEncoding.geometry().isNull()
        && containerEncoding.geometry() != m_decoder->effectiveEncoding().geometry()) {
        Encoding encoding = m_decoder->effectiveEncoding();
        encoding.setGeometry(containerEncoding.geometry(), true);
        track.setEncoding(encoding);
    }
    if (const std::optional<VideoDescriptor> descriptor = c.videoDescriptor(0))
        track.setDescriptor(*descriptor);
    // For this family, an encoding other than plain arri_raw is taken from the container whole,
    // which also replaces a geometry set above.
    if (containerEncoding.family() == ArriRawFamily && containerEncoding.id() != Encodings::arri_raw().id())
        track.setEncoding(containerEncoding);
    setVideoTrack(track);
    // This family has frames decoded from the end, one third and two thirds of the clip before the
    // first read: 299, 100 and 200 of 300. The pictures are not taken, and the last seek returns
    // to the start.
    if (containerEncoding.family() == Mpeg4ProxyFamily) {
        const int n = c.frameCount();
        seek(n - 1);
        decodeFrame();
        seek(n / 3);
        decodeFrame();
        seek(2 * n / 3);
        decodeFrame();
        seek(0);
    }
    return true;
}

// Feeds packets until the decoder stops asking for data, then rewinds the stream, because the
// packets used to learn the encoding are needed again for the first frames.
bool GeneralReader::primeDecoder()
{
    Container &c = *m_container;
    // The first frame may be decoded from pictures stored before it (a cut
    // that kept its group's key frame): the decoder learns the stream there.
    const std::optional<int> firstStart = c.gopStartToDecode(0);
    // A start before frame 0 is used as it is, so -2 seeks to -2. A later or unknown start becomes
    // 0.
    if (!c.seek(firstStart ? qMin(0, *firstStart) : 0))
        return false;
    VideoStream *stream = c.videoStream(0);
    if (!stream)
        return false;
    int state = m_decoder->initialize();
    int count = 0;
    while (state == VideoDecoder::NeedsData) {
        const Mem::Section data = stream->getData();
        if (!Stream::isEmpty(data)) {
            // Preset to the whole packet, so a decoder that leaves the value alone counts as
            // having taken all of it.
            int used = int(data.size());
            state = m_decoder->initializeWithData(data, used);
            // A decoder that took nothing must not hold the stream on one packet forever.
            stream->consume(used > 0 ? used : int(data.size()));
            ++count;
            continue;
        }
        // Nothing came (the end, a damaged picture, a read that failed):
        // what the decoder holds back may be enough.
        state = m_decoder->initializeWithoutData();
        if (state != VideoDecoder::NeedsData)
            break;
        // With no data left, the packet count tells the end of the clip from a broken read: 3
        // packets of a 3-frame clip let the decoder pass with what it has learnt, 2 packets fail
        // it. The check for a complete encoding below still applies to the first case.
        if (count >= c.frameCount()) {
            qWarning() << "GeneralReader: reached end of file when reading initialization data for the decoder; "
                          "encoding might be incomplete";
            state = VideoDecoder::Ready;
        } else {
            qWarning() << "GeneralReader: couldn't read initialization data for the decoder";
            state = VideoDecoder::Failed;
        }
        break;
    }
    if (state == VideoDecoder::Failed) {
        qWarning() << "GeneralReader: Decoder initialization failed after" << count;
        return false;
    }
    if (count > 0)
        stream->rewind();
    if (!m_decoder->effectiveEncoding().isComplete()) {
        qWarning() << "GeneralReader: didn't get a complete encoding";
        return false;
    }
    m_decoder->flush();
    qInfo() << "GeneralReader: Decoder init succeeded after" << count << "frames";
    return true;
}

// The container's ratio is used, except that 16:9 stated by the encoding wins for active sizes of
// NTSC or PAL. A missing or invalid container ratio ends the choice with none, and the encoding is
// not asked.
std::optional<AspectRatio> GeneralReader::chooseDisplayAspectRatio() const
{
    const std::optional<AspectRatio> containerRatio = m_container->displayAspectRatio();
    if (!containerRatio || !containerRatio->isValid())
        return std::nullopt;
    if (const std::optional<VideoTrackInfo> track = videoTrack()) {
        const Encoding encoding = track->encoding();
        const QPair<bool, AspectRatio> own = encoding.displayAspectRatio();
        const FrameSize active = encoding.activeSize();
        if (own.first && own.second.isValid() && own.second == AspectRatio(16, 9, AspectRatio::DisplayAspectRatio)
            && (active.isNtsc() || active.isPal()))
            return own.second;
    }
    return containerRatio;
}

int GeneralReader::setDecodeResolution(int level)
{
    if (!m_container)
        return 0;
    // A non-zero answer from the container makes the present decoder unfit for its packets, so a
    // new one is created and primed. The level then goes to the decoder, whose answer is returned;
    // the container's is returned if there is no decoder.
    const int changed = m_container->setDecodeResolution(level);
    if (changed) {
        m_decoder.reset();
        setUpVideo();
    }
    return m_decoder ? m_decoder->setDecodeResolution(level) : changed;
}

bool GeneralReader::setDraftDecode(bool draft)
{
    return m_container && m_container->setDraftDecode(draft);
}

bool GeneralReader::setBitDepth(int bits)
{
    // A depth the base class refuses never reaches the container. With no container, the base
    // class's consent is enough.
    if (!Reader::setBitDepth(bits))
        return false;
    return m_container ? m_container->setBitDepth(bits) : true;
}

bool GeneralReader::useAudioFrameStream()
{
    auto stream = std::make_unique<GeneralAudioFrameStream>(this);
    const FrameRate rate = frameRate();
    // Without video frameRate() is null, so the default audio rate paces the sound; with video the
    // sound keeps the pictures' rate. The position goes back to 0, because getAudio() derives its
    // sample counts from it.
    stream->setFrameRate(rate.isNull() ? defaultAudioFrameRate() : rate);
    setFrameStream(std::move(stream));
    m_position = 0;
    return true;
}

int GeneralReader::frameCount() const
{
    // A negative m_videoIndex means that no video stream is in use, which gives 0 whatever the
    // container would answer.
    return m_videoIndex >= 0 && m_container ? m_container->frameCount() : 0;
}

FrameRate GeneralReader::frameRate() const
{
    if (!m_container || m_container->videoStreamCount() == 0)
        return FrameRate();
    return m_container->frameRate();
}

int GeneralReader::position() const
{
    // getAudio() steps m_position for clips of sound alone too, but without a decoder that count
    // is not reported.
    return m_decoder ? m_position : 0;
}

AudioEncoding GeneralReader::audioEncoding() const
{
    const QList<AudioTrackInfo> tracks = audioTracks();
    return tracks.isEmpty() ? AudioEncoding() : tracks.first().encoding();
}

AudioEncoding GeneralReader::outputAudioEncoding() const
{
    const AudioEncoding encoding = audioEncoding();
    // AC-3 and E-AC-3 are reported by the packing they are decoded to when raw decoded audio is
    // produced. Without an output stream there is no packing to ask for, and the track's encoding
    // is returned.
    if (isDolbyDigital(encoding) && produceRawDecodedAudio() && audioOutputStream())
        return AudioEncoding::fromAudioPacking(audioOutputStream()->rawDecodedSpec().packing());
    return encoding;
}

DataEncoding GeneralReader::dataEncoding() const
{
    const QList<DataTrackInfo> tracks = dataTracks();
    return tracks.isEmpty() ? DataEncoding() : tracks.first().encoding();
}

Encoding GeneralReader::videoEncoding() const
{
    const std::optional<VideoTrackInfo> track = videoTrack();
    // Taken from the track and not from the decoder, so it carries the changes that setUpVideo()
    // made from the container's encoding.
    return track ? track->encoding() : Encoding();
}

Encoding GeneralReader::decodedEncoding() const
{
    return m_decoder ? m_decoder->decodedEncoding() : Encoding();
}

bool GeneralReader::hasVariableFrameRate() const
{
    return m_container && m_container->hasVariableFrameRate();
}

// Gives the decoder one packet and consumes from the stream what it used. Frames lost are added to
// the caller's count, not written over it, since one read may feed many packets. A decode error
// still consumes the bytes used before it returns false.
bool GeneralReader::feedPacket(const Mem::Section &packet, int &lost)
{
    VideoStream *stream = m_container->videoStream(m_videoIndex);
    int used = 0;
    int lostNow = 0;
    ++m_packetsDecoded;
    const int status = m_decoder->decode(packet, used, lostNow);
    lost += lostNow;
    const int size = int(packet.size());
    if (status == VideoDecoder::DecodeError) {
        stream->consume(qBound(0, used, size));
        return false;
    }
    // The decoder's count is held within the packet: 1200 reported for 1000 bytes consumes 1000.
    // If nothing was used but a picture is ready, nothing is consumed, and the same packet is
    // offered again after that picture has been taken.
    int consumed = status == VideoDecoder::UsedWholePacket ? size : qBound(0, used, size);
    // A decoder that took nothing and holds no picture would see the same
    // bytes again for ever; move on.
    if (consumed == 0 && !m_decoder->hasPicture())
        consumed = size;
    stream->consume(consumed);
    return true;
}

// Reads on until there is something to show: a picture in the decoder, or repeats of the last one
// counted in m_heldFrames. True means one of the two is there. packetsLost tells the caller how
// many frames went by without a picture, which it must count as passed.
bool GeneralReader::feedOrFlushDecoder(int &packetsRead, int &packetsLost)
{
    packetsRead = 0;
    packetsLost = 0;
    // What is ready must be used up first; otherwise packets would be read ahead of the frames
    // being handed out.
    if (m_heldFrames > 0 || m_decoder->hasPicture())
        return true;
    VideoStream *stream = m_container->videoStream(m_videoIndex);
    Mem::Section data = stream->getData();
    ++packetsRead;
    while (!Stream::isEmpty(data)) {
        // A reader whose reads were given up (its player swapped or closed)
        // would otherwise go on through every later packet to the end.
        if (Util::stopRequested()) {
            qWarning() << "Media::GeneralReader::feedOrFlushDecoder: reading given up";
            return false;
        }
        // Frames the file shows with the picture before them come before
        // this packet; an empty packet would break some decoders, so the
        // last picture is handed out again instead.
        const int held = stream->takeHeldFrames();
        // The packet is not consumed here. With 2 held frames before it, getPicture() returns the
        // last picture twice, and then the packet is fetched again and decoded.
        if (held > 0 && !m_lastPicture.isNull()) {
            m_heldFrames = held;
            return true;
        }
        if (leftOutOnTheWay(stream, data)) {
            // Counted as a frame without a picture, as a lost one is.
            stream->consume(int(data.size()));
            ++packetsLost;
            ++m_packetsLeftOut;
            // The caller subtracts lost frames only after this method returns, so the decoder's
            // skip count is lowered here already: 5 to discard with 2 lost leaves 3. Without this
            // the decoder could skip the picture to be shown.
            if (!m_keepsLastPicture)
                m_decoder->skipPictures(qMax(0, m_framesToDiscard - packetsLost));
            data = stream->getData();
            ++packetsRead;
            continue;
        }
        if (!feedPacket(data, packetsLost)) {
            qWarning() << "Media::GeneralReader::feedOrFlushDecoder: error feeding packet to decoder";
            return false;
        }
        if (m_decoder->hasPicture())
            return true;
        data = stream->getData();
        ++packetsRead;
    }
    // At the end of the data the decoder may still hold pictures back; flushing brings them out. A
    // flush that works but yields no picture returns false without a warning, as the plain end of
    // the clip.
    if (m_decoder->flush())
        return m_decoder->hasPicture();
    qWarning() << "Media::GeneralReader::feedOrFlushDecoder: error flushing decoder after "
                  "videoStream()->getData().size() = 0";
    return false;
}

bool GeneralReader::leftOutOnTheWay(VideoStream *stream, const Mem::Section &packet) const
{
    // Exact as mpv's frame dropping on its exact seeks is: such a picture
    // changes no other, and it is not shown. About a third of the pictures a
    // seek into H.264 with B-pictures decodes.
    if (m_framesToDiscard <= 0 || m_framesToDiscard > m_position - m_discardFrom || !stream->deliversWholePictures()
        || !m_decoder->isNonReferencePicture(packet))
        return false;
    // Asked only of such a picture: an MXF index answers it by a search.
    const int shown = stream->currentPacketShownAs();
    // The packet must be shown inside the discarded range. On a seek to 100 that discards from 90,
    // a packet shown as 95 is left out, while one shown as 100 or 88 is decoded. A negative
    // answer, too, means that it is decoded.
    return shown >= 0 && shown >= m_discardFrom && shown < m_position;
}

// Makes the next picture available but does not take it for the caller. On true, either the
// decoder has a picture or m_heldFrames is above 0, and getPicture() picks between them. Frames
// that seek() left to discard are worked off first.
bool GeneralReader::decodeFrame()
{
    if (!m_decoder || m_videoIndex < 0)
        return false;
    if (m_duplicatesToInsert > 0 && m_decoder->hasPicture()) {
        --m_duplicatesToInsert;
        return true;
    }
    while (m_framesToDiscard > 0) {
        // The pictures before the frame are decoded to reach it, never shown:
        // the decoder need not copy them out. Where the stream repeats a
        // picture for frames of its own, the last one is kept to repeat, so
        // none are skipped there.
        m_decoder->skipPictures(m_keepsLastPicture ? 0 : m_framesToDiscard);
        int read = 0, lost = 0;
        if (!feedOrFlushDecoder(read, lost)) {
            m_decoder->skipPictures(0);
            qInfo() << "Media::GeneralReader::decodeFrame: no more frames to discard";
            return false;
        }
        // A frame without a picture still fills its place in the clip. If 2 of 10 frames to
        // discard are lost, just 8 pictures may be taken; not counting the lost ones would show a
        // frame too late.
        for (int i = 0; i < lost; ++i)
            passDiscardedFrame();
        while (m_heldFrames > 0 && m_framesToDiscard > 0) {
            passDiscardedFrame();
            --m_heldFrames;
        }
        // The loop stops as soon as the count reaches 0, with the target's picture still in the
        // decoder, where the read below finds it. Pictures taken here are kept for streams that
        // repeat, as the target itself may be a repeat of the last one.
        while (m_decoder->hasPicture() && m_framesToDiscard > 0) {
            passDiscardedFrame();
            keepForHolds(m_decoder->takePicture());
        }
    }
    // The next picture is to be shown, so skipping must end before anything more is decoded.
    m_decoder->skipPictures(0);
    int read = 0, lost = 0;
    return feedOrFlushDecoder(read, lost);
}

Picture GeneralReader::getPicture()
{
    if (!decodeFrame()) {
        qWarning() << "Media::GeneralReader::getPicture: error decoding frame";
        return Picture();
    }
    Picture picture;
    // Repeats come before the decoder's pictures, since they belong to frames ahead of the waiting
    // packet. A newly taken picture is remembered for the repeats that may follow it.
    if (m_heldFrames > 0) {
        --m_heldFrames;
        picture = m_lastPicture;
    } else {
        picture = m_decoder->takePicture();
        keepForHolds(picture);
    }
    if (picture.isNull()) {
        qWarning() << "Media::GeneralReader::getPicture: no decoded frame";
        return Picture();
    }
    const Encoding decoded = m_decoder->decodedEncoding();
    // An incomplete output encoding cannot supply the geometry, so the decoder's effective
    // encoding stands in. A picture that comes back null with that geometry counts as a failure.
    const FrameGeometry geometry =
        decoded.isComplete() ? decoded.geometry() : m_decoder->effectiveEncoding().geometry();
    const Picture result = picture.withGeometry(geometry);
    if (result.isNull()) {
        qWarning() << "Media::GeneralReader::getPicture: is null after applying geometry";
        return Picture();
    }
    return result;
}

void GeneralReader::keepForHolds(const Picture &picture)
{
    if (m_keepsLastPicture)
        m_lastPicture = picture;
}

void GeneralReader::passDiscardedFrame()
{
    // Walks up to the target as the count falls: position 100 with 10 to discard gives frame 90,
    // then 91, up to 99. The sound of each is read and dropped, to keep it level with the
    // pictures. Numbers below 0 are pictures stored ahead of the first frame and have no sound.
    const int frame = m_position - m_framesToDiscard;
    if (frame >= 0)
        frameAudio(frame);
    --m_framesToDiscard;
}

InterleavedAudio GeneralReader::frameAudio(int frame)
{
    UncompressedAudioStream *audio = audioOutputStream();
    if (!audio)
        return InterleavedAudio();
    const int sampleRate = audio->spec().sampleRate();
    const FrameRate rate = frameRate();
    const SampleCadence cadence(rate, sampleRate);
    // The count is asked per frame because a frame need not last a whole number of samples: 48000
    // Hz at 30000/1001 frames per second makes 1601.6 on average.
    const int n = cadence.samplesInFrame(qMax(0, frame));
    if (m_container->hasVariableFrameRate() && sampleRate > 0) {
        const FrameRate average = m_container->averageFrameRate();
        if (average.toDouble() != rate.toDouble() && average.toDouble() > 0) {
            // With variable rates, the sound is put back in place after each nominal second of
            // samples. At rate 30, average 25 and 48000 Hz, frames 0 to 29 take 1600 samples each;
            // at frame 30 the counter is 48000, so second 1 begins and the sound moves to sample
            // 57600, as 30 frames last 1.2 seconds at the average rate.
            if (m_audioSampleInSecond >= sampleRate) {
                const qint64 first = cadence.firstSampleOfFrame(qMax(0, frame));
                m_audioSecond = int(first / sampleRate);
                m_audioSampleInSecond = int(first % sampleRate);
                audio->seek(qint64(rate.toDouble() * sampleRate / average.toDouble()) * m_audioSecond);
            }
            m_audioSampleInSecond += n;
        }
    }
    return audio->getAudio(n);
}

FrameData GeneralReader::rawEssence(int frame)
{
    VideoStream *stream = m_container->videoStream(m_videoIndex);
    // Looked up by frame number among the packets the stream still buffers, so the picture must
    // have been read before. A packet the buffer has dropped comes back null, and getFrame() then
    // gives no frame.
    const Mem::Section packet = stream->getPacketByIndex(frame);
    if (packet.isNull()) {
        qWarning() << "Media::GeneralReader: have lost encoded packet (pos =" << frame << ")";
        return FrameData();
    }
    const int info = m_decoder->packetInfo(packet);
    const int type = m_decoder->pictureType(packet);
    return FrameData(stream->displayDelta(frame), type == 0 ? 1 : type, info, packet);
}

Frame GeneralReader::getFrame()
{
    const int count = frameCount();
    if (m_position < 0 || m_videoIndex < 0 || m_position >= count) {
        qWarning() << "Media::GeneralReader::getFrame: bad position (pos" << m_position << " out of" << count
                   << "frames)";
        return Frame();
    }
    if (!m_decoder) {
        qWarning() << "Media::GeneralReader::getFrame: no codec";
        return Frame();
    }
    const Picture picture = getPicture();
    if (picture.isNull()) {
        qWarning() << "Media::GeneralReader::getFrame: no picture (pos =" << m_position << ")";
        return Frame();
    }
    FrameData raw;
    if (rawVideoEssence() && m_rawVideoBufferSize > 0) {
        raw = rawEssence(m_position);
        if (raw.isEmpty()) {
            qWarning() << "Media::GeneralReader::getFrame: no raw essence picture (pos =" << m_position << ")";
            return Frame();
        }
    }
    InterleavedAudio audio, rawDecoded;
    if (includeAudio()) {
        UncompressedAudioStream *output = audioOutputStream();
        if (produceRawDecodedAudio() && output) {
            const SampleCadence cadence(frameRate(), output->spec().sampleRate());
            // One call fills both layouts, so the output audio and the raw decoded audio cover the
            // same frame.
            output->getAudio(cadence.samplesInFrame(m_position), audio, rawDecoded);
        } else {
            audio = frameAudio(m_position);
        }
    }
    FrameAncData anc;
    if (includeAncillaryData() && m_container->dataStreamCount() > 0) {
        // No frame number is passed: the data stream keeps its own place and is asked once per
        // frame.
        if (DataStream *data = m_container->dataStream(0))
            anc = data->nextFrameData();
    }
    // Reached only with the whole frame gathered; the failures above return an empty frame and
    // leave the position alone.
    ++m_position;
    return Frame(picture, raw, audio, InterleavedAudio(), rawDecoded, anc);
}

InterleavedAudio GeneralReader::getAudio(const FrameRate &rate)
{
    UncompressedAudioStream *audio = audioOutputStream();
    if (!audio)
        return InterleavedAudio();
    const SampleCadence cadence(rate, audio->spec().sampleRate());
    const InterleavedAudio samples = audio->getAudio(cadence.samplesInFrame(qMax(0, m_position)));
    // This path does not go through getFrame(), so it steps the position itself. Calling both for
    // one frame would step it twice.
    ++m_position;
    return samples;
}

bool GeneralReader::seek(int frame)
{
    qInfo() << "GeneralReader::seek(" << frame << ")";
    if (!m_decoder)
        return false;
    const int count = frameCount();
    if (frame < 0 || m_videoIndex < 0 || frame >= count) {
        qWarning() << "GeneralReader::seek: out of range" << frame << count;
        return false;
    }
    // Reading on in sequence costs nothing: after frame 9 the position is 10, and a seek to 10
    // keeps the decoder's state and the sound decoded ahead.
    if (frame == m_position)
        return true;
    int start = frame;
    int discard = 0;
    int duplicates = 0;
    // Decoding starts at the group's start, and the pictures before the target are counted for
    // discarding. For frame 100 in a group from 90 whose first decoded frame is 92, the start is
    // 90 and 8 are discarded. The bounds keep the count between 0 and the distance from the start.
    if (const std::optional<int> gopStart = m_container->gopStartToDecode(frame)) {
        // Before 0 where the container keeps pictures before the first frame
        // to decode it from.
        start = qMin(*gopStart, frame);
        // The pictures the decoder drops at the start are not there to count.
        discard = frame - qBound(start, m_container->firstDecodedFrame(start), frame);
    } else {
        qWarning() << "Media::GeneralReader::seek: frame" << frame << "is in incomplete gop, will insert duplicates";
        duplicates = qMax(0, m_container->gopStartAtOrAfter(frame) - frame);
    }
    if (!m_container->seek(start))
        return false;
    if (duplicates > 0 && Stream::isEmpty(m_container->videoStream(m_videoIndex)->getData())) {
        qWarning() << "Media::GeneralReader::dropVideoData: no data";
        return false;
    }
    // From here on the playback state is replaced; a seek refused above leaves the position and
    // the counts as they were.
    m_decoder->reset();
    // A repeat at the new place must not show a picture from the old one.
    m_lastPicture = Picture();
    m_heldFrames = 0;
    m_position = frame;
    m_framesToDiscard = discard;
    // Stays fixed while m_framesToDiscard counts down, so leftOutOnTheWay() can tell the discarded
    // range from pictures outside it.
    m_discardFrom = frame - discard;
    m_duplicatesToInsert = duplicates;
    // Samples decoded ahead of the old position must not be served as the
    // sound of the new one: they would trail the pictures from here on.
    UncompressedAudioStream *audio = audioOutputStream();
    if (audio)
        audio->reset();
    // The container lays the sound at the frame decoding starts from; the
    // pictures the decoder drops there (leading pictures of an open group)
    // are passed without their sound, which starts at the first one passed.
    const int firstPassed = qMax(0, m_discardFrom);
    // In the example of start 90 and first passed frame 92, at 25 frames per second and 48000 Hz,
    // the sound moves to sample 176640. When the two frames are equal, the container's own seek
    // has placed it already.
    if (audio && firstPassed != qMax(0, start) && audio->spec().sampleRate() > 0
        && !audio->seek(SampleCadence(frameRate(), audio->spec().sampleRate()).firstSampleOfFrame(firstPassed)))
        qWarning() << "Media::GeneralReader::seek: the sound of frame" << firstPassed << "cannot be reached";
    if (m_container->hasVariableFrameRate() && audio) {
        audio->reset();
        const FrameRate rate = frameRate();
        const FrameRate average = m_container->averageFrameRate();
        const int sampleRate = audio->spec().sampleRate();
        if (average.toDouble() != rate.toDouble() && sampleRate > 0) {
            // Sets the counters that frameAudio() works with. At 30 frames per second and 48000
            // Hz, frame 45 starts at sample 72000, which is second 1 and sample 24000 in it, so
            // the sound is next put back in place after another 15 frames.
            const qint64 first = SampleCadence(rate, sampleRate).firstSampleOfFrame(frame);
            m_audioSecond = int(first / sampleRate);
            m_audioSampleInSecond = int(first % sampleRate);
        }
    }
    return true;
}

int GeneralReader::gopStartToDecode(int frame) const
{
    const std::optional<int> start = m_container ? m_container->gopStartToDecode(frame) : std::nullopt;
    // An unknown start falls back to the frame itself. The result may lie below 0 where the
    // container keeps pictures ahead of the first frame.
    return start ? *start : frame;
}

int GeneralReader::gopStartAtOrAfter(int frame) const
{
    return m_container ? m_container->gopStartAtOrAfter(frame) : frame;
}

} // namespace Media
