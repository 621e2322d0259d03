#include "media/reader/codec/codecpacketbuffer.h"

#include <QSet>
#include <QTest>

#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
}

using namespace Media;

//! Packets copied into a buffer kept from packet to packet: the same pages
//! while nobody else holds them, a buffer of its own while the decoder does,
//! zero padding past every packet.
class TestCodecPacketBuffer : public QObject
{
    Q_OBJECT

private slots:
    void reusedUnlessStillHeld();
    void refusesWhatCannotBePadded();
};

void TestCodecPacketBuffer::reusedUnlessStillHeld()
{
    AVPacket *packet = av_packet_alloc();
    AVPacket *held = av_packet_alloc();
    CodecPacketBuffer buffer;
    const QByteArray first(1000, 'a'), second(900, 'b'), third(1100, 'c'), big(5000, 'd');
    auto padded = [&](const QByteArray &data) {
        const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(packet->data), packet->size);
        if (!packet->buf || bytes != data)
            return false;
        for (int i = 0; i < AV_INPUT_BUFFER_PADDING_SIZE; ++i) {
            if (packet->data[packet->size + i] != 0)
                return false;
        }
        return true;
    };

    QVERIFY(buffer.fill(packet, reinterpret_cast<const uchar *>(first.constData()), first.size()));
    QVERIFY(padded(first));
    const uint8_t *pages = packet->data;
    // The last packet dropped: the next one, smaller or a little larger,
    // lands in the same pages, and the old bytes past it are zeroed.
    av_packet_unref(packet);
    QVERIFY(buffer.fill(packet, reinterpret_cast<const uchar *>(second.constData()), second.size()));
    QVERIFY(padded(second));
    QCOMPARE(packet->data, pages);
    av_packet_unref(packet);
    QVERIFY(buffer.fill(packet, reinterpret_cast<const uchar *>(third.constData()), third.size()));
    QVERIFY(padded(third));
    QCOMPARE(packet->data, pages);

    // Still held (as a decoder holds a packet it has not finished): the next
    // packet may not overwrite it.
    QCOMPARE(av_packet_ref(held, packet), 0);
    QVERIFY(buffer.fill(packet, reinterpret_cast<const uchar *>(first.constData()), first.size()));
    QVERIFY(packet->data != held->data);
    QVERIFY(padded(first));
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(held->data), held->size), third);

    // A decoder that keeps each packet until the next one comes: the
    // buffers take turns instead of a fresh one for every packet.
    QSet<const uint8_t *> used;
    for (int round = 0; round < 8; ++round) {
        QVERIFY(buffer.fill(packet, reinterpret_cast<const uchar *>(second.constData()), second.size()));
        QVERIFY(packet->data != held->data);
        QVERIFY(padded(second));
        used.insert(packet->data);
        av_packet_unref(held);
        QCOMPARE(av_packet_ref(held, packet), 0);
    }
    QVERIFY2(used.size() <= 3, qPrintable(QString::number(used.size())));

    // Larger than the buffers: a new one.
    QVERIFY(buffer.fill(packet, reinterpret_cast<const uchar *>(big.constData()), big.size()));
    QVERIFY(padded(big));
    av_packet_free(&held);
    av_packet_free(&packet);
}

void TestCodecPacketBuffer::refusesWhatCannotBePadded()
{
    AVPacket *packet = av_packet_alloc();
    CodecPacketBuffer buffer;
    const uchar byte = 1;
    QVERIFY(buffer.fill(packet, &byte, 1));
    for (const int size : {0, -1, std::numeric_limits<int>::max(),
                           std::numeric_limits<int>::max() - AV_INPUT_BUFFER_PADDING_SIZE + 1}) {
        QVERIFY2(!buffer.fill(packet, &byte, size), qPrintable(QString::number(size)));
        // Left empty, not holding the packet before.
        QVERIFY(!packet->buf);
        QCOMPARE(packet->size, 0);
    }
    QVERIFY(!buffer.fill(packet, nullptr, 10));
    av_packet_free(&packet);
}

QTEST_GUILESS_MAIN(TestCodecPacketBuffer)

#include "tst_codecpacketbuffer.moc"
