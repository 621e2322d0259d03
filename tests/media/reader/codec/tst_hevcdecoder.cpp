#include "codecfixtures.h"

#include "media/encodings.h"
#include "media/reader/codec/codecstream.h"
#include "media/reader/codec/hevcdecoder.h"
#include "support/messagelog.h"
#include "util/settings.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Media;
using namespace CodecFixtures;

namespace {

using Sent = QPair<quint32, qint64>;

class RecordingStream : public CodecStream
{
public:
    explicit RecordingStream(QList<Sent> &log) : m_log(log) {}
    int feed(const uchar *, int count) override { return count; }
    quint32 request(quint32 id, qint64 value) override
    {
        if (id != State && id != Flush)
            m_log << qMakePair(id, value);
        return 0;
    }
    int takePicture(CodecFrameRecord &) override { return 1; }
    int sequenceInfo(CodecSequenceInfo &) override { return 1; }

private:
    QList<Sent> &m_log;
};

class RecordingDecoder : public HevcDecoder
{
public:
    RecordingDecoder() : HevcDecoder(Encodings::hevc()) {}
    QList<Sent> log;

protected:
    std::unique_ptr<CodecStream> createVideoStream() override { return std::make_unique<RecordingStream>(log); }
};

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
    QTest::newRow("full range mode 0: no colorimetry") << QVariantMap{{"video-full-range-mode", 0}}
                                                       << head + QList<Sent>{{0x10001, 0}, {0x101B5, 0},
                                                                                {0x101B7, -1}, {0x10086, 0}}
                                                       << "";
    QTest::newRow("full range mode 6") << QVariantMap{{"video-full-range-mode", 6}}
                                       << head + QList<Sent>{{0x10001, 0}, {0x101B5, 0}, {0x101B7, -1},
                                                                {0x10086, 0}, {0x300009, 2}, {0x300010, 1}}
                                       << "";
    QTest::newRow("smp 5 is warned about and sent") << QVariantMap{{"smp", 5}}
                                                    << head + QList<Sent>{{0x10001, 0}, {0x101B5, 0}, {0x101B7, 5},
                                                                             {0x10086, 0}, {0x300009, 1}, {0x300010, 1}}
                                                    << "invalid value for 'smp' parameter";
    QTest::newRow("no hardware decoding") << QVariantMap{{"hw-acceleration", "d3d11"}}
                                          << head + QList<Sent>{{0x10001, 0}, {0x101B5, 0}, {0x101B7, -1},
                                                                   {0x10086, 0}, {0x300009, 1}, {0x300010, 1}}
                                          << "unknown hardware acceleration mode";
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
    QVERIFY(make(path, "352x288", "25", 4,
                 {"-c:v", "libx265", "-preset", "ultrafast", "-x265-params", "hash=1:keyint=1:log-level=error"}));
    QList<QByteArray> all = packets(path);
    QCOMPARE(all.size(), 4);
    set("quiet", false);
    set("md5-frame", true);
    auto run = [](const QList<QByteArray> &list, QList<bool> &ok, TestSupport::MessageLog &log) {
        HevcDecoder decoder(Encodings::hevc());
        Q_UNUSED(log)
        int state = decoder.initialize();
        for (int i = 0; i < list.size() && state == VideoDecoder::NeedsData; ++i) {
            Bytes b(list[i]);
            int used = 0;
            state = decoder.initializeWithData(b.section(), used);
        }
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
    QVERIFY(!HevcDecoder::parseTimecodeSei(QByteArray(1, '\0'), record));
}

QTEST_GUILESS_MAIN(TestHevcDecoder)
#include "tst_hevcdecoder.moc"
