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

    //! The transport operations, by their numbers on the wire.
    enum Transport : qint32 {
        Play = 9,
        Stop = 10,
        Pause = 11,
        Rewind = 12,
        FastForward = 13,
        ToStart = 14,
        ToEnd = 15,
        Seek = 16,
        Shuttle = 17,
        Jog = 18,
        Step = 19,
    };

    // The same operations with the answer taken when it comes (see callLater),
    // for the live player's keys on the window's thread.
    void linkToModuleLater(const QUuid &uid, QObject *context, std::function<void()> done,
                           QRPC::FailureCallback failed);
    void speedLater(QObject *context, std::function<void(const double &)> done, QRPC::FailureCallback failed);
    //! \a args are the operation's arguments in their wire types (qint32, double, Media::Timecode).
    template<typename... Args>
    void transportLater(Transport operation, QObject *context, std::function<void()> done,
                        QRPC::FailureCallback failed, const Args &...args)
    {
        callLater<void>(&throwException, qint32(operation), context, std::move(done), std::move(failed), args...);
    }
    //! As the source changes or the player goes: sent, not waited for.
    void postUnlinkFromModule();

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
