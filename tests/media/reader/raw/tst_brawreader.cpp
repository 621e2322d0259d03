#include "media/reader/raw/brawreader.h"
#include "media/reader/raw/brawsdk.h"
#include "rawfixtures.h"
#include "support/messagelog.h"

#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace RawFixtures;

// One object runs all the tests, so the folder and the clip counter carry over from test to test,
// while init() resets the rest.
class TestBRawReader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    // Qt Test finds a test's rows by the test's name with "_data" added, so the two slots have to
    // be renamed together.
    void libraryMissing_data();
    void libraryMissing();
    void openingFails_data();
    void openingFails();
    void decodeFrame();
    void decodeFailures_data();
    void decodeFailures();
    void otherResourceFormat();
    void largerImageIsCut();
    void rateFromFloat_data();
    void rateFromFloat();
    void metadata();
    void creationDateTime_data();
    void creationDateTime();
    void audio();
    void audioEncoding_data();
    void audioEncoding();
    void noAudio();

private:
    QString clip(const QStringList &lines);

    // Removed with all its clip files when the test object is destroyed.
    QTemporaryDir m_dir;
    // Never reset, so every clip gets a file name of its own, also when one test opens several.
    int m_clips = 0;
};

namespace {

// The base of most clips; tests append lines to it. A later line with the same key replaces the
// earlier one in the parsed map. One decoded picture is 64 * 36 * 4 = 9216 bytes.
const QStringList picture64x36{"width=64", "height=36", "frames=5", "rate=25"};

} // namespace

QString TestBRawReader::clip(const QStringList &lines)
{
    return writeClip(m_dir.path(), QStringLiteral("clip%1.braw").arg(++m_clips), lines);
}

void TestBRawReader::init()
{
    // When a check in init() fails, Qt Test skips the test function, so no test runs without a
    // folder for its clips.
    QVERIFY(m_dir.isValid());
    setBrawFolder(fakeFolder("fake-braw"));
    // Cleared here and not at the end of the test that sets it, because a failing check returns
    // early and would leave it set for the following rows.
    qunsetenv("FAKE_BRAW_NO_FACTORY");
}

void TestBRawReader::libraryMissing_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("reason");

    QTest::newRow("no folder set") << QString() << "no library folder is set";
    QTest::newRow("relative folder") << "./fake-braw"
                                     << "not an absolute path";
    // The temporary folder is absolute and exists, so this row gets past the path check and fails
    // on the file itself.
    QTest::newRow("folder without the library") << QDir::tempPath() << "libkelmbrawsdk.so was not found";
    QTest::newRow("library without an entry point") << fakeFolder("fake-braw-partial")
                                                    << "lacks the entry point kelmBraw_flushJobs";
}

void TestBRawReader::libraryMissing()
{
    QFETCH(QString, folder);
    QFETCH(QString, reason);
    // Replaces the folder that init() set, and has to come before the reader, which looks for the
    // library when it is constructed.
    setBrawFolder(folder);
    TestSupport::MessageLog log;
    BRaw::Reader reader(clip(picture64x36));
    QVERIFY(log.contains(QtWarningMsg, QStringList{"BRaw::Sdk - not available:", reason, "camera-raw/braw-sdk-folder"}));
    // Without a library every call still has to answer with an empty value, so callers need no
    // check of their own first.
    QCOMPARE(reader.isOpen(), 0);
    QCOMPARE(reader.width(), 0u);
    QCOMPARE(reader.frameCount(), 0u);
    QVERIFY(reader.decodeFrame(0).isEmpty());
    QVERIFY(reader.metadata().isEmpty());
    QVERIFY(reader.creationDateTime().isNull());
    QCOMPARE(reader.hasAudio(), 0);
    QVERIFY(reader.readAudioBlock(0).isEmpty());
}

void TestBRawReader::openingFails_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<bool>("noFactory");
    QTest::addColumn<QString>("message");

    // The clip itself is good here; the failure comes from the environment variable alone.
    QTest::newRow("no factory") << picture64x36 << true
                                << "BRaw::Reader::ReaderImpl: Failed to create Blackmagic Raw Factory Instance";
    QTest::newRow("clip does not open") << (picture64x36 + QStringList{"open_fails=1"}) << false
                                        << "BRaw::Reader::ReaderImpl: Failed to open IBlackmagicRawClip! : 0x80004005";
}

void TestBRawReader::openingFails()
{
    QFETCH(QStringList, lines);
    QFETCH(bool, noFactory);
    QFETCH(QString, message);
    if (noFactory)
        qputenv("FAKE_BRAW_NO_FACTORY", "1");
    // Created before the reader, since the messages are logged during construction.
    TestSupport::MessageLog log;
    BRaw::Reader reader(clip(lines));
    QVERIFY2(log.contains(QtDebugMsg, message), qPrintable(log.texts().join('\n')));
    QCOMPARE(reader.isOpen(), 0);
    QVERIFY(reader.decodeFrame(0).isEmpty());
    QCOMPARE(reader.frameCount(), 0u);
}

void TestBRawReader::decodeFrame()
{
    FakeLibrary fake("fake-braw", BRaw::Sdk::libraryFileName());
    // The counter keeps running while the library stays loaded, so the test compares differences:
    // three frames with two callbacks each make 6.
    const int otherThreads = fake.call<int>("fakeBraw_callbacksOnOtherThreads");
    BRaw::Reader reader(clip(picture64x36));
    QCOMPARE(reader.isOpen(), 1);
    QCOMPARE(reader.width(), 64u);
    QCOMPARE(reader.height(), 36u);
    QCOMPARE(reader.frameCount(), 5u);
    // Goes backwards and takes in the first and last of the five frames, so decoding may not
    // depend on reading in sequence.
    for (quint64 frame : {3u, 0u, 4u})
        QCOMPARE(reader.decodeFrame(frame), picture(frame, 64, 36, 4));
    // Both callbacks of each frame ran on the library's thread, and every job was released.
    QCOMPARE(fake.call<int>("fakeBraw_callbacksOnOtherThreads") - otherThreads, 6);
    // Compared with 0 and not with an earlier reading: no job may be left over from any test.
    QCOMPARE(fake.call<int>("fakeBraw_liveJobs"), 0);
}

void TestBRawReader::decodeFailures_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<quint64>("frame");
    QTest::addColumn<QString>("error");
    // How many jobs the library accepted before the failure: 0 for none, 1 for the read alone, 2
    // for the read and the decode.
    QTest::addColumn<int>("submitted");

    // Frames count from 0, so with five frames 5 is the first invalid index, and no job may be
    // submitted for it.
    QTest::newRow("frame at the count") << QString() << quint64(5) << "Failed to decode frame : 5. Error : 0x80070057"
                                        << 0;
    QTest::newRow("frame far beyond") << QString() << quint64(1) << "Error : 0x80070057" << 0;
    // A failed read is reported, not taken for a decoded frame.
    QTest::newRow("read fails") << "read_fail_frame=2" << quint64(2) << "Failed to decode frame : 2. Error : 0x80004005"
                                << 1;
    QTest::newRow("read job not submitted") << "submit_fail_frame=2" << quint64(2)
                                            << "Failed to decode frame : 2. Error : 0x80070057" << 0;
    QTest::newRow("decode job not submitted")
        << "decode_submit_fail_frame=2" << quint64(2) << "Failed to decode frame : 2. Error : 0x80070057" << 1;
    // Both jobs are accepted, so the error can only arrive while the second is processed, not from
    // a submit call.
    QTest::newRow("processing fails") << "process_fail_frame=2" << quint64(2)
                                      << "Failed to decode frame : 2. Error : 0x80004005" << 2;
}

void TestBRawReader::decodeFailures()
{
    QFETCH(QString, line);
    QFETCH(quint64, frame);
    QFETCH(QString, error);
    QFETCH(int, submitted);
    FakeLibrary fake("fake-braw", BRaw::Sdk::libraryFileName());
    QStringList lines = picture64x36;
    if (!line.isEmpty())
        lines << line;
    // Cuts this row's clip to a single frame, which makes frame 1 the first one past the end. The
    // row is recognised by its name, so both have to change together.
    if (QByteArray(QTest::currentDataTag()) == "frame far beyond")
        lines.replaceInStrings(QStringLiteral("frames=5"), QStringLiteral("frames=1"));
    BRaw::Reader reader(clip(lines));
    // Read after the clip is open, so only what decodeFrame() submits is counted.
    const int before = fake.call<int>("fakeBraw_submittedJobs");
    TestSupport::MessageLog log;
    QVERIFY(reader.decodeFrame(frame).isEmpty());
    QVERIFY2(log.contains(QtDebugMsg, error), qPrintable(log.texts().join('\n')));
    QCOMPARE(fake.call<int>("fakeBraw_submittedJobs") - before, submitted);
    // Every job made is released once, whatever failed.
    QCOMPARE(fake.call<int>("fakeBraw_liveJobs"), 0);
    // The reader goes on with the next frame.
    if (frame == 2)
        QCOMPARE(reader.decodeFrame(1), picture(1, 64, 36, 4));
}

void TestBRawReader::otherResourceFormat()
{
    // A clip whose frames come in another format by default.
    BRaw::Reader reader(clip(picture64x36 + QStringList{"native_format=0x20202020"}));
    TestSupport::MessageLog log;
    // The caller has to get the same four bytes a pixel as from an ordinary clip, whatever the
    // clip's own format is.
    QCOMPARE(reader.decodeFrame(1), picture(1, 64, 36, 4));
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("ReadComplete Potential higher colour depth detected.")));
}

void TestBRawReader::largerImageIsCut()
{
    // The library's image is 4096 bytes larger than the picture's 9216. The comparison includes
    // the length, so the surplus must not be returned.
    BRaw::Reader reader(clip(picture64x36 + QStringList{"image_extra_bytes=4096"}));
    QCOMPARE(reader.decodeFrame(2), picture(2, 64, 36, 4));
}

void TestBRawReader::rateFromFloat_data()
{
    QTest::addColumn<float>("rate");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("denominator");

    // 24000/1001 is 23.976024, so the float only comes close to it; the exact fraction is expected
    // rather than 23976/1000.
    QTest::newRow("23.976") << 23.976f << true << 24000 << 1001;
    // About 0.004 away from 24000/1001, which is too far to match. It stays in thousandths and is
    // not reduced to 1199/50.
    QTest::newRow("23.98 is not NTSC film") << 23.98f << true << 23980 << 1000;
    QTest::newRow("29.97") << 29.97f << true << 30000 << 1001;
    QTest::newRow("59.94") << 59.94f << true << 60000 << 1001;
    // A whole rate is given over 1, not as 25000/1000.
    QTest::newRow("25") << 25.0f << true << 25 << 1;
    // Close to 48000/1001, yet expected in plain thousandths: not every rate near a 1001 fraction
    // is turned into one.
    QTest::newRow("47.952") << 47.952f << true << 47952 << 1000;
    QTest::newRow("zero") << 0.0f << false << -1 << -1;
    QTest::newRow("negative") << -25.0f << false << -1 << -1;
    // Every ordering comparison with NaN is false, so a check for "zero or less" alone would let
    // it through.
    QTest::newRow("not a number") << std::nanf("") << false << -1 << -1;
    QTest::newRow("infinite") << INFINITY << false << -1 << -1;
    // In thousandths this is 3000000000, above the 2147483647 that an int can hold.
    QTest::newRow("beyond int thousandths") << 3.0e6f << false << -1 << -1;
}

// Checks the conversion twice: called directly, then with the rate written into a clip. Nine
// significant digits are enough to restore any float exactly, so both halves see the same value.
void TestBRawReader::rateFromFloat()
{
    QFETCH(float, rate);
    QFETCH(bool, valid);
    QFETCH(int, numerator);
    QFETCH(int, denominator);
    // No valid rate gives -1, so finding it afterwards proves that a refused rate leaves the
    // outputs untouched.
    qint32 n = -1;
    qint32 d = -1;
    QCOMPARE(BRaw::Reader::rateFromFloat(rate, &n, &d), valid);
    QCOMPARE(n, numerator);
    QCOMPARE(d, denominator);

    // Through the library.
    BRaw::Reader reader(clip({"width=64", "height=36", "frames=5", "rate=" + QString::number(double(rate), 'g', 9)}));
    // Set again so that the second half cannot pass on values left by the first.
    n = -1;
    d = -1;
    reader.frameRate(&n, &d);
    QCOMPARE(n, numerator);
    QCOMPARE(d, denominator);
}

void TestBRawReader::metadata()
{
    // The middle part of each key names the stored type. Some values are chosen for their range:
    // -70000 does not fit 16 bits, and 4000000000 does not fit a signed 32-bit integer.
    BRaw::Reader reader(clip(picture64x36
                             + QStringList{"meta.text.clip_number=A001C002", "meta.text.scene=12", "meta.text.take=3",
                                           "meta.ui2.camera_number=7", "meta.i2.tone_curve_shadows=-2",
                                           "meta.i4.tone_curve_midpoint=-70000", "meta.r4.tone_curve_contrast=1.5",
                                           "meta.ui1.good_take=1", "meta.ui4.crop_size=4000000000",
                                           "meta.r8.tone_curve_saturation=1.25", "meta.array.crop_origin=0",
                                           "meta.text.firmware_version=7.9", "meta.text.not_a_key=kept"}));
    const QVariantMap map = reader.metadata();
    QCOMPARE(map.value("clip_number"), QVariant(QStringLiteral("A001C002")));
    QCOMPARE(map.value("camera_number"), QVariant(7));
    QCOMPARE(map.value("tone_curve_shadows"), QVariant(-2));
    QCOMPARE(map.value("tone_curve_midpoint"), QVariant(-70000));
    QCOMPARE(map.value("tone_curve_contrast"), QVariant(1.5f));
    QCOMPARE(map.value("good_take"), QVariant(1));
    // Taken as signed, this value would come out as -294967296.
    QCOMPARE(map.value("crop_size"), QVariant(4000000000u));
    QCOMPARE(map.value("firmware_version"), QVariant(QStringLiteral("7.9")));
    // Doubles and arrays are not taken; keys beyond the fixed set are not handed out.
    QVERIFY(!map.contains("tone_curve_saturation"));
    QVERIFY(!map.contains("crop_origin"));
    QVERIFY(!map.contains("not_a_key"));
    // Thirteen entries were written; the double, the array and the unknown key are left out. The
    // count also catches entries that nobody wrote.
    QCOMPARE(map.size(), 10);
    // A lookup by name is not limited to the fixed set, unlike the map.
    QCOMPARE(reader.metadataValue("not_a_key"), QVariant(QStringLiteral("kept")));
    QCOMPARE(reader.clipNumber(), QStringLiteral("A001C002"));
    QCOMPARE(reader.scene(), QStringLiteral("12"));
    QCOMPARE(reader.take(), QStringLiteral("3"));
}

void TestBRawReader::creationDateTime_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDateTime>("expected");

    // The text carries no time, so midnight UTC is expected, independent of the machine's time
    // zone.
    QTest::newRow("date") << "2023:05:17" << QDateTime(QDate(2023, 5, 17), QTime(0, 0), Qt::UTC);
    QTest::newRow("two parts") << "2023:05" << QDateTime();
    QTest::newRow("four parts") << "2023:05:17:01" << QDateTime();
    // Three well-formed numbers are not enough; the date has to exist in the calendar.
    QTest::newRow("no such day") << "2023:02:30" << QDateTime();
}

void TestBRawReader::creationDateTime()
{
    QFETCH(QString, text);
    QFETCH(QDateTime, expected);
    BRaw::Reader reader(clip(picture64x36 + QStringList{"meta.text.date_recorded=" + text}));
    QCOMPARE(reader.creationDateTime(), expected);
}

void TestBRawReader::audio()
{
    // At 48000 a second, 200000 sample frames make four full blocks and a fifth of 8000.
    const QStringList audio{"audio_bits=24", "audio_channels=2", "audio_rate=48000", "audio_samples=200000"};
    BRaw::Reader reader(clip(picture64x36 + audio));
    QCOMPARE(reader.hasAudio(), 1);
    QCOMPARE(reader.audioEncoding(), AudioEncoding::pcm24le());
    QCOMPARE(reader.audioChannelCount(), 2u);
    QCOMPARE(reader.audioSampleRate(), 48000u);
    QCOMPARE(reader.audioSampleCount(), 200000u);
    // One second a block: block 3 starts at sample frame 144000.
    QCOMPARE(reader.readAudioBlock(3), samples(144000, 48000, 2, 3, false));
    // The last block is short, not padded: 8000 frames of two channels and three bytes are 48000
    // bytes.
    QCOMPARE(reader.readAudioBlock(4), samples(192000, 8000, 2, 3, false));
    // Block 5 would start at sample frame 240000, past the end.
    QVERIFY(reader.readAudioBlock(5).isEmpty());
    // Multiplied by 48000 this index wraps to exactly 0 in 64 bits, so an unchecked product would
    // return the first block.
    QVERIFY(reader.readAudioBlock(quint64(1) << 60).isEmpty());

    // Counts beyond what was written are not believed.
    BRaw::Reader overclaims(clip(picture64x36 + audio + QStringList{"audio_extra_bytes=1000"}));
    QCOMPARE(overclaims.readAudioBlock(4), samples(192000, 8000, 2, 3, false));
    BRaw::Reader failing(clip(picture64x36 + audio + QStringList{"audio_read_fails=1"}));
    QVERIFY(failing.readAudioBlock(0).isEmpty());
}

void TestBRawReader::audioEncoding_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<AudioEncoding>("encoding");
    // Ten sample frames of one channel, so the size is ten times the bytes of a sample.
    QTest::addColumn<int>("blockBytes");

    const QStringList mono{"audio_channels=1", "audio_rate=48000", "audio_samples=10"};
    QTest::newRow("8 bits") << (mono + QStringList{"audio_bits=8"}) << AudioEncoding::pcm8u() << 10;
    QTest::newRow("16 bits") << (mono + QStringList{"audio_bits=16"}) << AudioEncoding::pcm16le() << 20;
    QTest::newRow("32 bits") << (mono + QStringList{"audio_bits=32"}) << AudioEncoding::pcm32le() << 40;
    // No encoding matches this depth, so the default one is expected and no data is read.
    QTest::newRow("12 bits") << (mono + QStringList{"audio_bits=12"}) << AudioEncoding() << 0;
    // A channel count no clip has would size the block buffer.
    QTest::newRow("too many channels") << QStringList{"audio_channels=100000", "audio_bits=16", "audio_samples=10"}
                                       << AudioEncoding::pcm16le() << 0;
}

void TestBRawReader::audioEncoding()
{
    QFETCH(QStringList, lines);
    QFETCH(AudioEncoding, encoding);
    QFETCH(int, blockBytes);
    BRaw::Reader reader(clip(picture64x36 + lines));
    QCOMPARE(reader.audioEncoding(), encoding);
    // For rows expecting 0 the read is refused; the encoding may still be known, as with too many
    // channels.
    QCOMPARE(reader.readAudioBlock(0).size(), blockBytes);
}

void TestBRawReader::noAudio()
{
    TestSupport::MessageLog log;
    BRaw::Reader reader(clip(picture64x36));
    // The clip stays open for video.
    QVERIFY(log.contains(QtDebugMsg, QStringLiteral("Failed to get IBlackmagicRawClipAudio! : 0x80004002")));
    // Audio is optional: failing to get it must not count as a failure to open.
    QCOMPARE(reader.isOpen(), 1);
    QCOMPARE(reader.hasAudio(), 0);
    QVERIFY(reader.audioEncoding().isNull());
    QVERIFY(reader.readAudioBlock(0).isEmpty());
    QCOMPARE(reader.decodeFrame(0), picture(0, 64, 36, 4));
}

// Needs no display, as it creates only a core application. The include after it brings in the
// generated meta-object code, which a Q_OBJECT class defined in a .cpp file requires.
QTEST_GUILESS_MAIN(TestBRawReader)
#include "tst_brawreader.moc"
