/*
 * Compares the AAC, MPEG audio and Windows Media audio decoders with ffmpeg's decode of the same
 * files, then tests their set-up, format mismatch, reset and failure behaviour. initTestCase
 * encodes one tone into several formats and keeps ffmpeg's output by file name, and the tests look
 * it up through oracle. A PacketAudioStream supplies the packets, and decodeAll runs a decoder
 * over them to the end of the stream. Tests of a single step call initialize and addData
 * themselves.
 */
#include "audiofixtures.h"

#include "media/reader/audiodecoderchoice.h"
#include "media/reader/codec/aacaudiodecoder.h"
#include "media/reader/codec/audiocodecstream.h"
#include "media/reader/codec/codecaudiodecoders.h"
#include "media/reader/codec/mpegaudiodecoder.h"
#include "media/reader/codec/wmaaudiodecoder.h"
#include "support/mediafixtures.h"
#include "support/messagelog.h"
#include "support/testsupport.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Media;
using namespace AudioFixtures;

namespace {

// The channels carry different tones, so swapping them would not go unnoticed. 0.4 s at 48000 Hz
// is 19200 sample sets.
const char *const stereoTone = "aevalsrc=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*660*t):s=48000:d=0.4";

//! An AAC decoder whose codec library cannot be opened.
class UnopenableAacDecoder : public AacAudioDecoder
{
public:
    UnopenableAacDecoder() : AacAudioDecoder(48000, 2) {}

protected:
    // Returning no stream stands for a library that doesn't open, so the failure path can be run
    // without touching the real one.
    std::unique_ptr<AudioCodecStream> openStream() override { return nullptr; }
};

// Needs registerCodecAudioDecoders to have run, which initTestCase sees to. The empty map leaves
// every decoder option unset.
std::unique_ptr<AudioDecoder> decoderFor(AudioStream &stream)
{
    return AudioDecoderChoice::create(stream, QVariantMap());
}

} // namespace

//! The AAC, MPEG audio and Windows Media audio decoders against ffmpeg's
//! own decode of the same packets, and their set-up and failure paths.
class TestAudioDecoders : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void decodesLikeFfmpeg_data();
    void decodesLikeFfmpeg();
    void wmaNeedsTheStreamsFormat();
    void wmaSetUpFailureShowsAtTheFirstPacket();
    void mpegHeaderOfAnotherRateKeepsTheExpectedFormat();
    void framesSplitAcrossPacketsAreJoined();
    void resetDropsWhatIsHeldAndDecodingGoesOn();
    void unopenableLibraryFailsInitialize();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QByteArray oracle(const QString &name) const { return m_oracles.value(name); }

    QTemporaryDir m_dir;
    QMap<QString, QByteArray> m_oracles;
};

void TestAudioDecoders::initTestCase()
{
    QVERIFY(m_dir.isValid());
    registerCodecAudioDecoders();
    const QList<QPair<QString, QStringList>> files = {
        {"aac.mkv", {"-c:a", "aac"}},        {"adts.aac", {"-c:a", "aac", "-f", "adts"}},
        {"mp2.mkv", {"-c:a", "mp2"}},        {"mp3.mkv", {"-c:a", "libmp3lame"}},
        {"wma.asf", {"-c:a", "wmav2"}},      {"mp3-44k.mkv", {"-c:a", "libmp3lame", "-ar", "44100"}},
        {"mono.mkv", {"-c:a", "mp2", "-ac", "1"}},
    };
    QStringList args{"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i", stereoTone};
    QStringList paths;
    // ffmpeg applies options to the output path that follows them, so each file's options must
    // come directly before its path.
    for (const auto &file : files) {
        paths << path(file.first);
        args << TestSupport::MediaFixtures::oneThread() << file.second << paths.last();
    }
    QByteArray err;
    QVERIFY2(TestSupport::MediaFixtures::run(args, nullptr, &err) == 0, err.constData());
    // "+skip_manual" stops libavcodec from dropping the encoder's start-up samples by itself. They
    // stay in the expected sound because the decoders under test hand them out too.
    const QList<QByteArray> decoded = TestSupport::MediaFixtures::decodeEach(
        paths, {"-f", "s16le"}, ".s16", {"-flags2", "+skip_manual"});
    QCOMPARE(decoded.size(), files.size());
    for (int i = 0; i < files.size(); ++i) {
        // An empty expected sound would match a decoder that puts out nothing, so it is refused
        // here.
        QVERIFY2(!decoded[i].isEmpty(), qPrintable(files[i].first));
        m_oracles.insert(files[i].first, decoded[i]);
    }
    // The Windows Media audio decoder drops its own start-up frames, as
    // libavcodec does by default; the oracle does the same.
    const QList<QByteArray> wma = TestSupport::MediaFixtures::decodeEach({path("wma.asf")}, {"-f", "s16le"}, ".trimmed.s16");
    QCOMPARE(wma.size(), 1);
    QVERIFY(!wma.first().isEmpty());
    // Replaces the entry stored under the same name by the loop above, which still held the
    // start-up frames.
    m_oracles.insert("wma.asf", wma.first());
}

void TestAudioDecoders::decodesLikeFfmpeg_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("describe");
    // Sample sets a decoder never hands out, even once told the stream ended.
    QTest::addColumn<int>("heldBack");
    QTest::newRow("aac, raw frames with the stored config") << "aac.mkv" << true << 0;
    // Without the description codecParameters gives null, so the decoder has only the rate and
    // channel count to build its configuration from. The encoding is still known, so the same
    // decoder is chosen.
    QTest::newRow("aac, raw frames, config from rate and channels") << "aac.mkv" << false << 0;
    // ADTS frames carry their own headers, so this row covers the other framing of AAC.
    QTest::newRow("aac, adts") << "adts.aac" << true << 0;
    QTest::newRow("mp2") << "mp2.mkv" << true << 0;
    QTest::newRow("mp2 mono") << "mono.mkv" << true << 0;
    QTest::newRow("mp3") << "mp3.mkv" << true << 0;
    // The last 2048-sample frame comes out when the stream ends.
    QTest::newRow("wma") << "wma.asf" << true << 0;
}

void TestAudioDecoders::decodesLikeFfmpeg()
{
    QFETCH(QString, file);
    QFETCH(bool, describe);
    QFETCH(int, heldBack);
    PacketAudioStream stream(path(file));
    QVERIFY(!stream.packets().isEmpty());
    if (!describe)
        stream.dropDescription();
    std::unique_ptr<AudioDecoder> decoder = decoderFor(stream);
    QVERIFY(decoder);
    TestSupport::MessageLog log;
    const QByteArray decoded = decodeAll(*decoder, stream.packets());
    const QByteArray expected = oracle(file);
    // The output is 16-bit little-endian at the stream's own rate and channel count for every
    // format.
    QCOMPARE(decoder->spec(), AudioSpec(AudioPacking::pcm16le, stream.sampleRate(), stream.channelCount()));
    // Every sample from the first: nothing dropped at the start or the end.
    QCOMPARE(decoded.size(), expected.size() - heldBack * 2 * stream.channelCount());
    // One step is allowed for rounding. The size was compared first, because maxDifference looks
    // only at the shorter length and would miss lost samples.
    QVERIFY2(maxDifference(decoded, expected) <= 1, qPrintable(QString::number(maxDifference(decoded, expected))));
    QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warningText()));
}

void TestAudioDecoders::wmaNeedsTheStreamsFormat()
{
    // The codec cannot decode with a fixed format that is not the stream's.
    PacketAudioStream described(path("wma.asf"));
    WmaAudioDecoder right(described.sampleRate(), described.channelCount(),
                          WmaAudioDecoder::formatOf(described.codecParameters()));
    QCOMPARE(decodeAll(right, described.packets()).size(), oracle("wma.asf").size());

    // Built from no parameters at all, the format can't fit this stream: nothing is decoded and
    // the stream ends up failed. The decoder above gets the same packets with the stream's format
    // and yields every byte.
    WmaAudioDecoder fixed(described.sampleRate(), described.channelCount(), WmaAudioDecoder::formatOf(nullptr));
    TestSupport::MessageLog log;
    QVERIFY(decodeAll(fixed, described.packets()).isEmpty());
    QCOMPARE(fixed.streamState(), int(CodecAudioDecoder::StreamFailed));
}

void TestAudioDecoders::wmaSetUpFailureShowsAtTheFirstPacket()
{
    WmaFormat unusable;
    WmaAudioDecoder decoder(48000, 2, unusable);
    TestSupport::MessageLog log;
    // Initialising reports Ready even with an unusable format, since the parser is set up only
    // when the first packet arrives. A caller can't take Ready as proof that the format works.
    QCOMPARE(decoder.initialize(), int(AudioDecoder::Ready));
    QVERIFY(!log.contains("PARSE_INIT failed"));
    QByteArray bytes(100, '\1');
    Mem::BlockPtr block = Mem::Section::wrap(bytes.data(), quint32(bytes.size()));
    QCOMPARE(decoder.addData(Mem::Section::whole(block)), 0);
    QVERIFY(log.contains("MainConceptAudioDecoder: initFrameParser failed"));
    // The failure lasts: offering the packet again still takes no bytes.
    QCOMPARE(decoder.addData(Mem::Section::whole(block)), 0);
}

void TestAudioDecoders::mpegHeaderOfAnotherRateKeepsTheExpectedFormat()
{
    PacketAudioStream stream(path("mp3-44k.mkv"));
    stream.setDescription(48000, 2);
    // Expects 48000 Hz while the packets hold 44100 Hz. The expected format wins, so the sound has
    // to be resampled and the spec must not change.
    MpegAudioDecoder decoder(48000, 2);
    TestSupport::MessageLog log;
    const QByteArray decoded = decodeAll(decoder, stream.packets());
    // Exactly one warning, although every frame header carries the other rate.
    QCOMPARE(log.warnings().filter("audio spec found in header doesn't match the expected spec").size(), 1);
    QCOMPARE(decoder.spec(), AudioSpec(AudioPacking::pcm16le, 48000, 2));
    // The same sound at 48 kHz: as many sample sets as the 44.1 kHz ones
    // take time, within a resampler's delay.
    const qint64 at44 = oracle("mp3-44k.mkv").size() / 4;
    // For example, 17640 sets at 44100 Hz become 17640 * 48000 / 44100 = 19200. The multiplication
    // comes first, as dividing first in integers would lose the fraction.
    QVERIFY2(qAbs(decoded.size() / 4 - at44 * 48000 / 44100) < 64,
             qPrintable(QStringLiteral("%1 vs %2").arg(decoded.size() / 4).arg(at44 * 48000 / 44100)));
}

void TestAudioDecoders::framesSplitAcrossPacketsAreJoined()
{
    PacketAudioStream stream(path("mp2.mkv"));
    QList<QByteArray> halves;
    // With an odd size the second half gets the extra byte: 7 bytes are split into 3 and 4, and
    // nothing is lost.
    for (const QByteArray &packet : stream.packets())
        halves << packet.left(packet.size() / 2) << packet.mid(packet.size() / 2);
    MpegAudioDecoder decoder(stream.sampleRate(), stream.channelCount());
    // The first half holds no whole frame: nothing is decoded yet.
    QCOMPARE(decoder.initialize(), int(AudioDecoder::Ready));
    QByteArray first = halves.first();
    Mem::BlockPtr block = Mem::Section::wrap(first.data(), quint32(first.size()));
    // The bytes are taken in full although no sound follows, so the decoder itself must hold them
    // until the rest arrives.
    QCOMPARE(decoder.addData(Mem::Section::whole(block)), first.size());
    QCOMPARE(decoder.samplesReady(), 0);
    MpegAudioDecoder whole(stream.sampleRate(), stream.channelCount());
    MpegAudioDecoder split(stream.sampleRate(), stream.channelCount());
    const QByteArray fromHalves = decodeAll(split, halves);
    // Two fresh decoders, one fed halves and one whole packets, must agree byte for byte. Any
    // state left from an earlier run would spoil the comparison.
    QCOMPARE(fromHalves, decodeAll(whole, stream.packets()));
    QCOMPARE(fromHalves.size(), oracle("mp2.mkv").size());
}

void TestAudioDecoders::resetDropsWhatIsHeldAndDecodingGoesOn()
{
    PacketAudioStream stream(path("aac.mkv"));
    std::unique_ptr<AudioDecoder> decoder = decoderFor(stream);
    QCOMPARE(decoder->initialize(), int(AudioDecoder::Ready));
    QList<QByteArray> packets = stream.packets();
    QVERIFY(packets.size() > 4);
    TestSupport::MessageLog log;
    // Three packets go in and nothing is read, so decoded sound is waiting when the reset comes.
    for (int i = 0; i < 3; ++i) {
        Mem::BlockPtr block = Mem::Section::wrap(packets[i].data(), quint32(packets[i].size()));
        QCOMPARE(decoder->addData(Mem::Section::whole(block)), packets[i].size());
    }
    QVERIFY(decoder->samplesReady() > 0);
    decoder->reset();
    QCOMPARE(decoder->samplesReady(), 0);
    Mem::BlockPtr block = Mem::Section::wrap(packets[3].data(), quint32(packets[3].size()));
    QCOMPARE(decoder->addData(Mem::Section::whole(block)), packets[3].size());
    // One AAC frame is 1024 sample sets. A higher count would mean that sound from before the
    // reset had survived, and 0 that decoding had not resumed with the next packet.
    QCOMPARE(decoder->samplesReady(), 1024);
    QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warningText()));
}

void TestAudioDecoders::unopenableLibraryFailsInitialize()
{
    UnopenableAacDecoder decoder;
    TestSupport::MessageLog log;
    // Here the failure shows at once in initialize, unlike the Windows Media format error, which
    // waits for the first packet.
    QCOMPARE(decoder.initialize(), int(AudioDecoder::Failed));
    QVERIFY(log.contains("MainConceptAudioDecoder: failed to open stream"));
    QByteArray bytes(64, '\0');
    Mem::BlockPtr block = Mem::Section::wrap(bytes.data(), quint32(bytes.size()));
    // A decoder that failed to initialise can still be called: it takes nothing and has nothing
    // ready.
    QCOMPARE(decoder.addData(Mem::Section::whole(block)), 0);
    QCOMPARE(decoder.samplesReady(), 0);
}

QTEST_GUILESS_MAIN(TestAudioDecoders)
#include "tst_audiodecoders.moc"
