/*
 * Drives a SocketInput over loopback TCP connections and checks what it publishes from the bytes
 * it is sent. Free functions build packets in two layouts, a raw little-endian one and one written
 * through QDataStream, and Channel holds the sending ends of the sockets. A test sends packets,
 * waits with QTRY_COMPARE for writeCount() to reach the expected number while the event loop runs,
 * then looks at the frames and the reader's position. Payloads are patterned by seed, so a lost,
 * shifted or repeated picture shows as a byte difference.
 */
#include "player/socketinput.h"

#include <QBitArray>
#include <QBuffer>
#include <QDataStream>
#include <QImage>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtEndian>
#include <QtTest>

#include <memory>

namespace {

// Packets written here field by field from the wire layouts, not with the
// parser's code.
struct Tc
{
    qint32 h = 10, m = 0, s = 0, f = 0, num = 25, den = 1;
    bool drop = false;
    // The factor 25 does not follow num, so this holds for 25 frames a second: 10:00:00:07 gives
    // 36000 * 25 + 7 = 900007. The test that varies the rate brings its own expected positions.
    qint64 frames() const { return ((qint64(h) * 60 + m) * 60 + s) * 25 + f; }
};

void le32(QByteArray &out, qint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// Seven 32-bit fields, 28 bytes, with the rate ahead of the time. serialisedTimecode() puts the
// time first and writes the drop flag as one byte.
void rawTimecode(QByteArray &out, const Tc &tc)
{
    le32(out, tc.num);
    le32(out, tc.den);
    le32(out, tc.drop ? 1 : 0);
    le32(out, tc.h);
    le32(out, tc.m);
    le32(out, tc.s);
    le32(out, tc.f);
}

// The leading bytes are the packet kind (1 for video), the compression and 0 for the raw layout.
// The header takes 3 + 28 + 4 + 4 + 8 + 4 = 51 bytes. The size field comes from the payload, not
// from width and height, so a payload cut short still makes a well-formed packet whose picture
// does not fit.
QByteArray rawVideo(const Tc &tc, int width, int height, const QByteArray &payload, qint8 compression = 0)
{
    QByteArray out;
    out.append(char(1)).append(char(compression)).append(char(0));
    rawTimecode(out, tc);
    le32(out, width);
    le32(out, height);
    out.append(QByteArray(8, '\0'));
    le32(out, payload.size());
    out.append(payload);
    return out;
}

// QDataStream is big-endian by default and writes a bool as one byte, which makes 6 * 4 + 1 = 25
// bytes.
void serialisedTimecode(QDataStream &s, const Tc &tc)
{
    s << tc.h << tc.m << tc.s << tc.f << tc.num << tc.den << tc.drop;
}

// Leaves out the kind byte, since one packet may hold a video and an audio part: the caller puts 1
// in front for video alone, or 3 when an audio part follows.
QByteArray serialisedVideoPart(const Tc &tc, int width, int height, const QByteArray &payload, qint8 compression)
{
    QByteArray out;
    out.append(char(compression)).append(char(1));
    QBuffer buffer(&out);
    // Append puts the stream behind the two bytes already in out; a plain WriteOnly would begin at
    // offset 0.
    buffer.open(QIODevice::Append);
    QDataStream s(&buffer);
    serialisedTimecode(s, tc);
    s << qint32(width) << qint32(height) << QStringLiteral("yuv422p") << payload;
    return out;
}

// With no samples the part ends after the empty array: no channel bits, count or rate follow.
QByteArray serialisedAudioPart(const Tc &tc, const QByteArray &samples, int channels, int sampleCount,
                               qint8 compression = 0)
{
    QByteArray out;
    out.append(char(compression)).append(char(1));
    QBuffer buffer(&out);
    buffer.open(QIODevice::Append);
    QDataStream s(&buffer);
    serialisedTimecode(s, tc);
    s << samples;
    if (samples.isEmpty())
        return out;
    // Using every second of 40 bits leaves room for 20 channels; two channels set bits 0 and 2.
    QBitArray bits(40);
    for (int i = 0; i < channels; ++i)
        bits.setBit(i * 2); // set bits spread out: only the count matters
    s << bits << qint32(sampleCount) << qint32(48000) << qint32(0);
    return out;
}

QByteArray rawAudio(const Tc &tc, const QByteArray &samples, int channels, int sampleCount)
{
    QByteArray out;
    out.append(char(2)).append(char(0)).append(char(0));
    rawTimecode(out, tc);
    le32(out, samples.isEmpty() ? 0 : samples.size());
    if (samples.isEmpty())
        return out;
    out.append(samples);
    le32(out, sampleCount);
    le32(out, 48000);
    le32(out, 0);
    char b[2];
    qToLittleEndian(quint16(channels), b);
    // The explicit length is needed, as the two zero bytes would read as an empty C string.
    out.append(b, 2).append("\0\0", 2);
    return out;
}

// Sized for planar 8-bit 4:2:2, a full luma plane and two chroma planes of half the width: 640 x
// 360 gives 460800 bytes. Since 13 is odd, the pattern runs through all 256 byte values before it
// repeats, and the seeds used here differ at each byte.
QByteArray planes(int width, int height, int seed)
{
    QByteArray b(width * height * 2, Qt::Uninitialized);
    for (int i = 0; i < b.size(); ++i)
        b[i] = char((i + seed) * 13);
    return b;
}

QByteArray pcm(int channels, int samples, int seed)
{
    QByteArray b(channels * samples * 2, Qt::Uninitialized);
    for (int i = 0; i < b.size(); ++i)
        b[i] = char(i * 3 + seed);
    return b;
}

QByteArray pictureBytes(const Media::Frame &frame)
{
    const Media::Picture p = frame.picture();
    QByteArray all;
    for (int i = 0; i < p.planeCount(); ++i)
        all += p.plane(i).data().toByteArray();
    return all;
}

// A live channel: the server ends of the two connections, the input over the client ends.
struct Channel
{
    // QVERIFY leaves the constructor on failure, with input still null. The video connection is
    // accepted before the audio one is opened, so connectOne() takes the connection of the client
    // it just made.
    explicit Channel(bool withAudio)
    {
        QVERIFY(server.listen(QHostAddress::LocalHost));
        auto *videoClient = connectOne(&video);
        QTcpSocket *audioClient = withAudio ? connectOne(&audio) : nullptr;
        input = std::make_unique<SocketInput>(videoClient, audioClient);
    }
    // No event loop runs here, so both ends are waited for in turn. A timeout only warns;
    // serverSide may then be left null.
    QTcpSocket *connectOne(std::unique_ptr<QTcpSocket> *serverSide)
    {
        auto *client = new QTcpSocket;
        client->connectToHost(QHostAddress::LocalHost, server.serverPort());
        if (!client->waitForConnected(10000) || !server.waitForNewConnection(10000))
            qWarning() << "Channel: no connection";
        serverSide->reset(server.nextPendingConnection());
        return client;
    }
    // write() may only queue the bytes, so the loop pushes them out before returning, or gives up
    // when a wait fails. TCP keeps no write boundaries: the receiver may still see two sends
    // joined.
    void send(QTcpSocket *socket, const QByteArray &bytes)
    {
        socket->write(bytes);
        while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(10000)) {
        }
    }

    // Declared first so that it is destroyed last. Accepted sockets are children of the server,
    // and a server that went first would delete sockets that video and audio still own.
    QTcpServer server;
    std::unique_ptr<QTcpSocket> video;
    std::unique_ptr<QTcpSocket> audio;
    std::unique_ptr<SocketInput> input;
};

} // namespace

// Qt Test runs the private slots in the order declared. Each test builds its own Channel, so no
// buffered bytes or reader position carry over.
class TestSocketInput : public QObject
{
    Q_OBJECT

private slots:
    void beforeAnyFrame();
    void rawVideo();
    void wireTimecode_data();
    void wireTimecode();
    void wrongSizeDropsFrame();
    void serialisedCompressedVideo();
    void splitPacket();
    void picturesInBurstsAndAcrossWrites();
    void resetMarker_data();
    void resetMarker();
    void malformedResyncs();
    void videoAndSoundInOnePacket();
    void rawSoundAndFrameWithout();
    void compressedSound();
    void stepping();
    void jpegPicture();
};

void TestSocketInput::beforeAnyFrame()
{
    Channel c(false);
    QCOMPARE(c.input->position(), -1);
    QVERIFY(c.input->getFrame().isNull());
    QCOMPARE(c.input->frameCount(), 2147483647);
}

// This slot hides the packet builder of the same name, hence ::rawVideo in the calls throughout
// the class.
void TestSocketInput::rawVideo()
{
    Channel c(false);
    Tc tc;
    tc.f = 7;
    const QByteArray payload = planes(640, 360, 1);
    QCOMPARE(payload.size(), 460800);
    c.send(c.video.get(), ::rawVideo(tc, 640, 360, payload));
    QTRY_COMPARE(c.input->writeCount(), 1);
    const Media::Frame frame = c.input->getFrame();
    QCOMPARE(frame.picture().packing(), Media::PackingYuv422p);
    QCOMPARE(frame.picture().frameSize(), Media::FrameSize(640, 360));
    QCOMPARE(pictureBytes(frame), payload);
    QCOMPARE(c.input->position(), int(tc.frames()));
    QVERIFY(c.input->hasNewFrame());
    QCOMPARE(c.input->currentTimecode(), Media::Timecode(10, 0, 0, 7, Media::FrameRate(25, 1, false)));
    QCOMPARE(c.input->frameRate(), Media::FrameRate(25, 1, false));
}

void TestSocketInput::wireTimecode_data()
{
    QTest::addColumn<int>("hours");
    QTest::addColumn<int>("numerator");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("warning");

    // The frame goes on with the invalid timecode, whose number is 0.
    QTest::newRow("invalid rate") << 10 << 0 << 0 << QStringLiteral("^invalid timecode: 10 59 59 0 0 1$");
    // 23:59:59 is 86399 seconds, and 86399 * 24000 = 2073576000 is still below 2147483647.
    QTest::newRow("fast rate, number within 32 bits") << 23 << 24000 << 86399 * 24000 << QString();
    // 86399 * 100000 = 8639900000 does not fit an int, so position 0 and a null timecode are
    // expected instead of a wrapped number.
    QTest::newRow("number beyond 32 bits")
        << 23 << 100000 << 0 << QStringLiteral("timecode out of range: 23 59 59 0 100000 1");
}

void TestSocketInput::wireTimecode()
{
    QFETCH(int, hours);
    QFETCH(int, numerator);
    QFETCH(int, position);
    QFETCH(QString, warning);
    Channel c(false);
    Tc tc;
    tc.h = hours;
    tc.m = 59;
    tc.s = 59;
    tc.num = numerator;
    // Registered before the send, as the warning comes while the packet is parsed. A registered
    // message that never arrives fails the test.
    if (!warning.isEmpty())
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    c.send(c.video.get(), ::rawVideo(tc, 16, 8, planes(16, 8, 1)));
    QTRY_COMPARE(c.input->writeCount(), 1);
    QCOMPARE(c.input->position(), position);
    QCOMPARE(c.input->currentTimecode().isNull(), !warning.isEmpty());
}

void TestSocketInput::wrongSizeDropsFrame()
{
    Channel c(false);
    Tc tc;
    c.send(c.video.get(), ::rawVideo(tc, 640, 360, planes(640, 360, 1)));
    QTRY_COMPARE(c.input->writeCount(), 1);
    tc.f = 1;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("video payload of 460799 bytes does not fit"));
    // One byte short in payload and size field alike, so the parser can step over the packet and
    // find the next one without a marker.
    c.send(c.video.get(), ::rawVideo(tc, 640, 360, planes(640, 360, 2).left(460799)));
    tc.f = 2;
    c.send(c.video.get(), ::rawVideo(tc, 640, 360, planes(640, 360, 3)));
    QTRY_COMPARE(c.input->writeCount(), 2);
    QCOMPARE(pictureBytes(c.input->getFrame()), planes(640, 360, 3));
    QCOMPARE(c.input->position(), int(tc.frames()));
}

void TestSocketInput::serialisedCompressedVideo()
{
    Channel c(false);
    Tc tc;
    tc.s = 12;
    const QByteArray payload = planes(320, 180, 5);
    // qCompress() puts the unpacked size in four big-endian bytes ahead of the zlib data.
    c.send(c.video.get(), char(1) + serialisedVideoPart(tc, 320, 180, qCompress(payload), 1));
    QTRY_COMPARE(c.input->writeCount(), 1);
    QCOMPARE(pictureBytes(c.input->getFrame()), payload);
    QCOMPARE(c.input->position(), int(tc.frames()));
}

void TestSocketInput::splitPacket()
{
    Channel c(false);
    Tc tc;
    const QByteArray packet = ::rawVideo(tc, 64, 32, planes(64, 32, 9));
    // The packet has 51 + 4096 = 4147 bytes. The cut at 20 falls inside the minutes field of the
    // header, the one at 3020 inside the picture.
    c.send(c.video.get(), packet.left(20));
    c.send(c.video.get(), packet.mid(20, 3000));
    c.send(c.video.get(), packet.mid(3020));
    tc.f = 1;
    c.send(c.video.get(), ::rawVideo(tc, 64, 32, planes(64, 32, 10)));
    QTRY_COMPARE(c.input->writeCount(), 2);
    QCOMPARE(pictureBytes(c.input->getFrame()), planes(64, 32, 10));
    QCOMPARE(c.input->writeCount(), 2);
}

void TestSocketInput::picturesInBurstsAndAcrossWrites()
{
    // Pictures far larger than one read, several to a write and the last one
    // split across two writes, with a small packet between them: the input
    // grows its buffer, steps over the packets it parsed and moves the half-read
    // picture, and every picture must still arrive whole.
    Channel c(false);
    Tc tc;
    QByteArray stream;
    QList<QByteArray> payloads;
    for (int i = 0; i < 5; ++i) {
        tc.f = i;
        const bool small = i == 2;
        payloads.append(small ? planes(16, 8, 40 + i) : planes(640, 360, 40 + i));
        stream += small ? ::rawVideo(tc, 16, 8, payloads.last()) : ::rawVideo(tc, 640, 360, payloads.last());
    }
    // Holds back the last 230400 bytes, so four packets are complete and the fifth has its header
    // and half its picture.
    const int cut = stream.size() - payloads.last().size() / 2;
    c.send(c.video.get(), stream.left(cut));
    QTRY_COMPARE(c.input->writeCount(), 4);
    QCOMPARE(pictureBytes(c.input->getFrame()), payloads.at(3));
    c.send(c.video.get(), stream.mid(cut));
    QTRY_COMPARE(c.input->writeCount(), 5);
    // getFrame() above left the reader on the fourth frame; this call moves it on by one, although
    // the argument is 0.
    c.input->setPosition(0);
    QCOMPARE(pictureBytes(c.input->getFrame()), payloads.at(4));
    QCOMPARE(c.input->position(), int(tc.frames()));
}

namespace {

QByteArray smallFrame(int seed)
{
    Tc tc;
    tc.f = seed % 25;
    return ::rawVideo(tc, 64, 32, planes(64, 32, seed));
}

// Overwrites bytes in place and keeps the length, which needs a payload of at least 2005 bytes.
QByteArray withMarkers(QByteArray payload)
{
    payload.replace(0, 5, "CLEAR");
    payload.replace(2000, 5, "CLEAR");
    return payload;
}

} // namespace

// A row lists the writes to send and the pictures that must come out, in order. CLEAR abandons an
// unfinished packet and starts parsing afresh, yet the same five bytes may occur in picture data,
// so there are rows for both.
void TestSocketInput::resetMarker_data()
{
    QTest::addColumn<QList<QByteArray>>("writes");
    QTest::addColumn<QList<QByteArray>>("pictures");

    const QByteArray small = smallFrame(1);
    const QByteArray large = ::rawVideo(Tc(), 640, 360, planes(640, 360, 1));
    const QByteArray p2 = planes(64, 32, 2);
    const QByteArray p3 = planes(64, 32, 3);

    QTest::newRow("half packet, then marker and packet")
        << QList<QByteArray>{ small.left(100), "CLEAR" + smallFrame(2) } << QList<QByteArray>{ p2 };
    QTest::newRow("half packet, marker and packet in one write")
        << QList<QByteArray>{ small.left(100) + "CLEAR" + smallFrame(2) } << QList<QByteArray>{ p2 };
    // The half picture declares far more than follows it.
    QTest::newRow("half a large picture, then marker and packets")
        << QList<QByteArray>{ large.left(large.size() / 2), "CLEAR" + smallFrame(2) + smallFrame(3) }
        << QList<QByteArray>{ p2, p3 };
    QTest::newRow("half a large picture, marker and packets in one write")
        << QList<QByteArray>{ large.left(large.size() / 2) + "CLEAR" + smallFrame(2) + smallFrame(3) }
        << QList<QByteArray>{ p2, p3 };
    QTest::newRow("marker split across writes")
        << QList<QByteArray>{ large.left(1000) + "CL", "EAR" + smallFrame(2) } << QList<QByteArray>{ p2 };
    // What follows the marker ends exactly where the half packet's declared
    // size does, so it reads as a whole packet with a picture of the right size.
    const QByteArray filler = ::rawVideo(Tc(), 50, 40, planes(50, 40, 2));
    // The filler packet has 51 + 4000 = 4051 bytes, so 4147 - 5 - 4051 = 91 bytes of the small
    // packet go first, and the sum is again the declared 4147. The filler's own picture must come
    // out, not the one patched together.
    QTest::newRow("half packet that the next packet completes")
        << QList<QByteArray>{ small.left(small.size() - 5 - filler.size()), "CLEAR" + filler + smallFrame(3) }
        << QList<QByteArray>{ planes(50, 40, 2), p3 };

    const QByteArray marked = withMarkers(planes(64, 32, 4));
    QTest::newRow("markers inside a picture are data")
        << QList<QByteArray>{ "CLEAR" + ::rawVideo(Tc(), 64, 32, marked), smallFrame(5) }
        << QList<QByteArray>{ marked, planes(64, 32, 5) };
    QByteArray markedAtEnd = planes(64, 32, 6);
    // The next packet follows these five bytes at once, which looks just like a reset and a
    // packet.
    markedAtEnd.replace(markedAtEnd.size() - 5, 5, "CLEAR");
    QTest::newRow("marker that ends a picture is data")
        << QList<QByteArray>{ ::rawVideo(Tc(), 64, 32, markedAtEnd), smallFrame(5) }
        << QList<QByteArray>{ markedAtEnd, planes(64, 32, 5) };
    const QByteArray markedLarge = withMarkers(planes(640, 360, 6));
    const QByteArray largeMarked = ::rawVideo(Tc(), 640, 360, markedLarge);
    // 51 + 2005 = 2056: the first write ends right behind the second marker, with most of the
    // picture still to come.
    const int cut = largeMarked.size() - markedLarge.size() + 2005;
    QTest::newRow("markers inside a picture that comes in pieces are data")
        << QList<QByteArray>{ largeMarked.left(cut), largeMarked.mid(cut), smallFrame(3) }
        << QList<QByteArray>{ markedLarge, p3 };
    QTest::newRow("half packet, marker and a packet with markers inside")
        << QList<QByteArray>{ small.left(100), "CLEAR" + ::rawVideo(Tc(), 64, 32, marked) + smallFrame(3) }
        << QList<QByteArray>{ marked, p3 };
}

void TestSocketInput::resetMarker()
{
    QFETCH(QList<QByteArray>, writes);
    QFETCH(QList<QByteArray>, pictures);
    Channel c(false);
    for (const QByteArray &bytes : qAsConst(writes))
        c.send(c.video.get(), bytes);
    // Once this last packet is published, everything before it has been read.
    Tc tc;
    tc.f = 24;
    const QByteArray last = planes(16, 8, 99);
    c.send(c.video.get(), ::rawVideo(tc, 16, 8, last));
    // The count does not show which pictures arrived, so they are read back in order below.
    QTRY_COMPARE(c.input->writeCount(), pictures.size() + 1);
    // A reader never placed steps from 0, before the first frame.
    c.input->setPosition(0);
    for (const QByteArray &picture : qAsConst(pictures)) {
        // The call before the loop leaves the reader ahead of the first frame, so the first round
        // lands on picture 0.
        c.input->setPosition(0);
        QCOMPARE(pictureBytes(c.input->getFrame()), picture);
    }
    c.input->setPosition(0);
    QCOMPARE(pictureBytes(c.input->getFrame()), last);
    QCOMPARE(c.input->position(), int(tc.frames()));
}

void TestSocketInput::malformedResyncs()
{
    Channel c(false);
    Tc tc;
    QByteArray bad = ::rawVideo(tc, 64, 32, QByteArray());
    // With an empty payload the size field is the last four bytes; it is replaced by a negative
    // size.
    bad.chop(4);
    le32(bad, -5);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("malformed packet"));
    // An unusable size leaves the end of the packet unknown, so the bytes that follow are skipped
    // until the next CLEAR.
    c.send(c.video.get(), bad + "garbage that is no packet");
    c.send(c.video.get(), "CLEAR" + ::rawVideo(tc, 64, 32, planes(64, 32, 6)));
    QTRY_COMPARE(c.input->writeCount(), 1);
    QCOMPARE(pictureBytes(c.input->getFrame()), planes(64, 32, 6));
}

void TestSocketInput::videoAndSoundInOnePacket()
{
    Channel c(true);
    Tc tc;
    tc.f = 4;
    const QByteArray samples = pcm(2, 1920, 1);
    // Both parts in one packet keep their order: the picture is there when the sound publishes.
    c.send(c.audio.get(), char(3) + serialisedVideoPart(tc, 64, 32, planes(64, 32, 1), 0)
                              + serialisedAudioPart(tc, samples, 2, 1920));
    // One frame, not two: the picture part of this packet does not publish by itself.
    QTRY_COMPARE(c.input->writeCount(), 1);
    Media::Frame frame = c.input->getFrame();
    QVERIFY(c.input->hasNewFrame());
    QCOMPARE(frame.audio().data().toByteArray(), samples);
    QCOMPARE(frame.audio().channelCount(), 2);
    QCOMPARE(frame.audio().sampleCount(), 1920);
    QCOMPARE(pictureBytes(frame), planes(64, 32, 1));

    // Sound of the next frame without a picture of its own: the last picture, out of step.
    tc.f = 5;
    c.send(c.audio.get(), char(2) + serialisedAudioPart(tc, pcm(2, 1920, 2), 2, 1920));
    QTRY_COMPARE(c.input->writeCount(), 2);
    c.input->setPosition(0);
    frame = c.input->getFrame();
    // This tells of the picture: it is false although the frame has new sound.
    QVERIFY(!c.input->hasNewFrame());
    QCOMPARE(pictureBytes(frame), planes(64, 32, 1));
    QCOMPARE(c.input->position(), int(tc.frames()));
}

void TestSocketInput::rawSoundAndFrameWithout()
{
    Channel c(true);
    Tc tc;
    c.send(c.audio.get(), ::rawAudio(tc, pcm(4, 960, 3), 4, 960));
    QTRY_COMPARE(c.input->writeCount(), 1);
    QCOMPARE(c.input->getFrame().audio().data().toByteArray(), pcm(4, 960, 3));
    QCOMPARE(c.input->getFrame().audio().channelCount(), 4);
    tc.f = 1;
    // Empty sound still publishes a frame, one whose audio is null.
    c.send(c.audio.get(), ::rawAudio(tc, QByteArray(), 0, 0));
    QTRY_COMPARE(c.input->writeCount(), 2);
    c.input->setPosition(0);
    QVERIFY(c.input->getFrame().audio().isNull());
    QCOMPARE(c.input->currentTimecode().frame(), 1);
    // Sound that does not fit its description is dropped.
    tc.f = 2;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("audio payload of .* does not fit"));
    // 100 bytes against the 2 * 960 * 2 = 3840 described. The size field says 100 too, so the next
    // packet is still found.
    c.send(c.audio.get(), ::rawAudio(tc, pcm(2, 960, 3).left(100), 2, 960));
    tc.f = 3;
    c.send(c.audio.get(), ::rawAudio(tc, pcm(2, 960, 4), 2, 960));
    QTRY_COMPARE(c.input->writeCount(), 3);
    // Read without a setPosition() call: the timecode is that of the packet just published, not of
    // the frame last stepped to.
    QCOMPARE(c.input->currentTimecode().frame(), 3);
}

void TestSocketInput::compressedSound()
{
    Channel c(true);
    Tc tc;
    c.send(c.audio.get(), char(2) + serialisedAudioPart(tc, qCompress(pcm(2, 1600, 8)), 2, 1600, 1));
    QTRY_COMPARE(c.input->writeCount(), 1);
    QCOMPARE(c.input->getFrame().audio().data().toByteArray(), pcm(2, 1600, 8));
    // A compressed payload that claims more than any frame holds is refused before it is unpacked.
    QByteArray bomb = qCompress(QByteArray(1000, '\0'));
    // This is the top byte of the declared size: 1000 (0x3e8) becomes 0x7f0003e8, or 2130707432
    // bytes, still positive as an int.
    bomb[0] = char(0x7f);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("compressed payload declares"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("audio payload does not uncompress"));
    c.send(c.audio.get(), char(2) + serialisedAudioPart(tc, bomb, 2, 1600, 1));
    c.send(c.audio.get(), char(2) + serialisedAudioPart(tc, pcm(2, 1600, 9), 2, 1600));
    QTRY_COMPARE(c.input->writeCount(), 2);
}

void TestSocketInput::stepping()
{
    Channel c(false);
    QCOMPARE(c.input->position(), -1);
    Tc tc;
    // tc is captured by reference, so the numbering runs on over calls and wraps at 25: after 40
    // frames tc.f is 15.
    auto sendFrames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            tc.f = (tc.f + 1) % 25;
            c.send(c.video.get(), ::rawVideo(tc, 16, 8, planes(16, 8, tc.f)));
        }
    };
    sendFrames(1);
    QTRY_COMPARE(c.input->writeCount(), 1);
    // The delay depends on what is buffered and where the reader stands: 400 with one frame, 0
    // with ten and no reader placed, 44 after a step while behind, 40 on the newest.
    QCOMPARE(c.input->frameDelay(), 400);
    sendFrames(9);
    QTRY_COMPARE(c.input->writeCount(), 10);
    QCOMPARE(c.input->frameDelay(), 0);
    c.input->setPosition(0);
    QCOMPARE(c.input->frameDelay(), 44);
    sendFrames(30);
    QTRY_COMPARE(c.input->writeCount(), 40);
    c.input->setPosition(0); // 38 behind: jump to the newest
    QCOMPARE(c.input->position(), int(tc.frames()));
    QCOMPARE(c.input->frameDelay(), 40);
    c.input->setPosition(0); // ahead of the writer: stay on the newest
    QCOMPARE(c.input->position(), int(tc.frames()));
    QCOMPARE(pictureBytes(c.input->getFrame()), planes(16, 8, tc.f));
}

// Compression 2 carries a JPEG file, whose size says nothing about width and height, and the
// picture comes out packed instead of planar.
void TestSocketInput::jpegPicture()
{
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(QColor(128, 128, 128));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(image.save(&buffer, "JPG", 95));
    Channel c(false);
    Tc tc;
    c.send(c.video.get(), ::rawVideo(tc, 64, 32, jpeg, 2));
    QTRY_COMPARE(c.input->writeCount(), 1);
    const Media::Picture picture = c.input->getFrame().picture();
    QCOMPARE(picture.packing(), Media::PackingYuv422);
    QCOMPARE(picture.frameSize(), Media::FrameSize(64, 32));
    // Packed Y'CbCr 4:2:2: every other byte is luma; mid grey is near 126.
    const QByteArray bytes = picture.plane(0).data().toByteArray();
    // Full-range grey 128 becomes 16 + 128 * 219 / 255 = 125.9 in video range, and neutral chroma
    // stays at 128. The margin of 4 allows for lossy coding and rounding.
    QVERIFY(qAbs(int(uchar(bytes.at(0))) - 126) <= 4);
    QVERIFY(qAbs(int(uchar(bytes.at(1))) - 128) <= 4);
}

// A QCoreApplication is enough: it supplies the event loop for the sockets, and QImage, unlike
// QPixmap, needs no GUI application.
QTEST_GUILESS_MAIN(TestSocketInput)
#include "tst_socketinput.moc"
