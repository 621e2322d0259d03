#include "browser/proxytransfer.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

namespace {

// The reply's own buffer is kept small: unbounded, the network layer gathers
// what arrives in ever larger arrays and copies them over and over (a 1 GiB
// proxy took many times what curl takes), and pieces past the allocator's
// mapping threshold are mapped and unmapped one by one. What is read is
// gathered into one block reused for the whole file and written a block at a
// time: a quarter of a megabyte measured best (writes of several megabytes
// cost the kernel several times the processor time).
constexpr qint64 replyBufferSize = 64 * 1024;
constexpr int writeBlock = 256 * 1024;

bool isSuccess(int status)
{
    return status >= 200 && status < 300;
}

} // namespace

ProxyTransfer::ProxyTransfer(const QString &url, QFile *file, int timeoutMs)
    : m_url(url)
    , m_file(file)
    , m_timeoutMs(timeoutMs)
{
}

ProxyTransfer::~ProxyTransfer()
{
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
    }
    // Whatever did not end as a whole file goes with the transfer.
    if (m_file)
        discardFile();
}

void ProxyTransfer::moveTo(QThread *thread)
{
    if (m_file)
        m_file->moveToThread(thread);
    moveToThread(thread);
}

void ProxyTransfer::start()
{
    if (m_cancelled.load() || m_ended)
        return;
    m_manager = new QNetworkAccessManager(this);
    QNetworkRequest request{ QUrl(m_url) };
    request.setTransferTimeout(m_timeoutMs);
    m_reply = m_manager->get(request);
    m_reply->setReadBufferSize(replyBufferSize);
    connect(m_reply, &QNetworkReply::readyRead, this, &ProxyTransfer::onReadyRead);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &ProxyTransfer::onDownloadProgress);
    connect(m_reply, &QNetworkReply::finished, this, &ProxyTransfer::onFinished);
}

void ProxyTransfer::cancel()
{
    m_cancelled.store(true);
    if (thread() == QThread::currentThread() || !thread()->isRunning())
        abortOnThread();
    else
        QMetaObject::invokeMethod(this, &ProxyTransfer::abortOnThread, Qt::BlockingQueuedConnection);
}

void ProxyTransfer::abortOnThread()
{
    if (m_ended)
        return;
    if (m_reply)
        m_reply->abort(); // ends in onFinished, which removes the file
    if (m_ended)
        return;
    m_ended = true;
    if (m_file)
        discardFile();
    emit finished(QString(), true);
}

void ProxyTransfer::onDownloadProgress(qint64 received, qint64 total)
{
    if (total <= 0 || received < 0)
        return;
    const int percent = int(qMin<qint64>(received, total) * 100 / total);
    if (percent == m_percent)
        return;
    m_percent = percent;
    emit progress(percent);
}

void ProxyTransfer::onReadyRead()
{
    if (!m_reply)
        return;
    // An error page is no proxy: it is read and thrown away.
    if (m_writeFailed || !m_file || !isSuccess(m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt())) {
        m_reply->readAll();
        return;
    }
    if (m_block.size() != writeBlock)
        m_block.resize(writeBlock);
    while (m_reply && m_reply->bytesAvailable() > 0) {
        const qint64 got = m_reply->read(m_block.data() + m_filled, writeBlock - m_filled);
        if (got <= 0)
            break;
        m_filled += int(got);
        if (m_filled == writeBlock && !writeBuffered())
            return;
    }
}

bool ProxyTransfer::writeBuffered()
{
    if (m_filled == 0 || m_writeFailed || !m_file)
        return !m_writeFailed;
    const qint64 size = m_filled;
    m_filled = 0;
    if (m_file->write(m_block.constData(), size) != size) {
        m_writeFailed = true;
        if (m_reply)
            m_reply->abort();
        return false;
    }
    m_written.fetch_add(size);
    return true;
}

QString ProxyTransfer::failure() const
{
    if (m_writeFailed)
        return tr("Failed to write file");
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && !isSuccess(status))
        return tr("Failed (HTTP %1)").arg(status);
    if (m_reply->error() != QNetworkReply::NoError)
        return tr("Failed (%1)").arg(m_reply->errorString());
    bool ok = false;
    const qlonglong length = m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    if (ok && length != m_written.load())
        return tr("Failed (%1 of %2 bytes)").arg(m_written.load()).arg(length);
    return QString();
}

void ProxyTransfer::discardFile()
{
    m_filled = 0;
    m_file->close();
    m_file->remove();
    delete m_file;
    m_file = nullptr;
}

void ProxyTransfer::onFinished()
{
    if (!m_reply || m_ended)
        return;
    m_ended = true;
    const bool cancelled = m_cancelled.load();
    if (!cancelled && !m_writeFailed) {
        onReadyRead(); // whatever arrived with the end
        writeBuffered();
    }
    QString failed = cancelled ? QString() : failure();
    if (m_file) {
        if (cancelled || !failed.isEmpty()) {
            discardFile();
        } else if (!m_file->flush()) {
            failed = tr("Failed to write file");
            discardFile();
        } else {
            m_file->close();
            delete m_file;
            m_file = nullptr;
        }
    }
    m_reply->disconnect(this);
    m_reply->deleteLater();
    m_reply = nullptr;
    emit finished(failed, cancelled);
}
