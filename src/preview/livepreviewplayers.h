#pragma once

#include "clients/json/previewdescription.h"

#include <QString>
#include <QUuid>

#include <functional>

class CaptureDescription;
class ControlInterface;
class MediaPlayerWidget;
class QObject;

namespace Ingest {
class CaptureConfiguration;
class Server;
} // namespace Ingest

//! The live players of the ingest servers, which live in a later folder: it
//! registers one implementation at start-up. The preview makes each player on
//! first use and binds it through these calls; without a registration the
//! live sources show nothing.
class LivePreviewPlayers
{
public:
    enum Kind { IngestControl = 0, KelmSource = 1, TulvoSource = 2 };

    //! Where a live capture's picture comes from: a source of one of the
    //! family's ingest servers, or a Tulvo server's preview ports. An empty
    //! warning and neither set means the capture names no server.
    struct CaptureRoute
    {
        Ingest::Server *server = nullptr;
        QUuid sourceId;
        PreviewDescription tulvo;
        bool isTulvo = false;
        //! Why the capture cannot be shown; empty when it can.
        QString warning;
    };

    virtual ~LivePreviewPlayers();

    //! A new player of that kind showing through the widget, owned by parent.
    virtual ControlInterface *create(Kind kind, MediaPlayerWidget *widget, QObject *parent) = 0;
    virtual void setConfiguration(ControlInterface *control, Ingest::CaptureConfiguration *configuration) = 0;
    virtual void setInputModule(ControlInterface *preview, Ingest::Server *server, const QUuid &sourceId) = 0;
    virtual void setPreviewDescription(ControlInterface *preview, const PreviewDescription &description) = 0;
    using RouteFound = std::function<void(const CaptureRoute &route)>;
    //! Finds the server that streams a capture. A route known without asking a
    //! server reaches \a found inside this call; one a server must be asked for
    //! is looked up off the calling thread and reaches \a found later on that
    //! thread, unless \a context is gone by then (which stops the lookup).
    virtual void routeFor(const CaptureDescription &capture, QObject *context, RouteFound found) = 0;

    //! The registered implementation, null when none.
    static LivePreviewPlayers *instance();
    //! Takes ownership; replaces (and deletes) the one before.
    static void setInstance(LivePreviewPlayers *players);
};
