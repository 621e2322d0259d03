#pragma once

#include "data/capturedescription.h"
#include "util/asyncop.h"

#include <QList>
#include <QSharedPointer>

class CaptureStore;

namespace Ingest {
class JSONClient;
}

//! One thumbnail request of the capture view, run on the view's queue thread: asks
//! the capture's own server (or, in turn, the servers that do not know their id)
//! and leaves the picture in the store.
class GetCaptureThumbnailOp : public Async::Op
{
    Q_OBJECT

public:
    using Clients = QList<QSharedPointer<Ingest::JSONClient>>;

    GetCaptureThumbnailOp(const CaptureDescription &capture, const QSharedPointer<CaptureStore> &store,
                          const Clients &clients);
    ~GetCaptureThumbnailOp() override;

protected:
    void run() override;

private:
    QPixmap fetch(Ingest::JSONClient *client) const;

    CaptureDescription m_capture;
    QSharedPointer<CaptureStore> m_store;
    Clients m_clients;
};
