#pragma once

#include "util/jsonclient.h"
#include "util/version.h"

#include <QDateTime>
#include <QMutex>
#include <QUuid>

#include <atomic>
#include <functional>

namespace Kelm {

//! The base of the clients of the family's own REST services. It finds a service
//! kind's address through the process-wide ServiceMonitor (unless one was given),
//! reaches the kind's default HTTPS port, puts the service prefix before every path,
//! sends the family's headers ("X-Kelm-User", "X-Kelm-Origin", "X-Kelm-Service") and
//! switches, once and for good, to the local gateway when discovery places the
//! service on another site.
//!
//! Safe forms: certificates are verified (Util::JSONClient); Basic credentials go
//! only over HTTPS unless "client/allow-basic-over-http" is set; creation POSTs go
//! through doCreate, which sends one "Idempotency-Key" for all attempts of one call,
//! so that a repeat after a lost answer cannot create a second record.
class JSONClient : public Util::JSONClient
{
public:
    JSONClient(int serviceKind, const Util::Credentials &credentials);
    JSONClient(int serviceKind, const QHostAddress &address, const Util::Credentials &credentials);
    ~JSONClient() override;

    bool isReachable(int timeoutSeconds) const override;
    QHostAddress address() const override;
    void headers(SyncHttp *connection) const override;
    int port() const override;
    QString urlPrefix(const QString &path) const override;
    QString pingPath() const override;
    virtual Version serverVersion();
    virtual QString versionPath() const;

    int serviceKind() const { return m_serviceKind; }
    QString serviceName() const { return m_serviceName; }

    void setSendOrigin(bool send) { m_sendOrigin = send; }
    //! Switching it on also turns replies in Qt's stream form off.
    void setUseGateway(bool useGateway);
    void setSite(const QUuid &site);
    bool usesGateway() const;
    QUuid site() const;
    bool allowsDataStream() const;

    //! Fixes the address, port and scheme the client reaches (start-up overrides,
    //! tests); call it before the client is shared between threads.
    void pointAt(const QHostAddress &address, int port, int scheme = 1);

    //! The server's clock from the liveness request; invalid on any failure. 0
    //! seconds keeps the client's own time-out.
    QDateTime serverTime(int timeoutSeconds = 0);
    QVariant getServiceSetting(const QString &section, const QString &key,
                               const QVariant &defaultValue = QVariant());

    //! A POST that creates something: one idempotency key goes with every attempt,
    //! so the call may be repeated after a time-out or a 500 like any other verb.
    bool doCreate(const QString &path, Util::JSONClientLastError &scope, const QByteArray &data,
                  QByteArray &result, const QString &contentType = QString(), const QString &accept = QString());

    //! The id a create call answers: a bare JSON number within the 32-bit range;
    //! -1, with a warning, for a reply that holds anything else.
    static int replyId(const QByteArray &reply);

    //! Where "X-Kelm-Origin" comes from: the origin text of the system-message
    //! handler. Installed by whoever creates that handler; without one no origin
    //! header is sent.
    using OriginSource = std::function<QString()>;
    static void setOriginSource(OriginSource source);

protected:
    //! A reply that arrived but says nothing usable is a failure of the request:
    //! warns with the text and leaves it, with a reason a user can read, as the
    //! calling thread's last error.
    static void refuseReply(Util::JSONClientLastError &scope, const QString &text);

    //! While it lives, the requests of the calling thread carry one
    //! "Idempotency-Key": every attempt of a call that the service must not carry
    //! out twice. A key already in force on the thread stays in force, so a caller
    //! that repeats a creation over a long time (a record queued until the service
    //! takes it) can give all its attempts its own lasting key.
    class IdempotencyKey
    {
    public:
        IdempotencyKey();
        explicit IdempotencyKey(const QString &key);
        ~IdempotencyKey();
        IdempotencyKey(const IdempotencyKey &) = delete;
        IdempotencyKey &operator=(const IdempotencyKey &) = delete;

    private:
        QString m_previous;
    };


    //! The calling thread's HTTPS connection to \a host at the client's port, with
    //! the client's credentials and headers, for the calls that ask one server
    //! directly (no prefix, no retries); null for a null host.
    SyncHttp *connectionTo(const QHostAddress &host) const;

private:
    void init();
    //! Switches to the gateway of \a site (once; later calls change nothing).
    void switchToGateway(const QUuid &site) const;

    mutable QMutex m_gatewayLock;
    mutable std::atomic<bool> m_gateway{ false };
    mutable QUuid m_site;
    mutable std::atomic<bool> m_allowsDataStream{ true };
    bool m_sendOrigin = true;
    int m_serviceKind;
    QString m_serviceName;
    mutable std::atomic<bool> m_warnedPlainBasic{ false };
};

} // namespace Kelm
