/*
 * Checks the OpenAL players by playing a computed signal and looking at what comes out, with no
 * need for a sound card. The setup points OpenAL Soft at its wave writer, so the device's mix
 * lands in a file in the test's temporary directory. Several tests look at the players'
 * bookkeeping: sources, buffers, the clock and the choice of player for a format. The last one
 * reads the mix back, finds the signal in it by correlation and compares its loudness with that of
 * a run at full gain.
 */
#include "media/ownedaudio.h"
#include "player/mediaplayerthread.h"
#include "player/openalplayer.h"
#include "player/openalsystem.h"
#include "player/universalaudioplayer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <memory>

namespace {

const int Rate = 48000;

Media::AudioSpec spec16(int channels, int rate = Rate)
{
    return Media::AudioSpec(Media::AudioPacking::pcm16le, rate, channels);
}

// A signal with no period inside the window, so the best lag is unique.
qint16 signalAt(qint64 i)
{
    // The peaks add up to at most 9000 + 6000 = 15000, which fits 16 bits. The second term's pitch
    // rises with t, and that is what keeps the sum from repeating.
    const double t = double(i) / Rate;
    return qint16(9000 * std::sin(2 * M_PI * 440 * t) + 6000 * std::sin(2 * M_PI * 1337 * t * (1 + t)));
}

// Each channel gets the same values. Passing the number of sets already made as first lets blocks
// join without a jump: after 4800 sets the next block starts at signalAt(4800).
Media::OwnedInterleavedAudio makeAudio(int channels, int sets, qint64 first = 0)
{
    Media::OwnedInterleavedAudio owned(spec16(channels), sets);
    Media::InterleavedAudio audio = owned.toInterleavedAudio();
    for (int i = 0; i < sets; ++i)
        for (int c = 0; c < channels; ++c)
            audio.setSample(i, c, quint16(signalAt(first + i)));
    return owned;
}

// The left channel of the 16-bit stereo WAV file that the wave driver wrote.
QVector<qint16> readWaveLeft(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    const int data = bytes.indexOf("data");
    if (data < 0)
        return {};
    QVector<qint16> left;
    // Skips the 4-byte tag and the 4-byte size behind it, then steps by one stereo frame of 2 + 2
    // bytes. The size field isn't used: reading runs to the end of the file.
    for (int at = data + 8; at + 4 <= bytes.size(); at += 4)
        left << qFromLittleEndian<qint16>(bytes.constData() + at);
    return left;
}

// Samples past the end of the vector count as silence, since the sum is still divided by count. A
// count of 0 gives 0 instead of a division by zero.
double rms(const QVector<qint16> &samples, int from, int count)
{
    double sum = 0;
    for (int i = from; i < from + count && i < samples.size(); ++i)
        sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / qMax(1, count));
}

// The lag of the pushed signal inside the mix and their correlation there.
void bestMatch(const QVector<qint16> &mix, int length, int &lag, double &correlation)
{
    // These values remain if no lag correlates above zero, as with a mix that is silent or shorter
    // than length.
    lag = -1;
    correlation = 0;
    // The whole stretch has to fit: a mix of 19200 samples and a length of 9600 leave lags 0 to
    // 9600.
    for (int l = 0; l + length <= mix.size() && l < Rate; ++l) {
        double xy = 0, xx = 0, yy = 0;
        for (int i = 0; i < length; i += 4) {
            const double x = signalAt(i), y = mix[l + i];
            xy += x * y;
            xx += x * x;
            yy += y * y;
        }
        // Dividing by both energies takes the volume out, so a mix at half gain matches as well as
        // one at full gain. A silent stretch has yy = 0 and must not be divided by.
        const double c = yy > 0 ? xy / std::sqrt(xx * yy) : 0;
        if (c > correlation) {
            correlation = c;
            lag = l;
        }
    }
}

} // namespace

class TestAudioOutput : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_wave;

    // Plays 0.4 s through a fresh device and returns the left channel of the mix.
    QVector<qint16> playThroughDevice(const Media::AudioLevels &gains, bool mute)
    {
        const int sets = Rate / 10;
        {
            // The inner block closes the player and then the system before the file is read, so
            // the wave writer has finished with it by then.
            OpenAlSystem system;
            std::unique_ptr<AudioPlayer> player(system.createUniversalPlayer());
            player->setAutoPlayAfter(1);
            for (int push = 0; push < 4; ++push) {
                Media::OwnedInterleavedAudio owned = makeAudio(1, sets, qint64(push) * sets);
                Media::InterleavedAudio audio = owned.toInterleavedAudio();
                // Works on the samples in place, so the push hands over audio with gain and mute
                // already applied.
                MediaPlayerThread::processSound(audio, gains, mute);
                player->push(audio);
            }
            // Four pushes of 4800 sets make 19200. On a timeout the result is empty, which the
            // callers' size checks turn into a failure.
            if (!QTest::qWaitFor([&] { return player->sampleSetsPlayed() >= 4 * sets; }, 20000))
                return {};
            player->stop();
        }
        return readWaveLeft(m_wave);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_wave = m_dir.filePath(QStringLiteral("mix.wav"));
        QFile conf(m_dir.filePath(QStringLiteral("alsoft.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        // A limiter could bend the ratio between two gains, and dither would add noise to a mix
        // that should be silent.
        conf.write(QStringLiteral("[general]\nfrequency = 48000\nsample-type = int16\nchannels = stereo\n"
                                  "output-limiter = false\ndither = false\n[wave]\nfile = %1\n")
                       .arg(m_wave)
                       .toUtf8());
        conf.close();
        // Both variables have to be in place before the first test opens a device.
        qputenv("ALSOFT_CONF", conf.fileName().toLocal8Bit());
        qputenv("ALSOFT_DRIVERS", "wave");
    }

    void sourcesPerChannelPair_data()
    {
        // A source takes up to two channels, so the count is half the channels, rounded up: five
        // channels make two pairs and a single, 3 sources.
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("sources");
        QTest::newRow("mono") << 1 << 1;
        QTest::newRow("stereo") << 2 << 1;
        QTest::newRow("five") << 5 << 3;
        QTest::newRow("six") << 6 << 3;
    }

    void sourcesPerChannelPair()
    {
        QFETCH(int, channels);
        QFETCH(int, sources);
        OpenAlSystem system;
        QVERIFY(system.hasDevice());
        std::unique_ptr<AudioPlayer> player(system.createPlayer(spec16(channels)));
        auto *openAl = dynamic_cast<OpenAlPlayer *>(player.get());
        QVERIFY(openAl);
        QCOMPARE(openAl->sourceCount(), sources);
        // One push takes a buffer for each source, so six channels lower the free count by 3.
        const int before = openAl->freeBufferCount();
        Media::OwnedInterleavedAudio owned = makeAudio(channels, 480);
        openAl->push(owned.toInterleavedAudio());
        QCOMPARE(openAl->freeBufferCount(), before - sources);
    }

    void formatsTheDeviceCannotTakeGiveNullPlayers_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("null spec") << 0;
        QTest::newRow("no channels") << 1;
        QTest::newRow("24-bit") << 2;
    }

    void formatsTheDeviceCannotTakeGiveNullPlayers()
    {
        QFETCH(int, kind);
        OpenAlSystem system;
        const Media::AudioSpec spec = kind == 0   ? Media::AudioSpec()
                                      : kind == 1 ? spec16(0)
                                                  : Media::AudioSpec(Media::AudioPacking::pcm24le, Rate, 2);
        std::unique_ptr<AudioPlayer> player(system.createPlayer(spec));
        QVERIFY(dynamic_cast<NullAudioPlayer *>(player.get()));
    }

    void clockCountsWholePushesAndStopReturnsThem()
    {
        OpenAlSystem system;
        std::unique_ptr<AudioPlayer> player(system.createPlayer(spec16(2)));
        auto *openAl = dynamic_cast<OpenAlPlayer *>(player.get());
        QVERIFY(openAl);
        // Nothing is heard before play without auto-play.
        for (int i = 0; i < 3; ++i) {
            Media::OwnedInterleavedAudio owned = makeAudio(2, 960);
            openAl->push(owned.toInterleavedAudio());
        }
        QTest::ignoreMessage(QtWarningMsg, "sampleSetsPlayed: when not playing");
        QCOMPARE(openAl->sampleSetsPlayed(), 0);
        // A stop before play returns 0 and leaves the queue alone: the three blocks are still
        // heard after play().
        QCOMPARE(openAl->stop(), 0);
        openAl->play();
        // The clock moves by whole pushes, through 0, 960, 1920 and 2880.
        QTRY_COMPARE_WITH_TIMEOUT(openAl->sampleSetsPlayed() % 960, 0, 100);
        QTRY_COMPARE_WITH_TIMEOUT(openAl->sampleSetsPlayed(), 3 * 960, 10000);
        // Stopping counts everything queued since the last stop, heard or not.
        for (int i = 0; i < 5; ++i) {
            Media::OwnedInterleavedAudio owned = makeAudio(2, 4800);
            openAl->push(owned.toInterleavedAudio());
        }
        // 2880 sets already heard plus 24000 just queued give 26880.
        QCOMPARE(openAl->stop(), 3 * 960 + 5 * 4800);
        QCOMPARE(openAl->sourceCount(), 0);
        // A push after a stop makes the sources again; the clock starts at 0.
        openAl->setAutoPlayAfter(1);
        Media::OwnedInterleavedAudio owned = makeAudio(2, 480);
        openAl->push(owned.toInterleavedAudio());
        QCOMPARE(openAl->sourceCount(), 1);
        QVERIFY(openAl->isPlaying());
        QTRY_COMPARE_WITH_TIMEOUT(openAl->sampleSetsPlayed(), 480, 10000);
        // Played buffers are back in the pool, which holds 1024 when nothing is queued.
        QCOMPARE(openAl->freeBufferCount(), 1024);
    }

    void audioOfAnotherSpecIsRefused()
    {
        OpenAlSystem system;
        std::unique_ptr<AudioPlayer> player(system.createPlayer(spec16(2)));
        auto *openAl = dynamic_cast<OpenAlPlayer *>(player.get());
        QVERIFY(openAl);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^push: can't accept audio"));
        Media::OwnedInterleavedAudio owned = makeAudio(1, 480);
        openAl->push(owned.toInterleavedAudio());
        // The refused push took no buffer.
        QCOMPARE(openAl->freeBufferCount(), 1024);
    }

    void universalPlayerFollowsTheFormat()
    {
        OpenAlSystem system;
        UniversalAudioPlayer player;
        QCOMPARE(player.sampleSetsPlayed(), 0);
        // Set once, before there is an inner player; the players made later for stereo and for six
        // channels both start by themselves.
        player.setAutoPlayAfter(1);
        Media::OwnedInterleavedAudio stereo = makeAudio(2, 480);
        player.push(stereo.toInterleavedAudio());
        AudioPlayer *first = player.inner();
        QVERIFY(dynamic_cast<OpenAlPlayer *>(first));
        QVERIFY(dynamic_cast<OpenAlPlayer *>(first)->isPlaying());
        player.push(stereo.toInterleavedAudio());
        QCOMPARE(player.inner(), first);
        Media::OwnedInterleavedAudio six = makeAudio(6, 480);
        player.push(six.toInterleavedAudio());
        QVERIFY(player.inner() != first);
        QCOMPARE(dynamic_cast<OpenAlPlayer *>(player.inner())->sourceCount(), 3);
        QVERIFY(dynamic_cast<OpenAlPlayer *>(player.inner())->isPlaying());
        // Audio without a valid spec swaps in the null player instead of keeping the last one.
        player.push(Media::InterleavedAudio());
        QVERIFY(dynamic_cast<NullAudioPlayer *>(player.inner()));
    }

    void mixCarriesThePushedSound_data()
    {
        QTest::addColumn<double>("gain");
        QTest::addColumn<bool>("mute");
        QTest::newRow("unity") << 1.0 << false;
        QTest::newRow("half") << 0.5 << false;
        QTest::newRow("muted") << 1.0 << true;
    }

    void mixCarriesThePushedSound()
    {
        QFETCH(double, gain);
        QFETCH(bool, mute);
        // The full-gain run is the yardstick: whatever the device does to the level of a mono
        // source is in both mixes and cancels out in the ratio.
        const QVector<qint16> reference = playThroughDevice(Media::AudioLevels(8, 1.0), false);
        QVERIFY(reference.size() >= Rate / 5);
        int lag = 0;
        double correlation = 0;
        bestMatch(reference, Rate / 5, lag, correlation);
        QVERIFY2(correlation > 0.98, qPrintable(QString::number(correlation)));
        const QVector<qint16> mix = playThroughDevice(Media::AudioLevels(8, gain), mute);
        QVERIFY(mix.size() >= Rate / 5);
        int mixLag = 0;
        double mixCorrelation = 0;
        bestMatch(mix, Rate / 5, mixLag, mixCorrelation);
        // Silence has no lag to find, so the muted row is judged by the level of the whole mix and
        // leaves before the correlation check.
        if (mute) {
            QVERIFY2(rms(mix, 0, mix.size()) < 2.0, qPrintable(QString::number(rms(mix, 0, mix.size()))));
            return;
        }
        QVERIFY2(mixCorrelation > 0.98, qPrintable(QString::number(mixCorrelation)));
        // Each mix is measured from its own lag, as the sound need not start at the same sample in
        // both. For the half gain the ratio must lie between 0.48 and 0.52.
        const double ratio = rms(mix, mixLag, Rate / 5) / rms(reference, lag, Rate / 5);
        QVERIFY2(qAbs(ratio - gain) < 0.02, qPrintable(QString::number(ratio)));
    }
};

// No window is needed, but the waiting above relies on the application object this creates.
QTEST_GUILESS_MAIN(TestAudioOutput)

#include "tst_audiooutput.moc"
