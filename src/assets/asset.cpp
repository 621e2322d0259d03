/*
 * Implements the parts of an asset that its kinds share: memory from a pool, filing in an index by
 * id, requests for generated data, and edits with their way back to the server. A setter changes
 * the header under the record lock, releases it, hands the sending to sendSoon() and then emits
 * valueChanged(). Values that come from the server take the same path, but their modified mark is
 * removed. writeBackHeader() evaluates the outcome of a send and paces the next attempt through
 * m_writePacing.
 */
#include "assets/asset.h"

#include "assets/assetdatagenerator.h"
#include "assets/assetpool.h"
#include "assets/assetregister.h"
#include "assets/assetregister_p.h"
#include "assets/assetwriteback.h"
#include "clients/json/kelmapi.h"
#include "data/assetdata.h"
#include "util/jsonclient.h"
#include "util/usernotices.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutex>
#include <QThread>

namespace Kelm {

namespace {
// A QMutexLocker over a lock that may be absent.
class OptionalLocker
{
public:
    explicit OptionalLocker(QMutex *mutex) : m_mutex(mutex)
    {
        if (m_mutex)
            m_mutex->lock();
    }
    ~OptionalLocker() { unlock(); }
    // Clearing the pointer lets the destructor run after an early unlock without unlocking twice.
    void unlock()
    {
        if (m_mutex)
            m_mutex->unlock();
        m_mutex = nullptr;
    }

private:
    QMutex *m_mutex;
};

const int fieldMetaType = registerFieldMetaType();
} // namespace

Asset::Asset()
{
    Q_UNUSED(fieldMetaType);
}

Asset::~Asset() = default;

void *Asset::operator new(std::size_t size)
{
    return AssetPool::allocate(size);
}

// The destructor is virtual through QObject, so the size is that of the most derived class, the
// same one operator new was asked for.
void Asset::operator delete(void *pointer, std::size_t size)
{
    AssetPool::release(pointer, size);
}

AssetRegister *Asset::heldBy() const
{
    const AssetIndexBase *index = m_index.load(std::memory_order_acquire);
    return index ? index->owner() : nullptr;
}

// An unchanged id returns at once, which spares the index a needless refiling.
void Asset::noteId(int id)
{
    // Sequentially consistent with AssetIndex::add (see there).
    if (m_indexedId.exchange(id, std::memory_order_seq_cst) == id)
        return;
    // The index is read only after the new id is stored; in the reverse order, an index that takes
    // the object in between could file it under the old id with nobody left to refile it.
    if (AssetIndexBase *index = m_index.load(std::memory_order_seq_cst))
        index->refile(this);
}

void Asset::requestGenerate(bool toHead)
{
    bool expected = false;
    // Only the caller that turns the flag from false to true submits; while it stays set, further
    // requests are dropped.
    if (!m_generatePending.compare_exchange_strong(expected, true))
        return;
    AssetDataGenerator *generator = AssetDataGenerator::instance();
    if (!generator) {
        qWarning() << "Asset::requestGenerate - no generator for" << debugString();
        // Nothing was submitted, so the flag has to be cleared again or later requests would be
        // dropped as well.
        m_generatePending.store(false);
        return;
    }
    generator->submitAsset(AssetPtr(this), toHead);
}

QImage Asset::placeholderThumbnail()
{
    QImage image(177, 100, QImage::Format_ARGB32);
    image.fill(Qt::black);
    return image;
}

// Goes past the pending flag of requestGenerate(), so an asset that already waits is submitted
// again.
void Asset::queue(Asset *asset)
{
    if (AssetDataGenerator *generator = AssetDataGenerator::instance())
        generator->submitAsset(AssetPtr(asset), false);
}

// An asset still waiting out its delay after a failed write is passed over without an attempt.
bool Asset::updateForPass()
{
    return m_writePacing.due() && update();
}

// True only when something was sent. A failure lengthens the wait through m_writePacing, and a
// refusal tells the user and asks for the asset's data again.
bool Asset::writeBackHeader(QMutex &lock, AssetData &header)
{
    const AssetWriteBack::Outcome outcome = AssetWriteBack::sendAsset(lock, header);
    if (outcome == AssetWriteBack::Failed) {
        const qint64 delay = m_writePacing.failed();
        // The delay is in milliseconds and the division drops the remainder: 2500 is logged as 2
        // s.
        qWarning() << "Asset::update - could not write" << debugString() << "back; trying again in" << delay / 1000
                   << "s";
    } else if (outcome == AssetWriteBack::Sent) {
        m_writePacing.succeeded();
    }
    if (outcome == AssetWriteBack::Refused) {
        Util::UserNotices::reportRefusal(tr("The change of \"%1\"").arg(name()), AssetWriteBack::lastRefusal());
        // The views show what the server keeps in place of the refused values: read
        // back later, on the asset's own thread, never from inside a write pass
        // (which may run while the register ends).
        QMetaObject::invokeMethod(this, [this] { requestGenerate(true); }, Qt::QueuedConnection);
    }
    if (outcome != AssetWriteBack::Sent)
        return false;
    bumpRevision();
    emit valueChanged(ValidityField);
    return true;
}

bool Asset::connectValueChanged(QObject *target, const char *slot)
{
    if (!target) {
        qWarning() << "Asset::connectValueChanged - no target for connection to" << slot;
        return false;
    }
    // The connection is made by signature text, so the argument type must be spelled with its
    // namespace, and a mismatch shows only at run time as a failed connect.
    if (!connect(this, SIGNAL(valueChanged(Kelm::Field)), target, slot)) {
        qWarning() << "Asset::connectValueChanged - failed to connect";
        return false;
    }
    return true;
}

bool Asset::disconnectValueChanged(QObject *target, const char *slot)
{
    if (!target) {
        qWarning() << "Asset::disconnectValueChanged - no target for connection to" << slot;
        return false;
    }
    return disconnect(this, SIGNAL(valueChanged(Kelm::Field)), target, slot);
}

void Asset::notifyValueChanged(Field field)
{
    emit valueChanged(field);
}

// An equal comment ends the call without a send or a signal. The lock ends with the inner block,
// because sending and the connected slots may need the record themselves.
void Asset::setComment(const QString &comment, int source)
{
    {
        OptionalLocker lock(recordLock());
        AssetData *header = assetData();
        if (!header || header->comment() == comment)
            return;
        header->setComment(comment);
        // Setting the comment marks it as modified; with the mark left on, a value from the server
        // would be sent back as a user's edit.
        if (source == SourceServer)
            header->unmarkModified(AssetData::CommentField);
    }
    sendSoon([](Asset &asset) { asset.updateNow(); });
    emit valueChanged(CommentField);
}

void Asset::setCustomValue(const QString &name, const QVariant &value, int source)
{
    {
        OptionalLocker lock(recordLock());
        AssetData *header = assetData();
        if (!header || header->customValue(name) == value)
            return;
        header->setCustomValue(name, value);
        // Only this name loses its mark; edits of other custom values still wait to be sent.
        if (source == SourceServer)
            header->unmarkCustomModified(name);
    }
    sendSoon([](Asset &asset) { asset.updateNow(); });
    emit valueChanged(CustomField);
}

// Images are not compared, so setting the same picture again also sends and signals.
void Asset::setThumbnail(const QImage &image, int source)
{
    {
        OptionalLocker lock(recordLock());
        AssetData *header = assetData();
        if (!header)
            return;
        header->setThumbnailImage(image);
        if (source == SourceServer)
            header->unmarkModified(AssetData::ThumbnailField);
    }
    sendSoon([](Asset &asset) { asset.updateNow(); });
    emit valueChanged(ThumbnailField);
}

void Asset::discardThumbnailImage()
{
    {
        OptionalLocker lock(recordLock());
        AssetData *header = assetData();
        // A marked thumbnail is an edit that has not been sent yet, and dropping the image would
        // lose it.
        if (!header || header->isFieldModified(AssetData::ThumbnailField))
            return;
        header->setThumbnailImage(QImage());
        header->unmarkModified(AssetData::ThumbnailField);
    }
    emit valueChanged(ThumbnailField);
}

// On the application's main thread the send is posted to the register, so the caller does not wait
// for it. On other threads, without a register, or when no reference can be taken or the post is
// declined, it runs here before the function returns.
void Asset::sendSoon(void (*send)(Asset &))
{
    const QCoreApplication *app = QCoreApplication::instance();
    AssetRegister *reg = AssetRegister::instance();
    if (app && reg && QThread::currentThread() == app->thread()) {
        // The job holds a reference, so the object outlives its send; a job
        // that is dropped at shutdown leaves the edit marked, as a deferred one.
        if (const AssetPtr self = tryRef(this)) {
            if (reg->post([self, send] { send(*self); }))
                return;
        }
    }
    send(*this);
}

QImage Asset::loadThumbnail()
{
    QString name;
    {
        OptionalLocker lock(recordLock());
        const AssetData *header = static_cast<const Asset *>(this)->assetData();
        if (!header)
            return {};
        // Nothing to fetch: either there is no thumbnail name, or the image is already loaded.
        if (header->thumbnail().isEmpty() || !header->thumbnailImage().isNull())
            return header->thumbnailImage();
        name = header->thumbnail();
    }
    // Fetched without the lock: the request waits for the service.
    QImage image = KelmAPI::getThumbnail(name);
    // The placeholder is stored like a real picture, so a missing thumbnail is not requested at
    // each call. Other failures leave the image null, and the next call tries again.
    if (image.isNull() && Util::JSONClient::lastStatusCode() == 404)
        image = placeholderThumbnail();
    OptionalLocker lock(recordLock());
    AssetData *header = assetData();
    // The lock was released during the fetch, so the name may have changed or an image may have
    // been set meanwhile; the fetched one is then discarded and the header's own returned.
    if (header->thumbnail() == name && header->thumbnailImage().isNull()) {
        // A loaded picture is never a change to send back.
        const bool wasMarked = header->isFieldModified(AssetData::ThumbnailField);
        header->setThumbnailImage(image);
        // A mark that was there before the load belongs to an edit and has to survive.
        if (!wasMarked)
            header->unmarkModified(AssetData::ThumbnailField);
    }
    return header->thumbnailImage();
}

} // namespace Kelm
