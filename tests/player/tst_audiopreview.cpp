/*
 * Tests the sound-only preview and the pump that feeds it, from reading a file to the mix of an
 * OpenAL device. The pump tests mostly tick by hand against a fake system whose players count
 * sound as played once it is pushed, so a file runs through without waiting and its samples can be
 * compared. The sound files are made by ffmpeg from known values, which turns the expected results
 * into plain arithmetic. Fake or real, the audio system isn't handed to the pump or preview; it is
 * created before them and outlives them. The last test runs the pump in a thread of its own and
 * measures the tone in the wave file.
 */
#include "player/audiopreview.h"
#include "player/audiopump.h"
#include "player/audiorangepump.h"
#include "player/messageprocessorthread.h"
#include "player/openalsystem.h"

#include "assets/assetsfixture.h"
#include "player_fakes.h"
#include "player_testsupport.h"
#include "support/messagelog.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <QPointer>

#include <atomic>
#include <cmath>

using namespace PlayerTestSupport;

namespace {

//! A player that plays everything the moment it is pushed: the pump's clock
//! runs as fast as the pump feeds it.
class InstantAudioSystem : public AudioSystem
{
public:
    // Holds a plain pointer to the system and writes into its public fields, so the system has to
    // outlive its players. What was heard stays in the system after a player is gone.
    class Player : public AudioPlayer
    {
    public:
        explicit Player(InstantAudioSystem *system) : m_system(system) {}
        bool init() override { return true; }
        void push(Media::InterleavedAudio audio) override
        {
            // This one counter is both the amount pushed and the clock that sampleSetsPlayed()
            // gives back, so the pump finds nothing left to wait for.
            m_pushed += audio.sampleCount();
            for (int i = 0; i < audio.sampleCount(); ++i)
                for (int c = 0; c < audio.channelCount(); ++c)
                    m_system->samples[c] << qint16(audio.getSample(i, c));
        }
        void play() override { ++m_system->plays; }
        qint64 stop() override
        {
            ++m_system->stops;
            // Returns the sets since the last stop and starts the clock again at 0. The recorded
            // samples are kept, so they add up over several stops.
            const qint64 played = m_pushed;
            m_pushed = 0;
            return played;
        }
        void blockingPlayToFinishThenStop() override {}
        qint64 sampleSetsPlayed() override { return m_pushed; }
        void setAutoPlayAfter(quint32) override {}

    private:
        InstantAudioSystem *m_system;
        qint64 m_pushed = 0;
    };

    // The spec is ignored: a player takes any channel count, since push() asks the audio itself.
    AudioPlayer *createPlayer(Media::AudioSpec) override { return new Player(this); }

    // Heard samples by channel number, after the pump has applied its gains. A channel's list
    // comes into being with its first sample.
    QMap<int, QVector<qint16>> samples;
    int plays = 0;
    int stops = 0;
};

//! A sound file of the channels' constant values (16-bit), at 48 kHz.
QString makeSound(const QString &dir, const QString &name, const QList<int> &values, double seconds)
{
    // One expression for each channel, joined with bars as aevalsrc wants them. Full scale is 1.0,
    // so 4000 becomes 4000 / 32768 = 0.12207031; eight decimals keep the error far below one
    // 16-bit step.
    QStringList exprs;
    for (int value : values)
        exprs << QString::number(value / 32768.0, 'f', 8);
    const QString path = QDir(dir).filePath(name);
    const QStringList arguments{"-v", "error", "-y", "-f", "lavfi", "-i",
                                QStringLiteral("aevalsrc=exprs=%1:s=48000:d=%2")
                                    .arg(exprs.join(QLatin1Char('|')))
                                    .arg(seconds, 0, 'f', 6),
                                "-c:a", "pcm_s16le", path};
    // An empty path tells the caller that no file was made.
    if (TestSupport::MediaFixtures::run(arguments) != 0)
        return QString();
    return path;
}

} // namespace

class TestAudioPreview : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // One second of four constant channels, 8000, -8000, 4000 and 2000. Constant values let a test
    // look at any sample without caring about its position.
    QString m_fourChannels;

private slots:
    void initTestCase()
    {
        registerFormats();
        QVERIFY(m_dir.isValid());
        m_fourChannels = makeSound(m_dir.path(), "four.mov", {8000, -8000, 4000, 2000}, 1.0);
        QVERIFY(!m_fourChannels.isEmpty());
    }

    void gainsApplyPerChannelAfterTheLevels_data()
    {
        QTest::addColumn<QVector<double>>("gains");
        QTest::addColumn<QVector<int>>("heard");
        QTest::newRow("not set: unchanged") << QVector<double>{} << QVector<int>{8000, -8000, 4000, 2000};
        // A list that is too short mutes the channels it doesn't reach, unlike no list at all,
        // which leaves them as they are. The second channel gives -8000 * 0.5 = -4000.
        QTest::newRow("two gains on four channels") << QVector<double>{1.0, 0.5} << QVector<int>{8000, -4000, 0, 0};
        // The gain of 2.0 is held at 1, so 8000 stays; -8000 * -1 = 8000, 4000 * 0 = 0 and 2000 *
        // 0.25 = 500.
        QTest::newRow("above one acts as one, minus one inverts")
            << QVector<double>{2.0, -1.0, 0.0, 0.25} << QVector<int>{8000, 8000, 0, 500};
    }

    void gainsApplyPerChannelAfterTheLevels()
    {
        QFETCH(QVector<double>, gains);
        QFETCH(QVector<int>, heard);
        InstantAudioSystem system;
        AudioPump pump;
        QSignalSpy levels(&pump, &AudioPump::levels);
        QSignalSpy ended(&pump, &AudioPump::reachedEnd);
        QSignalSpy times(&pump, &AudioPump::playingTime);
        pump.open(QUrl::fromLocalFile(m_fourChannels));
        QVERIFY(pump.hasFile());
        // The row without gains must not call setLevels at all, because it tests the pump's state
        // before any were set.
        if (!gains.isEmpty()) {
            Media::AudioLevels set;
            for (double g : gains)
                set << g;
            pump.setLevels(set);
        }
        pump.play();
        // The first fill reads more than the read-ahead and starts the player.
        pump.tick();
        QCOMPARE(system.plays, 1);
        // Filling goes on in chunks until the read-ahead is passed, so it overshoots by one chunk
        // at most.
        QVERIFY(system.samples[0].size() > AudioRangePump::ReadAhead);
        QVERIFY(system.samples[0].size() <= AudioRangePump::ReadAhead + AudioRangePump::ChunkSize);
        for (int c = 0; c < 4; ++c)
            QVERIFY2(qAbs(system.samples[c].at(100) - heard.at(c)) <= 2,
                     qPrintable(QStringLiteral("channel %1: %2").arg(c).arg(system.samples[c].at(100))));
        // Levels are measured before the gains.
        QVERIFY(!levels.isEmpty());
        const Media::AudioLevels measured = levels.last().first().value<Media::AudioLevels>();
        // All four channels are measured, also those that the gains mute.
        QCOMPARE(measured.size(), 4);
        // The level is a magnitude: -8000 shows as about 0.244. Measured after the gains, the row
        // with 0.5 would show about 0.122 and fail here.
        QVERIFY(qAbs(measured.level(1) - 8000 / 32767.0) < 1e-3);
        // The instant player hears everything: the pump drains and ends.
        for (int i = 0; i < 200 && ended.isEmpty(); ++i)
            pump.tick();
        // The end is reported once, however many ticks the loop needed. The limit of 200 keeps a
        // pump that never ends from hanging the test.
        QCOMPARE(ended.count(), 1);
        QCOMPARE(system.samples[0].size(), 48000);
        // 48000 samples at 48 kHz are exactly one second, so the last time given is the full
        // length.
        QCOMPARE(times.last().first().value<Rational>(), Rational(1));
        // Play at the end ends at once.
        pump.play();
        pump.tick();
        pump.tick();
        QCOMPARE(ended.count(), 2);
        // The second play read nothing more: the count is still that of the first run.
        QCOMPARE(system.samples[0].size(), 48000);
    }

    void seeksGoToTheHundredth()
    {
        InstantAudioSystem system;
        AudioPump pump;
        QSignalSpy times(&pump, &AudioPump::playingTime);
        pump.open(QUrl::fromLocalFile(makeSound(m_dir.path(), "long.mov", {1000}, 3.0)));
        // 00:00:01:12 at 25 frames per second is 37/25 s: hundredth 148.
        pump.seek(Rational(37, 25));
        // The position counts samples: a hundredth is 480 of them at 48 kHz, and 148 * 480 =
        // 71040.
        QCOMPARE(pump.position(), qint64(71040));
        QCOMPARE(times.count(), 1);
        QCOMPARE(times.first().first().value<Rational>(), Rational(71040, 48000));
        pump.play();
        TestSupport::MessageLog log;
        pump.seek(Rational(0));
        // The refused seek changes nothing, which the position after the stop shows: it goes on
        // from 71040 and not from 0.
        QVERIFY(log.contains(QtWarningMsg, "AudioPump::seek: won't seek while playing"));
        pump.tick();
        pump.stop();
        // The stop moves the position on by what was played, and with the instant player that is
        // everything pushed.
        QCOMPARE(pump.position(), qint64(71040) + system.samples[0].size());
        // Reading went on from the sample sought.
        QCOMPARE(system.samples[0].size() % AudioRangePump::ChunkSize, 0);
    }

    void badUrlsAreReported()
    {
        InstantAudioSystem system;
        AudioPump pump;
        QSignalSpy failed(&pump, &AudioPump::openFailed);
        TestSupport::MessageLog log;
        const QUrl missing = QUrl::fromLocalFile(m_dir.filePath("missing.mp4"));
        pump.open(missing);
        QVERIFY(!pump.hasFile());
        QCOMPARE(failed.count(), 1);
        // The signal carries the address that failed, so a listener can tell which open it belongs
        // to.
        QCOMPARE(failed.first().first().toUrl(), missing);
        pump.play();
        QVERIFY(log.contains(QtWarningMsg, "AudioPump: play with no file"));

        // A picture without sound.
        const QString silent = makeClip(m_dir.path(), "silent.mov", "64x48", "25", 10,
                                        {"-c:v", "libx264", "-pix_fmt", "yuv420p"}, false);
        pump.open(QUrl::fromLocalFile(silent));
        // A file that opens but has no sound counts as a failed open too, and the pump is left
        // without a file.
        QVERIFY(!pump.hasFile());
        QVERIFY(log.contains(QtWarningMsg, "AudioPump: no audio stream in"));
        QCOMPARE(failed.count(), 2);

        // Truncated media: a warning and a defined result.
        QFile whole(m_fourChannels);
        QVERIFY(whole.open(QIODevice::ReadOnly));
        QFile cut(m_dir.filePath("cut.mov"));
        QVERIFY(cut.open(QIODevice::WriteOnly));
        cut.write(whole.read(whole.size() / 3));
        // Closed first, so that the bytes are on disk when the pump opens the file by its name.
        cut.close();
        pump.open(QUrl::fromLocalFile(cut.fileName()));
        pump.play();
        for (int i = 0; i < 100; ++i)
            pump.tick();
        pump.stop();
    }

    void theThreadRunsPostedCallsInOrderAndTicksWhenIdle()
    {
        struct Counter : Thread::MessageProcessor
        {
            int tickInterval() override { return 5; }
            void tick() override { ++ticks; }
            void add(const int &n) { *calls << n; }
            void mark() { *calls << -1; }
            // Atomic because the test reads it while the thread is still counting. The list of
            // calls has no such guard and is read only after the thread has ended.
            std::atomic<int> ticks{0};
            QList<int> *calls = nullptr;
        };
        QList<int> calls;
        auto *counter = new Counter;
        counter->calls = &calls;
        // Turns null when the counter is deleted, which is how the test sees that the thread
        // object took it over; nothing here deletes it.
        QPointer<Counter> watch(counter);
        {
            Thread::MessageProcessorThread<Counter> thread(counter);
            // The counter belongs to the new thread as soon as that is constructed, before
            // start().
            QCOMPARE(counter->thread(), static_cast<QThread *>(&thread));
            thread.start();
            for (int i = 0; i < 50; ++i)
                thread.post(&Counter::add, i);
            thread.post(&Counter::mark);
            // Ticks have to come with no more calls posted. Leaving the block then ends the
            // thread.
            QTRY_VERIFY_WITH_TIMEOUT(counter->ticks > 2, 5000);
        }
        // Every call posted before the end ran, in order, and the target went
        // with its thread.
        QVERIFY(watch.isNull());
        // The 50 numbers and the mark at the end, which is stored as -1.
        QCOMPARE(calls.size(), 51);
        for (int i = 0; i < 50; ++i)
            QCOMPARE(calls.at(i), i);
        QCOMPARE(calls.last(), -1);
    }

    void previewWithoutAServerIsInvalid()
    {
        PlayerFakes::RecordingAudioSystem system;
        AudioPreview preview;
        QSignalSpy states(&preview, &PreviewInterface::stateChanged);
        TestSupport::MessageLog log;
        preview.setClip(Kelm::ClipPtr());
        // With no clip the preview is invalid, and no state change is signalled for it, as the
        // empty spy further down shows.
        QCOMPARE(preview.state(), PreviewInterface::Invalid);
        preview.play();
        QVERIFY(log.contains(QtWarningMsg, "AudioPreview: won't play while invalid"));
        QCOMPARE(preview.speed(), 0.0);
        QVERIFY(states.isEmpty());
        preview.toStart();
        QVERIFY(log.contains(QtWarningMsg, "AudioPreview::toStart with no clip"));
        QCOMPARE(preview.startRecord(), false);
        QVERIFY(!preview.canRecord());
        QVERIFY(preview.hasTransportControl());
        QVERIFY(!preview.isLive());
        // Times are hundredths of a second.
        QSignalSpy times(&preview, &AudioPreview::currentTimeChanged);
        // Called directly, as no pump is playing here. 5/2 s are 250 hundredths, which a timecode
        // of 100 frames per second writes as 2 seconds and 50 frames.
        preview.onPlayingTime(Rational(5, 2));
        QCOMPARE(times.count(), 1);
        QCOMPARE(preview.currentTimecode(), Media::Timecode(0, 0, 2, 50, Media::FrameRate(100, 1, false)));
        QCOMPARE(preview.currentTimecode().toString(), QStringLiteral("00:00:02:50"));
    }

    // The window asks every preview for the picture and the marks of each entry
    // typed and sets the picture's shape at every clip opened: a sound-only preview
    // has none of them, and says so once, not at every call.
    void callsWithoutAPictureWarnOnce()
    {
        PlayerFakes::RecordingAudioSystem system;
        AudioPreview preview;
        TestSupport::MessageLog log;
        const Media::Timecode time(10, 0, 0, 0, Media::FrameRate(25, 1, false));
        // Five rounds, so that a warning given at every call would show up as a count of 5.
        for (int entry = 0; entry < 5; ++entry) {
            QVERIFY(preview.getImage().isNull());
            preview.setInTime(time);
            preview.setOutTime(time);
            preview.setStartTime(time);
            preview.setAspectRatio(Media::AspectRatio());
        }
        for (const char *name : { "getImage", "setInTime", "setOutTime", "setStartTime", "setAspectRatio" }) {
            const QString text = QStringLiteral("AudioPreview::%1 called").arg(QLatin1String(name));
            QCOMPARE(log.warnings().count(text), 1);
        }
    }

    void aClipWithoutAKnownFileServerIsInvalid()
    {
        AssetsFixture fixture;
        QVERIFY(fixture.start());
        PlayerFakes::RecordingAudioSystem system;
        QVariantMap json = clipRecord(21, QStringLiteral("sound only")).toJSON(0).toMap();
        // The proxy entries give the clip a path to play. Clip and path are checked below, so the
        // refusal can only be put down to the server's address.
        json.insert(QStringLiteral("proxy_id"), 5);
        json.insert(QStringLiteral("proxy_filename"), QStringLiteral("proxy-ab/sound.mp4"));
        Kelm::ClipData record;
        QVERIFY(record.fromJSON(json));
        const Kelm::ClipPtr clip = Kelm::Clip::fromData(record);
        QVERIFY(clip && clip->isValid());
        QCOMPARE(clip->proxyPath(), QStringLiteral("proxy-ab/sound.mp4"));

        AudioPreview preview;
        QSignalSpy states(&preview, &PreviewInterface::stateChanged);
        TestSupport::MessageLog log;
        preview.setClip(clip);
        QVERIFY(log.contains(QtWarningMsg, "AudioPreview::setClip: address of proxy file server is empty"));
        QCOMPARE(preview.state(), PreviewInterface::Invalid);
        // Refusing the clip is silent apart from the warning: no state change is signalled, and
        // play() can't bring the preview out of its state either.
        QVERIFY(states.isEmpty());
        preview.play();
        QCOMPARE(preview.state(), PreviewInterface::Invalid);
        // toStart goes through its own stop, which an invalid preview refuses.
        preview.toStart();
        QVERIFY(log.contains(QtWarningMsg, "AudioPreview: won't stop while invalid"));
    }

    void soundReachesTheDevice()
    {
        const QString wave = m_dir.filePath("mix.wav");
        QFile conf(m_dir.filePath("alsoft.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write(QStringLiteral("[general]\nfrequency = 48000\nsample-type = int16\nchannels = stereo\n"
                                  "output-limiter = false\ndither = false\n[wave]\nfile = %1\n")
                       .arg(wave)
                       .toUtf8());
        conf.close();
        // Set before the OpenAlSystem below, the only one this program creates; the other tests
        // use fakes or no sound at all.
        qputenv("ALSOFT_CONF", conf.fileName().toLocal8Bit());
        qputenv("ALSOFT_DRIVERS", "wave");
        const QString tone = QDir(m_dir.path()).filePath("tone.mov");
        QCOMPARE(TestSupport::MediaFixtures::run({"-v", "error", "-y", "-f", "lavfi", "-i",
                                                  "sine=frequency=440:sample_rate=48000:duration=0.6", "-c:a",
                                                  "pcm_s16le", tone}),
                 0);
        {
            // Leaving this block ends the thread with its pump first and the system last, so the
            // device is closed before the wave file is read.
            OpenAlSystem system;
            QVERIFY(system.hasDevice());
            // Allocated without a parent because the thread object takes it over and deletes it.
            auto *pump = new AudioPump;
            QSignalSpy ended(pump, &AudioPump::reachedEnd);
            Thread::MessageProcessorThread<AudioPump> thread(pump);
            thread.start();
            // Posted calls run in order, so play() finds the file already open.
            thread.post(&AudioPump::open, QUrl::fromLocalFile(tone));
            thread.post(&AudioPump::play);
            QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 20000);
        }
        QFile file(wave);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const int data = bytes.indexOf("data");
        QVERIFY(data > 0);
        QVector<qint16> left;
        for (int at = data + 8; at + 4 <= bytes.size(); at += 4)
            left << qFromLittleEndian<qint16>(bytes.constData() + at);
        // The tone, at its pitch: count the rising zero crossings of the loud
        // part of the mix.
        int first = 0;
        // Skips the silence the device may have written before the tone. With a silent mix this
        // runs to the end, and the check below fails before the loop can read past the samples.
        while (first < left.size() && qAbs(int(left[first])) < 1000)
            ++first;
        QVERIFY(first + 24000 <= left.size());
        int crossings = 0;
        double sum = 0;
        // Half a second is measured. The tone lasts 0.6 s, or 28800 samples, so the 24000 read
        // here end before it does.
        for (int i = first + 1; i < first + 24000; ++i) {
            crossings += left[i - 1] < 0 && left[i] >= 0 ? 1 : 0;
            sum += double(left[i]) * left[i];
        }
        // 440 Hz over 24000 / 48000 s gives 220 rising crossings; three either way are allowed. A
        // wrong sample rate would shift the count: at half speed it would be about 110.
        QVERIFY2(qAbs(crossings - 220) <= 3, qPrintable(QString::number(crossings)));
        // The crossings alone don't depend on loudness, so the level is checked as well.
        QVERIFY(std::sqrt(sum / 24000) > 1000);
    }
};

QTEST_MAIN(TestAudioPreview)
#include "tst_audiopreview.moc"
