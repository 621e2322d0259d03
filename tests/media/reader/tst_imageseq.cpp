/*
 * Builds image sequences and a WAV file with ffmpeg in a temporary folder, then plays them through
 * the media reader and checks what comes back. Most pictures are compared as MD5 sums of their
 * bgra bytes against ffmpeg's own decoding of the same files; elsewhere the size, the rate, the
 * timecode or the logged warning is checked. Some tests go through a whole reader and its frame
 * stream, others drive the container or the converter function directly. The fixtures are made
 * once, before the first test, and shared by the later ones, so a test that needs other files
 * writes them under names of its own.
 */
#include "media/reader/framestream.h"
#include "media/reader/generalreader.h"
#include "media/reader/imageconverter.h"
#include "media/reader/imageseqcontainer.h"
#include "media/reader/imageseqvideostream.h"
#include "media/reader/uncompressedaudiostream.h"
#include "support/mediafixtures.h"
#include "support/messagelog.h"

#include <QColor>
#include <QCryptographicHash>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstring>

using Media::OpenSpec;

namespace {

// Lines are taken one at a time and cut to width * 4 bytes, so padding at the end of a line never
// reaches the hash. A 64x48 picture hashes 48 lines of 256 bytes, 12288 in all, which is the
// layout ffmpeg's bgra output is hashed in.
QString md5Of(const Media::Picture &picture)
{
    // Tight bgra lines of the active area.
    QByteArray bytes;
    const Media::Plane &plane = picture.plane(0);
    for (int y = 0; y < picture.frameSize().height(); ++y)
        bytes += plane.line(y).left(quint32(picture.frameSize().width() * 4)).toByteArray();
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

} // namespace

// Qt Test runs the private slots in the order they are declared and calls initTestCase before the
// rest. A slot whose name ends in _data fills the table for the test it is named after, which then
// runs once for each row.
class TestImageSeq : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void playsLikeFfmpeg_data();
    void playsLikeFfmpeg();
    void jpegSequence();
    void seekReadsTheFrameSoughtNotWhatWasBuffered();
    void seekBounds();
    void audioComesOnlyFromWavFiles();
    void notAFileUrl();
    void greyAndPalettePicturesPlay_data();
    void greyAndPalettePicturesPlay();
    void filesQtCannotReadGoToTheConverter();
    void jpeg2000SequencePlays();
    void aStillOfAnotherSizeIsNotShownAsTheFrameBefore();
    void dpxSequenceTakesItsFilmRate();
    void converterFlattensTheFirstLayer_data();
    void converterFlattensTheFirstLayer();
    void converterFailuresGiveNoImage_data();
    void converterFailuresGiveNoImage();
    void aTruncatedFrameFailsAlone_data();
    void aTruncatedFrameFailsAlone();

private:
    // Returns a reader that is created but not initialized; the caller has to check initialize()
    // before asking for tracks or frames.
    std::unique_ptr<Media::Reader> open(const QString &firstFile, const QList<QUrl> &audio = {});
    // Holds the fixtures for the life of the test object and removes the folder with it.
    QTemporaryDir m_dir;
};

std::unique_ptr<Media::Reader> TestImageSeq::open(const QString &firstFile, const QList<QUrl> &audio)
{
    OpenSpec spec;
    spec.setPrimary(firstFile);
    // The type comes from the file name alone, so a JPEG 2000 picture named .png is opened as a
    // PNG sequence.
    spec.setFileType(Util::FileType::fromFileName(firstFile));
    spec.setAudio(audio);
    return Media::Reader::create(spec);
}

void TestImageSeq::initTestCase()
{
    using TestSupport::MediaFixtures::audio;
    using TestSupport::MediaFixtures::video;
    // The folders must exist first, because ffmpeg's image2 output does not create them.
    for (const char *folder : {"png", "tiff", "jpeg", "grey", "pal", "j2kpng", "j2k", "mixed", "cut"})
        QVERIFY(QDir(m_dir.path()).mkpath(folder));
    // At 24 frames a second, 0.2 s is 4.8 frames, which comes out as five pictures, f0001 to
    // f0005. The tests count frames from 0, so frame 2 is the file f0003.
    const QStringList made = TestSupport::MediaFixtures::make(
        m_dir.path(),
        {{"png/f%04d.png", video({"-f", "image2"})},
         {"tiff/f%04d.tif", video({"-f", "image2", "-pix_fmt", "rgb24"})},
         {"jpeg/f%04d.jpg", video({"-f", "image2"})},
         {"grey/f%04d.png", video({"-f", "image2", "-pix_fmt", "gray"})},
         {"pal/f%04d.png", video({"-f", "image2", "-pix_fmt", "pal8"})},
         {"j2kpng/f%04d.png", video({"-f", "image2", "-c:v", "jpeg2000"})},
         {"j2k/f%04d.j2k", video({"-f", "image2", "-c:v", "jpeg2000"})},
         {"mixed/f%04d.png", video({"-f", "image2"})},
         {"cut/f%04d.png", video({"-f", "image2"})},
         {"sound.wav", audio({"-c:a", "pcm_s16le"})}},
        0.2);
    // One entry for each of the ten outputs: if ffmpeg fails to make any, the run stops here and
    // not later with a puzzling mismatch.
    QCOMPARE(made.size(), 10);
    // The third frame of one cut short, as a copy broken off part way leaves
    // it: neither Qt nor the converter reads it.
    QFile cut(m_dir.filePath("cut/f0003.png"));
    // ReadWrite keeps the content, so resize leaves the first 40 bytes of the real file. WriteOnly
    // would empty the file first and leave 40 bytes that are no PNG at all.
    QVERIFY(cut.open(QIODevice::ReadWrite));
    QVERIFY(cut.resize(40));
    // One still of another size in the middle of a sequence.
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::red);
    QVERIFY(small.save(m_dir.filePath("mixed/f0003.png")));
}

void TestImageSeq::playsLikeFfmpeg_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::newRow("png") << "png/f%04d.png";
    QTest::newRow("tiff") << "tiff/f%04d.tif";
}

void TestImageSeq::playsLikeFfmpeg()
{
    QFETCH(QString, pattern);
    // The reader is given the first file of the sequence, while ffmpeg below is given the whole
    // pattern: png/f%04d.png becomes png/f0001.png.
    const QString firstFile = m_dir.filePath(QString(pattern).replace("%04d", "0001"));
    std::unique_ptr<Media::Reader> reader = open(firstFile, {QUrl::fromLocalFile(m_dir.filePath("sound.wav"))});
    QVERIFY(reader->initialize());
    Media::FrameStream *stream = reader->frameStream();
    QVERIFY(stream);
    QCOMPARE(stream->frameCount(), 5);
    QCOMPARE(stream->frameRate(), Media::FrameRate(24, 1, false));
    // A sequence is named after its folder, here "png" or "tiff", not after its first file.
    QCOMPARE(reader->clipName(), QFileInfo(firstFile).dir().dirName());
    QCOMPARE(stream->audioSpec().sampleRate(), 48000);
    const QStringList md5s = TestSupport::MediaFixtures::frameMd5s({"-i", m_dir.filePath(pattern)}, "bgra");
    QCOMPARE(md5s.size(), 5);
    const QByteArray sound = TestSupport::MediaFixtures::decode({"-i", m_dir.filePath("sound.wav")}, {"-f", "s16le"});
    for (int f = 0; f < 5; ++f) {
        const Media::Frame frame = stream->getFrame();
        QVERIFY(!frame.isNull());
        QCOMPARE(md5Of(frame.picture()), md5s[f]);
        // 48000 / 24 samples a frame, taken from the separate WAV file; the
        // sound is 0.2 s long, so the last frame ends in silence.
        QCOMPARE(frame.audio().sampleCount(), 2000);
        // 2000 samples of 16 bits are 4000 bytes a frame. The sound has 9600 samples, or 19200
        // bytes, so the frame at f = 4 starts at byte 16000 and finds 3200 bytes; leftJustified
        // adds the 800 zero bytes of silence expected after them.
        QCOMPARE(frame.audio().data().left(4000).toByteArray(), sound.mid(4000 * f, 4000).leftJustified(4000, '\0'));
    }
    TestSupport::MessageLog log;
    // Reading past the fifth frame has to give a null frame, not the last picture again.
    QVERIFY(stream->getFrame().isNull());
}

void TestImageSeq::jpegSequence()
{
    std::unique_ptr<Media::Reader> reader = open(m_dir.filePath("jpeg/f0001.jpg"));
    QVERIFY(reader->initialize());
    // The encoding is checked by name and the pictures only by size, so this test does not depend
    // on two JPEG decoders agreeing to the last bit.
    QCOMPARE(reader->videoTrack()->encoding().internalName(), QString("jpeg"));
    for (int f = 0; f < 5; ++f) {
        const Media::Frame frame = reader->frameStream()->getFrame();
        QVERIFY(!frame.isNull());
        QCOMPARE(frame.picture().frameSize(), Media::FrameSize(64, 48));
    }
}

void TestImageSeq::seekReadsTheFrameSoughtNotWhatWasBuffered()
{
    std::unique_ptr<Media::Reader> reader = open(m_dir.filePath("png/f0001.png"));
    QVERIFY(reader->initialize());
    const QStringList md5s = TestSupport::MediaFixtures::frameMd5s({"-i", m_dir.filePath("png/f%04d.png")}, "bgra");
    Media::FrameStream *stream = reader->frameStream();
    QCOMPARE(md5Of(stream->getFrame().picture()), md5s[0]);
    // The jump from frame 1, which would be read next, to frame 3 skips two pictures; a reader
    // that served what it had already read ahead would show the wrong sum here.
    QVERIFY(stream->seek(3));
    QCOMPARE(md5Of(stream->getFrame().picture()), md5s[3]);
    QVERIFY(stream->seek(1));
    QCOMPARE(md5Of(stream->getFrame().picture()), md5s[1]);
    // Read without a seek: after a jump backwards, reading carries on from the new position, so
    // frame 2 follows frame 1.
    QCOMPARE(md5Of(stream->getFrame().picture()), md5s[2]);
}

void TestImageSeq::seekBounds()
{
    OpenSpec spec;
    spec.setPrimary(m_dir.filePath("png/f0001.png"));
    spec.setFileType(Util::FileType::png());
    Media::ImageSeqContainer container(spec);
    QVERIFY(container.initialize());
    TestSupport::MessageLog log;
    // Five frames have positions 0 to 4, so 5 is the first position that must be refused, and 4
    // below the last that must be accepted.
    QVERIFY(!container.seek(5));
    QVERIFY(log.contains(QtWarningMsg, QStringList{"ImageSeqStream: seek to non-existent position", "5"}));
    QVERIFY(container.seek(4));
    QCOMPARE(container.pos(), 4);
    QCOMPARE(container.frameSize(), Media::FrameSize(64, 48));
    QVERIFY(container.displayAspectRatio());
    // Every picture of a sequence decodes by itself, so decoding frame 3 starts at frame 3 and at
    // no earlier key frame.
    QCOMPARE(container.gopStartToDecode(3), std::optional<int>(3));
}

void TestImageSeq::audioComesOnlyFromWavFiles()
{
    OpenSpec spec;
    spec.setPrimary(m_dir.filePath("png/f0001.png"));
    spec.setFileType(Util::FileType::png());
    // The picture comes first in the list on purpose: it must be left out without taking up an
    // index, so the WAV file becomes stream 0 and there is no stream 1.
    spec.setAudio({QUrl::fromLocalFile(m_dir.filePath("png/f0002.png")), QUrl::fromLocalFile(m_dir.filePath("sound.wav"))});
    Media::ImageSeqContainer container(spec);
    QVERIFY(container.initialize());
    QCOMPARE(container.audioStreamCount(), 1);
    QVERIFY(container.audioStream(0));
    QVERIFY(!container.audioStream(1));
}

void TestImageSeq::notAFileUrl()
{
    OpenSpec spec;
    spec.setPrimary(QUrl("http://127.0.0.1:1/f0001.png"));
    spec.setFileType(Util::FileType::png());
    Media::ImageSeqContainer container(spec);
    TestSupport::MessageLog log;
    // A url that is not a local file is refused at initialization, with a warning, before any
    // frame is asked for.
    QVERIFY(!container.initialize());
    QVERIFY(log.contains(QtWarningMsg, "ImageSeqContainer: not a file url"));
}

void TestImageSeq::greyAndPalettePicturesPlay_data()
{
    QTest::addColumn<QString>("folder");
    QTest::newRow("grey") << "grey";
    QTest::newRow("palette") << "pal";
}

void TestImageSeq::greyAndPalettePicturesPlay()
{
    QFETCH(QString, folder);
    std::unique_ptr<Media::Reader> reader = open(m_dir.filePath(folder + "/f0001.png"));
    QVERIFY(reader->initialize());
    // Grey and palette files hold one value or index a pixel; comparing in bgra checks that they
    // are expanded to four bytes with the same colours ffmpeg gives.
    const QStringList md5s =
        TestSupport::MediaFixtures::frameMd5s({"-i", m_dir.filePath(folder + "/f%04d.png")}, "bgra");
    for (int f = 0; f < 5; ++f)
        QCOMPARE(md5Of(reader->frameStream()->getFrame().picture()), md5s[f]);
}

void TestImageSeq::filesQtCannotReadGoToTheConverter()
{
    TestSupport::MessageLog log;
    std::unique_ptr<Media::Reader> reader = open(m_dir.filePath("j2kpng/f0001.png"));
    QVERIFY(reader->initialize());
    for (int f = 0; f < 5; ++f)
        QVERIFY(!reader->frameStream()->getFrame().isNull());
    const QStringList qtFailures = log.warnings().filter("failed to load image file using qimage");
    // Five frames but a single warning: once Qt has failed on the first file, it must not be tried
    // again on the others. Each frame still has to arrive.
    QCOMPARE(qtFailures.size(), 1);
}

void TestImageSeq::jpeg2000SequencePlays()
{
    TestSupport::MessageLog log;
    std::unique_ptr<Media::Reader> reader = open(m_dir.filePath("j2k/f0001.j2k"));
    QVERIFY(reader->initialize());
    QCOMPARE(reader->videoTrack()->encoding().internalName(), QString("jpeg2000"));
    for (int f = 0; f < 5; ++f)
        QCOMPARE(reader->frameStream()->getFrame().picture().frameSize(), Media::FrameSize(64, 48));
    // The text matches the start of the Qt warning as well, so neither that one nor a general load
    // failure may be logged for files with the .j2k suffix.
    QVERIFY(log.warnings().filter("failed to load image file").isEmpty());
}

void TestImageSeq::aStillOfAnotherSizeIsNotShownAsTheFrameBefore()
{
    std::unique_ptr<Media::Reader> reader = open(m_dir.filePath("mixed/f0001.png"));
    QVERIFY(reader->initialize());
    Media::FrameStream *stream = reader->frameStream();
    QVERIFY(!stream->getFrame().isNull());
    QVERIFY(!stream->getFrame().isNull());
    // The log starts after the two good frames, so the warning looked for belongs to the read of
    // the 8x8 still. The result must be null and not the 64x48 picture read before it.
    TestSupport::MessageLog log;
    QVERIFY(stream->getFrame().isNull());
    QVERIFY(log.contains(QtWarningMsg, "ImageSeqDecoder: picture of"));
}

void TestImageSeq::dpxSequenceTakesItsFilmRate()
{
    const QString folder = m_dir.filePath("dpx");
    QVERIFY(QDir().mkpath(folder));
    for (int f = 1; f <= 5; ++f) {
        // A header of 2048 bytes, then 4 x 2 pixels of 4 bytes each: 2080 bytes. All fields not
        // set below stay zero.
        QByteArray bytes(2048 + 4 * 4 * 2, '\0');
        qToBigEndian<quint32>(0x53445058, bytes.data());
        qToBigEndian<quint32>(2048, bytes.data() + 4);
        qToBigEndian<quint32>(4, bytes.data() + 772);
        qToBigEndian<quint32>(2, bytes.data() + 776);
        bytes[800] = 50;
        bytes[801] = 2;
        bytes[803] = 10;
        const float rate = 25.0f;
        quint32 rateBits;
        // The header holds the bit pattern of the float. Copying the bits into an integer lets
        // them be written in big endian order; a plain conversion would store the number 25
        // instead.
        std::memcpy(&rateBits, &rate, 4);
        qToBigEndian<quint32>(rateBits, bytes.data() + 1724);
        // The timecode has one decimal digit in each four bits, so 0x10000000 reads 10:00:00:00.
        // Adding f - 1 counts the frames from 0 to 4 and stays within the last digit; beyond 9 a
        // plain addition would no longer give valid digits.
        qToBigEndian<quint32>(0x10000000u + quint32(f - 1), bytes.data() + 1920);
        QFile file(QDir(folder).filePath(QString("scan_%1.dpx").arg(f, 4, 10, QLatin1Char('0'))));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    std::unique_ptr<Media::Reader> reader = open(QDir(folder).filePath("scan_0001.dpx"));
    QVERIFY(reader->initialize());
    // The rate must come from the file header: the PNG and TIFF sequences above, opened the same
    // way, play at 24.
    QCOMPARE(reader->frameStream()->frameRate(), Media::FrameRate(25, 1, false));
    QCOMPARE(reader->startTimecode().toString(), QString("10:00:00:00"));
    QCOMPARE(reader->videoTrack()->encoding().internalName(), QString("dpx_rgb_10"));
    QVERIFY(!reader->frameStream()->getFrame().isNull());
}

void TestImageSeq::converterFlattensTheFirstLayer_data()
{
    // Names the converter would otherwise read as an option, a list of files
    // or a coder prefix.
    QTest::addColumn<QString>("name");
    QTest::newRow("plain") << "still.png";
    QTest::newRow("dash") << "-flatten.png";
    QTest::newRow("at") << "@list.png";
    QTest::newRow("prefix") << "gray:still.png";
    QTest::newRow("blank") << "a still.png";
}

void TestImageSeq::converterFlattensTheFirstLayer()
{
    QFETCH(QString, name);
    const QString folder = m_dir.filePath("converter");
    QVERIFY(QDir().mkpath(folder));
    QImage still(6, 4, QImage::Format_ARGB32);
    still.fill(Qt::transparent);
    // qRgb gives an opaque pixel, so this one must stay blue while the transparent ones around it
    // take the background.
    still.setPixel(1, 1, qRgb(0, 0, 255));
    QVERIFY(still.save(QDir(folder).filePath(name), "PNG"));
    const QString previous = QDir::currentPath();
    // The bare name only reaches the converter as it stands when the folder is the current one; a
    // full path would put the folder before the dash, the at sign or the prefix and the rows would
    // test nothing.
    QVERIFY(QDir::setCurrent(folder));
    const QImage image = Media::loadImageWithConverter(name);
    // Restored before the comparisons, because a failing QCOMPARE returns at once and would leave
    // later tests in this folder.
    QVERIFY(QDir::setCurrent(previous));
    QCOMPARE(image.size(), QSize(6, 4));
    // Transparent parts lie on the converter's white background.
    QCOMPARE(QColor(image.pixel(0, 0)), QColor(Qt::white));
    QCOMPARE(QColor(image.pixel(1, 1)), QColor(Qt::blue));
}

void TestImageSeq::converterFailuresGiveNoImage_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("warning");
    QTest::newRow("text") << QByteArray("no picture here\n") << "subprocess exited with error:";
    // The length is given because the bytes contain zeros, at the first of which a plain C string
    // would end: 8 bytes of signature, 4 of length and 4 of chunk name make 16.
    QTest::newRow("truncated png") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16) << "subprocess exited with error:";
    // Empty content means that no file is written, so the path does not exist; the empty warning
    // means that only the null image is checked.
    QTest::newRow("missing") << QByteArray() << "";
}

void TestImageSeq::converterFailuresGiveNoImage()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, warning);
    const QString path = m_dir.filePath(QString("broken-%1.png").arg(QTest::currentDataTag()));
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    TestSupport::MessageLog log;
    QVERIFY(Media::loadImageWithConverter(path).isNull());
    if (!warning.isEmpty())
        QVERIFY2(log.contains(QtWarningMsg, warning), qPrintable(log.warningText()));
}

void TestImageSeq::aTruncatedFrameFailsAlone_data()
{
    // The frames visited, in order, each by a seek; the third is cut short.
    QTest::addColumn<QList<int>>("visits");
    QTest::newRow("the frames after it") << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("the frames before it, revisited") << QList<int>{2, 0, 1};
    QTest::newRow("it and its neighbours again") << QList<int>{1, 2, 3, 2, 1, 2, 4};
    // Frame 2 is sought and fails, then 3 and 4 are read in turn, so a failed read still has to
    // move the position on by one.
    QTest::newRow("from it on, without seeks") << QList<int>{2, -3, -4};
}

// A frame that cannot be read is that frame alone: the frames after it, and
// those before it visited again, still have their pictures.
void TestImageSeq::aTruncatedFrameFailsAlone()
{
    QFETCH(QList<int>, visits);
    // The sums come from the intact png folder, made with the same options as the cut one, since
    // ffmpeg could not give five pictures for the cut files.
    const QStringList md5s = TestSupport::MediaFixtures::frameMd5s({"-i", m_dir.filePath("png/f%04d.png")}, "bgra");
    QCOMPARE(md5s.size(), 5);
    std::unique_ptr<Media::Reader> reader = open(m_dir.filePath("cut/f0001.png"));
    QVERIFY(reader->initialize());
    Media::FrameStream *stream = reader->frameStream();
    QCOMPARE(stream->frameCount(), 5);
    TestSupport::MessageLog log;
    // Deviations are collected and reported together, so one run shows every frame that went wrong
    // and not just the first.
    QStringList found;
    for (int visit : visits) {
        // A negative number is the frame that follows, read without a seek.
        const int frame = qAbs(visit);
        // Zero counts as a seek, so frame 0 cannot be marked as read without one.
        if (visit >= 0 && !stream->seek(frame)) {
            found << QStringLiteral("no seek to %1").arg(frame);
            continue;
        }
        const Media::Frame read = stream->getFrame();
        if (frame == 2) {
            // Either a null frame or a frame without a picture will do; what must not come back is
            // a picture, such as that of a neighbour.
            if (!read.isNull() && !read.picture().isNull())
                found << QStringLiteral("frame 2 has a picture");
        } else if (read.isNull() || read.picture().isNull()) {
            found << QStringLiteral("frame %1 has no picture").arg(frame);
        } else if (md5Of(read.picture()) != md5s[frame]) {
            found << QStringLiteral("frame %1 shows another picture").arg(frame);
        }
    }
    QVERIFY2(found.isEmpty(), qPrintable(found.join(QStringLiteral("; ")) + QLatin1Char('\n') + log.warningText()));
    // Every row visits frame 2, so the load failure must have been logged in each.
    QVERIFY2(log.contains(QtWarningMsg, "failed to load image file"), qPrintable(log.warningText()));
}

// Runs without a GUI application, which QImage does not need. The moc file is included because the
// class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestImageSeq)
#include "tst_imageseq.moc"
