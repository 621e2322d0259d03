/*
 * Exercises HevcDecoder in two ways: over small fake streams that record its requests or claim to
 * have a picture, and over its own stream with clips encoded by libx265. DecoderOver swaps the
 * stream by overriding createVideoStream, so the request and profile tests need no video data.
 * Options reach the decoder through the process-wide Settings, which initTestCase registers first;
 * a test sets what it needs before it builds its decoder and puts the usual values back
 * afterwards. The profile test also replaces the Timer's clock, so its durations are scripted and
 * not measured.
 */
#include "codecfixtures.h"

#include "media/encodings.h"
#include "media/reader/codec/codecstream.h"
#include "media/reader/codec/hevcdecoder.h"
#include "support/messagelog.h"
#include "util/settings.h"
#include "util/timer.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

using namespace Media;
using namespace CodecFixtures;

namespace {

using Sent = QPair<quint32, qint64>;

// Accepts everything and produces nothing: feed takes all bytes, each request returns 0, and 1
// from takePicture means that no picture is there. Initialization thus runs through to NeedsData
// while the requests are collected.
class RecordingStream : public CodecStream
{
public:
    explicit RecordingStream(QList<Sent> &log) : m_log(log) {}
    int feed(const uchar *, int count) override { return count; }
    quint32 request(quint32 id, qint64 value) override
    {
        // State and Flush are left out, so the expected lists hold the remaining requests alone,
        // in the order sent.
        if (id != State && id != Flush)
            m_log << qMakePair(id, value);
        return 0;
    }
    int takePicture(CodecFrameRecord &) override { return 1; }
    int sequenceInfo(CodecSequenceInfo &) override { return 1; }

private:
    QList<Sent> &m_log;
};

// A stream that always has a picture ready, so that a fetch runs the
// "initialize" and "decode" steps and nothing else.
class ReadyStream : public RecordingStream
{
public:
    using RecordingStream::RecordingStream;
    int takePicture(CodecFrameRecord &) override { return 0; }
};

template <typename Stream>
class DecoderOver : public HevcDecoder
{
public:
    DecoderOver() : HevcDecoder(Encodings::hevc()) {}
    QList<Sent> log;

protected:
    // A base constructor does not reach an override, so this takes effect only for streams created
    // once construction is over. By then log exists too, and the stream can keep a reference to
    // it.
    std::unique_ptr<CodecStream> createVideoStream() override { return std::make_unique<Stream>(log); }
};
using RecordingDecoder = DecoderOver<RecordingStream>;
using ReadyDecoder = DecoderOver<ReadyStream>;

// Each reading of the clock answers the next of these milliseconds.
QList<qint64> g_clockMs;
// Uses up the readings until one is left and then repeats that one, so an extra reading adds no
// time; an empty list reads 0. The factor turns milliseconds into nanoseconds, 5 into 5000000.
qint64 scriptedClock()
{
    const qint64 ms = g_clockMs.size() > 1 ? g_clockMs.takeFirst() : g_clockMs.value(0);
    return ms * 1000000;
}

// Writes the option under the hevc key. The value outlives the test that set it, which is why
// callers put the usual one back.
void set(const char *name, const QVariant &value)
{
    Settings::instance()->setValue(Settings::Key(Settings::Key("hevc"), Settings::Key(name)), value,
                                   Settings::SessionStore);
}

} // namespace

Q_DECLARE_METATYPE(QList<Sent>)

class TestHevcDecoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { HevcDecoderConfig::registerSettings(); }
    void requestsInOrder_data();
    void requestsInOrder();
    void md5CheckPassesAndReportsDamage();
    void timecodeMessage();
    void heldPicturesKeepTheirPixels_data();
    void heldPicturesKeepTheirPixels();
    void profileWarnsOnlyOverBudget_data();
    void profileWarnsOnlyOverBudget();
};

void TestHevcDecoder::requestsInOrder_data()
{
    QTest::addColumn<QVariantMap>("settings");
    QTest::addColumn<QList<Sent>>("requests");
    QTest::addColumn<QString>("warning");
    const QList<Sent> head{{0x10000, 0}, {0x10002, 16}, {0x101B3, 0}, {0x1008D, 6}, {0x1008F, 0}};
    QTest::newRow("defaults") << QVariantMap()
                              << head + QList<Sent>{{0x10001, 0}, {0x101B5, 0}, {0x101B7, -1}, {0x10086, 0},
                                                       {0x300009, 1}, {0x300010, 1}}
                              << "";
    // Unlike the defaults row, mode 0 does not send the last two requests, 0x300009 and 0x300010,
    // at all.
    QTest::newRow("full range mode 0: no colorimetry") << QVariantMap{{"video-full-range-mode", 0}}
                                                       << head + QList<Sent>{{0x10001, 0}, {0x101B5, 0},
                                                                                {0x101B7, -1}, {0x10086, 0}}
                                                       << "";
    QTest::newRow("full range mode 6") << QVariantMap{{"video-full-range-mode", 6}}
                                       << head + QList<Sent>{{0x10001, 0}, {0x101B5, 0}, {0x101B7, -1},
                                                                {0x10086, 0}, {0x300009, 2}, {0x300010, 1}}
                                       << "";
    // The smp value goes out unchanged with 0x101B7: the warning neither stops nor corrects it.
    QTest::newRow("smp 5 is warned about and sent") << QVariantMap{{"smp", 5}}
                                                    << head + QList<Sent>{{0x10001, 0}, {0x101B5, 0}, {0x101B7, 5},
                                                                             {0x10086, 0}, {0x300009, 1}, {0x300010, 1}}
                                                    << "invalid value for 'smp' parameter";
    // An unknown mode is only warned about: the requests are those of the defaults row, and the
    // test expects hwAccelerationMode 0.
    QTest::newRow("no hardware decoding") << QVariantMap{{"hw-acceleration", "d3d11"}}
                                          << head + QList<Sent>{{0x10001, 0}, {0x101B5, 0}, {0x101B7, -1},
                                                                   {0x10086, 0}, {0x300009, 1}, {0x300010, 1}}
                                          << "unknown hardware acceleration mode";
    // Adds a second 0x101B3 request after 0x10001; the order of the rest stays the same.
    QTest::newRow("headers only") << QVariantMap{{"parse-frames", false}}
                                  << head + QList<Sent>{{0x10001, 0}, {0x101B3, 0}, {0x101B5, 0}, {0x101B7, -1},
                                                           {0x10086, 0}, {0x300009, 1}, {0x300010, 1}}
                                  << "";
}

void TestHevcDecoder::requestsInOrder()
{
    QFETCH(QVariantMap, settings);
    QFETCH(QString, warning);
    const QVariantMap defaults{{"smp", -1}, {"video-full-range-mode", 3}, {"hw-acceleration", QString()},
                               {"parse-frames", true}};
    // Writes all four options on each row, with the default where the row names none, so that no
    // value of an earlier row carries over.
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        set(it.key().toLatin1().constData(), settings.value(it.key(), it.value()));
    RecordingDecoder decoder;
    TestSupport::MessageLog log;
    QCOMPARE(decoder.initialize(), int(VideoDecoder::NeedsData));
    QTEST(decoder.log, "requests");
    if (!warning.isEmpty())
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warningText()));
    QCOMPARE(decoder.config().hwAccelerationMode, 0);
    QVERIFY(decoder.config().convert);
    QVERIFY(!decoder.config().verbose);
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        set(it.key().toLatin1().constData(), it.value());
}

void TestHevcDecoder::md5CheckPassesAndReportsDamage()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/h.hevc";
    // keyint=1 makes each picture a key frame, so damage to one cannot spread to others by
    // prediction. hash=1 has the encoder put an MD5 of the planes into the stream for the decoder
    // to check.
    QVERIFY(make(path, "352x288", "25", 4,
                 {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "hash=1:keyint=1:log-level=error"}));
    QList<QByteArray> all = packets(path);
    QCOMPARE(all.size(), 4);
    set("quiet", false);
    set("md5-frame", true);
    // Feeds the list to a new decoder and adds one result per picture, true when all three planes
    // match. A failed QVERIFY in here leaves only the lambda, so the callers check the list as
    // well.
    auto run = [](const QList<QByteArray> &list, QList<bool> &ok, TestSupport::MessageLog &log) {
        HevcDecoder decoder(Encodings::hevc());
        Q_UNUSED(log)
        int state = decoder.initialize();
        for (int i = 0; i < list.size() && state == VideoDecoder::NeedsData; ++i) {
            Bytes b(list[i]);
            int used = 0;
            state = decoder.initializeWithData(b.section(), used);
        }
        // Initialization has already consumed packets. Flushing and resetting drops them, since
        // the loop below sends the list again from its first packet; otherwise there could be more
        // results than the four expected.
        decoder.flush();
        decoder.reset();
        QVERIFY(decoder.config().md5Frame);
        for (const QByteArray &packet : list) {
            Bytes b(packet);
            int used = 0, lost = 0;
            decoder.decode(b.section(), used, lost);
            while (decoder.hasPicture()) {
                QVERIFY(!decoder.takePicture().isNull());
                QVERIFY(decoder.frameHashPresent());
                ok << (decoder.planeMd5Ok(0) && decoder.planeMd5Ok(1) && decoder.planeMd5Ok(2));
            }
        }
        for (int round = 0; round < 8 && decoder.flush() && decoder.hasPicture(); ++round) {
            while (decoder.hasPicture()) {
                QVERIFY(!decoder.takePicture().isNull());
                ok << (decoder.planeMd5Ok(0) && decoder.planeMd5Ok(1) && decoder.planeMd5Ok(2));
            }
        }
    };
    QList<bool> good;
    TestSupport::MessageLog log;
    run(all, good, log);
    QCOMPARE(good, QList<bool>({true, true, true, true}));
    QVERIFY(log.contains(QtDebugMsg, "MD5 [ OK ]"));

    // Damage the slice data of the third picture.
    QByteArray &third = all[2];
    // Starts halfway into the packet and spares the last 40 bytes. In a packet of 4000 bytes this
    // changes bytes 2000, 2097 and so on below 3960.
    for (int i = third.size() / 2; i < third.size() - 40; i += 97)
        third[i] = char(third[i] ^ 0x21);
    QList<bool> damaged;
    TestSupport::MessageLog log2;
    run(all, damaged, log2);
    QVERIFY(damaged.contains(false));
    QCOMPARE(damaged.first(), true);
    QVERIFY(log2.contains(QtDebugMsg, "- failed"));
    set("quiet", true);
    set("md5-frame", false);
}

void TestHevcDecoder::timecodeMessage()
{
    // One clock timestamp, full: 01:02:03:04, no drop.
    // num_clock_ts 1 (01), clock_timestamp_flag 1, units_field_based 0, counting_type 00000, full 1,
    // discontinuity 0, cnt_dropped 0, n_frames 4 (9 bits), seconds 3 (6), minutes 2 (6), hours 1 (5).
    QString bits = "01" "1" "0" "00000" "1" "0" "0" "000000100" "000011" "000010" "00001";
    // The fields make 38 bits, so two zeros fill up the fifth byte. The payload is then 60 40 20
    // 61 04 in hex.
    while (bits.size() % 8)
        bits += '0';
    QByteArray payload;
    for (int i = 0; i < bits.size(); i += 8)
        payload += char(bits.mid(i, 8).toInt(nullptr, 2));
    HevcDecoder::TimecodeRecord record;
    QVERIFY(HevcDecoder::parseTimecodeSei(payload, record));
    QCOMPARE(record.hours, 1);
    QCOMPARE(record.minutes, 2);
    QCOMPARE(record.seconds, 3);
    QCOMPARE(record.frames, 4);
    // The top two bits of a zero byte give num_clock_ts 0, so there is no timestamp to return.
    QVERIFY(!HevcDecoder::parseTimecodeSei(QByteArray(1, '\0'), record));
}

void TestHevcDecoder::heldPicturesKeepTheirPixels_data()
{
    QTest::addColumn<QString>("pixelFormat");
    QTest::addColumn<QString>("fourcc");
    QTest::addColumn<int>("packing");
    // Converted into the output picture by the stream (4:4:4, or v210 for
    // 10-bit), or copied there in the stream's own layout.
    QTest::newRow("8-bit, converted") << "yuv420p" << "I444" << int(PackingYuv444p);
    QTest::newRow("10-bit, converted") << "yuv420p10le" << "I444" << int(PackingUyvy10);
    QTest::newRow("8-bit, copied") << "yuv420p" << "" << int(PackingYuv420p);
}

void TestHevcDecoder::heldPicturesKeepTheirPixels()
{
    QFETCH(QString, pixelFormat);
    QFETCH(QString, fourcc);
    QFETCH(int, packing);
    QTemporaryDir dir;
    const QString path = dir.path() + "/h.hevc";
    QVERIFY(make(path, "192x128", "25", 8,
                 {"-c:v", "libx265", "-preset", "ultrafast", "-pix_fmt", pixelFormat, "-x265-params",
                  "log-level=error"}));
    const QList<QByteArray> all = packets(path);
    QVERIFY(all.size() >= 8);
    set("fourcc", fourcc);
    HevcDecoder decoder(Encodings::hevc());
    int state = decoder.initialize();
    for (int i = 0; i < all.size() && state == VideoDecoder::NeedsData; ++i) {
        Bytes b(all[i]);
        int used = 0;
        state = decoder.initializeWithData(b.section(), used);
    }
    decoder.flush();
    decoder.reset();

    // A view holds the first picture while the rest are decoded.
    OwnedPicture held;
    QByteArray heldBytes;
    QList<QByteArray> later;
    // Holds the first picture by its buffer, along with a copy of its bytes. The others are only
    // copied and let go at the end of each turn, so that their buffers can be written again while
    // the first is held.
    auto take = [&] {
        while (decoder.hasPicture()) {
            const Picture picture = decoder.takePicture();
            QCOMPARE(int(picture.packing()), packing);
            if (held.isNull()) {
                QVERIFY(picture.keepsBufferWhileHeld());
                held = OwnedPicture::holding(picture);
                QVERIFY(!held.isNull());
                heldBytes = bytesOf(held.picture());
            } else {
                later << bytesOf(picture);
            }
        }
    };
    for (const QByteArray &packet : all) {
        Bytes b(packet);
        int used = 0, lost = 0;
        decoder.decode(b.section(), used, lost);
        take();
    }
    // Brings out the pictures still held back after the last packet. It ends when a flush yields
    // none, and after 16 rounds at the latest.
    for (int round = 0; round < 16 && decoder.flush() && decoder.hasPicture(); ++round)
        take();
    set("fourcc", "I444");
    QCOMPARE(later.size(), all.size() - 1);
    QVERIFY(!heldBytes.isEmpty());
    // The pictures move, so a held picture written again would show it.
    QVERIFY(!later.contains(heldBytes));
    QCOMPARE(bytesOf(held.picture()), heldBytes);
}

void TestHevcDecoder::profileWarnsOnlyOverBudget_data()
{
    // Clock readings: the frame block starts, the fetch block starts, the
    // "initialize" and "decode" steps end, the fetch block and then the frame
    // block report.
    QTest::addColumn<QList<qint64>>("clockMs");
    QTest::addColumn<QStringList>("warnings");
    // Steps of 5 and 5 ms and totals of 10 ms stay quiet: initialize warns above 5 ms, not at it.
    QTest::newRow("within the budget and the step maxima") << QList<qint64>{0, 0, 5, 10, 10, 10} << QStringList();
    // 6 - 0 = 6 ms for initialize is over its 5, which makes the fetch block report; the total of
    // 7 ms does not make the frame block warn.
    QTest::newRow("initialize over 5 ms")
        << QList<qint64>{0, 0, 6, 7, 7, 7}
        << QStringList{"MainConceptHevcDecoder::getFrame() took 7 ms: {initialize 6 ms, decode 1 ms }"};
    // 12 - 1 = 11 ms for decode is over its 10, and the total of 12 ms makes the frame block warn
    // as well, after the fetch block.
    QTest::newRow("decode over 10 ms")
        << QList<qint64>{0, 0, 1, 12, 12, 12}
        << QStringList{"MainConceptHevcDecoder::getFrame() took 12 ms: {initialize 1 ms, decode 11 ms }",
                       "MainConceptHevcDecoder::frame() took 12 ms"};
}

void TestHevcDecoder::profileWarnsOnlyOverBudget()
{
    QFETCH(QList<qint64>, clockMs);
    QFETCH(QStringList, warnings);
    set("debug-profile", true);
    g_clockMs = clockMs;
    // Runs after a failed check too, since the Qt Test macros return from the function. Otherwise
    // the scripted clock and the option would stay in force.
    const auto restore = qScopeGuard([] {
        Timer::setClock(nullptr);
        set("debug-profile", false);
    });
    ReadyDecoder decoder;
    QCOMPARE(decoder.initialize(), int(VideoDecoder::NeedsData));
    QVERIFY(decoder.config().debugProfile);
    // Installed only after initialize, so that no reading there uses up the script, whose first
    // entry belongs to takePicture.
    Timer::setClock(&scriptedClock);
    TestSupport::MessageLog log;
    decoder.takePicture();
    Timer::setClock(nullptr);
    QStringList profiled;
    for (const QString &text : log.texts(QtWarningMsg)) {
        if (text.contains(QLatin1String(" took ")))
            profiled << text;
    }
    QCOMPARE(profiled, warnings);
}

QTEST_GUILESS_MAIN(TestHevcDecoder)
#include "tst_hevcdecoder.moc"
