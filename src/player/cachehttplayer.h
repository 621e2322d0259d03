#pragma once

#include "player/cachefilestamp.h"
#include "player/cachelayer.h"

#include <QDeadlineTimer>
#include <QMap>
#include <QPair>
#include <QUrl>

#include <functional>
#include <memory>

class HttpWrapper;
class QNetworkRequest;
class WrappableHttpRequest;

namespace Cache {

//! The bottom layer of a stack: holds no blocks, asks the proxy server for
//! file sizes (HEAD) and fetches single blocks with range requests, on one
//! network thread per server address. Every request has the layer's time-out;
//! no lock is held while a request runs. A server whose request timed out is
//! not asked again for a while (heldOffMs()): its requests fail at once. A
//! block's reply body is taken up to the block's length and no further.
class HttpLayer : public Layer
{
public:
    using StampObserver = std::function<void(const QUuid &fileId, const FileStamp &stamp)>;

    //! A time-out of 0 or less waits for the server without limit.
    HttpLayer(quint32 blockSize, int timeoutMs);
    ~HttpLayer() override;

    qint64 fileSize(const QUuid &fileId) override;
    QByteArray getBlock(const BlockId &id) override;
    void putBlock(const BlockId &id, const QByteArray &data) override;

    //! A device of the file was opened; each is matched by one removeFileLocation.
    void addFileLocation(const QUuid &fileId, const QUrl &url);
    void removeFileLocation(const QUuid &fileId);
    //! Whether the server now reports another size than the last one learnt
    //! in this run; false, without asking, for a file never sized.
    bool hasChanged(const QUuid &fileId);

    //! Called (on the reading thread, with no lock held) whenever the server
    //! tells what the file is now: size and modification time from a HEAD,
    //! or another size than the known one in a range reply.
    void setStampObserver(StampObserver observer);
    int timeout() const { return m_timeout; }
    //! How long a server that let a request time out is not asked again.
    int heldOffMs() const;
    static constexpr int MaxHoldOffMs = 5000;

    //! How the last request made on the calling thread ended: what a reader
    //! that could not open a file tells its user about the server.
    enum class Outcome { None, Answered, TimedOut, HeldOff, Failed };
    static Outcome lastOutcome();
    static void clearLastOutcome();

private:
    struct HeadResult
    {
        bool ok = false;
        FileStamp stamp;
    };

    HeadResult requestHead(const QUrl &url);
    //! Learns and stores the file's size; -1 when the server does not tell.
    qint64 learnSize(const QUuid &fileId, const QUrl &url);
    void storeSize(const QUuid &fileId, const QUrl &url, qint64 size);
    HttpWrapper *connectionFor(const QString &host, quint16 port);
    static QNetworkRequest networkRequest(const QUrl &url);
    //! Runs the request with the time-out; false (with a warning) when it was
    //! given up or failed.
    bool call(WrappableHttpRequest &request, const QUrl &url);
    void notify(const QUuid &fileId, const FileStamp &stamp);
    bool callAndRecord(WrappableHttpRequest &request, const QUrl &url);

    QMutex m_locationMutex;
    QMap<QUuid, qint32> m_useCount;
    QMap<QUuid, QUrl> m_urls;
    QMap<QUuid, qint64> m_sizes;
    QMap<QUuid, qint64> m_lastSizes;
    QMap<QUuid, QByteArray> m_modified;
    QMutex m_connectionMutex;
    QMap<QPair<QString, quint16>, std::shared_ptr<HttpWrapper>> m_connections;
    QMap<QString, QDeadlineTimer> m_heldOff;
    int m_timeout;
    QMutex m_observerMutex;
    StampObserver m_observer;
};

} // namespace Cache
