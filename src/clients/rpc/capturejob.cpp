/*
 * Turns calls on a recording job into numbered requests, and numbered server signals back into Qt
 * signals. The request methods pass an operation number and their arguments to the base class,
 * which sends them and either waits for the reply or hands it to a callback later. In the other
 * direction the base class passes each signal payload to handleSignalPacket, which reads a number
 * and emits the matching signal.
 */
#include "clients/rpc/capturejob.h"

#include "clients/rpc/rpcmetatypes.h"

namespace iingest {

CaptureJob::CaptureJob(QObject *parent) : ClientObject(parent)
{
    QRPC::registerMetaTypes();
}

QString CaptureJob::interfaceName() const
{
    return QStringLiteral("CaptureJob");
}

// These numbers are the wire protocol: a method may be renamed or moved, but its number has to
// stay the one the server uses.
void CaptureJob::pingServer() { call<void>(&throwException, 0); }
void CaptureJob::linkToModule(const QUuid &uid) { call<void>(&throwException, 1, uid); }
void CaptureJob::unlinkFromModule() { call<void>(&throwException, 2); }
void CaptureJob::start() { call<void>(&throwException, 3); }
void CaptureJob::stop() { call<void>(&throwException, 4); }
int CaptureJob::getCaptureID() { return call<qint32>(&throwException, 5); }
Media::Timecode CaptureJob::getCurrentTime() { return call<Media::Timecode>(&throwException, 6); }
bool CaptureJob::chunkNow(const Media::Timecode &at) { return call<bool>(&throwException, 7, at); }

void CaptureJob::linkToModuleLater(const QUuid &uid, QObject *context, std::function<void()> done,
                                   QRPC::FailureCallback failed)
{
    // Operation 1, as in linkToModule: each Later variant must keep the number and argument order
    // of its waiting twin.
    callLater<void>(&throwException, 1, context, std::move(done), std::move(failed), uid);
}

void CaptureJob::stopLater(QObject *context, std::function<void()> done, QRPC::FailureCallback failed)
{
    callLater<void>(&throwException, 4, context, std::move(done), std::move(failed));
}

void CaptureJob::getCaptureIDLater(QObject *context, std::function<void(const qint32 &)> done,
                                   QRPC::FailureCallback failed)
{
    callLater<qint32>(&throwException, 5, context, std::move(done), std::move(failed));
}

void CaptureJob::getCurrentTimeLater(QObject *context, std::function<void(const Media::Timecode &)> done,
                                     QRPC::FailureCallback failed)
{
    callLater<Media::Timecode>(&throwException, 6, context, std::move(done), std::move(failed));
}

void CaptureJob::handleSignalPacket(const QByteArray &payload)
{
    QDataStream in(payload);
    qint32 number = -1;
    in >> number;
    if (signalReadFailed(in, number))
        return;
    QString text;
    QString message;
    Media::Timecode time;
    qint32 value = 0;
    // Signal numbers are counted apart from operation numbers: 3 here is recordingFailed, while
    // operation 3 is start.
    switch (number) {
    case 0:
        emit pingClient();
        break;
    case 1:
        // A payload that ends early emits nothing, so slots see no half-read values.
        if (readSignal(in, number, text, time))
            emit recordingStarted(text, time);
        break;
    case 2:
        if (readSignal(in, number, text, time))
            emit recordingFinalized(text, time);
        break;
    case 3:
        if (readSignal(in, number, text, message))
            emit recordingFailed(text, message);
        break;
    case 4:
        if (readSignal(in, number, text, value))
            emit diskFillingUp(text, value);
        break;
    case 5:
        if (readSignal(in, number, text, time))
            emit diskFilledUp(text, time);
        break;
    case 6:
        if (readSignal(in, number, value, message))
            emit recordingTerminated(value, message);
        break;
    case 7:
        emit jobChanged();
        break;
    case 8: {
        // The JobState type picks this class's stateChanged overload, not the base's socket state
        // signal.
        JobState state = JobInvalid;
        if (readSignal(in, number, state))
            emit stateChanged(state);
        break;
    }
    case 9:
        if (readSignal(in, number, value))
            emit progressChanged(value);
        break;
    // Unknown numbers are dropped without a log entry.
    default:
        break;
    }
}

} // namespace iingest
