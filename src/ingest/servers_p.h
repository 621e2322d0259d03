#pragma once

#include "ingest/servers.h"

#include "services/messages/systemmessagehandlerinterface.h"

#include <QSet>
#include <QTimer>

namespace Ingest {

class Servers::ServersImpl : public QObject, public SystemMessageHandlerInterface
{
    Q_OBJECT

public:
    struct CaptureClipEntry
    {
        qint64 arrivedAt = 0; //!< clock ms
        QUuid serverId;
        bool transcode = false;
        QList<int> clipIds;
    };

    ServersImpl(Servers *owner, const Sources &sources);
    ~ServersImpl() override;

    bool handleMessage(const QString &key, const QVariant &value) override;

    QList<Server *> servers;
    Servers *owner;
    QSet<QHostAddress> adminListed;
    QSet<QHostAddress> discovered;
    QList<ServiceDetails> tulvoServers;
    bool monitoring = false;
    QList<CaptureClipEntry> captureClips;
    QList<int> capturingClipIds;
    Sources sources;
    //! Re-evaluates the clips being captured when the next entry ages out, so a
    //! clip stops counting even when no further message comes.
    QTimer expiry;

public slots:
    void onServicesChanged(const QUuid &host);
    void onCapturingFilesChanged();
};

} // namespace Ingest
