#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QNetworkRequest>
#include <QPair>
#include <QSemaphore>
#include <QString>

class QIODevice;

//! One blocking HTTP request, owned by the caller (usually on its stack). The network
//! thread fills in the reply fields and then releases the done semaphore; the caller
//! reads them after wait() succeeded.
class WrappableHttpRequest
{
public:
    enum Kind { Head = 1, Get = 2, Put = 3, Post = 4, Delete = 5, Custom = 6 };

    WrappableHttpRequest(int kind, const QNetworkRequest &request, const QByteArray &body = QByteArray());
    WrappableHttpRequest(const WrappableHttpRequest &) = delete;
    WrappableHttpRequest &operator=(const WrappableHttpRequest &) = delete;

    int kind() const { return m_kind; }
    const QNetworkRequest &request() const { return m_request; }
    QByteArray body() const { return m_body; }

    void setTimeout(int ms) { m_timeout = ms; }
    int timeout() const { return m_timeout; }
    //! The most reply body bytes taken; a reply that announces or sends more is
    //! aborted as it arrives and fails with bodyTooLarge(). Negative: no limit.
    void setMaxReplySize(qint64 bytes) { m_maxReplySize = bytes; }
    qint64 maxReplySize() const { return m_maxReplySize; }
    bool bodyTooLarge() const { return m_bodyTooLarge; }
    void setCustomVerb(const QByteArray &verb) { m_customVerb = verb; }
    void setMultipart(bool multipart) { m_multipart = multipart; }
    //! A device the multipart POST reads its file part from; it must outlive the call.
    void setFilePart(QIODevice *device, const QString &disposition = QString());
    void setParameters(const QByteArray &parameters) { m_parameters = parameters; }

    //! True when the request was not aborted and no error was recorded.
    bool succeeded() const { return !m_aborted && m_errorText.isNull(); }
    bool aborted() const { return m_aborted; }
    bool timedOut() const { return m_timedOut; }
    //! -1 when no reply arrived, 0 when the reply carried no status.
    int statusCode() const { return m_status; }
    QString errorString() const { return m_errorText; }
    QByteArray replyData() const { return m_replyData; }
    bool hasReply() const { return m_hasReply; }
    QByteArray rawHeader(const QByteArray &name) const;
    QMap<QByteArray, QByteArray> replyHeaders() const;

    //! Waits up to the time-out (without limit when it is negative) for the request to
    //! end; true when it did. Later waits return at once.
    bool wait();

private:
    friend class WrappableHttp;

    // Where the network thread is with this request; only the network thread touches it.
    enum Progress { Queued, Started, Ended };

    bool m_hasReply = false;
    QList<QPair<QByteArray, QByteArray>> m_replyHeaders;
    QByteArray m_replyData;
    QSemaphore m_done;
    bool m_aborted = false;
    bool m_timedOut = false;
    bool m_bodyTooLarge = false;
    qint64 m_maxReplySize = -1;
    QNetworkRequest m_request;
    int m_kind;
    QByteArray m_customVerb;
    bool m_multipart = false;
    QByteArray m_body;
    QIODevice *m_filePart = nullptr;
    QString m_filePartDisposition;
    QString m_errorText;
    int m_status = -1;
    int m_timeout = -1;
    QByteArray m_parameters;
    Progress m_progress = Queued;
};

Q_DECLARE_METATYPE(WrappableHttpRequest *)
