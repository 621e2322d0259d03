// Built only under ThreadSanitizer: two threads that Qt starts add to one int,
// either plainly, a race that the checker must report with the tree's
// suppressions in force, or under a QMutex, which it must see (through
// tsanqtsync.cpp) and so report nothing.
// Run: tsan_plainrace plain|locked
#include <QMutex>
#include <QThread>

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    const bool locked = argc > 1 && std::strcmp(argv[1], "locked") == 0;
    int counter = 0;
    QMutex mutex;
    auto work = [&] {
        for (int i = 0; i < 10000; ++i) {
            if (locked) {
                QMutexLocker lock(&mutex);
                ++counter;
            } else {
                ++counter;
            }
        }
    };
    QThread *first = QThread::create(work);
    QThread *second = QThread::create(work);
    first->start();
    second->start();
    first->wait();
    second->wait();
    {
        // A thread that ended before wait() was called is seen to end only
        // inside Qt; the lock orders the last reads.
        QMutexLocker lock(&mutex);
        std::printf("counted %d\n", counter);
    }
    delete first;
    delete second;
    return 0;
}
