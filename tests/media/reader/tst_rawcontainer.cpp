/*
 * Runs RawContainer and RawDir on temporary folders in which each frame is a file named by its
 * number, and checks counting, reading, seeking and the answers given for things such a folder
 * cannot tell. writeFrames() fills the folder, specOf() points a spec at it, and the container
 * must be initialised before its stream is used. The frame number is part of the bytes written, so
 * a test can tell from a packet which frame it got. The last test goes through Media::Reader with
 * a fake decoder instead of using the container directly.
 */
#include "media/reader/decoderchoice.h"
#include "media/reader/generalreader.h"
#include "media/reader/rawcontainer.h"
#include "media/reader/rawdir.h"
#include "media/reader/videostream.h"
#include "readerfakes.h"
#include "support/messagelog.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Media::OpenSpec;
using Media::RawContainer;

namespace {

// File names are the frame number in decimal, padded with zeros to eight digits: frame 7 is
// 00000007. The extra names are written as given, with a single byte of content, to stand for
// files that are not frames.
void writeFrames(const QDir &dir, const QList<int> &frames, const QStringList &extra = {})
{
    for (int frame : frames) {
        QFile file(dir.filePath(QStringLiteral("%1").arg(frame, 8, 10, QLatin1Char('0'))));
        if (file.open(QIODevice::WriteOnly))
            file.write(ReaderFakes::framePacketBytes(frame));
    }
    for (const QString &name : extra) {
        QFile file(dir.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write("x");
    }
}

// The file type matters only when Media::Reader has to choose a container; the tests that
// construct RawContainer themselves need just the url.
OpenSpec specOf(const QString &path)
{
    OpenSpec spec;
    spec.setPrimary(QUrl::fromLocalFile(path));
    spec.setFileType(Util::FileType::kelmRawDir());
    return spec;
}

// Both ends are included: range(0, 99) has 100 frames.
QList<int> range(int first, int last)
{
    QList<int> frames;
    for (int i = first; i <= last; ++i)
        frames << i;
    return frames;
}

} // namespace

class TestRawContainer : public QObject
{
    Q_OBJECT

private slots:
    void frameCounts_data();
    void frameCounts();
    void readingStopsAtTheFirstMissingFile();
    void notAFileUrl();
    void missingFolder();
    void seekBounds();
    void seekDropsBufferedFrames();
    void fixedAnswers();
    void emptyFrameFileIsAnEmptyPacket();
    void playsThroughTheReader();
};

void TestRawContainer::frameCounts_data()
{
    QTest::addColumn<QList<int>>("frames");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("warning");
    QTest::newRow("100 frames and notes") << range(0, 99) << QStringList{"notes.txt"} << 100
                                          << "RawDir: ignoring extra file \"notes.txt\"";
    // Frames must run from 0 without a gap. If one is missing the count is 0, not the length of
    // the unbroken start: 0, 1, 3 does not count as 2.
    QTest::newRow("starts at 1") << range(1, 10) << QStringList() << 0 << "RawDir: missing frames";
    QTest::newRow("a gap") << QList<int>{0, 1, 3} << QStringList() << 0 << "RawDir: missing frames";
    // A suffix makes the file an extra one even though its digits would be the next frame, so the
    // count stays at 1.
    QTest::newRow("names with a suffix") << QList<int>{0} << QStringList{"00000001.h264"} << 1
                                         << "RawDir: ignoring extra file \"00000001.h264\"";
    QTest::newRow("empty") << QList<int>() << QStringList() << 0 << "RawDir: missing frames";
}

void TestRawContainer::frameCounts()
{
    QFETCH(QList<int>, frames);
    QFETCH(QStringList, extra);
    QFETCH(int, count);
    QFETCH(QString, warning);
    QTemporaryDir dir;
    writeFrames(QDir(dir.path()), frames, extra);
    // Created before initialize() so that the warnings about the folder are caught. initialize()
    // succeeds in all the rows, also in those with a count of 0.
    TestSupport::MessageLog log;
    RawContainer container(specOf(dir.path()));
    QVERIFY(container.initialize());
    QCOMPARE(container.frameCount(), count);
    QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warningText()));
}

// Reading does not depend on the frame count, which is 0 for this folder because of the gap.
// Frames are opened one after another until 00000002 cannot be opened, and the empty section that
// results ends the loop; frame 3 is not reached.
void TestRawContainer::readingStopsAtTheFirstMissingFile()
{
    QTemporaryDir dir;
    writeFrames(QDir(dir.path()), {0, 1, 3});
    RawContainer container(specOf(dir.path()));
    QVERIFY(container.initialize());
    Media::VideoStream *stream = container.videoStream(0);
    QList<int> read;
    TestSupport::MessageLog log;
    for (Mem::Section data = stream->getData(); !Media::Stream::isEmpty(data); data = stream->getData()) {
        read << ReaderFakes::frameOfPacket(data);
        // Consuming the whole packet moves the stream on; without it getData() would offer the
        // same frame again.
        stream->consume(int(data.size()));
    }
    QCOMPARE(read, QList<int>({0, 1}));
    QVERIFY(log.contains(QtWarningMsg, QStringList{"RawDir: couldn't open", "00000002"}));
    // Frame 1 has been consumed but can still be fetched by its index.
    QCOMPARE(ReaderFakes::frameOfPacket(stream->getPacketByIndex(1)), 1);
}

void TestRawContainer::notAFileUrl()
{
    OpenSpec spec;
    spec.setPrimary(QUrl("http://127.0.0.1:1/raw"));
    RawContainer container(spec);
    TestSupport::MessageLog log;
    QVERIFY(!container.initialize());
    QVERIFY(log.contains(QtWarningMsg, "RawContainer: not a file url"));
    QCOMPARE(container.videoStreamCount(), 0);
}

// The temporary folder exists, but "gone" inside it is not created.
void TestRawContainer::missingFolder()
{
    QTemporaryDir dir;
    RawContainer container(specOf(dir.filePath("gone")));
    TestSupport::MessageLog log;
    QVERIFY(!container.initialize());
    QVERIFY(log.contains(QtWarningMsg, QStringList{"RawContainer: doesn't exist:", "gone"}));
}

void TestRawContainer::seekBounds()
{
    QTemporaryDir dir;
    writeFrames(QDir(dir.path()), range(0, 4));
    RawContainer container(specOf(dir.path()));
    QVERIFY(container.initialize());
    TestSupport::MessageLog log;
    // With frames 0 to 4, position 5 is the first one past the end and 4 the last that is allowed.
    QVERIFY(!container.seek(5));
    QVERIFY(!container.seek(-1));
    QVERIFY(log.contains(QtWarningMsg, QStringList{"RawStream: seek to non-existent position", "5"}));
    QVERIFY(container.seek(4));
    QCOMPARE(container.pos(), 4);
}

void TestRawContainer::seekDropsBufferedFrames()
{
    QTemporaryDir dir;
    writeFrames(QDir(dir.path()), range(0, 9));
    RawContainer container(specOf(dir.path()));
    QVERIFY(container.initialize());
    // getData() buffers frame 0, and it is deliberately not consumed before the seek.
    Media::VideoStream *stream = container.videoStream(0);
    QCOMPARE(ReaderFakes::frameOfPacket(stream->getData()), 0);
    QVERIFY(container.seek(7));
    // The unconsumed frame 0 does not come back as frame 7, and the packet
    // of frame 7 is found by its frame number.
    const Mem::Section data = stream->getData();
    QCOMPARE(ReaderFakes::frameOfPacket(data), 7);
    QCOMPARE(ReaderFakes::frameOfPacket(stream->getPacketByIndex(7)), 7);
}

void TestRawContainer::fixedAnswers()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath("clip 7");
    QVERIFY(QDir().mkpath(folder));
    writeFrames(QDir(folder), range(0, 1));
    RawContainer container(specOf(folder));
    QVERIFY(container.initialize());
    TestSupport::MessageLog log;
    QCOMPARE(container.frameRate(), Media::FrameRate(25, 1, false));
    QCOMPARE(container.encoding(), Media::Encodings::h264());
    QVERIFY(log.contains(QtWarningMsg, "TODO assuming 25/1"));
    QVERIFY(log.contains(QtWarningMsg, "TODO assuming h264"));
    QCOMPARE(container.clipName(), QString("clip 7"));
    // The optional holds a value, but that value is an invalid ratio, so a caller has to test
    // both.
    QVERIFY(container.displayAspectRatio());
    QVERIFY(!container.displayAspectRatio()->isValid());
    // Frame 1 is its own starting point for decoding, so no earlier frame is needed for it.
    QCOMPARE(container.gopStartToDecode(1), std::optional<int>(1));
    QCOMPARE(container.gopStartAtOrAfter(1), 1);
    QCOMPARE(container.audioStreamCount(), 0);
    QCOMPARE(container.dataStreamCount(), 0);
    QVERIFY(!container.seekAudio(0));
    QVERIFY(!container.startTimecode().frameRate().isValid());
}

// An empty file still counts as a frame and yields a packet of size 0. The packet pointer itself
// is not null, which the test checks before using it.
void TestRawContainer::emptyFrameFileIsAnEmptyPacket()
{
    QTemporaryDir dir;
    QFile empty(QDir(dir.path()).filePath("00000000"));
    QVERIFY(empty.open(QIODevice::WriteOnly));
    empty.close();
    Media::RawDir raw{QDir(dir.path())};
    QCOMPARE(raw.frameCount(), 1);
    const std::unique_ptr<Media::OwnedPacket> packet = raw.packet(0);
    QVERIFY(packet);
    QCOMPARE(packet->data().size(), 0u);
}

void TestRawContainer::playsThroughTheReader()
{
    // The registry is static and outlives the test, so the maker is registered before the reader
    // needs a decoder, and an empty Maker replaces it at the end.
    Media::DecoderChoice::registerMaker(19, [](Media::Container &, const Media::Encoding &encoding) {
        return std::make_unique<ReaderFakes::FakeDecoder>(encoding, ReaderFakes::DecoderConfig());
    });
    QTemporaryDir dir;
    writeFrames(QDir(dir.path()), range(0, 29));
    std::unique_ptr<Media::Reader> reader = Media::Reader::create(specOf(dir.path()));
    auto *general = dynamic_cast<Media::GeneralReader *>(reader.get());
    QVERIFY(general);
    QVERIFY(general->initialize());
    QCOMPARE(general->frameCount(), 30);
    QVERIFY(general->seek(25));
    const Media::Frame frame = general->getFrame();
    // The decoded picture and the packet delivered with it must both belong to frame 25; a decoder
    // and a stream out of step after the seek would show up here.
    QCOMPARE(ReaderFakes::frameOfPicture(frame.picture()), 25);
    QCOMPARE(ReaderFakes::frameOfPacket(frame.data().section()), 25);
    Media::DecoderChoice::registerMaker(19, Media::DecoderChoice::Maker());
}

QTEST_GUILESS_MAIN(TestRawContainer)
#include "tst_rawcontainer.moc"
