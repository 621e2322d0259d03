/*
 * Checks an audio queue by numbering its samples: block() writes a rising count into 16-bit mono
 * audio, the tests push such blocks and take them out again in other sizes, and numbers() reads
 * the result back for comparison with range(). A lost, repeated or reordered sample therefore
 * shows up as a wrong number. The tests that look at warnings create their MessageLog before the
 * first takeSamples(), so that it is listening when the queue speaks.
 */
#include "media/reader/audiofifo.h"
#include "support/messagelog.h"

#include <QTest>
#include <QtEndian>

using namespace Media;

namespace {

// A function, not a namespace-scope constant: the packing constants live in
// another translation unit and may not be initialised before this one.
AudioSpec mono16()
{
    return AudioSpec(AudioPacking::pcm16le, 48000, 1);
}

//! A block of n sample sets numbered from `first` on.
OwnedInterleavedAudio block(int first, int n)
{
    // The view from toInterleavedAudio() is a temporary, but the bytes belong to audio, so p is
    // good as long as audio lives and the numbers land in the block that is returned.
    OwnedInterleavedAudio audio(mono16(), n);
    uchar *p = audio.toInterleavedAudio().data().data();
    for (int i = 0; i < n; ++i)
        qToLittleEndian<quint16>(quint16(first + i), p + 2 * i);
    return audio;
}

QList<int> numbers(const InterleavedAudio &audio)
{
    QList<int> values;
    const uchar *p = audio.data().constData();
    for (int i = 0; i < audio.sampleCount(); ++i)
        values << qFromLittleEndian<quint16>(p + 2 * i);
    return values;
}

QList<int> range(int first, int n)
{
    QList<int> values;
    for (int i = 0; i < n; ++i)
        values << first + i;
    return values;
}

} // namespace

//! The FIFO between a codec's decoded frames and its caller's requests.
class TestAudioFifo : public QObject
{
    Q_OBJECT

private slots:
    void deliversInOrderAcrossBlocks_data();
    void deliversInOrderAcrossBlocks();
    void shortFifoCutsTheRequest();
    void emptyPushSetsOnlyTheFormat();
    void clearEmpties();
};

void TestAudioFifo::deliversInOrderAcrossBlocks_data()
{
    QTest::addColumn<QList<int>>("blocks");
    QTest::addColumn<QList<int>>("requests");
    QTest::addColumn<int>("blocksLeft");
    // Of three blocks of 1152, a request for 2000 uses up the first and 848 samples of the second;
    // its other 304 and the whole third block stay, which makes two blocks and 1456 samples.
    QTest::newRow("a request ending inside the second block") << QList<int>{1152, 1152, 1152} << QList<int>{2000} << 2;
    QTest::newRow("whole blocks") << QList<int>{100, 200} << QList<int>{100, 200} << 0;
    QTest::newRow("small requests") << QList<int>{10} << QList<int>{3, 3, 4} << 0;
    // A request for nothing must neither use up the block nor log a warning.
    QTest::newRow("nothing asked") << QList<int>{5} << QList<int>{0} << 1;
}

void TestAudioFifo::deliversInOrderAcrossBlocks()
{
    QFETCH(QList<int>, blocks);
    QFETCH(QList<int>, requests);
    QFETCH(int, blocksLeft);
    AudioFifo fifo(mono16());
    int total = 0;
    for (int n : blocks) {
        // Starting each block at the running total lets the numbers continue over block borders,
        // so one range() can check a request that spans several blocks.
        const OwnedInterleavedAudio audio = block(total, n);
        fifo.push(audio.toInterleavedAudio());
        total += n;
    }
    QCOMPARE(fifo.sampleCount(), total);
    TestSupport::MessageLog log;
    int next = 0;
    for (int n : requests) {
        OwnedInterleavedAudio out(mono16(), n);
        InterleavedAudio view = out.toInterleavedAudio();
        fifo.takeSamples(view);
        QCOMPARE(numbers(view), range(next, n));
        next += n;
        QCOMPARE(fifo.sampleCount(), total - next);
    }
    QCOMPARE(fifo.blockCount(), blocksLeft);
    QVERIFY(log.warnings().isEmpty());
    if (fifo.sampleCount() > 0) {
        // What stays starts with the split block's rest.
        OwnedInterleavedAudio out(mono16(), fifo.sampleCount());
        InterleavedAudio view = out.toInterleavedAudio();
        fifo.takeSamples(view);
        QCOMPARE(numbers(view), range(next, total - next));
    }
}

void TestAudioFifo::shortFifoCutsTheRequest()
{
    AudioFifo fifo(mono16());
    const OwnedInterleavedAudio audio = block(7, 4);
    fifo.push(audio.toInterleavedAudio());
    OwnedInterleavedAudio out(mono16(), 10);
    InterleavedAudio view = out.toInterleavedAudio();
    TestSupport::MessageLog log;
    fifo.takeSamples(view);
    QVERIFY(log.contains(QtWarningMsg, "AudioFifo::takeSamples: not enough samples"));
    // The view itself is shortened to the 4 samples delivered out of 10; numbers() loops up to
    // this count and so stays off the unfilled end of out.
    QCOMPARE(view.sampleCount(), 4);
    QCOMPARE(numbers(view), range(7, 4));
    QCOMPARE(fifo.sampleCount(), 0);
}

void TestAudioFifo::emptyPushSetsOnlyTheFormat()
{
    AudioFifo fifo;
    QVERIFY(fifo.spec().isNull());
    // Zero samples over a default section: the queue takes the format from it but stores no block.
    fifo.push(InterleavedAudio(mono16(), 0, Mem::Section()));
    QCOMPARE(fifo.spec(), mono16());
    QCOMPARE(fifo.sampleCount(), 0);
    QCOMPARE(fifo.blockCount(), 0);
}

void TestAudioFifo::clearEmpties()
{
    AudioFifo fifo(mono16());
    const OwnedInterleavedAudio audio = block(0, 9);
    fifo.push(audio.toInterleavedAudio());
    fifo.clear();
    QCOMPARE(fifo.sampleCount(), 0);
    QCOMPARE(fifo.blockCount(), 0);
}

QTEST_APPLESS_MAIN(TestAudioFifo)
#include "tst_audiofifo.moc"
