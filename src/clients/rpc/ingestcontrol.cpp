#include "clients/rpc/ingestcontrol.h"

#include "clients/rpc/rpcmetatypes.h"

namespace iingest {

IngestControl::IngestControl(QObject *parent) : ClientObject(parent)
{
    QRPC::registerMetaTypes();
}

QString IngestControl::interfaceName() const
{
    return QStringLiteral("IngestControl");
}

void IngestControl::pingServer() { call<void>(&throwException, 0); }
void IngestControl::linkToModule(const QUuid &uid) { call<void>(&throwException, 1, uid); }
void IngestControl::unlinkFromModule() { call<void>(&throwException, 2); }
bool IngestControl::hasDeviceControl(Ingest::DeviceType t) { return call<bool>(&throwException, 3, t); }
QStringList IngestControl::getSourceFormats() { return call<QStringList>(&throwException, 4); }
QVariant IngestControl::getValue(const QString &key) { return call<QVariant>(&throwException, 5, key); }

bool IngestControl::setValue(const QString &key, const QVariant &value)
{
    return call<bool>(&throwException, 6, key, value);
}

Media::FrameFormat IngestControl::getFrameFormat() { return call<Media::FrameFormat>(&throwException, 7); }
Media::Timecode IngestControl::getFrameTime() { return call<Media::Timecode>(&throwException, 8); }
void IngestControl::play() { call<void>(&throwException, 9); }
void IngestControl::stop() { call<void>(&throwException, 10); }
void IngestControl::pause() { call<void>(&throwException, 11); }
void IngestControl::rew() { call<void>(&throwException, 12); }
void IngestControl::ffwd() { call<void>(&throwException, 13); }
void IngestControl::start() { call<void>(&throwException, 14); }
void IngestControl::end() { call<void>(&throwException, 15); }
void IngestControl::seek(const Media::Timecode &time) { call<void>(&throwException, 16, time); }
void IngestControl::shuttle(double speed) { call<void>(&throwException, 17, speed); }
void IngestControl::jog(int framerate) { call<void>(&throwException, 18, qint32(framerate)); }
void IngestControl::step(int frames) { call<void>(&throwException, 19, qint32(frames)); }
double IngestControl::speed() { return call<double>(&throwException, 20); }

void IngestControl::linkToModuleLater(const QUuid &uid, QObject *context, std::function<void()> done,
                                      QRPC::FailureCallback failed)
{
    callLater<void>(&throwException, 1, context, std::move(done), std::move(failed), uid);
}

void IngestControl::speedLater(QObject *context, std::function<void(const double &)> done,
                               QRPC::FailureCallback failed)
{
    callLater<double>(&throwException, 20, context, std::move(done), std::move(failed));
}

void IngestControl::postUnlinkFromModule() { post(2); }

void IngestControl::handleSignalPacket(const QByteArray &payload)
{
    QDataStream in(payload);
    qint32 number = -1;
    in >> number;
    if (signalReadFailed(in, number))
        return;
    switch (number) {
    case 0:
        emit pingClient();
        break;
    case 1: {
        double value = 0;
        if (readSignal(in, number, value))
            emit speedChanged(value);
        break;
    }
    case 2:
        emit sourceChanged();
        break;
    default:
        break;
    }
}

} // namespace iingest
