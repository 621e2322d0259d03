#include "media/reader/ffmpeg/avformatstream.h"
#include "support/messagelog.h"
#include "support/threadcputime.h"

#include <QTest>

#include <deque>

extern "C" {
#include <libavcodec/packet.h>
}

using namespace Media;

namespace {

// A stream without a container: packets come only from the test.
class Probe : public AvFormatStream
{
public:
    Probe()
        : AvFormatStream(nullptr, nullptr)
    {
    }
    using AvFormatStream::consumeData;
    using AvFormatStream::nextData;
    using AvFormatStream::setLimits;

    void pushBytes(int size)
    {
        AVPacket *packet = av_packet_alloc();
        QVERIFY(packet);
        QCOMPARE(av_new_packet(packet, size), 0);
        push(packet);
    }
};

// What the reader still needs, kept the plain way: each held packet's size
// and the bytes consumed of the first.
struct Model
{
    std::deque<qint64> sizes;
    qint64 consumed = 0;

    void consume(qint64 bytes)
    {
        if (sizes.empty())
            return;
        consumed = qMin(sizes.front(), consumed + bytes);
        if (consumed == sizes.front()) {
            sizes.pop_front();
            consumed = 0;
        }
    }
    qint64 total() const
    {
        qint64 sum = 0;
        for (qint64 s : sizes)
            sum += s;
        return sum;
    }
};

} // namespace

//! The running total of unconsumed bytes behind the packet limits: it must
//! follow every push, consumption and reset, and survive the buffer
//! dropping packets past its hard limits.
class TestAvFormatStream : public QObject
{
    Q_OBJECT

private slots:
    void totalFollowsPushConsumeAndReset_data();
    void totalFollowsPushConsumeAndReset();
    void totalRecountsWhenTheHardLimitDropsPackets();
    void pushesPastTheHardLimitCostTheirNumber();
    void tinyPacketsAreBoundedByNumber_data();
    void tinyPacketsAreBoundedByNumber();
};

void TestAvFormatStream::totalFollowsPushConsumeAndReset_data()
{
    // Steps: "p<n>" pushes n bytes, "c<n>" consumes n bytes of the current
    // packet, "r" resets (a seek), "l" sets small limits.
    QTest::addColumn<QString>("steps");
    QTest::newRow("pushes only") << "p100 p200 p1 p4096";
    QTest::newRow("whole packets consumed") << "p100 p200 c100 c200 p50 c50";
    QTest::newRow("partial consumption counts the packet whole") << "p100 c30 c30 p10 c40 c5 c5";
    QTest::newRow("over-consumption is clamped") << "p100 c500 p20 c19 c2";
    QTest::newRow("consuming an empty buffer") << "c10 p10 c10 c10 p5";
    QTest::newRow("reset in the middle") << "p100 p200 c50 r p70 c70 p8";
    QTest::newRow("small limits keep unconsumed packets")
        << "l p100 p100 p100 p100 p100 c100 c100 c100 p100 p100 p100 p100 p100 p100 c40";
    QTest::newRow("empty packets") << "p0 p0 p10 c0 c10";
}

void TestAvFormatStream::totalFollowsPushConsumeAndReset()
{
    QFETCH(QString, steps);
    Probe stream;
    Model model;
    for (const QString &step : steps.split(QLatin1Char(' '))) {
        const qint64 n = step.mid(1).toLongLong();
        switch (step.at(0).toLatin1()) {
        case 'p':
            stream.pushBytes(int(n));
            model.sizes.push_back(n);
            break;
        case 'c':
            stream.nextData();
            stream.consumeData(int(n));
            model.consume(n);
            break;
        case 'r':
            stream.resetTo(stream.nextIndex());
            model.sizes.clear();
            model.consumed = 0;
            break;
        case 'l':
            stream.setLimits(2, 150);
            break;
        }
        QVERIFY2(stream.unconsumedBytes() == model.total(),
                 qPrintable(QStringLiteral("after %1: %2, expected %3")
                                .arg(step)
                                .arg(stream.unconsumedBytes())
                                .arg(model.total())));
    }
}

void TestAvFormatStream::totalRecountsWhenTheHardLimitDropsPackets()
{
    TestSupport::MessageLog log;
    Probe stream;
    stream.setLimits(10, 1000);
    // Far more unconsumed packets than any limit allows: the oldest go.
    for (int i = 0; i < 2100; ++i)
        stream.pushBytes(10 + i % 7);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("freed packet before it was consumed")));
    qint64 expected = 0;
    for (int i = 2100 - 2000; i < 2100; ++i)
        expected += 10 + i % 7;
    QCOMPARE(stream.unconsumedBytes(), expected);
    stream.nextData();
    stream.consumeData(10 + 100 % 7);
    QCOMPARE(stream.unconsumedBytes(), expected - (10 + 100 % 7));
}

void TestAvFormatStream::pushesPastTheHardLimitCostTheirNumber()
{
    // A reader after the other stream's packets, this one's never consumed:
    // each push past the hard limit drops the oldest.
    TestSupport::MessageLog log;
    Probe stream;
    stream.setLimits(10, 1000);
    constexpr int Pushes = 100000;
    // The thread's processor time: on a busy machine the wall clock of these
    // pushes came within 2.5x of the bound.
    const TestSupport::ThreadCpuTimer timer;
    for (int i = 0; i < Pushes; ++i)
        stream.pushBytes(10 + i % 7);
    const qint64 ms = timer.elapsed();
    qint64 expected = 0;
    for (int i = Pushes - 2000; i < Pushes; ++i)
        expected += 10 + i % 7;
    QCOMPARE(stream.unconsumedBytes(), expected);
    // Each push counted the 2000 held packets again before: 10 s here.
    QVERIFY2(ms < 2000, qPrintable(QString("%1 ms of processor time").arg(ms)));
}

void TestAvFormatStream::tinyPacketsAreBoundedByNumber_data()
{
    // A stream nobody reads, of packets far smaller than their records: a
    // byte limit alone let an audio stream of 2-byte packets hold millions.
    QTest::addColumn<int>("packetLimit");
    QTest::addColumn<qint64>("byteLimit");
    QTest::addColumn<int>("held");
    QTest::newRow("audio's limits") << 0 << qint64(6144000) << 20000;
    QTest::newRow("no limits") << 0 << qint64(0) << 20000;
    QTest::newRow("video's limits") << 60 << qint64(0) << 2000;
}

void TestAvFormatStream::tinyPacketsAreBoundedByNumber()
{
    QFETCH(int, packetLimit);
    QFETCH(qint64, byteLimit);
    QFETCH(int, held);
    TestSupport::MessageLog log;
    Probe stream;
    stream.setLimits(packetLimit, byteLimit);
    for (int i = 0; i < 30000; ++i)
        stream.pushBytes(2);
    QCOMPARE(stream.unconsumedBytes(), qint64(held) * 2);
    QCOMPARE(stream.nextIndex(), 30000);
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("freed packet before it was consumed")));
    // What is held is the newest, read from its oldest.
    QCOMPARE(stream.nextData().size(), quint32(2));
    stream.consumeData(2);
    QCOMPARE(stream.unconsumedBytes(), qint64(held - 1) * 2);
}

QTEST_GUILESS_MAIN(TestAvFormatStream)
#include "tst_avformatstream.moc"
