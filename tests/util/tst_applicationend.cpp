// The application's end waits for the runs still going before Qt's clean-up
// routines run: those end libraries a run may still be inside (Qt's MySQL
// driver ends the MariaDB client in one), and a settings pass still going when
// its database came back crashed the process there.

#include "util/application.h"
#include "util/backgroundwork.h"

#include <QThread>
#include <QtTest>

#include <atomic>
#include <memory>

namespace {
std::atomic<bool> runReturned{ false };
std::atomic<int> runReturnedAtCleanUp{ -1 };

void libraryEnd()
{
    runReturnedAtCleanUp.store(runReturned.load() ? 1 : 0);
}
} // namespace

class TestApplicationEnd : public QObject
{
    Q_OBJECT

private slots:
    void runsEndBeforeQtsCleanUpRoutines()
    {
        std::unique_ptr<QThread> thread;
        {
            int argc = 1;
            char name[] = "tst_applicationend";
            char *argv[] = { name, nullptr };
            Util::Application app(QStringLiteral("Logger"), argc, argv, true);
            thread.reset(QThread::create([] {
                // A pass that goes on until it is asked to stop.
                while (!QThread::currentThread()->isInterruptionRequested())
                    QThread::yieldCurrentThread();
                runReturned.store(true);
            }));
            Util::BackgroundWork::waitAtEnd(thread.get());
            thread->start();
            // As a driver does once its first connection opens: after the run began.
            qAddPostRoutine(libraryEnd);
        }
        QCOMPARE(runReturnedAtCleanUp.load(), 1);
        QVERIFY(thread->wait(5000));
    }
};

QTEST_APPLESS_MAIN(TestApplicationEnd)
#include "tst_applicationend.moc"
