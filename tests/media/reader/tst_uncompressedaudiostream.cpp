/*
 * Runs GeneralUncompressedAudioStream over containers built in memory and checks the samples, the
 * spec and the warnings that come out. A test adds zero or more fake streams to a
 * StreamsContainer, passes the container's address to the stream under test, sets options, calls
 * initialize() and then pulls sample sets with getAudio(). The container is declared before the
 * stream that points to it, so it is destroyed after it. Two tests also register a decoder maker
 * with AudioDecoderChoice; that registration is shared state which outlasts the stream, so both
 * put an empty maker back at the end.
 */
#include "media/reader/audiodecoderchoice.h"
#include "media/reader/audioonlycontainer.h"
#include "media/reader/generaluncompressedaudiostream.h"
#include "media/reader/nullaudiodecoder.h"
#include "readerfakes.h"
#include "support/messagelog.h"

#include <QTest>

using namespace Media;
using ReaderFakes::FakeAudioStream;

namespace {

//! One packet of fixed bytes, then the end.
class BytesAudioStream : public AudioStream
{
public:
    // Members are initialised in declaration order, so m_bytes has to stay declared before
    // m_block, which is built from its data. The non-const data() detaches the array from the
    // caller's copy before the address is taken.
    BytesAudioStream(const QByteArray &bytes, const AudioEncoding &encoding, int channels, int rate)
        : m_bytes(bytes), m_encoding(encoding), m_channels(channels), m_rate(rate),
          m_block(Mem::Section::wrap(m_bytes.data(), quint32(m_bytes.size())))
    {
    }
    Mem::Section getPacketByIndex(int) override { return Mem::Section(); }
    // Returns everything from the consumed mark on, and returns it again until consume() moves the
    // mark. The null section is the sign of the end; since the test is "less than", a mark moved
    // past the last byte also reads as the end.
    Mem::Section getData() override
    {
        return m_consumed < m_bytes.size() ? Mem::Section::whole(m_block).from(quint32(m_consumed)) : Mem::Section();
    }
    void consume(int bytes) override { m_consumed += bytes; }
    AudioEncoding encoding() const override { return m_encoding; }
    int channelCount() const override { return m_channels; }
    int sampleRate() const override { return m_rate; }
    std::optional<qint64> duration() const override { return std::nullopt; }

private:
    QByteArray m_bytes;
    AudioEncoding m_encoding;
    int m_channels;
    int m_rate;
    Mem::BlockPtr m_block;
    int m_consumed = 0;
};

// Owns the streams handed to add() and lends out plain pointers, which stay valid as long as the
// container does. There is nothing to open, so initialize() always succeeds; audioStream() does
// not check its index, so callers must stay below audioStreamCount().
class StreamsContainer : public AudioOnlyContainer
{
public:
    StreamsContainer() : AudioOnlyContainer(OpenSpec()) {}
    void add(std::unique_ptr<AudioStream> stream) { m_streams.push_back(std::move(stream)); }
    bool initialize() override { return true; }
    int audioStreamCount() const override { return int(m_streams.size()); }
    AudioStream *audioStream(int index) override { return m_streams[size_t(index)].get(); }
    bool seekAudio(qint64) override { return false; }
    QString clipName() const override { return QString(); }
    QString sourceName() const override { return QString(); }
    QString comment() const override { return QString(); }
    QDateTime creationDate() const override { return QDateTime(); }
    QDateTime modificationDate() const override { return QDateTime(); }

private:
    std::vector<std::unique_ptr<AudioStream>> m_streams;
};

// A mono 24-bit packet with the Dolby E preamble words at offset 6.
QByteArray dolbyPacket(bool first)
{
    // At three bytes a sample, 300 bytes make 100 mono sample sets, and offset 6 is the start of
    // sample set 2.
    QByteArray bytes(300, '\0');
    const QByteArray pa = QByteArray::fromHex("72f896"); // 0x96F872 little-endian
    const QByteArray pb = QByteArray::fromHex("1f4ea5"); // 0xA54E1F little-endian
    // The two preamble words go into different streams at the same offset: one packet is made with
    // true and its partner with false, so only both streams together show the whole preamble.
    bytes.replace(6, 3, first ? pa : pb);
    // Offset 10 is the middle byte of the sample in bytes 9 to 11, the one right after the
    // preamble word. Both packets of a pair carry it.
    bytes[6 + 4] = char(28); // data type of Dolby E in the burst-information word
    return bytes;
}

//! A codec that hands out its last frame (of 1000 sample sets of 1234) only
//! once told that the stream has ended.
class HoldingDecoder : public NullAudioDecoder
{
public:
    using NullAudioDecoder::NullAudioDecoder;
    // Only the first call releases the held frame. Later calls are counted but add nothing, so a
    // caller that reports the end on every request still reaches silence instead of getting 1000
    // new sample sets each time.
    void endOfData() override
    {
        ++m_endsSeen;
        if (m_endsSeen == 1)
            m_held = 1000;
    }
    int samplesReady() const override { return m_held; }
    // Fills at most what is held and then cuts the result to that length, so the caller can see
    // how much was delivered. With 1000 held, a read of 600 leaves 400, and another read of 600
    // returns only 400. The raw output is ignored.
    void read(InterleavedAudio &decoded, InterleavedAudio *) override
    {
        const int n = qMin(decoded.sampleCount(), m_held);
        for (int set = 0; set < n; ++set)
            for (int channel = 0; channel < decoded.spec().channelCount(); ++channel)
                decoded.setSample(set, channel, 1234);
        decoded = decoded.left(n);
        m_held -= n;
    }

private:
    int m_endsSeen = 0;
    int m_held = 0;
};

// Narrows the sample to a signed 16-bit value so that it compares directly with the expected
// qint16; 0x96F8 therefore shows up as -26888 in a failure message.
qint16 sampleAt(const InterleavedAudio &audio, int set, int channel)
{
    return qint16(audio.getSample(set, channel));
}

} // namespace

class TestUncompressedAudioStream : public QObject
{
    Q_OBJECT

private slots:
    void withoutAudioStreamsTheSpecIsNull();
    // Qt Test calls the slot with the _data suffix first and then runs the slot of the same name
    // once for each row it added.
    void dolbyEPairs_data();
    void dolbyEPairs();
    void streamsLieSideBySide();
    void requestLimit();
    void aStreamThatEndsIsFilledWithSilence();
    void encodingsWithoutDecoderAreSilent();
    void rawOutputTakesTheFirstPacking();
    void mixedSampleRatesNeverPlayEarlierSamples();
    void registeredCompressedDecoderGetsTheDolbyConfiguration();
    void theLastFrameComesOutAtTheEnd();
};

// Having no audio is not an error at initialize(): it returns true, and the emptiness shows in the
// null spec and the missing duration. Only a request for samples fails.
void TestUncompressedAudioStream::withoutAudioStreamsTheSpecIsNull()
{
    StreamsContainer container;
    GeneralUncompressedAudioStream stream(&container);
    QVERIFY(stream.initialize());
    QVERIFY(stream.spec().isNull());
    QVERIFY(!stream.duration());
    InterleavedAudio decoded, raw;
    QVERIFY(!stream.getAudio(10, decoded, raw));
}

void TestUncompressedAudioStream::dolbyEPairs_data()
{
    QTest::addColumn<bool>("ignore");
    QTest::newRow("left out") << true;
    QTest::newRow("decoded as PCM") << false;
}

void TestUncompressedAudioStream::dolbyEPairs()
{
    QFETCH(bool, ignore);
    StreamsContainer container;
    container.add(std::make_unique<BytesAudioStream>(dolbyPacket(true), AudioEncoding::pcm24le(), 1, 48000));
    container.add(std::make_unique<BytesAudioStream>(dolbyPacket(false), AudioEncoding::pcm24le(), 1, 48000));
    // A third stream without any preamble shows that only the pair is dropped: three streams minus
    // two leaves one.
    container.add(std::make_unique<BytesAudioStream>(QByteArray(300, '\0'), AudioEncoding::pcm24le(), 1, 48000));
    GeneralUncompressedAudioStream stream(&container);
    // Has to come before initialize(), because the stream count is already settled when that call
    // returns.
    stream.setIgnoreDolbyEStreams(ignore);
    QVERIFY(stream.initialize());
    QCOMPARE(stream.streamCount(), ignore ? 1 : 3);
    QCOMPARE(stream.spec().channelCount(), ignore ? 1 : 3);
    // Looking at the first packets consumed nothing.
    const InterleavedAudio audio = stream.getAudio(100);
    // A packet holds exactly 100 sample sets, so looking for the preamble must leave the read
    // position at the start.
    QCOMPARE(audio.sampleCount(), 100);
    // Sample set 2 begins at byte 6, where the first stream has the bytes 72 f8 96, which is
    // 0x96F872 in little-endian order. The 16-bit output keeps the upper two bytes, 0x96F8.
    if (!ignore)
        QCOMPARE(sampleAt(audio, 2, 0), qint16(0x96F872 >> 8));
}

void TestUncompressedAudioStream::streamsLieSideBySide()
{
    StreamsContainer container;
    container.add(std::make_unique<FakeAudioStream>(5000, 48000, 2));
    container.add(std::make_unique<FakeAudioStream>(5000, 48000, 1));
    GeneralUncompressedAudioStream stream(&container);
    // The log has to exist before initialize(), since the differences between the streams are
    // reported there.
    TestSupport::MessageLog log;
    QVERIFY(stream.initialize());
    QVERIFY(log.contains(QtWarningMsg, "GeneralUncompressedAudioStream: streams differ - ignoring later"));
    QVERIFY(log.contains(QtWarningMsg, QStringList{"this stream has", "1", "channels in the stream"}));
    QVERIFY(log.contains(QtWarningMsg, QStringList{"first stream has", "2", "channels in the stream"}));
    // A different channel count gives warnings but does not exclude the later stream: its one
    // channel is placed after the two of the first, which makes three.
    QCOMPARE(stream.spec(), AudioSpec(AudioPacking::pcm16le, 48000, 3));
    QCOMPARE(stream.duration(), std::optional<qint64>(5000));
    // The fake streams number their samples, so a sample's value is the index of its set, the same
    // in all three channels.
    const InterleavedAudio audio = stream.getAudio(1500);
    for (int set : {0, 999, 1000, 1499})
        for (int channel = 0; channel < 3; ++channel)
            QCOMPARE(sampleAt(audio, set, channel), qint16(set));
    // The first request took sets 0 to 1499, so the next one starts at 1500. Channel 2 belongs to
    // the second stream, which shows that it advanced together with the first.
    QCOMPARE(sampleAt(stream.getAudio(1), 0, 2), qint16(1500));
}

void TestUncompressedAudioStream::requestLimit()
{
    StreamsContainer container;
    container.add(std::make_unique<FakeAudioStream>(20000, 48000, 1));
    GeneralUncompressedAudioStream stream(&container);
    QVERIFY(stream.initialize());
    InterleavedAudio decoded, raw;
    // 6000 sample sets is the largest request that is accepted, and 6001 is the first that is
    // refused.
    QVERIFY(stream.getAudio(6000, decoded, raw));
    QCOMPARE(decoded.sampleCount(), 6000);
    TestSupport::MessageLog log;
    QVERIFY(!stream.getAudio(6001, decoded, raw));
    // decoded still held the 6000 sample sets of the call before, so this checks that a refused
    // request clears its outputs instead of leaving old samples in them.
    QVERIFY(decoded.isNull());
    QVERIFY(raw.isNull());
    QVERIFY(log.contains(QtWarningMsg, "Media::GeneralUncompressedAudioStream: too many samples requested"));
}

void TestUncompressedAudioStream::aStreamThatEndsIsFilledWithSilence()
{
    StreamsContainer container;
    container.add(std::make_unique<FakeAudioStream>(150, 48000, 1));
    GeneralUncompressedAudioStream stream(&container);
    QVERIFY(stream.initialize());
    // The stream has sets 0 to 149 only. The result still has the requested 200 sets, and the last
    // 50 are zeros.
    const InterleavedAudio audio = stream.getAudio(200);
    QCOMPARE(audio.sampleCount(), 200);
    QCOMPARE(sampleAt(audio, 149, 0), qint16(149));
    for (int set = 150; set < 200; ++set)
        QCOMPARE(sampleAt(audio, set, 0), qint16(0));
}

void TestUncompressedAudioStream::encodingsWithoutDecoderAreSilent()
{
    StreamsContainer container;
    container.add(std::make_unique<FakeAudioStream>(100, 48000, 1));
    // The bytes are deliberately not zero, so the silence expected in channel 1 cannot have come
    // from the input.
    container.add(std::make_unique<BytesAudioStream>(QByteArray(200, '\x7f'), AudioEncoding::pcmf16le(), 1, 48000));
    GeneralUncompressedAudioStream stream(&container);
    TestSupport::MessageLog log;
    // A false result does not make the stream unusable: the channel without a decoder keeps its
    // place in the spec and stays silent, while the other one plays on.
    QVERIFY(!stream.initialize());
    QVERIFY(log.contains(QtWarningMsg, QStringList{"Unhandled audio encoding:", "pcmf16le"}));
    QVERIFY(log.contains(QtWarningMsg, "GeneralUncompressedAudioStream: no decoder"));
    QCOMPARE(stream.spec().channelCount(), 2);
    const InterleavedAudio audio = stream.getAudio(50);
    QCOMPARE(sampleAt(audio, 49, 0), qint16(49));
    QCOMPARE(sampleAt(audio, 49, 1), qint16(0));
}

void TestUncompressedAudioStream::rawOutputTakesTheFirstPacking()
{
    StreamsContainer container;
    // Both packets hold a single sample: 56 34 12 is 0x123456 in 24 bits and 34 12 is 0x1234 in 16
    // bits. Cut to 16 bits, both give 0x1234.
    container.add(std::make_unique<BytesAudioStream>(QByteArray::fromHex("563412"), AudioEncoding::pcm24le(), 1, 48000));
    container.add(std::make_unique<BytesAudioStream>(QByteArray::fromHex("3412"), AudioEncoding::pcm16le(), 1, 48000));
    GeneralUncompressedAudioStream stream(&container);
    stream.setProduceRawDecodedAudio(true);
    TestSupport::MessageLog log;
    QVERIFY(stream.initialize());
    QVERIFY(log.contains(QtWarningMsg, "combining different audio packings in the same stream is not supported"));
    // The raw spec has one packing for all channels, taken from the first stream, but it counts
    // the channels of both.
    QCOMPARE(stream.rawDecodedSpec().packing(), AudioPacking::pcm24le);
    QCOMPARE(stream.rawDecodedSpec().channelCount(), 2);
    InterleavedAudio decoded, raw;
    QVERIFY(stream.getAudio(1, decoded, raw));
    QCOMPARE(sampleAt(decoded, 0, 0), qint16(0x1234));
    QCOMPARE(sampleAt(decoded, 0, 1), qint16(0x1234));
}

void TestUncompressedAudioStream::mixedSampleRatesNeverPlayEarlierSamples()
{
    StreamsContainer container;
    container.add(std::make_unique<FakeAudioStream>(10000, 48000, 1));
    container.add(std::make_unique<FakeAudioStream>(10000, 44100, 1));
    GeneralUncompressedAudioStream stream(&container);
    QVERIFY(stream.initialize());
    QCOMPARE(stream.spec().sampleRate(), 48000);
    InterleavedAudio first = stream.getAudio(100);
    // Stand-in for samples a previous call left in the shared output.
    first.data().left(quint32(first.spec().bytesFor(100))).data()[2] = 0x55;
    // With 16-bit samples, byte 2 is the low byte of the second channel in set 0. Every sample
    // must be zero, also in the 48000 Hz channel, so the 0x55 has to be cleared and not handed out
    // again.
    const InterleavedAudio second = stream.getAudio(100);
    for (int set = 0; set < 100; ++set)
        for (int channel = 0; channel < 2; ++channel)
            QCOMPARE(sampleAt(second, set, channel), qint16(0));
}

void TestUncompressedAudioStream::registeredCompressedDecoderGetsTheDolbyConfiguration()
{
    QVariantMap seen;
    AudioDecoderChoice::registerMaker(AudioEncoding::ac3(), [&seen](AudioStream &stream, const QVariantMap &config) {
        seen = config;
        return std::make_unique<NullAudioDecoder>(stream.sampleRate(), stream.channelCount());
    });
    StreamsContainer container;
    container.add(std::make_unique<BytesAudioStream>(QByteArray(10, '\0'), AudioEncoding::ac3(), 2, 48000));
    GeneralUncompressedAudioStream stream(&container);
    // These setters come before initialize(), which calls the maker with the configuration built
    // from them. The negative count must arrive unchanged.
    stream.setOutputChannelCount(-2);
    stream.setProduceRawDecodedAudio(true);
    stream.setRawDecodedPacking(AudioPacking::pcm24be);
    QVERIFY(stream.initialize());
    QCOMPARE(seen.value("output_num_channels").toInt(), -2);
    QCOMPARE(seen.value("produce_raw_decoded_audio").toBool(), true);
    // The packing pcm24be reaches the maker as two entries, a sample size of 24 and a byte order
    // of 1.
    QCOMPARE(seen.value("output_sample_size").toInt(), 24);
    QCOMPARE(seen.value("byte_order").toInt(), 1);
    // The registered lambda refers to the local variable seen. The empty maker takes its place and
    // also makes the encoding unsupported again, which the rest of the test relies on.
    AudioDecoderChoice::registerMaker(AudioEncoding::ac3(), AudioDecoderChoice::Maker());
    // Unregistered, the encoding is not supported yet.
    TestSupport::MessageLog log;
    StreamsContainer again;
    again.add(std::make_unique<BytesAudioStream>(QByteArray(10, '\0'), AudioEncoding::ac3(), 2, 48000));
    GeneralUncompressedAudioStream silent(&again);
    QVERIFY(!silent.initialize());
    QVERIFY(log.contains(QtWarningMsg, QStringList{"ac3", "decoding not supported yet"}));
}

void TestUncompressedAudioStream::theLastFrameComesOutAtTheEnd()
{
    AudioDecoderChoice::registerMaker(AudioEncoding::wma(), [](AudioStream &stream, const QVariantMap &) {
        return std::make_unique<HoldingDecoder>(stream.sampleRate(), stream.channelCount());
    });
    StreamsContainer container;
    container.add(std::make_unique<BytesAudioStream>(QByteArray(10, '\0'), AudioEncoding::wma(), 1, 48000));
    GeneralUncompressedAudioStream stream(&container);
    QVERIFY(stream.initialize());
    // The packet gives nothing; the end of the stream gives the held frame,
    // read across two requests, then silence.
    const InterleavedAudio first = stream.getAudio(600);
    QCOMPARE(first.sampleCount(), 600);
    QCOMPARE(sampleAt(first, 0, 0), qint16(1234));
    QCOMPARE(sampleAt(first, 599, 0), qint16(1234));
    const InterleavedAudio second = stream.getAudio(600);
    // The first request took 600 of the 1000 held sample sets, so 400 are left: sets 0 to 399
    // carry 1234, and set 400 is the first one of silence.
    QCOMPARE(sampleAt(second, 399, 0), qint16(1234));
    QCOMPARE(sampleAt(second, 400, 0), qint16(0));
    AudioDecoderChoice::registerMaker(AudioEncoding::wma(), AudioDecoderChoice::Maker());
}

// Runs the tests with a QCoreApplication, without a GUI. The moc file is included because the
// Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestUncompressedAudioStream)
#include "tst_uncompressedaudiostream.moc"
