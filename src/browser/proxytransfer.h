#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

#include <atomic>

class QFile;
class QNetworkAccessManager;
class QNetworkReply;

//! The transfer of one proxy into a file opened for it, run on a worker thread
//! so that the window paints and answers while hundreds of megabytes come in.
//! It reports a percentage only when it moves and, at the end, the failure (an
//! empty text on success); a failed or cancelled transfer leaves no file.
//! Use: construct on the window's thread, moveToThread, then queue start();
//! cancel() and stop() are called from the window's thread.
class ProxyTransfer : public QObject
{
    Q_OBJECT

public:
    //! Takes \a file (opened for writing, no parent) over; it is moved along with the transfer.
    ProxyTransfer(const QString &url, QFile *file, int timeoutMs);
    ~ProxyTransfer() override;

    //! Moves the transfer and its file to \a thread (from the thread they live in).
    void moveTo(QThread *thread);
    //! Stops the transfer and removes the partial file before it returns;
    //! finished is still sent (cancelled) unless the transfer had ended.
    void cancel();
    //! The bytes written so far (any thread).
    qint64 written() const { return m_written.load(); }

public slots:
    void start();

signals:
    void progress(int percent);
    //! \a failure is empty when the whole proxy was written and closed.
    void finished(const QString &failure, bool cancelled);

private:
    void onReadyRead();
    void onDownloadProgress(qint64 received, qint64 total);
    void onFinished();
    bool writeBuffered();
    QString failure() const;
    void discardFile();
    void abortOnThread();

    QString m_url;
    QFile *m_file;
    int m_timeoutMs;
    QNetworkAccessManager *m_manager = nullptr;
    QNetworkReply *m_reply = nullptr;
    //! Read data waiting to be written: the first m_filled bytes.
    QByteArray m_block;
    int m_filled = 0;
    int m_percent = -1;
    bool m_writeFailed = false;
    bool m_ended = false;
    std::atomic<bool> m_cancelled{ false };
    std::atomic<qint64> m_written{ 0 };
};
