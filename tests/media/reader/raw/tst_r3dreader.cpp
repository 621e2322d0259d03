#include "media/fourcc.h"
#include "media/reader/raw/r3dreader.h"
#include "media/reader/raw/r3dsdk.h"
#include "rawfixtures.h"
#include "support/messagelog.h"

#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <thread>

using namespace RawFixtures;

class TestR3dReader : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init() and cleanup() around each test function and around each data row, so the
    // folder setting and the count of library users are dealt with per row.
    void init();
    void cleanup();
    void libraryMissing_data();
    void libraryMissing();
    void initialisationFailsAndIsRetried();
    void lastReaderFinalises();
    void readersOnSeveralThreads();
    void clipDoesNotOpen_data();
    void clipDoesNotOpen();
    void decodeResolution_data();
    void decodeResolution();
    void halfResolutionGood();
    void decodeFailures();
    void properties();
    void aspectRatio_data();
    void aspectRatio();
    void audioBlocks();
    void audioChecks_data();
    void audioChecks();

private:
    QString clip(const QStringList &lines);

    QTemporaryDir m_dir;
    // Numbers the clip files, so that several readers in one test can each have a clip of their
    // own.
    int m_clips = 0;
};

QString TestR3dReader::clip(const QStringList &lines)
{
    return writeClip(m_dir.path(), QStringLiteral("clip%1.R3D").arg(++m_clips), lines);
}

void TestR3dReader::init()
{
    QVERIFY(m_dir.isValid());
    setR3dFolder(fakeFolder("fake-r3d"));
    // A failed check returns from its test at once, so initialisationFailsAndIsRetried() could
    // leave the variable set. Clearing it here keeps that from failing later tests too.
    qunsetenv("FAKE_R3D_INIT_STATUS");
}

void TestR3dReader::cleanup()
{
    // Every reader of a test has gone: nobody holds the library.
    QCOMPARE(R3d::SDK::instance().users(), 0);
}

void TestR3dReader::libraryMissing_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("reason");

    // The rows go one step further each time: no folder, a folder that is refused for being
    // relative, an absolute folder without the library file, and a library that is found but lacks
    // a needed function.
    QTest::newRow("no folder set") << QString() << "no library folder is set";
    QTest::newRow("relative folder") << "fake-r3d"
                                     << "not an absolute path";
    QTest::newRow("folder without the library") << QDir::tempPath() << "libkelmr3dsdk.so was not found";
    QTest::newRow("library without an entry point") << fakeFolder("fake-r3d-partial")
                                                    << "lacks the entry point kelmR3d_decodeVideo";
}

void TestR3dReader::libraryMissing()
{
    QFETCH(QString, folder);
    QFETCH(QString, reason);
    setR3dFolder(folder);
    const QString path = clip({"width=64", "height=32", "frames=3"});
    // The reader loads the library in its constructor, so the log has to exist before the reader
    // does.
    TestSupport::MessageLog log;
    R3d::Reader reader(path);
    QVERIFY(log.contains(QtWarningMsg, QStringList{"R3D::SDK - not available:", reason, "camera-raw/r3d-sdk-folder"}));
    // The missing library is the only thing to report. A second warning about the clip would blame
    // a file that was not at fault.
    QVERIFY(log.contains(QtWarningMsg, QStringLiteral("R3d reader failed to read ") + path) == false);
    QVERIFY(!reader.isOpen());
    // A reader that is not open must answer these calls with zero or empty results and must not
    // call into a library that is not there.
    QCOMPARE(reader.frameCount(), 0);
    QCOMPARE(reader.videoTrackCount(), 0);
    QCOMPARE(reader.decodedWidth(), 0);
    QVERIFY(reader.decodeFrame(0).isEmpty());
    QVERIFY(reader.readAudioBlock(0).isEmpty());
    QVERIFY(reader.metadata().isEmpty());
    QVERIFY(reader.startTimecodeText().isEmpty());
    QCOMPARE(reader.hasAudio(), 0);
}

void TestR3dReader::initialisationFailsAndIsRetried()
{
    const QString path = clip({"width=64", "height=32", "frames=3"});
    qputenv("FAKE_R3D_INIT_STATUS", "7");
    {
        TestSupport::MessageLog log;
        R3d::Reader reader(path);
        QVERIFY(!reader.isOpen());
        QVERIFY2(log.contains(QtWarningMsg, QStringList{"R3D::SDK - failed to initialise. error:", "7"}),
                 qPrintable(log.warningText()));
        QVERIFY(log.contains(QtDebugMsg, QStringLiteral("InvalidR3DSDKLibrary")));
    }
    // The next reader tries again.
    qunsetenv("FAKE_R3D_INIT_STATUS");
    // A failed initialisation is not remembered: the same process and the same clip succeed once
    // the cause has gone.
    R3d::Reader reader(path);
    QVERIFY(reader.isOpen());
    QCOMPARE(reader.frameCount(), 3);
}

void TestR3dReader::lastReaderFinalises()
{
    // The test holds its own access to the library, so it can still ask for the state after the
    // last reader has gone.
    FakeLibrary fake("fake-r3d", R3d::SDK::libraryFileName());
    QVERIFY(fake.isLoaded());
    const QString path = clip({"width=64", "height=32", "frames=3"});
    {
        // Held by pointer so that the first reader can be ended while the second one lives on.
        auto first = std::make_unique<R3d::Reader>(path);
        R3d::Reader second(path);
        QCOMPARE(R3d::SDK::instance().users(), 2);
        // Two users, but the library reports 1, and it still does after the first reader goes.
        // Finalising at that point would pull the library from under the second reader, which the
        // decode below would show.
        QCOMPARE(fake.call<int>("fakeR3d_initialised"), 1);
        first.reset();
        QCOMPARE(fake.call<int>("fakeR3d_initialised"), 1);
        QVERIFY(!second.decodeFrame(0).isEmpty());
    }
    // Both readers are gone at the end of the block, and the last one to go finalises the library.
    QCOMPARE(fake.call<int>("fakeR3d_initialised"), 0);
}

void TestR3dReader::readersOnSeveralThreads()
{
    FakeLibrary fake("fake-r3d", R3d::SDK::libraryFileName());
    const QString path = clip({"width=16", "height=8", "frames=2"});
    const QByteArray expected = picture(1, 16, 8, 3);
    // The threads only count their good results, and the comparison is made on the test's own
    // thread after they have finished. The counter is atomic because four threads raise it.
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The lambda captures by reference, so path, expected and good have to outlive the
        // threads. The joins below make sure of that.
        threads.emplace_back([&] {
            for (int i = 0; i < 25; ++i) {
                // A new reader in each round makes the number of users rise and fall throughout,
                // so initialising and finalising can meet on different threads.
                R3d::Reader reader(path);
                if (reader.decodeFrame(1) == expected)
                    ++good;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    // 4 threads with 25 rounds each give 100 decodes, and each one must match.
    QCOMPARE(good.load(), 100);
    QCOMPARE(fake.call<int>("fakeR3d_initialised"), 0);
}

void TestR3dReader::clipDoesNotOpen_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("warning");

    // The library itself refuses the first clip. The others load, and the reader turns them down
    // because of their values.
    QTest::newRow("load status") << QStringList{"load_status=3", "width=64", "height=32", "frames=3"}
                                 << "R3d reader failed to read ";
    QTest::newRow("no picture") << QStringList{"width=0", "height=32", "frames=3"} << "unusable clip";
    QTest::newRow("too wide") << QStringList{"width=70000", "height=32", "frames=3"} << "unusable clip";
    // 65536 * 65536 is 4294967296, one more than an unsigned 32-bit number can hold, so a size
    // worked out in 32 bits would wrap to 0.
    QTest::newRow("too many pixels") << QStringList{"width=65536", "height=65536", "frames=3"} << "unusable clip";
    // 3000000000 is above 2147483647, the largest int, and frameCount() could not return it.
    QTest::newRow("frame count beyond int") << QStringList{"width=64", "height=32", "frames=3000000000"}
                                            << "unusable clip";
}

void TestR3dReader::clipDoesNotOpen()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, warning);
    const QString path = clip(lines);
    TestSupport::MessageLog log;
    R3d::Reader reader(path);
    QVERIFY(!reader.isOpen());
    QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warningText()));
    QCOMPARE(reader.frameCount(), 0);
    QVERIFY(reader.decodeFrame(0).isEmpty());

    // A second log, so that the warning about the first clip cannot satisfy the check for the
    // absent file.
    TestSupport::MessageLog missing;
    R3d::Reader absent(m_dir.filePath(QStringLiteral("absent.R3D")));
    QVERIFY(!absent.isOpen());
    QVERIFY(missing.contains(QtWarningMsg, QStringLiteral("R3d reader failed to read ")));
}

void TestR3dReader::decodeResolution_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<QString>("mode");

    // Each index halves both sides once more, so index 2 gives 4096 / 4 = 1024 by 2160 / 4 = 540.
    QTest::newRow("full") << 0 << 4096 << 2160 << "PRFD";
    QTest::newRow("half") << 1 << 2048 << 1080 << "PRHD";
    QTest::newRow("quarter") << 2 << 1024 << 540 << "GRQD";
    QTest::newRow("eighth") << 3 << 512 << 270 << "GRED";
    // 135 lines become 136: decoded sides are even.
    QTest::newRow("sixteenth") << 4 << 256 << 136 << "GRSD";
    // An index outside 0 to 4, on either side, decodes at sixteenth size and is not refused.
    QTest::newRow("beyond sixteenth") << 7 << 256 << 136 << "GRSD";
    QTest::newRow("negative") << -1 << 256 << 136 << "GRSD";
}

void TestR3dReader::decodeResolution()
{
    QFETCH(int, index);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(QString, mode);
    FakeLibrary fake("fake-r3d", R3d::SDK::libraryFileName());
    R3d::Reader reader(clip({"width=4096", "height=2160", "frames=4"}));
    QVERIFY(reader.isOpen());
    QCOMPARE(reader.decodeMode(), QStringLiteral("PRFD"));
    bool changed = false;
    // The index comes back as it was given, even 7 or -1, so the return value does not show that
    // sixteenth size was used instead.
    QCOMPARE(reader.setDecodeResolution(index, &changed), index);
    // A new reader stands at full resolution, so asking for index 0 changes nothing.
    QCOMPARE(changed, index != 0);
    QCOMPARE(reader.decodedWidth(), width);
    QCOMPARE(reader.decodedHeight(), height);
    QCOMPARE(reader.rowBytes(), qint64(width) * 3);
    // Rows are packed at 3 bytes per pixel without padding. At quarter size a row is 1024 * 3 =
    // 3072 bytes and the buffer 3072 * 540 = 1658880.
    QCOMPARE(reader.bufferBytes(), qint64(width) * height * 3);
    QCOMPARE(reader.decodeMode(), mode);
    QCOMPARE(reader.decodeFrame(2), picture(2, width, height, 3));
    // Checks what the library was really asked for, and not only what the reader says about
    // itself.
    QCOMPARE(fake.call<quint32>("fakeR3d_lastMode"), Media::FourCC(mode).toUInt());
    QCOMPARE(fake.call<quint32>("fakeR3d_lastTrack"), 0u);
}

void TestR3dReader::halfResolutionGood()
{
    FakeLibrary fake("fake-r3d", R3d::SDK::libraryFileName());
    R3d::Reader reader(clip({"width=640", "height=360", "frames=2"}));
    // At full resolution the choice shows nothing until half resolution is chosen.
    QVERIFY(reader.setHalfResolutionGood(true));
    QVERIFY(!reader.setHalfResolutionGood(true));
    QCOMPARE(reader.decodeMode(), QStringLiteral("PRFD"));
    bool changed = false;
    reader.setDecodeResolution(1, &changed);
    QVERIFY(changed);
    QCOMPARE(reader.decodeMode(), QStringLiteral("GRHD"));
    QCOMPARE(reader.decodeFrame(1), picture(1, 320, 180, 3));
    QCOMPARE(fake.call<quint32>("fakeR3d_lastMode"), Media::FourCC("GRHD").toUInt());
    // Taking the choice back swaps the mode at once, without another call to
    // setDecodeResolution(). The size stays 320 x 180, so the buffer does too.
    QVERIFY(reader.setHalfResolutionGood(false));
    QCOMPARE(reader.decodeMode(), QStringLiteral("PRHD"));
    QCOMPARE(reader.bufferBytes(), qint64(320) * 180 * 3);
    // The variable still holds true from the earlier call, so this also shows that the reader
    // writes false when nothing changes.
    reader.setDecodeResolution(1, &changed);
    QVERIFY(!changed);
}

void TestR3dReader::decodeFailures()
{
    R3d::Reader reader(clip({"width=64", "height=32", "frames=3", "fail_frame=1"}));
    TestSupport::MessageLog log;
    QVERIFY(reader.decodeFrame(1).isEmpty());
    // The failure is reported as a debug message that carries the library's error number.
    QVERIFY(log.contains(QtDebugMsg, QStringList{"R3D::Reader: decode error:", "7"}));
    // Frames outside the clip never reach the library.
    QVERIFY(reader.decodeFrame(3).isEmpty());
    QVERIFY(reader.decodeFrame(-1).isEmpty());
    // A failed frame and refused frame numbers leave the reader usable for the frames that are
    // good.
    QCOMPARE(reader.decodeFrame(2), picture(2, 64, 32, 3));
}

void TestR3dReader::properties()
{
    R3d::Reader reader(clip({"width=64", "height=32", "frames=3", "tracks=2", "int.framerate_numerator=24000",
                             "int.framerate_denominator=1001", "text.gmt_date=20240114", "text.gmt_time=091500",
                             "text.redcode=REDCODE 12:1", "timecode=01:00:00:00", "float.iso=800.5",
                             "text.camera_model=RED Test", "int.dropped_frame_count=0", "int.not_a_key=3"}));
    QCOMPARE(reader.videoTrackCount(), 2);
    qint32 numerator = 0;
    qint32 denominator = 0;
    reader.frameRate(&numerator, &denominator);
    QCOMPARE(numerator, 24000);
    QCOMPARE(denominator, 1001);
    // The date 20240114 and the time 091500 are two separate entries and are joined into one
    // moment in UTC.
    QCOMPARE(reader.creationDateTime(), QDateTime(QDate(2024, 1, 14), QTime(9, 15), Qt::UTC));
    QCOMPARE(reader.redcode(), QStringLiteral("REDCODE 12:1"));
    QCOMPARE(reader.startTimecodeText(), QStringLiteral("01:00:00:00"));
    const QVariantMap metadata = reader.metadata();
    // Values keep the type of their entry: unsigned for int lines, text for text lines and float
    // for float lines.
    QCOMPARE(metadata.value("framerate_numerator"), QVariant(24000u));
    QCOMPARE(metadata.value("camera_model"), QVariant(QStringLiteral("RED Test")));
    QCOMPARE(metadata.value("iso"), QVariant(800.5f));
    // A value of 0 counts as present and is not dropped as if it were missing.
    QCOMPARE(metadata.value("dropped_frame_count"), QVariant(0u));
    // Only the known keys are asked for.
    QVERIFY(!metadata.contains("not_a_key"));
    // The eight are the two framerate parts, gmt_date, gmt_time, redcode, iso, camera_model and
    // dropped_frame_count. The timecode is read through startTimecodeText() and is not among them.
    QCOMPARE(metadata.size(), 8);

    R3d::Reader dateOnly(clip({"width=64", "height=32", "frames=3", "text.gmt_date=20240114"}));
    QCOMPARE(dateOnly.creationDateTime().date(), QDate(2024, 1, 14));
    R3d::Reader noDate(clip({"width=64", "height=32", "frames=3"}));
    QVERIFY(noDate.creationDateTime().isNull());
    // The variables still hold 24000 and 1001 from above, so a clip without a rate has to
    // overwrite them with zeros.
    noDate.frameRate(&numerator, &denominator);
    QCOMPARE(numerator, 0);
    QCOMPARE(denominator, 0);
    // 4294967295 does not fit a qint32 and would turn into -1 if it were simply converted. The
    // reader gives 0 instead.
    R3d::Reader hugeRate(clip({"width=64", "height=32", "frames=3", "int.framerate_numerator=4294967295",
                               "int.framerate_denominator=1"}));
    hugeRate.frameRate(&numerator, &denominator);
    QCOMPARE(numerator, 0);
}

void TestR3dReader::aspectRatio_data()
{
    QTest::addColumn<QString>("numerator");
    QTest::addColumn<QString>("denominator");
    QTest::addColumn<int>("expectedNumerator");
    QTest::addColumn<int>("expectedDenominator");

    // The floats become whole numbers by way of thousandths: 2.39 to 1 is 2390:1000, which reduces
    // to 239:100.
    QTest::newRow("2.39:1") << "2.39" << "1.0" << 239 << 100;
    QTest::newRow("16:9") << "16" << "9" << 16 << 9;
    // Zero, negative, infinite and undefined values have no usable ratio, and both results are
    // then 0.
    QTest::newRow("zero") << "0" << "1" << 0 << 0;
    QTest::newRow("negative") << "-2" << "1" << 0 << 0;
    QTest::newRow("infinite") << "inf" << "1" << 0 << 0;
    QTest::newRow("not a number") << "nan" << "1" << 0 << 0;
    // 3e9 in thousandths is 3e12, far beyond 32 bits.
    QTest::newRow("too large for thousandths") << "3e9" << "1" << 0 << 0;
}

void TestR3dReader::aspectRatio()
{
    QFETCH(QString, numerator);
    QFETCH(QString, denominator);
    QFETCH(int, expectedNumerator);
    QFETCH(int, expectedDenominator);
    R3d::Reader reader(clip({"width=64", "height=32", "frames=3", "float.clip_aspect_ratio_numerator=" + numerator,
                             "float.clip_aspect_ratio_denominator=" + denominator}));
    // Starting at -1 shows that the reader really writes its zeros and does not just leave the
    // variables alone.
    qint32 n = -1;
    qint32 d = -1;
    reader.aspectRatio(&n, &d);
    QCOMPARE(n, expectedNumerator);
    QCOMPARE(d, expectedDenominator);
}

void TestR3dReader::audioBlocks()
{
    // Two channels: a block holds 1048576 / 8 sample frames.
    const qint64 block = 131072;
    R3d::Reader reader(clip({"width=64", "height=32", "frames=3", "audio_channels=2", "audio_samples=131172",
                             "audio_blocks=2", "int.samplerate=48000"}));
    QCOMPARE(reader.hasAudio(), 1);
    QCOMPARE(reader.audioChannelCount(), 2);
    QCOMPARE(reader.audioSampleRate(), 48000);
    QCOMPARE(reader.audioSampleCount(), qint64(131172));
    QCOMPARE(reader.audioBlockFrames(), block);
    // A full block is 131072 sample frames of 8 bytes, 1048576 bytes together. The second block
    // below starts at sample frame 131072 and is just 800 bytes long.
    QCOMPARE(reader.readAudioBlock(0), samples(0, quint64(block), 2, 4, true));
    // The last block holds only the clip's last 100 sample frames, not the
    // rest of the library's buffer.
    QCOMPARE(reader.readAudioBlock(1), samples(quint64(block), 100, 2, 4, true));
    // Two blocks are numbered 0 and 1, so 2 and -1 are both outside and give empty data.
    QVERIFY(reader.readAudioBlock(2).isEmpty());
    QVERIFY(reader.readAudioBlock(-1).isEmpty());
}

void TestR3dReader::audioChecks_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("hasAudio");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("blockBytes");

    // Without blocks there is no audio to read, yet the channel count of 2 is still reported.
    QTest::newRow("no audio blocks") << QStringList{"audio_channels=2", "audio_samples=1000"} << 0 << 2 << 0 << 0;
    // A count no clip has would make blocks of no samples.
    QTest::newRow("too many channels") << QStringList{"audio_channels=100", "audio_samples=1000", "audio_blocks=1"}
                                       << 0 << 0 << 0 << 0;
    QTest::newRow("no channels") << QStringList{"audio_channels=0", "audio_samples=1000", "audio_blocks=1"} << 0
                                 << 0 << 0 << 0;
    // 4000000000 does not fit an int, so the rate reads as 0. The sound itself stays readable:
    // 1000 samples of 4 bytes in one channel make 4000 bytes.
    QTest::newRow("absurd sample rate")
        << QStringList{"audio_channels=1", "audio_samples=1000", "audio_blocks=1", "int.samplerate=4000000000"} << 1
        << 1 << 0 << 4000;
    // The properties are intact here and only the block comes back empty, so hasAudio() does not
    // promise that a read will succeed.
    QTest::newRow("library fails") << QStringList{"audio_channels=1", "audio_samples=1000", "audio_blocks=1",
                                                  "int.samplerate=48000", "fail_audio=1"}
                                   << 1 << 1 << 48000 << 0;
}

void TestR3dReader::audioChecks()
{
    QFETCH(QStringList, lines);
    QFETCH(int, hasAudio);
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(int, blockBytes);
    // The row's lines are added to a valid picture description, so the clip opens and only the
    // sound varies.
    R3d::Reader reader(clip(QStringList{"width=64", "height=32", "frames=3"} + lines));
    QCOMPARE(reader.hasAudio(), hasAudio);
    QCOMPARE(reader.audioChannelCount(), channels);
    QCOMPARE(reader.audioSampleRate(), rate);
    // Block 0 is asked for even where hasAudio() is 0, which must give empty data.
    QCOMPARE(reader.readAudioBlock(0).size(), blockBytes);
}

QTEST_GUILESS_MAIN(TestR3dReader)
#include "tst_r3dreader.moc"
