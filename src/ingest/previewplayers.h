#pragma once

#include "preview/livepreviewplayers.h"

#include <QList>
#include <QSharedPointer>

namespace Ingest {

class JSONClient;

//! The live players the preview shows captures with: one of the family's own
//! ingest servers streams a source of the capture's job, a Tulvo server its
//! preview ports. Registered at start-up (install()).
class PreviewPlayers : public LivePreviewPlayers
{
public:
    //! The REST clients of the servers that may stream a Tulvo capture.
    using Clients = std::function<QList<QSharedPointer<JSONClient>>()>;

    //! Without \a clients, the server list's.
    explicit PreviewPlayers(Clients clients = Clients());

    ControlInterface *create(Kind kind, MediaPlayerWidget *widget, QObject *parent) override;
    void setConfiguration(ControlInterface *control, Ingest::CaptureConfiguration *configuration) override;
    void setInputModule(ControlInterface *preview, Ingest::Server *server, const QUuid &sourceId) override;
    void setPreviewDescription(ControlInterface *preview, const PreviewDescription &description) override;
    void routeFor(const CaptureDescription &capture, QObject *context, RouteFound found) override;

    //! Makes these the preview's live players.
    static void install();

private:
    Clients m_clients;
};

} // namespace Ingest
