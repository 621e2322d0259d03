/*
 * Fetches one capture's thumbnail from the ingest clients and puts it in the store. run() walks
 * the clients in list order, stops early once the store is closed, and leaves the store untouched
 * when no picture comes.
 */
#include "logger/getcapturethumbnailop.h"

#include "clients/json/ingestjsonclient.h"
#include "logger/capturestore.h"

#include <QDebug>
#include <QElapsedTimer>

GetCaptureThumbnailOp::GetCaptureThumbnailOp(const CaptureDescription &capture,
                                             const QSharedPointer<CaptureStore> &store, const Clients &clients)
    : m_capture(capture), m_store(store), m_clients(clients)
{
}

GetCaptureThumbnailOp::~GetCaptureThumbnailOp()
{
    // Called here because the members that run() uses still exist in this body.
    shutdownOp();
}

QPixmap GetCaptureThumbnailOp::fetch(Ingest::JSONClient *client) const
{
    QElapsedTimer clock;
    clock.start();
    const QPixmap picture = client->getThumbnail(m_capture);
    const qint64 ms = clock.elapsed();
    if (ms > 200)
        qWarning() << "CaptureThumbnail: too slow: clip:" << m_capture.clipName << "(" << ms << "ms )";
    return picture;
}

void GetCaptureThumbnailOp::run()
{
    for (const QSharedPointer<Ingest::JSONClient> &client : qAsConst(m_clients)) {
        // The view went meanwhile: nobody waits for the rest.
        if (m_store->isClosed())
            break;
        // The matching server's answer is final, even an empty one. A client without an id that
        // stands earlier in the list is asked first, and its picture ends the search.
        if (client->hostId() == m_capture.serverId) {
            const QPixmap picture = fetch(client.data());
            if (!picture.isNull())
                m_store->setThumbnail(m_capture, picture);
            break;
        }
        if (client->hostId().isNull()) {
            const QPixmap picture = fetch(client.data());
            if (!picture.isNull()) {
                m_store->setThumbnail(m_capture, picture);
                break;
            }
        }
    }
    done();
}
