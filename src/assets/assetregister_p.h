#pragma once

#include "assets/asset.h"

#include <QExplicitlySharedDataPointer>
#include <QMutex>
#include <QVarLengthArray>

#include <algorithm>
#include <map>
#include <vector>

namespace Kelm {

class AssetRegister;

//! Ids above 0 to one value each, in a single array probed linearly: a lookup
//! among a hundred thousand ids reads one or two neighbouring slots where a
//! node-based hash follows a bucket to a node elsewhere in memory.
template<typename V>
class AssetIdTable
{
public:
    const V *find(int key) const { return const_cast<AssetIdTable *>(this)->find(key); }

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

//! What an object knows of the index that holds it.
class AssetIndexBase
{
public:
    explicit AssetIndexBase(AssetRegister *owner) : m_owner(owner) {}
    virtual ~AssetIndexBase() = default;
    AssetIndexBase(const AssetIndexBase &) = delete;
    AssetIndexBase &operator=(const AssetIndexBase &) = delete;

    AssetRegister *owner() const { return m_owner; }
    //! Files \a object under its id now (it has just changed).
    virtual void refile(Asset *object) = 0;

private:
    AssetRegister *m_owner;
};

//! The registered objects of one kind, in the order they were registered, with
//! an index by id beside them, so that a lookup, a registration and a release
//! cost about as much among a hundred thousand objects as among ten.
//!
//! Two locks: the kind's lock, held by the caller around add, remove, forEach and
//! first (which may call into the objects, taking their own locks), and the
//! index's own id lock, taken inside it and never held while taking another
//! lock. A lookup by id takes only the id lock, and so does an object whose id
//! changes (Asset::noteId, called under the object's lock): the index is kept
//! exact by it, so a lookup neither looks at the objects' ids nor at objects
//! that do not have the id. Each object leaves the index in its destructor, so
//! every object in it is still there in memory; one whose last reference is
//! gone (its destructor waiting for the kind's lock) is skipped for the next one
//! with the id. Among the live objects with the id, the first registered wins.
template<typename T>
class AssetIndex final : public AssetIndexBase
{
public:
    explicit AssetIndex(AssetRegister *owner) : AssetIndexBase(owner) {}

    bool contains(const T *object) const { return object->m_index.load(std::memory_order_acquire) == this; }

    void add(T *object)
    {
        QMutexLocker lock(&m_idLock);
        object->m_registration = m_next++;
        m_order.emplace_hint(m_order.end(), object->m_registration, object);
        // Sequentially consistent with Asset::noteId: either the object sees
        // this index and refiles itself, or this load sees its new id.
        object->m_index.store(this, std::memory_order_seq_cst);
        object->m_filedId = filedKey(object->m_indexedId.load(std::memory_order_seq_cst));
        file(object);
    }

    void remove(T *object)
    {
        QMutexLocker lock(&m_idLock);
        if (!contains(object))
            return;
        unfile(object);
        m_order.erase(object->m_registration);
        object->m_index.store(nullptr, std::memory_order_release);
    }

    //! Lets go of every object: the register is going away before them.
    void detachAll()
    {
        QMutexLocker lock(&m_idLock);
        for (const auto &placed : m_order)
            placed.second->m_index.store(nullptr, std::memory_order_release);
        m_order.clear();
        m_unkeyed.clear();
        m_byId = AssetIdTable<Asset *>();
    }

    void refile(Asset *object) override
    {
        QMutexLocker lock(&m_idLock);
        if (object->m_index.load(std::memory_order_relaxed) != this)
            return;
        // Read here, under the lock: of two changes racing, the later to get
        // the lock files the object under the id it has now.
        const int key = filedKey(object->indexedId());
        if (key == object->m_filedId)
            return;
        unfile(object);
        object->m_filedId = key;
        file(object);
    }

    //! The first registered live object whose id is \a id, with a new reference.
    //! Ids of 0 and below are asked of the objects filed without an id; the
    //! caller then holds none of the register's locks (the references taken to
    //! ask them are dropped again, which may end an object).
    QExplicitlySharedDataPointer<T> find(int id) const
    {
        if (id <= 0)
            return findUnkeyed(id);
        QMutexLocker lock(&m_idLock);
        if (Asset *const *first = m_byId.find(id)) {
            for (Asset *object = *first; object; object = object->m_nextFiled) {
                if (auto result = Asset::tryRef(static_cast<T *>(object)))
                    return result;
            }
        }
        return {};
    }

    //! Calls \a visit with every registered object, in the order of registration.
    template<typename Visit>
    void forEach(Visit visit) const
    {
        for (const auto &placed : m_order)
            visit(placed.second);
    }

    //! The first registered live object that \a match accepts, with a new reference.
    template<typename Match>
    QExplicitlySharedDataPointer<T> first(Match match) const
    {
        for (const auto &placed : m_order) {
            T *object = placed.second;
            if (object->ref.loadAcquire() <= 0 || !match(object))
                continue;
            if (auto result = Asset::tryRef(object))
                return result;
        }
        return {};
    }

    int count() const { return int(m_order.size()); }

private:
    static int filedKey(int id) { return id > 0 ? id : 0; }

    QExplicitlySharedDataPointer<T> findUnkeyed(int id) const
    {
        QVarLengthArray<QExplicitlySharedDataPointer<T>, 8> candidates;
        {
            QMutexLocker lock(&m_idLock);
            for (const auto &unkeyed : m_unkeyed) {
                if (auto held = Asset::tryRef(static_cast<T *>(unkeyed.second)))
                    candidates.append(held);
            }
        }
        // The object's own answer, under its own lock (a local clip's is -1, say).
        for (const auto &candidate : candidates) {
            if (candidate->indexedId() <= 0 && candidate->id() == id)
                return candidate;
        }
        return {};
    }

    void file(Asset *object)
    {
        if (object->m_filedId == 0) {
            m_unkeyed.emplace(object->m_registration, object);
            return;
        }
        // In the order of registration; an object that moves here may be older.
        Asset **link = &m_byId.at(object->m_filedId);
        while (*link && (*link)->m_registration < object->m_registration)
            link = &(*link)->m_nextFiled;
        object->m_nextFiled = *link;
        *link = object;
    }

    void unfile(Asset *object)
    {
        if (object->m_filedId == 0) {
            m_unkeyed.erase(object->m_registration);
            return;
        }
        Asset **first = m_byId.find(object->m_filedId);
        if (!first)
            return;
        for (Asset **link = first; *link; link = &(*link)->m_nextFiled) {
            if (*link == object) {
                *link = object->m_nextFiled;
                object->m_nextFiled = nullptr;
                break;
            }
        }
        if (!*first)
            m_byId.erase(object->m_filedId);
    }

    mutable QMutex m_idLock; // guards m_byId, m_unkeyed and the objects' filing; m_order too, beside the kind's lock
    std::map<quint64, T *> m_order; // written under both locks, so read under either
    AssetIdTable<Asset *> m_byId; // the first registered object filed under each id
    std::map<quint64, Asset *> m_unkeyed; // those filed without an id
    quint64 m_next = 0;
};

} // namespace Kelm
