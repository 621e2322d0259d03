/*
 * Sends scan and stop requests one at a time through a background worker. scan() and stop() fill a
 * Request and pass it to add(), which queues it; sendNext() moves the head of the queue to
 * m_sending and starts the work, and the worker's finished signal leads to onSent(), which starts
 * the next. A non-null m_sending marks the worker as busy. The result travels back in an Outcome
 * shared by the work and this object.
 */
#include "archive/mediaspacescanrequests.h"

#include "clients/json/scanjsonclient.h"
#include "util/backgroundwork.h"
#include "util/jsonclient.h"

#include <QDebug>
#include <QUuid>

struct MediaSpaceScanRequests::Request
{
    bool stop = false;
    QString space;
    int depth = 1;
    bool createProxies = false;
    bool createEditingProxies = false;
    Util::Credentials credentials;
};

//! Written by the request's thread, read once its work has returned.
struct MediaSpaceScanRequests::Outcome
{
    bool failed = false;
    QString error;
};

MediaSpaceScanRequests::MediaSpaceScanRequests(QObject *parent, ClientMaker makeClient)
    : QObject(parent), m_makeClient(std::move(makeClient)), m_work(new Util::BackgroundWork(this))
{
    if (!m_makeClient) {
        m_makeClient = [](const Util::Credentials &credentials) {
            return std::make_unique<Scan::JSONClient>(credentials);
        };
    }
    connect(m_work, &Util::BackgroundWork::finished, this, &MediaSpaceScanRequests::onSent);
}

MediaSpaceScanRequests::~MediaSpaceScanRequests() = default;

void MediaSpaceScanRequests::scan(const QString &space, int depth, bool createProxies, bool createEditingProxies,
                                  const Util::Credentials &credentials)
{
    auto request = std::make_shared<Request>();
    request->space = space;
    request->depth = depth;
    request->createProxies = createProxies;
    request->createEditingProxies = createEditingProxies;
    request->credentials = credentials;
    add(request);
}

void MediaSpaceScanRequests::stop(const QString &space, const Util::Credentials &credentials)
{
    auto request = std::make_shared<Request>();
    request->stop = true;
    request->space = space;
    request->credentials = credentials;
    add(request);
}

bool MediaSpaceScanRequests::isWaiting() const
{
    return m_sending || !m_queue.isEmpty();
}

void MediaSpaceScanRequests::add(const std::shared_ptr<Request> &request)
{
    // Read before the append, after which the answer would be true in any case. Two scans asked in
    // a row thus give one waitingChanged(true), and one waitingChanged(false) after the second is
    // sent.
    const bool wasWaiting = isWaiting();
    m_queue.append(request);
    if (!m_sending)
        sendNext();
    if (!wasWaiting)
        emit waitingChanged(true);
}

void MediaSpaceScanRequests::sendNext()
{
    if (m_queue.isEmpty())
        return;
    m_sending = m_queue.takeFirst();
    m_outcome = std::make_shared<Outcome>();
    const std::shared_ptr<const Request> request = m_sending;
    const std::shared_ptr<Outcome> outcome = m_outcome;
    // The work captures copies and shared pointers instead of this object, so it does not touch
    // members that change while it runs.
    const ClientMaker makeClient = m_makeClient;
    m_work->start([request, outcome, makeClient] {
        const std::unique_ptr<Scan::JSONClient> client = makeClient(request->credentials);
        if (request->stop) {
            // A failed stop is logged and leaves the outcome untouched, so no scanFailed follows.
            if (!client->stopScanMediaSpace({ request->space }, QUuid()))
                qWarning() << "MediaSpaceBrowser: the scan of" << request->space
                           << "was not stopped:" << Util::JSONClient::lastError();
            return;
        }
        const QUuid id = client->scanMediaSpace({ request->space }, request->depth, request->createProxies,
                                                request->createEditingProxies, false, QString(), false);
        // A null job id means the scan was not started; the error text is fetched right after the
        // call and kept for onSent().
        if (id.isNull()) {
            outcome->failed = true;
            outcome->error = Util::JSONClient::lastError();
            return;
        }
        qDebug() << "MediaSpaceBrowser::scanMediaSpace scanning space:" << request->space << "scan job id:" << id;
    });
}

void MediaSpaceScanRequests::onSent()
{
    // Both are moved out first because sendNext() overwrites them with those of the next request.
    const std::shared_ptr<Request> sent = std::move(m_sending);
    const std::shared_ptr<Outcome> outcome = std::move(m_outcome);
    m_sending.reset();
    m_outcome.reset();
    sendNext();
    // Checked after the next request has been taken, so listeners hear false when the queue has
    // drained and not between two requests.
    if (!isWaiting())
        emit waitingChanged(false);
    if (sent && outcome && outcome->failed)
        emit scanFailed(sent->space, outcome->error);
}
