#pragma once

#include "browser/entryupdatethread.h"
#include "data/searchsorting.h"

#include <QObject>
#include <QHash>
#include <QSet>
#include <QUuid>

#include <functional>

class AssetEntry;

//! The base of the stores behind the media views. It owns the entries of one
//! source: those whose asset is not loaded yet wait in a pending list, loaded
//! ones are visible, and every change of the visible list is announced to the
//! models with begin/end signals. An entry whose asset stops being valid goes
//! back to the pending list and returns when it is valid again. Runs on the GUI
//! thread; nothing here waits on a server.
class AssetDataStore : public QObject
{
    Q_OBJECT

public:
    //! Reads the search service's "exclude-virtual-subclips" (on a worker thread);
    //! false when the service does not answer.
    using SettingReader = std::function<bool(bool &answered)>;

    explicit AssetDataStore(QObject *parent = nullptr);
    ~AssetDataStore() override;

    virtual void init() = 0;
    virtual void refresh() {}
    virtual bool excludeVirtualSubclips() const { return m_excludeVirtualSubclips; }
    virtual bool isPaged() const { return false; }
    virtual void setPageSize(int) {}
    virtual int pageSize() const { return 0; }
    virtual int pageCount() const { return 0; }
    virtual bool setCurrentPage(int) { return false; }
    virtual int currentPage() const { return -1; }
    virtual void setSorting(const Search::Sorting &) {}
    virtual QUuid mediaSpaceUuid() const { return QUuid(); }
    virtual void appendEntry(AssetEntry *entry);
    virtual void onEntryAppended(AssetEntry *) {}
    //! Called before the store deletes an entry it held (visible or pending).
    virtual void onEntryForgotten(AssetEntry *) {}

    int count() const { return m_entries.size(); }
    //! The entry of \a row, or null for a row the store does not have.
    AssetEntry *entryAt(int row) const { return m_entries.value(row, nullptr); }
    int pendingCount() const { return m_pending.size(); }
    QList<int> indexesOf(const AssetEntry *entry) const;
    //! Takes ownership; an entry equal to one held is deleted and the old one kept.
    void addEntry(AssetEntry *entry);
    //! Deletes a visible or pending entry.
    void removeEntry(AssetEntry *entry);
    void removeEntryAt(int row);
    void clear();
    void markAllStale();
    void removeStaleEntries();

    //! Fetches the entry's thumbnail on a worker thread once; the entry's row is
    //! announced changed when it arrives. Models call it while painting: it never waits.
    void requestThumbnail(AssetEntry *entry);

    //! Whether the setting's answer has arrived (tests).
    bool settingRead() const { return m_settingRead; }
    static void setSettingReader(SettingReader reader);
    AsetDataStoreEntryUpdateThreadManager *updater() const { return m_updater; }

signals:
    void beginInsert(int i);
    void endInsert();
    void beginRemove(int i);
    void endRemove();
    void dataChanged(int i);
    void entryRemoved(AssetEntry *entry);
    void entryAdded(AssetEntry *entry);
    void beginClear();
    void endClear();
    void pageChanged(int page);
    //! The search service's "exclude-virtual-subclips" answer arrived and differs
    //! from what was assumed until then (false): rows already shown are judged again.
    void excludeVirtualSubclipsChanged();

public slots:
    void onEntryChanged(AssetEntry *entry, Kelm::Field field);

private slots:
    void onEntryCompleted(AssetEntry *entry, EntryCompletion values);

private:
    void insertVisible(AssetEntry *entry);
    //! Takes a visible entry out of the list with the removal signals.
    bool takeVisible(AssetEntry *entry);
    bool holds(const AssetEntry *entry) const;

    //! Entries whose thumbnail is on its way, with the request's serial (an entry
    //! deleted meanwhile is forgotten, so a new one at its address gets nothing).
    QHash<AssetEntry *, quint64> m_fetching;
    quint64 m_fetchSerial = 0;
    //! Where held entries are found by their first asset: equal entries share it,
    //! so adding one need not compare it with every entry held.
    QMultiHash<const void *, AssetEntry *> m_held;
    static const void *heldKey(const AssetEntry *entry);
    void forget(AssetEntry *entry);
    //! Builds the row index again after rows moved.
    void indexRows() const;
    QSet<AssetEntry *> m_pending;
    QList<AssetEntry *> m_entries;
    //! How many rows each visible entry has, and where (rebuilt lazily once a
    //! removal moved rows): finding an entry's rows must not scan the list, or
    //! a search of n hits costs n^2 as its entries arrive.
    QHash<const AssetEntry *, int> m_visibleRows;
    mutable QMultiHash<const AssetEntry *, int> m_rows;
    //! What m_rows holds for the first row.
    mutable int m_firstRow = 0;
    mutable bool m_rowsMoved = false;
    bool m_excludeVirtualSubclips = false;
    bool m_settingRead = false;
    AsetDataStoreEntryUpdateThreadManager *m_updater;
};
