/*
 * Runs GeneralReader against a fake container and a fake decoder, so that seeks, frame order,
 * sound and failures can be set up with plain numbers instead of media files. A test first changes
 * the two shared configurations and then builds its reader, because the registered makers pass the
 * configurations on when they run. The makers also leave raw pointers to the fakes behind, through
 * which tests count seeks, resets and flushes. Pictures, packets and sound carry their frame
 * number or sample position, so a test can tell which frame came back. Expected warnings are
 * caught by a MessageLog created before the call that logs them.
 */
#include "media/reader/containerchoice.h"
#include "media/reader/decoderchoice.h"
#include "media/reader/framestream.h"
#include "media/reader/generalreader.h"
#include "media/reader/picturestream.h"
#include "media/reader/uncompressedaudiostream.h"
#include "readerfakes.h"
#include "support/messagelog.h"

#include <QTest>

using Media::FrameRate;
using Media::GeneralReader;
using Media::OpenSpec;
using ReaderFakes::ContainerConfig;
using ReaderFakes::DecoderConfig;
using ReaderFakes::FakeContainer;
using ReaderFakes::FakeDecoder;
using Util::FileType;

namespace {

// What the next reader's container and decoder look like; the makers read it.
ContainerConfig containerConfig;
DecoderConfig decoderConfig;
// Neither pointer owns its fake: the makers hand ownership to their caller, so use these only
// while the reader of the test is alive. The next run of a maker replaces them.
FakeContainer *lastContainer = nullptr;
FakeDecoder *lastDecoder = nullptr;

// Goes through the public factory, where the mov file type leads to the maker registered in
// initTestCase. The reader comes back uninitialized, so a test can still change a setting or check
// the result of initialize() itself.
std::unique_ptr<GeneralReader> makeReader()
{
    OpenSpec spec;
    spec.setPrimary(QStringLiteral("/clips/clip.mov"));
    spec.setFileType(FileType::mov());
    std::unique_ptr<Media::Reader> reader = Media::Reader::create(spec);
    // The cast gives null if the factory made another kind of reader, which initializedReader
    // tests for.
    return std::unique_ptr<GeneralReader>(dynamic_cast<GeneralReader *>(reader.release()));
}

// Null stands for a reader of the wrong kind as well as for a failed initialize(), so tests check
// the result with QVERIFY before they touch the reader or the fakes.
std::unique_ptr<GeneralReader> initializedReader()
{
    std::unique_ptr<GeneralReader> reader = makeReader();
    if (!reader || !reader->initialize())
        return nullptr;
    return reader;
}

// The cast brings the sample back to signed 16 bits. Tests mask their expected values to 15 bits,
// so these are not negative and the -1 for empty sound cannot match one by accident.
int firstSample(const Media::InterleavedAudio &audio)
{
    return audio.sampleCount() > 0 ? qint16(audio.getSample(0, 0)) : -1;
}

} // namespace

// Qt Test runs initTestCase once at the start and cleanupTestCase once at the end, with init
// before each test and before each data row. A slot whose name ends in _data fills the rows for
// the slot named without that ending.
class TestGeneralReader : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void initializesVideoAudioAndMetadata();
    void readsFramesInOrderWithTheirAudioAndEssence();
    void seekToTheCurrentPositionChangesNothing();
    void seekDiscardsFromTheGroupStart();
    void seekIntoAnIncompleteGroupInsertsDuplicates();
    void outOfRange();
    void cadenceAt2997();
    void lostEncodedPacketFailsTheFrame();
    void endOfStreamFlushesTheDecoder();
    void twoVideoStreamsUseTheFirst();
    void initialisationData_data();
    void initialisationData();
    void rawVideoBufferSize_data();
    void rawVideoBufferSize();
    void displayAspectRatio_data();
    void displayAspectRatio();
    void decoderTimecodeTakesTheContainerRate();
    void audioFrameStreamGetsARate();
    void frameStreamDescribesTheClip();
};

void TestGeneralReader::initTestCase()
{
    // The lambda reads containerConfig when it is called, not when it is registered, so one
    // registration serves the different settings of the tests.
    Media::ContainerChoice::registerMaker(FileType::mov(), [](const OpenSpec &spec) {
        auto container = std::make_unique<FakeContainer>(spec, containerConfig);
        lastContainer = container.get();
        return container;
    });
    Media::DecoderChoice::registerMaker(19, [](Media::Container &, const Media::Encoding &encoding) {
        auto decoder = std::make_unique<FakeDecoder>(encoding, decoderConfig);
        // The pointer has to be taken before the return, which moves ownership out of the local
        // variable.
        lastDecoder = decoder.get();
        return decoder;
    });
}

void TestGeneralReader::cleanupTestCase()
{
    // Empty makers under the same two keys replace the fakes. A key changed in initTestCase has to
    // be changed here too.
    Media::ContainerChoice::registerMaker(FileType::mov(), Media::ContainerChoice::Maker());
    Media::DecoderChoice::registerMaker(19, Media::DecoderChoice::Maker());
}

void TestGeneralReader::init()
{
    // Without this reset, the settings of one test or data row would carry over into the next.
    containerConfig = ContainerConfig();
    decoderConfig = DecoderConfig();
}

void TestGeneralReader::initializesVideoAudioAndMetadata()
{
    std::unique_ptr<GeneralReader> reader = initializedReader();
    QVERIFY(reader);
    QVERIFY(reader->videoTrack());
    QCOMPARE(reader->videoTrack()->encoding(), Media::Encodings::h264());
    QVERIFY(reader->videoTrack()->encoding().isComplete());
    QCOMPARE(reader->clipName(), QString("fake clip"));
    QCOMPARE(reader->sourceName(), QString("tape 7"));
    QCOMPARE(reader->audioTracks().size(), 1);
    QCOMPARE(reader->audioTracks().first().sampleRate(), 48000);
    // At 48000 samples a second and 25 frames a second a frame has 1920 samples, so 200 frames
    // make 384000.
    QCOMPARE(reader->audioTracks().first().length(), std::optional<qint64>(200 * 1920));
    QVERIFY(reader->audioOutputStream());
    QCOMPARE(reader->audioOutputStream()->spec(), Media::AudioSpec(Media::AudioPacking::pcm16le, 48000, 1));
    QVERIFY(reader->frameStream());
    QVERIFY(reader->pictureStream());
    QCOMPARE(reader->position(), 0);
    QCOMPARE(reader->frameCount(), 200);
    QCOMPARE(reader->audioEncoding(), AudioEncoding::pcm16le());
    QCOMPARE(reader->outputAudioEncoding(), AudioEncoding::pcm16le());
}

void TestGeneralReader::readsFramesInOrderWithTheirAudioAndEssence()
{
    std::unique_ptr<GeneralReader> reader = initializedReader();
    QVERIFY(reader);
    for (int f = 0; f < 3; ++f) {
        const Media::Frame frame = reader->getFrame();
        QCOMPARE(ReaderFakes::frameOfPicture(frame.picture()), f);
        QCOMPARE(frame.audio().sampleCount(), 1920);
        // A frame's sound starts with the low 15 bits of its sample position: 0, 1920 and 3840 for
        // the three frames. A block that was skipped or delivered twice would shift the value.
        QCOMPARE(firstSample(frame.audio()), (f * 1920) & 0x7FFF);
        // H.264 keeps its encoded frames beside the picture.
        QCOMPARE(ReaderFakes::frameOfPacket(frame.data().section()), f);
        QCOMPARE(frame.data().encoding(), 1);
    }
    QCOMPARE(reader->position(), 3);
}

void TestGeneralReader::seekToTheCurrentPositionChangesNothing()
{
    std::unique_ptr<GeneralReader> reader = initializedReader();
    QVERIFY(reader);
    // The counts are taken after initialization and compared as they stand, so seeks or resets
    // made while initializing do not matter.
    const int seeks = lastContainer->seeks.size();
    const int resets = lastDecoder->resets;
    QVERIFY(reader->seek(0));
    QCOMPARE(lastContainer->seeks.size(), seeks);
    QCOMPARE(lastDecoder->resets, resets);
}

void TestGeneralReader::seekDiscardsFromTheGroupStart()
{
    // Groups of 12 start at 0, 12 and so on up to 96, so a seek to 100 goes to the container as 96
    // and leaves 100 - 96 = 4 pictures to drop. The decoder delay of 2 must not change which
    // picture comes out.
    containerConfig.gop = 12;
    decoderConfig.delay = 2;
    std::unique_ptr<GeneralReader> reader = initializedReader();
    QVERIFY(reader);
    QVERIFY(reader->seek(100));
    QCOMPARE(lastContainer->seeks.last(), 96);
    QCOMPARE(reader->framesToDiscard(), 4);
    const Media::Frame frame = reader->getFrame();
    QCOMPARE(ReaderFakes::frameOfPicture(frame.picture()), 100);
    // Four frames of sound were dropped with the four pictures.
    QCOMPARE(firstSample(frame.audio()), (100 * 1920) & 0x7FFF);
    // The discard is used up by the first read. The next read has to give 101, not skip another
    // four.
    QCOMPARE(reader->framesToDiscard(), 0);
    QCOMPARE(ReaderFakes::frameOfPicture(reader->getFrame().picture()), 101);
}

void TestGeneralReader::seekIntoAnIncompleteGroupInsertsDuplicates()
{
    // Frame 10 lies two frames into the group that starts at 8. With the group reported as
    // unknown, the reader sends the container to 10 itself and notes 10 - 8 = 2 duplicates, where
    // a known group would give frames to discard.
    containerConfig.gop = 4;
    containerConfig.gopKnown = false;
    std::unique_ptr<GeneralReader> reader = initializedReader();
    QVERIFY(reader);
    TestSupport::MessageLog log;
    QVERIFY(reader->seek(10));
    QVERIFY(log.contains(QtWarningMsg, QStringList{"Media::GeneralReader::seek: frame", "10",
                                                   "is in incomplete gop, will insert duplicates"}));
    QCOMPARE(lastContainer->seeks.last(), 10);
    QCOMPARE(reader->duplicatesToInsert(), 2);
    QCOMPARE(reader->framesToDiscard(), 0);
}

void TestGeneralReader::outOfRange()
{
    std::unique_ptr<GeneralReader> reader = initializedReader();
    QVERIFY(reader);
    TestSupport::MessageLog log;
    // With 200 frames the valid positions are 0 to 199, so both the frame count and -1 are
    // refused.
    QVERIFY(!reader->seek(200));
    QVERIFY(!reader->seek(-1));
    QVERIFY(log.contains(QtWarningMsg, QStringList{"GeneralReader::seek: out of range", "200"}));
    QVERIFY(reader->seek(199));
    // Reading the last frame moves the position to 200. The read after it fails on the position
    // check and returns a null frame.
    QVERIFY(!reader->getFrame().isNull());
    QVERIFY(reader->getFrame().isNull());
    QVERIFY(log.contains(QtWarningMsg, QStringList{"Media::GeneralReader::getFrame: bad position (pos", "200",
                                                   "out of", "frames)"}));
}

void TestGeneralReader::cadenceAt2997()
{
    // One frame lasts 1001/30000 s, which is 48000 * 1001 / 30000 = 1601.6 samples. Frames
    // therefore hold 1601 or 1602, and five of them must add up to exactly 8008, for instance two
    // of 1601 and three of 1602. A reader that rounded each frame alone would drift.
    containerConfig.rate = FrameRate(30000, 1001, false);
    std::unique_ptr<GeneralReader> reader = initializedReader();
    QVERIFY(reader);
    int total = 0;
    for (int f = 0; f < 5; ++f) {
        const int n = reader->getFrame().audio().sampleCount();
        QVERIFY(n == 1601 || n == 1602);
        total += n;
    }
    QCOMPARE(total, 8008);
}

void TestGeneralReader::lostEncodedPacketFailsTheFrame()
{
    // The decoder runs one packet behind while the container is limited to one packet, so the
    // encoded data of frame 0 is gone when its picture arrives. With raw essence wanted, that
    // fails the whole frame.
    containerConfig.packetLimit = 1;
    decoderConfig.delay = 1;
    std::unique_ptr<GeneralReader> reader = initializedReader();
    QVERIFY(reader);
    TestSupport::MessageLog log;
    QVERIFY(reader->getFrame().isNull());
    QVERIFY(log.contains(QtWarningMsg, QStringList{"Media::GeneralReader: have lost encoded packet (pos =", "0"}));
    QVERIFY(log.contains(QtWarningMsg, "Media::GeneralReader::getFrame: no raw essence picture (pos ="));
    // Without raw essence the same clip plays.
    std::unique_ptr<GeneralReader> plain = makeReader();
    // This has to come before initialize(). The second reader gets the same packet limit and
    // delay, as both configurations are unchanged, so the setting alone makes the difference.
    plain->setRawVideoEssence(false);
    QVERIFY(plain->initialize());
    QCOMPARE(plain->rawVideoBufferSize(), 0);
    QCOMPARE(ReaderFakes::frameOfPicture(plain->getFrame().picture()), 0);
}

void TestGeneralReader::endOfStreamFlushesTheDecoder()
{
    // With a delay of one, the last of the three pictures is still in the decoder when the packets
    // run out, and flushing brings it out.
    containerConfig.frames = 3;
    decoderConfig.delay = 1;
    std::unique_ptr<GeneralReader> reader = initializedReader();
    QVERIFY(reader);
    for (int f = 0; f < 3; ++f)
        QCOMPARE(ReaderFakes::frameOfPicture(reader->getFrame().picture()), f);
    QVERIFY(lastDecoder->flushes >= 2);
    // A flush that yields nothing more fails the picture.
    TestSupport::MessageLog log;
    // Position 3 is already the frame count, where getFrame would stop at its position check.
    // getPicture is called to reach the decoder's own failure.
    QVERIFY(reader->getPicture().isNull());
    QVERIFY(log.contains(QtWarningMsg, "Media::GeneralReader::getPicture: error decoding frame"));
}

void TestGeneralReader::twoVideoStreamsUseTheFirst()
{
    containerConfig.videoStreams = 2;
    // The warning comes while the reader is being set up, so the log has to exist before
    // initializedReader is called.
    TestSupport::MessageLog log;
    std::unique_ptr<GeneralReader> reader = initializedReader();
    QVERIFY(reader);
    QVERIFY(log.contains(QtWarningMsg, "GeneralReader: more than one video stream - using first"));
    QCOMPARE(ReaderFakes::frameOfPicture(reader->getFrame().picture()), 0);
}

void TestGeneralReader::initialisationData_data()
{
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("videoPackets");
    QTest::addColumn<int>("initPackets");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("warning");
    // Here the decoder is satisfied after 3 of 10 packets. In the next row it wants 5 and the
    // stream ends at 3, which is also the frame count; in the last row the packets stop at 2
    // although 10 frames are announced. The two endings give different warnings.
    QTest::newRow("satisfied") << 10 << 10 << 3 << true << QString();
    QTest::newRow("ends at the frame count") << 3 << 3 << 5 << false
                                             << "reached end of file when reading initialization";
    QTest::newRow("ends early") << 10 << 2 << 5 << false << "couldn't read initialization data";
}

void TestGeneralReader::initialisationData()
{
    QFETCH(int, frames);
    QFETCH(int, videoPackets);
    QFETCH(int, initPackets);
    QFETCH(bool, ok);
    QFETCH(QString, warning);
    containerConfig.frames = frames;
    containerConfig.videoPackets = videoPackets;
    decoderConfig.initPackets = initPackets;
    TestSupport::MessageLog log;
    std::unique_ptr<GeneralReader> reader = makeReader();
    QCOMPARE(reader->initialize(), ok);
    // The fakes are looked at in this branch alone, after initialize() has succeeded. The warning
    // column is not used here.
    if (ok) {
        QCOMPARE(lastDecoder->initFed, initPackets);
        // Packets fed for initialization have to be read again for playback, so the stream is
        // rewound exactly once and the first frame is still 0. A missing stream gives -1 and fails
        // the comparison instead of being dereferenced.
        QCOMPARE(lastContainer->videoStream(0) ? static_cast<ReaderFakes::FakeVideoStream *>(
                                                      lastContainer->videoStream(0))->rewinds
                                                : -1,
                 1);
        QCOMPARE(ReaderFakes::frameOfPicture(reader->getFrame().picture()), 0);
    } else {
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warningText()));
    }
    if (frames == 3) {
        // The stream ended at the frame count: taken as complete, then the
        // decoder never got what it needed to describe its pictures.
        QVERIFY(log.contains(QtWarningMsg, "GeneralReader: didn't get a complete encoding"));
    }
    // This check and the one above pick their row by its numbers. If the values in the table
    // change, these conditions have to follow or the checks quietly stop running.
    if (videoPackets == 2)
        QVERIFY(log.contains(QtWarningMsg, QStringList{"GeneralReader: Decoder initialization failed after", "2"}));
}

void TestGeneralReader::rawVideoBufferSize_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("packing");
    QTest::addColumn<int>("size");
    // The expected sizes are 16 * 1024 * 1024 and 2 * 1024 * 1024. Neither is the size of a
    // decoded picture: 1920 x 2160 in four-byte BGRA would be 16588800 bytes.
    QTest::newRow("uhd 10-bit") << 3840 << int(Media::PackingYuv422p10) << 16777216;
    QTest::newRow("hd 8-bit") << 1920 << int(Media::PackingBgra) << 2097152;
}

void TestGeneralReader::rawVideoBufferSize()
{
    QFETCH(int, width);
    QFETCH(int, packing);
    QFETCH(int, size);
    // The encoding is assigned first because the assignment would overwrite a geometry set
    // earlier. The height is 2160 for both rows; width and packing are what vary.
    containerConfig.encoding = Media::Encodings::h264();
    containerConfig.encoding.setGeometry(Media::FrameGeometry::fromSize(width, 2160), true);
    decoderConfig.decodedPacking = Media::PixelPacking(packing);
    std::unique_ptr<GeneralReader> reader = initializedReader();
    QVERIFY(reader);
    QCOMPARE(reader->rawVideoBufferSize(), size);
    QCOMPARE(reader->frameStream()->hasRawVideoBuffer(), true);
}

void TestGeneralReader::displayAspectRatio_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("expectedNumerator");
    QTest::newRow("pal 16:9 encoding wins") << 720 << 576 << 16;
    QTest::newRow("hd keeps the container's") << 1920 << 1080 << 4;
}

void TestGeneralReader::displayAspectRatio()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, expectedNumerator);
    // The container claims 4:3 and the encoding 16:9, so the numerator alone shows whose ratio was
    // used: 4 for the container, 16 for the encoding.
    containerConfig.displayAspectRatio = Media::AspectRatio(4, 3, Media::AspectRatio::DisplayAspectRatio);
    containerConfig.encoding.setGeometry(Media::FrameGeometry::fromSize(width, height), true);
    containerConfig.encoding.setAspectRatio(Media::AspectRatio(16, 9, Media::AspectRatio::DisplayAspectRatio));
    std::unique_ptr<GeneralReader> reader = initializedReader();
    QVERIFY(reader);
    QVERIFY(reader->displayAspectRatio());
    QCOMPARE(reader->displayAspectRatio()->numerator(), expectedNumerator);
}

void TestGeneralReader::decoderTimecodeTakesTheContainerRate()
{
    // The container starts at one hour, yet the reader is expected to start at zero: the decoder's
    // timecode replaces the container's fields and takes over just its rate of 25.
    containerConfig.startTimecode = Media::Timecode(1, 0, 0, 0, FrameRate(25, 1, false));
    // A timecode without a rate carries no fields of its own.
    decoderConfig.timecode = Media::Timecode();
    std::unique_ptr<GeneralReader> reader = initializedReader();
    QVERIFY(reader);
    QCOMPARE(reader->startTimecode(), Media::Timecode(0, 0, 0, 0, FrameRate(25, 1, false)));
    QCOMPARE(reader->frameStream()->startFrame(), int(reader->startTimecode().frames()));
}

void TestGeneralReader::audioFrameStreamGetsARate()
{
    containerConfig.rate = FrameRate(50, 1, false);
    std::unique_ptr<GeneralReader> reader = initializedReader();
    QVERIFY(reader);
    QVERIFY(reader->useAudioFrameStream());
    // Fetched after useAudioFrameStream(), so this is the stream that the switch put in place.
    Media::FrameStream *stream = reader->frameStream();
    QCOMPARE(stream->frameRate(), FrameRate(50, 1, false));
    // The sound-only stream has no frame count or position to report and answers -1 for both. It
    // has no groups either, so a frame given to the group functions comes back unchanged.
    QCOMPARE(stream->frameCount(), -1);
    QCOMPARE(stream->position(), -1);
    QCOMPARE(stream->gopStartToDecode(17), 17);
    QCOMPARE(stream->gopStartAtOrAfter(17), 17);
    QCOMPARE(stream->dominance(), 1);
    QVERIFY(stream->geometry().isNull());
    const Media::InterleavedAudio audio = stream->getAudio();
    // At 50 frames a second a block is 48000 / 50 = 960 samples. The second block has to begin at
    // sample 960, directly after the first.
    QCOMPARE(audio.sampleCount(), 960);
    QCOMPARE(firstSample(audio), 0);
    QCOMPARE(firstSample(stream->getAudio()), 960);
}

void TestGeneralReader::frameStreamDescribesTheClip()
{
    std::unique_ptr<GeneralReader> reader = initializedReader();
    QVERIFY(reader);
    Media::FrameStream *stream = reader->frameStream();
    QCOMPARE(stream->frameCount(), 200);
    QCOMPARE(stream->frameRate(), FrameRate(25, 1, false));
    QCOMPARE(stream->dominance(), 1);
    QCOMPARE(stream->audioSpec().sampleRate(), 48000);
    QCOMPARE(stream->pcmEncoding(), AudioEncoding::pcm16le());
    QVERIFY(!stream->hasDataTracks());
    QVERIFY(!stream->userFlag());
    // The seek goes through the stream rather than the reader, and the frame read next must be the
    // one sought.
    QVERIFY(stream->seek(5));
    QCOMPARE(stream->position(), 5);
    QCOMPARE(ReaderFakes::frameOfPicture(stream->getFrame().picture()), 5);
    QCOMPARE(reader->pictureStream()->geometry(), reader->videoEncoding().geometry());
}

// No GUI is needed, so the guiless main is enough. The moc include after it is required because
// the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestGeneralReader)
#include "tst_generalreader.moc"
