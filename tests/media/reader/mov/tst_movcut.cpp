#include "../readerluma.h"
#include "media/frame.h"
#include "media/reader/codec/codecdecoders.h"
#include "media/reader/generalreader.h"
#include "media/reader/mov/movcontainer.h"
#include "support/mediafixtures.h"
#include "support/testsupport.h"
#include "util/filetype.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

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
    QString cutAt;
    //! Options of the cut's own run.
    QStringList cutOptions;
    //! Options of the cut's output.
    QStringList cutOutput;
};

const QStringList x264{"-c:v", "libx264", "-preset", "ultrafast"};
const QStringList x265{"-c:v", "libx265", "-preset", "ultrafast", "-tag:v", "hvc1"};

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
        {"h264-cut-negative-cts.mp4", x264 + QStringList{"-g", "25", "-bf", "3"}, false, 50, "0.52", {},
         {"-movflags", "+negative_cts_offsets"}},
        // Sound that starts 200 ms after the picture: an empty edit first.
        {"delayed-sound.mov", x264 + QStringList{"-g", "25"}, true, 50, QString(), {}},
    };
    return list;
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

//! The sound of frame k as ffmpeg plays it; silence past its end.
QByteArray soundOfFrame(const QByteArray &sound, int frame)
{
    return sound.mid(frame * BytesPerFrame, BytesPerFrame).leftJustified(BytesPerFrame, '\0');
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

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }
    static void addClipRows();
    std::unique_ptr<Media::Reader> openClip(const QString &name);
    //! Empty when the frame read is ffmpeg's picture and sound of that frame.
    QString frameFailure(const QString &name, int frame, const Media::Frame &read) const;
    QTemporaryDir m_dir;
    QHash<QString, QList<QByteArray>> m_pictures;
    QHash<QString, QByteArray> m_sound;
};

void TestMovCut::initTestCase()
{
    KELM_REQUIRE_PROGRAMS({"ffmpeg"});
    QVERIFY(m_dir.isValid());
    Media::registerCodecDecoders();
    Media::registerMovContainer();
    for (const Clip &clip : clips()) {
        const QString source = clip.cutAt.isEmpty() ? path(clip.name) : path("source-" + clip.name);
        QStringList args{"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                         QString("testsrc2=size=%1x%2:rate=25").arg(Width).arg(Height)};
        if (clip.sound) {
            if (clip.cutAt.isEmpty())
                args << "-itsoffset" << "0.2";
            args << "-f" << "lavfi" << "-i" << "sine=frequency=440:sample_rate=48000";
        }
        args << "-map" << "0:v";
        if (clip.sound)
            args << "-map" << "1:a" << "-c:a" << "pcm_s16le";
        args << "-t" << QString::number(clip.frames / 25.0) << "-pix_fmt" << "yuv420p" << clip.video << source;
        QByteArray err;
        QVERIFY2(TestSupport::MediaFixtures::run(args, nullptr, &err) == 0, err.constData());
        if (!clip.cutAt.isEmpty()) {
            const QStringList cut = QStringList{"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-ss",
                                                clip.cutAt}
                                    + clip.cutOptions + QStringList{"-i", source, "-c", "copy"} + clip.cutOutput
                                    + QStringList{path(clip.name)};
            QVERIFY2(TestSupport::MediaFixtures::run(cut, nullptr, &err) == 0, err.constData());
        }
        m_pictures.insert(clip.name, ReaderLuma::ffmpegLuma(path(clip.name), Width, Height));
        QVERIFY(m_pictures.value(clip.name).size() > 30);
        if (clip.sound) {
            m_sound.insert(clip.name, ffmpegSound(path(clip.name)));
            QVERIFY(m_sound.value(clip.name).size() > 30 * BytesPerFrame);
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
    if (m_sound.contains(name) && read.audio().data().toByteArray() != soundOfFrame(m_sound[name], frame))
        return QString("the sound of frame %1 is not ffmpeg's").arg(frame);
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

QTEST_GUILESS_MAIN(TestMovCut)
#include "tst_movcut.moc"
