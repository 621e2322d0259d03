#pragma once

#include "database/field.h"
#include "assets/writebackpacing.h"
#include "util/updatethreaditem.h"

#include <QExplicitlySharedDataPointer>
#include <QImage>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QSharedData>
#include <QString>
#include <QVariant>

#include <atomic>
#include <cstring>

class QMutex;

namespace Kelm {

class AssetData;
class Asset;
class AssetIndexBase;
class AssetRegister;
class Clip;
class File;
class Image;

//! Where a setter's new value comes from.
enum ChangeSource : qint32 {
    SourceDeferred = 0, //!< sent by the register's next write-back pass
    SourceSendNow = 1,  //!< sent at once, without waiting for a pass (off the GUI thread; see sendSoon)
    SourceServer = 2,   //!< came from the servers: stored and announced, never sent back
};

//! Shared pointers over a live asset's own reference count; the last one released
//! deletes the object on the releasing thread.
using AssetPtr = QExplicitlySharedDataPointer<Asset>;
using ClipPtr = QExplicitlySharedDataPointer<Clip>;
using FilePtr = QExplicitlySharedDataPointer<File>;
using ImagePtr = QExplicitlySharedDataPointer<Image>;
using ClipPtrList = QList<ClipPtr>;

//! The live object behind one asset while some part of the program looks at it:
//! holders keep it alive by reference, the generator fills it in the background
//! (generate), and the register's update thread writes its marked changes back
//! (update, under the update item's mutex).
class Asset : public QObject, public QSharedData, public UpdateThreadItem
{
    Q_OBJECT

public:
    enum GenerateResult { NothingDone = 0, GenerateAgain = 1, Done = 2 };

    Asset();
    ~Asset() override;

    // Kept together in memory (AssetPool); the size is that of the whole object.
    static void *operator new(std::size_t size);
    static void operator delete(void *pointer, std::size_t size);

    //! Loads or refreshes the data; runs on a generator thread and reports failure
    //! only by its result.
    virtual GenerateResult generate() = 0;
    //! Queues a generation pass unless one is pending already.
    virtual void requestGenerate(bool toHead);
    virtual bool isValid() const { return true; }
    virtual void invalidate() = 0;
    virtual QString debugString() const = 0;
    virtual QString name() const = 0;
    //! The thumbnail image, fetched from the metadata service when it is named but
    //! not held yet; a thumbnail the service does not have becomes a black placeholder.
    virtual QImage loadThumbnail();
    virtual void setThumbnail(const QImage &image, int source);
    //! The servers changed the thumbnail: the picture held is dropped (unless the
    //! user's own unsent one), so that the next loadThumbnail fetches the new one.
    virtual void discardThumbnailImage();
    virtual AssetData *assetData() = 0;
    virtual const AssetData *assetData() const = 0;
    virtual int statusFlags() const = 0;

    //! What stands for a thumbnail the service does not have: 177 x 100, black, as
    //! the item painting's blank thumbnail.
    static QImage placeholderThumbnail();

    bool connectValueChanged(QObject *target, const char *slot);
    bool disconnectValueChanged(QObject *target, const char *slot);
    void notifyValueChanged(Kelm::Field field);

    //! A pass tries a failed write-back again only once its delay has gone by;
    //! an edit sends at once whatever the delay (updateNow).
    bool updateForPass() override;

    void setComment(const QString &comment, int source);
    void setCustomValue(const QString &name, const QVariant &value, int source);

    int revision() const { return m_revision.load(); }
    bool isGeneratePending() const { return m_generatePending.load(); }
    //! The id as the object last stored it, read without the object's lock: the
    //! register's index files the object under it and is told when it changes.
    int indexedId() const { return m_indexedId.load(std::memory_order_acquire); }
    //! The register whose index holds the object, null when none does.
    AssetRegister *heldBy() const;

    //! A new reference, or null when the object's last reference is already gone
    //! (its destructor may be waiting for a register lock).
    template<typename T>
    static QExplicitlySharedDataPointer<T> tryRef(T *object)
    {
        if (!object)
            return {};
        int count = object->ref.loadAcquire();
        do {
            if (count <= 0)
                return {};
        } while (!object->ref.testAndSetOrdered(count, count + 1, count));
        // The pointer takes over the reference just taken: Qt 5 has no adopting
        // constructor, and taking one more and dropping it again would cost two
        // more atomic operations on the object, a third of a register lookup.
        // The class is one pointer wide (binary compatible throughout Qt 5).
        static_assert(sizeof(QExplicitlySharedDataPointer<T>) == sizeof(T *), "one pointer wide");
        QExplicitlySharedDataPointer<T> result;
        std::memcpy(static_cast<void *>(&result), &object, sizeof object);
        return result;
    }

signals:
    void valueChanged(Kelm::Field field);

protected:
    void setGeneratePending(bool pending) { m_generatePending.store(pending); }
    //! Called, under the object's own lock, wherever the record's id may change: an
    //! object in the register is filed under its new id before this returns.
    void noteId(int id);
    void bumpRevision() { m_revision.fetch_add(1); }
    //! Sends the marked fields of \a header (guarded by \a lock); true when they went
    //! out, which is announced with 46. A failure keeps them for the next pass.
    bool writeBackHeader(QMutex &lock, AssetData &header);
    //! The object made by a find-or-create: loaded at once with mode 1, else queued.
    template<typename T>
    static QExplicitlySharedDataPointer<T> loadOrQueue(QExplicitlySharedDataPointer<T> object, bool created, int mode)
    {
        if (object && created) {
            if (mode == 1)
                object->generate();
            else
                queue(object.data());
        }
        return object;
    }
    static void queue(Asset *asset);
    //! When the update thread's passes write the object back again after a failure.
    WriteBackPacing &writePacing() { return m_writePacing; }
    //! Runs \a send, a write-back that waits for the metadata service (with its
    //! retries), on the register's write-back thread when called on the GUI
    //! thread, after the sends asked for before it; on any other thread, or
    //! without a running register, at once. The record already holds the new
    //! value, so readers see it at once either way.
    void sendSoon(void (*send)(Asset &));
    //! The lock that guards the object's record, held while the base's setters
    //! change the asset header; null when the kind guards nothing.
    virtual QMutex *recordLock() const { return nullptr; }

private:
    template<typename T>
    friend class AssetIndex;

    std::atomic<bool> m_generatePending{ true };
    std::atomic<int> m_revision{ 0 };
    std::atomic<int> m_indexedId{ 0 };
    WriteBackPacing m_writePacing;
    // The register's bookkeeping, kept in the object so that a lookup by id reads
    // one slot of the index and then only the object it returns.
    std::atomic<AssetIndexBase *> m_index{ nullptr };
    // Guarded by the index's id lock:
    quint64 m_registration = 0; // the order of registration, first wins
    int m_filedId = 0; // the id it is filed under, 0 for none
    Asset *m_nextFiled = nullptr; // the next later-registered object filed under the same id
};

} // namespace Kelm

Q_DECLARE_METATYPE(Kelm::AssetPtr)
