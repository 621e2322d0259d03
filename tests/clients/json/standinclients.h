#pragma once

// Family clients pointed at a stand-in on 127.0.0.1, with short connection
// time-outs and recorded (never slept) retry pauses.

#include "support/httpstandin.h"
#include "util/retrydelay.h"
#include "util/synchttp.h"

#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QList>
#include <QMutex>

namespace TestSupport {

//! A client of type Client reaching \a port of 127.0.0.1. Its connections give up
//! after \a timeoutMs, set after the client's own headers, so that a dropped answer
//! costs a test a fraction of a second.
template<typename Client>
class AtStandIn : public Client
{
public:
    template<typename... Args>
    AtStandIn(quint16 port, int scheme, Args &&...args) : Client(std::forward<Args>(args)...)
    {
        this->pointAt(QHostAddress(QHostAddress::LocalHost), port, scheme);
    }

    void headers(SyncHttp *connection) const override
    {
        Client::headers(connection);
        if (connection && m_timeoutMs > 0)
            connection->setTimeout(m_timeoutMs);
    }

    int m_timeoutMs = 300;
};

//! Records the pauses of the shared retry back-off instead of sleeping them.
class RecordedPauses
{
public:
    RecordedPauses()
    {
        m_previous = Util::setRetrySleeper([this](quint64 seconds) {
            QMutexLocker lock(&m_mutex);
            m_pauses.append(seconds);
        });
    }
    ~RecordedPauses() { Util::setRetrySleeper(m_previous); }
    RecordedPauses(const RecordedPauses &) = delete;
    RecordedPauses &operator=(const RecordedPauses &) = delete;

    QList<quint64> pauses() const
    {
        QMutexLocker lock(&m_mutex);
        return m_pauses;
    }

private:
    mutable QMutex m_mutex;
    QList<quint64> m_pauses;
    Util::RetrySleeper m_previous;
};

//! The request's body parsed as JSON (invalid for an empty or broken body).
inline QVariant jsonBody(const HttpStandInRequest &request)
{
    const QByteArray wrapped = "[" + request.body + "]";
    const QJsonDocument document = QJsonDocument::fromJson(wrapped);
    return document.isArray() && !document.array().isEmpty() ? document.array().first().toVariant() : QVariant();
}

} // namespace TestSupport
