/*
 * Checks interleaved audio buffers: conversion between packings, sample access, sub-views, merging
 * of channels, levels, gains and copying. Most tests fill a buffer from literal values with
 * bufferOf, work on it through the view that toInterleavedAudio returns, and compare bytesOf with
 * the expected bytes. The Owned object keeps the memory alive and views merely refer to it, so an
 * owner has to outlive the use of its views. Expected warnings are announced with
 * QTest::ignoreMessage before the call that emits them, and a test fails if an announced message
 * doesn't arrive.
 */
#include "media/audio.h"
#include "media/ownedaudio.h"

#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Media;

namespace {

// Builds a 48000 Hz buffer just large enough for bytes. The number of sample sets is the byte
// count divided by the size of one set: 16 bytes of two channel pcm16le are 16 / 4 = 4 sets. Pass
// whole sets, because the division rounds down while the copy takes all the bytes.
OwnedInterleavedAudio bufferOf(const AudioPacking &packing, int channels, const QByteArray &bytes)
{
    const AudioSpec spec(packing, 48000, channels);
    const int sets = int(bytes.size() / spec.bytesFor(1));
    OwnedInterleavedAudio owned(spec, sets);
    memcpy(owned.toInterleavedAudio().data().data(), bytes.constData(), size_t(bytes.size()));
    return owned;
}

// Cuts the block to the bytes that sampleCount() sets occupy, so any spare room behind them
// doesn't enter a comparison.
QByteArray bytesOf(const InterleavedAudio &a)
{
    return a.data().toByteArray().left(int(a.spec().bytesFor(a.sampleCount())));
}

// Takes each float's bytes in host order and reverses them for big-endian, so the names of the two
// forms hold on a little-endian host.
QByteArray floats32(std::initializer_list<float> values, bool bigEndian)
{
    QByteArray out;
    for (float f : values) {
        char b[4];
        memcpy(b, &f, 4);
        if (bigEndian)
            std::reverse(b, b + 4);
        out.append(b, 4);
    }
    return out;
}

// Writes the low byte first and keeps only the low 16 bits. Signed and unsigned values can
// therefore be mixed: -32767 becomes 01 80 and 0xabcd becomes cd ab.
QByteArray pcm16(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values) {
        out.append(char(v & 0xff));
        out.append(char((v >> 8) & 0xff));
    }
    return out;
}

} // namespace


// The object has no fields and each test builds its own buffers, so a slot can be run alone or
// moved without affecting the others.
class TestAudio : public QObject
{
    Q_OBJECT

private slots:
    void packingText_data();
    void packingText();
    void conversions_data();
    void conversions();
    void floatConversions_data();
    void floatConversions();
    void conversionRefusals();
    void sampleAccess();
    void cutting();
    void interleave();
    void levelsAndGains();
    void ownedCopies();
};

void TestAudio::packingText_data()
{
    QTest::addColumn<AudioPacking>("packing");
    QTest::addColumn<QString>("text");
    QTest::newRow("pcm16le") << AudioPacking::pcm16le << "le 16";
    QTest::newRow("pcm24in32le") << AudioPacking::pcm24in32le << "le 24 in 32";
    QTest::newRow("pcmf32be") << AudioPacking::pcmf32be << "be 32 float";
    // The second argument is the byte order, with 1 for big-endian. The container is named only
    // when it is wider than the sample: conversionRefusals gets "le 20 in 24" from a 20 bit sample
    // in 24 bits.
    QTest::newRow("bits and order") << AudioPacking(20, 1) << "be 20";
}

void TestAudio::packingText()
{
    QFETCH(AudioPacking, packing);
    QFETCH(QString, text);
    QCOMPARE(packing.toString(), text);
    QCOMPARE(AudioSpec(packing, 48000, 2).withChannelCount(6).channelCount(), 6);
}

void TestAudio::conversions_data()
{
    QTest::addColumn<AudioPacking>("from");
    QTest::addColumn<AudioPacking>("to");
    QTest::addColumn<QByteArray>("in");
    QTest::addColumn<QByteArray>("out");
    // One sample in, one sample out, bytes in memory order: narrowing keeps the
    // most significant bytes, widening fills the low bytes with zero.
    const struct
    {
        const char *name;
        AudioPacking from, to;
        // Hex text, two digits per byte. In 24be>24in32le the bytes 12 34 56 are the value
        // 0x123456; little-endian order turns them into 56 34 12, and the padding goes in front as
        // the least significant byte, giving 00 56 34 12.
        const char *in, *out;
    } rows[] = {
        {"24le>24be", AudioPacking::pcm24le, AudioPacking::pcm24be, "123456", "563412"},
        {"24be>24le", AudioPacking::pcm24be, AudioPacking::pcm24le, "123456", "563412"},
        {"16le>16be", AudioPacking::pcm16le, AudioPacking::pcm16be, "1234", "3412"},
        {"16be>16le", AudioPacking::pcm16be, AudioPacking::pcm16le, "1234", "3412"},
        {"32le>32be", AudioPacking::pcm32le, AudioPacking::pcm32be, "12345678", "78563412"},
        {"32be>32le", AudioPacking::pcm32be, AudioPacking::pcm32le, "12345678", "78563412"},
        {"24le>24in32le", AudioPacking::pcm24le, AudioPacking::pcm24in32le, "123456", "00123456"},
        {"24le>16le", AudioPacking::pcm24le, AudioPacking::pcm16le, "123456", "3456"},
        {"24in32le>16le", AudioPacking::pcm24in32le, AudioPacking::pcm16le, "00123456", "3456"},
        {"24in32le>24le", AudioPacking::pcm24in32le, AudioPacking::pcm24le, "00123456", "123456"},
        {"24in32le>24be", AudioPacking::pcm24in32le, AudioPacking::pcm24be, "00123456", "563412"},
        {"24be>16le", AudioPacking::pcm24be, AudioPacking::pcm16le, "123456", "3412"},
        {"24be>24in32le", AudioPacking::pcm24be, AudioPacking::pcm24in32le, "123456", "00563412"},
        {"16le>24le", AudioPacking::pcm16le, AudioPacking::pcm24le, "1234", "001234"},
        {"16le>24in32le", AudioPacking::pcm16le, AudioPacking::pcm24in32le, "1234", "00001234"},
        {"16le>32le", AudioPacking::pcm16le, AudioPacking::pcm32le, "1234", "00001234"},
        {"32le>16le", AudioPacking::pcm32le, AudioPacking::pcm16le, "12345678", "5678"},
        {"32be>16le", AudioPacking::pcm32be, AudioPacking::pcm16le, "12345678", "3412"},
        {"32be>24le", AudioPacking::pcm32be, AudioPacking::pcm24le, "12345678", "563412"},
        {"64be>16le", AudioPacking::pcm64be, AudioPacking::pcm16le, "1122334455667788", "2211"},
        {"64le>16le", AudioPacking::pcm64le, AudioPacking::pcm16le, "1122334455667788", "7788"},
        // 24 in 32 big-endian: the sample in the three most significant bytes,
        // as in the little-endian form.
        {"24le>24in32be", AudioPacking::pcm24le, AudioPacking::pcm24in32be, "123456", "56341200"},
        {"24be>24in32be", AudioPacking::pcm24be, AudioPacking::pcm24in32be, "123456", "12345600"},
        {"24in32le>24in32be", AudioPacking::pcm24in32le, AudioPacking::pcm24in32be, "00123456", "56341200"},
        {"24in32be>24in32le", AudioPacking::pcm24in32be, AudioPacking::pcm24in32le, "12345600", "00563412"},
        {"24in32be>16le", AudioPacking::pcm24in32be, AudioPacking::pcm16le, "12345600", "3412"},
        {"24in32be>24le", AudioPacking::pcm24in32be, AudioPacking::pcm24le, "12345600", "563412"},
        {"24in32be>24be", AudioPacking::pcm24in32be, AudioPacking::pcm24be, "12345600", "123456"},
    };
    for (const auto &r : rows)
        QTest::newRow(r.name) << r.from << r.to << QByteArray::fromHex(r.in) << QByteArray::fromHex(r.out);
}

void TestAudio::conversions()
{
    QFETCH(AudioPacking, from);
    QFETCH(AudioPacking, to);
    QFETCH(QByteArray, in);
    QFETCH(QByteArray, out);
    // Two channels of three sample sets: every sample converts the same way.
    const QByteArray source = in.repeated(6);
    OwnedInterleavedAudio src = bufferOf(from, 2, source);
    // The rate differs from the 48000 of bufferOf on purpose, so that the spec check below can
    // tell whether convertFrom took it over.
    OwnedInterleavedAudio dst(AudioSpec(to, 44100, 2), 3);
    InterleavedAudio view = dst.toInterleavedAudio();
    QVERIFY(view.convertFrom(src.toInterleavedAudio()));
    QCOMPARE(bytesOf(view).toHex(), out.repeated(6).toHex());
    // A successful conversion keeps the destination's packing and adopts the source's sample rate.
    QCOMPARE(view.spec(), AudioSpec(to, 48000, 2));
    QCOMPARE(view.sampleCount(), 3);
}

void TestAudio::floatConversions_data()
{
    QTest::addColumn<AudioPacking>("from");
    QTest::addColumn<QByteArray>("in");
    // One value above full scale, one at negative full scale, two that are not finite and two
    // fractions whose scaled results need rounding.
    const std::initializer_list<float> values = {1.5f, -1.0f, std::numeric_limits<float>::quiet_NaN(), 0.5f,
                                                 -std::numeric_limits<float>::infinity(), -0.25f};
    QTest::newRow("f32le") << AudioPacking::pcmf32le << floats32(values, false);
    QTest::newRow("f32be") << AudioPacking::pcmf32be << floats32(values, true);
    QByteArray f64le, f64be;
    // Widening a float to double is exact, so the 64 bit rows can share the expected samples of
    // the 32 bit rows.
    for (float f : values) {
        double d = f;
        char b[8];
        memcpy(b, &d, 8);
        f64le.append(b, 8);
        // Reverses in place, so the little-endian copy has to be appended first.
        std::reverse(b, b + 8);
        f64be.append(b, 8);
    }
    QTest::newRow("f64le") << AudioPacking::pcmf64le << f64le;
    QTest::newRow("f64be") << AudioPacking::pcmf64be << f64be;
}

void TestAudio::floatConversions()
{
    QFETCH(AudioPacking, from);
    QFETCH(QByteArray, in);
    OwnedInterleavedAudio src = bufferOf(from, 1, in);
    OwnedInterleavedAudio dst(AudioSpec(AudioPacking::pcm16le, 48000, 1), 6);
    InterleavedAudio view = dst.toInterleavedAudio();
    // 1.5 is held to 1 and gives 32767, 0.5 * 32767 = 16383.5 gives 16383, and -0.25 * 32767 =
    // -8191.75 gives -8191. Minus infinity becomes 0 rather than -32767, so the finite check has
    // to win over the clamp.
    QVERIFY(view.convertFrom(src.toInterleavedAudio()));
    // Clamped, scaled by 32767 and truncated toward zero; not finite is silence.
    QCOMPARE(bytesOf(view).toHex(), pcm16({32767, -32767, 0, 16383, 0, -8191}).toHex());
}

void TestAudio::conversionRefusals()
{
    OwnedInterleavedAudio src = bufferOf(AudioPacking::pcm16le, 2, QByteArray(16, '\x11'));
    // Destination too small for 4 sample sets.
    OwnedInterleavedAudio small(AudioSpec(AudioPacking::pcm24le, 48000, 2), 2);
    InterleavedAudio view = small.toInterleavedAudio();
    QTest::ignoreMessage(QtWarningMsg, "Media::InterleavedAudio: can't convert: destination buffer is too small");
    QVERIFY(!view.convertFrom(src.toInterleavedAudio()));
    // The refused conversion must not change the length of the view.
    QCOMPARE(view.sampleCount(), 2);
    // A pair outside the table leaves the destination as it was.
    OwnedInterleavedAudio odd(AudioSpec(AudioPacking(20, 0, 24, 0), 48000, 2), 4);
    InterleavedAudio oddView = odd.toInterleavedAudio();
    // Gives the buffer known contents. The source bytes are 0x11, so even a partial write would
    // show up in the comparison with 24 zero bytes (4 sets of 2 channels, 3 bytes each).
    oddView.zero();
    QTest::ignoreMessage(QtWarningMsg, "Media::InterleavedAudio: can't convert le 16 to le 20 in 24");
    QVERIFY(!oddView.convertFrom(src.toInterleavedAudio()));
    QCOMPARE(bytesOf(oddView), QByteArray(24, '\0'));
    QCOMPARE(oddView.spec().sampleRate(), 48000);
    // A released source block.
    InterleavedAudio dead;
    {
        OwnedInterleavedAudio gone = bufferOf(AudioPacking::pcm16le, 2, QByteArray(16, '\x11'));
        // The view outlives its owner here. When the block ends the memory is released, and
        // convertFrom has to notice that instead of reading it.
        dead = gone.toInterleavedAudio();
    }
    OwnedInterleavedAudio dst(AudioSpec(AudioPacking::pcm16be, 48000, 2), 4);
    InterleavedAudio dstView = dst.toInterleavedAudio();
    QTest::ignoreMessage(QtWarningMsg, "Media::InterleavedAudio: can't convert: source buffer is invalid");
    QVERIFY(!dstView.convertFrom(dead));
}

void TestAudio::sampleAccess()
{
    // 2 channels, 3 sample sets of 16 bits: sample (2, 1) is the sixth value.
    OwnedInterleavedAudio a = bufferOf(AudioPacking::pcm16le, 2, pcm16({1, 2, 3, 4, 5, 6}));
    InterleavedAudio v = a.toInterleavedAudio();
    QCOMPARE(v.getSample(2, 1), quint16(6));
    // The message lists channel, set, channel count and set count, while the call takes the set
    // first: getSample(3, 0) reports 0 3 2 3.
    QTest::ignoreMessage(QtWarningMsg, "InterleavedAudio::getSample out of range 0 3 2 3");
    QCOMPARE(v.getSample(3, 0), quint16(0));
    QTest::ignoreMessage(QtWarningMsg, "InterleavedAudio::setSample out of range 0 -1 2 3");
    // An index out of range is reported and nothing is written; the comparison of the whole buffer
    // below would reveal a stray 9.
    v.setSample(-1, 0, 9);
    v.setSample(0, 1, 0xabcd);
    QCOMPARE(v.getSample(0, 1), quint16(0xabcd));
    v.silenceChannel(0);
    QCOMPARE(bytesOf(v).toHex(), pcm16({0, 0xabcd, 0, 4, 0, 6}).toHex());
    QCOMPARE(v.frequency(), 48000);
    QTest::ignoreMessage(QtWarningMsg, "Media::Audio::frequency called on null");
    // A default constructed view has no spec to read a rate from, so it warns and answers 0.
    QCOMPARE(InterleavedAudio().frequency(), 0);
}

void TestAudio::cutting()
{
    OwnedInterleavedAudio a = bufferOf(AudioPacking::pcm16le, 1, pcm16({1, 2, 3, 4}));
    InterleavedAudio v = a.toInterleavedAudio();
    QTest::ignoreMessage(QtWarningMsg, "InterleavedAudio::left don't have enough samples 10 4");
    // Asking for too many sets warns and gives the 4 that exist.
    QCOMPARE(v.left(10).sampleCount(), 4);
    const InterleavedAudio tail = v.toEndFrom(2);
    QCOMPARE(tail.sampleCount(), 2);
    QCOMPARE(tail.getSample(0, 0), quint16(3));
    // A start equal to the length is valid and gives an empty view.
    const InterleavedAudio empty = v.toEndFrom(4);
    QCOMPARE(empty.sampleCount(), 0);
    QCOMPARE(empty.data().size(), 0u);
    // The views share memory.
    v.setSample(3, 0, 40);
    QCOMPARE(tail.getSample(1, 0), quint16(40));
}

void TestAudio::interleave()
{
    OwnedInterleavedAudio a = bufferOf(AudioPacking::pcm16le, 2, pcm16({1, 2, 11, 12}));
    OwnedInterleavedAudio b = bufferOf(AudioPacking::pcm16le, 1, pcm16({3, 13}));
    OwnedInterleavedAudio three(AudioSpec(AudioPacking::pcm16le, 48000, 3), 2);
    InterleavedAudio v = three.toInterleavedAudio();
    // Each output set takes the channels of the sources in list order: 1 2 from a, then 3 from b,
    // then 11 12 and 13. The source channels must add up to those of the destination, here 2 + 1 =
    // 3.
    v.interleave({a.toInterleavedAudio(), b.toInterleavedAudio()});
    QCOMPARE(bytesOf(v).toHex(), pcm16({1, 2, 3, 11, 12, 13}).toHex());

    OwnedInterleavedAudio four(AudioSpec(AudioPacking::pcm16le, 48000, 4), 2);
    InterleavedAudio v4 = four.toInterleavedAudio();
    // Zeroed first so that the check for 16 zero bytes proves the refused call wrote nothing.
    v4.zero();
    QTest::ignoreMessage(QtWarningMsg,
                         "InterleavedAudio::interleave: dest channels 4 don't match total of source channels 3");
    v4.interleave({a.toInterleavedAudio(), b.toInterleavedAudio()});
    QCOMPARE(bytesOf(v4), QByteArray(16, '\0'));

    // Six bytes of 24 bit mono are 2 sets, and the channels again add up to 3, so the packing is
    // the only thing that doesn't match.
    OwnedInterleavedAudio other = bufferOf(AudioPacking::pcm24le, 1, QByteArray(6, '\x01'));
    QTest::ignoreMessage(QtWarningMsg, "InterleavedAudio::interleave: incompatible dest and source");
    v.interleave({a.toInterleavedAudio(), other.toInterleavedAudio()});
}

void TestAudio::levelsAndGains()
{
    OwnedInterleavedAudio a = bufferOf(AudioPacking::pcm16le, 2, pcm16({-32768, 1001, 0, -1001}));
    InterleavedAudio v = a.toInterleavedAudio();
    // Peaks have to be taken before applyGains, which changes the samples in place.
    const AudioLevels peaks = v.peakLevels();
    QCOMPARE(peaks.size(), 2);
    // The magnitude 32768 over 32767 would be slightly above 1, but the level must not exceed 1.0.
    QCOMPARE(peaks.level(0), 1.0);
    QCOMPARE(peaks.level(1), 1001 / 32767.0);
    // Reading a channel that isn't there gives 0.0, in line with applyGains below silencing a
    // channel without a level.
    QCOMPARE(peaks.level(5), 0.0);
    // Channel 0 at half gain; channel 1 has no level and is silenced.
    v.applyGains(AudioLevels(1, 0.5));
    QCOMPARE(bytesOf(v).toHex(), pcm16({-16384, 0, 0, 0}).toHex());
    OwnedInterleavedAudio b = bufferOf(AudioPacking::pcm16le, 1, pcm16({1001, -1001}));
    InterleavedAudio vb = b.toInterleavedAudio();
    vb.applyGains(AudioLevels(1, 0.5));
    // 500.5 and -500.5 both lose their fraction toward zero; rounding down would give -501 for the
    // second.
    QCOMPARE(bytesOf(vb).toHex(), pcm16({500, -500}).toHex());
    // A negative channel count is treated as none.
    QCOMPARE(AudioLevels(-2, 1.0).size(), 0);
}

void TestAudio::ownedCopies()
{
    OwnedInterleavedAudio a = bufferOf(AudioPacking::pcm16le, 1, pcm16({7, 8}));
    OwnedInterleavedAudio shared = a;
    // Copying an owner shares its block, but constructing one from a view copies the samples. Both
    // copies must exist before the write below, which then reaches shared and leaves deep at 7.
    OwnedInterleavedAudio deep(a.toInterleavedAudio());
    a.toInterleavedAudio().setSample(0, 0, 70);
    QCOMPARE(shared.toInterleavedAudio().getSample(0, 0), quint16(70));
    QCOMPARE(deep.toInterleavedAudio().getSample(0, 0), quint16(7));
    // A size no buffer can hold is refused, not allocated.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refusing to allocate"));
    // One set takes 64 * 8 = 512 bytes, so this asks for about 1.1 * 10^12 bytes, far beyond what
    // a 32 bit int can count. The result is a usable object with no samples.
    OwnedInterleavedAudio huge(AudioSpec(AudioPacking::pcm64le, 48000, 64), std::numeric_limits<int>::max());
    QCOMPARE(huge.toInterleavedAudio().sampleCount(), 0);
}

QTEST_GUILESS_MAIN(TestAudio)
#include "tst_audio.moc"
