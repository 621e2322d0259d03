/*
 * Stands in for a real asset so that tests can steer and observe generation. A pass signals
 * started, waits on gate when hold is set, and signals finished as it ends, so a test can line
 * itself up with the generator's threads without sleeping. Counters record how passes overlapped,
 * and update() notes the modified fields instead of sending them.
 */
#pragma once

// A live asset whose generation the test drives: each pass can be held until the
// test lets it go, and its results are scripted.

#include "assets/asset.h"
#include "data/assetdata.h"

#include <QList>
#include <QMutex>
#include <QSemaphore>
#include <QWaitCondition>

#include <atomic>
#include <functional>

namespace {

class FakeAsset : public Kelm::Asset
{
public:
    // Clearing the pending flag is what opens an asset to generation; with generable false,
    // requestGenerate() queues nothing.
    explicit FakeAsset(const QString &name, bool generable = true) : m_name(name)
    {
        if (generable)
            setGeneratePending(false);
    }
    ~FakeAsset() override
    {
        if (destroyed)
            destroyed->fetch_add(1);
    }

    GenerateResult generate() override
    {
        const int now = running.fetch_add(1) + 1;
        int seen = maxRunning.load();
        // Raises the maximum without a lock: a failed exchange reloads seen, so the loop ends once
        // this thread has stored its count or another has stored one as high.
        while (now > seen && !maxRunning.compare_exchange_weak(seen, now)) {
        }
        // Cleared before started is released, so a test that has seen the pass start can queue the
        // asset again.
        setGeneratePending(false);
        started.release();
        if (hold)
            gate.acquire();
        running.fetch_sub(1);
        const int pass = passes.fetch_add(1);
        GenerateResult result = Done;
        {
            QMutexLocker lock(&mutex);
            // Passes beyond the scripted results return Done.
            if (pass < results.size())
                result = results.at(pass);
        }
        if (result == GenerateAgain)
            setGeneratePending(true);
        // A throwing pass is counted but does not release finished, so waiting on that semaphore
        // would time out.
        if (throws)
            throw std::runtime_error("broken");
        finished.release();
        return result;
    }
    void invalidate() override { emit valueChanged(Kelm::ValidityField); }
    QString debugString() const override { return QStringLiteral("FAKE ") + m_name; }
    QString name() const override { return m_name; }
    Kelm::AssetData *assetData() override { return &header; }
    const Kelm::AssetData *assetData() const override { return &header; }
    int statusFlags() const override { return 0; }
    bool update() override
    {
        // Counts calls, even those that find nothing modified.
        updates.fetch_add(1);
        if (!header.isModified())
            return false;
        QMutexLocker lock(&mutex);
        sent.append(header.modifiedFields().values());
        header.clearModified();
        return true;
    }

    void markPending(bool pending) { setGeneratePending(pending); }

    QString m_name;
    Kelm::AssetData header;
    bool hold = false;
    bool throws = false;
    QSemaphore gate;     // released by the test to let a held pass end
    QSemaphore started;  // one per pass started
    QSemaphore finished; // one per pass ended
    std::atomic<int> running{ 0 };
    std::atomic<int> maxRunning{ 0 };
    std::atomic<int> passes{ 0 };
    std::atomic<int> updates{ 0 };
    // Optional counter owned by the test; it must outlive the asset.
    std::atomic<int> *destroyed = nullptr;
    QMutex mutex;
    QList<GenerateResult> results;
    QList<int> sent;
};

using FakePtr = QExplicitlySharedDataPointer<FakeAsset>;

} // namespace
