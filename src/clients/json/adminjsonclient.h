#pragma once

#include "clients/json/clientdownloadinfo.h"
#include "clients/json/kelmjsonclient.h"
#include "data/mediaspacedata.h"
#include "data/serverinfo.h"
#include "services/servicedetails.h"

namespace Admin {

//! The client of the admin service's REST interface: the client builds offered
//! for download, the storage servers, the user's media spaces, the features that
//! are on, and the connection details of the family's other services.
class JSONClient : public Kelm::JSONClient
{
public:
    explicit JSONClient(const Kelm::UserData &user);
    explicit JSONClient(const Util::Credentials &credentials);
    JSONClient(const QString &userName, const QString &password);
    //! \a address replaces what discovery reports.
    JSONClient(const QHostAddress &address, const QString &userName, const QString &password);
    ~JSONClient() override;

    //! The offered builds; false when the request failed. With a host, that host is
    //! asked once, directly.
    bool getClients(QList<ClientDownloadInfo> &clients, const QHostAddress &host = QHostAddress());
    QList<Util::ServerInfo> getMountPointServers();
    //! Replaces \a mediaSpaces with the valid ones of the reply and returns their
    //! number; 0, leaving the list alone, when the request failed.
    int getUserMediaSpaces(QList<Kelm::MediaSpaceData> &mediaSpaces);
    QList<Kelm::MediaSpaceData> userMediaSpaces();
    QStringList getFeatures();
    ServiceDetails serviceDetails(int kind);
    //! With a host, that host is asked once, directly.
    ServiceDetails serviceDetails(int kind, const QHostAddress &host);
    QList<ServiceDetails> serviceDetailsList(int kind);

private:
    QString transport() const;
};

} // namespace Admin
