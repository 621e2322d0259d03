/*
 * Drives CodecVideoDecoder, CodecBufStream and CodecCallbacks with no real codec behind them. A
 * test queues states in FakeStream; the decoder feeds it bytes, asks for its state and, on
 * PictureReady, takes a picture, which the fake numbers so that order and buffer reuse can be read
 * back from the pixels. ScriptedDecoder hands that stream to the decoder and keeps a pointer to
 * it, so a test calls initialize() before it scripts anything. In these tests decode() returns 2
 * when a picture became ready, 1 when none did and 0 when it gave up on the stream.
 */
#include "media/encodings.h"
#include "media/reader/codec/codecbufstream.h"
#include "media/reader/codec/codeccallbacks.h"
#include "media/reader/codec/codecstream.h"
#include "media/reader/codec/codecvideodecoder.h"
#include "support/messagelog.h"
#include "util/kelmerror.h"

#include <QTest>

using namespace Media;

namespace {

// A scripted decoder stream: records every request, takes at most `piece`
// bytes a feed, and reports what the test sets.
class FakeStream : public CodecStream
{
public:
    // Lives outside the stream, so a test can still read it once the stream has been moved into
    // its owner. In ScriptedDecoder it is a member of the derived class and is destroyed before
    // the base class, so a FakeStream destructor must not write to it.
    struct Log
    {
        QList<quint32> requests;
        int feeds = 0;
        int takes = 0;
    };
    explicit FakeStream(Log &log) : m_log(log) {}

    // Null data asks for a drain: with drainResult 3 the calls return 3, 2, 1 and then 0, so a
    // loop that drains until 0 comes to an end. Otherwise the return value is the bytes taken:
    // with piece 4 a 12 byte packet needs three feeds, and with piece 0 nothing is ever taken.
    int feed(const uchar *data, int count) override
    {
        ++m_log.feeds;
        if (!data)
            return drainResult > 0 ? drainResult-- : 0;
        return qMin(count, piece);
    }
    // The id is recorded before it can be refused, so a failing request counts in the log too.
    // State and Flush both take the next entry from the front of the same queue, so a successful
    // flush uses up a scripted state. An empty queue reads as 0, nothing to report.
    quint32 request(quint32 id, qint64) override
    {
        m_log.requests << id;
        if (id == failingRequest)
            return 1;
        if (id == State || id == Flush) {
            if (id == Flush && flushFails)
                return FlushFailure;
            return states.isEmpty() ? 0 : states.takeFirst();
        }
        return 0;
    }
    int takePicture(CodecFrameRecord &record) override
    {
        // Counted even when the take fails or the record has no plane to write to. A skipped
        // picture therefore still uses up its number, and the one after two skipped pictures
        // carries 3.
        ++m_log.takes;
        // Each picture delivered carries its number in its first byte.
        if (takeResult == 0 && record.plane[0])
            record.plane[0][0] = uchar(m_log.takes);
        return takeResult;
    }
    // Fills nothing in, so the picture size in these tests rests on the encoding given to the
    // decoder.
    int sequenceInfo(CodecSequenceInfo &) override { return 1; }

    int piece = 1 << 30;
    int drainResult = 0;
    quint32 failingRequest = 0;
    bool flushFails = false;
    int takeResult = 0;
    QList<quint32> states;

private:
    Log &m_log;
};

// A decoder over a FakeStream that the test keeps a pointer to.
class ScriptedDecoder : public CodecVideoDecoder
{
public:
    explicit ScriptedDecoder(const Encoding &encoding)
        : CodecVideoDecoder(QStringLiteral("ScriptedDecoder"), encoding)
    {
    }
    FakeStream::Log log;
    // Not owned: the decoder holds the stream, and each createVideoStream() call that makes one
    // points this at the newest.
    FakeStream *stream = nullptr;
    bool noStream = false;

protected:
    std::unique_ptr<CodecStream> createVideoStream() override
    {
        if (noStream)
            return nullptr;
        auto s = std::make_unique<FakeStream>(log);
        stream = s.get();
        return s;
    }
};

Encoding sized(int width, int height)
{
    Encoding e = Encodings::xdcam_hd_422_cbr_1080i();
    e.setGeometry(FrameGeometry::fromSize(width, height), true);
    return e;
}

// A packet whose content doesn't matter, since the fake looks only at the pointer and the count.
// bytes must stay declared before block: members are initialised in that order, and block wraps
// the memory of bytes.
struct Bytes
{
    explicit Bytes(int n) : bytes(n, '\x42'), block(Mem::Section::wrap(bytes.data(), quint32(bytes.size()))) {}
    Mem::Section section() const { return Mem::Section::whole(block); }
    QByteArray bytes;
    Mem::BlockPtr block;
};

} // namespace

class TestCodecVideoDecoder : public QObject
{
    Q_OBJECT

private slots:
    void initializeStopsAtTheFirstRefusedRequest_data();
    void initializeStopsAtTheFirstRefusedRequest();
    void flushFailureIsAWarningNotAnException();
    void operationsWithoutAStreamAssert();
    void packetTakenInPiecesIsCheckedPerPiece();
    void pictureReadyButNeverDeliveredIsBounded();
    void resetDropsPictures();
    void takenPicturesKeepTheirPixels();
    void picturesDecodedOnTheWayAreNotCopiedOut();
    void aSeekReusesThePicturesBuffers();
    void oddHeightIsRoundedUp();
    void callbacksFormatAndCut();
};

// The number of requests is the place of the failing one in the setup sequence: options, parse
// init, headers, frames. A refusal at the third step must leave three in the log and never reach
// the fourth.
void TestCodecVideoDecoder::initializeStopsAtTheFirstRefusedRequest_data()
{
    QTest::addColumn<quint32>("failing");
    QTest::addColumn<int>("requests");
    QTest::addColumn<QString>("message");
    QTest::newRow("options") << quint32(CodecStream::SetOptions) << 1
                             << "MainConceptBufStream Unable to set options in the decoder";
    QTest::newRow("parse init") << quint32(CodecStream::ParseInit) << 2
                                << "MainConceptBufStream Unable to execute bufstream parseInit step";
    QTest::newRow("headers") << quint32(CodecStream::ParseHeaders) << 3
                             << "MainConceptBufStream Unable to set the decoder to parser headers on the next data";
    QTest::newRow("frames") << quint32(CodecStream::ParseFrames) << 4
                            << "MainConceptBufStream Unable to set the decoder state to start parsing frames";
}

void TestCodecVideoDecoder::initializeStopsAtTheFirstRefusedRequest()
{
    QFETCH(quint32, failing);
    QFETCH(QString, message);
    FakeStream::Log log;
    auto stream = std::make_unique<FakeStream>(log);
    stream->failingRequest = failing;
    CodecBufStream buf(std::move(stream));
    TestSupport::MessageLog messages;
    // Stays empty if nothing is thrown, which then fails the prefix check below. Only the start is
    // compared, because the text after " at: " is not fixed here.
    QString thrown;
    try {
        buf.initialize(16);
    } catch (const Exceptions::KelmError &error) {
        thrown = error.message();
    }
    QTEST(int(log.requests.size()), "requests");
    QVERIFY2(thrown.startsWith(message + " at: "), qPrintable(thrown));
    QVERIFY(messages.contains(QtWarningMsg, message));

    // The decoder catches it and fails its initialisation.
    ScriptedDecoder decoder(sized(64, 8));
    decoder.noStream = true;
    QCOMPARE(decoder.initialize(), int(VideoDecoder::Failed));
    QVERIFY(messages.contains(QtWarningMsg, "MainConceptVideoDecoder: Failed to create video stream"));
}

void TestCodecVideoDecoder::flushFailureIsAWarningNotAnException()
{
    FakeStream::Log log;
    auto stream = std::make_unique<FakeStream>(log);
    stream->flushFails = true;
    stream->drainResult = 3;
    CodecBufStream buf(std::move(stream));
    TestSupport::MessageLog messages;
    // The refused flush must not stop the drain: the 3 comes from drainResult, which only a feed
    // without data returns.
    QCOMPARE(buf.flush(), 3);
    QVERIFY(messages.contains(QtWarningMsg, "MainConceptBufStream Error flushing bufstream"));
}

void TestCodecVideoDecoder::operationsWithoutAStreamAssert()
{
    TestSupport::MessageLog messages;
    // Constructing without a stream only warns; the exception comes with the first use. The
    // decoder below is in the same position because initialize() was never called on it.
    CodecBufStream buf(nullptr);
    QVERIFY(messages.contains(QtWarningMsg, "MainConceptBufStream Invalid mainconcept bufstream_tt passed"));
    QVERIFY_EXCEPTION_THROWN(buf.state(), Exceptions::KelmError);
    ScriptedDecoder decoder(sized(64, 8));
    Bytes b(10);
    int used = 0, lost = 0;
    QVERIFY_EXCEPTION_THROWN(decoder.decode(b.section(), used, lost), Exceptions::KelmError);
    QVERIFY(messages.contains(QtWarningMsg, "Kelm Assertion at: "));
}

void TestCodecVideoDecoder::packetTakenInPiecesIsCheckedPerPiece()
{
    ScriptedDecoder decoder(sized(64, 8));
    QCOMPARE(decoder.initialize(), int(VideoDecoder::Ready));
    decoder.stream->piece = 4;
    // Piece 1: error, piece 2: nothing, piece 3: a picture.
    decoder.stream->states = {CodecStream::DecodingError, 0, CodecStream::PictureReady};
    Bytes b(12);
    int used = 0, lost = 0;
    TestSupport::MessageLog messages;
    // Three feeds of 4 bytes, with the state read after each. The error in the first piece adds
    // one to lost but doesn't end the packet, so the picture in the third is still found.
    QCOMPARE(decoder.decode(b.section(), used, lost), 2);
    QCOMPARE(used, 12);
    QCOMPARE(lost, 1);
    QCOMPARE(decoder.log.feeds, 3);
    QVERIFY(decoder.hasPicture());
    QVERIFY(!decoder.takePicture().isNull());
    QVERIFY(messages.contains(QtWarningMsg, "Decoding error, the stream might have errors"));
    // An empty packet feeds nothing.
    Bytes none(0);
    QCOMPARE(decoder.decode(none.section(), used, lost), 1);
    // A stream that takes nothing and gives nothing does not hold the loop.
    decoder.stream->piece = 0;
    QCOMPARE(decoder.decode(b.section(), used, lost), 1);
    // used was 12 after the first packet, so decode() sets it afresh and doesn't add to it.
    QCOMPARE(used, 0);
}

void TestCodecVideoDecoder::pictureReadyButNeverDeliveredIsBounded()
{
    ScriptedDecoder decoder(sized(64, 8));
    QCOMPARE(decoder.initialize(), int(VideoDecoder::Ready));
    decoder.stream->takeResult = 1;
    // The stream claims a picture each time and every take fails. The queue must hold at least
    // MaxStateReads entries; with fewer, the states would run out first and the limit would go
    // untested.
    for (int i = 0; i < 100; ++i)
        decoder.stream->states << CodecStream::PictureReady;
    Bytes b(8);
    int used = 0, lost = 0;
    TestSupport::MessageLog messages;
    QCOMPARE(decoder.decode(b.section(), used, lost), 0);
    QCOMPARE(decoder.log.takes, CodecVideoDecoder::MaxStateReads);
    QVERIFY(!decoder.hasPicture());
}

void TestCodecVideoDecoder::resetDropsPictures()
{
    ScriptedDecoder decoder(sized(64, 8));
    QCOMPARE(decoder.initialize(), int(VideoDecoder::Ready));
    decoder.stream->states = {CodecStream::PictureReady};
    Bytes b(8);
    int used = 0, lost = 0;
    QCOMPARE(decoder.decode(b.section(), used, lost), 2);
    // initialize() has already sent ParseInit, so the log is emptied for the check at the end to
    // see only what reset() sends.
    decoder.log.requests.clear();
    decoder.reset();
    QVERIFY(!decoder.hasPicture());
    TestSupport::MessageLog messages;
    QVERIFY(decoder.takePicture().isNull());
    QVERIFY(messages.contains(QtWarningMsg, "No valid frame available, returning empty picture"));
    // The stream was set up again after the seek.
    QVERIFY(decoder.log.requests.contains(CodecStream::ParseInit));
}

void TestCodecVideoDecoder::takenPicturesKeepTheirPixels()
{
    ScriptedDecoder decoder(sized(64, 8));
    QCOMPARE(decoder.initialize(), int(VideoDecoder::Ready));
    Bytes b(8);
    int used = 0, lost = 0;
    auto decodeOne = [&] {
        decoder.stream->states = {CodecStream::PictureReady};
        return decoder.decode(b.section(), used, lost);
    };
    // Gives -1 for a picture without data, a value no pixel can have, so the comparison fails
    // instead of reading through null.
    auto firstByte = [](const Picture &p) {
        const uchar *data = p.plane(0).data().constData();
        return data ? int(data[0]) : -1;
    };

    // The picture taken last stays as it was while later ones are decoded.
    QCOMPARE(decodeOne(), 2);
    const Picture first = decoder.takePicture();
    QCOMPARE(firstByte(first), 1);
    // A view holding the first picture's pixels keeps them past the next take.
    const Mem::BlockPtr shown = first.plane(0).data().blockRef().lock();
    QVERIFY(shown);
    for (int i = 0; i < 3; ++i)
        QCOMPARE(decodeOne(), 2);
    const Picture second = decoder.takePicture();
    QCOMPARE(firstByte(second), 2);
    QCOMPARE(decodeOne(), 2);
    QCOMPARE(decodeOne(), 2);
    // Nothing here holds the block of the second picture as shown does for the first, so it is
    // read only up to the next take.
    QCOMPARE(firstByte(second), 2);
    QCOMPARE(firstByte(first), 1);

    // Every later picture arrives with its own pixels, in order, whether its
    // buffer is new or one released before.
    for (int expected = 3; expected <= 6; ++expected) {
        // Pictures 3 to 6 are waiting at this point. Each round takes one and decodes another, so
        // four stay queued while buffers already given back can come round again.
        QVERIFY(decoder.hasPicture());
        const Picture p = decoder.takePicture();
        QCOMPARE(firstByte(p), expected);
        QCOMPARE(decodeOne(), 2);
    }
    QCOMPARE(firstByte(first), 1);
}

void TestCodecVideoDecoder::picturesDecodedOnTheWayAreNotCopiedOut()
{
    ScriptedDecoder decoder(sized(64, 8));
    QCOMPARE(decoder.initialize(), int(VideoDecoder::Ready));
    Bytes b(8);
    int used = 0, lost = 0;
    decoder.skipPictures(2);
    for (int i = 0; i < 3; ++i) {
        decoder.stream->states = {CodecStream::PictureReady};
        QCOMPARE(decoder.decode(b.section(), used, lost), 2);
    }
    // Each still comes out in its turn, the two skipped ones as nothing.
    QVERIFY(decoder.hasPicture());
    QVERIFY(decoder.takePicture().isNull());
    QVERIFY(decoder.takePicture().isNull());
    const Picture third = decoder.takePicture();
    QVERIFY(!third.isNull());
    QCOMPARE(int(third.plane(0).data().constData()[0]), 3);
    QCOMPARE(decoder.picturesWritten(), qint64(1));
    // The stream was asked for all three although only one was written: a skipped picture still
    // has to be taken from it, or the next would come out in its place.
    QCOMPARE(decoder.log.takes, 3);
    // A seek ends the skipping.
    decoder.skipPictures(5);
    decoder.reset();
    decoder.stream->states = {CodecStream::PictureReady};
    QCOMPARE(decoder.decode(b.section(), used, lost), 2);
    QVERIFY(!decoder.takePicture().isNull());
    QCOMPARE(decoder.picturesWritten(), qint64(2));
}

void TestCodecVideoDecoder::aSeekReusesThePicturesBuffers()
{
    // A 1080 picture in a new buffer costs a thousand page faults: the
    // buffers of the pictures before a seek take those after it.
    ScriptedDecoder decoder(sized(64, 8));
    QCOMPARE(decoder.initialize(), int(VideoDecoder::Ready));
    Bytes b(8);
    int used = 0, lost = 0;
    for (int seek = 0; seek < 4; ++seek) {
        for (int i = 0; i < 2; ++i) {
            decoder.stream->states = {CodecStream::PictureReady};
            QCOMPARE(decoder.decode(b.section(), used, lost), 2);
        }
        QVERIFY(!decoder.takePicture().isNull());
        decoder.reset();
    }
    // Eight pictures are decoded, but never more than two between seeks. One of each pair is taken
    // and the other is still queued at reset(), so both kinds must give their buffers back.
    QCOMPARE(decoder.picturesAllocated(), qint64(2));
}

void TestCodecVideoDecoder::oddHeightIsRoundedUp()
{
    ScriptedDecoder decoder(sized(720, 487));
    QCOMPARE(decoder.initialize(), int(VideoDecoder::Ready));
    decoder.stream->states = {CodecStream::PictureReady};
    Bytes b(8);
    int used = 0, lost = 0;
    QCOMPARE(decoder.decode(b.section(), used, lost), 2);
    // 487 becomes 488, the next even number. 1080 is even already and must stay, so the rounding
    // is not to a multiple of 16, which would give 1088.
    QCOMPARE(decoder.takePicture().frameSize(), FrameSize(720, 488));
    ScriptedDecoder full(sized(1920, 1080));
    QCOMPARE(full.initialize(), int(VideoDecoder::Ready));
    full.stream->states = {CodecStream::PictureReady};
    QCOMPARE(full.decode(b.section(), used, lost), 2);
    QCOMPARE(full.takePicture().frameSize(), FrameSize(1920, 1080));
}

void TestCodecVideoDecoder::callbacksFormatAndCut()
{
    CodecCallbacks callbacks(QStringLiteral("X"), CodecCallbacks::tagFor(reinterpret_cast<void *>(0x12)));
    QCOMPARE(callbacks.tag(), QString("0x0012"));
    // The prefix holds the address of the callbacks object itself, which differs from run to run,
    // so the expected text is built from it.
    const QString context = QString::number(quintptr(&callbacks), 16);
    TestSupport::MessageLog messages;
    // Longer than the largest limit checked below, 2047, so error, warning and info each have to
    // cut it, at 255, 2047 and 1023 characters.
    const QByteArray longText(5000, 'a');
    callbacks.error("%s", longText.constData());
    callbacks.warning("%s", longText.constData());
    callbacks.info("%s", longText.constData());
    callbacks.progress(42, "%s", "half");
    callbacks.log("%s", "dropped");
    const QList<TestSupport::MessageLog::Message> all = messages.messages();
    // Five calls and five messages, but the text given to log() is in none of them. The last two
    // both carry the progress text, first quoted and without the prefix, then plain and with it.
    QCOMPARE(all.size(), 5);
    const QString head = QStringLiteral("MainConcept(0x%1) : ").arg(context);
    QCOMPARE(all[0].type, QtCriticalMsg);
    QCOMPARE(all[0].text, head + QString(255, 'a'));
    QCOMPARE(all[1].type, QtWarningMsg);
    QCOMPARE(all[1].text, head + QString(2047, 'a'));
    QCOMPARE(all[2].text, head + QString(1023, 'a'));
    QCOMPARE(all[3].text, QString("42 - \"half\""));
    QCOMPARE(all[4].text, head + "42 - half");
}

// A core application is enough, as no test opens a window. The moc include has to stay because the
// Q_OBJECT class is declared in this source and not in a header.
QTEST_GUILESS_MAIN(TestCodecVideoDecoder)
#include "tst_codecvideodecoder.moc"
