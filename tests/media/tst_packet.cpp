/*
 * Checks that OwnedPacket hands out 16-byte aligned data with zeroed bytes around it, and that odd
 * sizes, a failed allocation and a destroyed packet end in empty or null sections. The layout test
 * installs an allocator that returns badly aligned, dirty memory, so alignment and zeros can only
 * come from the packet.
 */
#include "media/packet.h"
#include "media_failingallocator.h"
#include "util/memallocator.h"

#include <QtTest>

#include <cstring>
#include <memory>

using Media::OwnedPacket;

namespace {

//! Hands out memory at a chosen distance past a 16-byte boundary, so every
//! leading gap can be shown.
class OffsetAllocator : public Mem::Allocator
{
public:
    explicit OffsetAllocator(int offset) : Mem::Allocator(QStringLiteral("offset")), m_offset(offset) {}
    Mem::Allocation allocate(quint32 size) override
    {
        // Aligning skips up to 15 bytes and the offset adds up to 15 more, so 32 spare bytes cover
        // offsets from 0 to 15. A larger offset needs more room here.
        auto *raw = static_cast<char *>(std::malloc(size + 32));
        std::memset(raw, 0x5a, size + 32); // garbage the packet must clear
        // The outer % 16 keeps an aligned pointer where it is: a remainder of 0 gives 16 % 16 = 0,
        // a remainder of 8 gives 8.
        char *aligned = raw + (16 - reinterpret_cast<quintptr>(raw) % 16) % 16;
        Mem::Allocation a;
        a.data = aligned + m_offset;
        a.size = size;
        // free() needs the pointer malloc() returned, not the shifted one handed out, so release()
        // looks it up here.
        m_raw[a.data] = raw;
        return a;
    }
    void release(const Mem::Allocation &a) override
    {
        std::free(m_raw.take(a.data));
    }

private:
    int m_offset;
    QHash<void *, char *> m_raw;
};

} // namespace

class TestPacket : public QObject
{
    Q_OBJECT

private slots:
    void layout_data();
    void layout();
    void emptyPacket();
    void dataOutlivingThePacket();
    void allocationFailure();
};

void TestPacket::layout_data()
{
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("size");
    for (int offset : {0, 1, 8, 15})
        QTest::addRow("start +%d", offset) << offset << 1000;
}

void TestPacket::layout()
{
    QFETCH(int, offset);
    QFETCH(int, size);
    OffsetAllocator allocator(offset);
    Mem::Allocator *previous = Mem::Allocator::installed();
    Mem::Allocator::install(&allocator);
    {
        // The packet lives in an inner block so that it is gone before the previous allocator is
        // put back and this one is destroyed.
        OwnedPacket packet(size);
        const Mem::Section data = packet.data();
        QCOMPARE(int(data.size()), size);
        const uchar *p = data.constData();
        QCOMPARE(reinterpret_cast<quintptr>(p) % 16, quintptr(0));
        // At least 65 zero bytes after the last packet byte, zero lead before it.
        for (int i = 0; i < 65; ++i)
            QCOMPARE(int(p[size + i]), 0);
        // The bytes skipped to reach the boundary: offset 1 gives 15, offset 15 gives 1, and
        // offset 0 gives 0, so the loop does not run.
        const int lead = (16 - offset) % 16;
        for (int i = 1; i <= lead; ++i)
            QCOMPARE(int(p[-i]), 0);
    }
    Mem::Allocator::install(previous);
}

void TestPacket::emptyPacket()
{
    OwnedPacket packet(0);
    QCOMPARE(packet.data().size(), 0u);
    // A packet of size 0 still has a real address, whereas a failed allocation gives a null one.
    QVERIFY(!packet.data().isNull());
    QTest::ignoreMessage(QtWarningMsg, "Media::OwnedPacket: refusing packet size -5");
    OwnedPacket bad(-5);
    QCOMPARE(bad.data().size(), 0u);
}

void TestPacket::dataOutlivingThePacket()
{
    Mem::Section kept;
    {
        auto packet = std::make_unique<OwnedPacket>(64);
        kept = packet->data();
        QVERIFY(kept.data() != nullptr);
    }
    // A section does not keep the memory alive. Once the packet is gone it turns null, and reading
    // it warns and returns a null pointer instead of a stale one.
    QVERIFY(kept.isNull());
    QTest::ignoreMessage(QtWarningMsg, "Mem::SectionBase: attempt to read deleted memory");
    QVERIFY(kept.constData() == nullptr);
}

void TestPacket::allocationFailure()
{
    // No memory: an empty packet and a warning, never a write through null.
    MediaTest::FailingAllocator failing;
    QTest::ignoreMessage(QtWarningMsg, "Media::OwnedPacket: out of memory for 1000 bytes");
    OwnedPacket packet(1000);
    QCOMPARE(packet.data().size(), 0u);
    QVERIFY(packet.data().constData() == nullptr);
}

QTEST_GUILESS_MAIN(TestPacket)
#include "tst_packet.moc"
