// The pictures of a model's rows: fetched off the asking thread, once per key,
// handed back on the owner's thread, and dropped when the key was forgotten or
// the owner went before the picture arrived.

#include "util/picturefetch.h"

#include <QElapsedTimer>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {

QImage filled(Qt::GlobalColor colour)
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

//! A fetch held until the test lets it go, noting the thread it ran on.
struct HeldFetch
{
    HeldFetch() : gate(std::make_shared<QSemaphore>()), thread(std::make_shared<std::atomic<QThread *>>(nullptr)) {}
    ~HeldFetch() { gate->release(1000); }

    Util::PictureFetch fetch(const QImage &image, std::atomic<int> *calls = nullptr) const
    {
        auto gate = this->gate;
        auto thread = this->thread;
        return [gate, thread, image, calls] {
            *thread = QThread::currentThread();
            if (calls)
                ++*calls;
            gate->tryAcquire(1, 30000);
            return image;
        };
    }

    std::shared_ptr<QSemaphore> gate;
    std::shared_ptr<std::atomic<QThread *>> thread;
};

} // namespace

class TestPictureFetch : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(QThreadPool::globalInstance()->waitForDone(60000)); }

    void fetchesOnceOffTheAskingThread()
    {
        Util::PictureFetches pictures;
        QSignalSpy arrived(&pictures, &Util::PictureFetches::arrived);
        HeldFetch held;
        std::atomic<int> calls{ 0 };
        QElapsedTimer clock;
        clock.start();
        QVERIFY(pictures.picture(7, held.fetch(filled(Qt::red), &calls)).isNull());
        // Asked again while on its way (a repaint): no second fetch, no wait.
        QVERIFY(pictures.picture(7, held.fetch(filled(Qt::red), &calls)).isNull());
        QVERIFY(clock.elapsed() < 1000);
        QVERIFY(!pictures.isFetched(7));
        held.gate->release();
        QVERIFY(arrived.wait(30000));
        QCOMPARE(arrived.count(), 1);
        QCOMPARE(arrived.at(0).at(0).toULongLong(), quint64(7));
        QVERIFY(*held.thread != QThread::currentThread());
        QCOMPARE(calls.load(), 1);
        QVERIFY(pictures.isFetched(7));
        QCOMPARE(pictures.picture(7, {}).pixelColor(0, 0), QColor(Qt::red));
    }

    // A fetch that gave nothing is not asked again until the key is forgotten.
    void failureIsKeptUntilForgotten()
    {
        Util::PictureFetches pictures;
        QSignalSpy arrived(&pictures, &Util::PictureFetches::arrived);
        std::atomic<int> calls{ 0 };
        const Util::PictureFetch failing = [&calls] {
            ++calls;
            return QImage();
        };
        QVERIFY(pictures.picture(1, failing).isNull());
        QVERIFY(arrived.wait(30000));
        QVERIFY(arrived.at(0).at(1).value<QImage>().isNull());
        QVERIFY(pictures.isFetched(1));
        QVERIFY(pictures.picture(1, failing).isNull());
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        QCoreApplication::processEvents();
        QCOMPARE(calls.load(), 1);
        pictures.forget(1);
        QVERIFY(pictures.picture(1, failing).isNull());
        QVERIFY(arrived.wait(30000));
        QCOMPARE(calls.load(), 2);
    }

    // A picture fetched for a key forgotten or cleared meanwhile, or for an owner
    // that has gone, is dropped: only the newer fetch is handed over.
    void staleFetchesAreDropped()
    {
        Util::PictureFetches pictures;
        QSignalSpy arrived(&pictures, &Util::PictureFetches::arrived);
        HeldFetch old;
        QVERIFY(pictures.picture(3, old.fetch(filled(Qt::red))).isNull());
        QTRY_VERIFY(*old.thread != nullptr);
        pictures.clear();
        QVERIFY(pictures.picture(3, [] { return filled(Qt::blue); }).isNull());
        QVERIFY(arrived.wait(30000));
        old.gate->release();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        QCoreApplication::processEvents();
        QCOMPARE(arrived.count(), 1);
        QCOMPARE(pictures.picture(3, {}).pixelColor(0, 0), QColor(Qt::blue));

        bool handed = false;
        HeldFetch orphan;
        {
            QObject receiver;
            Util::fetchPicture(&receiver, orphan.fetch(filled(Qt::green)), [&handed](const QImage &) { handed = true; });
            QTRY_VERIFY(*orphan.thread != nullptr);
        }
        orphan.gate->release();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        QCoreApplication::processEvents();
        QVERIFY(!handed);
    }
};

QTEST_GUILESS_MAIN(TestPictureFetch)
#include "tst_picturefetch.moc"
