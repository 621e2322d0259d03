#include "clients/json/adminjsonclient.h"

#include "data/listrule.h"
#include "services/servicekind.h"
#include "util/json.h"

#include <QDebug>

namespace Admin {

namespace {

ServiceDetails readDetails(const QByteArray &reply)
{
    ServiceDetails details;
    if (!details.fromJSON(Util::JSON::toVariant(reply)))
        return ServiceDetails();
    return details;
}

} // namespace

JSONClient::JSONClient(const Kelm::UserData &user) : JSONClient(user.credentials()) {}

JSONClient::JSONClient(const Util::Credentials &credentials) : Kelm::JSONClient(ServiceKind::Admin, credentials) {}

JSONClient::JSONClient(const QString &userName, const QString &password)
    : JSONClient(Util::Credentials(userName, password))
{
}

JSONClient::JSONClient(const QHostAddress &address, const QString &userName, const QString &password)
    : Kelm::JSONClient(ServiceKind::Admin, address, Util::Credentials(userName, password))
{
}

JSONClient::~JSONClient() = default;

QString JSONClient::transport() const
{
    return allowsDataStream() ? qvariantType() : QString();
}

bool JSONClient::getClients(QList<ClientDownloadInfo> &clients, const QHostAddress &host)
{
    Util::JSONClientLastError scope(this);
    const QString path = QStringLiteral("/clients");
    QByteArray reply;
    if (host.isNull()) {
        if (!doGet(path, scope, reply)) {
            clients.clear();
            return false;
        }
    } else {
        SyncHttp *connection = connectionTo(host);
        if (!connection || !connection->syncGet(path, reply)) {
            qWarning() << "get:" << path << "failed" << (connection ? connection->errorString() : QString());
            clients.clear();
            return false;
        }
    }
    clients.clear();
    for (const QVariant &element : Util::JSON::toVariant(reply).toList()) {
        ClientDownloadInfo info;
        info.fromJSON(element);
        clients.append(info);
    }
    return true;
}

QList<Util::ServerInfo> JSONClient::getMountPointServers()
{
    Util::JSONClientLastError scope(this);
    const QString accept = transport();
    QByteArray reply;
    if (!doGet(QStringLiteral("/mountpoints/servers"), scope, reply, accept))
        return {};
    return Kelm::readRecords<Util::ServerInfo>(fromDataStream(reply, accept),
                                               [](Util::ServerInfo &info, const QVariant &element) {
                                                   return info.fromJSON(element);
                                               });
}

int JSONClient::getUserMediaSpaces(QList<Kelm::MediaSpaceData> &mediaSpaces)
{
    Util::JSONClientLastError scope(this);
    const QString accept = transport();
    QByteArray reply;
    if (!doGet(QStringLiteral("/mediaspaces"), scope, reply, accept))
        return 0;
    const QVariant list = fromDataStream(reply, accept);
    if (list.userType() != QMetaType::QVariantList) {
        refuseReply(scope, QStringLiteral("JSONClient::getUserMediaSpaces() - the reply is no list of media spaces"));
        return 0;
    }
    mediaSpaces.clear();
    for (const QVariant &element : list.toList()) {
        Kelm::MediaSpaceData mediaSpace;
        if (!mediaSpace.fromJSON(element))
            continue;
        if (!mediaSpace.isValid()) {
            // The record carries credentials: the log gets the masked form.
            qWarning().noquote() << "JSONClient::getUserMediaSpaces() discards invalid media space data"
                                 << Util::JSON::toJsonString(mediaSpace.toJSON(Kelm::SystemData::MaskSecrets));
            continue;
        }
        mediaSpaces.append(mediaSpace);
    }
    return mediaSpaces.size();
}

QList<Kelm::MediaSpaceData> JSONClient::userMediaSpaces()
{
    QList<Kelm::MediaSpaceData> mediaSpaces;
    getUserMediaSpaces(mediaSpaces);
    return mediaSpaces;
}

QStringList JSONClient::getFeatures()
{
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    if (!doGet(QStringLiteral("/features"), scope, reply))
        return {};
    return Util::JSON::toVariant(reply).toStringList();
}

ServiceDetails JSONClient::serviceDetails(int kind)
{
    return serviceDetails(kind, QHostAddress());
}

ServiceDetails JSONClient::serviceDetails(int kind, const QHostAddress &host)
{
    qDebug() << "serviceDetails:" << ServiceKind::key(kind);
    Util::JSONClientLastError scope(this);
    const QString path = QStringLiteral("/service-details/") + ServiceKind::key(kind);
    QByteArray reply;
    if (host.isNull()) {
        if (!doGet(path, scope, reply))
            return ServiceDetails();
    } else {
        SyncHttp *connection = connectionTo(host);
        if (!connection || !connection->syncGet(path, reply))
            return ServiceDetails();
    }
    return readDetails(reply);
}

QList<ServiceDetails> JSONClient::serviceDetailsList(int kind)
{
    qDebug() << "serviceDetailsList:" << ServiceKind::key(kind);
    Util::JSONClientLastError scope(this);
    QByteArray reply;
    if (!doGet(QStringLiteral("/service-details/%1?list=true").arg(ServiceKind::key(kind)), scope, reply))
        return {};
    return Kelm::readRecords<ServiceDetails>(Util::JSON::toVariant(reply),
                                             [](ServiceDetails &details, const QVariant &element) {
                                                 return details.fromJSON(element);
                                             });
}

} // namespace Admin
