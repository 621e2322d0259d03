#pragma once

#include "ingest/display.h"

#include <QUuid>

namespace Ingest {

class Server;

//! Shows one source of one of the family's own ingest servers: a raw-socket
//! output module on the server, the two frame sockets announced with the
//! module's connection id, and the recording state of that source.
class KelmPreview : public Display
{
    Q_OBJECT

public:
    class KelmPreviewImpl;

    KelmPreview(MediaPlayerWidget *widget, QObject *parent = nullptr);
    ~KelmPreview() override;

    State state() override;
    //! A null server and id stop the preview.
    void setInputModule(Server *server, const QUuid &inputModule);
    QUuid outputModule() const;
    QUuid connectionId() const;

protected:
    //! The name the frame-socket warnings give this player by.
    virtual const char *socketLogName() const { return "IngestDisplay"; }

private:
    KelmPreviewImpl *d;
};

} // namespace Ingest
