/*
 * Builds index table segments byte by byte, parses them, and checks the values, slice counts and
 * entry lookups that result. SegmentBytes lays out the local set, and ReadSegment runs it through
 * a real parser and holds the segment made from it. The later tests centre on segments that store
 * two entries per edit unit: when they count as doubled, which entry a lookup then picks, and how
 * its temporal and key-frame offsets are halved. Lookups take the total number of edit units as
 * well as the unit, because doubling is judged against that total.
 */
#include "media/reader/mxf/indextablesegment.h"
#include "media/reader/mxf/localtags.h"
#include "media/reader/mxf/parser.h"
#include "support/messagelog.h"

#include <QBuffer>
#include <QTest>
#include <QtEndian>

#include <memory>


namespace {

// The width written is that of T, so callers name the type: be<quint32>(6) gives 00 00 00 06,
// while a plain be(6) would follow the literal's own type.
template<typename T>
QByteArray be(T value)
{
    QByteArray bytes(int(sizeof(T)), '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

// One index entry before it is laid out; slices holds the offsets of the slices after the first,
// which has none of its own.
struct EntryBytes
{
    qint8 temporal = 0;
    qint8 keyFrame = 0;
    qint64 stream = 0;
    QList<quint32> slices;
};

//! The local set of one index table segment, items as a writer lays them out.
class SegmentBytes
{
public:
    SegmentBytes &item(quint16 tag, const QByteArray &value)
    {
        // An item is a two-byte tag, a two-byte length and the value. The length is cut to 16
        // bits, so a value must stay under 65536 bytes; the largest array here, 200 entries of 11
        // bytes and an 8-byte head, takes 2208.
        m_bytes += be<quint16>(tag) + be<quint16>(quint16(value.size())) + value;
        return *this;
    }
    SegmentBytes &deltas(const QList<quint8> &slices)
    {
        // The array starts with the element count and the element size. The 6 must match what the
        // loop appends: one zero byte, one slice byte and a four-byte zero.
        QByteArray array = be<quint32>(quint32(slices.size())) + be<quint32>(6);
        for (quint8 slice : slices)
            array += QByteArray(1, '\0') + char(slice) + be<quint32>(0);
        return item(0x3F09, array);
    }
    SegmentBytes &entries(const QList<EntryBytes> &list, int sliceCount)
    {
        // An entry takes 11 bytes (three single bytes and an eight-byte stream offset) plus 4 for
        // each slice after the first, so a slice count of 2 gives 15. The size follows the
        // sliceCount argument and not the lists in the entries.
        QByteArray array = be<quint32>(quint32(list.size())) + be<quint32>(quint32(11 + 4 * (sliceCount - 1)));
        for (const EntryBytes &entry : list) {
            array += QByteArray(1, char(entry.temporal)) + char(entry.keyFrame) + char(0)
                   + be<quint64>(quint64(entry.stream));
            // Exactly sliceCount - 1 offsets are written, so that the entry keeps its declared
            // size: missing ones become 0 and extra ones are dropped.
            for (int i = 0; i < sliceCount - 1; ++i)
                array += be<quint32>(i < entry.slices.size() ? entry.slices.at(i) : 0);
        }
        return item(0x3F0A, array);
    }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

//! A segment read from bytes as the header-metadata reader reads it; the
//! parser lives as long as the segment that refers to it.
struct ReadSegment
{
    explicit ReadSegment(const QByteArray &bytes)
    {
        // The order matters: the buffer is filled and opened before the parser reads from it, and
        // the parser exists before the segment is built from the local set that spans all the
        // bytes.
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        parser = std::make_unique<Mxf::Parser>(&buffer);
        segment = std::make_unique<Mxf::IndexTableSegment>(parser->parseLocalSet(Media::ByteRange(0, bytes.size())));
    }
    // Members are destroyed in reverse order, so the segment goes before the parser and the parser
    // before the buffer it points to. Keep this order.
    QBuffer buffer;
    std::unique_ptr<Mxf::Parser> parser;
    std::unique_ptr<Mxf::IndexTableSegment> segment;
};

//! Entries of a segment: stream offsets 1000 apart, or paired when each edit
//! unit has one entry per field; temporal offset 2 and key-frame offset -4 on every
//! entry, so a halving shows.
QList<EntryBytes> entryList(int count, bool paired)
{
    QList<EntryBytes> list;
    // Paired entries share a stream offset: entries 0 and 1 get 0, entries 2 and 3 get 1000.
    // Unpaired, entry 3 gets 3000.
    for (int i = 0; i < count; ++i)
        list << EntryBytes{2, -4, qint64(paired ? i / 2 : i) * 1000, {}};
    return list;
}

} // namespace

class TestIndexTableSegment : public QObject
{
    Q_OBJECT

private slots:
    void itemsAreRead();
    void sliceCountFollowsTheDeltaEntries_data();
    void sliceCountFollowsTheDeltaEntries();
    void doubledEntriesAreRecognised_data();
    void doubledEntriesAreRecognised();
    void doubledOffsetsAreHalvedWhenEven_data();
    void doubledOffsetsAreHalvedWhenEven();
};

void TestIndexTableSegment::itemsAreRead()
{
    SegmentBytes bytes;
    bytes.item(0x3F0B, be<quint32>(30000) + be<quint32>(1001))
        .item(0x3F0C, be<quint64>(250))
        .item(0x3F0D, be<quint64>(100))
        .item(0x3F05, be<quint32>(0))
        .item(0x3F06, be<quint32>(2))
        .item(0x3F07, be<quint32>(1))
        .entries(entryList(3, false), 1);
    const ReadSegment read(bytes.bytes());
    const Mxf::IndexTableSegment &segment = *read.segment;
    QCOMPARE(segment.editRateNumerator(), 30000);
    QCOMPARE(segment.editRateDenominator(), 1001);
    QCOMPARE(segment.startPosition(), qint64(250));
    QCOMPARE(segment.duration(), qint64(100));
    QCOMPARE(segment.editUnitByteCount(), quint32(0));
    QCOMPARE(segment.indexSid(), quint32(2));
    QCOMPARE(segment.bodySid(), quint32(1));
    QCOMPARE(segment.entryCount(), 3);
    // The total of 100 equals the duration and the entries differ, so the lookup is not doubled
    // and unit 2 is entry 2.
    QCOMPARE(segment.indexEntry(2, 100).streamOffset, qint64(2000));

    // A segment of a constant-size index carries none of the arrays.
    const ReadSegment empty(SegmentBytes().item(0x3F05, be<quint32>(4096)).bytes());
    QCOMPARE(empty.segment->editUnitByteCount(), quint32(4096));
    QCOMPARE(empty.segment->editRateNumerator(), 0);
    QCOMPARE(empty.segment->duration(), qint64(0));
    QCOMPARE(empty.segment->sliceCount(), 1);
    QCOMPARE(empty.segment->entryCount(), 0);
    QCOMPARE(empty.segment->indexEntry(0, 10).streamOffset, qint64(0));
}

void TestIndexTableSegment::sliceCountFollowsTheDeltaEntries_data()
{
    QTest::addColumn<QList<quint8>>("deltaSlices");
    // The expected count is the highest slice number plus one and at least 1: slices 0, 0, 1 give
    // 2, and 0x80, being negative as a signed byte, does not raise it.
    QTest::addColumn<int>("sliceCount");
    QTest::addColumn<int>("entrySlices"); // slices each entry is written with
    QTest::addColumn<int>("entries");     // entries read

    QTest::newRow("no delta entries") << QList<quint8>{} << 1 << 1 << 4;
    QTest::newRow("one slice") << QList<quint8>{0, 0} << 1 << 1 << 4;
    QTest::newRow("slices 0, 0, 1") << QList<quint8>{0, 0, 1} << 2 << 2 << 4;
    QTest::newRow("slice 0x80 reads as -128") << QList<quint8>{0, 0x80} << 1 << 1 << 4;
    // Entries shorter than the slice count asks for: the array is not read.
    QTest::newRow("entries without their slice offsets") << QList<quint8>{0, 2} << 3 << 2 << 0;
}

void TestIndexTableSegment::sliceCountFollowsTheDeltaEntries()
{
    QFETCH(QList<quint8>, deltaSlices);
    QFETCH(int, sliceCount);
    QFETCH(int, entrySlices);
    QFETCH(int, entries);

    QList<EntryBytes> list;
    // Every entry carries two slice offsets, but only as many as entrySlices allows reach the
    // bytes.
    for (int i = 0; i < 4; ++i)
        list << EntryBytes{0, 0, qint64(i) * 5000, {quint32(1000 + i), quint32(2000 + i)}};
    SegmentBytes bytes;
    // Four units for four entries, matched by the total of 4 in the lookup below, keep the segment
    // from counting as doubled.
    bytes.item(0x3F0D, be<quint64>(4));
    if (!deltaSlices.isEmpty())
        bytes.deltas(deltaSlices);
    bytes.entries(list, entrySlices);
    TestSupport::MessageLog log;
    const ReadSegment read(bytes.bytes());
    const Mxf::IndexTableSegment &segment = *read.segment;

    QCOMPARE(segment.deltaEntries().size(), deltaSlices.size());
    if (deltaSlices.contains(0x80))
        QCOMPARE(segment.deltaEntries().last().slice, -128);
    QCOMPARE(segment.sliceCount(), sliceCount);
    QCOMPARE(segment.entryCount(), entries);
    // With the array unread there is no entry to look up, as in the row that needs 19-byte entries
    // for three slices but is given 15-byte ones.
    if (entries == 0)
        return;
    const Mxf::IndexEntry entry = segment.indexEntry(3, 4);
    QCOMPARE(entry.streamOffset, qint64(15000));
    QCOMPARE(entry.sliceOffsets.size(), sliceCount - 1);
    QCOMPARE(entry.sliceOffset(0), quint32(0));
    // Slice 1 takes the first stored offset, 1000 + 3 for entry 3; slice 0 starts at the entry
    // itself and so gives 0.
    QCOMPARE(entry.sliceOffset(1), sliceCount > 1 ? quint32(1003) : quint32(0));
    // Slices the entry has no offset for, a negative one included.
    QCOMPARE(entry.sliceOffset(sliceCount), quint32(0));
    QCOMPARE(entry.sliceOffset(-128), quint32(0));
}

void TestIndexTableSegment::doubledEntriesAreRecognised_data()
{
    QTest::addColumn<int>("duration");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("paired");
    QTest::addColumn<bool>("firstPairDiffers");
    QTest::addColumn<int>("total");
    QTest::addColumn<bool>("doubled");

    // Two ways to be doubled appear in these rows. Here the duration equals the total, there are
    // twice as many entries, and the first two are alike.
    QTest::newRow("two entries per edit unit") << 100 << 200 << true << false << 100 << true;
    QTest::newRow("first two entries differ") << 100 << 200 << true << true << 100 << false;
    QTest::newRow("one entry per edit unit, 2x entries") << 100 << 200 << false << false << 100 << false;
    QTest::newRow("one entry per edit unit") << 100 << 100 << false << false << 100 << false;
    // Here the duration alone is twice the total, 100 against 50, and the entries need not be
    // paired; the next row has one entry too few for that duration.
    QTest::newRow("duration is twice the total") << 100 << 100 << false << false << 50 << true;
    QTest::newRow("twice the total, too few entries") << 100 << 99 << false << false << 50 << false;
    QTest::newRow("no duration") << 0 << 4 << true << false << 2 << false;
    // With one entry there is no second one to compare the first with.
    QTest::newRow("a single entry") << 1 << 1 << false << false << 1 << false;
}

void TestIndexTableSegment::doubledEntriesAreRecognised()
{
    QFETCH(int, duration);
    QFETCH(int, count);
    QFETCH(bool, paired);
    QFETCH(bool, firstPairDiffers);
    QFETCH(int, total);
    QFETCH(bool, doubled);

    QList<EntryBytes> list = entryList(count, paired);
    // Entry 1 normally shares offset 0 with entry 0; 500 breaks the match while the counts stay
    // right for doubling.
    if (firstPairDiffers)
        list[1].stream = 500;
    SegmentBytes bytes;
    bytes.item(0x3F0D, be<quint64>(quint64(duration))).entries(list, 1);
    TestSupport::MessageLog log;
    const ReadSegment read(bytes.bytes());
    const Mxf::IndexTableSegment &segment = *read.segment;
    QCOMPARE(segment.entryCount(), count);
    QCOMPARE(segment.isDoubled(total), doubled);

    // Small rows use their last entry, so four entries give unit 3 and a single one gives unit 0.
    const int unit = qMin(10, count - 1);
    const Mxf::IndexEntry entry = segment.indexEntry(unit, total);
    // In a doubled segment, unit 10 is found at entry 20, the first of its pair: stream offset
    // 10000 when paired, 20000 when not.
    const EntryBytes &expected = list.at(doubled ? 2 * unit : unit);
    QCOMPARE(entry.streamOffset, expected.stream);
    QCOMPARE(entry.temporalOffset, doubled ? 1 : 2);
    QCOMPARE(entry.keyFrameOffset, doubled ? -2 : -4);
    // An edit unit past the entries the segment holds gives the empty entry.
    QCOMPARE(segment.indexEntry(count, total).streamOffset, qint64(0));
    // Both offsets in entryList are even, so halving them must pass without a warning.
    QVERIFY2(log.warnings().isEmpty(), qPrintable(log.warningText()));
}

void TestIndexTableSegment::doubledOffsetsAreHalvedWhenEven_data()
{
    QTest::addColumn<int>("temporal");
    QTest::addColumn<int>("keyFrame");
    QTest::addColumn<int>("halvedTemporal");
    QTest::addColumn<int>("halvedKeyFrame");
    QTest::addColumn<bool>("warned");

    QTest::newRow("both even, negative") << -4 << -2 << -2 << -1 << false;
    QTest::newRow("both zero") << 0 << 0 << 0 << 0 << false;
    // One odd offset stops the halving of both: the key-frame offset stays -2 although it is even.
    QTest::newRow("odd temporal offset") << 3 << -2 << 3 << -2 << true;
    QTest::newRow("odd key-frame offset") << 2 << -1 << 2 << -1 << true;
}

void TestIndexTableSegment::doubledOffsetsAreHalvedWhenEven()
{
    QFETCH(int, temporal);
    QFETCH(int, keyFrame);
    QFETCH(int, halvedTemporal);
    QFETCH(int, halvedKeyFrame);
    QFETCH(bool, warned);

    // Through a doubled segment, as the index reads it.
    QList<EntryBytes> list = entryList(8, true);
    // Entry 6 is the first of the pair for edit unit 3, the one the lookup below picks.
    list[6].temporal = qint8(temporal);
    list[6].keyFrame = qint8(keyFrame);
    SegmentBytes bytes;
    // Eight entries for a duration and total of 4, the first two alike, make the segment doubled;
    // otherwise no halving would take place.
    bytes.item(0x3F0D, be<quint64>(4)).entries(list, 1);
    const ReadSegment read(bytes.bytes());
    // The log starts after the segment is read, as the warning is expected from the lookup.
    TestSupport::MessageLog log;
    const Mxf::IndexEntry entry = read.segment->indexEntry(3, 4);
    QCOMPARE(entry.streamOffset, qint64(3000));
    QCOMPARE(entry.temporalOffset, halvedTemporal);
    QCOMPARE(entry.keyFrameOffset, halvedKeyFrame);
    QCOMPARE(log.contains(QtWarningMsg, QStringLiteral("IndexEntry::adjustForDoubledEntries: not multiple of 2")),
             warned);
}

QTEST_GUILESS_MAIN(TestIndexTableSegment)
#include "tst_indextablesegment.moc"
