#pragma once

#include "clients/rpc/clientobject.h"
#include "clients/rpc/ingestexceptions.h"
#include "data/ingestdevicetype.h"
#include "media/frameformat.h"
#include "media/timecode.h"

#include <QUuid>

namespace iingest {

//! The client of an ingest server's "IngestControl" object: the transport
//! controls of the one input module it is linked to.
class IngestControl : public QRPC::ClientObject
{
    Q_OBJECT

public:
    explicit IngestControl(QObject *parent = nullptr);

    QString interfaceName() const override;

signals:
    void pingClient();
    void speedChanged(double speed);
    void sourceChanged();

public slots:
    void pingServer() override;
    void linkToModule(const QUuid &uid);
    void unlinkFromModule();
    bool hasDeviceControl(Ingest::DeviceType t);
    QStringList getSourceFormats();
    QVariant getValue(const QString &key);
    bool setValue(const QString &key, const QVariant &value);
    Media::FrameFormat getFrameFormat();
    Media::Timecode getFrameTime();
    void play();
    void stop();
    void pause();
    void rew();
    void ffwd();
    void start();
    void end();
    void seek(const Media::Timecode &time);
    void shuttle(double speed);
    void jog(int framerate);
    void step(int frames);
    double speed();

protected:
    void handleSignalPacket(const QByteArray &payload) override;
};

} // namespace iingest
