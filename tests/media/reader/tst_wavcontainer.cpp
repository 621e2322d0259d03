/*
 * Tests WAV reading at three levels: WavContainer on headers and metadata put together byte by
 * byte, decoded sound compared with ffmpeg's, and SingleBlockAudioStream alone on memory buffers.
 * Qt Test runs initTestCase() first; it creates the fixture files in m_dir and keeps ffmpeg's
 * 16-bit decoding of them in m_decoded under the file name, where later tests look it up. The
 * handmade files go into the same directory, mostly through openWav(), while two tests take the
 * longer way through Reader::create().
 */
#include "audiofilefixtures.h"
#include "media/reader/framestream.h"
#include "media/reader/generalreader.h"
#include "media/reader/singleblockaudiostream.h"
#include "media/reader/uncompressedaudiostream.h"
#include "media/reader/wavcontainer.h"
#include "media/reader/wavfile.h"
#include "support/deepnesting.h"
#include "support/mediafixtures.h"
#include "support/messagelog.h"

#include <QBuffer>
#include <QTemporaryDir>
#include <QTest>

using namespace AudioFileFixtures;
using Media::OpenSpec;
using Media::WavContainer;

namespace {

// Keeps the container together with the result of initialize(), so a test can check a failed open
// as well as a good one. Pointers obtained from the container are valid only as long as this
// struct lives.
struct Opened
{
    std::unique_ptr<WavContainer> container;
    bool ok = false;
};

Opened openWav(const QString &path)
{
    OpenSpec spec;
    spec.setPrimary(path);
    spec.setFileType(Util::FileType::wav());
    // Only the first member is given here; ok keeps its default of false until initialize() has
    // answered.
    Opened opened{std::make_unique<WavContainer>(spec)};
    opened.ok = opened.container->initialize();
    return opened;
}

} // namespace

class TestWavContainer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void headers_data();
    void headers();
    void metadataChunks_data();
    void metadataChunks();
    void deepIxmlIsSkipped();
    void decodesLikeFfmpeg_data();
    void decodesLikeFfmpeg();
    void broadcastWaveDescriptionIsTheComment();
    void audioOnlyReaderPlaysThroughTheAudioFrameStream();
    void singleBlockPieces();
    void emptyBlockEndsAtOnce();
    void shortReadHandsOutWhatArrivedThenEnds();

private:
    // The directory and its files are removed when the test object is destroyed, so the fixtures
    // are there for all tests.
    QTemporaryDir m_dir;
    QStringList m_fixtures;
    QMap<QString, QByteArray> m_decoded;
};

void TestWavContainer::initTestCase()
{
    using TestSupport::MediaFixtures::audio;
    m_fixtures = TestSupport::MediaFixtures::make(
        m_dir.path(),
        {{"s16.wav", audio({"-c:a", "pcm_s16le"})},
         {"s24.wav", audio({"-c:a", "pcm_s24le"})},
         {"s32.wav", audio({"-c:a", "pcm_s32le"})},
         {"f32.wav", audio({"-c:a", "pcm_f32le"})},
         {"f64.wav", audio({"-c:a", "pcm_f64le"})},
         {"u8.wav", audio({"-c:a", "pcm_u8"})},
         {"alaw.wav", audio({"-c:a", "pcm_alaw"})},
         {"mulaw.wav", audio({"-c:a", "pcm_mulaw"})},
         {"stereo.wav", audio({"-c:a", "pcm_s16le", "-ac", "2"})},
         {"bwf.wav", audio({"-c:a", "pcm_s16le", "-write_bext", "1", "-metadata", "description=Scene 4 notes"})}});
    // If a check in initTestCase() fails, Qt Test runs none of the test functions, so they can
    // count on the fixtures being complete.
    QCOMPARE(m_fixtures.size(), 10);
    const QList<QByteArray> decoded = TestSupport::MediaFixtures::decodeEach(m_fixtures, {"-f", "s16le"}, ".s16");
    // The decoded sounds are matched to the files by position below, so the lists must be equally
    // long.
    QCOMPARE(decoded.size(), m_fixtures.size());
    for (int i = 0; i < m_fixtures.size(); ++i)
        m_decoded.insert(QFileInfo(m_fixtures[i]).fileName(), decoded[i]);
}

void TestWavContainer::headers_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<int>("channels");
    QTest::addColumn<qint64>("sets");
    QTest::addColumn<QString>("warning");
    // The sample sets expected in the rows come from these 600 bytes: 6 bytes a set for 24-bit
    // stereo gives 100, 4 bytes for mono float gives 150, and 2 bytes for 16-bit mono gives 300.
    const QByteArray data600(600, '\0');
    QTest::newRow("24-bit stereo") << riff("WAVE", chunk("fmt ", wavFormat(1, 2, 48000, 24), false)
                                                       + chunk("data", data600, false))
                                   << true << "pcm24le" << 2 << qint64(100) << QString();
    QTest::newRow("extensible float") << riff("WAVE", chunk("fmt ", wavExtensibleFormat(1, 48000, 32, standardSubFormat(3)), false)
                                                          + chunk("data", data600, false))
                                      << true << "pcmf32le" << 1 << qint64(150) << QString();
    QTest::newRow("extensible with zero sub-format")
        << riff("WAVE", chunk("fmt ", wavExtensibleFormat(1, 48000, 16, QByteArray(16, '\0')), false)
                            + chunk("data", data600, false))
        << false << "" << 0 << qint64(0) << "WavContainer: unhandled type 0 16";
    // An unknown sub-format is reported with 0 as the second number, although the chunk says 16 as
    // in the row before.
    QTest::newRow("unknown sub-format")
        << riff("WAVE", chunk("fmt ", wavExtensibleFormat(1, 48000, 16, QByteArray(16, '\x42')), false)
                            + chunk("data", data600, false))
        << false << "" << 0 << qint64(0) << "WavContainer: unhandled type 0 0";
    // A depth of 12 bits is read as 16-bit samples, two bytes each, so 600 bytes are 300 sets and
    // not 400.
    QTest::newRow("12-bit") << riff("WAVE", chunk("fmt ", wavFormat(1, 1, 48000, 12), false) + chunk("data", data600, false))
                            << true << "pcm16le" << 1 << qint64(300) << QString();
    // In this row and the four after it, one implausible field in the format chunk makes the whole
    // open fail, and the warning names the value.
    QTest::newRow("rate 999") << riff("WAVE", chunk("fmt ", wavFormat(1, 1, 999, 16), false) + chunk("data", data600, false))
                              << false << "" << 0 << qint64(0) << "Wav::Format: implausible frequency 999";
    QTest::newRow("rate 200001") << riff("WAVE", chunk("fmt ", wavFormat(1, 1, 200001, 16), false) + chunk("data", data600, false))
                                 << false << "" << 0 << qint64(0) << "Wav::Format: implausible frequency 200001";
    QTest::newRow("0 channels") << riff("WAVE", chunk("fmt ", wavFormat(1, 0, 48000, 16), false) + chunk("data", data600, false))
                                << false << "" << 0 << qint64(0) << "Wav::Format: implausible channel count 0";
    QTest::newRow("101 channels") << riff("WAVE", chunk("fmt ", wavFormat(1, 101, 48000, 16), false) + chunk("data", data600, false))
                                  << false << "" << 0 << qint64(0) << "Wav::Format: implausible channel count 101";
    QTest::newRow("0 bits") << riff("WAVE", chunk("fmt ", wavFormat(1, 1, 48000, 0), false) + chunk("data", data600, false))
                            << false << "" << 0 << qint64(0) << "Wav::Format: implausible bit depth 0";
    // Opening succeeds, because the container only names the encoding. Whether there is a decoder
    // for it is not asked here.
    QTest::newRow("float 16 has no decoder") << riff("WAVE", chunk("fmt ", wavFormat(3, 1, 48000, 16), false) + chunk("data", data600, false))
                                             << true << "pcmf16le" << 1 << qint64(300) << QString();
    QTest::newRow("another form") << riff("AVI ", chunk("data", data600, false)) << false << "" << 0 << qint64(0)
                                  << "Wav::File: RIFF type not WAVE but \"AVI \"";
    // The length is given because the text contains zero bytes, at which the array would otherwise
    // end. For a file that is not RIFF, the type in the warning is empty.
    QTest::newRow("not riff") << QByteArray("FORM\0\0\0\4AIFF", 12) << false << "" << 0 << qint64(0)
                              << "Wav::File: RIFF type not WAVE but \"\"";
    // Without a format chunk the data cannot be interpreted, so the open fails even though there
    // is sound. The empty last column means that no warning is checked.
    QTest::newRow("no fmt") << riff("WAVE", chunk("data", data600, false)) << false << "" << 0 << qint64(0) << QString();
    QTest::newRow("no data") << riff("WAVE", chunk("fmt ", wavFormat(1, 1, 48000, 16), false)) << false << "" << 0
                             << qint64(0) << QString();
    // The extra argument writes a size of 0 into the chunk header while the 600 bytes still
    // follow. The size is then taken from what is left of the file, which gives 300 sets.
    QTest::newRow("data size 0 takes the rest")
        << riff("WAVE", chunk("fmt ", wavFormat(1, 1, 48000, 16), false) + chunk("data", data600, false, 0)) << true
        << "pcm16le" << 1 << qint64(300) << QString();
    // Ten bytes are too few for a format chunk. The bytes that are there are not used: the warning
    // shows zeros, although all of them are 1.
    QTest::newRow("short fmt") << riff("WAVE", chunk("fmt ", QByteArray(10, '\1'), false) + chunk("data", data600, false))
                               << false << "" << 0 << qint64(0) << "WavContainer: unhandled type 0 0";
}

void TestWavContainer::headers()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, ok);
    QFETCH(QString, encoding);
    QFETCH(int, channels);
    QFETCH(qint64, sets);
    QFETCH(QString, warning);
    const QString path = m_dir.filePath("header.wav");
    // All rows write to the same path. The container of the row before was destroyed when its call
    // ended.
    QVERIFY(write(path, file));
    TestSupport::MessageLog log;
    const Opened opened = openWav(path);
    QCOMPARE(opened.ok, ok);
    if (!warning.isEmpty())
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warningText()));
    // A file that was refused has no stream to look at, and its remaining columns are only
    // fillers.
    if (!ok)
        return;
    Media::AudioStream *stream = opened.container->audioStream(0);
    QCOMPARE(stream->encoding().internalName(), encoding);
    QCOMPARE(stream->channelCount(), channels);
    QCOMPARE(stream->duration(), std::optional<qint64>(sets));
    QCOMPARE(stream->location().track, 0);
    QCOMPARE(stream->location().url, QUrl::fromLocalFile(path));
}

void TestWavContainer::metadataChunks_data()
{
    QTest::addColumn<QByteArray>("chunks");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("scene");
    QTest::addColumn<QString>("tape");
    // The description is the text at the start of the chunk, and the zero bytes after it must not
    // end up in the comment.
    QByteArray bext(602, '\0');
    bext.replace(0, 11, "Description");
    const QByteArray ixml("<?xml version=\"1.0\"?><BWFXML><USER>user text</USER><NOTE>note</NOTE><SCENE>12A</SCENE>"
                          "<TAKE>3</TAKE><TAPE>T01</TAPE><PROJECT>Feature</PROJECT></BWFXML>");
    const QByteArray emptyUser("<BWFXML><USER></USER><NOTE/><SCENE>5</SCENE></BWFXML>");
    // The later chunk decides the comment: USER replaces the description from bext. It also wins
    // over NOTE, which is present too.
    QTest::newRow("bext then iXML") << chunk("bext", bext, false) + chunk("iXML", ixml, false) << "user text" << "12A"
                                    << "T01";
    // Empty elements count as missing, so they do not erase the description that was read before.
    QTest::newRow("empty USER and NOTE keep bext") << chunk("bext", bext, false) + chunk("iXML", emptyUser, false)
                                                   << "Description" << "5" << "";
    // In the opposite order bext replaces the comment, but scene and tape stay as iXML set them.
    QTest::newRow("iXML then bext") << chunk("iXML", ixml, false) + chunk("bext", bext, false) << "Description"
                                    << "12A" << "T01";
    // The chunk names in capitals are accepted as well. The tags are not closed properly, so this
    // iXML is dropped while the file still opens.
    QTest::newRow("broken iXML is skipped") << chunk("BEXT", bext, false) + chunk("IXML", "<a><b></a>", false)
                                            << "Description" << "" << "";
    // Seven bytes is an odd length, which RIFF pads to an even one, so the chunks that follow are
    // found only if the padding is skipped.
    QTest::newRow("junk and others") << chunk("JUNK", QByteArray(7, 'j'), false) + chunk("LIST", "abcd", false) << ""
                                     << "" << "";
}

void TestWavContainer::metadataChunks()
{
    QFETCH(QByteArray, chunks);
    QFETCH(QString, comment);
    QFETCH(QString, scene);
    QFETCH(QString, tape);
    const QString path = m_dir.filePath("meta.wav");
    QVERIFY(write(path, riff("WAVE", chunk("fmt ", wavFormat(1, 1, 48000, 16), false) + chunks
                                         + chunk("data", QByteArray(4, '\0'), false))));
    TestSupport::MessageLog log;
    const Opened opened = openWav(path);
    QVERIFY(opened.ok);
    QCOMPARE(opened.container->comment(), comment);
    QCOMPARE(opened.container->scene(), scene);
    QCOMPARE(opened.container->sourceName(), tape);
    // Take and project name have no column of their own, so they are checked in the one row that
    // sets them.
    if (QTest::currentDataTag() == QLatin1String("bext then iXML")) {
        QCOMPARE(opened.container->take(), QString("3"));
        QCOMPARE(opened.container->projectName(), QString("Feature"));
    }
    if (QTest::currentDataTag() == QLatin1String("junk and others")) {
        QVERIFY(log.contains(QtDebugMsg, "Wav::File: ignoring junk"));
        QVERIFY(log.contains(QtDebugMsg, "Wav::File: ignoring chunk"));
        // Skipping a chunk that is not needed is normal and leaves only debug messages.
        QVERIFY(log.warnings().isEmpty());
    }
}

// An iXML chunk nested deeper than any recorder writes one is skipped with a
// warning, on the smallest stack a reader runs on; the sound and the bext
// description stay.
void TestWavContainer::deepIxmlIsSkipped()
{
    QByteArray bext(602, '\0');
    bext.replace(0, 11, "Description");
    // The scene comes before the deep nesting, where a parser meets it first. It must still be
    // empty in the end, so nothing from a chunk that is skipped later may be kept.
    const QByteArray ixml = "<BWFXML><SCENE>12A</SCENE>" + TestSupport::nestedXml(50000) + "</BWFXML>";
    const QString path = m_dir.filePath("deep-ixml.wav");
    QVERIFY(write(path, riff("WAVE", chunk("fmt ", wavFormat(1, 1, 48000, 16), false) + chunk("bext", bext, false)
                                         + chunk("iXML", ixml, false) + chunk("data", QByteArray(4, '\0'), false))));
    TestSupport::MessageLog log;
    // onThreadStack() runs the open for the stack limit; the container is returned and examined
    // here.
    const Opened opened = TestSupport::onThreadStack([&] { return openWav(path); });
    QVERIFY(opened.ok);
    QCOMPARE(opened.container->comment(), QStringLiteral("Description"));
    QCOMPARE(opened.container->scene(), QString());
    QVERIFY2(log.contains(QtWarningMsg, QStringList({"Wav::File: skipping iXML chunk", "nested deeper than 256"})),
             qPrintable(log.warnings().join("\n")));
}

void TestWavContainer::decodesLikeFfmpeg_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("encoding");
    // Zero asks for the same samples as ffmpeg's. The two float formats and mu-law are given 1, as
    // their conversion to 16 bits may round differently.
    QTest::addColumn<int>("tolerance");
    QTest::newRow("16-bit") << "s16.wav" << "pcm16le" << 0;
    QTest::newRow("24-bit extensible") << "s24.wav" << "pcm24le" << 0;
    QTest::newRow("32-bit extensible") << "s32.wav" << "pcm32le" << 0;
    QTest::newRow("float 32") << "f32.wav" << "pcmf32le" << 1;
    QTest::newRow("float 64") << "f64.wav" << "pcmf64le" << 1;
    QTest::newRow("unsigned 8-bit") << "u8.wav" << "pcm8u" << 0;
    QTest::newRow("a-law") << "alaw.wav" << "alaw" << 0;
    QTest::newRow("mu-law") << "mulaw.wav" << "mulaw" << 1;
    QTest::newRow("stereo") << "stereo.wav" << "pcm16le" << 0;
}

void TestWavContainer::decodesLikeFfmpeg()
{
    QFETCH(QString, name);
    QFETCH(QString, encoding);
    QFETCH(int, tolerance);
    // The result is a description of the first thing that does not fit, and an empty text means a
    // match.
    const QString difference =
        compareWithFfmpeg(m_dir.filePath(name), Util::FileType::wav(), encoding, m_decoded.value(name), tolerance);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestWavContainer::broadcastWaveDescriptionIsTheComment()
{
    OpenSpec spec;
    spec.setPrimary(m_dir.filePath("bwf.wav"));
    spec.setFileType(Util::FileType::wav());
    std::unique_ptr<Media::Reader> reader = Media::Reader::create(spec);
    QVERIFY(reader->initialize());
    QCOMPARE(reader->comment(), QString("Scene 4 notes"));
    QVERIFY(reader->clipName().isEmpty());
}

void TestWavContainer::audioOnlyReaderPlaysThroughTheAudioFrameStream()
{
    OpenSpec spec;
    spec.setPrimary(m_dir.filePath("s16.wav"));
    spec.setFileType(Util::FileType::wav());
    std::unique_ptr<Media::Reader> reader = Media::Reader::create(spec);
    QVERIFY(reader->initialize());
    // The reader has to be switched to the audio frame stream before frameStream() is asked for
    // it, as a file with sound alone has no pictures to set the pace.
    QVERIFY(reader->useAudioFrameStream());
    Media::FrameStream *stream = reader->frameStream();
    QVERIFY(stream);
    QCOMPARE(stream->frameRate(), Media::GeneralReader::defaultAudioFrameRate());
    QCOMPARE(stream->audioSpec().sampleRate(), 48000);
    const Media::InterleavedAudio audio = stream->getAudio();
    // 1920 sample sets at 48000 Hz last 1/25 of a second, one frame. In 16-bit mono they take the
    // 3840 bytes compared below.
    QCOMPARE(audio.sampleCount(), 1920);
    const QByteArray theirs = m_decoded.value("s16.wav");
    QCOMPARE(audio.data().left(3840).toByteArray(), theirs.left(3840));
    TestSupport::MessageLog log;
    // There is never a picture in this stream, and seeking is refused with a warning from the
    // container.
    QVERIFY(stream->getFrame().isNull());
    QVERIFY(!stream->seek(3));
    QVERIFY(log.contains(QtWarningMsg, "TODO WavContainer::seekAudio"));
}

void TestWavContainer::singleBlockPieces()
{
    // Four bytes come before the sound and are skipped through the last constructor argument. The
    // sound has 25000 sets of 2 bytes, 50000 bytes, and so arrives as 20000, 20000 and 10000.
    QByteArray bytes(4 + 25000 * 2, '\0');
    QBuffer device(&bytes);
    QVERIFY(device.open(QIODevice::ReadOnly));
    Media::SingleBlockAudioStream stream(AudioEncoding::pcm16le(), 48000, 1, 25000, &device, 4);
    QCOMPARE(stream.position(), qint64(0));
    QList<int> pieces;
    for (Mem::Section data = stream.getData(); !Media::Stream::isEmpty(data); data = stream.getData()) {
        pieces << int(data.size());
        // Without this the same piece would come back every time and the loop would not end.
        stream.consume(int(data.size()));
    }
    QCOMPARE(pieces, QList<int>({20000, 20000, 10000}));
    // A 16-bit stereo block asks for 40000 bytes a piece, and keeps handing
    // out what is not consumed.
    QByteArray stereo(80000, '\0');
    QBuffer stereoDevice(&stereo);
    QVERIFY(stereoDevice.open(QIODevice::ReadOnly));
    Media::SingleBlockAudioStream two(AudioEncoding::pcm16le(), 48000, 2, 20000, &stereoDevice, 0);
    // A piece is 10000 sample sets in both cases: 20000 bytes in mono and 40000 in stereo.
    QCOMPARE(two.getData().size(), 40000u);
    two.consume(100);
    // After a partial consume the rest of the same piece is returned, and it is not filled up to
    // 40000 again.
    QCOMPARE(two.getData().size(), 39900u);
}

void TestWavContainer::emptyBlockEndsAtOnce()
{
    QByteArray bytes(16, '\0');
    QBuffer device(&bytes);
    QVERIFY(device.open(QIODevice::ReadOnly));
    // Zero sample sets end the stream at the first call, even though the device has 16 bytes to
    // read.
    Media::SingleBlockAudioStream stream(AudioEncoding::pcm16le(), 48000, 1, 0, &device, 0);
    QVERIFY(stream.getData().isNull());
    TestSupport::MessageLog log;
    Media::SingleBlockAudioStream beyond(AudioEncoding::pcm16le(), 48000, 1, 10, &device, -5);
    // The seek is tried in the constructor, so the warning is there before any data is asked for.
    // Afterwards the stream behaves as if it had ended.
    QVERIFY(log.contains(QtWarningMsg, "SingleBlockAudioStream: failed to seek to"));
    QVERIFY(beyond.getData().isNull());
}

void TestWavContainer::shortReadHandsOutWhatArrivedThenEnds()
{
    // The header claims 1000 sample sets; the file holds 300.
    const QString path = m_dir.filePath("short.wav");
    QByteArray file = riff("WAVE", chunk("fmt ", wavFormat(1, 1, 48000, 16), false) + chunk("data", QByteArray(600, '\1'), false, 600));
    QVERIFY(write(path, file));
    const Opened opened = openWav(path);
    QVERIFY(opened.ok);
    QByteArray bytes = file;
    QBuffer device(&bytes);
    QVERIFY(device.open(QIODevice::ReadOnly));
    // The 1000 sample sets are passed in by hand and need 2000 bytes, but only 600 follow the
    // header. That header takes 44 bytes: 12 for RIFF and WAVE, 24 for the format chunk and 8 for
    // the head of the data chunk.
    Media::SingleBlockAudioStream stream(AudioEncoding::pcm16le(), 48000, 1, 1000, &device, 44);
    TestSupport::MessageLog log;
    // A null section does not mean the end here: the read that fell short gives a warning and
    // nothing else, and only the next call hands out the 600 bytes that did arrive.
    QVERIFY(stream.getData().isNull());
    QVERIFY(log.contains(QtWarningMsg, "SingleBlockAudioStream::failed to read at"));
    const Mem::Section rest = stream.getData();
    QCOMPARE(rest.size(), 600u);
    stream.consume(600);
    // Once those bytes are consumed the stream is over, although 700 of the promised sample sets
    // never came.
    QVERIFY(stream.getData().isNull());
}

QTEST_GUILESS_MAIN(TestWavContainer)
#include "tst_wavcontainer.moc"
