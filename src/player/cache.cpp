/*
 * Chains the layers into a stack: each new one gets the former top as its next, and reads and size
 * queries enter at the last element of m_layers. File locations go just to the HTTP layers, found
 * by their dynamic type, while removing a file goes to every layer.
 */
#include "player/cache.h"

#include "player/cachehttplayer.h"

#include <QDebug>
#include <QUrl>

namespace Cache {

Cache::Cache() = default;

Cache::~Cache()
{
    removeLayers();
}

void Cache::removeLayers()
{
    // Upper layers point to the ones below, so each must go before its next does.
    while (!m_layers.isEmpty())
        delete m_layers.takeLast();
}

QUuid Cache::urlToFileId(const QString &)
{
    qWarning() << "Cache::urlToFileId called - implement in subclass";
    return QUuid();
}

void Cache::addFileLocation(const QUuid &fileId, const QString &url)
{
    const QUrl parsed(url, QUrl::TolerantMode);
    for (HttpLayer *layer : httpLayers())
        layer->addFileLocation(fileId, parsed);
}

void Cache::addLayer(Layer *layer)
{
    layer->setNext(m_layers.isEmpty() ? nullptr : m_layers.last());
    m_layers.append(layer);
}

QList<HttpLayer *> Cache::httpLayers() const
{
    QList<HttpLayer *> found;
    for (Layer *layer : m_layers) {
        if (auto *http = dynamic_cast<HttpLayer *>(layer))
            found.append(http);
    }
    return found;
}

void Cache::removeFileLocation(const QUuid &fileId)
{
    for (HttpLayer *layer : httpLayers())
        layer->removeFileLocation(fileId);
}

void Cache::removeFile(const QUuid &fileId)
{
    for (Layer *layer : qAsConst(m_layers))
        layer->removeFile(fileId);
}

qint64 Cache::fileSize(const QUuid &fileId)
{
    // -1 stands for an unknown size, here because the stack is empty.
    return m_layers.isEmpty() ? -1 : m_layers.last()->totalFileSize(fileId);
}

QByteArray Cache::read(const Range &range)
{
    return m_layers.isEmpty() ? QByteArray() : m_layers.last()->read(range);
}

} // namespace Cache
