#include "../readerluma.h"
#include "media/frame.h"
#include "media/reader/codec/codecaudiodecoders.h"
#include "media/reader/codec/codecdecoders.h"
#include "media/reader/generalreader.h"
#include "media/reader/mov/movcontainer.h"
#include "support/mediafixtures.h"
#include "support/testsupport.h"
#include "util/filetype.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

constexpr int Width = 320;
constexpr int Height = 180;
constexpr int SamplesPerFrame = 1920; // 48 kHz at 25 frames a second
constexpr int BytesPerFrame = 2 * SamplesPerFrame;

struct Clip
{
    QString name;
    QStringList video;
    bool sound = false;
    int frames = 50;
    //! Where the cut starts; none for the clip as encoded.
    QString cutAt{};
    //! Options of the cut's own run.
    QStringList cutOptions{};
    //! How long after the movie's start the picture and the sound start
    //! (empty edits first); none for no delay.
    QString pictureDelay{};
    QString soundDelay{};
    QStringList soundCodec{"-c:a", "pcm_s16le"};
    //! Options of the cut's output.
    QStringList cutOutput{};
    QString rate = "25";
    QString pixelFormat = "yuv420p";
    //! Where a second copy cut of the cut starts; none for one cut.
    QString recutAt{};
};

const QStringList x264{"-c:v", "libx264", "-preset", "ultrafast"};
const QStringList x265{"-c:v", "libx265", "-preset", "ultrafast", "-tag:v", "hvc1"};
const QStringList aac{"-c:a", "aac"};
const QStringList pcm{"-c:a", "pcm_s16le"};
// Pictures of uneven durations, as a copy of clips of two rates laid end
// to end gives them: a second at 25 frames a second, then 30 a second.
const QStringList twoRates{"-vf", "settb=1/600,setpts='if(lt(N,25),N*24,600+(N-25)*20)'", "-fps_mode", "passthrough",
                           "-enc_time_base", "1/600", "-video_track_timescale", "600"};
// Durations that change from picture to picture, as a phone's recording's do.
const QStringList unevenRates{"-vf", "settb=1/600,setpts='N*20+mod(N,3)*8'", "-fps_mode", "passthrough",
                              "-enc_time_base", "1/600", "-video_track_timescale", "600"};

//! The clip cut again, by a copy cut of the cut file.
Clip recut(Clip clip, const QString &at)
{
    clip.recutAt = at;
    return clip;
}

// A copy cut after a group's key frame keeps the group's pictures before
// the cut (an edit starts the track there); with one group of pictures the
// clip's only key frame lies before the edit.
const QList<Clip> &clips()
{
    static const QList<Clip> list{
        {"h264-cut.mov", x264 + QStringList{"-g", "25"}, true, 50, "0.52"},
        {"h264-cut.mp4", x264 + QStringList{"-g", "25"}, false, 50, "0.52"},
        {"h264-one-group.mov", x264, true, 50, "0.52"},
        // An edit that ends before the stored pictures do.
        {"h264-cut-short.mov", x264 + QStringList{"-g", "25", "-bf", "3"}, true, 100, "0.52", {"-t", "1.3"}},
        {"h264-one-group.mp4", x264, false, 50, "0.52"},
        {"hevc-cut.mov", x265 + QStringList{"-x265-params", "log-level=none:keyint=25"}, true, 50, "0.52"},
        {"hevc-cut.mp4", x265 + QStringList{"-x265-params", "log-level=none:keyint=25"}, false, 50, "0.52"},
        {"hevc-one-group.mov", x265 + QStringList{"-x265-params", "log-level=none"}, true, 50, "0.52"},
        {"hevc-one-group.mp4", x265 + QStringList{"-x265-params", "log-level=none"}, false, 50, "0.52"},
        // An edit that starts on a B-frame of groups with three of them.
        {"h264-cut-on-b.mov", x264 + QStringList{"-g", "25", "-bf", "3"}, true, 50, "0.6"},
        // Negative composition offsets (ctts version 1) under the edit.
        {"h264-cut-negative-cts.mp4", x264 + QStringList{"-g", "25", "-bf", "3"}, false, 50, "0.52", {}, QString(),
         QString(), pcm, {"-movflags", "+negative_cts_offsets"}},
        // Sound that starts 200 ms after the picture: an empty edit first.
        {"delayed-sound.mov", x264 + QStringList{"-g", "25"}, true, 50, QString(), {}, QString(), "0.2"},
        {"aac.mp4", x264 + QStringList{"-g", "25"}, true, 50, QString(), {}, QString(), QString(), aac},
        {"delayed-aac.mov", x264 + QStringList{"-g", "25"}, true, 50, QString(), {}, QString(), "0.2", aac},
        {"delayed-aac.mp4", x264 + QStringList{"-g", "25"}, true, 50, QString(), {}, QString(), "0.2", aac},
        // A picture that starts 200 ms after the sound: the sound before the
        // first picture comes before the clip's first frame.
        {"delayed-picture.mov", x264 + QStringList{"-g", "25"}, true, 50, QString(), {}, "0.2", QString(), pcm},
        {"delayed-picture-aac.mp4", x264 + QStringList{"-g", "25"}, true, 50, QString(), {}, "0.2", QString(), aac},
        // Both delayed, the sound more or less than the picture.
        {"delayed-both.mov", x264 + QStringList{"-g", "25"}, true, 50, QString(), {}, "0.2", "0.5", pcm},
        {"delayed-both-aac.mp4", x264 + QStringList{"-g", "25"}, true, 50, QString(), {}, "0.2", "0.5", aac},
        {"delayed-both-picture-later.mov", x264 + QStringList{"-g", "25"}, true, 50, QString(), {}, "0.44", "0.12",
         aac},
        // More pictures kept before the cut than a walk back of 300 frames
        // reaches: one group of 1000 cut 14 s in, 350 frames past its key frame.
        {"h264-long-preroll.mov", x264 + QStringList{"-x264-params", "keyint=1000:scenecut=0"}, true, 400, "14"},
        {"h264-long-preroll.mp4", x264 + QStringList{"-x264-params", "keyint=1000:scenecut=0"}, false, 400, "14"},
        {"hevc-long-preroll.mov", x265 + QStringList{"-x265-params", "log-level=none:keyint=1000:scenecut=0"}, true,
         400, "14"},
        // Guard: an edit that starts on a B-frame of a B-pyramid and ends
        // before the stored pictures do.
        {"h264-pyramid-cut-on-b.mov", x264 + QStringList{"-g", "25", "-bf", "3", "-x264-params", "b-pyramid=normal"},
         true, 75, "0.68", {"-t", "1.56"}},
        // Open groups: a seek into the second group starts at its clean
        // random-access picture, whose leading pictures the decoder drops
        // with none of the sound of the frames they would have been.
        {"hevc-open-group-cut.mov", x265 + QStringList{"-x265-params", "log-level=none:keyint=25:open-gop=1:bframes=4"},
         true, 75, "1.08"},
        // Guards: the index before the media; fragments with no edit list.
        {"h264-negative-cts-faststart.mp4", x264 + QStringList{"-g", "25", "-bf", "3"}, false, 50, "0.52", {},
         QString(), QString(), pcm, {"-movflags", "+negative_cts_offsets+faststart"}},
        {"h264-cut-fragmented.mp4", x264 + QStringList{"-g", "25", "-bf", "3"}, false, 50, "0.52", {}, QString(),
         QString(), pcm, {"-movflags", "frag_keyframe+empty_moov"}},
        // Cuts between two pictures' times: the picture shown before the
        // edit's start is left out, the sound runs from the edit's start.
        {"h264-30000-1001-cut.mov", x264 + QStringList{"-g", "30", "-bf", "3"}, false, 60, "0.5", {}, QString(),
         QString(), pcm, {}, "30000/1001"},
        {"h264-24000-1001-cut.mp4", x264 + QStringList{"-g", "24", "-bf", "3"}, false, 48, "0.7", {}, QString(),
         QString(), pcm, {}, "24000/1001"},
        {"h264-cut-between-frames.mov", x264 + QStringList{"-g", "25", "-bf", "3"}, true, 50, "0.53"},
        {"hevc-cut-between-frames.mov", x265 + QStringList{"-x265-params", "log-level=none:keyint=25"}, true, 50, "0.53"},
        {"h264-cut-between-frames-aac.mp4", x264 + QStringList{"-g", "25"}, true, 50, "0.53", {}, QString(), QString(),
         aac},
        // Guards: 10-bit 4:2:2, compressed and 24-bit sound, all cut; a
        // delayed picture cut between two pictures' times.
        {"h264-422-10-cut.mov", x264 + QStringList{"-g", "25", "-bf", "3"}, true, 50, "0.52", {}, QString(), QString(),
         pcm, {}, "25", "yuv422p10le"},
        {"aac-cut.mp4", x264 + QStringList{"-g", "25"}, true, 50, "0.52", {}, QString(), QString(), aac},
        {"pcm24-cut.mov", x264 + QStringList{"-g", "25"}, true, 50, "0.52", {}, QString(), QString(),
         {"-c:a", "pcm_s24le"}},
        {"delayed-picture-cut.mov", x264 + QStringList{"-g", "25", "-bf", "3"}, true, 50, "0.53", {}, "0.2", QString(),
         pcm},
        // Uneven picture durations under the edit: the pictures before the
        // edit's start are decoded and not shown, as in a cut of even ones.
        {"h264-variable-cut.mov", x264 + QStringList{"-g", "25"} + twoRates, false, 50, "0.52"},
        {"h264-variable-cut.mp4", x264 + QStringList{"-g", "25"} + twoRates, false, 50, "0.52"},
        {"h264-variable-cut-on-b.mov", x264 + QStringList{"-g", "25", "-bf", "3"} + twoRates, false, 50, "0.6"},
        {"h264-variable-cut-after-change.mp4", x264 + QStringList{"-g", "25", "-bf", "3"} + twoRates, false, 100,
         "1.22"},
        {"hevc-variable-cut.mov", x265 + QStringList{"-x265-params", "log-level=none:keyint=25"} + twoRates, false, 50,
         "0.52"},
        {"h264-uneven-cut-between-frames.mov", x264 + QStringList{"-g", "25", "-bf", "3"} + unevenRates, false, 60,
         "0.53"},
        {"hevc-uneven-cut-between-frames.mp4",
         x265 + QStringList{"-x265-params", "log-level=none:keyint=25:bframes=4"} + unevenRates, false, 60, "0.53"},
        // Guards: 10-bit and 4:2:2 in MP4, 10-bit HEVC; open groups of
        // H.264 and HEVC cut at a key frame's leading pictures and after
        // them; a cut into the last group; a cut of a cut.
        {"h264-10-cut.mp4", x264 + QStringList{"-g", "25", "-bf", "3"}, true, 50, "0.52", {}, QString(), QString(), aac,
         {}, "25", "yuv420p10le"},
        {"h264-422-cut.mp4", x264 + QStringList{"-g", "25", "-bf", "3"}, false, 50, "0.52", {}, QString(), QString(),
         pcm, {}, "25", "yuv422p"},
        {"hevc-10-cut.mov", x265 + QStringList{"-x265-params", "log-level=none:keyint=25"}, true, 50, "0.52", {},
         QString(), QString(), pcm, {}, "25", "yuv420p10le"},
        {"h264-open-group-cut.mov", x264 + QStringList{"-bf", "3", "-x264-params", "keyint=25:open-gop=1"}, true, 75,
         "1.08"},
        {"h264-open-group-cut-on-b.mp4", x264 + QStringList{"-bf", "3", "-x264-params", "keyint=25:open-gop=1"}, false,
         75, "0.96"},
        {"hevc-open-group-cut-early.mp4",
         x265 + QStringList{"-x265-params", "log-level=none:keyint=25:open-gop=1:bframes=4"}, false, 75, "0.52"},
        {"h264-last-group-cut.mov", x264 + QStringList{"-g", "50", "-bf", "3"}, true, 100, "2.6"},
        {"hevc-open-last-group-cut.mov",
         x265 + QStringList{"-x265-params", "log-level=none:keyint=50:open-gop=1:bframes=4"}, true, 100, "2.6"},
        recut({"h264-recut.mov", x264 + QStringList{"-g", "25", "-bf", "3"}, true, 100, "0.53"}, "0.53"),
        recut({"hevc-open-group-recut.mov",
               x265 + QStringList{"-x265-params", "log-level=none:keyint=25:open-gop=1:bframes=4"}, true, 100, "0.52"},
              "0.5"),
    };
    return list;
}

double framesPerSecond(const QString &rate)
{
    const QStringList parts = rate.split('/');
    return parts.size() == 2 ? parts[0].toDouble() / parts[1].toDouble() : rate.toDouble();
}

QByteArray ffmpegSound(const QString &path)
{
    QByteArray out;
    // Sound that starts after the picture is silence until then.
    TestSupport::MediaFixtures::run({"-hide_banner", "-loglevel", "error", "-nostdin", "-i", path, "-map", "0:a:0",
                                     "-af", "aresample=async=1:first_pts=0", "-f", "s16le", "-ac", "1", "-"},
                                    &out);
    return out;
}

//! The bytes of sound ffmpeg plays before the first picture: it starts
//! the clip at its earliest stream.
int soundBeforePicture(const QString &path)
{
    const double picture = TestSupport::MediaFixtures::probe(path, "v", {"start_time"}).value("start_time").toDouble();
    const double sound = TestSupport::MediaFixtures::probe(path, "a", {"start_time"}).value("start_time").toDouble();
    return 2 * int(std::lround(std::max(0.0, picture - sound) * 48000.0));
}

//! The sound of frame k as ffmpeg plays it; silence past its end.
QByteArray soundOfFrame(const QByteArray &sound, int frame)
{
    return sound.mid(frame * BytesPerFrame, BytesPerFrame).leftJustified(BytesPerFrame, '\0');
}

//! Sample i of 16-bit little-endian sound.
int sampleAt(const QByteArray &sound, int i)
{
    return qint16(quint16(uchar(sound[2 * i])) | quint16(uchar(sound[2 * i + 1])) << 8);
}

//! The first sample where the sounds differ by more than the tolerance; -1 for none.
int firstDifference(const QByteArray &ours, const QByteArray &theirs, int tolerance)
{
    if (ours.size() != theirs.size())
        return 0;
    for (int i = 0; 2 * i + 1 < ours.size(); ++i) {
        if (std::abs(sampleAt(ours, i) - sampleAt(theirs, i)) > tolerance)
            return i;
    }
    return -1;
}

} // namespace

class TestMovCut : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cutClipIsFfmpegsFrameByFrame_data();
    void cutClipIsFfmpegsFrameByFrame();
    void cutClipIsFfmpegsAfterSeeks_data();
    void cutClipIsFfmpegsAfterSeeks();
    void soundAfterASeekBackIsFfmpegs_data();
    void soundAfterASeekBackIsFfmpegs();
    void shortCutIsFfmpegs_data();
    void shortCutIsFfmpegs();
    void soundOnlyCutIsFfmpegs_data();
    void soundOnlyCutIsFfmpegs();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    static void addClipRows();
    std::unique_ptr<Media::Reader> openClip(const QString &name);
    //! Empty when the frame read is ffmpeg's picture and sound of that frame.
    QString frameFailure(const QString &name, int frame, const Media::Frame &read) const;
    QTemporaryDir m_dir;
    QHash<QString, QList<QByteArray>> m_pictures;
    QHash<QString, QByteArray> m_sound;
    //! Per clip: how far the samples of a compressed sound may lie from ffmpeg's.
    QHash<QString, int> m_tolerance;
};

void TestMovCut::initTestCase()
{
    KELM_REQUIRE_PROGRAMS({"ffmpeg", "ffprobe"});
    QVERIFY(m_dir.isValid());
    Media::registerCodecDecoders();
    Media::registerCodecAudioDecoders();
    Media::registerMovContainer();
    for (const Clip &clip : clips()) {
        const QString source = clip.cutAt.isEmpty() ? path(clip.name) : path("source-" + clip.name);
        // Each delay applies to the input after it.
        QStringList args{"-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
        if (!clip.pictureDelay.isEmpty())
            args << "-itsoffset" << clip.pictureDelay;
        args << "-f" << "lavfi" << "-i" << QString("testsrc2=size=%1x%2:rate=%3").arg(Width).arg(Height).arg(clip.rate);
        if (clip.sound) {
            if (!clip.soundDelay.isEmpty())
                args << "-itsoffset" << clip.soundDelay;
            args << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=48000";
        }
        args << "-map" << "0:v";
        if (clip.sound)
            args << "-map" << "1:a" << clip.soundCodec;
        // Keeps the picture's delay instead of repeating its first frame.
        if (!clip.pictureDelay.isEmpty())
            args << "-fps_mode" << "passthrough";
        args << "-t" << QString::number(clip.frames / framesPerSecond(clip.rate), 'f', 6) << "-pix_fmt" << clip.pixelFormat << clip.video << source;
        QByteArray err;
        QVERIFY2(TestSupport::MediaFixtures::run(args, nullptr, &err) == 0, err.constData());
        if (!clip.cutAt.isEmpty()) {
            const QStringList cut = QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-ss",
                                                clip.cutAt}
                                    + clip.cutOptions + QStringList{"-i", source, "-c", "copy"} + clip.cutOutput
                                    + QStringList{path(clip.name)};
            QVERIFY2(TestSupport::MediaFixtures::run(cut, nullptr, &err) == 0, err.constData());
        }
        if (!clip.recutAt.isEmpty()) {
            QVERIFY(QFile::rename(path(clip.name), path("first-" + clip.name)));
            const QStringList cut{"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-ss", clip.recutAt,
                                  "-i", path("first-" + clip.name), "-c", "copy", path(clip.name)};
            QVERIFY2(TestSupport::MediaFixtures::run(cut, nullptr, &err) == 0, err.constData());
        }
        const bool tenBits = clip.pixelFormat.contains("p10");
        const QList<QByteArray> pictures = ReaderLuma::ffmpegLuma(path(clip.name), Width, Height, tenBits);
        m_pictures.insert(clip.name, tenBits ? ReaderLuma::keptToV210(pictures) : pictures);
        QVERIFY(m_pictures.value(clip.name).size() > 30);
        if (clip.sound) {
            const QByteArray sound = ffmpegSound(path(clip.name));
            QVERIFY(sound.size() > 30 * BytesPerFrame);
            m_sound.insert(clip.name, sound.mid(soundBeforePicture(path(clip.name))));
            // Compressed sound decoded from a packet before a seek lies a
            // sample or two off ffmpeg's decode from the start, and up to 23
            // in its last packets (as ffmpeg's own decode after -ss does); a
            // shift of one sample moves the tone by about 230.
            m_tolerance.insert(clip.name, clip.soundCodec == pcm ? 0 : 32);
        }
    }
}

void TestMovCut::addClipRows()
{
    QTest::addColumn<QString>("name");
    for (const Clip &clip : clips())
        QTest::newRow(qPrintable(clip.name)) << clip.name;
}

std::unique_ptr<Media::Reader> TestMovCut::openClip(const QString &name)
{
    std::unique_ptr<Media::Reader> reader = ReaderLuma::open(path(name), Util::FileType::mov());
    if (!reader || !dynamic_cast<Media::GeneralReader *>(reader.get()))
        return nullptr;
    return reader;
}

QString TestMovCut::frameFailure(const QString &name, int frame, const Media::Frame &read) const
{
    const QList<QByteArray> &pictures = m_pictures[name];
    const QByteArray ours = ReaderLuma::lumaOf(read.picture());
    if (ours != pictures.value(frame))
        return QString("frame %1 is ffmpeg's frame %2 (%3 bytes)")
            .arg(frame)
            .arg(ReaderLuma::indexOf(pictures, ours))
            .arg(ours.size());
    if (m_sound.contains(name)) {
        const int at = firstDifference(read.audio().data().toByteArray(), soundOfFrame(m_sound[name], frame),
                                       m_tolerance[name]);
        if (at >= 0) {
            // The samples where the sounds part tell a shift from noise.
            const QByteArray sound = read.audio().data().toByteArray();
            const QByteArray expected = soundOfFrame(m_sound[name], frame);
            QStringList around;
            for (int i = at; i < at + 4 && 2 * i + 1 < sound.size(); ++i)
                around << QString("%1/%2").arg(sampleAt(sound, i)).arg(sampleAt(expected, i));
            return QString("the sound of frame %1 is not ffmpeg's from its sample %2 (ours/ffmpeg's: %3)")
                .arg(frame)
                .arg(at)
                .arg(around.join(' '));
        }
    }
    return QString();
}

void TestMovCut::cutClipIsFfmpegsFrameByFrame_data()
{
    addClipRows();
}

void TestMovCut::cutClipIsFfmpegsFrameByFrame()
{
    // From the first frame to the last, every picture is the one ffmpeg
    // shows at that place, with the sound ffmpeg plays with it.
    QFETCH(QString, name);
    const std::unique_ptr<Media::Reader> reader = openClip(name);
    QVERIFY(reader);
    auto *general = static_cast<Media::GeneralReader *>(reader.get());
    const int count = int(m_pictures[name].size());
    QCOMPARE(general->frameCount(), count);
    for (int frame = 0; frame < count; ++frame) {
        const QString failure = frameFailure(name, frame, general->getFrame());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
}

void TestMovCut::cutClipIsFfmpegsAfterSeeks_data()
{
    addClipRows();
}

void TestMovCut::cutClipIsFfmpegsAfterSeeks()
{
    QFETCH(QString, name);
    const std::unique_ptr<Media::Reader> reader = openClip(name);
    QVERIFY(reader);
    auto *general = static_cast<Media::GeneralReader *>(reader.get());
    const int last = int(m_pictures[name].size()) - 1;
    // The last frame, the first, inside the group cut into and past it,
    // backwards and again.
    for (int frame : {last, 0, 5, 11, 12, 13, 1, last - 1, 20, 0, last}) {
        QVERIFY(general->seek(frame));
        const QString failure = frameFailure(name, frame, general->getFrame());
        QVERIFY2(failure.isEmpty(), qPrintable("after a seek: " + failure));
    }
}

void TestMovCut::soundAfterASeekBackIsFfmpegs_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    // Compressed sound that starts after the picture is decoded from its
    // first packet: nothing of the sound played before the seek sounds in it.
    QTest::newRow("delayed-aac.mov") << "delayed-aac.mov" << 20 << 4;
    QTest::newRow("delayed-aac.mp4") << "delayed-aac.mp4" << 20 << 4;
    QTest::newRow("delayed-aac.mov to 0") << "delayed-aac.mov" << 30 << 0;
    QTest::newRow("delayed-both-aac.mp4") << "delayed-both-aac.mp4" << 20 << 7;
    QTest::newRow("delayed-both-picture-later.mov") << "delayed-both-picture-later.mov" << 20 << 0;
    QTest::newRow("delayed-picture-aac.mp4") << "delayed-picture-aac.mp4" << 20 << 0;
    QTest::newRow("aac.mp4") << "aac.mp4" << 20 << 0;
    QTest::newRow("aac-cut.mp4") << "aac-cut.mp4" << 20 << 0;
    QTest::newRow("h264-cut-between-frames-aac.mp4") << "h264-cut-between-frames-aac.mp4" << 20 << 0;
}

void TestMovCut::soundAfterASeekBackIsFfmpegs()
{
    QFETCH(QString, name);
    QFETCH(int, from);
    QFETCH(int, to);
    const std::unique_ptr<Media::Reader> reader = openClip(name);
    QVERIFY(reader);
    auto *general = static_cast<Media::GeneralReader *>(reader.get());
    QVERIFY(general->seek(from));
    for (int frame = from; frame < from + 3; ++frame) {
        const QString failure = frameFailure(name, frame, general->getFrame());
        QVERIFY2(failure.isEmpty(), qPrintable(failure));
    }
    QVERIFY(general->seek(to));
    for (int frame = to; frame < to + 5; ++frame) {
        const QString failure = frameFailure(name, frame, general->getFrame());
        QVERIFY2(failure.isEmpty(),
                 qPrintable(QString("after seeks to %1 and %2: %3").arg(from).arg(to).arg(failure)));
    }
}

void TestMovCut::shortCutIsFfmpegs_data()
{
    // Guards: an edit whose media time lies in the last pictures of the
    // track (the last frame, the last two, between the last two pictures'
    // times), in open and closed groups.
    const QStringList h264 = x264 + QStringList{"-g", "25", "-bf", "3"};
    const QStringList hevc = x265 + QStringList{"-x265-params", "log-level=none:keyint=25:bframes=4"};
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("video");
    QTest::addColumn<QString>("cutAt");
    QTest::addColumn<bool>("sound");
    QTest::newRow("h264 last frame") << "h264-last-frame.mov" << h264 << "1.96" << true;
    QTest::newRow("h264 last two frames") << "h264-last-two.mp4" << h264 << "1.92" << false;
    QTest::newRow("h264 one group, last frame") << "h264-one-group-last.mp4" << x264 << "1.96" << false;
    QTest::newRow("h264 between the last two") << "h264-last-between.mov" << h264 << "1.95" << true;
    QTest::newRow("h264 open groups")
        << "h264-open-last.mov" << (x264 + QStringList{"-bf", "3", "-x264-params", "keyint=25:open-gop=1"})
        << "1.88" << true;
    QTest::newRow("hevc last frame") << "hevc-last-frame.mov" << hevc << "1.96" << true;
    QTest::newRow("hevc open groups")
        << "hevc-open-last.mp4"
        << (x265 + QStringList{"-x265-params", "log-level=none:keyint=25:bframes=4:open-gop=1"}) << "1.92"
        << false;
}

void TestMovCut::shortCutIsFfmpegs()
{
    QFETCH(QString, name);
    QFETCH(QStringList, video);
    QFETCH(QString, cutAt);
    QFETCH(bool, sound);
    QStringList args{
        "-hide_banner", "-loglevel", "error",
        "-nostdin",     "-y",        "-f",
        "lavfi",        "-i",        QString("testsrc2=size=%1x%2:rate=25").arg(Width).arg(Height)};
    if (sound)
        args << "-f"
             << "lavfi"
             << "-i"
             << "sine=frequency=440:sample_rate=48000"
             << "-map"
             << "0:v"
             << "-map"
             << "1:a" << pcm;
    args << "-t"
         << "2"
         << "-pix_fmt"
         << "yuv420p" << video << path("source-" + name);
    QByteArray err;
    QVERIFY2(TestSupport::MediaFixtures::run(args, nullptr, &err) == 0, err.constData());
    const QStringList cut{"-hide_banner",         "-loglevel", "error", "-nostdin", "-y", "-ss", cutAt, "-i",
                          path("source-" + name), "-c",        "copy",  path(name)};
    QVERIFY2(TestSupport::MediaFixtures::run(cut, nullptr, &err) == 0, err.constData());
    const QList<QByteArray> pictures = ReaderLuma::ffmpegLuma(path(name), Width, Height);
    QVERIFY(!pictures.isEmpty());
    const std::unique_ptr<Media::Reader> reader = openClip(name);
    QVERIFY(reader);
    auto *general = static_cast<Media::GeneralReader *>(reader.get());
    QCOMPARE(general->frameCount(), int(pictures.size()));
    for (int frame = 0; frame < pictures.size(); ++frame) {
        const QByteArray ours = ReaderLuma::lumaOf(general->getFrame().picture());
        QVERIFY2(ours == pictures[frame],
                 qPrintable(QString("frame %1 is ffmpeg's frame %2").arg(frame).arg(pictures.indexOf(ours))));
    }
    const int last = int(pictures.size()) - 1;
    for (int frame : {last, 0, last}) {
        QVERIFY(general->seek(frame));
        const QByteArray ours = ReaderLuma::lumaOf(general->getFrame().picture());
        QVERIFY2(ours == pictures[frame], qPrintable(QString("after a seek: frame %1 is ffmpeg's frame %2")
                                                         .arg(frame)
                                                         .arg(pictures.indexOf(ours))));
    }
}

void TestMovCut::soundOnlyCutIsFfmpegs_data()
{
    // Guards: a file of sound alone, cut, plays ffmpeg's samples.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("codec");
    QTest::addColumn<QString>("cutAt");
    QTest::addColumn<int>("tolerance");
    QTest::newRow("pcm mov") << "sound-cut.mov" << pcm << "0.52" << 0;
    QTest::newRow("aac mp4") << "sound-cut.mp4" << aac << "0.52" << 32;
    QTest::newRow("aac mov, off a packet") << "sound-cut-aac.mov" << aac << "1.013" << 32;
}

void TestMovCut::soundOnlyCutIsFfmpegs()
{
    QFETCH(QString, name);
    QFETCH(QStringList, codec);
    QFETCH(QString, cutAt);
    QFETCH(int, tolerance);
    QByteArray err;
    const QStringList make = QStringList{"-hide_banner", "-loglevel", "error",
                                         "-nostdin",     "-y",        "-f",
                                         "lavfi",        "-i",        "sine=frequency=440:sample_rate=48000",
                                         "-t",           "2"} +
                             codec + QStringList{path("source-" + name)};
    QVERIFY2(TestSupport::MediaFixtures::run(make, nullptr, &err) == 0, err.constData());
    const QStringList cut{"-hide_banner",         "-loglevel", "error", "-nostdin", "-y", "-ss", cutAt, "-i",
                          path("source-" + name), "-c",        "copy",  path(name)};
    QVERIFY2(TestSupport::MediaFixtures::run(cut, nullptr, &err) == 0, err.constData());
    const QByteArray theirs = ffmpegSound(path(name));
    QVERIFY(theirs.size() > 20 * BytesPerFrame);
    Media::OpenSpec spec;
    spec.setPrimary(path(name));
    spec.setFileType(Util::FileType::mov());
    const std::unique_ptr<Media::Reader> reader = Media::Reader::create(spec);
    QVERIFY(reader);
    QVERIFY(reader->initialize());
    QVERIFY(reader->useAudioFrameStream());
    Media::FrameStream *stream = reader->frameStream();
    QVERIFY(stream);
    QByteArray ours;
    for (int i = 0; i < 100 && ours.size() < theirs.size(); ++i) {
        const Media::InterleavedAudio audio = stream->getAudio();
        if (audio.sampleCount() == 0)
            break;
        ours += audio.data().toByteArray();
    }
    QVERIFY2(ours.size() >= theirs.size(),
             qPrintable(QString("%1 bytes of %2").arg(ours.size()).arg(theirs.size())));
    // The last packet of compressed sound lies further off (see initTestCase).
    const int compared = int(theirs.size()) - (tolerance > 0 ? 2 * 2048 : 0);
    const int at = firstDifference(ours.left(compared), theirs.left(compared), tolerance);
    QVERIFY2(at < 0, qPrintable(QString("the sound differs from ffmpeg's from its sample %1").arg(at)));
}

QTEST_GUILESS_MAIN(TestMovCut)
#include "tst_movcut.moc"
