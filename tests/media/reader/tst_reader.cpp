/*
 * Checks which reader Media::Reader::create() returns for a file type, and how the options of a
 * reader behave before and after initialize(). Containers and decoders come from static
 * registries, so init() puts fakes in before a test and cleanup() takes them out again. With them
 * the mov and mxf types give a working reader without a real clip. Types that find no container
 * end in a NullReader, which can be called but does not initialise.
 */
#include "media/reader/containerchoice.h"
#include "media/reader/decoderchoice.h"
#include "media/reader/generalreader.h"
#include "media/reader/nullreader.h"
#include "readerfakes.h"
#include "support/messagelog.h"

#include <QTest>

using Media::OpenSpec;
using Media::Reader;
using Util::FileType;

namespace {

// The path stays clip.mov for all the types, and create() goes by the type alone: "xyz" gives a
// NullReader in spite of the ending.
OpenSpec specOf(const FileType &type)
{
    OpenSpec spec;
    spec.setPrimary(QStringLiteral("/clips/clip.mov"));
    spec.setFileType(type);
    return spec;
}

void registerFakes()
{
    for (const FileType &type : {FileType::mov(), FileType::mxf()}) {
        Media::ContainerChoice::registerMaker(type, [](const OpenSpec &spec) {
            return std::make_unique<ReaderFakes::FakeContainer>(spec, ReaderFakes::ContainerConfig());
        });
    }
    Media::DecoderChoice::registerMaker(19, [](Media::Container &, const Media::Encoding &encoding) {
        return std::make_unique<ReaderFakes::FakeDecoder>(encoding, ReaderFakes::DecoderConfig());
    });
}

// Registering an empty Maker is how an entry is cleared. It covers the same types as
// registerFakes(), so a type added there has to be added here too.
void unregisterFakes()
{
    Media::ContainerChoice::registerMaker(FileType::mov(), Media::ContainerChoice::Maker());
    Media::ContainerChoice::registerMaker(FileType::mxf(), Media::ContainerChoice::Maker());
    Media::DecoderChoice::registerMaker(19, Media::DecoderChoice::Maker());
}

} // namespace

class TestReader : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls init() and cleanup() around each test function, and for a test with data around
    // each row.
    void init() { registerFakes(); }
    void cleanup() { unregisterFakes(); }
    void nullTypeGivesANullReader();
    void ambiguousTypes_data();
    void ambiguousTypes();
    void typesWithoutContainerGiveANullReader_data();
    void typesWithoutContainerGiveANullReader();
    void optionDefaults();
    void bitDepthIsRefusedOnceTheVideoTrackIsKnown();
    void rawDecodedPackingFollowsTheOption();
};

// create() gives back an object even for an empty spec, so the caller learns of the problem from
// the warning and from initialize() returning false, not from a null pointer. "[no filetype]"
// fills the place of the missing type name in the message.
void TestReader::nullTypeGivesANullReader()
{
    TestSupport::MessageLog log;
    const std::unique_ptr<Reader> reader = Reader::create(OpenSpec());
    QVERIFY(reader);
    QVERIFY(dynamic_cast<Media::NullReader *>(reader.get()));
    QVERIFY(log.contains(QtWarningMsg, "Media::Reader::create: no file type"));
    QVERIFY(!reader->initialize());
    QVERIFY(log.contains(QtWarningMsg, QStringList{"Media::NullReader: container type", "[no filetype]",
                                                   "not handled"}));
    QVERIFY(!reader->frameStream());
}

void TestReader::ambiguousTypes_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("general");
    // FileType calls both types ambiguous, as the test verifies, but mxf is let through without a
    // warning.
    QTest::newRow("generic mxf passes") << "mxf" << true;
    QTest::newRow("ambiguous mpeg") << "mpg" << false;
}

void TestReader::ambiguousTypes()
{
    QFETCH(QString, type);
    QFETCH(bool, general);
    QVERIFY(FileType(type).isAmbiguous());
    TestSupport::MessageLog log;
    const std::unique_ptr<Reader> reader = Reader::create(specOf(FileType(type)));
    QCOMPARE(bool(dynamic_cast<Media::GeneralReader *>(reader.get())), general);
    // The fakes include no container for mpg, so the reader's class alone would not show why it
    // was refused; the warning does. It must appear exactly when no GeneralReader is returned.
    QCOMPARE(log.contains(QtWarningMsg, QStringList{"Media::Reader::create: ambiguous file type", type}), !general);
}

void TestReader::typesWithoutContainerGiveANullReader_data()
{
    QTest::addColumn<QString>("type");
    QTest::newRow("index file") << "qlmindex";
    QTest::newRow("unknown") << "xyz";
    QTest::newRow("not registered yet") << "avi";
}

void TestReader::typesWithoutContainerGiveANullReader()
{
    QFETCH(QString, type);
    TestSupport::MessageLog log;
    const std::unique_ptr<Reader> reader = Reader::create(specOf(FileType(type)));
    QVERIFY(dynamic_cast<Media::NullReader *>(reader.get()));
    QVERIFY(!reader->initialize());
    QVERIFY(log.contains(QtWarningMsg, QStringList{"Media::NullReader: container type", type, "not handled"}));
}

// initialize() is not called, so these are the values a caller meets before setting anything; the
// video track, aspect ratio and timecode are still unknown then.
void TestReader::optionDefaults()
{
    const std::unique_ptr<Reader> reader = Reader::create(specOf(FileType::mov()));
    QVERIFY(!reader->allowUnsafeEncodings());
    QVERIFY(!reader->allowUnindexed());
    QVERIFY(!reader->approximateGopStart());
    QVERIFY(reader->rawVideoEssence());
    QVERIFY(!reader->userFlag());
    QVERIFY(reader->includeAudio());
    QVERIFY(reader->rawAudioEssence());
    QVERIFY(!reader->produceRawDecodedAudio());
    QVERIFY(reader->includeAncillaryData());
    QVERIFY(!reader->ignoreDolbyEStreams());
    QVERIFY(reader->applyStartOffset());
    // 99 is a marker: if no channel count is set, the function returns false and leaves the
    // variable alone.
    qint8 channels = 99;
    QVERIFY(!reader->outputChannelCount(&channels));
    QCOMPARE(channels, qint8(99));
    QCOMPARE(reader->bitDepth(), 8);
    QVERIFY(!reader->videoTrack());
    QVERIFY(!reader->displayAspectRatio());
    QVERIFY(!reader->startTimecode().frameRate().isValid());
}

void TestReader::bitDepthIsRefusedOnceTheVideoTrackIsKnown()
{
    const std::unique_ptr<Reader> reader = Reader::create(specOf(FileType::mov()));
    QVERIFY(reader->setBitDepth(10));
    QCOMPARE(reader->bitDepth(), 10);
    QVERIFY(reader->initialize());
    QVERIFY(reader->videoTrack());
    // initialize() has made the video track known, and from then on the depth is fixed. Trying 12
    // after 10 shows that the refusal also keeps the old value.
    QVERIFY(!reader->setBitDepth(12));
    QCOMPARE(reader->bitDepth(), 10);
}

// The packing is accepted and kept at once, but rawDecodedPacking() stays null until raw decoded
// audio is asked for. The two options can therefore be set in this order, and neither needs
// initialize().
void TestReader::rawDecodedPackingFollowsTheOption()
{
    const std::unique_ptr<Reader> reader = Reader::create(specOf(FileType::mov()));
    QVERIFY(reader->setAudioPacking(Media::AudioPacking::pcm24le));
    QVERIFY(reader->rawDecodedPacking().isNull());
    reader->setProduceRawDecodedAudio(true);
    QCOMPARE(reader->rawDecodedPacking(), Media::AudioPacking::pcm24le);
}

QTEST_GUILESS_MAIN(TestReader)
#include "tst_reader.moc"
