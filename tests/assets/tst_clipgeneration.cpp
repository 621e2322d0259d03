/*
 * Makes short picture, sound and wrapped files with ffmpeg, turns them into clips and compares
 * what the clips report with what ffprobe finds. Clip::createClip() leaves the passes to the
 * background generator, so those tests wait until the clip is no longer pending; a clip
 * constructed directly with false is driven by the test through generate(). initTestCase() has to
 * run first, because it registers the containers and decoders and fills the directory the tests
 * read from. The generator is one shared object, so a test that swaps its provider puts the
 * default one back.
 */
#include "assets/assetdatagenerator.h"
#include "assets/assetregister.h"
#include "assets/clip.h"
#include "assets/readerinformationprovider.h"
#include "assetsfixture.h"
#include "support/mediafixtures.h"
#include "support/messagelog.h"
#include "support/testsupport.h"
#include "util/wrappertype.h"

#include "media/reader/codec/codecaudiodecoders.h"
#include "media/reader/codec/codecdecoders.h"
#include "media/reader/ffmpeg/ffmpegformats.h"
#include "media/reader/mov/movcontainer.h"
#include "media/reader/codec/mpeg2container.h"
#include "media/reader/mxf/registermxfcontainers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

using Kelm::Clip;
using Kelm::ClipPtr;
using TestSupport::MessageLog;
namespace Fixtures = TestSupport::MediaFixtures;

namespace {

// What ffprobe finds in a wrapped file: the picture's rate and packet count, the
// sound streams' channels and rate, and the start timecode (the MXF file's, or a
// QuickTime timecode track's; ffprobe writes drop-frame labels with a semicolon).
struct Probed
{
    // Kept as the fraction ffprobe prints, such as 30000/1001, so that the comparison with the
    // clip's rate is exact and involves no rounding.
    QString rate;
    // Stays -1 until a video stream has been seen, which also marks a probe that failed.
    qint64 frames = -1;
    QList<int> channels;
    int sampleRate = 0;
    QString timecode;
    bool dropFrame = false;
};

// Reads the streams of a file in one ffprobe run. If the program fails, the result keeps its
// defaults, and the caller recognises that by a frame count that is not positive.
Probed probeWrapped(const QString &path)
{
    QByteArray out;
    Probed probed;
    if (TestSupport::runProgram("ffprobe", {"-v", "error", "-count_packets", "-of", "json", "-show_entries",
                                            "stream=codec_type,r_frame_rate,nb_read_packets,channels,sample_rate:"
                                            "stream_tags=timecode:format_tags=timecode",
                                            path},
                                &out)
        != 0)
        return probed;
    const QJsonObject all = QJsonDocument::fromJson(out).object();
    // A timecode on the container takes precedence; the stream tags read in the loop below fill it
    // in only while it is still empty.
    probed.timecode = all.value("format").toObject().value("tags").toObject().value("timecode").toString();
    for (const QJsonValue &value : all.value("streams").toArray()) {
        const QJsonObject stream = value.toObject();
        const QString type = stream.value("codec_type").toString();
        // The first video stream supplies the picture's values. Once frames is set, a further
        // video stream no longer changes them.
        if (type == "video" && probed.frames < 0) {
            probed.rate = stream.value("r_frame_rate").toString();
            probed.frames = stream.value("nb_read_packets").toString().toLongLong();
        } else if (type == "audio") {
            // One entry per sound stream, so a file with a stereo and a mono track gives 2, 1. The
            // sample rate is a single value, and the last sound stream sets it.
            probed.channels << stream.value("channels").toInt();
            // ffprobe's JSON holds the sample rate and the packet count as strings but the channel
            // count as a number, hence the detour through toString().
            probed.sampleRate = stream.value("sample_rate").toString().toInt();
        }
        const QString tag = stream.value("tags").toObject().value("timecode").toString();
        if (probed.timecode.isEmpty() && !tag.isEmpty())
            probed.timecode = tag;
    }
    // The semicolon has to be looked for before it is replaced: 00:59:59;28 sets dropFrame and
    // then becomes 00:59:59:28, the form in which it is compared with the clip's label.
    probed.dropFrame = probed.timecode.contains(';');
    probed.timecode.replace(';', ':');
    return probed;
}

// The reading framework's provider, counting what it is asked; `thorough` says
// whether it claims a full pass that learns more than the quick one.
class CountingProvider : public Kelm::ReaderInformationProvider
{
public:
    explicit CountingProvider(bool thorough)
        : m_thorough(thorough)
    {
    }
    // Counts the call and then lets the real reader answer, so the clip under test still gets a
    // true description. The counters are atomic because a provider installed in the generator can
    // be asked from the generator's threads.
    Media::ClipInfo information(const Media::OpenSpec &spec, bool full) override
    {
        (full ? fullCalls : quickCalls).fetchAndAddRelaxed(1);
        return Kelm::ReaderInformationProvider::information(spec, full);
    }
    // Overrides only the claim. The answers come from the same base class either way, so a
    // difference in the number of full calls is due to this flag.
    bool hasThoroughPass() const override { return m_thorough; }
    QAtomicInt quickCalls;
    QAtomicInt fullCalls;

private:
    bool m_thorough;
};

} // namespace

// The test functions run in the order of their declaration, after initTestCase(). They share the
// files in m_dir, so a test that alters a media file works on a copy in a directory of its own.
class TestClipGeneration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void localClipDescribesItsMedia_data();
    void localClipDescribesItsMedia();
    void wrappedClipDescribesItsMedia_data();
    void wrappedClipDescribesItsMedia();
    void settledClipHoldsItsLastPassesAnswer_data();
    void settledClipHoldsItsLastPassesAnswer();
    void mxfAudioPartIsNeverLoaded();
    void fileGoneBeforeItsFirstPass();
    void slowDeviceGetsNoFullPass();
    void withoutProviderTheClipIsNotRunForEver();
    void oneFileGivesOneClip();
    void fullPassOpensTheMediaOnlyToLearnMore_data();
    void fullPassOpensTheMediaOnlyToLearnMore();
    void whatTheReaderLeavesOutStaysWithTheClip_data();
    void whatTheReaderLeavesOutStaysWithTheClip();

private:
    static Media::OpenSpec specOf(const QString &primary, const QStringList &audio = {});
    AssetsFixture m_fixture;
    QTemporaryDir m_dir;
};

// Leaves the other properties of the specification at their defaults; slowDeviceGetsNoFullPass()
// changes the device flag on the result afterwards.
Media::OpenSpec TestClipGeneration::specOf(const QString &primary, const QStringList &audio)
{
    Media::OpenSpec spec;
    spec.setPrimary(primary);
    spec.setAudioFiles(audio);
    return spec;
}

void TestClipGeneration::initTestCase()
{
    QVERIFY(m_fixture.start());
    KELM_REQUIRE_PROGRAMS({"ffmpeg", "ffprobe"});
    // The wrapped formats and their decoders, entered as the program enters them.
    Media::registerCodecDecoders();
    // The picture decoders, sound decoders and containers are entered separately. The wrapped
    // clips below need a matching container as well as a decoder for what it holds.
    Media::registerCodecAudioDecoders();
    Media::registerMxfContainers();
    Media::registerMovContainer();
    Media::registerMpeg2Container();
    Media::registerFfmpegFormats();
    // ffmpeg writes the pictures of a sequence into an existing folder but does not create it.
    for (const char *folder : { "png", "jpeg" })
        QVERIFY(QDir(m_dir.path()).mkpath(folder));
    // Each entry pairs a file name with ffmpeg's options. In h264.mov the sound input is mapped
    // twice and only the first copy is made stereo, so the file has two sound tracks with three
    // channels between them.
    const QStringList made = Fixtures::make(m_dir.path(),
                                            { { "png/f%04d.png", Fixtures::video({ "-f", "image2" }) },
                                              { "jpeg/f%04d.jpg", Fixtures::video({ "-f", "image2" }) },
                                              { "stereo.wav", Fixtures::audio({ "-ac", "2", "-c:a", "pcm_s16le" }) },
                                              { "mono.wav", Fixtures::audio({ "-c:a", "pcm_s24le" }) },
                                              // QuickTime and MXF OP1a, with and without sound and timecode.
                                              { "h264.mov", { "-map", "0:v", "-map", "1:a", "-map", "1:a", "-c:v", "libx264",
                                                              "-g", "5", "-c:a", "pcm_s16le", "-ac:a:0", "2", "-ar", "48000",
                                                              "-timecode", "01:00:00:00" } },
                                              { "prores.mov", Fixtures::video({ "-c:v", "prores_ks", "-r", "30000/1001",
                                                                                "-timecode", "00:59:59;28" }) },
                                              { "dv.mxf", { "-map", "0:v", "-map", "1:a", "-vf", "scale=720:576", "-c:v",
                                                            "dvvideo", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", "-ar",
                                                            "48000", "-timecode", "10:00:00:00", "-f", "mxf" } },
                                              { "mpeg2.mxf", Fixtures::video({ "-vf", "scale=720:576", "-c:v", "mpeg2video",
                                                                                "-pix_fmt", "yuv422p", "-b:v", "10M",
                                                                                "-g", "3", "-bf", "1", "-f", "mxf" }) },
                                              // As cameras write them: 59.94 and 50 fps, labels near the
                                              // hour and midnight.
                                              { "h264-5994.mov", Fixtures::video({ "-c:v", "libx264", "-r", "60000/1001",
                                                                                   "-timecode", "00:59:59;56" }) },
                                              { "h264-50.mp4", Fixtures::video({ "-c:v", "libx264", "-r", "50",
                                                                                 "-timecode", "23:59:59:45" }) },
                                              { "xdcam-1080i5994.mxf",
                                                Fixtures::video({ "-vf", "scale=1920:1080", "-r", "30000/1001", "-c:v",
                                                                  "mpeg2video", "-pix_fmt", "yuv422p", "-b:v", "50M",
                                                                  "-flags", "+ildct+ilme", "-top", "1", "-g", "12",
                                                                  "-timecode", "00:59:59;28", "-f", "mxf" }) },
                                              { "xdcam-720p5994.mxf",
                                                Fixtures::video({ "-vf", "scale=1280:720", "-r", "60000/1001", "-c:v",
                                                                  "mpeg2video", "-pix_fmt", "yuv422p", "-b:v", "50M",
                                                                  "-g", "12", "-timecode", "00:09:59;56", "-f", "mxf" }) } },
                                            0.2);
    // One result for each of the twelve entries; a numbered picture sequence counts once, however
    // many pictures it has.
    QCOMPARE(made.size(), 12);
}

void TestClipGeneration::localClipDescribesItsMedia_data()
{
    // A pattern with %04d serves two purposes: ffprobe gets it as it is and counts the sequence,
    // while the clip gets the path of the first picture.
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("audio");
    QTest::addColumn<QList<int>>("channels"); // running numbers of the audio essences
    // The two channels of one stereo file become two essences, 0 and 1.
    QTest::newRow("png with stereo sound") << "png/f%04d.png" << QStringList{ "stereo.wav" } << QList<int>{ 0, 1 };
    // The numbering runs on across files: the stereo file takes 0 and 1, and the mono file after
    // it takes 2.
    QTest::newRow("jpeg with two sounds") << "jpeg/f%04d.jpg" << QStringList{ "stereo.wav", "mono.wav" }
                                          << QList<int>{ 0, 1, 2 };
    QTest::newRow("png alone") << "png/f%04d.png" << QStringList() << QList<int>();
}

// The clip is given picture 0001 alone. That its length equals the length of the whole sequence
// shows that it found the other pictures by itself.
void TestClipGeneration::localClipDescribesItsMedia()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, audio);
    QFETCH(QList<int>, channels);
    const QString first = m_dir.filePath(QString(pattern).replace("%04d", "0001"));
    QStringList audioPaths;
    for (const QString &name : audio)
        audioPaths.append(m_dir.filePath(name));
    // Returns before the media has been read; the passes follow on the generator's threads, so the
    // values below mean nothing until the wait has ended.
    ClipPtr clip = Clip::createClip(specOf(first, audioPaths));
    QVERIFY(clip);
    QTRY_VERIFY_WITH_TIMEOUT(clip->isValid() && !clip->isGeneratePending(), 10000);
    // The image sequence as ffprobe counts it.
    const auto video = Fixtures::probe(m_dir.filePath(pattern), "v", { "duration_ts" });
    QCOMPARE(clip->period().frameCount(), video.value("duration_ts").toLongLong());
    // A sequence is represented by the path of its first picture, not by the pattern.
    QCOMPARE(clip->localVideoFilePath(), QFileInfo(first).absoluteFilePath());
    QVERIFY(!clip->videoCodecName().isEmpty());
    const QList<Kelm::AudioEssenceData> essences = clip->audioEssences();
    QList<int> numbers;
    for (const Kelm::AudioEssenceData &essence : essences)
        numbers.append(essence.channel());
    QCOMPARE(numbers, channels);
    // The sample rate and the first essence's file are both checked against the first sound file,
    // since the order of the essences follows the order of the files given.
    if (!audio.isEmpty()) {
        const auto sound = Fixtures::probe(audioPaths.first(), "a", { "sample_rate" });
        QCOMPARE(clip->audioSampleRate(), sound.value("sample_rate").toInt());
        QCOMPARE(essences.first().file().fileInfo().absoluteFilePath(), QFileInfo(audioPaths.first()).absoluteFilePath());
    }
    QCOMPARE(clip->id(), -1); // no database knows it
    QVERIFY(clip->clipData().metadata().captured().isValid());
    // The generator lets go of it before the next case asks for the same file.
    QTRY_COMPARE_WITH_TIMEOUT(int(clip->ref.loadAcquire()), 1, 5000);
}

void TestClipGeneration::wrappedClipDescribesItsMedia_data()
{
    // The columns name and wrapper are also used by settledClipHoldsItsLastPassesAnswer(), which
    // takes over these rows; a change here affects both tests.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("wrapper");
    QTest::newRow("QuickTime H.264, stereo and mono sound, timecode") << "h264.mov" << int(Util::WrapperType::Mov);
    // From 00:59:59;28 two labels remain before the hour. The next one is 01:00:00;00, because
    // drop-frame counting skips no labels in minutes divisible by ten.
    QTest::newRow("QuickTime ProRes 29.97 drop-frame timecode") << "prores.mov" << int(Util::WrapperType::Mov);
    QTest::newRow("MXF OP1a DV with sound and timecode") << "dv.mxf" << int(Util::WrapperType::MxfOp1a);
    QTest::newRow("MXF OP1a long-GOP MPEG-2, no sound") << "mpeg2.mxf" << int(Util::WrapperType::MxfOp1a);
    // At this rate a second has 60 labels, so four remain from 00:59:59;56 up to the hour.
    QTest::newRow("QuickTime H.264 59.94 drop-frame") << "h264-5994.mov" << int(Util::WrapperType::Mov);
    // MP4 reports the same wrapper type as QuickTime. From 23:59:59:45 at 50 frames a second five
    // labels are left, 45 to 49, so a longer clip ends on a label that starts again at
    // 00:00:00:00.
    QTest::newRow("MP4 H.264 50p over midnight") << "h264-50.mp4" << int(Util::WrapperType::Mov);
    QTest::newRow("MXF XDCAM HD 1080i59.94") << "xdcam-1080i5994.mxf" << int(Util::WrapperType::MxfOp1a);
    QTest::newRow("MXF XDCAM HD 720p59.94") << "xdcam-720p5994.mxf" << int(Util::WrapperType::MxfOp1a);
}

// A clip made from one wrapped file describes what ffprobe finds in it: frame
// count, rate, one audio essence per channel of every sound track, start timecode.
void TestClipGeneration::wrappedClipDescribesItsMedia()
{
    QFETCH(QString, name);
    QFETCH(int, wrapper);
    const QString path = m_dir.filePath(name);
    const Probed theirs = probeWrapped(path);
    // Without this a failed probe would be compared with the clip and would look like a wrong
    // description.
    QVERIFY2(theirs.frames > 0, qPrintable(name));

    ClipPtr clip = Clip::createClip(QFileInfo(path));
    QVERIFY(clip);
    // Waits for the end of the passes alone. Validity is checked separately, so a clip that was
    // refused fails at once instead of using up the whole time-out.
    QTRY_VERIFY_WITH_TIMEOUT(!clip->isGeneratePending(), 10000);
    QVERIFY(clip->isValid());
    QCOMPARE(clip->period().frameCount(), theirs.frames);
    const Media::FrameRate rate = clip->videoEssenceData().frameRate();
    QCOMPARE(QStringLiteral("%1/%2").arg(rate.numerator()).arg(rate.denominator()), theirs.rate);
    QCOMPARE(clip->wrapperType(), wrapper);
    QCOMPARE(clip->localVideoFilePath(), QFileInfo(path).absoluteFilePath());
    QVERIFY(!clip->videoCodecName().isEmpty());

    // For h264.mov the tracks have 2 and 1 channels, so three essences are expected, numbered 0, 1
    // and 2 without starting again at the second track.
    int channelCount = 0;
    for (int c : theirs.channels)
        channelCount += c;
    const QList<Kelm::AudioEssenceData> essences = clip->audioEssences();
    QCOMPARE(essences.size(), channelCount);
    for (int i = 0; i < essences.size(); ++i) {
        QCOMPARE(essences.at(i).channel(), i);
        // Sound inside the file points at the file itself.
        QCOMPARE(essences.at(i).file().fileInfo().absoluteFilePath(), QFileInfo(path).absoluteFilePath());
    }
    // Without sound there is no rate from ffprobe to compare with; its field still holds the
    // initial 0.
    if (channelCount > 0)
        QCOMPARE(clip->audioSampleRate(), theirs.sampleRate);
    // One file however many essences it holds.
    QCOMPARE(clip->totalFilesize(), QFileInfo(path).size());

    // A file that carries no timecode starts at frame 0. Otherwise the label is compared as text,
    // which also catches a start that was counted at the wrong rate.
    if (theirs.timecode.isEmpty())
        QCOMPARE(clip->startTimecode().frames(), qint64(0));
    else
        QCOMPARE(clip->startTimecode().toString(), theirs.timecode);
    // Only a label tells whether the file counts in drop-frame, so nothing can be said about the
    // flag when there is none.
    if (!theirs.timecode.isEmpty())
        QCOMPARE(rate.isDropFrame(), theirs.dropFrame);
    // The last frame's label, past midnight when the clip runs over it.
    QCOMPARE(clip->endTimecode(), Media::Timecode::fromFrames(clip->startTimecode().frames() + theirs.frames - 1, rate));
    // A count of one means that this function's pointer is the last holder, so the clip is gone
    // when the next row begins.
    QTRY_COMPARE_WITH_TIMEOUT(int(clip->ref.loadAcquire()), 1, 5000);
}

void TestClipGeneration::settledClipHoldsItsLastPassesAnswer_data()
{
    wrappedClipDescribesItsMedia_data();
}

// The passes run one after the other as the generator runs them: between the
// quick pass and the full one the clip is still pending, so whoever sees it
// settled, at any change it announces, reads the full pass's description.
void TestClipGeneration::settledClipHoldsItsLastPassesAnswer()
{
    QFETCH(QString, name);
    QFETCH(int, wrapper);
    // The false keeps the clip away from the generator; the loop below is then the only caller of
    // generate(), and the state after each pass can be inspected.
    ClipPtr clip(new Clip(specOf(m_dir.filePath(name)), false));
    QList<int> settledWrappers;
    // The signal arrives on this same thread, so the lambda runs inside generate() and sees the
    // clip exactly as it is at the moment of the announcement.
    connect(clip.data(), &Kelm::Asset::valueChanged, this, [&] {
        if (!clip->isGeneratePending())
            settledWrappers.append(clip->wrapperType());
    });
    int passes = 0;
    Kelm::Asset::GenerateResult result = Kelm::Asset::GenerateAgain;
    // The limit of four passes turns a clip that would ask to go on forever into a failed
    // comparison instead of a hanging test.
    while (result == Kelm::Asset::GenerateAgain && passes < 4) {
        result = clip->generate();
        ++passes;
        // If the clip dropped its pending state here, anyone waiting for it would take the quick
        // pass's answer for the final one.
        if (result == Kelm::Asset::GenerateAgain)
            QVERIFY2(clip->isGeneratePending(), qPrintable(QStringLiteral("settled after pass %1").arg(passes)));
    }
    QCOMPARE(result, Kelm::Asset::Done);
    QVERIFY(passes >= 2); // a quick pass and a full one
    QVERIFY(!clip->isGeneratePending());
    QVERIFY(clip->isValid());
    QCOMPARE(clip->wrapperType(), wrapper);
    // Exactly one announcement may find the clip settled, and it must already carry the final
    // wrapper type. Settling after the quick pass would add an entry to the list.
    QCOMPARE(settledWrappers, QList<int>{ wrapper });
}

// The expected result is NothingDone, in contrast to the Done that a vanished file gets in the
// next test. The clip must also stop being pending, or whoever waits for it would wait in vain.
void TestClipGeneration::mxfAudioPartIsNeverLoaded()
{
    QFile part(m_dir.filePath("CLIPA01.mxf"));
    QVERIFY(part.open(QIODevice::WriteOnly));
    part.write("not really");
    part.close();
    ClipPtr clip(new Clip(specOf(part.fileName()), false));
    QCOMPARE(clip->generate(), Kelm::Asset::NothingDone);
    QVERIFY(!clip->isValid());
    QVERIFY(!clip->isGeneratePending());
}

void TestClipGeneration::fileGoneBeforeItsFirstPass()
{
    QFile file(m_dir.filePath("gone.png"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
    file.close();
    // The file has to exist while the clip is constructed and may disappear only afterwards, so
    // that the first pass, not the constructor, meets the missing file.
    ClipPtr clip(new Clip(specOf(file.fileName()), false));
    QVERIFY(clip->hasOpenSpec());
    QVERIFY(file.remove());
    // Done, not GenerateAgain: a missing file ends the passes and is not tried over and over.
    QCOMPARE(clip->generate(), Kelm::Asset::Done);
    QVERIFY(!clip->isValid());
}

void TestClipGeneration::slowDeviceGetsNoFullPass()
{
    QFile file(m_dir.filePath("garbage.png"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("no picture in here");
    file.close();
    Media::OpenSpec spec = specOf(file.fileName());
    spec.setFastDevice(false);
    // Has to exist before createClip(), which writes the first of the expected messages before it
    // returns.
    MessageLog log;
    ClipPtr clip = Clip::createClip(spec);
    QVERIFY(log.contains(QtWarningMsg, "Clip::createClip - disabling full pass due to slow device"));
    // Even with the full pass disabled the clip must settle. The file holds no picture, so it
    // settles as invalid after its quick pass.
    QTRY_VERIFY_WITH_TIMEOUT(!clip->isGeneratePending(), 10000);
    QVERIFY(!clip->isValid());
    QVERIFY(log.contains(QtDebugMsg, "generate made invalid"));
}

void TestClipGeneration::withoutProviderTheClipIsNotRunForEver()
{
    Kelm::AssetDataGenerator *generator = Kelm::AssetDataGenerator::instance();
    // The provider belongs to the shared generator, so every clip generated from here on is
    // affected until the last line of this test puts one back.
    generator->setProvider(nullptr);
    MessageLog log;
    ClipPtr clip = Clip::createClip(QFileInfo(m_dir.filePath("png/f0001.png")));
    // The clip can settle a moment before its pass has left the generator, so both are waited for
    // before the counts and messages are read.
    QTRY_VERIFY_WITH_TIMEOUT(!clip->isGeneratePending() && generator->runningCount() == 0, 10000);
    QVERIFY(!clip->isValid());
    QCOMPARE(generator->pendingCount(), 0);
    // Exactly one warning shows that the clip was tried once and not put back in the queue.
    QCOMPARE(log.warnings().filter("no media information provider").size(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(int(clip->ref.loadAcquire()), 1, 5000);
    generator->setProvider(std::make_shared<Kelm::ReaderInformationProvider>());
}

void TestClipGeneration::oneFileGivesOneClip()
{
    const QFileInfo file(m_dir.filePath("png/f0002.png"));
    ClipPtr first = Clip::createClip(file);
    // The request for the same file is answered with the existing object, whether its generation
    // has finished or not. The pointer held in first keeps that object alive throughout.
    ClipPtr second = Clip::createClip(file); // before and after its generation
    QCOMPARE(second, first);
    QTRY_VERIFY_WITH_TIMEOUT(first->isValid() && !first->isGeneratePending(), 10000);
    QCOMPARE(Clip::createClip(file), first);
}

void TestClipGeneration::fullPassOpensTheMediaOnlyToLearnMore_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("thorough");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<int>("fullCalls");
    // Three files with three situations each. The expected number of full calls is 0 only where
    // the provider claims no thorough pass and the file stays as it was.
    for (const char *name : { "dv.mxf", "h264.mov", "mpeg2.mxf" }) {
        QTest::addRow("%s, the framework's reader", name) << name << false << false << 0;
        QTest::addRow("%s, a provider with a thorough pass", name) << name << true << false << 1;
        QTest::addRow("%s, replaced between the passes", name) << name << false << true << 1;
    }
}

// A local clip (as a folder's listing makes them) has a quick pass and a full
// one; the full pass adds the files' digests. A provider whose full answer is
// its quick one is asked once, unless the file changed between the passes.
void TestClipGeneration::fullPassOpensTheMediaOnlyToLearnMore()
{
    QFETCH(QString, name);
    QFETCH(bool, thorough);
    QFETCH(bool, replaced);
    QFETCH(int, fullCalls);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    // The rows that replace the file append to it, which must not touch the copy the other tests
    // read.
    QVERIFY(QFile::copy(m_dir.filePath(name), path));
    Kelm::AssetDataGenerator *generator = Kelm::AssetDataGenerator::instance();
    const auto provider = std::make_shared<CountingProvider>(thorough);
    // The test runs the passes itself, yet the clip still asks the provider installed in the
    // generator, which is why the counting one is set there.
    generator->setProvider(provider);
    ClipPtr clip(new Clip(specOf(path), false));
    QCOMPARE(clip->generate(), Kelm::Asset::GenerateAgain);
    // Appending changes the file's size as well as its modification time. The quick answer then
    // describes a file that is no longer there in that form, and the full pass has to ask again.
    if (replaced) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write(QByteArray(4096, '\0'));
        file.close();
    }
    // Starts at 1 because the quick pass was already run above; the limit ends the loop if the
    // clip keeps asking for more.
    int passes = 1;
    while (clip->generate() == Kelm::Asset::GenerateAgain && passes < 4)
        ++passes;
    // Put back before the checks, since a failing QCOMPARE leaves the function and would leave the
    // counting provider in place for the tests that follow.
    generator->setProvider(std::make_shared<Kelm::ReaderInformationProvider>());
    // One quick call in every row: neither the full pass nor a replaced file leads to a second
    // one.
    QCOMPARE(int(provider->quickCalls.loadRelaxed()), 1);
    QCOMPARE(int(provider->fullCalls.loadRelaxed()), fullCalls);
    QVERIFY(clip->isValid());
    QVERIFY(!clip->isGeneratePending());
    // The full pass ran either way: the file's record carries its digest.
    QVERIFY(!clip->clipData().video().isEmpty());
    QVERIFY(!clip->clipData().video().first().fileData().hash().isEmpty());
}

void TestClipGeneration::whatTheReaderLeavesOutStaysWithTheClip_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("problem");
    // For a refused file the clip is invalid, and the problem text is what tells the user why.
    QTest::newRow("MXF AVC Constrained Baseline, no row")
        << "x264.mxf"
        << QStringList{"-map", "0:v", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-f", "mxf"}
        << false
        << "The picture encoding AVC Constrained Baseline is not read";
    QTest::newRow("AVI of a pixel format no decoder takes")
        << "ffv1.avi" << QStringList{"-map", "0:v", "-c:v", "ffv1", "-pix_fmt", "yuv444p", "-f", "avi"} << false
        << "The pixel format yuv444p of the pictures is not read";
    // A clip can be valid and still have a problem: the pictures are read, and the text reports
    // the sound that was left out.
    QTest::newRow("MPEG-TS with AAC sound, played silent")
        << "aac.ts" << QStringList{"-map", "0:v", "-map", "1:a", "-c:v", "mpeg2video", "-c:a", "aac", "-f", "mpegts"}
        << true << "The sound stream (AAC_ADTS) is not read: the clip plays silent";
    // The counterpart of the row above: with sound that can be read, no problem may remain.
    QTest::newRow("MPEG-TS with MPEG sound, read whole")
        << "mp2.ts" << QStringList{"-map", "0:v", "-map", "1:a", "-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts"}
        << true << QString();
}

// What the reader refused or left out of the files stays with the clip after
// its last pass, for a clip it refused as for one it reads in part.
void TestClipGeneration::whatTheReaderLeavesOutStaysWithTheClip()
{
    QFETCH(QString, name);
    QFETCH(QStringList, options);
    QFETCH(bool, valid);
    QFETCH(QString, problem);
    QTemporaryDir dir;
    QCOMPARE(Fixtures::make(dir.path(), {{name, options}}, 0.4).size(), 1);
    ClipPtr clip = Clip::createClip(QFileInfo(dir.filePath(name)));
    QVERIFY(clip);
    QTRY_VERIFY_WITH_TIMEOUT(!clip->isGeneratePending(), 20000);
    QCOMPARE(clip->isValid(), valid);
    QCOMPARE(clip->readProblem(), problem);
    // The name comes from the file name without its last suffix, x264 for x264.mxf, and a refused
    // clip has it too.
    QCOMPARE(clip->name(), QFileInfo(name).completeBaseName());
    QTRY_COMPARE_WITH_TIMEOUT(int(clip->ref.loadAcquire()), 1, 5000);
}

// Runs the tests with a core application and no window system. The generated moc file is included
// below because the test class is declared in this source file.
QTEST_GUILESS_MAIN(TestClipGeneration)
#include "tst_clipgeneration.moc"
