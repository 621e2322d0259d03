/*
 * Makes the live players, fills them with what they show, and finds the server that can show a
 * capture. The server list is tried first by server id; without a match there, a worker asks the
 * Tulvo REST clients one after the other. The result comes through a callback, which may run
 * before routeFor() returns or later from the event loop, so a caller must be ready for both.
 */
#include "ingest/previewplayers.h"

#include "clients/json/ingestjsonclient.h"
#include "data/capturedescription.h"
#include "ingest/control.h"
#include "ingest/kelmpreview.h"
#include "ingest/server.h"
#include "ingest/servers.h"
#include "ingest/tulvopreview.h"
#include "util/backgroundwork.h"
#include "util/stoprequest.h"

#include <QDebug>

#include <memory>

namespace Ingest {


PreviewPlayers::PreviewPlayers(Clients clients) : m_clients(std::move(clients)) {}

ControlInterface *PreviewPlayers::create(Kind kind, MediaPlayerWidget *widget, QObject *parent)
{
    switch (kind) {
    case KelmSource:
        return new KelmPreview(widget, parent);
    case TulvoSource:
        return new TulvoPreview(widget, parent);
    case IngestControl:
        return new Control(widget, parent);
    }
    // Reached by a kind that has no case above; the caller gets null and must check for it.
    qWarning() << "PreviewPlayers: no live player of kind" << int(kind);
    return nullptr;
}

void PreviewPlayers::setConfiguration(ControlInterface *control, Ingest::CaptureConfiguration *configuration)
{
    // The cast gives null for a null pointer or another kind of player, and the call then does
    // nothing. The two setters below work the same way.
    if (auto *channel = qobject_cast<Control *>(control))
        channel->setConfiguration(configuration);
}

void PreviewPlayers::setInputModule(ControlInterface *preview, Ingest::Server *server, const QUuid &sourceId)
{
    if (auto *player = qobject_cast<KelmPreview *>(preview))
        player->setInputModule(server, sourceId);
}

void PreviewPlayers::setPreviewDescription(ControlInterface *preview, const PreviewDescription &description)
{
    if (auto *player = qobject_cast<TulvoPreview *>(preview))
        player->setPreviewDescription(description);
}

namespace {

//! Asks the Tulvo servers' REST interfaces in turn; blocks, so runs on a worker.
LivePreviewPlayers::CaptureRoute tulvoRoute(const QList<QSharedPointer<JSONClient>> &clients,
                                            const CaptureDescription &capture)
{
    LivePreviewPlayers::CaptureRoute route;
    bool taken = false;
    // The list order decides who is asked first. For a capture of server A and clients with the
    // ids B, null and A, B is skipped, the null one is asked, and A is asked only if that answer
    // was not usable.
    for (const QSharedPointer<JSONClient> &client : clients) {
        // Looked at between servers only; a request already under way is not ended by this check.
        if (Util::stopRequested())
            break;
        if (client->hostId() == capture.serverId) {
            route.tulvo = client->getPreviewPorts(capture);
            // A matching id settles the search even when the answer is not usable, which then
            // gives the second warning below rather than the first.
            taken = true;
            break;
        }
        if (client->hostId().isNull()) {
            const PreviewDescription answer = client->getPreviewPorts(capture);
            // A client without an id proves itself only by a usable answer; otherwise the search
            // goes on.
            if (answer.isUsable()) {
                route.tulvo = answer;
                taken = true;
                break;
            }
        }
    }
    if (!taken)
        route.warning = QStringLiteral("no matching Tulvo server.  can't preview");
    else if (!route.tulvo.isUsable())
        route.warning = QStringLiteral("no valid preview for capture.  can't preview");
    else
        route.isTulvo = true;
    return route;
}

} // namespace

void PreviewPlayers::routeFor(const CaptureDescription &capture, QObject *context, RouteFound found)
{
    CaptureRoute route;
    Servers *servers = Servers::instance();
    if (Server *server = servers->serverForId(capture.serverId)) {
        qDebug() << " - kelm server";
        const QList<QUuid> sources = server->sourceForJob(capture.jobId);
        if (sources.isEmpty()) {
            route.warning = QStringLiteral("no sources for job.  can't preview");
        } else {
            route.server = server;
            // A job with several sources is shown by its first one.
            route.sourceId = sources.first();
        }
        // Called directly, before routeFor() returns, as nothing had to be asked.
        found(route);
        return;
    }
    // Not one of ours: a Tulvo server, found by its id or, for clients that do
    // not know theirs, by being able to show the capture. Their REST interfaces
    // may be slow or silent, so they are asked off the window's thread.
    qDebug() << " - tulvo server";
    const QList<QSharedPointer<JSONClient>> clients = m_clients ? m_clients() : servers->jsonClients();
    // Shared by the worker, which writes it, and the finished handler, which reads it afterwards;
    // it lives as long as either lambda does.
    auto answer = std::make_shared<CaptureRoute>();
    auto *lookup = new Util::BackgroundWork(context);
    // With context as the receiver, the handler is dropped once that object is gone, so found is
    // not called for a window already closed. Connected before start() so that a quick finish is
    // not missed.
    QObject::connect(lookup, &Util::BackgroundWork::finished, context, [lookup, answer, found] {
        // Deferred, because the object is still emitting its signal here.
        lookup->deleteLater();
        found(*answer);
    });
    lookup->start([clients, capture, answer] { *answer = tulvoRoute(clients, capture); });
}

void PreviewPlayers::install()
{
    LivePreviewPlayers::setInstance(new PreviewPlayers);
}

} // namespace Ingest
