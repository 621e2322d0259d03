#include "browser/assetdatastore.h"

#include "browser/assetentry.h"
#include "clients/json/searchjsonclient.h"
#include "data/userdata.h"

#include <QDebug>
#include <QMutex>
#include <QPointer>
#include <QCoreApplication>
#include <QtConcurrent>

namespace {

QMutex readerMutex;
AssetDataStore::SettingReader settingReader;

bool readSetting(bool &answered)
{
    AssetDataStore::SettingReader reader;
    {
        QMutexLocker lock(&readerMutex);
        reader = settingReader;
    }
    if (reader)
        return reader(answered);
    Search::JSONClient client(Kelm::UserData::current());
    const QVariant value = client.getServiceSetting(QStringLiteral("search"), QStringLiteral("exclude-virtual-subclips"),
                                                    QVariant());
    answered = !Util::JSONClient::hasError();
    return answered && value.toBool();
}

} // namespace

AssetDataStore::AssetDataStore(QObject *parent) : QObject(parent), m_updater(new AsetDataStoreEntryUpdateThreadManager)
{
    connect(m_updater, &AsetDataStoreEntryUpdateThreadManager::entryChanged, this, &AssetDataStore::onEntryChanged,
            Qt::QueuedConnection);
    connect(m_updater, &AsetDataStoreEntryUpdateThreadManager::entryCompleted, this,
            &AssetDataStore::onEntryCompleted, Qt::QueuedConnection);
    // The service is asked on a worker: a slow server must not hold up the window.
    QPointer<AssetDataStore> self(this);
    QtConcurrent::run([self] {
        bool answered = false;
        const bool exclude = readSetting(answered);
        QMetaObject::invokeMethod(
            qApp,
            [self, exclude, answered] {
                if (!self)
                    return;
                if (answered)
                    self->m_excludeVirtualSubclips = exclude;
                self->m_settingRead = true;
            },
            Qt::QueuedConnection);
    });
}

AssetDataStore::~AssetDataStore()
{
    qDebug() << "AssetDataStore::DTOR";
    qDebug() << "  Current entries:" << m_entries.size();
    qDebug() << "  Pending:        " << m_pending.size();
    m_updater->clearEntries();
    qDeleteAll(m_entries);
    qDeleteAll(m_pending);
    m_entries.clear();
    m_pending.clear();
    m_updater->deleteLater();
}

void AssetDataStore::setSettingReader(SettingReader reader)
{
    QMutexLocker lock(&readerMutex);
    settingReader = std::move(reader);
}

QList<int> AssetDataStore::indexesOf(const AssetEntry *entry) const
{
    QList<int> rows;
    for (int row = 0; row < m_entries.size(); ++row) {
        if (m_entries.at(row) == entry)
            rows.append(row);
    }
    return rows;
}

bool AssetDataStore::holds(const AssetEntry *entry) const
{
    return m_entries.contains(const_cast<AssetEntry *>(entry)) || m_pending.contains(const_cast<AssetEntry *>(entry));
}

void AssetDataStore::addEntry(AssetEntry *entry)
{
    if (!entry)
        return;
    const auto candidates = m_held.equal_range(heldKey(entry));
    for (auto it = candidates.first; it != candidates.second; ++it) {
        AssetEntry *held = it.value();
        if (*held == *entry) {
            held->setStale(false);
            delete entry;
            return;
        }
    }
    entry->setStale(false);
    m_held.insert(heldKey(entry), entry);
    m_updater->worker()->addEntry(entry);
    if (!entry->isValid()) {
        m_pending.append(entry);
        return;
    }
    insertVisible(entry);
}

void AssetDataStore::appendEntry(AssetEntry *entry)
{
    if (!entry)
        return;
    for (int i = m_pending.size() - 1; i >= 0; --i) {
        AssetEntry *pending = m_pending.at(i);
        if (*pending == *entry) {
            m_pending.removeAt(i);
            if (pending != entry) {
                m_updater->worker()->removeEntry(pending);
                forget(pending);
                delete pending;
            }
        }
    }
    if (!m_held.contains(heldKey(entry), entry))
        m_held.insert(heldKey(entry), entry);
    insertVisible(entry);
}

void AssetDataStore::insertVisible(AssetEntry *entry)
{
    emit beginInsert(m_entries.size());
    m_entries.append(entry);
    onEntryAppended(entry);
    emit endInsert();
    emit entryAdded(entry);
}

bool AssetDataStore::takeVisible(AssetEntry *entry)
{
    const int row = m_entries.indexOf(entry);
    if (row < 0)
        return false;
    emit beginRemove(row);
    m_entries.removeAt(row);
    emit endRemove();
    emit entryRemoved(entry);
    return true;
}

void AssetDataStore::removeEntry(AssetEntry *entry)
{
    m_updater->worker()->removeEntry(entry);
    if (takeVisible(entry)) {
        forget(entry);
        delete entry;
    }
}

const void *AssetDataStore::heldKey(const AssetEntry *entry)
{
    return entry->asset().data();
}

void AssetDataStore::forget(AssetEntry *entry)
{
    m_fetching.remove(entry);
    m_held.remove(heldKey(entry), entry);
}

void AssetDataStore::removeEntryAt(int row)
{
    if (row < 0 || row >= m_entries.size())
        return;
    AssetEntry *entry = m_entries.at(row);
    m_updater->worker()->removeEntry(entry);
    forget(entry);
    takeVisible(entry);
    delete entry;
}

void AssetDataStore::clear()
{
    emit beginClear();
    m_updater->clearEntries();
    while (!m_entries.isEmpty())
        removeEntry(m_entries.first());
    qDeleteAll(m_pending);
    m_pending.clear();
    m_fetching.clear();
    m_held.clear();
    emit endClear();
}

void AssetDataStore::requestThumbnail(AssetEntry *entry)
{
    if (!entry || !entry->thumbnailPending() || m_fetching.contains(entry) || !holds(entry))
        return;
    const quint64 serial = ++m_fetchSerial;
    m_fetching.insert(entry, serial);
    // The watcher belongs to the store: a store destroyed meanwhile hears nothing.
    auto *watcher = new QFutureWatcher<QImage>(this);
    connect(watcher, &QFutureWatcher<QImage>::finished, this, [this, watcher, entry, serial] {
        watcher->deleteLater();
        if (m_fetching.value(entry) != serial)
            return;
        m_fetching.remove(entry);
        entry->setFetchedThumbnail(watcher->result());
        for (int row : indexesOf(entry))
            emit dataChanged(row);
    });
    watcher->setFuture(QtConcurrent::run(&AssetEntry::fetchThumbnail, entry->thumbnailRequest()));
}

void AssetDataStore::markAllStale()
{
    for (AssetEntry *entry : qAsConst(m_pending))
        entry->setStale(true);
    for (AssetEntry *entry : qAsConst(m_entries))
        entry->setStale(true);
}

void AssetDataStore::removeStaleEntries()
{
    const QList<AssetEntry *> entries = m_entries;
    for (AssetEntry *entry : entries) {
        if (entry->isStale())
            removeEntry(entry);
    }
}

void AssetDataStore::onEntryChanged(AssetEntry *entry, Kelm::Field field)
{
    if (!entry || !holds(entry))
        return;
    const QList<int> rows = indexesOf(entry);
    if (rows.isEmpty()) {
        if (entry->isValid())
            appendEntry(entry);
        return;
    }
    if (!entry->isValid()) {
        // Not gone for good: a clip that reloads comes back, so the entry waits
        // among the pending ones, still followed.
        takeVisible(entry);
        m_pending.append(entry);
        return;
    }
    if (field == Kelm::ThumbnailField || field == Kelm::ValidityField || field == Kelm::StatusFlagsField) {
        for (int row : rows)
            m_entries.at(row)->clearThumbnails();
    }
    for (int row : rows)
        emit dataChanged(row);
}

void AssetDataStore::onEntryCompleted(AssetEntry *entry, EntryCompletion values)
{
    if (!entry || !holds(entry))
        return;
    entry->setLogEntryValues(values.in, values.out, values.comment, values.name, values.thumbnailPath);
}
