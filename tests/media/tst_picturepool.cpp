/*
 * Checks how PicturePool keeps pictures whose producer writes the same buffer again. The tests
 * mostly fill the buffer with one value, call keep() and read the kept picture back, so pixels
 * overwritten by a later picture show as a wrong value. A block can be used again once the last
 * OwnedPicture on it is gone, and the pool's counters tell whether keep() made a block, reused one
 * or held the producer's.
 */
#include "media/picturepool.h"

#include <QtTest>

#include <deque>

using Media::OwnedPicture;
using Media::PicturePool;

namespace {

//! A producer's one buffer, written again for every picture: luma and
//! chroma all `value`.
OwnedPicture producerBuffer(int width, int height)
{
    return OwnedPicture(Media::PackingYuv422p, 1, 0, Media::FrameGeometry::fromSize(width, height),
                        Media::ColorTable());
}

void fill(OwnedPicture &picture, int value)
{
    // Writes the whole section of each plane, the same bytes valueOf() reads back. The local
    // Section still refers to the picture's memory.
    for (int plane = 0; plane < picture.picture().planeCount(); ++plane) {
        Mem::Section data = picture.picture().plane(plane).data();
        memset(data.data(), value, data.size());
    }
}

//! The value every byte of the picture holds, -1 when they differ.
int valueOf(const OwnedPicture &picture)
{
    // -2 stands for no byte seen yet, so it also comes back for a picture without planes.
    int value = -2;
    for (int plane = 0; plane < picture.picture().planeCount(); ++plane) {
        const Mem::Section data = picture.picture().plane(plane).data();
        const uchar *bytes = data.constData();
        if (!bytes)
            return -1;
        for (quint32 i = 0; i < data.size(); ++i) {
            if (value == -2)
                value = bytes[i];
            else if (bytes[i] != value)
                return -1;
        }
    }
    return value;
}

} // namespace

class TestPicturePool : public QObject
{
    Q_OBJECT

private slots:
    // A consumer holding n pictures needs n + 1 blocks: its own and a free one for the next copy.
    // Three held just fill the pool of 4; with four held no pooled block is expected to be free,
    // so all 20 pictures get a new one.
    void copiesReuseTheBlocksTheConsumerLetGo_data()
    {
        QTest::addColumn<int>("heldAtOnce");
        QTest::addColumn<int>("expectedBlocks");
        // A consumer that drops each picture before the next, one that keeps
        // one waiting, one waiting and one shown, and one that keeps more
        // than the pool's blocks: those never lose their pixels.
        QTest::newRow("none held") << 0 << 1;
        QTest::newRow("one held") << 1 << 2;
        QTest::newRow("two held") << 2 << 3;
        QTest::newRow("three held") << 3 << 4;
        QTest::newRow("more held than the pool keeps") << 4 << 20;
    }

    void copiesReuseTheBlocksTheConsumerLetGo()
    {
        QFETCH(int, heldAtOnce);
        QFETCH(int, expectedBlocks);
        PicturePool pool(4);
        OwnedPicture buffer = producerBuffer(64, 32);
        std::deque<std::pair<int, OwnedPicture>> consumer;
        for (int i = 0; i < 20; ++i) {
            fill(buffer, i + 1);
            const OwnedPicture kept = pool.keep(buffer.picture());
            QVERIFY(!kept.isNull());
            QVERIFY(kept.picture().plane(0).data().constData() != buffer.picture().plane(0).data().constData());
            QCOMPARE(valueOf(kept), i + 1);
            consumer.emplace_back(i + 1, kept);
            // Trimmed after adding, so up to heldAtOnce pictures are still held when the next
            // keep() runs; kept itself lets go at the end of the pass.
            while (int(consumer.size()) > heldAtOnce)
                consumer.pop_front();
            // What the consumer still holds keeps its own pixels.
            for (const auto &held : consumer)
                QCOMPARE(valueOf(held.second), held.first);
        }
        QCOMPARE(pool.buffersMade(), qint64(expectedBlocks));
        // The 20 calls split into new blocks and reused ones. None counts as held, since this
        // buffer was not marked as lent.
        QCOMPARE(pool.reused(), qint64(20 - expectedBlocks));
        QCOMPARE(pool.held(), qint64(0));
    }

    void aLentBlockIsHeldNotCopied()
    {
        PicturePool pool;
        OwnedPicture buffer = producerBuffer(64, 32);
        fill(buffer, 7);
        // The flag has to be set before keep(), which then returns a picture on the producer's own
        // memory: same address, no block made.
        buffer.picture().setKeepsBufferWhileHeld(true);
        const OwnedPicture kept = pool.keep(buffer.picture());
        QCOMPARE(kept.picture().plane(0).data().constData(), buffer.picture().plane(0).data().constData());
        QCOMPARE(pool.held(), qint64(1));
        QCOMPARE(pool.buffersMade(), qint64(0));
    }

    void aCopyKeepsWhatTheViewNeeds()
    {
        PicturePool pool;
        OwnedPicture buffer = producerBuffer(64, 32);
        buffer.picture().setAspectRatio(Media::AspectRatio(2));
        buffer.picture().setYcbcrMatrix(Media::YcbcrMatrix::Bt601);
        // kept ends with the first pass, which frees its block; the attributes have to be right on
        // a reused block as well.
        for (int i = 0; i < 2; ++i) {
            // The second one reuses the first one's block.
            const OwnedPicture kept = pool.keep(buffer.picture());
            QCOMPARE(kept.picture().aspectRatio(), Media::AspectRatio(2));
            QCOMPARE(kept.picture().ycbcrMatrix(), Media::YcbcrMatrix::Bt601);
            QCOMPARE(kept.picture().packing(), Media::PackingYuv422p);
            QCOMPARE(kept.picture().physicalDominance(), 0);
        }
        QCOMPARE(pool.buffersMade(), qint64(1));
        QVERIFY(pool.keep(Media::Picture()).isNull());
    }

    void anotherLayoutTakesItsOwnBlocks()
    {
        PicturePool pool(2);
        OwnedPicture large = producerBuffer(64, 32);
        OwnedPicture small = producerBuffer(32, 16);
        for (int i = 0; i < 6; ++i) {
            // Three large pictures, then three small ones. The block is free again after each
            // pass, so one size needs just one.
            OwnedPicture &source = i < 3 ? large : small;
            fill(source, i + 1);
            const OwnedPicture kept = pool.keep(source.picture());
            QCOMPARE(kept.picture().frameSize(), source.picture().frameSize());
            QCOMPARE(valueOf(kept), i + 1);
        }
        // One block for each size: the small pictures replace a large block.
        QCOMPARE(pool.buffersMade(), qint64(2));
    }
};

QTEST_GUILESS_MAIN(TestPicturePool)
#include "tst_picturepool.moc"
