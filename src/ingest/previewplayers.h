#pragma once

#include "preview/livepreviewplayers.h"

namespace Ingest {

//! The live players the preview shows captures with: one of the family's own
//! ingest servers streams a source of the capture's job, a Tulvo server its
//! preview ports. Registered at start-up (install()).
class PreviewPlayers : public LivePreviewPlayers
{
public:
    ControlInterface *create(Kind kind, MediaPlayerWidget *widget, QObject *parent) override;
    void setConfiguration(ControlInterface *control, Ingest::CaptureConfiguration *configuration) override;
    void setInputModule(ControlInterface *preview, Ingest::Server *server, const QUuid &sourceId) override;
    void setPreviewDescription(ControlInterface *preview, const PreviewDescription &description) override;
    CaptureRoute routeFor(const CaptureDescription &capture) override;

    //! Makes these the preview's live players.
    static void install();
};

} // namespace Ingest
