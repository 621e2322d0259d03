#include "../readerluma.h"
#include "media/reader/codec/codecdecoders.h"
#include "media/reader/codec/codecvideodecoder.h"
#include "media/reader/codec/hevcdecoder.h"
#include "media/reader/generalreader.h"
#include "media/reader/mov/movcontainer.h"
#include "media/reader/mov/movvideostream.h"
#include "support/mediafixtures.h"
#include "support/messagelog.h"
#include "support/testsupport.h"
#include "util/filetype.h"
#include "util/settings.h"
#include "util/stoprequest.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {

struct Clip
{
    QString name;
    int frames = 0;
    QStringList options;
    QString pixelFormat = "yuv420p";
};

// Small pictures keep the encoders and the decoding quick; the lengths are
// what the faults need: a whole default x264/x265 group of pictures (250)
// and then some, and short clips whose last pictures come out of the
// decoder only when it is drained.
const QList<Clip> &clips()
{
    static const QList<Clip> list{
        {"gop250.mp4", 300, {"-c:v", "libx264", "-preset", "ultrafast", "-bf", "2", "-sc_threshold", "0"}},
        {"gop250-hevc.mov", 270,
         {"-c:v", "libx265", "-preset", "ultrafast", "-tag:v", "hvc1", "-x265-params", "log-level=none:scenecut=0"}},
        {"hevc-bframes.mov", 48, {"-c:v", "libx265", "-tag:v", "hvc1", "-x265-params", "log-level=none"}},
        {"h264-bframes.mov", 48, {"-c:v", "libx264", "-bf", "3", "-g", "12"}},
        // Fewer pictures than a decoder on a large machine reads before its
        // first comes out.
        {"hevc-short.mov", 5, {"-c:v", "libx265", "-tag:v", "hvc1", "-x265-params", "log-level=none:keyint=1"}},
        {"hevc-short-10bit.mov", 5, {"-c:v", "libx265", "-tag:v", "hvc1", "-x265-params", "log-level=none:keyint=1"},
         "yuv420p10le"},
        // x265 as it writes by default: open groups of 250 pictures whose
        // clean random-access pictures come after leading pictures that a
        // decoder starting there skips; long enough for seeks past 300.
        {"x265-default.mov", 600, {"-c:v", "libx265", "-preset", "veryfast", "-x265-params", "log-level=none"}},
        {"x265-default-10bit.mov", 600,
         {"-c:v", "libx265", "-preset", "veryfast", "-x265-params", "log-level=none"}, "yuv420p10le"},
        // Open groups of 50 pictures as broadcast encoders write them: every
        // key frame but the first has leading pictures that refer to the
        // group before; the only clean start is the first picture.
        {"x264-open-gop.mov", 600, {"-c:v", "libx264", "-preset", "veryfast", "-x264-params", "open-gop=1:keyint=50:min-keyint=50:scenecut=0:bframes=3"}},
        {"x264-open-gop.mp4", 600, {"-c:v", "libx264", "-preset", "veryfast", "-x264-params", "open-gop=1:keyint=50:min-keyint=50:scenecut=0:bframes=3"}},
        // Groups longer than 300 frames, as screen recordings and cameras
        // that write one key frame write them: one group of the whole clip,
        // and x265's open groups of 500 (the second key frame's leading
        // pictures refer to the first group).
        {"x264-one-group.mp4", 600,
         {"-c:v", "libx264", "-preset", "ultrafast", "-bf", "2", "-x264-params", "keyint=1000:scenecut=0"}},
        {"x265-long-group.mov", 600,
         {"-c:v", "libx265", "-preset", "ultrafast", "-tag:v", "hvc1", "-x265-params",
          "log-level=none:keyint=500:min-keyint=500:scenecut=0"}},
    };
    return list;
}

bool isTenBit(const Clip &clip)
{
    return clip.pixelFormat.contains("p10");
}

//! The display number of each of the file's pictures in decode order, and
//! which are key frames, as ffprobe lists the packets.
struct PacketOrder
{
    QList<int> shown;
    QList<bool> key;
};

PacketOrder packetOrder(const QString &path)
{
    QByteArray out;
    PacketOrder order;
    TestSupport::runProgram("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pts,flags",
                                        "-of", "csv=p=0", path},
                            &out);
    QList<qint64> pts;
    for (const QByteArray &line : out.split('\n')) {
        const QList<QByteArray> fields = line.trimmed().split(',');
        if (fields.size() < 2)
            continue;
        pts << fields.at(0).toLongLong();
        order.key << fields.at(1).startsWith('K');
    }
    QList<qint64> sorted = pts;
    std::sort(sorted.begin(), sorted.end());
    for (const qint64 p : pts)
        order.shown << int(sorted.indexOf(p));
    return order;
}

//! The last key frame in decode order shown at or before the frame: the
//! pictures stored after a key frame and shown before it are leading
//! pictures a decoder starting there drops. -1 for none.
int nearestStart(const PacketOrder &order, int frame)
{
    int nearest = -1;
    for (int i = 0; i < order.shown.size(); ++i) {
        if (order.key.at(i) && order.shown.at(i) <= frame)
            nearest = i;
    }
    return nearest;
}

//! Empty when the reader's frames, read in order, are ffmpeg's; else the first that is not.
QString framesInOrderFailure(Media::Reader &reader, const QList<QByteArray> &theirs)
{
    if (reader.pictureStream()->frameCount() != theirs.size())
        return QString("%1 frames, ffmpeg %2").arg(reader.pictureStream()->frameCount()).arg(theirs.size());
    for (int frame = 0; frame < theirs.size(); ++frame) {
        const QByteArray ours = ReaderLuma::lumaOf(reader.pictureStream()->getPicture());
        if (ours != theirs.at(frame))
            return QString("frame %1 in order is ffmpeg's frame %2").arg(frame).arg(ReaderLuma::indexOf(theirs, ours));
    }
    return QString();
}

} // namespace

class TestMovSeek : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void frameAfterSeekIsFrameInOrder_data();
    void frameAfterSeekIsFrameInOrder();
    void everyFrameAfterASeekLeavingOutUnreferencedPictures_data();
    void everyFrameAfterASeekLeavingOutUnreferencedPictures();
    void seekStartsAtTheNearestRandomAccessPicture_data();
    void seekStartsAtTheNearestRandomAccessPicture();
    void openGroupSeekDecodesFromTheNearestKeyFrame_data();
    void openGroupSeekDecodesFromTheNearestKeyFrame();
    void hevcOpensWhateverItsDecodingThreads_data();
    void hevcOpensWhateverItsDecodingThreads();
    void aSeekIntoALongGroupGivesUpWhenStopped();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
    QHash<QString, QList<QByteArray>> m_theirs;
};

void TestMovSeek::initTestCase()
{
    KELM_REQUIRE_PROGRAMS({"ffmpeg", "ffprobe"});
    QVERIFY(m_dir.isValid());
    Media::registerCodecDecoders();
    Media::registerMovContainer();
    for (const Clip &clip : clips()) {
        QByteArray err;
        const QStringList args = QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                                             "testsrc2=size=128x96:rate=25", "-frames:v", QString::number(clip.frames),
                                             "-pix_fmt", clip.pixelFormat}
                                 + clip.options + QStringList{path(clip.name)};
        QVERIFY2(TestSupport::MediaFixtures::run(args, nullptr, &err) == 0, err.constData());
        const QList<QByteArray> theirs = ReaderLuma::ffmpegLuma(path(clip.name), 128, 96, isTenBit(clip));
        m_theirs.insert(clip.name, isTenBit(clip) ? ReaderLuma::keptToV210(theirs) : theirs);
        QCOMPARE(m_theirs.value(clip.name).size(), clip.frames);
    }
}

void TestMovSeek::frameAfterSeekIsFrameInOrder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("targets");
    // The group start at or after frame 200 (its key frame's place in
    // decode order; x265 shows one leading picture before it), -1: none.
    QTest::addColumn<int>("groupAfter200");

    // Far into a group of pictures, in the next one, and the last frame.
    QTest::newRow("H.264, 250-frame groups") << "gop250.mp4" << QList<int>{200, 249, 262, 299, 1, 150} << 250;
    QTest::newRow("HEVC, 250-frame groups") << "gop250-hevc.mov" << QList<int>{200, 249, 262, 269, 1} << 249;
    QTest::newRow("HEVC with B-frames, last frame") << "hevc-bframes.mov" << QList<int>{47, 46, 0, 47, 30} << -1;
    QTest::newRow("H.264 with B-frames, last frame") << "h264-bframes.mov" << QList<int>{47, 46, 0, 47, 13} << -1;
    // Past 300 frames, far from the first group's clean start; the leading
    // pictures of the second and third key frames (stored after them, shown
    // before them); the last frames; back inside the first group.
    const QList<int> openGop{301, 450, 599, 598, 597, 246, 247, 248, 249, 250, 251, 280, 496, 497, 498, 499,
                             500, 501, 520, 3, 299, 0, 599};
    QTest::newRow("HEVC, x265 default open groups") << "x265-default.mov" << openGop << -1;
    QTest::newRow("HEVC 10-bit, x265 default open groups") << "x265-default-10bit.mov" << openGop << -1;
    // The key frames' leading pictures, the frames after them, the last.
    const QList<int> x264Open{301, 450, 599, 598, 48, 49, 50, 51, 52, 53, 97, 98, 99, 100, 101, 102, 103,
                              280, 3, 0, 599, 553, 552, 551, 550};
    QTest::newRow("H.264, x264 open groups, MOV") << "x264-open-gop.mov" << x264Open << -1;
    QTest::newRow("H.264, x264 open groups, MP4") << "x264-open-gop.mp4" << x264Open << -1;
    // Past 300 frames of one group, its last frame, back to its start; the
    // leading pictures of a key frame 500 frames after the one before.
    const QList<int> longGroup{301, 599, 450, 498, 499, 500, 501, 520, 302, 1, 0, 599};
    QTest::newRow("H.264, one group of 600") << "x264-one-group.mp4" << longGroup << 600;
    QTest::newRow("HEVC, groups of 500") << "x265-long-group.mov" << longGroup << -1;
}

void TestMovSeek::frameAfterSeekIsFrameInOrder()
{
    QFETCH(QString, name);
    QFETCH(QList<int>, targets);
    QFETCH(int, groupAfter200);
    const QList<QByteArray> &theirs = m_theirs[name];

    std::unique_ptr<Media::Reader> inOrder = ReaderLuma::open(path(name), Util::FileType::mov());
    QVERIFY(inOrder);
    const QString inOrderFailure = framesInOrderFailure(*inOrder, theirs);
    QVERIFY2(inOrderFailure.isEmpty(), qPrintable(inOrderFailure));

    std::unique_ptr<Media::Reader> seeking = ReaderLuma::open(path(name), Util::FileType::mov());
    QVERIFY(seeking);
    // No frame that is not a random-access point passes for a group start,
    // however far the next one lies.
    if (groupAfter200 >= 0)
        QCOMPARE(seeking->pictureStream()->gopStartAtOrAfter(200), groupAfter200);
    // Whole frames, with their encoded pictures, as the player reads them.
    std::unique_ptr<Media::Reader> player = ReaderLuma::open(path(name), Util::FileType::mov(), true);
    QVERIFY(player);
    for (int frame : targets) {
        const QByteArray ours = ReaderLuma::frameLumaAfterSeek(*player, frame);
        QVERIFY2(ours == theirs.at(frame), qPrintable(QString("whole frame %1 after a seek is ffmpeg's frame %2 (%3 bytes)")
                                                          .arg(frame)
                                                          .arg(ReaderLuma::indexOf(theirs, ours))
                                                          .arg(ours.size())));
    }
    // The pictures decoded on the way to the frame are not copied out of
    // the decoder: only the frame's own, and the next where the decoder
    // gives both at once (or the first picture after opening sets its
    // output up).
    auto *general = dynamic_cast<Media::GeneralReader *>(seeking.get());
    QVERIFY(general);
    auto written = [general]() -> qint64 {
        if (auto *codec = dynamic_cast<Media::CodecVideoDecoder *>(general->decoder()))
            return codec->picturesWritten();
        if (auto *hevc = dynamic_cast<Media::HevcDecoder *>(general->decoder()))
            return hevc->picturesWritten();
        return -1;
    };
    QVERIFY(written() >= 0);
    for (int frame : targets) {
        const qint64 before = written();
        const QByteArray ours = ReaderLuma::lumaAfterSeek(*seeking, frame);
        QVERIFY2(ours == theirs.at(frame), qPrintable(QString("frame %1 after a seek is ffmpeg's frame %2 (%3 bytes)")
                                                          .arg(frame)
                                                          .arg(ReaderLuma::indexOf(theirs, ours))
                                                          .arg(ours.size())));
        QVERIFY2(written() - before <= 2, qPrintable(QString("a seek to frame %1 from %2 copied out %3 pictures")
                                                        .arg(frame)
                                                        .arg(general->gopStartToDecode(frame))
                                                        .arg(written() - before)));
    }
}

void TestMovSeek::everyFrameAfterASeekLeavingOutUnreferencedPictures_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QList<int>>("extra");
    QTest::newRow("H.264 with B-frames") << "h264-bframes.mov" << QList<int>{11, 23, 5, 30, 29, 47};
    QTest::newRow("HEVC with B-frames") << "hevc-bframes.mov" << QList<int>{11, 23, 5, 30, 29, 47};
    // Leading pictures of open groups, the frames around them and far ones.
    QTest::newRow("HEVC, x265 default open groups")
        << "x265-default.mov" << QList<int>{301, 450, 246, 247, 248, 249, 250, 251, 280, 496, 497, 500, 599, 3};
    QTest::newRow("H.264, one group of 600") << "x264-one-group.mp4" << QList<int>{301, 450, 599, 598, 350, 3};
    QTest::newRow("HEVC, groups of 500") << "x265-long-group.mov" << QList<int>{301, 499, 500, 599, 498, 3};
}

void TestMovSeek::everyFrameAfterASeekLeavingOutUnreferencedPictures()
{
    // Pictures that nothing refers to and that are shown before the frame
    // sought are not decoded on the way to it (as mpv drops them on its
    // exact seeks): every frame is still ffmpeg's, seeking backwards frame
    // by frame (in the short clips) and across groups.
    QFETCH(QString, name);
    QFETCH(QList<int>, extra);
    const QList<QByteArray> &theirs = m_theirs[name];
    std::unique_ptr<Media::Reader> seeking = ReaderLuma::open(path(name), Util::FileType::mov());
    QVERIFY(seeking);
    QList<int> targets;
    for (int frame = int(theirs.size()) - 1; frame >= 0 && theirs.size() <= 48; --frame)
        targets << frame;
    targets << extra;
    const QString failure = ReaderLuma::seeksLeavingOutUnreferencedPictures(*seeking, theirs, targets);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestMovSeek::seekStartsAtTheNearestRandomAccessPicture_data()
{
    QTest::addColumn<QString>("name");
    // The key frames the file holds at least: the groups the row is about.
    QTest::addColumn<int>("keyFrames");
    QTest::newRow("x265 default") << "x265-default.mov" << 3;
    QTest::newRow("x265 default, 10-bit") << "x265-default-10bit.mov" << 3;
    QTest::newRow("x264 open groups, MOV") << "x264-open-gop.mov" << 3;
    QTest::newRow("x264 open groups, MP4") << "x264-open-gop.mp4" << 3;
    QTest::newRow("x264 one group of 600") << "x264-one-group.mp4" << 1;
    QTest::newRow("x265 groups of 500") << "x265-long-group.mov" << 2;
}

void TestMovSeek::seekStartsAtTheNearestRandomAccessPicture()
{
    QFETCH(QString, name);
    QFETCH(int, keyFrames);
    const PacketOrder order = packetOrder(path(name));
    QCOMPARE(order.shown.size(), 600);
    QVERIFY2(order.key.count(true) >= keyFrames, "the file has the groups the test is about");
    std::unique_ptr<Media::Reader> reader = ReaderLuma::open(path(name), Util::FileType::mov());
    QVERIFY(reader);
    // Every picture x265 stores after a key frame but shows before it is a
    // leading picture a decoder starting there skips: the nearest start of
    // a frame is the last key frame in decode order shown at or before it.
    for (int frame = 0; frame < 600; ++frame) {
        QCOMPARE(reader->pictureStream()->gopStartToDecode(frame), nearestStart(order, frame));
    }
}

void TestMovSeek::openGroupSeekDecodesFromTheNearestKeyFrame_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("x264 open groups, MOV") << "x264-open-gop.mov";
    QTest::newRow("x264 open groups, MP4") << "x264-open-gop.mp4";
    // One group: every frame is decoded from the clip's only key frame, and
    // no picture more.
    QTest::newRow("x264 one group of 600") << "x264-one-group.mp4";
}

void TestMovSeek::openGroupSeekDecodesFromTheNearestKeyFrame()
{
    // A seek decodes the pictures from the nearest key frame it is exact
    // from to the frame, the reordered ones after it and those the
    // decoder's frame threads hold (libavcodec starts at most 16 of its own
    // accord): never an earlier group (the one clean key frame of the open
    // groups is the first picture, up to 599 frames back; the one group of
    // 600 starts there too).
    QFETCH(QString, name);
    const QList<QByteArray> &theirs = m_theirs[name];
    const PacketOrder order = packetOrder(path(name));
    QCOMPARE(order.shown.size(), theirs.size());
    std::unique_ptr<Media::Reader> reader = ReaderLuma::open(path(name), Util::FileType::mov());
    QVERIFY(reader);
    auto *general = dynamic_cast<Media::GeneralReader *>(reader.get());
    QVERIFY(general);
    for (const int frame : {101, 140, 199, 250, 251, 280, 299, 301, 450, 599, 47, 51, 60, 99, 550, 553, 3, 0}) {
        const int nearest = nearestStart(order, frame);
        const qint64 before = general->packetsDecoded();
        const QByteArray ours = ReaderLuma::lumaAfterSeek(*reader, frame);
        QVERIFY2(ours == theirs.at(frame), qPrintable(QString("frame %1 after a seek is ffmpeg's frame %2")
                                                          .arg(frame)
                                                          .arg(ReaderLuma::indexOf(theirs, ours))));
        const qint64 decoded = general->packetsDecoded() - before;
        const int bound = frame - nearest + 1 + Media::MovVideoStream::MaxReorderedFrames + 16;
        QVERIFY2(decoded <= bound, qPrintable(QString("a seek to frame %1 decoded %2 pictures, from frame %3; "
                                                      "the key frame %4 is at most %5 away")
                                                  .arg(frame)
                                                  .arg(decoded)
                                                  .arg(general->gopStartToDecode(frame))
                                                  .arg(nearest)
                                                  .arg(bound)));
    }
}

void TestMovSeek::hevcOpensWhateverItsDecodingThreads_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("threads");
    // libavcodec's frame threads follow the machine's cores by default:
    // each holds a picture back, so the first comes out only after as many
    // were read as there are threads.
    for (const int threads : {1, 16, 64}) {
        QTest::addRow("5 pictures, %d threads", threads) << "hevc-short.mov" << threads;
        QTest::addRow("5 pictures of 10 bits, %d threads", threads) << "hevc-short-10bit.mov" << threads;
        QTest::addRow("B-frames, %d threads", threads) << "hevc-bframes.mov" << threads;
    }
}

void TestMovSeek::hevcOpensWhateverItsDecodingThreads()
{
    QFETCH(QString, name);
    QFETCH(int, threads);
    const Settings::Key key(Settings::Key("hevc"), Settings::Key("cpu-num"));
    Settings::instance()->setValue(key, threads, Settings::SessionStore);
    const auto restore = qScopeGuard([&] { Settings::instance()->setValue(key, 0, Settings::SessionStore); });
    const QList<QByteArray> &theirs = m_theirs[name];
    std::unique_ptr<Media::Reader> reader = ReaderLuma::open(path(name), Util::FileType::mov());
    QVERIFY(reader);
    const QString failure = framesInOrderFailure(*reader, theirs);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
}

void TestMovSeek::aSeekIntoALongGroupGivesUpWhenStopped()
{
    // A player that swaps or closes the clip raises its reader's flag: the
    // 600 pictures a seek to the last frame decodes from the group's key
    // frame are given up at once, and the next seek is exact again.
    const QString name = "x264-one-group.mp4";
    std::unique_ptr<Media::Reader> reader = ReaderLuma::open(path(name), Util::FileType::mov());
    QVERIFY(reader);
    auto *general = dynamic_cast<Media::GeneralReader *>(reader.get());
    QVERIFY(general);
    QCOMPARE(general->gopStartToDecode(599), 0);
    std::atomic<bool> stop{true};
    {
        const Util::StopScope scope(&stop);
        TestSupport::MessageLog log;
        const qint64 before = general->packetsDecoded();
        QVERIFY(reader->pictureStream()->seek(599));
        QVERIFY(reader->pictureStream()->getPicture().isNull());
        QVERIFY2(general->packetsDecoded() - before <= 1,
                 qPrintable(QString("%1 pictures decoded").arg(general->packetsDecoded() - before)));
        QVERIFY(log.contains(QtWarningMsg, "reading given up"));
    }
    const QByteArray ours = ReaderLuma::lumaAfterSeek(*reader, 598);
    QVERIFY2(ours == m_theirs[name].at(598),
             qPrintable(QString("frame 598 is ffmpeg's frame %1").arg(ReaderLuma::indexOf(m_theirs[name], ours))));
}

QTEST_GUILESS_MAIN(TestMovSeek)
#include "tst_movseek.moc"
