#include "browser/entryupdatethread.h"

#include "assets/file.h"
#include "assets/image.h"
#include "assets/sequence.h"
#include "browser/assetentry.h"
#include "clients/json/kelmapi.h"

#include <QDebug>
#include <QMutex>

#include <algorithm>

namespace {

[[maybe_unused]] const int entryTypesRegistered = [] {
    qRegisterMetaType<EntryCompletion>("EntryCompletion");
    qRegisterMetaType<AssetEntry *>("AssetEntry*");
    qRegisterMetaType<Kelm::Field>("Kelm::Field");
    return 0;
}();

QMutex fetcherMutex;
AssetDataStoreEntryUpdateThreadImpl::LogEntryFetcher fetcher;

Kelm::LogEntryData fetchLogEntry(int id)
{
    AssetDataStoreEntryUpdateThreadImpl::LogEntryFetcher fetch;
    {
        QMutexLocker lock(&fetcherMutex);
        fetch = fetcher;
    }
    return fetch ? fetch(id) : KelmAPI::getLogEntry(id, false);
}

// 30 s at the timer's 100 ms.
constexpr int maxPassesBetweenFetches = 300;

bool hasRate(const Media::Timecode &timecode)
{
    return timecode.frameRate().isValid();
}

} // namespace

AssetDataStoreEntryUpdateThreadImpl::AssetDataStoreEntryUpdateThreadImpl()
{
    m_timer.setInterval(100);
    m_timer.setParent(this);
    connect(&m_timer, &QTimer::timeout, this, &AssetDataStoreEntryUpdateThreadImpl::onTimeout);
}

void AssetDataStoreEntryUpdateThreadImpl::setLogEntryFetcher(LogEntryFetcher fetch)
{
    QMutexLocker lock(&fetcherMutex);
    fetcher = std::move(fetch);
}

void AssetDataStoreEntryUpdateThreadImpl::addEntry(AssetEntry *entry)
{
    if (!entry)
        return;
    QWriteLocker lock(&m_lock);
    if (m_entries.contains(entry))
        return;
    Followed followed;
    followed.entry = entry;
    followed.asset = entry->asset();
    followed.clip = entry->clip();
    followed.logEntryId = entry->logEntryId();
    followed.markerId = entry->markerId();
    followed.incomplete = followed.clip && (followed.logEntryId > 0 || followed.markerId > 0) && !hasRate(entry->in());
    // One connection per asset however many entries share it. Each connection
    // names its asset itself: asking sender() costs a scan of every asset
    // connected, which made following n entries cost n^2.
    if (Kelm::Clip *clip = entry->clip().data()) {
        if (firstFollow(clip))
            connect(clip, &Kelm::Asset::valueChanged, this, [this, clip](Kelm::Field field) { reportChange(clip, field); });
    }
    if (Kelm::Sequence *sequence = entry->sequence().data()) {
        if (firstFollow(sequence)) {
            const auto changed = [this, sequence] { reportChange(sequence, Kelm::ValidityField); };
            connect(sequence, &Kelm::Sequence::validChanged, this, changed);
            connect(sequence, &Kelm::Sequence::entriesChanged, this, changed);
            connect(sequence, &Kelm::Sequence::readOnlyChanged, this, changed);
        }
    }
    if (Kelm::Image *image = entry->image().data()) {
        if (firstFollow(image))
            connect(image, &Kelm::Asset::valueChanged, this, [this, image](Kelm::Field field) { reportChange(image, field); });
    }
    if (Kelm::File *file = entry->file().data()) {
        if (firstFollow(file))
            connect(file, &Kelm::Asset::valueChanged, this, [this, file](Kelm::Field field) { reportChange(file, field); });
    }
    const bool incomplete = followed.incomplete;
    m_byAsset.insert(followed.asset.data(), entry);
    m_entries.insert(entry, followed);
    if (incomplete)
        QMetaObject::invokeMethod(this, &AssetDataStoreEntryUpdateThreadImpl::onStartTimer, Qt::QueuedConnection);
}

void AssetDataStoreEntryUpdateThreadImpl::removeEntry(AssetEntry *entry)
{
    QWriteLocker lock(&m_lock);
    const auto followed = m_entries.constFind(entry);
    if (followed == m_entries.constEnd())
        return;
    m_byAsset.remove(followed->asset.data(), entry);
    m_entries.erase(followed);
}

void AssetDataStoreEntryUpdateThreadImpl::clearEntries()
{
    QWriteLocker lock(&m_lock);
    m_entries.clear();
    m_byAsset.clear();
}

bool AssetDataStoreEntryUpdateThreadImpl::isTimerActive() const
{
    return m_timer.isActive();
}

void AssetDataStoreEntryUpdateThreadImpl::shutDown(QThread *target)
{
    m_timer.stop();
    moveToThread(target);
}

void AssetDataStoreEntryUpdateThreadImpl::onStartTimer()
{
    if (!m_timer.isActive())
        m_timer.start();
}

void AssetDataStoreEntryUpdateThreadImpl::onTimeout()
{
    // Which entries wait for their log entry: taken under the lock, fetched
    // without it, so that the store is never held up by the service.
    QList<Followed> waiting;
    bool done = true;
    {
        QWriteLocker lock(&m_lock);
        for (Followed &followed : m_entries) {
            if (!followed.incomplete)
                continue;
            if (!followed.clip->isValid() || followed.passesToWait > 0) {
                done = false;
                if (followed.clip->isValid())
                    --followed.passesToWait;
            } else {
                waiting.append(followed);
            }
        }
    }
    for (const Followed &followed : qAsConst(waiting)) {
        // The store is going: the entries left are not asked for.
        if (QThread::currentThread()->isInterruptionRequested())
            return;
        EntryCompletion values;
        bool completed = false;
        if (followed.logEntryId > 0) {
            const Kelm::LogEntryData record = fetchLogEntry(followed.logEntryId);
            if (record.isValid()) {
                values.in = record.inTime();
                values.out = record.outTime();
                values.comment = record.comment();
                values.name = record.name();
                values.thumbnailPath = record.thumbnailName();
                completed = true;
            } else {
                qWarning() << "EntryUpdateThreadImpl::updateEntry: failed to update log entry:" << followed.logEntryId;
            }
        } else {
            // No service call reads a marker by id: such an entry stays as it is.
            qWarning() << "EntryUpdateThreadImpl::updateEntry: failed to update marker entry:" << followed.markerId;
        }
        QWriteLocker lock(&m_lock);
        const auto entry = m_entries.find(followed.entry);
        if (entry != m_entries.end()) {
            if (completed || followed.logEntryId <= 0) {
                // Only a marker, which no call reads, is given up.
                entry->incomplete = false;
            } else {
                // A failed read (a server error, a time-out) is asked again
                // until it is answered, at longer and longer intervals: a hit
                // must not keep the clip's name without its times for good,
                // nor a service that is away be asked ten times a second.
                entry->failures = qMin(entry->failures + 1, 30);
                entry->passesToWait = qMin(1 << (entry->failures - 1), maxPassesBetweenFetches) - 1;
                done = false;
            }
        }
        if (completed) {
            emit entryCompleted(followed.entry, values);
            emit entryChanged(followed.entry, Kelm::ThumbnailField);
        }
    }
    if (done)
        m_timer.stop();
}

void AssetDataStoreEntryUpdateThreadImpl::reportChange(const QObject *asset, Kelm::Field field)
{
    if (!asset)
        return;
    QList<AssetEntry *> changed;
    {
        QReadLocker lock(&m_lock);
        changed = m_byAsset.values(asset);
        // In the order the entries were added.
        std::reverse(changed.begin(), changed.end());
    }
    for (AssetEntry *entry : qAsConst(changed))
        emit entryChanged(entry, field);
}

bool AssetDataStoreEntryUpdateThreadImpl::firstFollow(QObject *asset)
{
    if (m_connected.contains(asset))
        return false;
    m_connected.insert(asset);
    connect(asset, &QObject::destroyed, this, [this, asset] {
        QWriteLocker lock(&m_lock);
        m_connected.remove(asset);
    }, Qt::DirectConnection);
    return true;
}

AsetDataStoreEntryUpdateThreadManager::AsetDataStoreEntryUpdateThreadManager(QObject *parent)
    : QThread(parent), m_worker(new AssetDataStoreEntryUpdateThreadImpl)
{
    m_worker->moveToThread(this);
    connect(m_worker, &AssetDataStoreEntryUpdateThreadImpl::entryChanged, this,
            &AsetDataStoreEntryUpdateThreadManager::entryChanged);
    connect(m_worker, &AssetDataStoreEntryUpdateThreadImpl::entryCompleted, this,
            &AsetDataStoreEntryUpdateThreadManager::entryCompleted);
    start(QThread::InheritPriority);
}

AsetDataStoreEntryUpdateThreadManager::~AsetDataStoreEntryUpdateThreadManager()
{
    qDebug() << "EntryUpdateThreadManager::EntryUpdateThreadManager >> DTOR";
    // A log entry being fetched is given up at once (its HTTP wait and retry
    // pauses end), so that the GUI thread does not wait here for a failing service.
    requestInterruption();
    // The worker's timer belongs to its thread: it is stopped there.
    if (isRunning()) {
        QThread *here = QThread::currentThread();
        QMetaObject::invokeMethod(
            m_worker, [this, here] { m_worker->shutDown(here); }, Qt::BlockingQueuedConnection);
    }
    quit();
    wait();
    qDebug() << "EntryUpdateThreadManager::EntryUpdateThreadManager << DTOR";
    if (isRunning() || !isFinished())
        qDebug() << "\nEntryUpdateThreadManager::EntryUpdateThreadManager - not shutdown";
    // The thread has ended: its timer is no longer served and may go here.
    delete m_worker;
}

void AsetDataStoreEntryUpdateThreadManager::clearEntries()
{
    m_worker->clearEntries();
}
