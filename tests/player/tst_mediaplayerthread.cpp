#include "media/heldpictures.h"
#include "player/mediainput.h"
#include "player/mediaplayerthread.h"
#include "util/settings.h"
#include "util/stoprequest.h"

#include "support/messagelog.h"

#include "player_fakes.h"
#include "player_testsupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>

#include <sys/resource.h>

#include <climits>
#include <cmath>
#include <memory>

using namespace PlayerFakes;
using namespace PlayerTestSupport;

namespace {

using Command = MediaPlayerThread::Command;

//! Virtual milliseconds the hand-over of a picture (by luma) keeps the pacing thread.
using Holds = QMap<int, int>;

struct Rig
{
    Rig() : clock(new FakeClock), sink(clock), thread(nullptr, &target, &sink) { thread.setClock(clock); }
    ~Rig()
    {
        thread.setControlInterface(nullptr);
        thread.shutdown();
    }

    FakeClock *clock;
    EventTarget target;
    RecordingSink sink;
    MediaPlayerThread thread;
};

//! Frames whose fetch takes the given time on the fake clock: a decode that
//! falls behind the frame clock.
class SlowInput : public NumberedInput
{
public:
    SlowInput(int count, FakeClock *clock, QMap<int, int> slow)
        : NumberedInput(count), m_clock(clock), m_slow(slow)
    {
    }
    Media::Frame getFrame() override
    {
        m_clock->sleep(m_slow.value(position(), 0));
        return NumberedInput::getFrame();
    }

private:
    FakeClock *m_clock;
    QMap<int, int> m_slow;
};

//! A player whose every fetch takes decoding time on the fake clock: the
//! first picture of a run (position 1, after a jump to 0) `first`, the one
//! after it `second` (-1: `usual`), the others `usual` milliseconds. Fetching position jumpAt, it asks the thread
//! to jump to jumpTo, whose next picture takes `first` again.
class DecodingPlayer : public FakePlayer
{
public:
    //! A run's first fetch takes \a first, the \a slowFetches after it
    //! \a second each (a decoder still filling its threads), the rest \a usual.
    DecodingPlayer(FrameInput *input, FakeClock *clock, int first, int usual, int jumpAt, int jumpTo,
                   int second = -1, int slowFetches = 1)
        : FakePlayer(input, Media::FrameRate(25, 1, false)), m_clock(clock), m_first(first),
          m_second(second < 0 ? usual : second), m_usual(usual), m_jumpAt(jumpAt), m_jumpTo(jumpTo),
          m_slowFetches(slowFetches)
    {
    }
    Media::Frame getFrame() override
    {
        const int position = currentFrame();
        const int runStart = m_jumped ? m_jumpTo + 1 : 1;
        const bool startsRun = position == 1 || (m_jumped && position == m_jumpTo + 1);
        const bool warmingUp = (position > 1 && position <= 1 + m_slowFetches)
                               || (m_jumped && position > runStart && position <= runStart + m_slowFetches);
        m_clock->sleep(position == 0 ? 0 : startsRun ? m_first : warmingUp ? m_second : m_usual);
        if (position == m_jumpAt && !m_jumped && thread) {
            m_jumped = true;
            thread->addCommand({MediaPlayerThread::Command::JumpTo, m_jumpTo});
        }
        return FakePlayer::getFrame();
    }
    MediaPlayerThread *thread = nullptr;

private:
    FakeClock *m_clock;
    int m_first;
    int m_second;
    int m_usual;
    int m_jumpAt;
    int m_jumpTo;
    int m_slowFetches;
    bool m_jumped = false;
};

//! Numbered frames whose pictures are lent as a decoder lends its held
//! buffers: each a block of its own, alive while anybody holds it. At the
//! fetch of frame commandAt it queues a command to the thread, as a user
//! pressing a key while the frames ahead of the one on screen are decoded.
class LendingInput : public NumberedInput
{
public:
    LendingInput(int count, MediaPlayerThread **thread, int commandAt, MediaPlayerThread::Command command)
        : NumberedInput(count), m_thread(thread), m_commandAt(commandAt), m_command(command)
    {
    }
    Media::Frame getFrame() override
    {
        if (position() == m_commandAt && !m_commanded && *m_thread) {
            m_commanded = true;
            (*m_thread)->addCommand(m_command);
        }
        const Media::Frame frame = NumberedInput::getFrame();
        Media::Picture picture = frame.picture();
        picture.setKeepsBufferWhileHeld(true);
        QMutexLocker locker(&m_lock);
        m_lent << picture.plane(0).data().blockRef();
        return Media::Frame(picture, frame.audio(), frame.ancData());
    }
    //! Blocks lent and still held by anybody, the input's current one among them.
    int held()
    {
        QMutexLocker locker(&m_lock);
        int alive = 0;
        for (const auto &block : m_lent)
            alive += block.expired() ? 0 : 1;
        return alive;
    }

private:
    MediaPlayerThread **m_thread;
    int m_commandAt;
    MediaPlayerThread::Command m_command;
    bool m_commanded = false;
    QMutex m_lock;
    QList<Mem::WeakBlockPtr> m_lent;
};

//! Numbered frames lent as a decoder lends its held buffers, whose return to
//! the decoder's pool takes virtual time for some of them (by luma), as it
//! does while the decoder holds the pool's lock to allocate its next buffer.
class SlowReleaseInput : public ReleaseWatchInput
{
public:
    SlowReleaseInput(int count, FakeClock *clock, Holds releases)
        : ReleaseWatchInput(count, [clock, releases](int luma) {
              const int hold = releases.value(luma, 0);
              if (hold > 0)
                  clock->sleep(hold);
          })
    {
    }
};


//! Processor time of the whole test program so far (every thread), in ms.
qint64 processCpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return qint64(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000
           + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000;
}

//! Overwrites with zeros the stored bytes of the file's pictures of those
//! numbers (in storage order, as ffprobe lists the packets): pictures no
//! decoder can decode, in a file whose container still reads.
bool damagePictures(const QString &path, const QList<int> &pictures)
{
    QByteArray out;
    if (TestSupport::runProgram("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                                            "packet=pos,size", "-of", "compact=p=0", path},
                                &out)
        != 0)
        return false;
    // One line a packet: "size=N|pos=M", in whatever order ffprobe keeps.
    QList<QPair<qint64, int>> places;
    for (const QByteArray &line : out.trimmed().split('\n')) {
        qint64 pos = -1;
        int size = -1;
        for (const QByteArray &field : line.trimmed().split('|')) {
            if (field.startsWith("pos="))
                pos = field.mid(4).toLongLong();
            else if (field.startsWith("size="))
                size = field.mid(5).toInt();
        }
        places << qMakePair(pos, size);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite))
        return false;
    for (const int picture : pictures) {
        if (picture < 0 || picture >= places.size())
            return false;
        const QPair<qint64, int> place = places.at(picture);
        if (place.first < 0 || place.second <= 0 || !file.seek(place.first)
            || file.write(QByteArray(place.second, '\0')) != place.second)
            return false;
    }
    return true;
}

//! The pacing thread with its own clock, as the product runs it.
struct RealTimeRig
{
    RealTimeRig() : thread(nullptr, &target, &sink) {}
    ~RealTimeRig()
    {
        thread.setControlInterface(nullptr);
        thread.shutdown();
    }

    EventTarget target;
    RecordingSink sink;
    MediaPlayerThread thread;
};

bool settlesStopped(Rig &rig, int shown)
{
    return QTest::qWaitFor(
        [&] {
            QCoreApplication::sendPostedEvents();
            return rig.thread.speed() == 0 && rig.target.frames.size() >= shown;
        },
        30000);
}

//! A run played through: the pictures handed over, their times on the
//! clock, and the pacing's figures.
struct PlayedRun
{
    QList<int> shown;
    QList<qint64> times;
    MediaPlayerThread::PacingFigures figures;
};

//! Plays the rig's player from its first frame to its last, frames in all;
//! false when it did not end, or when a frame of the run was not counted
//! once, shown or skipped.
bool playsThrough(Rig &rig, int frames, PlayedRun *run)
{
    QList<int> *shown = &run->shown;
    QList<qint64> *times = &run->times;
    rig.thread.addCommand({Command::JumpTo, 0});
    if (!settlesStopped(rig, 2))
        return false;
    {
        QMutexLocker locker(&rig.sink.lock);
        rig.sink.lumas.clear();
        rig.sink.times.clear();
    }
    rig.thread.resetFigures();
    rig.thread.addCommand({Command::SetSpeed, 1});
    if (!QTest::qWaitFor(
            [&] {
                QCoreApplication::sendPostedEvents();
                const QList<int> lumas = rig.sink.shownLumas();
                return rig.thread.speed() == 0 && !lumas.isEmpty() && lumas.last() == frames - 1;
            },
            30000))
        return false;
    QMutexLocker locker(&rig.sink.lock);
    for (int i = 0; i < rig.sink.lumas.size(); ++i) {
        if (rig.sink.lumas[i] >= 0) {
            *shown << rig.sink.lumas[i];
            *times << rig.sink.times[i];
        }
    }
    run->figures = rig.thread.figures();
    return run->figures.shown == shown->size() && run->figures.shown + run->figures.dropped == frames - 1;
}

//! Who is inside a source: each call that touches its decoder, and its
//! deletion, counts; two at once is an overlap.
struct SourceWatch
{
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    std::atomic<bool> stalled{false};
    std::atomic<bool> gone{false};
};

class SourceUse
{
public:
    explicit SourceUse(std::shared_ptr<SourceWatch> watch) : m_watch(std::move(watch))
    {
        if (m_watch->inside.fetch_add(1) > 0)
            ++m_watch->overlaps;
    }
    ~SourceUse() { --m_watch->inside; }

private:
    std::shared_ptr<SourceWatch> m_watch;
};

//! A clip decoded for real (the decoder's frame threads as the product sets
//! them) whose fetch of one frame then waits as a read from a proxy server
//! that does not answer, until its reads are told to give up.
class StallingSource : public FrameInput
{
public:
    StallingSource(FrameInput *decoder, int stallAt, FakeClock *clock, std::shared_ptr<SourceWatch> watch)
        : m_decoder(decoder), m_stallAt(stallAt), m_clock(clock), m_watch(std::move(watch))
    {
    }
    ~StallingSource() override
    {
        const std::shared_ptr<SourceWatch> watch = m_watch;
        SourceUse use(watch);
        // A fetch still inside (the fault) is let out before the decoder goes,
        // so that the overlap is reported instead of crashing the run.
        watch->gone = true;
        while (watch->inside.load() > 1)
            QThread::yieldCurrentThread();
        delete m_decoder;
    }
    int frameCount() override { return m_decoder->frameCount(); }
    int position() override { return m_decoder->position(); }
    bool setPosition(int position) override
    {
        SourceUse use(m_watch);
        return m_decoder->setPosition(position);
    }
    Media::Frame getFrame() override
    {
        const std::shared_ptr<SourceWatch> watch = m_watch;
        FakeClock *clock = m_clock;
        SourceUse use(watch);
        Media::Frame frame = m_decoder->getFrame();
        if (m_decoder->position() == m_stallAt && !watch->stalled.exchange(true)) {
            while (!Util::stopRequested() && !watch->gone)
                clock->sleep(5);
            return Media::Frame();
        }
        return frame;
    }
    bool readsOverNetwork() const override { return true; }
    void refreshIndex() override {}

private:
    FrameInput *m_decoder;
    int m_stallAt;
    FakeClock *m_clock;
    std::shared_ptr<SourceWatch> m_watch;
};

} // namespace

class TestMediaPlayerThread : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_timedClip;
    static constexpr int TimedClipFrames = 25;

    //! A small H.264 clip for the tests that decode for real, made once.
    QString timedClip()
    {
        if (m_timedClip.isEmpty())
            m_timedClip = makeClip(m_dir.path(), QStringLiteral("timed.mov"), QStringLiteral("160x120"),
                                   QStringLiteral("25"), TimedClipFrames,
                                   {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-g"),
                                    QStringLiteral("10"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
        return m_timedClip;
    }

private slots:
    void initTestCase() { registerFormats(); }

    void playsEveryFrameOnceInOrderAtItsRate_data()
    {
        QTest::addColumn<QString>("rate");
        QTest::addColumn<int>("numerator");
        QTest::addColumn<int>("denominator");
        QTest::newRow("25") << "25" << 25 << 1;
        QTest::newRow("29.97") << "30000/1001" << 30000 << 1001;
    }

    void playsEveryFrameOnceInOrderAtItsRate()
    {
        QFETCH(QString, rate);
        QFETCH(int, numerator);
        QFETCH(int, denominator);
        const int frames = 30;
        const QString path = makeClip(m_dir.path(), QStringLiteral("clip-%1.mov").arg(numerator),
                                      QStringLiteral("160x120"), rate, frames,
                                      {QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-g"),
                                       QStringLiteral("10"), QStringLiteral("-pix_fmt"), QStringLiteral("yuv420p")});
        QVERIFY(!path.isEmpty());
        const QStringList expected = ffmpegLumaMd5s(path);
        QCOMPARE(expected.size(), frames);
        MediaInput *input = MediaInput::createForFiles(QUrl::fromLocalFile(path), {});
        QVERIFY(input->init());
        const Media::FrameRate frameRate(numerator, denominator, false);
        FakePlayer player(input, frameRate);
        player.setStartTime(Media::Timecode(10, 0, 0, 0, frameRate));

        Rig rig;
        rig.thread.setControlInterface(&player);
        rig.thread.addCommand({Command::JumpTo, 0});
        QVERIFY(settlesStopped(rig, 2));
        rig.thread.addCommand({Command::SetSpeed, 1});
        QTRY_VERIFY_WITH_TIMEOUT(rig.thread.speed() == 1 || rig.target.frames.size() > 2, 10000);
        QVERIFY(settlesStopped(rig, frames + 1));

        // The picture of every position is ffmpeg's frame, each once, in order.
        QCOMPARE(rig.sink.shownHashes(), expected);
        // Every announced timecode belongs to the picture handed over just before.
        const qint64 start = Media::Timecode(10, 0, 0, 0, frameRate).frames();
        QList<qint64> announced = rig.target.frames;
        QCOMPARE(announced.takeFirst(), start);
        QCOMPARE(announced.size(), frames);
        for (int i = 0; i < frames; ++i)
            QCOMPARE(announced[i], start + i);
        // Paced against the frame clock: no drift, whole milliseconds.
        const double duration = 1000.0 * denominator / numerator;
        QMutexLocker locker(&rig.sink.lock);
        const QList<qint64> times = rig.sink.times.mid(rig.sink.times.size() - (frames - 1));
        for (int k = 0; k < times.size(); ++k) {
            const double want = k * duration;
            QVERIFY2(std::abs(double(times[k] - times[0]) - want) <= 1.0,
                     qPrintable(QStringLiteral("tick %1 at %2 ms, want %3").arg(k).arg(times[k] - times[0]).arg(want)));
        }
        QVERIFY(player.stateEvents > 0);
    }

    void aFrameThatFailsIsSkippedAndARunOfThemIsPlayedThrough_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("size");
        QTest::addColumn<QStringList>("codec");
        // Pictures that do not decode, in storage order; -1 for all from the
        // ninth.
        QTest::addColumn<QList<int>>("damaged");
        // The HEVC layer's decoding threads; 0 leaves them to the machine.
        QTest::addColumn<int>("threads");

        const QStringList prores{"-c:v", "prores_ks", "-profile:v", "4", "-pix_fmt", "yuv444p10le"};
        const QStringList mpeg2{"-c:v", "mpeg2video", "-g", "1", "-pix_fmt", "yuv422p"};
        const QStringList dnx{"-c:v", "dnxhd", "-profile:v", "dnxhr_hq", "-pix_fmt", "yuv422p"};
        const QStringList hevc{"-c:v", "libx265", "-tag:v", "hvc1", "-x265-params", "log-level=none:keyint=1",
                               "-pix_fmt", "yuv420p"};
        const QStringList h264{"-c:v", "libx264", "-g", "1", "-pix_fmt", "yuv420p"};
        const struct
        {
            const char *family;
            const char *file;
            const char *size;
            QStringList codec;
        } families[] = {
            {"libavcodec (ProRes)", "prores", "64x48", prores}, {"MPEG-2", "mpeg2", "64x48", mpeg2},
            {"DNx", "dnx", "256x144", dnx},                     {"HEVC", "hevc", "64x48", hevc},
            {"H.264", "h264", "64x48", h264},
        };
        // Longer than the run that is told, with pictures after it.
        QList<int> stretch;
        for (int i = 6; i < 20; ++i)
            stretch << i;
        for (const auto &f : families) {
            QTest::addRow("%s, middle picture", f.family)
                << QStringLiteral("%1-middle.mov").arg(f.file) << f.size << f.codec << QList<int>{12} << 0;
            // The MPEG-2 and H.264 decoders make a picture of most zeroed
            // packets: no run of failures there.
            if (f.codec != mpeg2 && f.codec != h264)
                QTest::addRow("%s, fourteen pictures in the middle", f.family)
                    << QStringLiteral("%1-stretch.mov").arg(f.file) << f.size << f.codec << stretch << 0;
            QTest::addRow("%s, every picture from the ninth", f.family)
                << QStringLiteral("%1-all.mov").arg(f.file) << f.size << f.codec << QList<int>{-1} << 0;
        }
        // Each frame thread holds a picture back: on 16 (a large machine's
        // default) the first comes out after the damaged ones were read.
        for (const int threads : {16, 64}) {
            QTest::addRow("HEVC on %d threads, middle picture", threads)
                << QStringLiteral("hevc-middle-%1.mov").arg(threads) << "64x48" << hevc << QList<int>{12} << threads;
            QTest::addRow("HEVC on %d threads, every picture from the ninth", threads)
                << QStringLiteral("hevc-all-%1.mov").arg(threads) << "64x48" << hevc << QList<int>{-1} << threads;
            QTest::addRow("HEVC on %d threads, fourteen pictures in the middle", threads)
                << QStringLiteral("hevc-stretch-%1.mov").arg(threads) << "64x48" << hevc << stretch << threads;
        }
    }

    void aFrameThatFailsIsSkippedAndARunOfThemIsPlayedThrough()
    {
        QFETCH(QString, name);
        QFETCH(QString, size);
        QFETCH(QStringList, codec);
        QFETCH(QList<int>, damaged);
        QFETCH(int, threads);
        const Settings::Key threadsKey(Settings::Key("hevc"), Settings::Key("cpu-num"));
        Settings::instance()->setValue(threadsKey, threads, Settings::SessionStore);
        const auto restore = qScopeGuard([&] { Settings::instance()->setValue(threadsKey, 0, Settings::SessionStore); });
        const int frames = 25;
        const int FirstOfRun = 8;
        const QString path = makeClip(m_dir.path(), name, size, QStringLiteral("25"), frames, codec, false);
        QVERIFY(!path.isEmpty());
        QList<int> pictures = damaged;
        if (damaged == QList<int>{-1}) {
            pictures.clear();
            for (int i = FirstOfRun; i < frames; ++i)
                pictures << i;
        }
        QVERIFY(damagePictures(path, pictures));
        const bool everyOne = pictures.size() == frames - FirstOfRun;
        const bool told = pictures.size() >= MediaPlayerThread::MaxFailedInARow;

        TestSupport::MessageLog log;
        MediaInput *input = MediaInput::createForFiles(QUrl::fromLocalFile(path), {});
        const bool opened = input->init();
        QVERIFY2(opened, qPrintable(log.warningText()));
        FakePlayer player(input, Media::FrameRate(25, 1, false));
        RealTimeRig rig;
        rig.thread.setControlInterface(&player);
        auto stopped = [&] {
            QCoreApplication::sendPostedEvents();
            return rig.thread.speed() == 0;
        };
        rig.thread.addCommand({Command::JumpTo, 0});
        QVERIFY(QTest::qWaitFor(stopped, 10000));

        // Played through: a second of pictures takes a second of wall time,
        // and decoding them a small part of one core. A spin on the failing
        // picture runs for ever and keeps every core of the machine busy.
        const qint64 cpuBefore = processCpuMs();
        QElapsedTimer wall;
        wall.start();
        rig.thread.addCommand({Command::SetSpeed, 1});
        QTRY_VERIFY_WITH_TIMEOUT(rig.thread.speed() == 1 || !rig.sink.shownLumas().isEmpty(), 10000);
        QVERIFY2(QTest::qWaitFor(stopped, 20000), "the run never ended");
        const qint64 runMs = wall.elapsed();
        const qint64 runCpuMs = processCpuMs() - cpuBefore;
        QVERIFY2(runCpuMs < 5000 + runMs, qPrintable(QStringLiteral("%1 ms of processor time in a run of %2 ms")
                                                         .arg(runCpuMs)
                                                         .arg(runMs)));
        const QStringList endings = log.warnings().filter(QStringLiteral("could not be decoded"));
        const QString named = QStringLiteral("pictures %1-%2 could not be decoded").arg(pictures.first()).arg(pictures.last());
        if (told) {
            // One warning for the run, not one a picture nor one every
            // dozen, naming the pictures it covered; the view tells them.
            QVERIFY2(endings.size() == 1, qPrintable(QStringLiteral("%1 pictures not decoded, %2 shown; %3")
                                                         .arg(rig.thread.figures().failed)
                                                         .arg(rig.thread.figures().shown)
                                                         .arg(log.warningText())));
            QVERIFY2(endings.first().contains(named), qPrintable(endings.first()));
            qint32 first = -1, last = -1;
            QVERIFY(rig.thread.picturesFailed(&first, &last));
            QCOMPARE(first, qint32(pictures.first()));
            QCOMPARE(last, qint32(pictures.last()));
        } else {
            QVERIFY2(endings.isEmpty(), qPrintable(endings.join('\n')));
        }
        if (everyOne) {
            // Nothing shown after the pictures before the run of failures:
            // nothing further decodes, and the run ends at the clip's end.
            QVERIFY2(rig.sink.shownHashes().size() <= FirstOfRun,
                     qPrintable(QString::number(rig.sink.shownHashes().size())));
        } else {
            // The failing pictures are skipped, every other one shown, and
            // the run ends at the clip's end.
            QTRY_COMPARE_WITH_TIMEOUT(player.currentFrame(), frames - 1, 5000);
            QVERIFY2(rig.sink.shownHashes().size() >= frames - pictures.size() - 1,
                     qPrintable(QString::number(rig.sink.shownHashes().size())));
        }
        QCOMPARE(rig.thread.figures().failed, qint64(pictures.size()));

        // Stopped, the player uses no processor, also after a jump onto a
        // failing picture and a step over it.
        const int failing = pictures.first();
        rig.thread.addCommand({Command::JumpTo, failing});
        QVERIFY(QTest::qWaitFor(stopped, 10000));
        rig.thread.addCommand({Command::JumpTo, qMin(failing + 1, frames - 1)});
        QVERIFY(QTest::qWaitFor(stopped, 10000));
        QTest::qWait(300);
        // A player that spins takes half a core or more; an idle one next to
        // nothing, however busy the machine: a quarter of a core lies between.
        QElapsedTimer idle;
        idle.start();
        const qint64 idleCpuBefore = processCpuMs();
        QTest::qWait(2000);
        const qint64 idleCpuMs = processCpuMs() - idleCpuBefore;
        const qint64 idleMs = idle.elapsed();
        QVERIFY2(idleCpuMs * 4 < idleMs,
                 qPrintable(QStringLiteral("%1 ms of processor time in %2 ms stopped").arg(idleCpuMs).arg(idleMs)));
        // Played from a jump into the middle of the run: it goes on to the
        // clip's end, showing the pictures after the run.
        const int middle = pictures.at(pictures.size() / 2);
        rig.thread.addCommand({Command::JumpTo, middle});
        QVERIFY(QTest::qWaitFor(stopped, 10000));
        const int shownBefore = int(rig.sink.shownHashes().size());
        rig.thread.addCommand({Command::SetSpeed, 1});
        QTRY_VERIFY_WITH_TIMEOUT(rig.thread.speed() == 1 || player.currentFrame() > middle, 10000);
        QVERIFY2(QTest::qWaitFor(stopped, 20000), "the run from the middle of the failures never ended");
        QCOMPARE(player.currentFrame(), frames - 1);
        const int after = frames - 1 - (everyOne ? frames - 1 : pictures.last());
        QVERIFY2(int(rig.sink.shownHashes().size()) - shownBefore >= after,
                 qPrintable(QStringLiteral("%1 pictures shown after the jump to %2")
                                .arg(rig.sink.shownHashes().size() - shownBefore)
                                .arg(middle)));
    }

    void aJumpBeingCarriedOutIsTheTransportsPlace()
    {
        // A sequence's player swapped in meanwhile stores the transport's
        // place and puts it back: asked between the loop taking a jump and
        // the player's seek to it, it found no jump and the frame left, and
        // a step right after opening a clip was undone.
        class HeldSeekPlayer : public FakePlayer
        {
        public:
            using FakePlayer::FakePlayer;
            bool seek(int frame, bool relative) override
            {
                const bool held = !relative && holding;
                if (held) {
                    entered.release();
                    resume.acquire();
                }
                const bool sought = FakePlayer::seek(frame, relative);
                // The player is on the frame and the seek not yet returned:
                // the pacing thread put off right there on a busy machine.
                if (held) {
                    moved.release();
                    returning.acquire();
                }
                return sought;
            }
            std::atomic<bool> holding{false};
            QSemaphore entered;
            QSemaphore resume;
            QSemaphore moved;
            QSemaphore returning;
        };
        HeldSeekPlayer player(new NumberedInput(60), Media::FrameRate(25, 1, false));
        Rig rig;
        rig.thread.setControlInterface(&player);
        rig.thread.addCommand({Command::JumpTo, 28});
        QVERIFY(settlesStopped(rig, 1));
        player.holding = true;
        const auto release = qScopeGuard([&] {
            player.holding = false;
            player.resume.release(8);
            player.returning.release(8);
        });
        rig.thread.addCommand({Command::JumpTo, 29});
        QVERIFY(player.entered.tryAcquire(1, 10000));
        qint32 asked = -1;
        QVERIFY(rig.thread.pendingJump(&asked));
        QCOMPARE(asked, 29);
        player.holding = false;
        player.resume.release();
        QVERIFY(player.moved.tryAcquire(1, 10000));
        QCOMPARE(player.currentFrame(), 29);
        asked = -1;
        QVERIFY(rig.thread.pendingJump(&asked));
        QCOMPARE(asked, 29);
        // Once the seek has returned the jump is over.
        player.returning.release();
        QTRY_VERIFY_WITH_TIMEOUT(!rig.thread.pendingJump(&asked), 10000);
        QCOMPARE(player.currentFrame(), 29);
    }

    void jumpWhileStoppedShowsThatFrameOnce()
    {
        FakePlayer player(new NumberedInput(20), Media::FrameRate(25, 1, false));
        Rig rig;
        rig.thread.setControlInterface(&player);
        rig.thread.addCommand({Command::JumpTo, 7});
        QVERIFY(settlesStopped(rig, 2));
        const qint64 then = rig.clock->now();
        QTRY_VERIFY_WITH_TIMEOUT(rig.clock->now() > then + 1000, 10000);
        QCOMPARE(rig.sink.shownLumas(), QList<int>{7});
        QCOMPARE(player.currentFrame(), 7);
    }

    void jumpsWhileStoppedAreTakenUpAtOnce()
    {
        // A logger scrubbing a stopped player: each jump is taken up when it
        // comes. The clock's sleeps last until the test ends, so a stopped
        // player that waited in one (rather than in a wait a command ends)
        // would show nothing until then.
        class EndlessSleepClock : public PacingClock
        {
        public:
            void sleep(int) override
            {
                std::unique_lock<std::mutex> locker(m_lock);
                m_ended.wait(locker, [this] { return m_over; });
            }
            void end()
            {
                std::lock_guard<std::mutex> locker(m_lock);
                m_over = true;
                m_ended.notify_all();
            }

        private:
            std::mutex m_lock;
            std::condition_variable m_ended;
            bool m_over = false;
        };
        auto *clock = new EndlessSleepClock;
        FakePlayer player(new NumberedInput(60), Media::FrameRate(25, 1, false));
        EventTarget target;
        RecordingSink sink;
        MediaPlayerThread thread(nullptr, &target, &sink);
        thread.setClock(clock);
        thread.setControlInterface(&player);
        const auto over = qScopeGuard([&] {
            clock->end();
            thread.setControlInterface(nullptr);
            thread.shutdown();
        });
        QList<int> wanted;
        for (int frame : {7, 41, 3, 58, 12}) {
            wanted << frame;
            thread.addCommand({Command::JumpTo, frame});
            QTRY_COMPARE_WITH_TIMEOUT(sink.shownLumas(), wanted, 5000);
        }
    }

    void jumpsWhileStoppedLandOnFfmpegsFrame_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("codec");
        QTest::addColumn<bool>("sound");
        const QStringList mpeg2{"-c:v", "mpeg2video", "-pix_fmt", "yuv422p", "-g", "12", "-bf", "2",
                                "-flags", "+ildct+ilme", "-top", "1"};
        const QStringList h264{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "12", "-bf", "3"};
        QTest::newRow("MPEG-2 4:2:2 long GOP, interlaced, MXF") << "road.mxf" << mpeg2 + QStringList{"-f", "mxf"}
                                                                << true;
        QTest::newRow("MPEG-2 4:2:2 long GOP, interlaced, TS") << "road.ts" << mpeg2 + QStringList{"-f", "mpegts"}
                                                               << false;
        QTest::newRow("H.264 with B-pictures, MXF") << "road-h264.mxf" << h264 + QStringList{"-f", "mxf"} << true;
        QTest::newRow("H.264 with B-pictures, MOV") << "road-h264.mov" << h264 << true;
        QTest::newRow("HEVC with B-pictures, MOV")
            << "road-hevc.mov"
            << QStringList{"-c:v", "libx265", "-pix_fmt", "yuv420p", "-tag:v", "hvc1", "-x265-params",
                           "log-level=none:keyint=12"}
            << true;
    }

    void jumpsWhileStoppedLandOnFfmpegsFrame()
    {
        // A logger scrubbing a stopped player over a long-GOP file: every
        // jump hands over the picture of the frame it asked for, whichever
        // pictures of its group the reader decodes or leaves out on the way.
        QFETCH(QString, name);
        QFETCH(QStringList, codec);
        QFETCH(bool, sound);
        const int frames = 40;
        const QString path = makeClip(m_dir.path(), name, QStringLiteral("160x96"), QStringLiteral("25"), frames,
                                      codec, sound);
        QVERIFY(!path.isEmpty());
        const QStringList expected = ffmpegLumaMd5s(path, true);
        QCOMPARE(expected.size(), frames);
        MediaInput *input = MediaInput::createForFiles(QUrl::fromLocalFile(path), {});
        QVERIFY(input->init());
        FakePlayer player(input, Media::FrameRate(25, 1, false));
        Rig rig;
        rig.thread.setControlInterface(&player);
        // Into groups and back, each picture of a group with B-pictures, the
        // first and the last frame.
        const QList<int> jumps{30, 5, 23, 22, 21, 20, 19, 14, 13, 12, 11, 0, 39, 1, 26};
        for (int i = 0; i < jumps.size(); ++i) {
            rig.thread.addCommand({Command::JumpTo, jumps[i]});
            QTRY_COMPARE_WITH_TIMEOUT(rig.sink.shownHashes().size(), i + 1, 10000);
            QVERIFY2(rig.sink.shownHashes().last() == expected.at(jumps[i]),
                     qPrintable(QStringLiteral("a jump to %1 showed ffmpeg's frame %2")
                                    .arg(jumps[i])
                                    .arg(expected.indexOf(rig.sink.shownHashes().last()))));
        }
    }

    void playingBackwardsStopsAtTheFirstFrame()
    {
        FakePlayer player(new NumberedInput(20), Media::FrameRate(25, 1, false));
        Rig rig;
        rig.thread.setControlInterface(&player);
        rig.thread.addCommand({Command::JumpTo, 5});
        QVERIFY(settlesStopped(rig, 2));
        rig.thread.addCommand({Command::SetSpeed, -1});
        QVERIFY(settlesStopped(rig, 7));
        QCOMPARE(rig.sink.shownLumas(), (QList<int>{5, 4, 3, 2, 1, 0}));
    }

    void fastSpeedsSkipFrames()
    {
        FakePlayer player(new NumberedInput(20), Media::FrameRate(25, 1, false));
        Rig rig;
        rig.thread.setControlInterface(&player);
        rig.thread.addCommand({Command::JumpTo, 0});
        QVERIFY(settlesStopped(rig, 2));
        rig.thread.addCommand({Command::SetSpeed, 4});
        // 0, 4, ..., 16; the step to 20 is refused at the end and the end stops it.
        QTRY_VERIFY_WITH_TIMEOUT(rig.sink.shownLumas().size() >= 5, 10000);
        QCOMPARE(rig.sink.shownLumas().mid(0, 5), (QList<int>{0, 4, 8, 12, 16}));
    }

    void liveSourcesNeverStopAtAnEnd()
    {
        FakePlayer player(new NumberedInput(3, {}, true), Media::FrameRate(25, 1, false), true);
        Rig rig;
        rig.thread.setControlInterface(&player);
        rig.thread.addCommand({Command::SetSpeed, 1});
        QTRY_VERIFY_WITH_TIMEOUT(rig.sink.shownLumas().size() >= 10, 10000);
        QCOMPARE(rig.thread.speed(), 1);
    }

    void soundIsPushedWithGainsSilenceAndLevels()
    {
        RecordingAudioSystem audio;
        // A live source never reaches an end, so it plays for as long as the test needs.
        FakePlayer player(new NumberedInput(100, {1000, -20000, 3000}, true), Media::FrameRate(25, 1, false), true);
        Rig rig;
        Media::AudioLevels gains(8, 1.0);
        gains[1] = 2.0;
        gains[2] = 0.5;
        rig.thread.setLevels(gains);
        rig.thread.setControlInterface(&player);
        rig.thread.addCommand({Command::SetSpeed, 1});
        auto pushes = [&audio] {
            QMutexLocker locker(&audio.lock);
            return audio.pushes.size();
        };
        QTRY_VERIFY_WITH_TIMEOUT(pushes() >= 3, 10000);
        {
            QMutexLocker locker(&audio.lock);
            const QVector<qint16> first = audio.pushes.first();
            QCOMPARE(first.mid(0, 3), (QVector<qint16>{1000, -32768, 1500}));
        }
        QTRY_VERIFY_WITH_TIMEOUT((QCoreApplication::sendPostedEvents(), rig.target.levels.size() >= 3), 10000);
        const Media::AudioLevels levels = rig.target.levels.last();
        QCOMPARE(levels.size(), 3);
        QCOMPARE(levels.level(1), 20000 / 32767.0);

        rig.thread.setMuted(true);
        const int before = pushes();
        QTRY_VERIFY_WITH_TIMEOUT(pushes() >= before + 3, 10000);
        QMutexLocker locker(&audio.lock);
        for (qint16 sample : audio.pushes.last())
            QCOMPARE(sample, qint16(0));
    }

    void processSound_data()
    {
        QTest::addColumn<QVector<qint16>>("samples");
        QTest::addColumn<QVector<double>>("gains");
        QTest::addColumn<bool>("silence");
        QTest::addColumn<QVector<qint16>>("after");
        QTest::addColumn<QVector<double>>("levels");
        const double full = 1.0, m = 32767.0;
        QTest::newRow("unity") << QVector<qint16>{100, -200} << QVector<double>{1, 1} << false
                               << QVector<qint16>{100, -200} << QVector<double>{100 / m, 200 / m};
        QTest::newRow("negative peak counts") << QVector<qint16>{-32768, 5} << QVector<double>{1, 1} << false
                                              << QVector<qint16>{-32768, 5} << QVector<double>{full, 5 / m};
        QTest::newRow("gain clamps") << QVector<qint16>{30000, -30000} << QVector<double>{2, 2} << false
                                     << QVector<qint16>{32767, -32768} << QVector<double>{30000 / m, 30000 / m};
        QTest::newRow("no gain silences") << QVector<qint16>{100, 100} << QVector<double>{1} << false
                                          << QVector<qint16>{100, 0} << QVector<double>{100 / m, 100 / m};
        QTest::newRow("silence") << QVector<qint16>{100, -100} << QVector<double>{1, 1} << true
                                 << QVector<qint16>{0, 0} << QVector<double>{0, 0};
    }

    void processSound()
    {
        QFETCH(QVector<qint16>, samples);
        QFETCH(QVector<double>, gains);
        QFETCH(bool, silence);
        QFETCH(QVector<qint16>, after);
        QFETCH(QVector<double>, levels);
        Media::OwnedInterleavedAudio owned(Media::AudioSpec(Media::AudioPacking::pcm16le, 48000, samples.size()), 4);
        Media::InterleavedAudio audio = owned.toInterleavedAudio();
        for (int i = 0; i < 4; ++i)
            for (int c = 0; c < samples.size(); ++c)
                audio.setSample(i, c, quint16(samples[c]));
        Media::AudioLevels levelGains;
        for (double g : gains)
            levelGains << g;
        const Media::AudioLevels got = MediaPlayerThread::processSound(audio, levelGains, silence);
        QCOMPARE(got.size(), levels.size());
        for (int c = 0; c < levels.size(); ++c)
            QCOMPARE(got.level(c), levels[c]);
        for (int i = 0; i < 4; ++i)
            for (int c = 0; c < samples.size(); ++c)
                QCOMPARE(qint16(audio.getSample(i, c)), after[c]);
        Media::InterleavedAudio none;
        QCOMPARE(MediaPlayerThread::processSound(none, levelGains, false), Media::AudioLevels(8, 0.0));
    }

    void handOverShutsTheOldPlayerDownAndSurvivesItsDeletion()
    {
        FakePlayer first(new NumberedInput(50), Media::FrameRate(25, 1, false));
        auto *second = new FakePlayer(new NumberedInput(50), Media::FrameRate(25, 1, false));
        second->setStartTime(Media::Timecode(1, 0, 0, 0, Media::FrameRate(25, 1, false)));
        Rig rig;
        rig.thread.setControlInterface(&first);
        rig.thread.addCommand({Command::SetSpeed, 1});
        QTRY_VERIFY_WITH_TIMEOUT(rig.sink.shownLumas().size() >= 3, 10000);
        rig.thread.setControlInterface(second);
        QCOMPARE(first.shutdowns, 1);
        QCOMPARE(rig.thread.speed(), 0);
        QCoreApplication::sendPostedEvents();
        QCOMPARE(rig.target.frames.last(), Media::Timecode(1, 0, 0, 0, Media::FrameRate(25, 1, false)).frames());
        rig.thread.addCommand({Command::SetSpeed, 1});
        QTRY_VERIFY_WITH_TIMEOUT(second->currentFrame() >= 3, 10000);
        // A player deleted while attached drops out of the guarded pointer.
        rig.thread.setControlInterface(nullptr);
        delete second;
        QVERIFY(rig.thread.controlInterface().isNull());
    }

    void aLoopBehindTheClockSkipsInsteadOfBursting()
    {
        Rig rig;
        // Frames 1 to 4 come at once and frame 5 takes 90 ms longer than they
        // last on screen: its own time and frame 6's pass while it decodes.
        // The run's clock starts once the decode-ahead is full, three periods
        // at most: frame 5's decode keeps it from filling, and the clock
        // starts three periods after frame 1 left the decoder.
        const int stall = (Media::PicturesDecodedAhead - 1) * 40 + 90 + 3 * 40;
        FakePlayer player(new SlowInput(20, rig.clock, {{5, stall}}), Media::FrameRate(25, 1, false));
        rig.thread.setControlInterface(&player);
        rig.thread.addCommand({Command::JumpTo, 0});
        QVERIFY(settlesStopped(rig, 2));
        rig.thread.resetFigures();
        rig.thread.addCommand({Command::SetSpeed, 1});
        QTRY_VERIFY_WITH_TIMEOUT(rig.thread.speed() == 1 || rig.target.frames.size() > 2, 10000);
        QVERIFY(settlesStopped(rig, 15));

        const QList<int> shown = rig.sink.shownLumas();
        QList<qint64> times;
        {
            QMutexLocker locker(&rig.sink.lock);
            for (int i = 0; i < rig.sink.lumas.size(); ++i) {
                if (rig.sink.lumas[i] >= 0)
                    times << rig.sink.times[i];
            }
        }
        // Frame 5 is ready 90 ms after its time and frame 6 50 ms after it: both
        // slots are over; frame 7 is shown 10 ms late, in its own slot.
        QVERIFY(shown.contains(4));
        QVERIFY(!shown.contains(5));
        QVERIFY(!shown.contains(6));
        QVERIFY(shown.contains(7));
        QCOMPARE(shown.last(), 19);
        // No two pictures leave at one time: the loop caught up by skipping.
        for (int i = 1; i < times.size(); ++i)
            QVERIFY2(times[i] > times[i - 1], qPrintable(QStringLiteral("pictures %1 and %2 at %3 ms")
                                                             .arg(shown.value(i - 1))
                                                             .arg(shown.value(i))
                                                             .arg(times[i])));
        const MediaPlayerThread::PacingFigures figures = rig.thread.figures();
        QCOMPARE(figures.dropped, qint64(2));
        QCOMPARE(figures.shown, qint64(shown.size() - 1));
        QCOMPARE(figures.late, qint64(0));
        QCOMPARE(figures.worstLateMs, qint64(10));
    }

    void aDecoderInTimeSkipsNothing_data()
    {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("usual");
        QTest::addColumn<int>("jumpAt");
        QTest::addColumn<int>("jumpTo");
        QTest::addColumn<bool>("inTime");
        QTest::addColumn<int>("second");
        QTest::addColumn<int>("slowFetches");
        // The first fetches of a run fill the decoder (threads, a cold read);
        // a decoder faster than the clock shows every picture after them.
        QTest::newRow("steady") << 30 << 30 << -1 << -1 << true << -1 << 1;
        QTest::newRow("slow first picture") << 100 << 30 << -1 << -1 << true << -1 << 1;
        QTest::newRow("very slow first picture, close to the clock") << 250 << 38 << -1 << -1 << true << -1 << 1;
        QTest::newRow("slow first picture after a jump while playing") << 150 << 30 << 8 << 15 << true << -1 << 1;
        // A decoder whose threads are still filling after the first picture:
        // the run starts once the next one is there.
        QTest::newRow("slow second picture") << 30 << 20 << -1 << -1 << true << 90 << 1;
        QTest::newRow("slow second picture after a jump while playing") << 30 << 20 << 8 << 15 << true << 90 << 1;
        // One still slower than the clock for its first few pictures: the
        // run starts once they fill the decode-ahead, whose lead covers them.
        QTest::newRow("slow first five pictures") << 30 << 20 << -1 << -1 << true << 70 << 5;
        QTest::newRow("slow first five pictures after a jump while playing") << 30 << 20 << 8 << 15 << true << 70 << 5;
        // A decoder slower than the clock cannot keep time, and skipping a
        // picture it decoded would not bring the next one sooner: each one is
        // shown, those past their time counted late.
        QTest::newRow("slower than the clock") << 60 << 60 << -1 << -1 << false << -1 << 1;
    }

    void aDecoderInTimeSkipsNothing()
    {
        QFETCH(int, first);
        QFETCH(int, usual);
        QFETCH(int, jumpAt);
        QFETCH(int, jumpTo);
        QFETCH(bool, inTime);
        QFETCH(int, second);
        QFETCH(int, slowFetches);
        const int frames = TimedClipFrames;
        const QString path = timedClip();
        QVERIFY(!path.isEmpty());
        const QStringList clip = ffmpegLumaMd5s(path);
        QCOMPARE(clip.size(), frames);
        // The pictures the run passes: from 1, and from the jump's next one.
        // The jump is asked while frame jumpAt is fetched, ahead of the one on
        // screen: it takes effect at the next tick, before that frame is shown.
        QStringList passed = clip.mid(1);
        MediaInput *input = MediaInput::createForFiles(QUrl::fromLocalFile(path), {});
        QVERIFY(input->init());
        Rig rig;
        DecodingPlayer player(input, rig.clock, first, usual, jumpAt, jumpTo, second, slowFetches);
        player.thread = &rig.thread;
        rig.thread.setControlInterface(&player);
        rig.thread.addCommand({Command::JumpTo, 0});
        QVERIFY(settlesStopped(rig, 2));
        const int before = rig.sink.shownHashes().size();
        rig.thread.resetFigures();
        rig.thread.addCommand({Command::SetSpeed, 1});
        QTRY_VERIFY_WITH_TIMEOUT(rig.thread.speed() == 1 || rig.target.frames.size() > 2, 10000);
        // The last picture is never skipped.
        QVERIFY(QTest::qWaitFor(
            [&] {
                QCoreApplication::sendPostedEvents();
                return rig.thread.speed() == 0 && rig.sink.shownHashes().last() == clip.last();
            },
            30000));

        // Every picture the run passes is either shown or skipped, once, in order.
        const QStringList shown = rig.sink.shownHashes().mid(before);
        if (jumpAt > 0) {
            const int resumed = shown.indexOf(clip.value(jumpTo + 1));
            QVERIFY(resumed > 0);
            const int left = clip.indexOf(shown.value(resumed - 1));
            QVERIFY2(left >= 1 && left <= jumpAt, qPrintable(QStringLiteral("left the run at %1").arg(left)));
            passed = clip.mid(1, left) + clip.mid(jumpTo + 1);
        }
        const MediaPlayerThread::PacingFigures figures = rig.thread.figures();
        QCOMPARE(figures.shown, qint64(shown.size()));
        QCOMPARE(figures.shown + figures.dropped, qint64(passed.size()));
        int at = 0;
        for (const QString &hash : shown) {
            const int found = passed.indexOf(hash, at);
            QVERIFY2(found >= at, qPrintable(QStringLiteral("picture %1 out of order").arg(hash)));
            at = found + 1;
        }
        QCOMPARE(figures.dropped, qint64(0));
        QCOMPARE(shown, passed);
        if (inTime)
            QCOMPARE(figures.late, qint64(0));
        else
            QVERIFY(figures.late > 0);
    }

    void aStallShorterThanThePicturesDecodedAheadSkipsNothing_data()
    {
        QTest::addColumn<int>("stall");
        QTest::addColumn<bool>("absorbed");
        QTest::addColumn<bool>("endsLate");
        // Frames are decoded ahead while the earlier ones wait for their
        // time: a stall that those pictures cover shows every picture on time.
        QTest::newRow("none") << 0 << true << false;
        QTest::newRow("two periods") << 80 << true << false;
        QTest::newRow("three and a half periods") << 140 << true << false;
        QTest::newRow("one period short of the queue")
            << (Media::PicturesDecodedAhead - 1) * 40 << true << false;
        // A longer one runs the queue dry: frames past their time are skipped,
        // a few in a row at most, and none is handed over in a burst. Past
        // what those skips make up, the picture after them is shown late.
        QTest::newRow("ten periods") << 400 << false << false;
        QTest::newRow("a second") << 1000 << false << true;
    }

    void aStallShorterThanThePicturesDecodedAheadSkipsNothing()
    {
        QFETCH(int, stall);
        QFETCH(bool, absorbed);
        QFETCH(bool, endsLate);
        const int frames = 60;
        Rig rig;
        FakePlayer player(new SlowInput(frames, rig.clock, {{20, stall}}), Media::FrameRate(25, 1, false));
        rig.thread.setControlInterface(&player);
        PlayedRun run;
        QVERIFY(playsThrough(rig, frames, &run));
        const QList<int> &shown = run.shown;
        const QList<qint64> &times = run.times;
        const MediaPlayerThread::PacingFigures &figures = run.figures;
        QCOMPARE(shown.first(), 1);
        for (int i = 1; i < shown.size(); ++i) {
            // In order, at most three skipped in a row, each at its own time.
            QVERIFY2(shown[i] > shown[i - 1] && shown[i] - shown[i - 1] <= 4,
                     qPrintable(QStringLiteral("%1 after %2").arg(shown[i]).arg(shown[i - 1])));
            QVERIFY2(times[i] > times[i - 1], qPrintable(QStringLiteral("pictures %1 and %2 at %3 ms")
                                                             .arg(shown[i - 1])
                                                             .arg(shown[i])
                                                             .arg(times[i])));
        }
        if (absorbed) {
            QCOMPARE(figures.dropped, qint64(0));
            QCOMPARE(figures.late, qint64(0));
            // Every picture at its slot on the frame clock of the run.
            for (int i = 1; i < times.size(); ++i)
                QCOMPARE(times[i] - times[0], qint64(i) * 40);
        } else {
            QVERIFY(figures.dropped > 0);
        }
        // A picture shown late is counted so however far behind the loop was.
        QCOMPARE(figures.late > 0, endsLate);
    }

    void aPictureHeldUpAfterItsTakeLeavesLateAndTheNextOnTime_data()
    {
        QTest::addColumn<Holds>("holds");
        QTest::addColumn<bool>("skips");
        // The pacing thread kept after it took a picture (the view drawing the
        // one before, a thread not run on a busy machine), the pictures after
        // it decoded already: the held one leaves late and the next ones
        // follow it a period apart, none skipped.
        QTest::newRow("none") << Holds{} << false;
        QTest::newRow("held 2.5 periods") << Holds{{20, 100}} << false;
        QTest::newRow("held 4 periods") << Holds{{20, 160}} << false;
        QTest::newRow("held twice, apart") << Holds{{20, 100}, {30, 120}} << false;
        // Held at every picture: the run catches up by skipping.
        Holds every;
        for (int luma = 20; luma < 40; ++luma)
            every.insert(luma, 100);
        QTest::newRow("held at every picture") << every << true;
    }

    void aPictureHeldUpAfterItsTakeLeavesLateAndTheNextOnTime()
    {
        QFETCH(Holds, holds);
        QFETCH(bool, skips);
        const int frames = 50;
        Rig rig;
        FakePlayer player(new SlowInput(frames, rig.clock, {}), Media::FrameRate(25, 1, false));
        rig.thread.setControlInterface(&player);
        {
            QMutexLocker locker(&rig.sink.lock);
            rig.sink.holds = holds;
        }
        PlayedRun run;
        QVERIFY(playsThrough(rig, frames, &run));
        const QList<int> &shown = run.shown;
        const QList<qint64> &times = run.times;
        const MediaPlayerThread::PacingFigures &figures = run.figures;
        for (int i = 1; i < shown.size(); ++i)
            QVERIFY2(shown[i] > shown[i - 1] && times[i] > times[i - 1],
                     qPrintable(QStringLiteral("%1 after %2 at %3 ms").arg(shown[i]).arg(shown[i - 1]).arg(times[i])));
        if (skips) {
            QVERIFY(figures.dropped > 0);
            return;
        }
        QCOMPARE(figures.dropped, qint64(0));
        QCOMPARE(figures.late, qint64(holds.size()));
        // Each picture a period after the one before, once that one was handed over.
        for (int i = 1; i < shown.size(); ++i)
            QCOMPARE(times[i] - times[i - 1], qint64(40 + holds.value(shown[i - 1], 0)));
    }

    void aPicturesPreparationForTheViewIsDoneBeforeItsTime_data()
    {
        QTest::addColumn<Holds>("costs");
        // The view samples a picture at its size before showing it, work that
        // takes a while (longer on a busy machine): done while the picture
        // waits for its time, it leaves at its slot. Done at the slot, it
        // leaves late by as much, and two such in a row make the next
        // picture, decoded already, late enough to be skipped.
        QTest::newRow("three-quarters of a period, once") << Holds{{20, 30}};
        QTest::newRow("three-quarters of a period, three in a row") << Holds{{20, 30}, {21, 30}, {22, 30}};
        QTest::newRow("at every picture") << [] {
            Holds every;
            for (int luma = 2; luma < 40; ++luma)
                every.insert(luma, 25);
            return every;
        }();
    }

    void aPicturesPreparationForTheViewIsDoneBeforeItsTime()
    {
        QFETCH(Holds, costs);
        const int frames = 40;
        Rig rig;
        FakePlayer player(new NumberedInput(frames), Media::FrameRate(25, 1, false));
        rig.thread.setControlInterface(&player);
        {
            QMutexLocker locker(&rig.sink.lock);
            rig.sink.preparing = costs;
        }
        PlayedRun run;
        QVERIFY(playsThrough(rig, frames, &run));
        QCOMPARE(run.figures.dropped, qint64(0));
        QCOMPARE(run.figures.late, qint64(0));
        // Each picture reaches the view a period after the one before.
        for (int i = 1; i < run.times.size(); ++i)
            QVERIFY2(run.times[i] - run.times[i - 1] == 40,
                     qPrintable(QStringLiteral("picture %1 %2 ms after the one before")
                                    .arg(run.shown[i])
                                    .arg(run.times[i] - run.times[i - 1])));
    }

    void aSlowReleaseOfAPictureDoesNotHoldThePacingUp_data()
    {
        QTest::addColumn<Holds>("releases");
        // The decoder's pool takes its buffer back slowly (its lock held while
        // it allocates): the pictures decoded ahead cover the wait, and every
        // picture leaves at its slot.
        QTest::newRow("2.5 periods once") << Holds{{20, 100}};
        QTest::newRow("3 periods, twice") << Holds{{20, 120}, {26, 120}};
    }

    void aSlowReleaseOfAPictureDoesNotHoldThePacingUp()
    {
        QFETCH(Holds, releases);
        const int frames = 40;
        Rig rig;
        FakePlayer player(new SlowReleaseInput(frames, rig.clock, releases), Media::FrameRate(25, 1, false));
        rig.thread.setControlInterface(&player);
        PlayedRun run;
        QVERIFY(playsThrough(rig, frames, &run));
        QCOMPARE(run.figures.dropped, qint64(0));
        QCOMPARE(run.figures.late, qint64(0));
        for (int i = 1; i < run.times.size(); ++i)
            QVERIFY2(run.times[i] - run.times[0] == qint64(i) * 40,
                     qPrintable(QStringLiteral("picture %1 at %2 ms").arg(run.shown[i]).arg(run.times[i] - run.times[0])));
    }

    void skipsLatePicture_data()
    {
        QTest::addColumn<double>("lateMs");
        QTest::addColumn<double>("periodMs");
        QTest::addColumn<int>("skippedInARow");
        QTest::addColumn<bool>("nextDecoded");
        QTest::addColumn<bool>("last");
        QTest::addColumn<bool>("skips");
        const double ntsc = 1001 * 1000.0 / 30000;
        QTest::newRow("on time") << 0.0 << 40.0 << 0 << true << false << false;
        QTest::newRow("late within its period") << 39.9 << 40.0 << 0 << true << false << false;
        QTest::newRow("its period over, the next decoded") << 40.0 << 40.0 << 0 << true << false << true;
        QTest::newRow("29.97, its period over") << ntsc << ntsc << 0 << true << false << true;
        QTest::newRow("29.97, a hair short of it") << ntsc - 0.01 << ntsc << 0 << true << false << false;
        QTest::newRow("two skipped already") << 120.0 << 40.0 << 2 << true << false << true;
        // Past these the picture is shown, late.
        QTest::newRow("the next still decoding") << 45.0 << 40.0 << 0 << false << false << false;
        QTest::newRow("far behind, the next still decoding") << 900.0 << 40.0 << 0 << false << false << false;
        QTest::newRow("three skipped in a row") << 160.0 << 40.0 << 3 << true << false << false;
        QTest::newRow("the run's last picture") << 80.0 << 40.0 << 0 << true << true << false;
    }

    void skipsLatePicture()
    {
        QFETCH(double, lateMs);
        QFETCH(double, periodMs);
        QFETCH(int, skippedInARow);
        QFETCH(bool, nextDecoded);
        QFETCH(bool, last);
        QFETCH(bool, skips);
        QCOMPARE(MediaPlayerThread::skipsLatePicture(lateMs, periodMs, skippedInARow, nextDecoded, last), skips);
    }

    void framePeriodMs_data()
    {
        QTest::addColumn<int>("numerator");
        QTest::addColumn<int>("denominator");
        QTest::addColumn<double>("periodMs");
        QTest::newRow("25") << 25 << 1 << 40.0;
        QTest::newRow("29.97") << 30000 << 1001 << 1001 * 1000.0 / 30000;
        QTest::newRow("no rate") << -1 << -1 << 40.0;
        QTest::newRow("zero frames a second") << 0 << 1 << 40.0;
        // A damaged header: a period past any int of milliseconds, or none.
        QTest::newRow("one frame in 68 years") << 1 << INT_MAX << 60000.0;
        QTest::newRow("two billion frames a second") << INT_MAX << 1 << 1.0;
    }

    void framePeriodMs()
    {
        QFETCH(int, numerator);
        QFETCH(int, denominator);
        QFETCH(double, periodMs);
        QCOMPARE(MediaPlayerThread::framePeriodMs(Media::FrameRate(numerator, denominator, false)), periodMs);
    }

    void stopAndJumpWhilePlayingDropWhatWasDecodedAhead_data()
    {
        QTest::addColumn<int>("command");
        QTest::addColumn<int>("value");
        QTest::newRow("stop") << int(Command::SetSpeed) << 0;
        QTest::newRow("jump") << int(Command::JumpTo) << 40;
    }

    void stopAndJumpWhilePlayingDropWhatWasDecodedAhead()
    {
        QFETCH(int, command);
        QFETCH(int, value);
        // The command comes while frame 12 is fetched, frames ahead of the one
        // on screen.
        const int commandAt = 12;
        MediaPlayerThread *thread = nullptr;
        auto *input = new LendingInput(60, &thread, commandAt, {command, value});
        FakePlayer player(input, Media::FrameRate(25, 1, false));
        Rig rig;
        rig.thread.setControlInterface(&player);
        rig.thread.addCommand({Command::JumpTo, 0});
        QVERIFY(settlesStopped(rig, 2));
        thread = &rig.thread;
        rig.thread.addCommand({Command::SetSpeed, 1});
        if (command == Command::SetSpeed) {
            QTRY_VERIFY_WITH_TIMEOUT(rig.sink.shownLumas().size() > 2 && rig.thread.speed() == 0, 10000);
            const qint64 then = rig.clock->now();
            QTRY_VERIFY_WITH_TIMEOUT(rig.clock->now() > then + 500, 10000);
            const QList<int> shown = rig.sink.shownLumas();
            // Stopped on the picture on screen: none fetched ahead of it shows,
            // and the input is back at it for what comes next.
            QVERIFY2(shown.last() < commandAt, qPrintable(QString::number(shown.last())));
            QCOMPARE(player.currentFrame(), shown.last());
            for (int i = 1; i < shown.size(); ++i)
                QCOMPARE(shown[i], shown[i - 1] + 1);
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(rig.sink.shownLumas().contains(value + 3), 10000);
            rig.thread.addCommand({Command::SetSpeed, 0});
            QTRY_VERIFY_WITH_TIMEOUT(rig.thread.speed() == 0, 10000);
            const QList<int> shown = rig.sink.shownLumas();
            const int resumed = shown.indexOf(value + 1);
            QVERIFY(resumed > 1);
            // Straight from the picture on screen to the jump's next one.
            QVERIFY(shown[resumed - 1] < commandAt);
            for (int i = 1; i < shown.size(); ++i) {
                if (i != resumed)
                    QCOMPARE(shown[i], shown[i - 1] + 1);
            }
        }
        // Nothing decoded ahead is held once the run is over: the input's
        // current picture is the only lent block alive.
        QTRY_COMPARE_WITH_TIMEOUT(input->held(), 1, 10000);
    }

    void aReadStuckAheadGivesUpWhenThePlayerIsLetGo()
    {
        // A read that waits for a server until it is told to give up.
        class StuckInput : public NumberedInput
        {
        public:
            explicit StuckInput(FakeClock *clock) : NumberedInput(100), m_clock(clock) {}
            Media::Frame getFrame() override
            {
                if (position() == 8) {
                    stuck = true;
                    while (!Util::stopRequested())
                        m_clock->sleep(5);
                    gaveUp = true;
                    return Media::Frame();
                }
                return NumberedInput::getFrame();
            }
            std::atomic<bool> stuck{false};
            std::atomic<bool> gaveUp{false};

        private:
            FakeClock *m_clock;
        };
        Rig rig;
        auto *input = new StuckInput(rig.clock);
        FakePlayer player(input, Media::FrameRate(25, 1, false));
        FakePlayer other(new NumberedInput(10), Media::FrameRate(25, 1, false));
        rig.thread.setControlInterface(&player);
        rig.thread.addCommand({Command::SetSpeed, 1});
        QTRY_VERIFY_WITH_TIMEOUT(input->stuck, 10000);
        // The hand-over waits for the thread to park, which the read ahead
        // must let it do.
        rig.thread.setControlInterface(&other);
        QVERIFY(input->gaveUp);
        QCOMPARE(rig.thread.controlInterface().data(), &other);
    }

    void theDecoderHasOneUserWhateverHappensMidFetch_data()
    {
        QTest::addColumn<QString>("action");
        QTest::newRow("close") << "close";
        QTest::newRow("seek") << "seek";
        QTest::newRow("clip change") << "clip change";
        QTest::newRow("stop") << "stop";
        QTest::newRow("player deleted") << "player deleted";
        QTest::newRow("input replaced") << "input replaced";
        QTest::newRow("player reset") << "player reset";
    }

    void theDecoderHasOneUserWhateverHappensMidFetch()
    {
        QFETCH(QString, action);
        const QString path = timedClip();
        QVERIFY(!path.isEmpty());
        MediaInput *decoder = MediaInput::createForFiles(QUrl::fromLocalFile(path), {});
        QVERIFY(decoder->init());
        auto rig = std::make_unique<Rig>();
        auto watch = std::make_shared<SourceWatch>();
        const Media::FrameRate pal(25, 1, false);
        auto *player = new FakePlayer(new StallingSource(decoder, 6, rig->clock, watch), pal);
        FakePlayer other(new NumberedInput(10), pal);
        rig->thread.setControlInterface(player);
        rig->thread.addCommand({Command::SetSpeed, 1});
        QTRY_VERIFY_WITH_TIMEOUT(watch->stalled && watch->inside > 0, 20000);

        if (action == QLatin1String("close")) {
            rig.reset();
        } else if (action == QLatin1String("seek")) {
            rig->thread.addCommand({Command::JumpTo, 2});
            // Played on from the jump to the end.
            QTRY_VERIFY_WITH_TIMEOUT(rig->thread.speed() == 0 && player->currentFrame() == TimedClipFrames - 1,
                                     20000);
        } else if (action == QLatin1String("clip change")) {
            rig->thread.setControlInterface(&other);
            delete player;
            player = nullptr;
            QCOMPARE(rig->thread.controlInterface().data(), &other);
        } else if (action == QLatin1String("stop")) {
            rig->thread.addCommand({Command::SetSpeed, 0});
            QTRY_COMPARE_WITH_TIMEOUT(rig->thread.speed(), 0, 20000);
        } else if (action == QLatin1String("player deleted")) {
            delete player;
            player = nullptr;
            QVERIFY(rig->thread.controlInterface().isNull());
        } else if (action == QLatin1String("input replaced")) {
            player->setInput(new NumberedInput(10));
            // The new input plays from its start up to its last frame.
            QTRY_COMPARE_WITH_TIMEOUT(player->currentFrame(), 9, 20000);
        } else if (action == QLatin1String("player reset")) {
            player->reset();
            QVERIFY(!player->isValid());
            QCOMPARE(rig->thread.controlInterface().data(), player);
        }
        rig.reset();
        delete player;
        QCOMPARE(watch->overlaps.load(), 0);
    }

    void commandsOfOneTypeReplaceEachOther()
    {
        FakePlayer player(new NumberedInput(50), Media::FrameRate(25, 1, false));
        Rig rig;
        rig.thread.setControlInterface(&player);
        rig.thread.addCommand({Command::JumpTo, 3});
        rig.thread.addCommand({Command::JumpTo, 9});
        QVERIFY(settlesStopped(rig, 2));
        const qint64 then = rig.clock->now();
        QTRY_VERIFY_WITH_TIMEOUT(rig.clock->now() > then + 500, 10000);
        // The first jump may have been taken before the second arrived.
        const QList<int> shown = rig.sink.shownLumas();
        QVERIFY(shown == QList<int>{9} || shown == (QList<int>{3, 9}));
        QTest::ignoreMessage(QtWarningMsg, "MediaPlayerThread::addCommand: unknown command 7");
        rig.thread.addCommand({7, 1});
    }
};

QTEST_GUILESS_MAIN(TestMediaPlayerThread)

#include "tst_mediaplayerthread.moc"
