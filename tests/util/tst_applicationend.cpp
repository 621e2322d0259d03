// The application's end waits for the runs still going before Qt's clean-up
// routines run: those end libraries a run may still be inside (Qt's MySQL
// driver ends the MariaDB client in one), and a settings pass still going when
// its database came back crashed the process there.

#include "util/application.h"
#include "util/backgroundwork.h"

#include <QThread>
#include <QThreadPool>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {
std::atomic<bool> workReturned{ false };
std::atomic<int> workReturnedAtCleanUp{ -1 };

void libraryEnd()
{
    workReturnedAtCleanUp.store(workReturned.load() ? 1 : 0);
}
} // namespace

class TestApplicationEnd : public QObject
{
    Q_OBJECT

private slots:
    void workEndsBeforeQtsCleanUpRoutines_data()
    {
        QTest::addColumn<bool>("pool");
        QTest::newRow("a run") << false;
        QTest::newRow("work of the thread pool") << true;
    }
    void workEndsBeforeQtsCleanUpRoutines()
    {
        QFETCH(bool, pool);
        workReturned.store(false);
        workReturnedAtCleanUp.store(-1);
        std::unique_ptr<QThread> thread;
        {
            int argc = 1;
            char name[] = "tst_applicationend";
            char *argv[] = { name, nullptr };
            Util::Application app(QStringLiteral("Logger"), argc, argv, true);
            if (pool) {
                // A query that takes a moment, asked off the GUI thread.
                QThreadPool::globalInstance()->start([] {
                    QThread::msleep(100);
                    workReturned.store(true);
                });
            } else {
                thread.reset(QThread::create([] {
                    // A pass that goes on until it is asked to stop.
                    while (!QThread::currentThread()->isInterruptionRequested())
                        QThread::yieldCurrentThread();
                    workReturned.store(true);
                }));
                Util::BackgroundWork::waitAtEnd(thread.get());
                thread->start();
            }
            // As a driver does once its first connection opens: after the work began.
            qAddPostRoutine(libraryEnd);
        }
        QCOMPARE(workReturnedAtCleanUp.load(), 1);
        if (thread)
            QVERIFY(thread->wait(5000));
    }
};

QTEST_APPLESS_MAIN(TestApplicationEnd)
#include "tst_applicationend.moc"
