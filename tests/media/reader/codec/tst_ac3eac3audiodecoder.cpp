/*
 * Checks the AC-3 and E-AC-3 decoders by comparing their output with ffmpeg's decode of the same
 * files. initTestCase makes the files and the expected sound once, and the tests that decode
 * depend on both. Those tests take the packets from a PacketAudioStream and run them through
 * decodeAc3, which can also collect a second output, or in one case through decodeAll with a
 * decoder picked by AudioDecoderChoice. The settings, packing and reset tests drive an
 * Ac3AudioDecoder directly and look at its state. Settings outlive the decoder that read them, so
 * cleanup clears them after each test.
 */
#include "audiofixtures.h"

#include "media/reader/audiodecoderchoice.h"
#include "media/reader/codec/ac3audiodecoder.h"
#include "media/reader/codec/codecaudiodecoders.h"
#include "media/reader/codec/ac3audioconfig.h"
#include "media/reader/codec/ac3eac3audiodecoder.h"
#include "support/mediafixtures.h"
#include "support/messagelog.h"
#include "support/testsupport.h"
#include "util/settings.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Media;
using namespace AudioFixtures;

namespace {

// Each of the six channels has a tone of its own, so swapped, lost or wrongly mixed channels
// change the samples and show in a comparison. The fourth expression is the low-frequency channel
// of the 5.1 layout, hence its 60 Hz.
const char *const fiveOne = "aevalsrc=0.3*sin(2*PI*300*t)|0.3*sin(2*PI*400*t)|0.3*sin(2*PI*500*t)|"
                            "0.1*sin(2*PI*60*t)|0.3*sin(2*PI*700*t)|0.3*sin(2*PI*800*t):s=48000:d=0.3:c=5.1";
// 0.3 s at 48000 Hz is 14400 sample sets, more than nine AC-3 frames of 1536. The damaged-frame
// test needs that length, as it spoils the fifth packet and compares what follows.
const char *const stereoTone = "aevalsrc=0.5*sin(2*PI*440*t)|0.5*sin(2*PI*660*t):s=48000:d=0.3";

// The value goes to the session store under the full key, such as "dolby/compression-mode". An
// invalid QVariant is what cleanup passes to take a value away again.
void setAc3Setting(const char *name, const QVariant &value)
{
    Settings::instance()->setValue(Settings::Key(name), value, Settings::SessionStore);
}

//! Decodes with a Ac3Eac3AudioDecoder as the reading framework makes it;
//! `raw` receives the second output when there is one.
QByteArray decodeAc3(Ac3Eac3AudioDecoder &decoder, const QList<QByteArray> &packets, QByteArray *raw = nullptr)
{
    // Stays empty when the set-up fails, so a size comparison in the caller catches that case as
    // well.
    QByteArray out;
    int state = decoder.initialize();
    int index = 0;
    // Takes everything that is ready in one go. It runs after the set-up and after each packet, so
    // the output keeps the order of the packets.
    auto read = [&] {
        const int n = decoder.samplesReady();
        if (n <= 0)
            return;
        Mem::BlockPtr block = Mem::Section::allocate(quint32(decoder.spec().bytesFor(n)));
        // The raw block is sized from its own spec, as its samples may be wider: 1536 stereo
        // sample sets take 6144 bytes at 16 bits but 9216 at 24 bits.
        Mem::BlockPtr rawBlock = Mem::Section::allocate(quint32(decoder.rawDecodedSpec().bytesFor(n)));
        InterleavedAudio view(decoder.spec(), n, Mem::Section::whole(block));
        InterleavedAudio rawView(decoder.rawDecodedSpec(), n, Mem::Section::whole(rawBlock));
        decoder.read(view, &rawView);
        out += view.data().toByteArray();
        // The raw view is passed to every read, but its bytes are kept only when a second decoder
        // exists. With one decoder the caller's array stays empty.
        if (raw && decoder.decoderCount() > 1)
            *raw += rawView.data().toByteArray();
    };
    // Whole packets are offered as initialisation data while the decoder asks for it. The index
    // also moves past the packet that ends the asking, so that packet is not fed again below; its
    // sound has to come out of the read that follows the loop.
    for (; state == AudioDecoder::NeedsData && index < packets.size(); ++index) {
        QByteArray bytes = packets[index];
        Mem::BlockPtr block = Mem::Section::wrap(bytes.data(), quint32(bytes.size()));
        int used = bytes.size();
        state = decoder.initializeWithData(Mem::Section::whole(block), used);
    }
    if (state == AudioDecoder::Failed)
        return out;
    read();
    // Each packet is offered once and the count taken is ignored, so a decoder that has failed
    // simply adds nothing for the remaining packets. The strict half of the damaged-frame test
    // relies on this to count the frames before the failure.
    for (; index < packets.size(); ++index) {
        QByteArray bytes = packets[index];
        Mem::BlockPtr block = Mem::Section::wrap(bytes.data(), quint32(bytes.size()));
        decoder.addData(Mem::Section::whole(block));
        read();
    }
    return out;
}

} // namespace

//! The AC-3 and E-AC-3 decoder: output against ffmpeg from the first
//! frame on, the settings as they reach the codec, the format the first
//! header sets, and the second decoder for raw output.
class TestAc3Eac3AudioDecoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void decodesFromTheFirstFrame_data();
    void decodesFromTheFirstFrame();
    void settingsReachTheCodec_data();
    void settingsReachTheCodec();
    void unsupportedPackingKeepsTheCodecsWordSize();
    void firstHeaderSetsTheChannelCount();
    void stereoOutputIsDownmixed();
    void rawOutputGetsASecondDecoder_data();
    void rawOutputGetsASecondDecoder();
    void badFrameIsConcealedOrFailsTheStream();
    void resetAfterAFailureStaysFailed();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    // Expected sound by file name, with two extra entries: "ac51 stereo" for the downmix and "ac3
    // s24" for the 24-bit decode.
    QMap<QString, QByteArray> m_oracles;
};

void TestAc3Eac3AudioDecoder::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // The decoder choice can only pick these decoders once they are registered, so this comes
    // before any test that calls AudioDecoderChoice::create.
    registerCodecAudioDecoders();
    QByteArray err;
    // One ffmpeg run writes all three files. Input 0 is the stereo tone and input 1 the 5.1 one;
    // the options before each output path apply to that file alone, so "-map 1" gives ac51.mkv its
    // six channels.
    QVERIFY2(TestSupport::MediaFixtures::run({"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi",
                                              "-i", stereoTone, "-f", "lavfi", "-i", fiveOne, "-map", "0", "-c:a",
                                              "ac3", path("ac3.mkv"), "-threads", "1", "-map", "0", "-c:a", "eac3",
                                              path("eac3.mkv"), "-threads", "1", "-map", "1", "-c:a", "ac3",
                                              path("ac51.mkv")},
                                             nullptr, &err)
                 == 0,
             err.constData());
    const QStringList files{"ac3.mkv", "eac3.mkv", "ac51.mkv"};
    QStringList paths;
    for (const QString &file : files)
        paths << path(file);
    const QList<QByteArray> decoded = TestSupport::MediaFixtures::decodeEach(paths, {"-f", "s16le"}, ".s16");
    // The results are matched to the names by position below, so a missing one must stop the test
    // here.
    QCOMPARE(decoded.size(), files.size());
    for (int i = 0; i < files.size(); ++i)
        m_oracles.insert(files[i], decoded[i]);
    // The downmix option makes ffmpeg's own AC-3 decoder mix to stereo. This is the counterpart of
    // a decoder told to put out two channels.
    const QList<QByteArray> stereo = TestSupport::MediaFixtures::decodeEach({path("ac51.mkv")}, {"-f", "s16le"},
                                                                           ".stereo", {"-downmix", "stereo"});
    QCOMPARE(stereo.size(), 1);
    m_oracles.insert("ac51 stereo", stereo.first());
    const QList<QByteArray> wide = TestSupport::MediaFixtures::decodeEach({path("ac3.mkv")}, {"-f", "s24le"}, ".s24");
    QCOMPARE(wide.size(), 1);
    m_oracles.insert("ac3 s24", wide.first());
}

// Runs after every data row too. Without it the 9 of the first settings row would still be there
// for later rows and raise warnings they don't expect. The list has to name each key that a row
// writes.
void TestAc3Eac3AudioDecoder::cleanup()
{
    for (const char *name : {"dolby/output-num-channels", "dolby/compression-mode", "dolby/stereo-output-mode"})
        setAc3Setting(name, QVariant());
}

void TestAc3Eac3AudioDecoder::decodesFromTheFirstFrame_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("ac3") << "ac3.mkv";
    QTest::newRow("eac3") << "eac3.mkv";
}

void TestAc3Eac3AudioDecoder::decodesFromTheFirstFrame()
{
    QFETCH(QString, file);
    PacketAudioStream stream(path(file));
    // Goes through the choice by stream, unlike the other tests, so this also covers that both
    // encodings lead to a working decoder.
    std::unique_ptr<AudioDecoder> decoder = AudioDecoderChoice::create(stream, QVariantMap());
    QVERIFY(decoder);
    TestSupport::MessageLog log;
    const QByteArray decoded = decodeAll(*decoder, stream.packets());
    // The first frame, read as initialisation data, is sound too.
    QCOMPARE(decoded.size(), m_oracles.value(file).size());
    // No tolerance here: the 16-bit samples must equal ffmpeg's exactly.
    QCOMPARE(maxDifference(decoded, m_oracles.value(file)), 0);
    QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warningText()));
}

void TestAc3Eac3AudioDecoder::settingsReachTheCodec_data()
{
    // An empty name means that the row writes no setting and works through the configuration map
    // alone.
    QTest::addColumn<QString>("setting");
    QTest::addColumn<int>("settingValue");
    QTest::addColumn<QVariantMap>("map");
    QTest::addColumn<QString>("warning");
    QTest::addColumn<QList<int>>("expected"); // channels, mode, lfe, compression, low, high, stereo

    // A refused value leaves the codec's field as if nothing had been set: the expected list is
    // the same as in the other rows whose value is invalid.
    QTest::newRow("too many output channels") << "dolby/output-num-channels" << 9 << QVariantMap()
                                              << "the setting 'output-num-channels' is invalid (9)"
                                              << QList<int>{0, -2, -1, -1, -1, -1, 0};
    // Two channels also fix the output mode at 2 and turn the low-frequency channel off, while a
    // count of 1, in the next row, leaves both at their unset values of -2 and -1.
    QTest::newRow("stereo from the map") << QString() << 0 << QVariantMap{{"output_num_channels", 2}} << QString()
                                         << QList<int>{2, 2, 0, -1, -1, -1, 0};
    // Both sources give a valid count, 6 from the setting and 1 from the map, so the result of 1
    // shows which one wins.
    QTest::newRow("the map overrides the setting")
        << "dolby/output-num-channels" << 6 << QVariantMap{{"output_num_channels", 1}} << QString()
        << QList<int>{1, -2, -1, -1, -1, -1, 0};
    QTest::newRow("bad compression mode") << "dolby/compression-mode" << 5 << QVariantMap()
                                          << "the setting 'compression-mode' is invalid (5)"
                                          << QList<int>{0, -2, -1, -1, -1, -1, 0};
    QTest::newRow("RF compression") << "dolby/compression-mode" << 3 << QVariantMap() << QString()
                                    << QList<int>{0, -2, -1, 3, -1, -1, 0};
    // The two range scales are independent: setting the high one to 40 leaves the low one at -1.
    QTest::newRow("high scale only") << QString() << 0 << QVariantMap{{"dynamic_range_scale_hi", 40}} << QString()
                                     << QList<int>{0, -2, -1, -1, -1, 40, 0};
    // The value comes from the map under a name with underscores, yet the warning gives the
    // setting's name with hyphens.
    QTest::newRow("bad low scale") << QString() << 0 << QVariantMap{{"dynamic_range_scale_low", 101}}
                                   << "the setting 'dynamic-range-scale-low' is invalid (101)"
                                   << QList<int>{0, -2, -1, -1, -1, -1, 0};
    QTest::newRow("bad stereo mode") << "dolby/stereo-output-mode" << 7 << QVariantMap()
                                     << "the setting 'stereo-output-mode' is invalid (7)"
                                     << QList<int>{0, -2, -1, -1, -1, -1, 0};
    // 258 is 256 + 2, so cutting it to eight bits before the range check would turn it into a
    // valid 2 and hide the mistake.
    QTest::newRow("a wide value is not narrowed into range")
        << QString() << 0 << QVariantMap{{"output_num_channels", 258}}
        << "the setting 'output-num-channels' is invalid (258)" << QList<int>{0, -2, -1, -1, -1, -1, 0};
}

void TestAc3Eac3AudioDecoder::settingsReachTheCodec()
{
    QFETCH(QString, setting);
    QFETCH(int, settingValue);
    QFETCH(QVariantMap, map);
    QFETCH(QString, warning);
    QFETCH(QList<int>, expected);
    // The setting has to be in place before the decoder is made and initialised, or the row would
    // test the unset values.
    if (!setting.isEmpty())
        setAc3Setting(setting.toLatin1().constData(), settingValue);
    Ac3AudioDecoder decoder(AudioSpec(AudioPacking::pcm16le, 48000, 2), map);
    TestSupport::MessageLog log;
    // Asking for data is the result in every row: an invalid setting costs a warning, not the
    // set-up.
    QCOMPARE(decoder.initialize(), int(AudioDecoder::NeedsData));
    if (warning.isEmpty())
        QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warningText()));
    else
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warningText()));
    const Ac3DecoderSettings &s = decoder.codecSettings();
    // The order must stay that of the expected column, since the lists are compared by position.
    const QList<int> got{s.outputNumChannels,    s.outputMode,           s.outputLfe,       s.compressionMode,
                         s.dynamicRangeScaleLow, s.dynamicRangeScaleHigh, s.stereoOutputMode};
    QCOMPARE(got, expected);
}

void TestAc3Eac3AudioDecoder::unsupportedPackingKeepsTheCodecsWordSize()
{
    // A big-endian 24-bit packing is asked for. The decoder warns and goes on, and the codec's
    // word size is left at 0.
    Ac3AudioDecoder decoder(AudioSpec(AudioPacking::pcm24be, 48000, 2), QVariantMap());
    TestSupport::MessageLog log;
    QCOMPARE(decoder.initialize(), int(AudioDecoder::NeedsData));
    QVERIFY(log.contains(QtWarningMsg, {"MainConceptDolbyAudioDecoder: outSpec audio packing", "is not supported by the decoder"}));
    QCOMPARE(int(decoder.codecSettings().outputWordSize), 0);
}

void TestAc3Eac3AudioDecoder::firstHeaderSetsTheChannelCount()
{
    PacketAudioStream stream(path("ac51.mkv"));
    // Made for two channels on purpose, while the file has six. With no output count configured,
    // the header's count replaces the expected one, and without a warning.
    Ac3Eac3AudioDecoder decoder(48000, 2, QVariant());
    TestSupport::MessageLog log;
    const QByteArray decoded = decodeAc3(decoder, stream.packets());
    QCOMPARE(decoder.spec().channelCount(), 6);
    QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warningText()));
    QCOMPARE(decoded.size(), m_oracles.value("ac51.mkv").size());
    // One step of difference is allowed here for rounding, unlike in the stereo comparison.
    QVERIFY(maxDifference(decoded, m_oracles.value("ac51.mkv")) <= 1);
}

void TestAc3Eac3AudioDecoder::stereoOutputIsDownmixed()
{
    PacketAudioStream stream(path("ac51.mkv"));
    // The decoder expects six channels and is told to put out two. The spec then differs from the
    // expected one, so in this case the warning is part of the correct result.
    Ac3Eac3AudioDecoder decoder(48000, 6, QVariantMap{{"output_num_channels", 2}});
    TestSupport::MessageLog log;
    const QByteArray decoded = decodeAc3(decoder, stream.packets());
    QCOMPARE(decoder.spec().channelCount(), 2);
    QVERIFY(log.contains(QtWarningMsg, "audio spec found in header doesn't match the expected spec"));
    QCOMPARE(decoded.size(), m_oracles.value("ac51 stereo").size());
    QVERIFY(maxDifference(decoded, m_oracles.value("ac51 stereo")) <= 1);
}

void TestAc3Eac3AudioDecoder::rawOutputGetsASecondDecoder_data()
{
    QTest::addColumn<QVariantMap>("config");
    QTest::addColumn<int>("decoders");
    QTest::addColumn<AudioPacking>("rawPacking");
    QTest::newRow("no raw output") << QVariantMap() << 1 << AudioPacking::pcm16le;
    // The raw format asked for is the one already decoded to, so a second decoder would only
    // repeat the work and the count stays at 1.
    QTest::newRow("raw 16-bit little-endian is the decoded format")
        << QVariantMap{{"produce_raw_decoded_audio", true}, {"output_sample_size", 16}, {"byte_order", 0}} << 1
        << AudioPacking::pcm16le;
    QTest::newRow("raw 24-bit") << QVariantMap{{"produce_raw_decoded_audio", true}, {"output_sample_size", 24}} << 2
                                << AudioPacking::pcm24le;
    // Only the byte order is given; the expected packing shows that the sample size then is 16
    // bits.
    QTest::newRow("raw 16-bit big-endian") << QVariantMap{{"produce_raw_decoded_audio", true}, {"byte_order", 1}} << 2
                                           << AudioPacking::pcm16be;
}

void TestAc3Eac3AudioDecoder::rawOutputGetsASecondDecoder()
{
    QFETCH(QVariantMap, config);
    QFETCH(int, decoders);
    QFETCH(AudioPacking, rawPacking);
    PacketAudioStream stream(path("ac3.mkv"));
    Ac3Eac3AudioDecoder decoder(48000, 2, config);
    TestSupport::MessageLog log;
    QByteArray raw;
    const QByteArray decoded = decodeAc3(decoder, stream.packets(), &raw);
    QCOMPARE(decoder.decoderCount(), decoders);
    QCOMPARE(decoder.spec().packing(), AudioPacking::pcm16le);
    QCOMPARE(decoder.rawDecodedSpec().packing(), rawPacking);
    // The main output must be the same in every row, whether or not a second decoder runs beside
    // it.
    QCOMPARE(decoded, m_oracles.value("ac3.mkv"));
    QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warningText()));
    // With one decoder decodeAc3 collects no raw bytes, so there is nothing further to compare.
    if (decoders == 1)
        return;
    QVERIFY(log.contains(QtDebugMsg, "creates a second decoder to output"));
    const QByteArray s24 = m_oracles.value("ac3 s24");
    if (rawPacking == AudioPacking::pcm24le) {
        QCOMPARE(raw.size(), s24.size());
        QCOMPARE(raw, s24);
    } else {
        // Swapping the bytes of each sample turns big-endian into little-endian, for example 12 34
        // into 34 12. The result must then equal the main output byte for byte.
        QByteArray swapped = raw;
        char *bytes = swapped.data();
        for (int i = 0; i + 1 < swapped.size(); i += 2)
            std::swap(bytes[i], bytes[i + 1]);
        QCOMPARE(swapped, decoded);
    }
}

void TestAc3Eac3AudioDecoder::badFrameIsConcealedOrFailsTheStream()
{
    PacketAudioStream stream(path("ac3.mkv"));
    QList<QByteArray> packets = stream.packets();
    // Packet 4 gets spoiled and packet 5 and later ones are compared, so the file has to reach
    // beyond them.
    QVERIFY(packets.size() > 6);
    // Keep the sync frame header, spoil what follows.
    for (int i = 16; i < packets[4].size(); ++i)
        packets[4][i] = char(0x5A ^ i);
    {
        Ac3Eac3AudioDecoder concealing(48000, 2, QVariant());
        const QByteArray decoded = decodeAc3(concealing, packets);
        // The bad frame's length of silence keeps the rest in step.
        QCOMPARE(decoded.size(), m_oracles.value("ac3.mkv").size());
        // From the second block of the next frame on, which no longer
        // overlaps the lost one, the sound is the undamaged stream's, but
        // for the decoder's dither noise, whose generator the lost frame
        // left at another point (a frame out of step would be far off).
        const int frame = 1536 * 4;
        // An AC-3 frame is six blocks of 256 sample sets. At 4 bytes a set, a block is 1024 bytes
        // and a frame 6144, so the comparison starts at byte 5 * 6144 + 1024 = 31744.
        const int block = 256 * 4;
        const QByteArray after = m_oracles.value("ac3.mkv").mid(5 * frame + block);
        QCOMPARE(decoded.mid(5 * frame + block).size(), after.size());
        const int worst = maxDifference(decoded.mid(5 * frame + block), after);
        QVERIFY2(worst <= 64, qPrintable(QString::number(worst)));
        // The lost frame itself, bytes 24576 to 30719, must be pure silence and not remains of
        // damaged data.
        QCOMPARE(decoded.mid(4 * frame, frame), QByteArray(frame, '\0'));
    }
    // With concealment off the same damage ends the stream. Only packets 0 to 3 give sound, 4 *
    // 6144 = 24576 bytes, and the intact packets after the bad one add nothing.
    Ac3Eac3AudioDecoder strict(48000, 2, QVariantMap{{"error_conceal_flag", false}});
    TestSupport::MessageLog log;
    const QByteArray decoded = decodeAc3(strict, packets);
    QVERIFY(log.contains(QtWarningMsg, "MainConceptAc3AudioDecoder: parse frame failed"));
    QCOMPARE(decoded.size(), 4 * 1536 * 4);
}

void TestAc3Eac3AudioDecoder::resetAfterAFailureStaysFailed()
{
    PacketAudioStream stream(path("ac3.mkv"));
    QList<QByteArray> packets = stream.packets();
    for (int i = 16; i < packets[0].size(); ++i)
        packets[0][i] = char(0x33 ^ i);
    // Concealment is off so that the damaged first packet fails the stream instead of becoming
    // silence.
    Ac3AudioDecoder decoder(AudioSpec(AudioPacking::pcm16le, 48000, 2), QVariantMap{{"error_conceal_flag", false}});
    TestSupport::MessageLog log;
    QCOMPARE(decoder.initialize(), int(AudioDecoder::NeedsData));
    Mem::BlockPtr block = Mem::Section::wrap(packets[0].data(), quint32(packets[0].size()));
    int used = packets[0].size();
    // The outcome is read from the stream state below, not from the return value.
    decoder.initializeWithData(Mem::Section::whole(block), used);
    QCOMPARE(decoder.streamState(), int(Ac3AudioDecoder::StreamFailed));
    decoder.reset();
    // A reset doesn't bring a failed stream back. The next packet is undamaged, so the 0 bytes
    // taken from it come from the state and not from its content.
    QCOMPARE(decoder.streamState(), int(Ac3AudioDecoder::StreamFailed));
    Mem::BlockPtr next = Mem::Section::wrap(packets[1].data(), quint32(packets[1].size()));
    QCOMPARE(decoder.addData(Mem::Section::whole(next)), 0);
}

// Runs without a GUI application. The moc file has to be included after the class because the
// class is declared in a source file.
QTEST_GUILESS_MAIN(TestAc3Eac3AudioDecoder)
#include "tst_ac3eac3audiodecoder.moc"
