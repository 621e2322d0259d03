/*
 * Turns each operation into a numbered call, 0 to 6, with its arguments in order. The numbers and
 * argument types are the agreement with the server, so they cannot be changed on this side alone.
 * Signals from the server have numbers of their own.
 */
#include "clients/rpc/outputplugin.h"

namespace iingest {

using Ingest::OutputFormat;

OutputPlugin::OutputPlugin(QObject *parent) : ClientObject(parent) {}

QString OutputPlugin::interfaceName() const
{
    return QStringLiteral("OutputPlugin");
}

void OutputPlugin::pingServer() { call<void>(&throwException, 0); }
void OutputPlugin::linkToPlugin(const QString &pid) { call<void>(&throwException, 1, pid); }

QList<OutputFormat> OutputPlugin::getSuitableOutputFormats(const QUuid &uid, const QString &regionalFrameRate)
{
    return call<QList<OutputFormat>>(&throwException, 2, uid, regionalFrameRate);
}

QList<OutputFormat> OutputPlugin::getAllOutputFormats() { return call<QList<OutputFormat>>(&throwException, 3); }

QVariant OutputPlugin::getValue(const QString &key, const QVariant &source)
{
    return call<QVariant>(&throwException, 4, key, source);
}

bool OutputPlugin::setValue(const QString &key, const QVariant &value, int source)
{
    // The cast pins the argument to 32 bits, whatever type the parameter has.
    return call<bool>(&throwException, 5, key, value, qint32(source));
}

QList<OutputFormat> OutputPlugin::getSuitableOutputFormats(const Media::FrameFormat &frameFormat)
{
    // The overloads are told apart by number: 6 takes a frame format, 2 an id and a frame rate.
    return call<QList<OutputFormat>>(&throwException, 6, frameFormat);
}

void OutputPlugin::handleSignalPacket(const QByteArray &payload)
{
    QDataStream in(payload);
    qint32 number = -1;
    in >> number;
    // QDataStream sets the number to 0 when the bytes run short, and 0 is also pingClient, so the
    // read check must come first.
    if (!signalReadFailed(in, number) && number == 0)
        emit pingClient();
}

} // namespace iingest
