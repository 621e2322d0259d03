/*
 * Holds the state of one SyncHttp, as a child object that lives as long as its owner.
 */
#pragma once

#include "util/synchttp.h"

class HttpWrapper;
class WrappableHttp;

class SyncHttp::SyncHttpImpl : public QObject
{
public:
    explicit SyncHttpImpl(SyncHttp *owner) : QObject(owner) {}
    ~SyncHttpImpl() override;

    HttpWrapper *m_thread = nullptr;
    /* Owned here until the first request, null afterwards. */
    WrappableHttp *m_runner = nullptr;
    QString m_errorText;
    int m_statusCode = 0;
    /* In milliseconds, so one minute unless setTimeout() changes it. */
    int m_timeout = 60000;
    QMap<QByteArray, QByteArray> m_headers;
    QMap<QByteArray, QByteArray> m_replyHeaders;
    QString m_host;
    int m_useHttps = 0;
    quint16 m_port = 0;
    bool m_ignoreSslErrors = false;
    bool m_timedOut = false;
};
