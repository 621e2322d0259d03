/*
 * Lets a drag offer URLs of files that a worker is still writing. promiseFiles() starts the
 * worker, which publishes its result once through the shared Promise; formats() and retrieveData()
 * read it from there under the lock. The first request for the URLs fixes a deadline that later
 * requests share, so repeated requests do not add up their waits.
 */
#include "widgets/promiseddragfiles.h"

#include "util/backgroundwork.h"
#include "util/stoprequest.h"

#include <QDebug>
#include <QMutex>
#include <QUrl>
#include <QWaitCondition>

namespace {

const QString uriList = QStringLiteral("text/uri-list");

PromisedDragFiles::Preparation &preparation()
{
    static PromisedDragFiles::Preparation prepare;
    return prepare;
}

} // namespace

// Held by both the drag and its worker, so the worker can still publish after the drag is
// destroyed. The lock guards ready and urls, which are set together.
struct PromisedDragFiles::Promise
{
    mutable QMutex lock;
    mutable QWaitCondition done;
    bool ready = false;
    QList<QUrl> urls;
};

PromisedDragFiles::PromisedDragFiles() = default;

PromisedDragFiles::~PromisedDragFiles()
{
    // The work shares only the promise with this object; the drop is over.
    if (m_work)
        m_work->cancel();
}

void PromisedDragFiles::promiseFiles(const QList<FileMaker> &makers)
{
    if (m_promise) {
        qWarning() << "PromisedDragFiles::promiseFiles - files were promised already";
        return;
    }
    m_promise = std::make_shared<Promise>();
    if (makers.isEmpty()) {
        // With nothing to write no worker is started, so the promise has to be fulfilled here or
        // waiters would run into their timeout.
        m_promise->ready = true;
        return;
    }
    const std::function<void()> prepared = preparation() ? preparation()() : std::function<void()>();
    m_work = new Util::BackgroundWork(this);
    const std::shared_ptr<Promise> promise = m_promise;
    m_work->start([promise, makers, prepared] {
        if (prepared)
            prepared();
        QList<QUrl> urls;
        for (const FileMaker &make : makers) {
            // A stop skips the remaining makers but still publishes the paths gathered so far, so
            // that waiters are woken.
            if (Util::stopRequested())
                break;
            for (const QString &path : make()) {
                if (!path.isEmpty())
                    urls.append(QUrl::fromLocalFile(path));
            }
        }
        QMutexLocker locker(&promise->lock);
        promise->urls = urls;
        promise->ready = true;
        promise->done.wakeAll();
    });
}

bool PromisedDragFiles::filesReady() const
{
    if (!m_promise)
        return true;
    QMutexLocker locker(&m_promise->lock);
    return m_promise->ready;
}

bool PromisedDragFiles::waitForFiles(int timeoutMs) const
{
    if (!m_promise)
        return true;
    QMutexLocker locker(&m_promise->lock);
    // A fixed deadline rather than a duration: a wake-up without the files being ready loops back
    // and waits only for the time left.
    const QDeadlineTimer deadline(qMax(0, timeoutMs));
    while (!m_promise->ready) {
        if (!m_promise->done.wait(&m_promise->lock, deadline))
            break;
    }
    return m_promise->ready;
}

int PromisedDragFiles::dropWaitMs()
{
    return 1000;
}

void PromisedDragFiles::setPreparation(const Preparation &prepare)
{
    preparation() = prepare;
}

QStringList PromisedDragFiles::formats() const
{
    QStringList all = QMimeData::formats();
    // URLs set directly already bring this format; it must not be listed twice.
    if (!m_promise || all.contains(uriList))
        return all;
    // Offered while the files are on their way, so that a target accepts the
    // drop; once the wait is over, only when they came after all.
    bool offered = false;
    {
        QMutexLocker locker(&m_promise->lock);
        offered = m_promise->ready ? !m_promise->urls.isEmpty() : !m_waitEnds.hasExpired();
    }
    if (offered)
        all.append(uriList);
    return all;
}

QVariant PromisedDragFiles::retrieveData(const QString &mimeType, QVariant::Type type) const
{
    if (!m_promise || mimeType != uriList)
        return QMimeData::retrieveData(mimeType, type);
    // A target reads the files once the drop is made. A slow server costs the
    // drag at most this one wait, however often they are asked for.
    if (m_waitEnds.isForever())
        m_waitEnds = QDeadlineTimer(dropWaitMs());
    // Once the deadline has passed the remaining time is 0: after a first request that used up its
    // 1000 ms, the next one only checks whether the files have come.
    if (!waitForFiles(int(m_waitEnds.remainingTime())) && !m_warned) {
        m_warned = true;
        qWarning() << "PromisedDragFiles: the editing-system files were not ready within" << dropWaitMs()
                   << "ms; dropped without them";
    }
    QList<QVariant> urls;
    // The base class may answer with a list or with a single URL; both are brought into one list
    // ahead of the promised files.
    const QVariant direct = QMimeData::retrieveData(uriList, QVariant::List);
    if (direct.userType() == QMetaType::QVariantList)
        urls = direct.toList();
    else if (direct.userType() == QMetaType::QUrl)
        urls.append(direct);
    {
        QMutexLocker locker(&m_promise->lock);
        if (m_promise->ready) {
            for (const QUrl &url : qAsConst(m_promise->urls))
                urls.append(url);
        }
    }
    // An invalid variant says there is no data, where an empty list would pass for an answer.
    if (urls.isEmpty())
        return QVariant();
    return urls;
}
