// The packet that MXF and camera-raw streams hand to their packet buffers: a
// view of its bytes without a copy, and bytes that stay valid for whoever holds
// the packet's block (a frame's raw essence) after the buffer drops the packet.

#include "media/framedata.h"
#include "media/reader/bytearraypacket.h"
#include "support/messagelog.h"

#include <QTest>

#include <memory>

class TestByteArrayPacket : public QObject
{
    Q_OBJECT

private slots:
    void emptyBytesGiveANullSection();
    void viewsTheBytesWithoutCopyingPerCall();
    void heldBlockKeepsTheBytesAfterThePacket();
    void unheldSectionIsNullAfterThePacket();
};

void TestByteArrayPacket::emptyBytesGiveANullSection()
{
    const Media::ByteArrayPacket packet{QByteArray()};
    QVERIFY(packet.data().isNull());
    QCOMPARE(packet.data().size(), 0u);
}

void TestByteArrayPacket::viewsTheBytesWithoutCopyingPerCall()
{
    const Media::ByteArrayPacket packet{QByteArray("essence")};
    QCOMPARE(packet.data().toByteArray(), QByteArray("essence"));
    QCOMPARE(packet.data().constData(), packet.data().constData());
}

// A frame's raw essence is a section of the packet with the packet's block
// held; the stream's buffer drops the packet long before the frame goes.
void TestByteArrayPacket::heldBlockKeepsTheBytesAfterThePacket()
{
    // Larger than any size the C library keeps in its heap: freed memory goes
    // back to the system at once, so a reader of it does not see old bytes.
    const int size = 36 * 1024 * 1024;
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; i += 4096)
        bytes[i] = char('a' + (i / 4096) % 26);
    bytes[size - 1] = 'z';

    auto packet = std::make_unique<Media::ByteArrayPacket>(bytes);
    const Media::FrameData raw(1, 1, 0, packet->data());
    packet.reset();

    QCOMPARE(raw.section().size(), quint32(size));
    QVERIFY(raw.section().constData());
    QVERIFY(raw.section().toByteArray() == bytes);
}

void TestByteArrayPacket::unheldSectionIsNullAfterThePacket()
{
    auto packet = std::make_unique<Media::ByteArrayPacket>(QByteArray("essence"));
    const Mem::Section view = packet->data();
    packet.reset();
    TestSupport::MessageLog log;
    QVERIFY(view.isNull());
    QVERIFY(!view.constData());
    QVERIFY(log.contains(QtWarningMsg, "attempt to read deleted memory"));
}

QTEST_GUILESS_MAIN(TestByteArrayPacket)
#include "tst_bytearraypacket.moc"
