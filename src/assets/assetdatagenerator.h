#pragma once

#include "assets/asset.h"

#include <QThread>

#include <memory>

namespace Kelm {

class MediaInformationProvider;

//! Runs the generate() passes of live assets on a pool of at most four threads,
//! from a queue that callers fill. One generator exists for the run; it must be
//! stopped (shutdown) before it is destroyed, and its destructor waits for the
//! thread and for the passes still running.
class AssetDataGenerator : public QThread
{
    Q_OBJECT

public:
    static constexpr int MaxJobs = 4;

    explicit AssetDataGenerator(QObject *parent = nullptr);
    ~AssetDataGenerator() override;

    static AssetDataGenerator *instance();

    //! Queues the object (at the head when asked); false when it was queued
    //! already and stays where it is. Starts the thread when it is not running.
    bool submitAsset(AssetPtr asset, bool toHead);
    void removePending(AssetPtr asset);
    //! Ends the thread body; passes still running complete, their results unread.
    void shutdown();

    //! How local media are described; none until one is installed.
    MediaInformationProvider *provider() const;
    void setProvider(std::shared_ptr<MediaInformationProvider> provider);

    int pendingCount() const;
    int runningCount() const;

protected:
    void run() override;

private:
    class AssetDataGeneratorPrivate;
    AssetDataGeneratorPrivate *d;
};

} // namespace Kelm
