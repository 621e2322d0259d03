/*
 * Keeps the entries of one source in two places, pending and visible, and moves them between the
 * two as the updater reports changes. addEntry() takes an entry in, appendEntry() shows it once it
 * is listed, and onEntryChanged() sends it back to pending when it stops being listed. Updater
 * signals and fetched pictures arrive later through the event loop, so each is checked against the
 * entries still held before the pointer is followed. One hash finds equal entries by their first
 * asset, and a lazily rebuilt index finds an entry's rows.
 */
#include "browser/assetdatastore.h"

#include "browser/assetentry.h"
#include "clients/json/searchjsonclient.h"
#include "data/userdata.h"
#include "util/commandlineparser.h"
#include "util/picturefetch.h"

#include <QDebug>
#include <QMutex>
#include <QPointer>
#include <QCoreApplication>
#include <QtConcurrent>

#include <algorithm>

namespace {

QMutex readerMutex;
AssetDataStore::SettingReader settingReader;

// The reader is copied under the lock and called outside it, so a slow one does not block
// setSettingReader().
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

// Accepted on the command line so that start-up scripts that pass it still
// start; every store shows all results whatever it says.
const bool allResultsOptionRegistered = [] {
    CommandLineParser::addOption(QStringLiteral("all_search_results"),
                                 QStringLiteral("show all results, irrespective of their mediaspace"), 0, true);
    return true;
}();

} // namespace

AssetDataStore::AssetDataStore(QObject *parent) : QObject(parent), m_updater(new AsetDataStoreEntryUpdateThreadManager)
{
    Q_UNUSED(allResultsOptionRegistered)
    connect(m_updater, &AsetDataStoreEntryUpdateThreadManager::entryChanged, this, &AssetDataStore::onEntryChanged,
            Qt::QueuedConnection);
    connect(m_updater, &AsetDataStoreEntryUpdateThreadManager::entryCompleted, this,
            &AssetDataStore::onEntryCompleted, Qt::QueuedConnection);
    // The service is asked on a worker: a slow server must not hold up the window.
    QPointer<AssetDataStore> self(this);
    // The worker does not follow the guarded pointer. The lambda posted to qApp does, on the GUI
    // thread, where the store cannot be deleted between the check and the use.
    QtConcurrent::run([self] {
        bool answered = false;
        const bool exclude = readSetting(answered);
        QMetaObject::invokeMethod(
            qApp,
            [self, exclude, answered] {
                if (!self)
                    return;
                // Rows may have come before the answer: they showed what the
                // default lets through, and are judged again if that changes.
                const bool changed = answered && exclude != self->m_excludeVirtualSubclips;
                if (answered)
                    self->m_excludeVirtualSubclips = exclude;
                // Set even when the service gave no answer; the default then stays.
                self->m_settingRead = true;
                if (changed)
                    emit self->excludeVirtualSubclipsChanged();
            },
            Qt::QueuedConnection);
    });
}

AssetDataStore::~AssetDataStore()
{
    qDebug() << "AssetDataStore::DTOR";
    qDebug() << "  Current entries:" << m_entries.size();
    qDebug() << "  Pending:        " << m_pending.size();
    // Called before the entries are deleted, since the updater was given their pointers in
    // addEntry().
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

// m_rows holds row + m_firstRow, so taking out the first row needs only a new offset. With
// m_firstRow at 2, an entry stored as 5 is in row 3. A rebuild starts again from offset 0.
void AssetDataStore::indexRows() const
{
    if (!m_rowsMoved)
        return;
    m_rows.clear();
    m_rows.reserve(m_entries.size());
    for (int row = 0; row < m_entries.size(); ++row)
        m_rows.insert(m_entries.at(row), row);
    m_firstRow = 0;
    m_rowsMoved = false;
}

QList<int> AssetDataStore::indexesOf(const AssetEntry *entry) const
{
    if (!m_visibleRows.contains(entry))
        return QList<int>();
    indexRows();
    QList<int> rows = m_rows.values(entry);
    for (int &row : rows)
        row -= m_firstRow;
    // The hash gives no row order, and takeVisible() counts on the lowest row coming first.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Compares addresses without following the pointer, so it can be asked about an entry that was
// deleted while a queued signal was on its way.
bool AssetDataStore::holds(const AssetEntry *entry) const
{
    return m_visibleRows.contains(entry) || m_pending.contains(const_cast<AssetEntry *>(entry));
}

void AssetDataStore::addEntry(AssetEntry *entry)
{
    if (!entry)
        return;
    const auto candidates = m_held.equal_range(heldKey(entry));
    for (auto it = candidates.first; it != candidates.second; ++it) {
        AssetEntry *held = it.value();
        if (*held == *entry) {
            // Clearing the mark lets a refresh call markAllStale(), add what it finds and then
            // call removeStaleEntries(): a visible entry that was added again stays.
            held->setStale(false);
            delete entry;
            return;
        }
    }
    entry->setStale(false);
    m_held.insert(heldKey(entry), entry);
    m_updater->worker()->addEntry(entry);
    // Pending until appended, also when valid already (a clip the register
    // held, or whose pass ran before it was added): a store that reads more of
    // an entry before showing it (a card's files) does so on this path too.
    m_pending.insert(entry);
    if (entry->isListed())
        appendEntry(entry);
}

void AssetDataStore::appendEntry(AssetEntry *entry)
{
    if (!entry)
        return;
    // Equal entries share their first asset: only those held under it are compared.
    const QList<AssetEntry *> sameAsset = m_held.values(heldKey(entry));
    m_pending.remove(entry);
    // The loop runs over a copy of the matches, as forget() takes entries out of m_held.
    for (AssetEntry *pending : sameAsset) {
        if (pending == entry || !m_pending.contains(pending) || !(*pending == *entry))
            continue;
        m_pending.remove(pending);
        m_updater->worker()->removeEntry(pending);
        // Must come before the delete: forget() reads the entry's asset to find its key.
        forget(pending);
        delete pending;
    }
    // An entry handed straight to this method, without addEntry(), is registered here.
    if (!m_held.contains(heldKey(entry), entry))
        m_held.insert(heldKey(entry), entry);
    insertVisible(entry);
}

void AssetDataStore::insertVisible(AssetEntry *entry)
{
    const int row = m_entries.size();
    emit beginInsert(row);
    m_entries.append(entry);
    ++m_visibleRows[entry];
    if (!m_rowsMoved)
        m_rows.insert(entry, row + m_firstRow);
    onEntryAppended(entry);
    emit endInsert();
    emit entryAdded(entry);
}

bool AssetDataStore::takeVisible(AssetEntry *entry)
{
    const QList<int> rows = indexesOf(entry);
    if (rows.isEmpty())
        return false;
    const int row = rows.first();
    emit beginRemove(row);
    m_entries.removeAt(row);
    if (--m_visibleRows[entry] <= 0)
        m_visibleRows.remove(entry);
    // The first or the last row leaves the others' index valid (the first moves
    // the whole index by one), so a clear costs no more than a fill.
    if (!m_rowsMoved) {
        // The list is already one shorter, so a row equal to its size was the last one: taking row
        // 4 of five leaves a size of 4.
        if (row == 0) {
            m_rows.remove(entry, m_firstRow);
            ++m_firstRow;
        } else if (row == m_entries.size()) {
            m_rows.remove(entry, row + m_firstRow);
        } else {
            m_rowsMoved = true;
        }
    }
    emit endRemove();
    emit entryRemoved(entry);
    return true;
}

// Deletes the entry only if it was visible or pending; a pointer the store does not hold is not
// deleted.
void AssetDataStore::removeEntry(AssetEntry *entry)
{
    m_updater->worker()->removeEntry(entry);
    if (takeVisible(entry) || m_pending.remove(entry)) {
        forget(entry);
        delete entry;
    }
}

// forget() works this key out again to find the record, so an entry's asset must not change while
// the entry is held.
const void *AssetDataStore::heldKey(const AssetEntry *entry)
{
    return entry->asset().data();
}

void AssetDataStore::forget(AssetEntry *entry)
{
    onEntryForgotten(entry);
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
    // Taking from the front keeps the row index valid, so no removal in this loop forces a
    // rebuild.
    while (!m_entries.isEmpty())
        removeEntry(m_entries.first());
    for (AssetEntry *entry : qAsConst(m_pending))
        onEntryForgotten(entry);
    qDeleteAll(m_pending);
    m_pending.clear();
    m_visibleRows.clear();
    m_rows.clear();
    m_firstRow = 0;
    m_rowsMoved = false;
    m_fetching.clear();
    m_held.clear();
    emit endClear();
}

// Painting asks repeatedly, so an entry already in m_fetching is passed over.
void AssetDataStore::requestThumbnail(AssetEntry *entry)
{
    if (!entry || !entry->thumbnailPending() || m_fetching.contains(entry) || !holds(entry))
        return;
    const quint64 serial = ++m_fetchSerial;
    m_fetching.insert(entry, serial);
    const AssetEntry::ThumbnailRequest request = entry->thumbnailRequest();
    Util::fetchPicture(this, [request] { return AssetEntry::fetchThumbnail(request); },
                       [this, entry, serial](const QImage &image) {
                           // Serials start at 1 and value() gives 0 for an unknown entry, so the
                           // answer for a forgotten entry matches nothing. If request 7 was
                           // dropped and the entry asked again as 8, answer 7 is ignored as well.
                           if (m_fetching.value(entry) != serial)
                               return;
                           m_fetching.remove(entry);
                           entry->setFetchedThumbnail(image);
                           for (int row : indexesOf(entry))
                               emit dataChanged(row);
                       });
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
    // A copy, because removeEntry() changes m_entries.
    const QList<AssetEntry *> entries = m_entries;
    for (AssetEntry *entry : entries) {
        if (entry->isStale())
            removeEntry(entry);
    }
}

// A pending entry is shown if it is listed by now. A visible one is either hidden or has its rows
// announced as changed.
void AssetDataStore::onEntryChanged(AssetEntry *entry, Kelm::Field field)
{
    if (!entry || !holds(entry))
        return;
    const QList<int> rows = indexesOf(entry);
    if (rows.isEmpty()) {
        if (entry->isListed())
            appendEntry(entry);
        return;
    }
    if (!entry->isListed()) {
        // Not gone for good: a clip that reloads comes back, so the entry waits
        // among the pending ones, still followed.
        takeVisible(entry);
        // Its record in m_held stays too, so addEntry() still recognises an equal entry.
        m_pending.insert(entry);
        return;
    }
    if (field == Kelm::ThumbnailField || field == Kelm::ValidityField || field == Kelm::StatusFlagsField) {
        for (int row : rows) {
            m_entries.at(row)->clearThumbnails();
            // A fetch already under way is for the old picture: its answer is
            // dropped and the next paint asks again.
            m_fetching.remove(m_entries.at(row));
        }
    }
    for (int row : rows)
        emit dataChanged(row);
}

void AssetDataStore::onEntryCompleted(AssetEntry *entry, EntryCompletion values)
{
    if (!entry || !holds(entry))
        return;
    entry->setLogEntryValues(values.in, values.out, values.comment, values.name, values.thumbnailPath);
    // The values just set include a new thumbnail path; dropping the running fetch keeps a picture
    // of the old path from being stored.
    m_fetching.remove(entry);
}
