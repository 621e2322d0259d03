#pragma once

#include "clients/rpc/clientobject.h"
#include "clients/rpc/ingestexceptions.h"

namespace iingest {

//! The client of an ingest server's input plug-in ("IngestPlugin"), linked to
//! one plug-in by its id text.
class IngestPlugin : public QRPC::ClientObject
{
    Q_OBJECT

public:
    explicit IngestPlugin(QObject *parent = nullptr);

    QString interfaceName() const override;

signals:
    void pingClient();

public slots:
    void pingServer() override;
    void linkToPlugin(const QString &pid);
    int getTotalSources();

protected:
    void handleSignalPacket(const QByteArray &payload) override;
};

} // namespace iingest
