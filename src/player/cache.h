#pragma once

#include "player/cacheblockid.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace Cache {

class HttpLayer;
class Layer;

//! One stack of cache layers, bottom first; reads enter at the top.
class Cache
{
public:
    Cache();
    //! Deletes the layers from the top down.
    virtual ~Cache();
    Cache(const Cache &) = delete;
    Cache &operator=(const Cache &) = delete;

    //! The file identity for a URL; the base knows none.
    virtual QUuid urlToFileId(const QString &url);
    //! Makes a file known to every HTTP layer of the stack.
    virtual void addFileLocation(const QUuid &fileId, const QString &url);

    //! The new layer goes on top; the stack owns it.
    void addLayer(Layer *layer);
    void removeFileLocation(const QUuid &fileId);
    void removeFile(const QUuid &fileId);
    qint64 fileSize(const QUuid &fileId);
    QByteArray read(const Range &range);

    const QList<Layer *> &layers() const { return m_layers; }
    QList<HttpLayer *> httpLayers() const;

protected:
    //! Deletes the layers from the top down, which also ends their read-ahead
    //! threads. A subclass whose members those threads reach (through a layer's
    //! observer) calls it first in its own destructor.
    void removeLayers();

private:
    QList<Layer *> m_layers;
};

} // namespace Cache
