#include "clients/rpc/ingestplugin.h"

namespace iingest {

IngestPlugin::IngestPlugin(QObject *parent) : ClientObject(parent) {}

QString IngestPlugin::interfaceName() const
{
    return QStringLiteral("IngestPlugin");
}

void IngestPlugin::pingServer() { call<void>(&throwException, 0); }
void IngestPlugin::linkToPlugin(const QString &pid) { call<void>(&throwException, 1, pid); }
int IngestPlugin::getTotalSources() { return call<qint32>(&throwException, 2); }

void IngestPlugin::handleSignalPacket(const QByteArray &payload)
{
    QDataStream in(payload);
    qint32 number = -1;
    in >> number;
    if (!signalReadFailed(in, number) && number == 0)
        emit pingClient();
}

} // namespace iingest
