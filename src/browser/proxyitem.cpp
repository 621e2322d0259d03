/*
 * Drives one row of a download table: a HEAD request fills the size cell, and a download is opened
 * with openOutput(), then handed to a ProxyTransfer by startDownload(). The state cell doubles as
 * storage, its text holding the state and its user role the percentage. Percentages and the end
 * come back through signals to onTransferProgress() and onTransferFinished(), the latter dropping
 * the transfer before finished goes out. The open file belongs to the row until the transfer
 * starts, and to the transfer from then on.
 */
#include "browser/proxyitem.h"

#include "browser/proxytransfer.h"

#include "services/servicekind.h"
#include "services/servicemonitor.h"
#include "util/filenames.h"
#include "util/logging.h"
#include "util/utilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QStandardItemModel>

namespace {

// Guards serverUrlOverride, which serverUrl() reads and setServerUrl() writes.
QMutex serverUrlMutex;
QString serverUrlOverride;
// Milliseconds, read when a request or a transfer is made: a change leaves those already running
// as they are.
int transferTimeout = 60000;

} // namespace

ProxyItem::ProxyItem(const QString &url, QNetworkAccessManager *manager, QThread *transferThread,
                     QStandardItem *nameItem, QStandardItemModel *model, const Kelm::ClipPtr &clip, QObject *parent)
    : QObject(parent)
    , m_url(url)
    , m_manager(manager)
    , m_transferThread(transferThread)
    , m_nameItem(nameItem)
    , m_model(model)
    , m_clip(clip)
{
}

ProxyItem::~ProxyItem()
{
    // Disconnected before the abort, because abort() makes the reply emit finished at once and
    // nothing may call back into an object being destroyed.
    if (m_reply) {
        m_reply->disconnect(this);
        m_reply->abort();
        m_reply->deleteLater();
    }
    // A dialog closed in the middle of a download leaves no partial file.
    if (m_transfer) {
        m_transfer->disconnect(this);
        m_transfer->cancel();
        m_transfer->deleteLater();
        m_transfer = nullptr;
    }
    if (m_file)
        discardOutput();
}

QString ProxyItem::serverUrl()
{
    {
        QMutexLocker lock(&serverUrlMutex);
        if (!serverUrlOverride.isEmpty())
            return serverUrlOverride;
    }
    // The files server may be named by the admin server or on the command line
    // rather than announce itself: providers know both, as the player asks them.
    const QHostAddress address = ServiceMonitor::instance()->provider(ServiceKind::FilesHttp).address;
    QString host = address.isNull() ? QString() : address.toString();
    if (address.protocol() == QAbstractSocket::IPv6Protocol)
        host = QLatin1Char('[') + host + QLatin1Char(']');
    return QStringLiteral("http://%1:%2/").arg(host).arg(ServiceKind::port(ServiceKind::FilesHttp, 0));
}

void ProxyItem::setServerUrl(const QString &url)
{
    QMutexLocker lock(&serverUrlMutex);
    serverUrlOverride = url;
}

void ProxyItem::setTransferTimeout(int milliseconds)
{
    transferTimeout = milliseconds;
}

int ProxyItem::row() const
{
    // Asked of the name item each time, so it stays right when rows above are inserted or removed.
    // Without an item it is -1, for which the model has no cell and the setters do nothing.
    return m_nameItem ? m_nameItem->row() : -1;
}

bool ProxyItem::isChecked() const
{
    return m_nameItem && m_nameItem->isCheckable() && m_nameItem->checkState() == Qt::Checked;
}

QString ProxyItem::state() const
{
    const QStandardItem *item = m_model->item(row(), StateColumn);
    return item ? item->text() : QString();
}

void ProxyItem::setState(const QString &state)
{
    if (QStandardItem *item = m_model->item(row(), StateColumn)) {
        item->setText(state);
        // A reason longer than the column is elided there: the tooltip keeps it whole.
        item->setToolTip(state);
    }
}

int ProxyItem::progress() const
{
    const QStandardItem *item = m_model->item(row(), StateColumn);
    // A cell that holds no number yet reads as 0; a missing cell gives NotStarted.
    return item ? item->data(Qt::UserRole).toString().toInt() : NotStarted;
}

void ProxyItem::setProgress(int value)
{
    if (QStandardItem *item = m_model->item(row(), StateColumn))
        item->setData(QString::number(value), Qt::UserRole);
}

void ProxyItem::requestSize()
{
    QNetworkRequest request{ QUrl(m_url) };
    request.setTransferTimeout(transferTimeout);
    m_reply = m_manager->head(request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &ProxyItem::onReplyMetaDataChanged);
    // The reply is its own receiver here, so this connection survives the disconnect(this) in
    // onReplyMetaDataChanged() and the reply still deletes itself when it ends.
    connect(m_reply, &QNetworkReply::finished, m_reply, &QObject::deleteLater);
}

void ProxyItem::onReplyMetaDataChanged()
{
    QNetworkReply *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    bool ok = false;
    const qlonglong length = reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&ok);
    // Without a readable length, or with a status outside 200 to 299, the size cell keeps what it
    // shows.
    if (status >= 200 && status < 300 && ok && length >= 0) {
        if (QStandardItem *item = m_model->item(row(), SizeColumn))
            item->setText(Util::fileSizeText(quint64(length), 0, 2));
    }
    reply->disconnect(this);
    if (reply == m_reply)
        m_reply = nullptr;
}

bool ProxyItem::openOutput(const QString &targetPath, const QString &extension)
{
    const QFileInfo target(targetPath);
    const QDir folder = target.absoluteDir();
    if (!folder.exists() && !QDir().mkpath(folder.absolutePath())) {
        setState(tr("Failed to make output directory"));
        return false;
    }
    // The target's name is already one checked component; its extension is
    // what is replaced (a name may hold dots of its own).
    QString base = target.completeBaseName();
    // A name such as ".mov" has nothing before its last dot and would leave no base, while
    // "A001.v2.mov" keeps "A001.v2".
    if (base.isEmpty())
        base = QStringLiteral("proxy");
    const QString name = Util::findNextFreeFilename(folder, base, extension, Qt::CaseSensitive);
    auto file = new QFile(folder.filePath(name));
    // NewOnly: a file or link that appeared since the name was chosen is not followed.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || !file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        delete file;
        setState(tr("Failed to open file for write"));
        return false;
    }
    // The file has no parent, since an object with a parent cannot be moved to the transfer's
    // thread.
    m_file = file;
    m_outputPath = file->fileName();
    return true;
}

void ProxyItem::startDownload()
{
    // Needs a successful openOutput() first; a call during a running transfer does nothing.
    if (!m_file || m_transfer)
        return;
    m_stored = false;
    auto *transfer = new ProxyTransfer(m_url, m_file, transferTimeout);
    m_file = nullptr; // the transfer's now
    m_transfer = transfer;
    // The lambdas name their transfer: what a cancelled one still had queued is dropped.
    connect(transfer, &ProxyTransfer::progress, this, [this, transfer](int percent) {
        if (transfer == m_transfer)
            onTransferProgress(percent);
    });
    connect(transfer, &ProxyTransfer::finished, this, [this, transfer](const QString &failure, bool cancelled) {
        if (transfer == m_transfer)
            onTransferFinished(failure, cancelled);
    });
    if (m_transferThread)
        transfer->moveTo(m_transferThread);
    // Queued, so start() runs in the event loop of the thread the transfer now lives on and makes
    // its network manager there.
    QMetaObject::invokeMethod(transfer, &ProxyTransfer::start, Qt::QueuedConnection);
}

void ProxyItem::cancel()
{
    if (!m_transfer)
        return;
    m_transfer->cancel();
    onTransferFinished(QString(), true);
}

void ProxyItem::onTransferProgress(int percent)
{
    // Rewriting the row repaints the table: only when the percentage moves.
    if (percent == progress())
        return;
    setState(QStringLiteral("In Progress (") + QString::number(percent) + QStringLiteral("%)"));
    setProgress(percent);
}

void ProxyItem::discardOutput()
{
    m_file->close();
    m_file->remove();
    delete m_file;
    m_file = nullptr;
}

void ProxyItem::onTransferFinished(const QString &failure, bool cancelled)
{
    if (cancelled) {
        // The percentage is read before Ended overwrites it below: at 42 the row says "Cancelled
        // 42%", and NotStarted is shown as 0.
        setState(QStringLiteral("Cancelled %1%").arg(progress() < 0 ? 0 : progress()));
    } else if (!failure.isEmpty()) {
        qWarning() << "proxy download failed:" << m_url << failure;
        setState(failure);
    } else {
        setState(QStringLiteral("Completed"));
        m_stored = true;
    }
    setProgress(Ended);
    if (m_transfer) {
        m_transfer->disconnect(this);
        m_transfer->deleteLater();
        m_transfer = nullptr;
    }
    // Sent last, so that a listener finds isTransferring() false and can start the next download.
    emit finished();
}
