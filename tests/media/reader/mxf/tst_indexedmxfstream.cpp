/*
 * Checks how a start offset shifts and shortens an indexed stream, using a reader whose 100
 * packets each hold their own number. Each data row gives an offset, the frame count it must
 * leave, the unit that frame 0 must land on, and whether a warning must be logged. The offset is
 * applied before the count, the seeks and the read, so these all see the shifted numbering.
 */
#include "media/reader/mxf/indexedmxfstream.h"
#include "media/reader/mxf/packetreader.h"
#include "support/messagelog.h"

#include <QTest>

#include <climits>
#include <limits>

namespace {

//! Edit units of one byte each, the unit's number.
class CountingReader : public Mxf::PacketReader
{
public:
    explicit CountingReader(int frames)
        : m_frames(frames)
    {
    }
    int componentCount() const override { return 1; }
    int frameCount() const override { return m_frames; }
    std::optional<int> fixedFrameSize() const override { return 1; }
    Mxf::Key componentKey(int) override { return Mxf::Key(); }
    // The number is stored in one byte, so units stay distinct only up to 255; the 100 used here
    // fit.
    QByteArray readPacket(int, int frame) override { return QByteArray(1, char(frame)); }

private:
    int m_frames;
};

} // namespace

class TestIndexedMxfStream : public QObject
{
    Q_OBJECT

private slots:
    void startOffsetFromTheFile_data();
    void startOffsetFromTheFile();
};

void TestIndexedMxfStream::startOffsetFromTheFile_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("firstUnit");
    QTest::addColumn<bool>("refused");

    // A track origin of 10 edit units: the first 10 of the file's 100 come
    // before frame 0.
    QTest::newRow("none") << qint64(0) << 100 << 0 << false;
    QTest::newRow("ten units of preroll") << qint64(10) << 90 << 10 << false;
    // A firstUnit of -1 means there is no frame 0, so the seek to it must fail and nothing is
    // read.
    QTest::newRow("every unit before frame 0") << qint64(100) << 0 << -1 << false;
    QTest::newRow("past the end") << qint64(150) << 0 << -1 << false;
    // Numbers no origin can have: the frames are read from the first unit.
    QTest::newRow("INT_MIN (the fuzzed file's)") << qint64(INT_MIN) << 100 << 0 << true;
    QTest::newRow("negative") << qint64(-1) << 100 << 0 << true;
    // The cast comes before the addition, as INT_MAX + 1 in int would overflow.
    QTest::newRow("past INT_MAX") << qint64(INT_MAX) + 1 << 100 << 0 << true;
    QTest::newRow("INT64_MIN") << std::numeric_limits<qint64>::min() << 100 << 0 << true;
}

void TestIndexedMxfStream::startOffsetFromTheFile()
{
    QFETCH(qint64, offset);
    QFETCH(int, frames);
    QFETCH(int, firstUnit);
    QFETCH(bool, refused);

    CountingReader reader(100);
    Media::IndexedMxfStream stream(&reader, 0);
    // The log exists before the offset is set, since the warning is expected from that call.
    TestSupport::MessageLog log;
    stream.setStartOffset(offset);
    QCOMPARE(log.contains(QtWarningMsg, "IndexedMxfStream: start offset"), refused);
    QCOMPARE(stream.streamFrameCount(), frames);
    QCOMPARE(stream.seekToFrame(0), firstUnit >= 0);
    if (firstUnit >= 0) {
        const Mem::Section data = stream.nextData();
        QCOMPARE(int(data.size()), 1);
        // The byte read back names the file's unit: with offset 10, frame 0 must give 10. Going
        // through uchar keeps values above 127 from turning negative.
        QCOMPARE(int(uchar(data.constData()[0])), firstUnit);
    }
    // Frames before the stream's first frame and past its last are refused.
    QVERIFY(!stream.seekToFrame(frames));
    QVERIFY(!stream.seekToFrame(INT_MIN));
}

QTEST_GUILESS_MAIN(TestIndexedMxfStream)
#include "tst_indexedmxfstream.moc"
