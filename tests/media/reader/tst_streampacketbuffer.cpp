/*
 * Checks how StreamPacketBuffer numbers, hands out and drops packets. append() adds a packet under
 * the next index, nextPacket() shows the unread rest of the current one, and consume() moves
 * through it and on to the next. Consumed packets stay available through packetAt() until a count
 * or byte limit pushes them out from the oldest end. Dropping a packet that was not fully read
 * produces a warning, and a run of such drops is summed up in one more line when it ends.
 */
#include "media/reader/streampacketbuffer.h"
#include "support/messagelog.h"

#include <QTest>

#include <cstring>

using Media::OwnedPacket;
using Media::StreamPacketBuffer;

namespace {

// The copy is skipped for empty input because memcpy must not be given a null pointer, even for
// zero bytes.
std::unique_ptr<OwnedPacket> packet(const QByteArray &bytes)
{
    auto p = std::make_unique<OwnedPacket>(bytes.size());
    if (!bytes.isEmpty())
        std::memcpy(p->data().data(), bytes.constData(), size_t(bytes.size()));
    return p;
}

QByteArray bytesOf(const Mem::Section &section)
{
    return section.toByteArray();
}

} // namespace

class TestStreamPacketBuffer : public QObject
{
    Q_OBJECT

private slots:
    void keepsConsumedPacketsUntilALimitDropsThem();
    void countLimitDropsAnUnconsumedPacketWithAWarning();
    void consumeTooMuchMovesToTheNextPacket();
    void consumeWithoutData();
    void resetRenumbers();
    void byteLimitSmallerThanAPacketKeepsNothing();
    void byteLimitKeepsTheNewestPackets();
    void droppedPacketsAreWarnedOncePerRun_data();
    void droppedPacketsAreWarnedOncePerRun();
};

void TestStreamPacketBuffer::keepsConsumedPacketsUntilALimitDropsThem()
{
    StreamPacketBuffer buffer;
    QVERIFY(!buffer.hasPacket());
    QVERIFY(buffer.nextPacket().isNull());
    buffer.append(packet("abcdef"));
    buffer.append(packet("gh"));
    QCOMPARE(bytesOf(buffer.nextPacket()), QByteArray("abcdef"));
    buffer.consume(2);
    QCOMPARE(bytesOf(buffer.nextPacket()), QByteArray("cdef"));
    // 2 + 4 bytes finish the six of "abcdef", so the buffer moves to index 1 by itself.
    buffer.consume(4);
    QCOMPARE(buffer.currentIndex(), 1);
    QCOMPARE(bytesOf(buffer.nextPacket()), QByteArray("gh"));
    // Consumed packets stay reachable by index.
    QCOMPARE(bytesOf(buffer.packetAt(0)), QByteArray("abcdef"));
    QCOMPARE(bytesOf(buffer.packetAt(1)), QByteArray("gh"));
    QVERIFY(buffer.packetAt(2).isNull());
    QVERIFY(buffer.packetAt(-1).isNull());
    // Both packets count in full, 6 + 2 bytes, although the first has been read.
    QCOMPARE(buffer.heldBytes(), qint64(8));

    buffer.setMaxPacketCount(2);
    // "gh" is read to its end first. The third packet then exceeds the limit of two and pushes out
    // "abcdef", and since that was consumed there is no warning.
    buffer.consume(2);
    TestSupport::MessageLog log;
    buffer.append(packet("ij"));
    QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warningText()));
    QVERIFY(buffer.packetAt(0).isNull());
    QCOMPARE(buffer.firstIndex(), 1);
    QCOMPARE(bytesOf(buffer.nextPacket()), QByteArray("ij"));
}

void TestStreamPacketBuffer::countLimitDropsAnUnconsumedPacketWithAWarning()
{
    StreamPacketBuffer buffer;
    buffer.setMaxPacketCount(1);
    buffer.append(packet("first"));
    // Two of five bytes are read, and a partly read packet still counts as unconsumed. When it is
    // dropped, the read offset goes with it: the next packet starts at its first byte, not at its
    // third.
    buffer.consume(2);
    TestSupport::MessageLog log;
    buffer.append(packet("second"));
    QVERIFY(log.contains(QtWarningMsg, "StreamPacketBuffer: freed packet before it was consumed. check packet limits."));
    QCOMPARE(buffer.currentIndex(), 1);
    QCOMPARE(buffer.firstIndex(), 1);
    QCOMPARE(bytesOf(buffer.nextPacket()), QByteArray("second"));
    QCOMPARE(buffer.heldBytes(), qint64(6));
}

void TestStreamPacketBuffer::consumeTooMuchMovesToTheNextPacket()
{
    StreamPacketBuffer buffer;
    buffer.append(packet("123456"));
    buffer.append(packet("78"));
    TestSupport::MessageLog log;
    // Ten bytes are asked of a packet of six. The four too many are not taken from the next
    // packet, which is still offered whole.
    buffer.consume(10);
    QVERIFY(log.contains(QtWarningMsg, "StreamPacketBuffer::consume - too much"));
    QCOMPARE(buffer.currentIndex(), 1);
    QCOMPARE(bytesOf(buffer.nextPacket()), QByteArray("78"));
}

void TestStreamPacketBuffer::consumeWithoutData()
{
    StreamPacketBuffer buffer;
    TestSupport::MessageLog log;
    buffer.consume(1);
    QVERIFY(log.contains(QtWarningMsg, "StreamPacketBuffer::consume - no unconsumed data"));
    QCOMPARE(buffer.currentIndex(), 0);
}

void TestStreamPacketBuffer::resetRenumbers()
{
    StreamPacketBuffer buffer;
    buffer.append(packet("a"));
    buffer.append(packet("b"));
    // The argument becomes the index of the next packet appended. Packets held so far are gone, so
    // index 100 is empty until "c" arrives.
    buffer.reset(100);
    QVERIFY(buffer.packetAt(100).isNull());
    QVERIFY(!buffer.hasPacket());
    QCOMPARE(buffer.heldBytes(), qint64(0));
    buffer.append(packet("c"));
    QCOMPARE(bytesOf(buffer.packetAt(100)), QByteArray("c"));
    QCOMPARE(bytesOf(buffer.nextPacket()), QByteArray("c"));
}

// Four bytes exceed the limit of three, so the packet is dropped as soon as it is appended. It
// still uses up its index, which is why firstIndex() is 1 with nothing held.
void TestStreamPacketBuffer::byteLimitSmallerThanAPacketKeepsNothing()
{
    StreamPacketBuffer buffer;
    buffer.setMaxByteCount(3);
    TestSupport::MessageLog log;
    buffer.append(packet("four"));
    QCOMPARE(buffer.packetCount(), 0);
    QVERIFY(!buffer.hasPacket());
    QVERIFY(buffer.packetAt(0).isNull());
    QCOMPARE(buffer.firstIndex(), 1);
    QVERIFY(log.contains(QtWarningMsg, "freed packet before it was consumed"));
}

void TestStreamPacketBuffer::byteLimitKeepsTheNewestPackets()
{
    StreamPacketBuffer buffer;
    buffer.setMaxByteCount(5);
    // The third packet brings the total to 6 bytes, over the limit of 5. Dropping the oldest
    // leaves 4 bytes in packets 1 and 2.
    for (const char *bytes : {"ab", "cd", "ef"}) {
        buffer.append(packet(bytes));
        buffer.consume(2);
    }
    QCOMPARE(buffer.packetCount(), 2);
    QCOMPARE(buffer.firstIndex(), 1);
    QCOMPARE(bytesOf(buffer.packetAt(2)), QByteArray("ef"));
    QCOMPARE(buffer.heldBytes(), qint64(4));
}

void TestStreamPacketBuffer::droppedPacketsAreWarnedOncePerRun_data()
{
    // A reader that falls behind loses one packet for each one the file goes
    // on with: a file of tiny packets wrote a line for every one of them.
    QTest::addColumn<int>("drops");
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QStringList>("expected");
    const QString first = QStringLiteral("StreamPacketBuffer: freed packet before it was consumed. check packet limits.");
    const auto counted = [](int n) {
        return QStringLiteral("StreamPacketBuffer: freed %1 packets in all before they were consumed").arg(n);
    };
    // A run of one drop gets no total, since the first warning already says it all. Longer runs
    // add the total when reading goes on, the buffer is reset or it is destroyed.
    QTest::newRow("one drop, read on") << 1 << "consume" << QStringList{first};
    QTest::newRow("one drop, reset") << 1 << "reset" << QStringList{first};
    QTest::newRow("one drop, buffer gone") << 1 << "destroy" << QStringList{first};
    QTest::newRow("many drops, read on") << 5000 << "consume" << QStringList{first, counted(5000)};
    QTest::newRow("many drops, reset") << 5000 << "reset" << QStringList{first, counted(5000)};
    QTest::newRow("many drops, buffer gone") << 5000 << "destroy" << QStringList{first, counted(5000)};
    // As long as the run lasts only the first warning is out. The total of 300 follows when the
    // buffer is destroyed, which the test checks separately at its end.
    QTest::newRow("a run still going") << 300 << "none" << QStringList{first};
}

void TestStreamPacketBuffer::droppedPacketsAreWarnedOncePerRun()
{
    QFETCH(int, drops);
    QFETCH(QString, ending);
    QFETCH(QStringList, expected);
    // Declared outside the block so that it is still there when the buffer's destructor writes its
    // line.
    TestSupport::MessageLog log;
    {
        StreamPacketBuffer buffer;
        buffer.setMaxPacketCount(1);
        buffer.append(packet("a"));
        // With room for one packet, each "b" pushes out the unread packet before it. After 5000
        // rounds packets 0 to 4999 are gone and 5000 is held, so firstIndex() equals the number of
        // drops.
        for (int i = 0; i < drops; ++i)
            buffer.append(packet("b"));
        QCOMPARE(buffer.firstIndex(), drops);
        if (ending == QLatin1String("consume"))
            buffer.consume(1);
        else if (ending == QLatin1String("reset"))
            buffer.reset(0);
        if (ending != QLatin1String("destroy") && ending != QLatin1String("none")) {
            QCOMPARE(log.warnings(), expected);
            // The next run is warned of anew.
            log.clear();
            // Nothing unread is left at this point, so "c" goes in quietly and only "d", which
            // pushes out the unread "c", starts a new run.
            buffer.append(packet("c"));
            buffer.append(packet("d"));
            QCOMPARE(log.warnings(), QStringList{expected.first()});
            log.clear();
            // Reading on ends this run of a single drop, so no total may follow.
            buffer.consume(1);
            QCOMPARE(log.warnings(), QStringList());
            return;
        }
        if (ending == QLatin1String("none")) {
            QCOMPARE(log.warnings(), expected);
            log.clear();
        }
    }
    // The buffer is gone by now. For "destroy" the log holds the whole run; for "none" it was
    // cleared inside the block, so just the destructor's total is left.
    if (ending == QLatin1String("destroy"))
        QCOMPARE(log.warnings(), expected);
    else
        QCOMPARE(log.warnings(), QStringList{QStringLiteral("StreamPacketBuffer: freed 300 packets in all before they were consumed")});
}

QTEST_GUILESS_MAIN(TestStreamPacketBuffer)
#include "tst_streampacketbuffer.moc"
