#include "support/peakmemory.h"
#include "util/heaptrim.h"

#include <QtTest>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

constexpr int threads = 4;
constexpr int blocks = 400;
constexpr size_t blockSize = 64 * 1024;

//! What a day's threads leave behind: each filled many blocks in its own arena
//! and freed them, but for a few bytes it still holds after each, so no arena
//! can shrink from its top. Returns the small blocks still held.
std::vector<void *> fragmentArenas()
{
    std::vector<std::vector<void *>> kept(threads);
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([&kept, t] {
            std::vector<void *> big;
            for (int i = 0; i < blocks; ++i) {
                void *block = std::malloc(blockSize);
                std::memset(block, 0x5a, blockSize);
                big.push_back(block);
                kept[t].push_back(std::malloc(64));
            }
            for (void *block : big)
                std::free(block);
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    std::vector<void *> all;
    for (const auto &one : kept)
        all.insert(all.end(), one.begin(), one.end());
    return all;
}

} // namespace

class TestHeapTrim : public QObject
{
    Q_OBJECT

private slots:
    void freedPagesGoBackToTheSystem();
};

void TestHeapTrim::freedPagesGoBackToTheSystem()
{
    const qint64 freed = qint64(threads) * blocks * blockSize;
    const qint64 before = TestSupport::PeakMemory::resident();
    const std::vector<void *> kept = fragmentArenas();
    const qint64 spread = TestSupport::PeakMemory::resident();
    qInfo() << "resident before" << before / 1024 << "KB, after the threads" << spread / 1024 << "KB";
    // The threads' free pages are still counted as the program's.
    QVERIFY(spread - before > freed / 2);

    Util::HeapTrim trim(200);
    QTRY_VERIFY_WITH_TIMEOUT(trim.trims() > 0, 10000);
    const qint64 trimmed = TestSupport::PeakMemory::resident();
    qInfo() << "after a trim" << trimmed / 1024 << "KB";
    QVERIFY(spread - trimmed > freed / 2);
    for (void *block : kept)
        std::free(block);
}

QTEST_GUILESS_MAIN(TestHeapTrim)
#include "tst_heaptrim.moc"
