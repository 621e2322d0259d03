#pragma once

#include <QByteArray>
#include <QHash>
#include <QMutex>
#include <QString>

namespace TestSupport {
struct HttpStandInRequest;
struct HttpStandInReply;
} // namespace TestSupport

namespace StandIn {

//! Who may call the site: the users of this run with the passwords made for
//! them at start. Requests carry them as HTTP Basic credentials, the way the
//! client's REST clients send the signed-in user.
class SiteAccess
{
public:
    void addUser(const QString &name, const QString &password);
    //! The name of the signed-in caller of a request, or an empty text.
    QString caller(const TestSupport::HttpStandInRequest &request) const;
    bool check(const QString &name, const QString &password) const;

    //! The reply to a caller that did not sign in.
    static TestSupport::HttpStandInReply refused();

private:
    mutable QMutex m_mutex;
    QHash<QString, QByteArray> m_passwords;
};

} // namespace StandIn
