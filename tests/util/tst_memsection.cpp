/*
 * Tests byte ranges cut from shared memory blocks, and the allocator beneath them. A Mem::BlockPtr
 * keeps the memory alive, while a Mem::Section is an offset and a length that turns null once the
 * last pointer to its block goes. Sections are narrowed by mid(), left(), right() and from(),
 * filled by setFrom(), or filled piece by piece by a SectionWriter. Clamping and refused access
 * show as Qt warnings, which are checked along with the results. The last three tests count what
 * goes through a BasicAllocator, installed for the whole process in one and called directly in the
 * others.
 */
#include "support/messagelog.h"
#include "util/memsection.h"
#include "util/pagemapping.h"

#include <QtTest>

#include <algorithm>
#include <cstring>

using TestSupport::MessageLog;

class TestMemSection : public QObject
{
    Q_OBJECT

private slots:
    void subsectionsAreClampedToTheirParent_data();
    void subsectionsAreClampedToTheirParent();
    void leftRightAndFrom();
    void deadSectionsRefuseAccess();
    void emptySectionIsNull();
    void setFromNeedsEqualSizes();
    void writerDoesNotAdvancePastRefusedBytes();
    void rawByteArraySharesTheBytes();
    void blocksGoBackToTheInstalledAllocator();
    void verboseAllocatorReportsItsUse();
    void largeBlocksAreZeroedMappings();
};

void TestMemSection::subsectionsAreClampedToTheirParent_data()
{
    // Qt Test checks the type of each streamed value against its column, so the unsigned columns
    // need the u suffix on the literals.
    QTest::addColumn<quint32>("start");
    QTest::addColumn<quint32>("length");
    QTest::addColumn<quint32>("offset");
    QTest::addColumn<quint32>("size");
    QTest::addColumn<QStringList>("warnings");

    const QString end = QStringLiteral("Mem::SectionBase subsection end adjusted to 16");
    const QString start = QStringLiteral("Mem::SectionBase subsection start adjusted to 16");
    // The parent is bytes 5..20 of its block, so offsets are the parent's 5 plus the start.
    QTest::newRow("inside") << 2u << 4u << 7u << 4u << QStringList();
    QTest::newRow("up to the end") << 10u << 6u << 15u << 6u << QStringList();
    // Start 10 leaves 16 - 10 = 6 of the 20 bytes asked for, at block offset 5 + 10 = 15.
    QTest::newRow("runs past the end") << 10u << 20u << 15u << 6u << QStringList{end};
    // Start 20 is pulled back to 16, where no length fits, so both warnings come, start first, for
    // an empty section at 5 + 16 = 21.
    QTest::newRow("starts past the end") << 20u << 4u << 21u << 0u << QStringList{start, end};
    QTest::newRow("empty at the end") << 16u << 0u << 21u << 0u << QStringList();
    // In 32 bits 4 + 0xffffffff wraps round to 3, which would look like an end inside the parent.
    // The expected size is the 16 - 4 = 12 bytes left.
    QTest::newRow("length that overflows 32 bits") << 4u << 0xffffffffu << 9u << 12u << QStringList{end};
}

void TestMemSection::subsectionsAreClampedToTheirParent()
{
    QFETCH(quint32, start);
    QFETCH(quint32, length);
    QFETCH(quint32, offset);
    QFETCH(quint32, size);
    QFETCH(QStringList, warnings);

    // The block reaches past the parent on both sides, so clamping to the block instead would
    // show: the row starting at 20 would find 4 valid bytes at offset 25.
    const Mem::BlockPtr block = Mem::Section::allocate(32);
    const Mem::Section parent = Mem::Section::whole(block).mid(5, 16);
    MessageLog log;
    const Mem::Section sub = parent.mid(start, length);
    QCOMPARE(log.texts(QtWarningMsg), warnings);
    QCOMPARE(sub.range().offset, offset);
    QCOMPARE(sub.size(), size);
    QVERIFY(!sub.isNull());
    QCOMPARE(sub.constData(), block->data() + offset);
}

void TestMemSection::leftRightAndFrom()
{
    QByteArray bytes("0123456789");
    const Mem::BlockPtr block = Mem::Section::wrap(bytes.data(), quint32(bytes.size()));
    const Mem::Section all = Mem::Section::whole(block);
    QCOMPARE(all.left(3).toByteArray(), QByteArray("012"));
    QCOMPARE(all.right(3).toByteArray(), QByteArray("789"));
    QCOMPARE(all.from(7).toByteArray(), QByteArray("789"));
    QCOMPARE(all.right(50).toByteArray(), QByteArray("0123456789"));
    QCOMPARE(all.from(4).mid(1, 2).toByteArray(), QByteArray("56"));
    Mem::Range range;
    range.offset = 2;
    range.length = 3;
    QCOMPARE(all.clampedMid(range).toByteArray(), QByteArray("234"));

    // A wrapped block leaves the caller's memory where it was.
    all.mid(0, 1).data()[0] = 'x';
    QCOMPARE(bytes.at(0), 'x');
}

void TestMemSection::deadSectionsRefuseAccess()
{
    Mem::BlockPtr block = Mem::Section::allocate(8);
    Mem::Section section = Mem::Section::whole(block);
    section.zero();
    const Mem::Section copy = section;
    QVERIFY(!section.isNull());

    // Drops the only strong reference, so the original section and its copy both go null.
    block.reset();
    QVERIFY(section.isNull());
    QVERIFY(copy.isNull());
    // The length survives the block, so a non-zero size does not show that the memory is still
    // there; isNull() does.
    QCOMPARE(section.size(), 8u);

    MessageLog log;
    QCOMPARE(section.data(), static_cast<uchar *>(nullptr));
    QCOMPARE(section.constData(), static_cast<const uchar *>(nullptr));
    QVERIFY(section.toByteArray().isEmpty());
    QCOMPARE(log.texts(QtWarningMsg), (QStringList{QStringLiteral("Mem::Section: attempt to write deleted memory"),
                                          QStringLiteral("Mem::SectionBase: attempt to read deleted memory"),
                                          QStringLiteral("Mem::SectionBase: attempt to read deleted memory")}));

    log.clear();
    const Mem::Section sub = section.mid(2, 2);
    QVERIFY(sub.isNull());
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Mem::SectionBase subsection pointer to data is null")));
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Mem::SectionBase: making ref to deleted memory")));

    // Copying out of or into a dead section copies nothing.
    const Mem::BlockPtr live = Mem::Section::allocate(8);
    Mem::Section target = Mem::Section::whole(live);
    std::memset(target.data(), 0x5a, 8);
    QVERIFY(!target.setFrom(section));
    QCOMPARE(target.toByteArray(), QByteArray(8, 0x5a));
    QVERIFY(!section.setFrom(target));
}

void TestMemSection::emptySectionIsNull()
{
    const Mem::Section empty;
    QVERIFY(empty.isNull());
    QCOMPARE(empty.size(), 0u);
    // ignoreMessage() has to come before the call that warns, and the test fails if the message
    // does not arrive.
    QTest::ignoreMessage(QtWarningMsg, "Mem::SectionBase: attempt to read deleted memory");
    QCOMPARE(empty.constData(), static_cast<const uchar *>(nullptr));

    // A live section of length 0 is not null.
    const Mem::BlockPtr block = Mem::Section::allocate(4);
    QVERIFY(!Mem::Section::whole(block).mid(4, 0).isNull());
}

void TestMemSection::setFromNeedsEqualSizes()
{
    const Mem::BlockPtr big = Mem::Section::allocate(9);
    const Mem::BlockPtr small = Mem::Section::allocate(8);
    Mem::Section source = Mem::Section::whole(big);
    Mem::Section target = Mem::Section::whole(small);
    std::memset(source.data(), 1, 9);
    target.zero();

    // Sizes are reported target first. Nothing is copied when they differ, not even the 8 bytes
    // that would fit.
    QTest::ignoreMessage(QtWarningMsg, "Mem::Section::setFrom - sizes don't match 8 9");
    QVERIFY(!target.setFrom(source));
    QCOMPARE(target.toByteArray(), QByteArray(8, 0));

    QVERIFY(target.setFrom(source.left(8)));
    QCOMPARE(target.toByteArray(), QByteArray(8, 1));
}

void TestMemSection::writerDoesNotAdvancePastRefusedBytes()
{
    const Mem::BlockPtr targetBlock = Mem::Section::allocate(10);
    Mem::Section target = Mem::Section::whole(targetBlock);
    target.zero();
    QByteArray six("abcdef");
    QByteArray four("wxyz");
    const Mem::BlockPtr sixBlock = Mem::Section::wrap(six.data(), 6);
    const Mem::BlockPtr fourBlock = Mem::Section::wrap(four.data(), 4);

    Mem::SectionWriter writer(target);
    QVERIFY(writer.write(Mem::Section::whole(sixBlock)));
    QCOMPARE(writer.position(), 6u);

    {
        MessageLog log;
        // Six of the ten bytes are taken, so the remaining 4 are offered to a source of 6 and
        // setFrom() refuses. The position has to stay at 6, or the four-byte write further down
        // would no longer fit.
        QVERIFY(!writer.write(Mem::Section::whole(sixBlock)));
        QVERIFY(log.contains(QtWarningMsg, QStringLiteral("Mem::Section::setFrom - sizes don't match 4 6")));
    }
    QCOMPARE(writer.position(), 6u);
    {
        // What was written is exactly what was copied, with no clamping.
        MessageLog log;
        QCOMPARE(writer.written().toByteArray(), QByteArray("abcdef"));
        QVERIFY(log.texts(QtWarningMsg).isEmpty());
    }

    // The refused write left room for one that fits.
    QVERIFY(writer.write(Mem::Section::whole(fourBlock)));
    QCOMPARE(writer.position(), 10u);
    QCOMPARE(writer.written().toByteArray(), QByteArray("abcdefwxyz"));
    QCOMPARE(target.toByteArray(), QByteArray("abcdefwxyz"));

    // A dead source is refused the same way.
    Mem::BlockPtr gone = Mem::Section::allocate(4);
    const Mem::Section dead = Mem::Section::whole(gone);
    gone.reset();
    Mem::SectionWriter second(target);
    // The dead section still reports 4 bytes and the target has 10 free, so the expected warning
    // is about the read and not about the sizes.
    QTest::ignoreMessage(QtWarningMsg, "Mem::SectionBase: attempt to read deleted memory");
    QVERIFY(!second.write(dead));
    QCOMPARE(second.position(), 0u);
}

void TestMemSection::rawByteArraySharesTheBytes()
{
    const Mem::BlockPtr block = Mem::Section::allocate(16);
    Mem::Section section = Mem::Section::whole(block).mid(4, 8);
    section.zero();
    // The array points into the block at offset 4 and holds no bytes of its own, so it may be read
    // just as long as the block lives.
    const QByteArray raw = section.toRawByteArray();
    QCOMPARE(raw.constData(), reinterpret_cast<const char *>(block->data() + 4));
    QCOMPARE(raw.size(), 8);
    section.data()[0] = 7;
    QCOMPARE(raw.at(0), char(7));
    // toByteArray is a copy.
    const QByteArray copy = section.toByteArray();
    section.data()[0] = 8;
    QCOMPARE(copy.at(0), char(7));
}

void TestMemSection::blocksGoBackToTheInstalledAllocator()
{
    // Declared outside the inner scope so that it outlives the blocks, which hand their memory
    // back to it when they are destroyed.
    Mem::BasicAllocator allocator;
    Mem::Allocator::install(&allocator);
    {
        const Mem::BlockPtr a = Mem::Block::allocate(100);
        Mem::BlockPtr b = Mem::Block::allocate(28);
        QVERIFY(a->isOwned());
        QCOMPARE(a->size(), 100u);
        QCOMPARE(a->allocation().size, 100u);
        QCOMPARE(a->allocation().reserved, 0u);
        QCOMPARE(allocator.allocationCount(), 2);
        // 100 + 28 bytes; once b goes, 100 are left. The wrapped array below adds nothing, since
        // its block does not own the memory.
        QCOMPARE(allocator.bytesInUse(), 128);

        // Sections hold no strong reference: dropping the last pointer frees.
        const Mem::Section view = Mem::Section::whole(b);
        b.reset();
        QCOMPARE(allocator.allocationCount(), 1);
        QCOMPARE(allocator.bytesInUse(), 100);
        QVERIFY(view.isNull());

        char outside[4];
        const Mem::BlockPtr wrapped = Mem::Block::wrap(outside, 4);
        QVERIFY(!wrapped->isOwned());
        QCOMPARE(allocator.allocationCount(), 1);
    }
    QCOMPARE(allocator.allocationCount(), 0);
    QCOMPARE(allocator.bytesInUse(), 0);
    // The installed pointer must not outlast the local allocator it names.
    Mem::Allocator::install(nullptr);
}

void TestMemSection::verboseAllocatorReportsItsUse()
{
    Mem::BasicAllocator allocator;
    allocator.setVerbose(true);
    QCOMPARE(allocator.name(), QStringLiteral("basic"));
    // The report gives the name, the live allocations and the bytes in use: 1536 / 1024 = 1.50 KB.
    // Releasing prints one as well.
    QTest::ignoreMessage(QtDebugMsg, "basic 1 1.50 KB");
    const Mem::Allocation allocation = allocator.allocate(1536);
    QTest::ignoreMessage(QtDebugMsg, "basic 0 0.00 B");
    allocator.release(allocation);
}

void TestMemSection::largeBlocksAreZeroedMappings()
{
    // A picture-sized block has a huge-page aligned mapping of its own,
    // zeroed as the heap's blocks are, its padded tail included; it goes back
    // as it came (released twice over, a mapping mistaken for heap memory
    // would crash here).
    Mem::BasicAllocator allocator;
    // The second round would meet the 0xa5 bytes of the first if released memory came back without
    // being zeroed.
    for (int round = 0; round < 2; ++round) {
        // 4147207 bytes. The added 7 makes the size odd, and the 64 bytes past it must be zero and
        // writable too.
        const quint32 size = 1920 * 1080 * 2 + 7;
        const Mem::Allocation allocation = allocator.allocate(size);
        QVERIFY(allocation.data);
        QCOMPARE(allocation.size, size);
        QVERIFY(allocation.reserved != 0);
        QCOMPARE(reinterpret_cast<quintptr>(allocation.data) % Mem::PageMapping::LargeSize, quintptr(0));
        const uchar *bytes = static_cast<const uchar *>(allocation.data);
        QVERIFY(std::all_of(bytes, bytes + size + 64, [](uchar b) { return b == 0; }));
        std::memset(allocation.data, 0xa5, size + 64);
        allocator.release(allocation);
    }
    // With the 64 bytes of padding this comes to one byte below LargeSize, so it gets no mapping
    // of its own, which a reserved size of 0 shows.
    const Mem::Allocation small = allocator.allocate(Mem::PageMapping::LargeSize - 64 - 1);
    QCOMPARE(small.reserved, 0u);
    allocator.release(small);
    QCOMPARE(allocator.allocationCount(), 0);
}

QTEST_GUILESS_MAIN(TestMemSection)
#include "tst_memsection.moc"
