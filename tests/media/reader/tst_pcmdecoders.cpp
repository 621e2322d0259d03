/*
 * Feeds hand-built packets to the audio decoders and compares what comes out with fixed values, in
 * two forms: 16-bit samples and the raw bytes that go with them. A typical test constructs a
 * decoder, calls initialize(), pushes bytes in through feed(), checks samplesReady() and takes the
 * audio out again through readSamples(). aes3Packet() and pack302m16() build the two packed
 * formats, so these tests carry their own encoding side. Decoders are local to a test and pass no
 * state on. Where a warning is expected, a MessageLog has to exist before the call that causes it.
 */
#include "media/ownedaudio.h"
#include "media/reader/aes3302mdecoder.h"
#include "media/reader/aes3eightchanneldecoder.h"
#include "media/reader/eightbitaudiodecoder.h"
#include "media/reader/nullaudiodecoder.h"
#include "media/reader/rawaudiodecoder.h"
#include "readerfakes.h"
#include "support/messagelog.h"

#include <QTest>
#include <QtEndian>

#include <memory>

using namespace Media;

using ReaderFakes::Bytes;

namespace {

// Returns what addData() reports as taken. That count includes bytes the decoder threw away: an
// AES3 packet refused for its contents still gives its full size, while 0 means the decoder
// accepted nothing.
int feed(AudioDecoder &decoder, const QByteArray &packet)
{
    // Named rather than temporary, so that it outlives the section taken from it.
    const Bytes b(packet);
    return decoder.addData(b.section());
}

// Reads n sample sets; returns the 16-bit samples and, through raw, the raw bytes.
QVector<qint16> readSamples(AudioDecoder &decoder, int n, QByteArray *raw = nullptr)
{
    OwnedInterleavedAudio decoded(decoder.spec(), n);
    OwnedInterleavedAudio rawBuffer(decoder.rawDecodedSpec(), n);
    InterleavedAudio view = decoded.toInterleavedAudio();
    InterleavedAudio rawView = rawBuffer.toInterleavedAudio();
    // read() cuts view down to the sample sets it could deliver, so everything below goes by
    // view.sampleCount() and not by n. Asking for 10 sets with 4 stereo sets buffered yields 8
    // samples.
    decoder.read(view, raw ? &rawView : nullptr);
    QVector<qint16> samples;
    const uchar *d = view.data().constData();
    // A view without data ends the loop at once and gives an empty list.
    for (int i = 0; d && i < view.sampleCount() * decoder.channelCount(); ++i)
        samples << qFromLittleEndian<qint16>(d + 2 * i);
    // rawBuffer was sized for n sets, so it is trimmed to the sets really read; otherwise a short
    // read would return unused bytes at the end.
    if (raw)
        *raw = rawView.data().left(quint32(rawView.spec().bytesFor(view.sampleCount()))).toByteArray();
    return samples;
}

// Builds a four-byte header, with the sample set count little-endian in bytes 1 and 2, followed by
// the words, also little-endian. A count of 1920 (0x0780) gives the header 00 80 07 00. The count
// is not checked against the words, which lets a test announce more or fewer sets than it sends.
QByteArray aes3Packet(int count, const QVector<quint32> &words)
{
    QByteArray packet(4, '\0');
    qToLittleEndian<quint16>(quint16(count), packet.data() + 1);
    for (quint32 w : words) {
        char b[4];
        qToLittleEndian<quint32>(w, b);
        packet.append(b, 4);
    }
    return packet;
}

// Mirrors the bits of a byte by moving bit b to bit 7 - b: 0x34 (00110100) becomes 0x2C
// (00101100).
uchar reverse(uchar v)
{
    uchar r = 0;
    for (int b = 0; b < 8; ++b)
        r |= uchar(((v >> b) & 1) << (7 - b));
    return r;
}

// Packs pairs of 16-bit samples the way SMPTE 302M sends them (5 bytes a pair).
QByteArray pack302m16(const QVector<quint16> &samples)
{
    QByteArray out;
    // An odd last sample has no partner and is left out.
    for (int i = 0; i + 1 < samples.size(); i += 2) {
        const quint16 a = samples[i], b = samples[i + 1];
        const uchar ra0 = reverse(uchar(a & 0xFF)), ra1 = reverse(uchar(a >> 8));
        const uchar rb0 = reverse(uchar(b & 0xFF)), rb1 = reverse(uchar(b >> 8));
        // Each sample fills 20 bits: its low byte, its high byte, both mirrored, and four zero
        // bits. For 0x1234 and 0xFEDC the first sample gives 2C 48, and x is 0x3B000 | 0x7F0 =
        // 0x03B7F0, sent as 03 B7 F0. The zero nibble at the top of x completes the first sample,
        // the one at the bottom the second.
        const quint32 x = quint32(rb0) << 12 | quint32(rb1) << 4; // bits 19..4 of the 24-bit word
        out.append(char(ra0)).append(char(ra1));
        out.append(char(x >> 16)).append(char(x >> 8)).append(char(x));
    }
    return out;
}

} // namespace

// QTest runs the private slots as tests and pairs them by name: a slot ending in _data fills the
// table for the slot without that ending, which then runs once per row. Renaming one of a pair
// means renaming both.
class TestPcmDecoders : public QObject
{
    Q_OBJECT

private slots:
    void eightBitExpansions_data();
    void eightBitExpansions();
    void rawPcmLayouts_data();
    void rawPcmLayouts();
    void readingMoreThanBufferedIsCut();
    void uninitialisedDecodersTakeNothing();
    void packetsOfPartialSampleSetsWarn();
    void aes3PacketChecks();
    void aes3Words_data();
    void aes3Words();
    void aes3ResetDropsWhatWasBuffered();
    void smpte302mSixteenBit();
    void smpte302mLargerPacketsAreTaken();
    void smpte302mResetDropsWhatWasBuffered();
    void nullDecoderSwallowsEverything();
};

void TestPcmDecoders::eightBitExpansions_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("byte");
    QTest::addColumn<int>("sample");
    // Mu-law has two codes of zero magnitude. 0xFF gives 0, but 0x7F, the negative one, is
    // expected as -1, so the two stay distinct in the output.
    QTest::newRow("mu-law 0x7F") << "mulaw" << 0x7F << -1;
    QTest::newRow("mu-law 0xFF") << "mulaw" << 0xFF << 0;
    QTest::newRow("mu-law 0x00") << "mulaw" << 0x00 << -32124;
    QTest::newRow("mu-law 0x80") << "mulaw" << 0x80 << 32124;
    QTest::newRow("a-law 0xD5") << "alaw" << 0xD5 << 8;
    QTest::newRow("a-law 0x55") << "alaw" << 0x55 << -8;
    // A-law inverts every other bit: 0x00 ^ 0x55 = 0x55, which is segment 5 and step 5, so (5 * 16
    // + 264) * 16 = 5504. A clear sign bit means negative here.
    QTest::newRow("a-law 0x00") << "alaw" << 0x00 << -5504;
    QTest::newRow("a-law 0x80") << "alaw" << 0x80 << 5504;
    // The linear formats put the byte in the high half of the sample: unsigned is (byte - 128) *
    // 256, signed is byte * 256, so 0x7F ends at 127 * 256 = 32512 and not at 32767.
    QTest::newRow("unsigned 0x80") << "u8" << 0x80 << 0;
    QTest::newRow("unsigned 0x00") << "u8" << 0x00 << -32768;
    QTest::newRow("signed 0x80") << "s8" << 0x80 << -32768;
    QTest::newRow("signed 0x7F") << "s8" << 0x7F << 32512;
}

void TestPcmDecoders::eightBitExpansions()
{
    QFETCH(QString, kind);
    QFETCH(int, byte);
    QFETCH(int, sample);
    std::unique_ptr<EightBitAudioDecoder> decoder;
    if (kind == "mulaw")
        decoder = std::make_unique<MuLawAudioDecoder>(8000, 1);
    else if (kind == "alaw")
        decoder = std::make_unique<ALawAudioDecoder>(8000, 1);
    else if (kind == "u8")
        decoder = std::make_unique<EightBitUnsignedAudioDecoder>(8000, 1);
    else
        decoder = std::make_unique<EightBitSignedAudioDecoder>(8000, 1);
    QCOMPARE(decoder->initialize(), int(AudioDecoder::Ready));
    QCOMPARE(feed(*decoder, QByteArray(1, char(byte))), 1);
    QByteArray raw;
    QCOMPARE(readSamples(*decoder, 1, &raw), QVector<qint16>{qint16(sample)});
    // The raw output is the input byte itself, not the expanded sample.
    QCOMPARE(raw, QByteArray(1, char(byte)));
    QCOMPARE(decoder->samplesReady(), 0);
}

void TestPcmDecoders::rawPcmLayouts_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("sample");
    // Integer layouts keep their top 16 bits and drop the rest without rounding, so 0x123456 and
    // 0x12345678 both become 0x1234. The bytes differ from each other, which makes a wrong byte
    // order visible.
    QTest::newRow("16 le") << "pcm16le" << QByteArray::fromHex("3412") << 0x1234;
    QTest::newRow("16 be") << "pcm16be" << QByteArray::fromHex("1234") << 0x1234;
    QTest::newRow("24 le") << "pcm24le" << QByteArray::fromHex("563412") << 0x1234;
    QTest::newRow("24 be") << "pcm24be" << QByteArray::fromHex("123456") << 0x1234;
    QTest::newRow("32 le") << "pcm32le" << QByteArray::fromHex("78563412") << 0x1234;
    QTest::newRow("32 be") << "pcm32be" << QByteArray::fromHex("12345678") << 0x1234;
    // Read as little-endian this is 0xFF80000000000000; its top 16 bits, 0xFF80, are -128, which
    // also checks that the sign survives.
    QTest::newRow("64 le") << "pcm64le" << QByteArray::fromHex("00000000000080ff") << -128;
    QTest::newRow("64 be") << "pcm64be" << QByteArray::fromHex("ff80000000000000") << -128;
    // 0x3F000000 is 0.5. Full scale is 32767, and 0.5 * 32767 = 16383.5 loses its fraction, giving
    // 16383; by the same scale -1.0 below gives -32767, not -32768.
    QTest::newRow("float 32 le half") << "pcmf32le" << QByteArray::fromHex("0000003f") << 16383;
    QTest::newRow("float 32 be half") << "pcmf32be" << QByteArray::fromHex("3f000000") << 16383;
    QTest::newRow("float 64 le minus one") << "pcmf64le" << QByteArray::fromHex("000000000000f0bf") << -32767;
}

void TestPcmDecoders::rawPcmLayouts()
{
    QFETCH(QString, layout);
    QFETCH(QByteArray, bytes);
    QFETCH(int, sample);
    // Rows name their layout by a string, and this table turns it into the packing. A new row
    // needs an entry here as well.
    const struct
    {
        const char *name;
        AudioPacking packing;
    } layouts[] = {{"pcm16le", AudioPacking::pcm16le}, {"pcm16be", AudioPacking::pcm16be},
                   {"pcm24le", AudioPacking::pcm24le}, {"pcm24be", AudioPacking::pcm24be},
                   {"pcm32le", AudioPacking::pcm32le}, {"pcm32be", AudioPacking::pcm32be},
                   {"pcm64le", AudioPacking::pcm64le}, {"pcm64be", AudioPacking::pcm64be},
                   {"pcmf32le", AudioPacking::pcmf32le}, {"pcmf32be", AudioPacking::pcmf32be},
                   {"pcmf64le", AudioPacking::pcmf64le}};
    AudioPacking packing;
    for (const auto &l : layouts)
        if (layout == l.name)
            packing = l.packing;
    RawAudioDecoder decoder(48000, 1, packing);
    decoder.initialize();
    QCOMPARE(decoder.rawDecodedSpec().packing(), packing);
    // Two equal samples in one packet also check the step from one sample to the next, which a
    // single sample would not.
    QCOMPARE(feed(decoder, bytes + bytes), 2 * bytes.size());
    QCOMPARE(decoder.samplesReady(), 2);
    QByteArray raw;
    QCOMPARE(readSamples(decoder, 2, &raw), QVector<qint16>({qint16(sample), qint16(sample)}));
    QCOMPARE(raw, bytes + bytes);
}

// A request for more than is buffered is not an error: the decoder delivers what it has and warns.
// 16 bytes of 16-bit stereo are 16 / 4 = 4 sets, hence 8 samples. Both halves share one log, but
// the warnings differ in their prefix, so the first cannot satisfy the second check.
void TestPcmDecoders::readingMoreThanBufferedIsCut()
{
    LittleEndian16BitAudioDecoder decoder(48000, 2);
    decoder.initialize();
    feed(decoder, QByteArray(16, '\x01'));
    QCOMPARE(decoder.samplesReady(), 4);
    TestSupport::MessageLog log;
    QCOMPARE(readSamples(decoder, 10).size(), 8);
    QVERIFY(log.contains(QtWarningMsg, "RawAudioDecoder: too many samples requested"));
    MuLawAudioDecoder mu(8000, 1);
    mu.initialize();
    feed(mu, QByteArray(4, '\xFF'));
    QCOMPARE(readSamples(mu, 10).size(), 4);
    QVERIFY(log.contains(QtWarningMsg, "EightBitAudioDecoder: too many samples requested"));
}

// initialize() is left out on purpose. The 12 bytes would be four whole 24-bit mono samples, so it
// is not the size that makes the first decoder refuse them.
void TestPcmDecoders::uninitialisedDecodersTakeNothing()
{
    LittleEndian24BitAudioDecoder pcm(48000, 1);
    Aes3_24BitEightChannelDecoder aes(48000, 8);
    NullAudioDecoder null(48000, 2);
    for (AudioDecoder *decoder : std::initializer_list<AudioDecoder *>{&pcm, &aes, &null})
        QCOMPARE(feed(*decoder, QByteArray(12, '\0')), 0);
}

// Plain PCM keeps an incomplete set for later. Six bytes at four bytes a set make one set and two
// bytes over; the next two bytes complete the second set.
void TestPcmDecoders::packetsOfPartialSampleSetsWarn()
{
    LittleEndian16BitAudioDecoder decoder(48000, 2);
    decoder.initialize();
    TestSupport::MessageLog log;
    QCOMPARE(feed(decoder, QByteArray(6, '\0')), 6);
    QVERIFY(log.contains(QtWarningMsg, QStringList{"UncompressedAudioDecoder: packet size", "6", "not a multiple of",
                                                   "4"}));
    QCOMPARE(decoder.samplesReady(), 1);
    feed(decoder, QByteArray(2, '\0'));
    QCOMPARE(decoder.samplesReady(), 2);
}

void TestPcmDecoders::aes3PacketChecks()
{
    Aes3_24BitEightChannelDecoder decoder(48000, 8);
    decoder.initialize();
    TestSupport::MessageLog log;
    QCOMPARE(feed(decoder, QByteArray(3, '\0')), 3);
    QVERIFY(log.contains(QtWarningMsg, "Aes3_24BitEightChannelDecoder: incoming packet too small"));
    QCOMPARE(decoder.samplesReady(), 0);
    // Two sets are announced, which needs 64 bytes of words, but only 32 follow. The whole packet
    // is dropped, including the one set that is there, and still counts as taken.
    QCOMPARE(feed(decoder, aes3Packet(2, QVector<quint32>(8, 0))), 4 + 32);
    QVERIFY(log.contains(QtWarningMsg, QStringList{"Aes3_24BitEightChannelDecoder:",
                                                   "sample count looks too big for packet size"}));
    QCOMPARE(decoder.samplesReady(), 0);
    // Trailing bytes after the announced sample sets are ignored.
    QCOMPARE(feed(decoder, aes3Packet(1920, QVector<quint32>(8 * 1920 + 3, 0))), 4 + 32 * 1920 + 12);
    QCOMPARE(decoder.samplesReady(), 1920);
}

// The sample ends at bit 27 of the word whatever its width, so 24, 20 and 16 bits are shifted up
// by 4, 8 and 12. Raw output of 20 bits sits at the low end of three bytes: 0x12345 comes out as
// 45 23 01, while the decoded sample is its top 16 bits, 0x1234.
void TestPcmDecoders::aes3Words_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<quint32>("word");
    QTest::addColumn<int>("decoded");
    QTest::addColumn<QByteArray>("raw");
    QTest::newRow("24 all ones") << 24 << 0x0FFFFFF0u << -1 << QByteArray::fromHex("ffffff");
    QTest::newRow("24 value") << 24 << (0x123456u << 4) << 0x1234 << QByteArray::fromHex("563412");
    QTest::newRow("20 value") << 20 << (0x12345u << 8) << 0x1234 << QByteArray::fromHex("452301");
    QTest::newRow("16 value") << 16 << (0x1234u << 12) << 0x1234 << QByteArray::fromHex("3412");
}

void TestPcmDecoders::aes3Words()
{
    QFETCH(int, bits);
    QFETCH(quint32, word);
    QFETCH(int, decoded);
    QFETCH(QByteArray, raw);
    std::unique_ptr<AudioDecoder> decoder;
    if (bits == 24)
        decoder = std::make_unique<Aes3_24BitEightChannelDecoder>(48000, 1);
    else if (bits == 20)
        decoder = std::make_unique<Aes3_20BitEightChannelDecoder>(48000, 1);
    else
        decoder = std::make_unique<Aes3_16BitEightChannelDecoder>(48000, 1);
    // The decoder has one channel, yet a set in the packet still has eight words. The first word
    // is the channel that is read; the other seven are zero.
    decoder->initialize();
    QVector<quint32> words(8, 0);
    words[0] = word;
    feed(*decoder, aes3Packet(1, words));
    QByteArray rawBytes;
    QCOMPARE(readSamples(*decoder, 1, &rawBytes), QVector<qint16>{qint16(decoded)});
    QCOMPARE(rawBytes, raw);
}

void TestPcmDecoders::aes3ResetDropsWhatWasBuffered()
{
    Aes3_16BitEightChannelDecoder decoder(48000, 8);
    decoder.initialize();
    feed(decoder, aes3Packet(4, QVector<quint32>(32, 0x00100000)));
    QCOMPARE(decoder.samplesReady(), 4);
    decoder.reset();
    QCOMPARE(decoder.samplesReady(), 0);
}

// Two pairs of 16-bit samples make 10 bytes and two stereo sets. The raw bytes are ordinary
// little-endian samples again, with the mirrored bits and the padding undone.
void TestPcmDecoders::smpte302mSixteenBit()
{
    Aes3_302mDecoder decoder(48000, 2, 16);
    decoder.initialize();
    const QVector<quint16> samples{0x1234, 0xFEDC, 0x0001, 0x8000};
    const QByteArray packet = pack302m16(samples);
    QCOMPARE(packet.size(), 10);
    QCOMPARE(feed(decoder, packet), 10);
    QCOMPARE(decoder.samplesReady(), 2);
    QByteArray raw;
    QCOMPARE(readSamples(decoder, 2, &raw),
             QVector<qint16>({qint16(0x1234), qint16(0xFEDC), qint16(0x0001), qint16(0x8000)}));
    QCOMPARE(raw, QByteArray::fromHex("3412dcfe01000080"));
}

void TestPcmDecoders::smpte302mLargerPacketsAreTaken()
{
    // 29.97 frames per second carry 1601 or 1602 sample pairs: a later packet
    // may be larger than the first.
    Aes3_302mDecoder decoder(48000, 2, 16);
    decoder.initialize();
    // Nothing is read in between, so the counts add up: one pair in 5 bytes, then three pairs in
    // 15, which makes 4 sets.
    QCOMPARE(feed(decoder, pack302m16(QVector<quint16>(2, 7))), 5);
    TestSupport::MessageLog log;
    QCOMPARE(feed(decoder, pack302m16(QVector<quint16>(6, 9))), 15);
    QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warningText()));
    QCOMPARE(decoder.samplesReady(), 4);
    // A trailing partial group is dropped.
    QCOMPARE(feed(decoder, pack302m16(QVector<quint16>(2, 1)) + QByteArray(3, '\0')), 8);
    QCOMPARE(decoder.samplesReady(), 5);
}

// At 24 bits a pair takes 2 * 28 = 56 bits, or 7 bytes, so 14 bytes are two sets. reset() empties
// the buffer but leaves the raw packing as it was.
void TestPcmDecoders::smpte302mResetDropsWhatWasBuffered()
{
    Aes3_302mDecoder decoder(48000, 2, 24);
    decoder.initialize();
    feed(decoder, QByteArray(14, '\x11'));
    QCOMPARE(decoder.samplesReady(), 2);
    decoder.reset();
    QCOMPARE(decoder.samplesReady(), 0);
    QCOMPARE(decoder.rawDecodedSpec().packing(), AudioPacking::pcm24le);
}

void TestPcmDecoders::nullDecoderSwallowsEverything()
{
    NullAudioDecoder decoder(48000, 2);
    decoder.initialize();
    QCOMPARE(feed(decoder, QByteArray(100, '\x7f')), 100);
    QCOMPARE(decoder.samplesReady(), 0);
    QVERIFY(decoder.rawDecodedSpec().isNull());
    TestSupport::MessageLog log;
    // spec() can still size a buffer although rawDecodedSpec() is null. read() is called directly
    // because readSamples() would also build a buffer from that null spec.
    OwnedInterleavedAudio buffer(decoder.spec(), 1);
    InterleavedAudio view = buffer.toInterleavedAudio();
    decoder.read(view, nullptr);
    QVERIFY(log.contains(QtWarningMsg, "attempt to read from NullAudioDecoder"));
}

// The Q_OBJECT class is defined in a .cpp, so the moc output has to be included after it; without
// it the meta-object is undefined at link time. The guiless main runs without a window system.
QTEST_GUILESS_MAIN(TestPcmDecoders)
#include "tst_pcmdecoders.moc"
