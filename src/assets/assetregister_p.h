#pragma once

#include "assets/asset.h"

#include <QExplicitlySharedDataPointer>
#include <QHash>
#include <QPointer>
#include <QVarLengthArray>

#include <algorithm>
#include <map>
#include <vector>

namespace Kelm {

//! Ids above 0 to one value each, in a single array probed linearly: a lookup
//! among a hundred thousand ids reads one or two neighbouring slots where a
//! node-based hash follows a bucket to a node elsewhere in memory.
template<typename V>
class AssetIdTable
{
public:
    V *find(int key)
    {
        if (m_count == 0)
            return nullptr;
        for (quint32 i = home(key);; i = (i + 1) & mask()) {
            Slot &slot = m_slots[i];
            if (slot.key == key)
                return &slot.value;
            if (slot.key == 0)
                return nullptr;
        }
    }

    //! The value of \a key, a default one inserted when it has none.
    V &at(int key)
    {
        if (V *value = find(key))
            return *value;
        // At most half full keeps the probes short.
        if (2 * (m_count + 1) > m_slots.size())
            rehash(qMax<quint32>(16, quint32(m_slots.size()) * 2));
        quint32 i = home(key);
        while (m_slots[i].key != 0)
            i = (i + 1) & mask();
        m_slots[i].key = key;
        ++m_count;
        return m_slots[i].value;
    }

    void erase(int key)
    {
        if (m_count == 0)
            return;
        quint32 i = home(key);
        while (m_slots[i].key != key) {
            if (m_slots[i].key == 0)
                return;
            i = (i + 1) & mask();
        }
        // Later slots of the run move up where their probe would now stop short.
        for (quint32 j = (i + 1) & mask(); m_slots[j].key != 0; j = (j + 1) & mask()) {
            const quint32 k = home(m_slots[j].key);
            const bool stays = i <= j ? (i < k && k <= j) : (i < k || k <= j);
            if (!stays) {
                m_slots[i] = m_slots[j];
                i = j;
            }
        }
        m_slots[i] = Slot();
        --m_count;
    }

private:
    struct Slot
    {
        int key = 0; // 0: free
        V value{};
    };

    quint32 mask() const { return quint32(m_slots.size()) - 1; }
    // Fibonacci hashing: consecutive ids land far apart, so runs stay short.
    quint32 home(int key) const { return (quint32(key) * 0x9E3779B9u) >> m_shift; }

    void rehash(quint32 size)
    {
        std::vector<Slot> old(size);
        old.swap(m_slots);
        m_shift = 32;
        for (quint32 s = size; s > 1; s >>= 1)
            --m_shift;
        for (const Slot &slot : old) {
            if (slot.key == 0)
                continue;
            quint32 i = home(slot.key);
            while (m_slots[i].key != 0)
                i = (i + 1) & mask();
            m_slots[i] = slot;
        }
    }

    std::vector<Slot> m_slots; // a power of two in size
    int m_shift = 32;
    quint32 m_count = 0;
};

//! The registered objects of one kind, in the order they were registered, with
//! an index by id beside them, so that a lookup, a registration and a release
//! cost about as much among a hundred thousand objects as among ten. The caller
//! holds the kind's lock around every call.
//!
//! The objects change their ids themselves (a local clip gets its database id,
//! a new sequence one when stored) without telling the register, so the index
//! is kept by what it sees: each entry is filed under the id it had when last
//! looked at; one found under an id it no longer has moves to its new one; and
//! the entries last seen without a valid id (ids above 0 are valid) are looked
//! at again on every lookup, so an object that gains an id is found under it at
//! once. Among the live objects with the id, the first registered wins.
template<typename T>
class AssetIndex
{
public:
    bool contains(const T *object) const { return live(object) != nullptr; }

    void add(T *object)
    {
        // An entry left at this address by an object destroyed unregistered goes first.
        if (const auto it = m_byAddress.find(object); it != m_byAddress.end())
            drop(it.value());
        const auto placed = m_order.emplace(m_next++, Entry{}).first;
        Entry *entry = &placed->second;
        entry->sequence = placed->first;
        entry->object = object;
        entry->address = object;
        entry->key = object->indexedId();
        m_byAddress.insert(object, entry);
        file(entry);
    }

    void remove(const T *object)
    {
        if (Entry *entry = live(object))
            drop(entry);
    }

    //! The first registered live object whose id is \a id, with a new reference.
    QExplicitlySharedDataPointer<T> find(int id)
    {
        QVarLengthArray<Entry *, 4> candidates;
        QVarLengthArray<std::pair<Entry *, int>, 4> moved;
        if (id > 0) {
            if (Entry *const *first = m_byId.find(id)) {
                for (Entry *entry = *first; entry; entry = entry->nextFiled) {
                    const int now = current(entry);
                    if (now == id)
                        candidates.append(entry);
                    else
                        moved.append({ entry, now });
                }
            }
        }
        for (const auto &unkeyed : m_unkeyed) {
            Entry *entry = unkeyed.second;
            const int now = current(entry);
            // Asked for no id (rare): the object's own answer, under its lock.
            if (id > 0 ? now == id : (now <= 0 && entry->object && entry->object->id() == id))
                candidates.append(entry);
            if (now > 0)
                moved.append({ entry, now });
        }
        for (const auto &[entry, now] : moved)
            refile(entry, now);
        std::sort(candidates.begin(), candidates.end(),
                  [](const Entry *a, const Entry *b) { return a->sequence < b->sequence; });
        for (Entry *entry : candidates) {
            T *object = entry->object.data();
            if (object && object->ref.loadAcquire() > 0) {
                if (auto result = Asset::tryRef(object))
                    return result;
            }
        }
        return {};
    }

    //! Calls \a visit with every live object, in the order of registration.
    template<typename Visit>
    void forEach(Visit visit) const
    {
        for (const auto &placed : m_order) {
            if (T *object = placed.second.object.data())
                visit(object);
        }
    }

    //! The first registered live object that \a match accepts, with a new reference.
    template<typename Match>
    QExplicitlySharedDataPointer<T> first(Match match) const
    {
        for (const auto &placed : m_order) {
            T *object = placed.second.object.data();
            if (!object || object->ref.loadAcquire() <= 0 || !match(object))
                continue;
            if (auto result = Asset::tryRef(object))
                return result;
        }
        return {};
    }

    int count() const
    {
        int alive = 0;
        forEach([&alive](T *) { ++alive; });
        return alive;
    }

private:
    struct Entry
    {
        quint64 sequence = 0;
        QPointer<T> object;
        const T *address = nullptr; // its key in m_byAddress, also once the object is gone
        int key = 0; // the id it is filed under
        Entry *nextFiled = nullptr; // the next filed under the same id, in the order of registration
    };

    Entry *live(const T *object) const
    {
        const auto it = m_byAddress.constFind(object);
        return it != m_byAddress.cend() && it.value()->object.data() == object ? it.value() : nullptr;
    }

    // The id of the entry's object now, as the object last stored it; one whose
    // object is gone reads as no id (and is dropped when it is next removed or its
    // address is used again).
    static int current(const Entry *entry)
    {
        const T *object = entry->object.data();
        return object ? object->indexedId() : 0;
    }

    void file(Entry *entry)
    {
        if (entry->key <= 0) {
            m_unkeyed.emplace(entry->sequence, entry);
            return;
        }
        // In the order of registration; an entry that moves here may be older.
        Entry **link = &m_byId.at(entry->key);
        while (*link && (*link)->sequence < entry->sequence)
            link = &(*link)->nextFiled;
        entry->nextFiled = *link;
        *link = entry;
    }

    void unfile(Entry *entry)
    {
        if (entry->key <= 0) {
            m_unkeyed.erase(entry->sequence);
            return;
        }
        Entry **first = m_byId.find(entry->key);
        if (!first)
            return;
        for (Entry **link = first; *link; link = &(*link)->nextFiled) {
            if (*link == entry) {
                *link = entry->nextFiled;
                entry->nextFiled = nullptr;
                break;
            }
        }
        if (!*first)
            m_byId.erase(entry->key);
    }

    void refile(Entry *entry, int key)
    {
        if (entry->key == key || (entry->key <= 0 && key <= 0))
            return;
        unfile(entry);
        entry->key = key;
        file(entry);
    }

    void drop(Entry *entry)
    {
        unfile(entry);
        const auto it = m_byAddress.find(entry->address);
        if (it != m_byAddress.end() && it.value() == entry)
            m_byAddress.erase(it);
        m_order.erase(entry->sequence);
    }

    std::map<quint64, Entry> m_order; // its nodes never move: the other members point into it
    QHash<const T *, Entry *> m_byAddress;
    AssetIdTable<Entry *> m_byId; // the first entry filed under each id
    std::map<quint64, Entry *> m_unkeyed;
    quint64 m_next = 0;
};

} // namespace Kelm
